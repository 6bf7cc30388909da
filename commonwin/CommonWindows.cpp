#include "commonwin/CommonWindows.h"

#include "common/ChoiceRequest.h"
#include "common/FieldAccess.h"
#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "common/ProtocolView.h"
#include "commonwin/ColorDialog.h"
#include "commonwin/FileDialogWindow.h"
#include "commonwin/Help.h"
#include "commonwin/InputValueDlg.h"
#include "commonwin/MessageBoxWindow.h"
#include "commonwin/ProtocolWindow.h"
#include "commonwin/TextPrint.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

// Qt's own dialogs and menus (file and print dialogs, the text panes' edit
// menu) speak the user's language only with Qt's translations loaded.
std::unique_ptr<QTranslator>& QtTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

void LoadQtTranslations()
{
    if (QtTranslator())
        return;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(translator.get());
    QtTranslator() = std::move(translator);
}

void UnloadQtTranslations()
{
    if (!QtTranslator())
        return;
    QCoreApplication::removeTranslator(QtTranslator().get());
    QtTranslator().reset();
}

// A caption, a hint or a message can hold any text a configuration gives.
// Qt takes a text that looks like markup for rich text and reads the
// pictures and style sheets it names from the disk itself, a pipe or a
// device as well, and no window here means markup: labels show their text
// as it is, and a hint that looks like markup is shown as plain text.
class TPlainTexts : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto* label = qobject_cast<QLabel*>(object); label && label->textFormat() == Qt::AutoText)
                label->setTextFormat(Qt::PlainText);
        } else if (event->type() == QEvent::ToolTip && object->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(object);
            const QString hint = widget->toolTip();
            if (Qt::mightBeRichText(hint)) {
                ShowPlainHint(static_cast<QHelpEvent*>(event)->globalPos(), hint, widget);
                return true;
            }
        }
        return false;
    }
};

TPlainTexts& PlainTexts()
{
    static TPlainTexts filter;
    return filter;
}

TFunctionHook<IMessageBoxPresenter> WindowMessageBox(ShowWindowMessageBox);
TFunctionHook<IFileDialogPresenter> WindowFileDialog(PresentFileDialog);
TFunctionHook<IProtocolPresenter> WindowProtocol(ShowProtocolWindow);
TFunctionHook<IValueInputPresenter> WindowValueInput(ExecuteInputValueDlg);
TFunctionHook<IColorRequest> WindowColorDialog(ChooseColorOnScreen);

}  // namespace

void RegisterCommonWindows()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    TService<IMessageBoxPresenter>::Register(&WindowMessageBox);
    TService<IMessageBoxWindow>::Register(&QMessageBoxWindow());
    WatchKeyboardPlace(true);
    TService<IFileDialogPresenter>::Register(&WindowFileDialog);
    TService<IFileDialogWindow>::Register(&QFileDialogWindow());
    TService<IHelpViewer>::Register(&DesktopHelpViewer());
    TService<IPrintDialogPresenter>::Register(&ModalPrintDialog());
    TService<IProtocolPresenter>::Register(&WindowProtocol);
    TService<IValueInputPresenter>::Register(&WindowValueInput);
    TService<IColorRequest>::Register(&WindowColorDialog);
    LoadQtTranslations();
    QCoreApplication::instance()->installEventFilter(&PlainTexts());
}

void ReleaseCommonWindows()
{
    TService<IMessageBoxPresenter>::Unregister(&WindowMessageBox);
    TService<IMessageBoxWindow>::Unregister(&QMessageBoxWindow());
    WatchKeyboardPlace(false);
    TService<IFileDialogPresenter>::Unregister(&WindowFileDialog);
    TService<IFileDialogWindow>::Unregister(&QFileDialogWindow());
    TService<IHelpViewer>::Unregister(&DesktopHelpViewer());
    TService<IPrintDialogPresenter>::Unregister(&ModalPrintDialog());
    TService<IProtocolPresenter>::Unregister(&WindowProtocol);
    TService<IValueInputPresenter>::Unregister(&WindowValueInput);
    TService<IColorRequest>::Unregister(&WindowColorDialog);
    UnloadQtTranslations();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(&PlainTexts());
}

void ShowPlainHint(const QPoint& globalPos, const QString& hint, QWidget* widget)
{
    // The tip's label may take markup (nothing set up) or not (its format
    // made plain): an unseen joiner after each "<" and "&" makes the text
    // look like no markup to Qt, and it shows as it is either way.
    QString shown = hint;
    if (Qt::mightBeRichText(hint)) {
        shown.replace(u'<', QStringLiteral("<\u2060"));
        shown.replace(u'&', QStringLiteral("&\u2060"));
    }
    QToolTip::showText(globalPos, shown, widget);
}

QLocale WindowsLocale()
{
    QLocale russian(QLocale::Russian, QLocale::Russia);
    russian.setNumberOptions(QLocale::OmitGroupSeparator);
    return russian;
}
