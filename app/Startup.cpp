#include "app/Startup.h"

#include "admin/AdminServices.h"
#include "admin/MenuServices.h"
#include "common/WaitBox.h"
#include "database/ConfigParams.h"
#include "database/DatPathServices.h"
#include "evaluator/Evaluate.h"
#include "masters/KindRules.h"
#include "masters/TblMaster.h"
#include "reports/ReportServices.h"
#include "tableforms/FieldTypeNames.h"
#include "tableforms/TableTypeServices.h"
#include "tables/TableServices.h"
#include "workbench/CfgUpgrade.h"

// Start-up, after DisableWindowGhosting:
//   memory-fill hook; help file name; the evaluator's base-function and
//   translator-table scopes; its user-function list; the base kinds of
//   common places; the DAT container's name list; the query catalogues over
//   "trigger.dat" and "proc.dat"; the comparison protocol's name map; the
//   per-database extras; the main-connection record; the tool's settings;
//   the event log's writing switch (off).
TProgramSteps StartupSteps(std::function<void()> installMemoryFill)
{
    return {
        {"InstallMemoryFillHook", std::move(installMemoryFill)},
        // Services that later subsystems lend the earlier ones.
        {"RegisterAdminServices", RegisterAdminServices},
        {"RegisterConfigParams", RegisterConfigParams},
        {"HelpFileName", SetHelpFileName},
        {"Evaluator scopes", CreateBaseFunctionScopes},
        {"Evaluator user functions", CreateUserFunctionList},
        {"DAT paths", RegisterDatPathServices},
        {"Comparison name map", CreateFieldSubtypeNames},
        {"Table services", RegisterTableServices},
        {"Table types", RegisterTableTypeServices},
        {"Report catalogue", RegisterReportServices},
        {"Menu and roles", RegisterMenuServices},
        {"UpgradeSettings", CreateUpgradeSettings},
        {"Table master", RegisterTableMaster},
        {"Kind rules", RegisterKindRules},
    };
}

// Shut-down: the settings first, then the report-engine wrapper, the user
// and administration modules, and the start-up objects in reverse order.
TProgramSteps ShutdownSteps()
{
    return {
        {"UpgradeSettings", FreeUpgradeSettings},
        {"Table master", UnregisterTableMaster},
        {"Kind rules", UnregisterKindRules},
        {"Menu and roles", ReleaseMenuServices},
        {"Report catalogue", ReleaseReportServices},
        {"Table types", ReleaseTableTypeServices},
        {"Table services", ReleaseTableServices},
        {"Comparison name map", DestroyFieldSubtypeNames},
        {"DAT paths and private folder", ReleaseDatPathServices},
        {"Configuration parameters", ReleaseConfigParams},
        {"Admin services", ReleaseAdminServices},
        {"wait window", DestroyWaitWindow},
        {"Evaluator user functions", DestroyUserFunctionList},
        {"Evaluator scopes", DestroyBaseFunctionScopes},
    };
}

