/*
 * Builds the main window and routes its menu commands. MainFormCommands declares the command
 * identifiers and captions; the constructor attaches handlers to them, binds the set to
 * ProgramCommands and then places the commands in the menus, together with one entry for each
 * registered kind. Every close, from the Exit command or from the window frame, passes through
 * closeEvent and FormCloseQuery.
 */
#include "app/MainForm.h"

#include "app/MainFormCfgDBdef.h"

#include "admin/UserReg.h"
#include "app/CfgUpgradeForm.h"
#include "workbench/KindRegistry.h"
#include "app/Program.h"
#include "app/MenuBarKeys.h"
#include "app/ServiceCommands.h"
#include "app/WindowManagerClose.h"
#include "workbench/ToolServices.h"
#include "commonwin/About.h"
#include "commonwin/CommandActions.h"
#include "commonwin/Help.h"
#include "commonwin/ModalRun.h"
#include "commonwin/ProgramEnd.h"
#include "common/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>

TRegistrations MainFormCommands()
{
    return ProgramCommands().RegisterAll({
        CommandDef(MainCmd::Exit, QStringLiteral("Выход")),
        CommandDef(MainCmd::Config, QStringLiteral("Конфигурация")),
        CommandDef(MainCmd::PacketOp, QStringLiteral("Массовые операции")),
        CommandDef(MainCmd::DbAdmin, QStringLiteral("Администратор БД")),
        CommandDef(MainCmd::Contents, QStringLiteral("Содержание")),
        CommandDef(MainCmd::About, QStringLiteral("О программе")),
    });
}

void RegisterMainFormCommands()
{
    // Register and Release must name the same function, because each template argument makes a
    // separate class.
    TStartupTokens<&MainFormCommands>::Register();
}

void ReleaseMainFormCommands()
{
    TStartupTokens<&MainFormCommands>::Release();
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    m_moduleTitle = QStringLiteral("ТАЛВЕК: Обновление");
    m_buildVersionText = QStringLiteral("12.86.03.50 (02.04.2024)");
    setWindowTitle(m_moduleTitle + QStringLiteral(". Версия ") + m_buildVersionText + QStringLiteral("."));

    // The logon component: the menu file and path store of this program,
    // no logon when it starts and no configuration file required.
    m_userReg = new TUserReg(this);
    m_userReg->SetDataFile(QStringLiteral("Upgrade"));
    m_userReg->SetPathFile(QStringLiteral("UPGRADE.DB"));
    m_userReg->SetSuppressStart(true);
    // Called after the three setters so that the component starts with these names and with the
    // start logon already suppressed.
    m_userReg->Loaded();
    m_cfgDef = MainFormCfgDBdef();

    m_workspace = new QMdiArea(this);
    setCentralWidget(m_workspace);
    statusBar()->setSizeGripEnabled(true);

    m_commands.SetHandler(MainCmd::Exit, [this] { miExitClick(); });
    m_commands.SetHandler(MainCmd::Config, [this] { miConfigClick(); });
    // Both commands share one handler and differ only in the tag, 1 here and 2 for DbAdmin, which
    // goes on to RunPacketOperation.
    m_commands.SetHandler(MainCmd::PacketOp, [this] { miPacketOpClick(1); });
    m_commands.SetHandler(MainCmd::DbAdmin, [this] { miPacketOpClick(2); });
    m_commands.SetHandler(MainCmd::Contents, [this] { miContentsClick(); });
    m_commands.SetHandler(MainCmd::About, [this] { miAboutClick(); });
    m_commandsBound = ProgramCommands().Bind(m_commands);

    QMenu* upgrade = menuBar()->addMenu(QStringLiteral("Обновление"));
    AddMasterItems(upgrade);
    AddCommand(upgrade, MainCmd::Exit);

    QMenu* service = menuBar()->addMenu(QStringLiteral("Сервис"));
    for (const QString& id : {MainCmd::Config, MainCmd::PacketOp, MainCmd::DbAdmin})
        AddCommand(service, id);

    QMenu* help = menuBar()->addMenu(QStringLiteral("?"));
    AddCommand(help, MainCmd::Contents);
    AddCommand(help, MainCmd::About);
    new TMenuBarKeys(this);
    new TWindowManagerClose(this);

    resize(775, 431);
    // The size must be set before this, as rect() supplies half of it. With an available area of
    // 1920 by 1040 at the origin, the centres are (959, 519) and (387, 215), so the window moves
    // to (572, 304). Without a screen the position is left to the window system.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

void TMainForm::AddMasterItems(QMenu* menu)
{
    // A separator goes wherever the group differs from that of the kind before. Groups 1, 1, 2
    // give two entries, a separator and one entry. This relies on RegisteredKinds() keeping a
    // group's kinds together; a group that is split up would be separated each time it returns.
    const TKindDescriptor* previous = nullptr;
    for (const TKindDescriptor* kind : RegisteredKinds()) {
        if (previous && previous->MenuGroup != kind->MenuGroup)
            menu->addSeparator();
        previous = kind;
        AddCommand(menu, KindCommandId(*kind));
    }
    // Divides the kinds from the Exit command added next; with no kinds registered the menu does
    // not begin with a separator.
    if (previous)
        menu->addSeparator();
}

// Looks by object name through the direct entries of each top menu. It does not enter nested
// submenus, and it returns null when nothing matches.
QAction* TMainForm::FindAction(const QString& id) const
{
    for (QAction* title : menuBar()->actions())
        if (title->menu())
            for (QAction* action : title->menu()->actions())
                if (action->objectName() == id)
                    return action;
    return nullptr;
}

void TMainForm::FormCreate()
{
    // Hints of the menu commands go to the status bar, as QMainWindow does
    // with status tips; no update runs yet.
}

void TMainForm::FormShow()
{
    m_helpContext = 1;
}

bool TMainForm::FormCloseQuery()
{
    // The program's end: its other windows close first, their edits saved
    // or refused by their own close queries; one that stays keeps the
    // program.
    return CloseProgramWindows(this);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Runs on every show event, including a restore by the window system, which is harmless as it
    // only sets the help context back to 1.
    FormShow();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TMainForm::miExitClick()
{
    // Goes through close() rather than quitting the application, so the other windows still get
    // their chance to refuse.
    close();
}

void TMainForm::miConfigClick()
{
    TfmCfgUpgrade dialog(nullptr);
    dialog.pcCfg->setCurrentWidget(dialog.tsCommon);
    // The result is not needed, because the dialog stores its settings itself before it closes.
    ExecModal(dialog);
}

void TMainForm::miPacketOpClick(int tag)
{
    RunPacketOperation(this, tag, m_tag);
}

void TMainForm::miContentsClick()
{
    OpenHtmlHelp(this, HelpFileName(), HH_DISPLAY_TOPIC, 0);
}

void TMainForm::miAboutClick()
{
    ShowAbout(m_moduleTitle, m_buildVersionText, true);
}
