/*
 * Adapts the users-and-rights code to interfaces that other code looks up through TService. The
 * adapter classes hold no data: a call reads the current user, the branch data or the table tools
 * at that moment, so the operator's details follow the present logon. RegisterAdminServices hands
 * out the addresses of the file-level objects and then lets the neighbouring modules register
 * theirs. ReleaseAdminServices withdraws the same set and finalizes the branch data last.
 */
#include "admin/AdminServices.h"

#include "admin/EventLogForms.h"
#include "admin/AdmModules.h"
#include "admin/Access.h"
#include "admin/AdmUser.h"
#include "admin/BranchData.h"
#include "admin/EventLog.h"
#include "admin/LDAP.h"
#include "admin/RoleListReport.h"
#include "admin/RoundSwitch.h"
#include "admin/Session.h"
#include "admin/UserReg.h"
#include "database/AppConfiguration.h"
#include "common/NumUtils.h"
#include "database/ConfigDB.h"
#include "tableforms/TfCom.h"
#include "tables/TableRestructure.h"
#include "tables/XTable.h"

namespace {
class TRoundingSwitch : public IRoundingSwitch {
public:
    bool UseRoundN() override { return UseRoundNSwitch(); }
};
TRoundingSwitch g_rounding;

// The operator is the logged-on user: his login is the code, his full name
// the name. Per-branch values come from the branch service.
class TConfigOperator : public IConfigOperator {
public:
    QString OperatorCode() override { return AdmUser().Current.Login; }
    QString OperatorName() override { return AdmUser().Current.FullName; }
    bool IsAdministrator() override { return AdmUser().Current.UserType == 1; }
    bool BranchAccessEnabled() override { return TBranchData::GetInstance().IsEnabled(); }
    // descript works both ways: the branch service leaves the value in it, and the number returned
    // tells in which form.
    int ReadBranchValue(TDescript& descript) override { return TBranchData::GetInstance().ReadBranchParam(descript); }
    int WriteBranchValue(TDescript& descript, const TMValue& value) override
    {
        return TBranchData::GetInstance().WriteBranchParam(descript, value);
    }
    void WriteEvent(const QString& caption, const QString& message) override
    {
        // The event is a local whose address is passed on, so it is valid only until WriteEvent
        // returns.
        const TEvent event(caption, message, QString());
        GlobalEventLog().WriteEvent(&event);
    }
};
TConfigOperator g_configOperator;

// The module code of the program's logon component and the login of the
// user logged on.
class TAppRegistration : public IAppRegistration {
public:
    QString ModuleCode() override
    {
        TUserReg* reg = CurrentUserReg();
        // Without a logon component there is no code to give, and the call throws instead of
        // returning an empty one. UserLogin reads the user record and does not depend on the
        // component.
        if (!reg)
            throw Exception(QStringLiteral("Не удалось получить регистрационные данные приложения"));
        return reg->SCodReg;
    }
    QString UserLogin() override { return AdmUser().Current.Login; }
};
TAppRegistration g_appRegistration;

// The structure check and repair of a described table, for the event log's
// table and the configuration's branch table.
class TTableStructureRepair : public ITableStructureRepair {
public:
    bool CheckAndRepair(TXTable& table) override
    {
        CheckTableStructure(table, nullptr);
        return true;
    }
    // CheckAndRepair leaves this reset to its caller, while RepairDescribedTable does both steps
    // itself.
    void EndStructureOperation(TXTable& table) override { ResetTableServerObject(table); }
};
TTableStructureRepair g_structureRepair;

// Needs only the alias: a temporary table is bound to it, checked and then reset before it goes
// out of scope.
bool RepairDescribedTable(const QString& alias)
{
    TXTable table;
    table.SetTableAlias(alias);
    const bool done = CheckTableStructure(table, nullptr);
    ResetTableServerObject(table);
    return done;
}
TFunctionHook<ITableStructureHook> g_structureHook(RepairDescribedTable);

// No code is passed, so the stamp is the operator's own enterprise code. Tables without the branch
// field pass through unchanged.
TFunctionHook<INewRecordBranch> g_newRecordBranch([](TXTable& table) {
    TBranchData::GetInstance().StampBranchField(&table);
});
// The user's rights to a table form come from the main-menu items that open it.
class TTableFormAccess : public ITableFormAccess {
public:
    // The leading :: reaches the global function; without it the name would find this method and
    // call itself without end. The same holds for ShowTableFormRefused below.
    int GetTableFormAccess(const QString& alias) override { return ::GetTableFormAccess(alias); }
    bool ShowTableFormRefused(int access, const QString& caption) override
    {
        return ::ShowTableFormRefused(access, caption) != 0;
    }
};
TTableFormAccess g_tableFormAccess;
} // namespace

// Only addresses are registered, and the objects have static storage, so the pointers stay good
// between this call and ReleaseAdminServices.
void RegisterAdminServices()
{
    TService<IRoundingSwitch>::Register(&g_rounding);
    TService<IConfigOperator>::Register(&g_configOperator);
    TService<IAppRegistration>::Register(&g_appRegistration);
    TService<ITableStructureRepair>::Register(&g_structureRepair);
    TService<ITableStructureHook>::Register(&g_structureHook);
    TService<INewRecordBranch>::Register(&g_newRecordBranch);
    TService<ITableFormAccess>::Register(&g_tableFormAccess);
    RegisterEventLogServices();
    RegisterLogonUsers();
    RegisterSessionServices();
    RegisterUserParams();
    RegisterUserRightsReload();
    RegisterRoleListReportService();
    RegisterTableFormBranches();
    RegisterEventLogForms();
    RegisterDirectoryClient();
    RegisterOperAccsForm();
}

// Must stay the mirror of RegisterAdminServices: a service added there needs its release here.
void ReleaseAdminServices()
{
    TService<IRoundingSwitch>::Unregister(&g_rounding);
    TService<IConfigOperator>::Unregister(&g_configOperator);
    TService<IAppRegistration>::Unregister(&g_appRegistration);
    TService<ITableStructureRepair>::Unregister(&g_structureRepair);
    TService<ITableStructureHook>::Unregister(&g_structureHook);
    TService<INewRecordBranch>::Unregister(&g_newRecordBranch);
    TService<ITableFormAccess>::Unregister(&g_tableFormAccess);
    ReleaseEventLogServices();
    ReleaseLogonUsers();
    ReleaseSessionServices();
    ReleaseUserParams();
    ReleaseUserRightsReload();
    ReleaseRoleListReportService();
    ReleaseTableFormBranches();
    ReleaseEventLogForms();
    ReleaseDirectoryClient();
    ReleaseOperAccsForm();
    // Comes last because g_configOperator and g_newRecordBranch reach the branch data through
    // GetInstance; by now both are unregistered.
    TBranchData::Finalize();
}
