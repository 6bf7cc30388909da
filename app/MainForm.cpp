#include "app/MainForm.h"

#include "app/MainFormCfgDBdef.h"

#include "admin/UserReg.h"
#include "app/CfgUpgradeForm.h"
#include "app/MenuCommand.h"
#include "workbench/KindRegistry.h"
#include "app/Program.h"
#include "app/ServiceCommands.h"
#include "workbench/ToolServices.h"
#include "commonwin/About.h"
#include "commonwin/Help.h"
#include "commonwin/ModalRun.h"
#include "common/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>

namespace {

const char* const TagProperty = "tag";

} // namespace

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
    m_userReg->Loaded();
    m_cfgDef = MainFormCfgDBdef();

    m_workspace = new QMdiArea(this);
    setCentralWidget(m_workspace);
    statusBar()->setSizeGripEnabled(true);

    QMenu* upgrade = menuBar()->addMenu(QStringLiteral("Обновление"));
    AddMasterItems(upgrade);
    AddItem(upgrade, QStringLiteral("Выход"), "miExit", &TMainForm::miExitClick);

    QMenu* service = menuBar()->addMenu(QStringLiteral("Сервис"));
    AddItem(service, QStringLiteral("Конфигурация"), "miConfig", &TMainForm::miConfigClick);
    AddItem(service, QStringLiteral("Массовые операции"), "miPacketOp", &TMainForm::miPacketOpClick, 1);
    AddItem(service, QStringLiteral("Администратор БД"), "miDbAdmin", &TMainForm::miPacketOpClick, 2);

    QMenu* help = menuBar()->addMenu(QStringLiteral("?"));
    AddItem(help, QStringLiteral("Содержание"), "miContents", &TMainForm::miContentsClick);
    AddItem(help, QStringLiteral("О программе"), "miAbout", &TMainForm::miAboutClick);


    resize(775, 431);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

QAction* TMainForm::AddItem(QMenu* menu, const QString& caption, const char* name, void (TMainForm::*slot)(), int tag)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setProperty(TagProperty, tag);
    connect(action, &QAction::triggered, this, [this, slot] { RunMenuCommand(this, [this, slot] { (this->*slot)(); }); });
    return action;
}

void TMainForm::AddMasterItems(QMenu* menu)
{
    const TKindDescriptor* previous = nullptr;
    for (const TKindDescriptor* kind : RegisteredKinds()) {
        if (previous && previous->MenuGroup != kind->MenuGroup)
            menu->addSeparator();
        previous = kind;
        QAction* action = menu->addAction(kind->Caption);
        action->setObjectName(kind->MenuName);
        action->setProperty(TagProperty, 0);
        const MasterKind id = kind->Id;
        connect(action, &QAction::triggered, this, [this, id] { RunMenuCommand(this, [id] { RunMasterEntry(id); }); });
    }
    if (previous)
        menu->addSeparator();
}

QAction* TMainForm::FindAction(const QString& caption) const
{
    for (QAction* action : findChildren<QAction*>())
        if (action->text() == caption)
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
    return true;
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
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
    close();
}

void TMainForm::miConfigClick()
{
    TfmCfgUpgrade dialog(nullptr);
    dialog.pcCfg->setCurrentWidget(dialog.tsCommon);
    ExecModal(dialog);
}

void TMainForm::miPacketOpClick()
{
    const QObject* s = sender();
    const int tag = s ? s->property(TagProperty).toInt() : 1;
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
