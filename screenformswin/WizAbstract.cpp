/*
 * Builds the common frame of a template wizard and routes its buttons to the hooks inherited from
 * TWizardLogic. Both save buttons end in Save, the close button ends in closeEvent, and the
 * derived wizard switches saving on and off through OnSaveEnabled. Closing asks IsModified first,
 * and a modified template may leave only after a successful Save or a plain No.
 */
#include "screenformswin/WizAbstract.h"

#include "common/MessageBox.h"
#include "commonwin/Help.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {

QToolButton* AddButton(QToolBar* bar, QStyle::StandardPixmap icon, const QString& hint)
{
    auto* button = new QToolButton(bar);
    button->setIcon(bar->style()->standardIcon(icon));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

}  // namespace

TWizAbstract::TWizAbstract(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Мастер шаблонов"));
    resize(584, 263);

    WizTools = new QToolBar(QStringLiteral("WizTools"), this);
    WizTools->setMovable(false);
    addToolBar(Qt::LeftToolBarArea, WizTools);
    sbSave = AddButton(WizTools, QStyle::SP_DialogSaveButton, QStringLiteral("Сохранить"));

    SpeedPanel = new QToolBar(QStringLiteral("SpeedPanel"), this);
    SpeedPanel->setMovable(false);
    addToolBar(Qt::TopToolBarArea, SpeedPanel);
    sbSave1 = AddButton(SpeedPanel, QStyle::SP_DialogSaveButton, QStringLiteral("Сохранить"));
    btHelp = AddButton(SpeedPanel, QStyle::SP_DialogHelpButton, QStringLiteral("Справка"));
    SBexit = AddButton(SpeedPanel, QStyle::SP_DialogCloseButton, QStringLiteral("Закрыть"));
    SpeedPanel->hide();

    // Saving starts disabled on both bars and stays so until the wizard calls OnSaveEnabled, which
    // keeps the two buttons in step.
    sbSave->setEnabled(false);
    sbSave1->setEnabled(false);
    OnSaveEnabled = [this](bool on) {
        sbSave->setEnabled(on);
        sbSave1->setEnabled(on);
    };

    QMenu* form = menuBar()->addMenu(QStringLiteral("Форма"));
    miProperties = form->addAction(QStringLiteral("Свойства..."));

    connect(sbSave, &QToolButton::clicked, this, [this] { sbSave1Click(); });
    connect(sbSave1, &QToolButton::clicked, this, [this] { sbSave1Click(); });
    // Goes through close(), so the button asks the same question as the window's own close box.
    connect(SBexit, &QToolButton::clicked, this, [this] { close(); });
    connect(btHelp, &QToolButton::clicked, this, [this] { btHelpClick(); });
    connect(miProperties, &QAction::triggered, this, [this] { ShowProperties(0); });
}

void TWizAbstract::btHelpClick()
{
    // A zero context means the wizard has set no topic of its own, so the help file opens without
    // one.
    if (WizHelpContext != 0)
        OpenHtmlHelp(this, FrameworkHelpFileName(), HH_HELP_CONTEXT, WizHelpContext);
    else
        OpenHtmlHelp(this, FrameworkHelpFileName(), HH_DISPLAY_TOPIC, 0);
}

void TWizAbstract::closeEvent(QCloseEvent* event)
{
    if (!IsModified()) {
        event->accept();
        return;
    }
    switch (ShowOwnedMessageBox(this, QStringLiteral("Сохранить изменения в шаблоне?"),
                                QStringLiteral("Мастер шаблонов"), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        // A save that failed keeps the window and the changes.
        if (Save())
            event->accept();
        else
            event->ignore();
        return;
    case IDNO:
        event->accept();
        return;
    // Cancel lands here with any answer other than Yes or No, so an unexpected result keeps the
    // window and the changes.
    default:
        event->ignore();
        return;
    }
}
