#include "workbench/CompareServices.h"

#include "workbench/CfgUpgrade.h"

namespace {
TCompareServices* g_services[MasterKindCount] = {};

TCompareServices& NoServices()
{
    static TCompareServices none;
    return none;
}

}  // namespace

void RegisterCompareServices(MasterKind kind, TCompareServices* services)
{
    if (kind < MasterKindCount)
        g_services[kind] = services;
}

void UnregisterCompareServices(MasterKind kind)
{
    if (kind < MasterKindCount)
        g_services[kind] = nullptr;
}

TCompareServices& CompareServices(int kind)
{
    if (kind >= 0 && kind < MasterKindCount && g_services[kind])
        return *g_services[kind];
    return NoServices();
}

bool TCompareRules::MasterProt() { return UpgradeSettings && UpgradeSettings->MasterProt; }
bool TCompareRules::IsSupervisor() { return UpgradeSettings && UpgradeSettings->IsSupervisor; }
bool TCompareRules::IsSpecProps() { return UpgradeSettings && UpgradeSettings->IsSpecProps; }
bool TCompareRules::CompNoTypeBD() { return UpgradeSettings && UpgradeSettings->CompNoTypeBD; }

