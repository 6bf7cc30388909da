/*
 * Connects the menu and role managers to the rest of the program through service interfaces. Small
 * adapters pass each call on to the global managers, and a hook runs preparatory and final actions
 * through the menu's RunAction. The adapters are static objects registered by address, so
 * registering and releasing must stay paired.
 */
#include "admin/MenuServices.h"

#include "admin/AdmUser.h"
#include "admin/MenuAdmin.h"
#include "admin/RoleMan.h"
#include "admin/Session.h"
#include "admin/VspAct.h"
#include "database/DatFilePath.h"

namespace {

class TMenuCatalogue : public IMenuCatalogue {
public:
    TMenuAdmin* Global() override { return &GlobalMenuAdmin(); }
    void AddFile(TMenuAdmin* menu, const QString& file, int priority) override
    {
        if (menu)
            menu->SetMainFile(file, priority);
    }
    QString MenuFileName(TMenuAdmin* menu) override { return menu ? menu->GetFileName() : QString(); }
};
TMenuCatalogue g_menus;

// The configuration's roles file becomes the catalogue's one file.
class TRoleCatalogue : public IDatCatalogue<TRoleMan> {
public:
    TRoleMan* Global() override { return &GlobalRoleMan(); }
    void AddFile(TRoleMan* roles, const QString& file, int) override
    {
        if (!roles)
            return;
        // The name is set before Load, and the priority is ignored because there is just one roles
        // file.
        roles->FileName = file;
        roles->Load();
    }
};
TRoleCatalogue g_roles;

// Preparatory and final actions run as menu items do.
TFunctionHook<IMenuActionRunner> g_actionRunner(
    [](TCustMenuItem& item) { return GlobalMenuAdmin().RunAction(item); });

} // namespace

void RegisterMenuServices()
{
    TService<IMenuCatalogue>::Register(&g_menus);
    TService<IDatCatalogue<TRoleMan>>::Register(&g_roles);
    TService<IMenuActionRunner>::Register(&g_actionRunner);
}

void ReleaseMenuServices()
{
    // The services are withdrawn first, so nobody can reach the global objects through them while
    // these are being freed.
    TService<IMenuCatalogue>::Unregister(&g_menus);
    TService<IDatCatalogue<TRoleMan>>::Unregister(&g_roles);
    TService<IMenuActionRunner>::Unregister(&g_actionRunner);
    FreeGlobalVspActions();
    FreeGlobalMenuAdmin();
    FreeGlobalRoleMan();
}
