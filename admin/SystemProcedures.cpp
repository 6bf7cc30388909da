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
#include "database/MainConnection.h"
#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "queries/QueryMan.h"
#include "tableforms/TTypeMan.h"
#include "tables/TblMan.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

void Arrange(TChildArrangement how)
{
    if (IMainMenuView* view = GlobalMenuAdmin().MainForm)
        view->ArrangeChildWindows(how);
}

void CallModuleWizard(bool screenForms)
{
    QString empty;
    if (screenForms)
        CallScreenFormWizard(2, &empty);
    else
        CallPrintFormWizard(2, &empty);
}

// A query catalogue's master after the catalogue is read again.
void ReloadedQueryMaster(TQueryMan& catalogue)
{
    catalogue.Reload();
    catalogue.OpenWizard();
}

void CommonQueries()
{
    try {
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
    if (menu.MainForm && menu.MainForm->ChildWindowCount() > 0) {
        ShowMessageBox(u"Перед сменой филиала надо закрыть все окна"_s, QString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    QString message;
    if (!TBranchData::GetInstance().ChooseBranch(AdmUser().Current.Login, message, true) && !message.isEmpty())
        throw Exception(message);
}

void LogSettings()
{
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
    if (connection && connection->MainDatabase)
        TTblMan::DropTemporaryObjects(connection->MainDatabase->DatabaseName);
}

}  // namespace

TRegistrations AdminSystemProcedures()
{
    TRegistrations r;
    auto add = [&r](int number, std::function<void()> handler) {
        r.push_back(RegisterSystemProcedure(number, std::move(handler)));
    };
    add(2, [] { GlobalTblMan().ExecuteMaster(nullptr, nullptr, false, nullptr); });
    add(5, [] { Arrange(TChildArrangement::Cascade); });
    add(6, [] { Arrange(TChildArrangement::TileVertical); });
    add(7, [] { Arrange(TChildArrangement::TileHorizontal); });
    add(8, [] { GlobalMenuAdmin().CloseAllMdiChildren(); });
    add(9, [] {
        if (IMainMenuView* view = GlobalMenuAdmin().MainForm)
            view->CloseMainWindow();
    });
    add(10, [] { AdmUser().EditPassword(AdmUser().Current); });
    add(11, [] { AdmUser().ShowUserList(QString()); });
    add(12, [] { CallModuleWizard(true); });
    add(13, [] { CallModuleWizard(false); });
    add(14, BatchTableOperations);
    add(16, [] { GlobalTTypeMan().ExecuteMaster(nullptr, nullptr, nullptr, false); });
    add(17, [] { GlobalQueryMan().OpenWizard(); });
    add(19, [] { ShowMessageBox(u"Надстройки больше не поддерживаются."_s, QString(), MB_OK); });
    add(22, [] { AdmUser().ChangeUser(); });
    add(24, [] { ReloadedQueryMaster(ProcQueryMan()); });
    add(25, [] { ReloadedQueryMaster(TriggerQueryMan()); });
    add(28, CommonQueries);
    add(30, [] { GlobalRoleMan().ExecuteMaster(); });
    add(34, LogSettings);
    add(35, DropTemporaryTables);
    add(36, ChangeBranch);
    return r;
}

void RegisterAdminSystemProcedures()
{
    TStartupTokens<AdminSystemProcedures>::Register();
}

void ReleaseAdminSystemProcedures()
{
    TStartupTokens<AdminSystemProcedures>::Release();
}
