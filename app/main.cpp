// Program entry of the update tool.
//
// The two lists below are the one place that fixes the order in which the
// program-wide objects of the framework are made and released. A subsystem
// that brings program-wide objects, or services that the tool's frame
// reaches through app/ToolServices.h (master entries, DAT paths, logon,
// database services), adds its lines here, in the position its step has.
#include "admin/AdminServices.h"
#include "app/CfgUpgrade.h"
#include "app/Program.h"
#include "app/ToolServices.h"
#include "common/MemoryFillHook.h"
#include "common/WaitBox.h"
#include "database/DatPathServices.h"
#include "database/ConfigParams.h"
#include "masters/TblMaster.h"
#include "reports/ReportServices.h"
#include "tableforms/FieldTypeNames.h"
#include "tables/TableServices.h"
#include "common/Version.h"
#include "configbase/ConfigBaseFile.h"

namespace {

// Start-up, after DisableWindowGhosting:
//   memory-fill hook; help file name; the evaluator's base-function and
//   translator-table scopes; its user-function list; the base kinds of
//   common places; the DAT container's name list; the query catalogues over
//   "trigger.dat" and "proc.dat"; the comparison protocol's name map; the
//   per-database extras; the main-connection record; the tool's settings;
//   the event log's writing switch (off).
TProgramSteps StartupSteps()
{
    return {
        {"InstallMemoryFillHook", InstallMemoryFillHook},
        // Services that later subsystems lend the earlier ones.
        {"RegisterAdminServices", RegisterAdminServices},
        {"RegisterConfigParams", RegisterConfigParams},
        {"HelpFileName", SetHelpFileName},
        {"DAT version byte", [] { SetDatProgramVersionSource([] { return ParseVersion(ProgramVersionText); }); }},
        {"DAT paths", RegisterDatPathServices},
        {"Comparison name map", CreateFieldSubtypeNames},
        {"Table services", RegisterTableServices},
        {"Report catalogue", RegisterReportServices},
        {"UpgradeSettings", CreateUpgradeSettings},
        {"Table master", RegisterTableMaster},
    };
}

// Shut-down: the settings first, then the report-engine wrapper, the user
// and administration modules, and the start-up objects in reverse order.
TProgramSteps ShutdownSteps()
{
    return {
        {"UpgradeSettings", FreeUpgradeSettings},
        {"Report catalogue", ReleaseReportServices},
        {"Table services", ReleaseTableServices},
        {"Comparison name map", DestroyFieldSubtypeNames},
        {"DAT paths and private folder", ReleaseDatPathServices},
        {"wait window", DestroyWaitWindow},
    };
}

} // namespace

int main(int argc, char** argv)
{
    return WinMain(argc, argv, StartupSteps(), ShutdownSteps());
}
