/*
 * Binds numbered system procedures to the actions they start: opening catalogue masters, arranging
 * and closing windows, user and branch changes, database switching and maintenance.
 * AdminSystemProcedures builds the table of numbers and handlers, and the last two functions
 * register and release it as a whole. The handlers hold no state of their own; they reach the
 * program through global managers and services when they are called. Several close the child
 * windows before they act.
 */
#include "admin/SystemProcedures.h"

#include "admin/AdmUser.h"
#include "admin/BranchData.h"
#include "admin/EventLog.h"
#include "admin/MenuAdmin.h"
#include "admin/RoleMan.h"
#include "common/MessageBox.h"
#include "common/ProgramExports.h"
#include "common/Service.h"
#include "common/WaitBox.h"
#include "database/DatabaseServices.h"
#include "database/Logon.h"
#include "database/MainConnection.h"
#include "database/ReserveDatabase.h"
#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "procedures/BPMan.h"
#include "queries/QueryMan.h"
#include "tableforms/TTypeMan.h"
#include "tableforms/TfMan.h"
#include "tables/DataSetUtils.h"
#include "tables/TblMan.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

void Arrange(TChildArrangement how)
{
    // The main window may be absent, and the command then does nothing.
    if (IMainMenuView* view = GlobalMenuAdmin().MainForm)
        view->ArrangeChildWindows(how);
}

void CloseMainWindow()
{
    if (IMainMenuView* view = GlobalMenuAdmin().MainForm)
        view->CloseMainWindow();
}

void CallModuleWizard(bool screenForms)
{
    // Both wizards take the address of a text, so an empty local one is supplied; it lives until
    // the wizard call returns.
    QString empty;
    if (screenForms)
        CallScreenFormWizard(2, &empty);
    else
        CallPrintFormWizard(2, &empty);
}

// A query catalogue's master after the catalogue is read again.
void ReloadedQueryMaster(TQueryMan& catalogue)
{
    // Reloading first lets the wizard open on the catalogue's current contents and not on those
    // read earlier.
    catalogue.Reload();
    catalogue.OpenWizard();
}

void CommonQueries()
{
    try {
        // Unlike the other query catalogues, this one is made for the single call and destroyed on
        // return. Errors are shown here and do not reach the caller.
        auto catalogue = std::make_unique<TQueryMan>(u"QuerComm.dat"_s);
        catalogue->Reload();
        catalogue->OpenWizard();
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
}

void ChangeBranch()
{
    TMenuAdmin& menu = GlobalMenuAdmin();
    menu.CloseAllMdiChildren();
    // Closing is a request that a window may not follow, so the count is checked afterwards; the
    // branch stays unchanged while a child window remains.
    if (menu.MainForm && menu.MainForm->ChildWindowCount() > 0) {
        ShowMessageBox(u"Перед сменой филиала надо закрыть все окна"_s, QString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    QString message;
    // A failure with an empty message ends quietly; only one with a text becomes an exception.
    if (!TBranchData::GetInstance().ChooseBranch(AdmUser().Current.Login, message, true) && !message.isEmpty())
        throw Exception(message);
}

void SwitchDatabase()
{
    GlobalMenuAdmin().CloseAllMdiChildren();
    // When the switch does not take place the program goes on, though its child windows have
    // already been asked to close. After a switch the user is told and the program ends, since the
    // change is completed by a restart.
    if (!SwitchToReserveDatabase())
        return;
    ShowMessageBox(u"Для завершения переключения на другую БД необходимо перезапустить приложение.\n"
                   u"Сейчас приложение будет закрыто и Вам придется запустить его снова."_s,
                   QString(), MB_OK | MB_ICONEXCLAMATION);
    TerminateApplication();
}

void LogSettings()
{
    // The settings belong to the database log only; with another kind of event log the command
    // does nothing.
    if (auto* log = dynamic_cast<TDBEventLog*>(&GlobalEventLog()))
        log->ShowSettings();
}

void BatchTableOperations()
{
    GlobalMenuAdmin().CloseAllMdiChildren();
    TService<IDatabaseServices>::Get().ShowBatchOperations();
}

void DropTemporaryTables()
{
    TDBDop* connection = MainConnection();
    // Without a main connection and its database there is nothing to clean, and the call is
    // skipped.
    if (connection && connection->MainDatabase)
        TTblMan::DropTemporaryObjects(connection->MainDatabase->DatabaseName);
}

}  // namespace

TRegistrations AdminSystemProcedures()
{
    // Each number selects its handler, so changing one redirects whatever calls it. The numbers
    // have gaps, and 19 is kept just to tell the user that add-ins are no longer supported.
    return RegisterSystemProcedures({
        {2, [] { GlobalTblMan().ExecuteMaster(nullptr, nullptr, false, nullptr); }},
        {3, [] { GlobalTfMan().ExecuteMaster(nullptr, nullptr, nullptr, false, false); }},
        {5, [] { Arrange(TChildArrangement::Cascade); }},
        {6, [] { Arrange(TChildArrangement::TileVertical); }},
        {7, [] { Arrange(TChildArrangement::TileHorizontal); }},
        {8, [] { GlobalMenuAdmin().CloseAllMdiChildren(); }},
        {9, CloseMainWindow},
        {10, [] { AdmUser().EditPassword(AdmUser().Current); }},
        {11, [] { AdmUser().ShowUserList(QString()); }},
        {12, [] { CallModuleWizard(true); }},
        {13, [] { CallModuleWizard(false); }},
        {14, BatchTableOperations},
        {16, [] { GlobalTTypeMan().ExecuteMaster(nullptr, nullptr, nullptr, false); }},
        {17, [] { GlobalQueryMan().OpenWizard(); }},
        {18, [] { GlobalBPMan().RunWizard(); }},
        {19, [] { ShowMessageBox(u"Надстройки больше не поддерживаются."_s, QString(), MB_OK); }},
        {22, [] { AdmUser().ChangeUser(); }},
        {24, [] { ReloadedQueryMaster(ProcQueryMan()); }},
        {25, [] { ReloadedQueryMaster(TriggerQueryMan()); }},
        {26, [] {
             // The wait cursor object lives until the lambda ends, so it spans the whole renaming,
             // also when that throws.
             TWaitCursor wait;
             RenameTablePrimaryKeys();
         }},
        {28, CommonQueries},
        {29, SwitchDatabase},
        {30, [] { GlobalRoleMan().ExecuteMaster(); }},
        {34, LogSettings},
        {35, DropTemporaryTables},
        {36, ChangeBranch},
    });
}

void RegisterAdminSystemProcedures()
{
    // Registration and release name the same function as template argument and so work on the same
    // set of tokens.
    TStartupTokens<AdminSystemProcedures>::Register();
}

void ReleaseAdminSystemProcedures()
{
    TStartupTokens<AdminSystemProcedures>::Release();
}
