/*
 * Answers the comparison's shared switches by reading the current upgrade settings at each call;
 * without a settings object every switch reads as off.
 */
#include "workbench/CompareServices.h"

#include "workbench/CfgUpgrade.h"

bool TCompareRules::MasterProt() { return UpgradeSettings() && UpgradeSettings()->MasterProt; }
bool TCompareRules::IsSupervisor() { return UpgradeSettings() && UpgradeSettings()->IsSupervisor; }
bool TCompareRules::IsSpecProps() { return UpgradeSettings() && UpgradeSettings()->IsSpecProps; }
bool TCompareRules::CompNoTypeBD() { return UpgradeSettings() && UpgradeSettings()->CompNoTypeBD; }

