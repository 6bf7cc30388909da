#include "common/MessageBox.h"

#include "common/TaskWindows.h"
#include "common/TextUtils.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

TMessageBoxPresenter& Presenter()
{
    static TMessageBoxPresenter presenter;
    return presenter;
}

QString ResolveCaption(const QString& caption)
{
    if (!IsEmptyValue(caption))
        return caption;
    return QGuiApplication::applicationDisplayName();
}

int ButtonId(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDCANCEL;
    }
}

QString ButtonCaption(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Cancel: return QStringLiteral("Отмена");
    case QMessageBox::Yes: return QStringLiteral("Да");
    case QMessageBox::No: return QStringLiteral("Нет");
    default: return QStringLiteral("OK");
    }
}

QList<QMessageBox::StandardButton> ButtonsOf(quint16 flags)
{
    switch (flags & 0x0F) {
    case MB_OKCANCEL: return {QMessageBox::Ok, QMessageBox::Cancel};
    case MB_YESNOCANCEL: return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case MB_YESNO: return {QMessageBox::Yes, QMessageBox::No};
    default: return {QMessageBox::Ok};
    }
}

QMessageBox::Icon IconOf(quint16 flags)
{
    switch (flags & 0xF0) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// The answer a box gives when nobody can see it: what Escape would give.
int UnattendedAnswer(quint16 flags)
{
    const auto buttons = ButtonsOf(flags);
    if (buttons.contains(QMessageBox::Cancel))
        return IDCANCEL;
    if (buttons.contains(QMessageBox::No))
        return IDNO;
    return IDOK;
}

int PresentWithQMessageBox(const TMessageBoxRequest& request)
{
    // A program without widgets (a console run) cannot show a box; the text
    // must not be lost, so it goes to the error stream.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n%s\n", request.caption.toLocal8Bit().constData(),
                     request.text.toLocal8Bit().constData());
        return UnattendedAnswer(request.flags);
    }
    QMessageBox box(IconOf(request.flags), request.caption, request.text, QMessageBox::NoButton,
                    request.owner);
    // Messages carry file names and user data: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    const auto buttons = ButtonsOf(request.flags);
    // The captions a Russian desktop gives these buttons, whatever Qt
    // translations are installed.
    for (auto b : buttons)
        box.addButton(b)->setText(ButtonCaption(b));
    const int defIndex = (request.flags >> 8) & 0x03;
    if (defIndex < buttons.size())
        box.setDefaultButton(buttons[defIndex]);
    else
        box.setDefaultButton(buttons.first());
    if (buttons.contains(QMessageBox::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons.size() == 1)
        box.setEscapeButton(buttons.first());
    const int result = box.exec();
    return ButtonId(static_cast<QMessageBox::StandardButton>(result));
}

int Present(const TMessageBoxRequest& request)
{
    const auto& presenter = Presenter();
    return presenter ? presenter(request) : PresentWithQMessageBox(request);
}

QWidget* MainForm()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            return w;
    return nullptr;
}

QWidget* FindOwner()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    if (QWidget* w = QApplication::activeWindow())
        return w;
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    return MainForm();
}

// Disables every top-level window but the owner for the life of the box and
// gives each its own state back afterwards, also when the box raised.
class TBoxWindowsScope {
public:
    explicit TBoxWindowsScope(QWidget* owner) : m_owner(owner)
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        if (m_owner)
            m_ownerWasDisabled = m_owner->testAttribute(Qt::WA_ForceDisabled);
        m_disabled = DisableTaskWindows();
        if (m_owner)
            m_owner->setEnabled(true);
    }
    ~TBoxWindowsScope()
    {
        EnableTaskWindows(m_disabled);
        if (m_owner) {
            m_owner->setEnabled(!m_ownerWasDisabled);
            m_owner->activateWindow();
        }
    }
    TBoxWindowsScope(const TBoxWindowsScope&) = delete;
    TBoxWindowsScope& operator=(const TBoxWindowsScope&) = delete;

private:
    QPointer<QWidget> m_owner;
    bool m_ownerWasDisabled = false;
    TTaskWindowList m_disabled;
};

QString ExceptionText(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

bool ShowsNothing(const std::exception* e)
{
    return e == nullptr || dynamic_cast<const EAbort*>(e) != nullptr;
}

}  // namespace

TMessageBoxPresenter SetMessageBoxPresenter(TMessageBoxPresenter presenter)
{
    TMessageBoxPresenter previous = std::move(Presenter());
    Presenter() = std::move(presenter);
    return previous;
}

int ShowMessageBox(const QString& text, const QString& caption, quint16 flags)
{
    TMessageBoxRequest request;
    request.caption = ResolveCaption(caption);
    request.text = text;
    request.flags = flags | MB_TASKMODAL;
    request.owner = FindOwner();
    TBoxWindowsScope scope(request.owner);
    return Present(request);
}

int ShowOwnedMessageBox(QWidget* owner, const QString& text, const QString& caption, quint16 flags)
{
    TMessageBoxRequest request;
    request.owner = owner;
    request.caption = ResolveCaption(caption);
    request.text = text;
    request.flags = flags | MB_TASKMODAL;
    return Present(request);
}

int AskQuestion(const QString& text, const QString& caption, const QString& buttons,
                quint16 defaultButton)
{
    const QString code = IsEmptyValue(buttons) ? QStringLiteral("YN") : UpperText(buttons);
    quint16 flags = MB_ICONQUESTION;
    if (code == u"OC")
        flags |= MB_OKCANCEL;
    else if (code == u"YNC")
        flags |= MB_YESNOCANCEL;
    else if (code == u"YN")
        flags |= MB_YESNO;
    else
        flags |= MB_OK;
    const int def = defaultButton == 0 ? 1 : defaultButton;
    // The default-button bits are two: a larger number would spill into the
    // modality bits.
    flags |= static_cast<quint16>((std::min(def, 4) - 1) << 8);
    return ShowMessageBox(text, caption, flags);
}

void ShowErrorMessage(const QString& text)
{
    ShowMessageBox(text, QStringLiteral("Ошибка"), MB_ICONHAND);
}

void ShowWarningMessage(const QString& text)
{
    ShowMessageBox(text, QStringLiteral("Предупреждение"), MB_ICONEXCLAMATION);
}

void ShowExceptionMessage(const std::exception* e)
{
    if (ShowsNothing(e))
        return;
    ShowMessageBox(ExceptionText(*e) + u'.', QString(), MB_ICONHAND);
}

void ShowExceptionMessage(QWidget* owner, const std::exception* e)
{
    if (ShowsNothing(e))
        return;
    ShowOwnedMessageBox(owner, ExceptionText(*e) + u'.', QString(), MB_ICONHAND);
}
