#include "admin/AdminServices.h"

#include "admin/AdmUser.h"
#include "admin/BranchData.h"
#include "admin/MenuAdmin.h"
#include "admin/Session.h"
#include "database/AliasEdit.h"

namespace {

// After the databases were set anew the branch rights and the menu rights
// are read from them again.
class TUserRightsReload : public IUserRightsReload {
public:
    void DropBranchCache() override { TBranchData::Reset(); }
    void CheckBranchAccess() override
    {
        TBranchData::Reset();
        TBranchData::GetInstance();
    }
    void ReloadMenuRights() override
    {
        AdmUser().LoadMenuRights();
        ReadMenuRescueSwitch();
        // The bound menu shows the rights now in force.
        GlobalMenuAdmin().BuildMainMenu();
    }
};
TUserRightsReload g_userRightsReload;

}  // namespace

void RegisterUserRightsReload() { TService<IUserRightsReload>::Register(&g_userRightsReload); }
void ReleaseUserRightsReload() { TService<IUserRightsReload>::Unregister(&g_userRightsReload); }
