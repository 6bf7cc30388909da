#include "app/MainForm.h"

#include "app/MainFormCfgDBdef.h"

#include "admin/UserReg.h"
#include "app/CfgUpgradeForm.h"
#include "workbench/MasterKinds.h"
#include "app/Program.h"
#include "app/ServiceCommands.h"
#include "workbench/ToolServices.h"
#include "commonwin/Help.h"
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
    AddItem(upgrade, QStringLiteral("Мастер таблиц"), "miTblMan", &TMainForm::miTblManClick);
    AddItem(upgrade, QStringLiteral("Мастер печатных форм"), "miPrnMan", &TMainForm::miPrnManClick);
    AddItem(upgrade, QStringLiteral("Мастер экранных форм"), "miScrMan", &TMainForm::miScrManClick);
    AddItem(upgrade, QStringLiteral("Менеджер ролей"), "miRoleMan", &TMainForm::miRoleManClick);
    upgrade->addSeparator();
    AddItem(upgrade, QStringLiteral("Мастер табличных форм"), "miTfMan", &TMainForm::miTfManClick);
    AddItem(upgrade, QStringLiteral("Менеджер типов таблиц"), "miTtMan", &TMainForm::miTtManClick);
    AddItem(upgrade, QStringLiteral("Администратор меню"), "miMnuAdm", &TMainForm::miMnuAdmClick);
    AddItem(upgrade, QStringLiteral("Эталонный массив ОМ"), "miEMOM", &TMainForm::miEMOMClick);
    AddItem(upgrade, QStringLiteral("Базовый массив ОМ"), "miBMOM", &TMainForm::miBMOMClick);
    AddItem(upgrade, QStringLiteral("Мастер отчетов"), "miRepMan", &TMainForm::miRepManClick);
    AddItem(upgrade, QStringLiteral("Мастер запросов"), "miQryMan", &TMainForm::miQryManClick);
    AddItem(upgrade, QStringLiteral("Мастер бизнес-процедур"), "miBPMan", &TMainForm::miBPManClick);
    AddItem(upgrade, QStringLiteral("Мастер подготовительных действий"), "miVspActBeg", &TMainForm::miVspActClick);
    AddItem(upgrade, QStringLiteral("Мастер заключительных действий"), "miVspActEnd", &TMainForm::miVspActClick);
    AddItem(upgrade, QStringLiteral("Мастер настроек рабочего места"), "miConfigTF", &TMainForm::miConfigTFClick);
    upgrade->addSeparator();
    AddItem(upgrade, QStringLiteral("Мастер списка функций"), "miLFun", &TMainForm::miLFunClick);
    AddItem(upgrade, QStringLiteral("Мастер списка действий"), "miLAct", &TMainForm::miLActClick);
    AddItem(upgrade, QStringLiteral("Отражение документов"), "sbuMirrors", &TMainForm::sbuMirrorsClick);
    AddItem(upgrade, QStringLiteral("Таблица транслятора"), "sbuTabtran", &TMainForm::sbuTabtranClick);
    upgrade->addSeparator();
    AddItem(upgrade, QStringLiteral("Мастер монопольных операций"), "miLockOper", &TMainForm::miLockOperClick);
    AddItem(upgrade, QStringLiteral("Мастер объектов блокировок"), "miLockObj", &TMainForm::miLockObjClick);
    AddItem(upgrade, QStringLiteral("Мастер настроек блокировок"), "miLockList", &TMainForm::miLockListClick);
    upgrade->addSeparator();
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
    connect(action, &QAction::triggered, this, slot);
    return action;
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

void TMainForm::miTblManClick() { RunMasterEntry(Tbl); }
void TMainForm::miPrnManClick() { RunMasterEntry(Prn); }
void TMainForm::miScrManClick() { RunMasterEntry(Scr); }
void TMainForm::miRoleManClick() { RunMasterEntry(RO); }
void TMainForm::miTfManClick() { RunMasterEntry(Tf); }
void TMainForm::miTtManClick() { RunMasterEntry(Tt); }
void TMainForm::miMnuAdmClick() { RunMasterEntry(Menu); }
void TMainForm::miEMOMClick() { RunMasterEntry(EMOM); }
void TMainForm::miBMOMClick() { RunMasterEntry(BMOM); }
void TMainForm::miRepManClick() { RunMasterEntry(Rep); }
void TMainForm::miQryManClick() { RunMasterEntry(Qry); }
void TMainForm::miBPManClick() { RunMasterEntry(BP); }

void TMainForm::miVspActClick()
{
    // One handler for both action masters: the preparatory one is the
    // sender named "miVspActBeg".
    const QObject* s = sender();
    const bool preparatory = s && s->objectName() == QLatin1String("miVspActBeg");
    RunMasterEntry(preparatory ? BegAct : EndAct);
}

void TMainForm::miConfigTFClick() { RunMasterEntry(Conf); }
void TMainForm::miLFunClick() { RunMasterEntry(LFun); }
void TMainForm::miLActClick() { RunMasterEntry(LAct); }
void TMainForm::sbuMirrorsClick() { RunMasterEntry(Mirrors); }
void TMainForm::sbuTabtranClick() { RunMasterEntry(Tabtran); }
void TMainForm::miLockOperClick() { RunMasterEntry(LockOper); }
void TMainForm::miLockObjClick() { RunMasterEntry(LockObj); }
void TMainForm::miLockListClick() { RunMasterEntry(LockList); }

void TMainForm::miExitClick()
{
    close();
}

void TMainForm::miConfigClick()
{
    try {
        TfmCfgUpgrade dialog(nullptr);
        dialog.pcCfg->setCurrentWidget(dialog.tsCommon);
        dialog.exec();
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
}

void TMainForm::miPacketOpClick()
{
    const QObject* s = sender();
    const int tag = s ? s->property(TagProperty).toInt() : 1;
    RunPacketOperation(this, tag, m_tag);
}

void TMainForm::miContentsClick()
{
    OpenHtmlHelp(this, HelpFileName, HH_DISPLAY_TOPIC, 0);
}

void TMainForm::miAboutClick()
{
    // The About window with the library list belongs to the diagnostic
    // report, which this build does not have.
    ShowMessageBox(QStringLiteral("Окно «О программе» в этой сборке программы недоступно."), QString(),
                   MB_OK | MB_ICONINFORMATION);
}
