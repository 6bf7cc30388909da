/*
 * Supplies the ordered start-up and shut-down work of the program as two vectors of label and
 * callable. Building a vector runs none of its steps; they run when InitializeProgram and
 * FinalizeProgram walk the vectors that WinMain receives. Start-up finishes before the main window
 * is constructed, and shut-down begins after that window is destroyed, so the services registered
 * here outlive it. The automatic mode goes through the same two vectors. The version object is
 * state held here: it is filled and registered early, lent out during the run and withdrawn near
 * the end.
 */
#include "app/Startup.h"

#include "app/ComponentServices.h"
#include "componentswin/CoreModuleServices.h"
#include "app/MainForm.h"
#include "app/MainFormCfgDBdef.h"

#include "admin/AdminServices.h"
#include "admin/EventLog.h"
#include "admin/MenuServices.h"
#include "admin/SystemProcedures.h"
#include "adminwin/KsReportWindow.h"
#include "documentswin/CalendarSystemProcedure.h"
#include "documentswin/FieldChoiceWindows.h"
#include "documents/QueryLookup.h"
#include "exchangewin/KladrSystemProcedure.h"
#include "reportswin/ReportSystemProcedures.h"
#include "adminwin/MenuEditorWindow.h"
#include "common/DatabaseConnectSave.h"
#include "common/Version.h"
#include "commonwin/CommonWindows.h"
#include "commonwin/ServerWaitBox.h"
#include "commonwin/WaitBox.h"
#include "database/ConfigBaseDB.h"
#include "controls/GetDialogInputs.h"
#include "controls/SmallPickers.h"
#include "evaluatorwin/ExprBuilderForm.h"
#include "database/ConfigParams.h"
#include "workbench/DatPathServices.h"
#include "evaluator/DataSetFormulas.h"
#include "evaluator/Evaluate.h"
#include "evaluator/TabTran.h"
#include "filters/FilterServices.h"
#include "database/DatabaseServices.h"
#include "databasewin/DatabaseWindows.h"
#include "masters/AliasChooser.h"
#include "database/EngineAliases.h"
#include "database/MainConnection.h"
#include "documents/AccountingFunctions.h"
#include "documents/AccountingMonth.h"
#include "documents/Calendar.h"
#include "documents/CurrencyName.h"
#include "documents/StdPlaceActions.h"
#include "adminwin/AdminWindows.h"
#include "documentswin/DocumentsWindows.h"
#include "procedureswin/SelBPForm.h"
#include "screenformswin/ScreenFormWindows.h"
#include "evaluator/AmountInWords.h"
#include "commonwin/DbLoginDialog.h"
#include "masters/MasterRegistration.h"
#include "platform/KeptObjects.h"
#include "platform/WorkFolder.h"
#include "procedures/BPPlaceActions.h"
#include "procedures/BPServices.h"
#include "queries/DataLibrary.h"
#include "queries/QueryServices.h"
#include "queries/TabTranQueryLender.h"
#include "querieswin/QueryWindowServices.h"
#include "printforms/FOOIntrp.h"
#include "printforms/FWordIntrp.h"
#include "printforms/PrintLaunch.h"
#include "printforms/QueryParamHistoryLender.h"
#include "reports/ReportServices.h"
#include "reportswin/ReportWindows.h"
#include "exchange/ExchangeServices.h"
#include "exchangewin/ExchangeWindows.h"
#include "screenforms/MBases.h"
#include "screenforms/ScreenFormServices.h"
#include "screenforms/TableTypeList.h"
#include "tableforms/FieldTypeNames.h"
#include "tableforms/TableFormServices.h"
#include "tableforms/TableTypeServices.h"
#include "tableformswin/TableFormWindows.h"
#include "queries/TfQueryUtils.h"
#include "tableswin/CondForms.h"
#include "tableswin/ContextHelpWindow.h"
#include "tableswin/TblLoadForm.h"
#include "tableswin/TblRestructForm.h"
#include "tables/TableServices.h"
#include "tables/XTableServices.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/WorkbenchCommands.h"

namespace {

// The program's version, lent for the whole run; the batch operations change
// its text for their own length.
TProgramVersion g_programVersion;

// Fills the version object and then publishes it, in that order, so code that finds the service
// meets a text already set. It stands second in the start-up list, ahead of the steps that
// register windows and services, so those can already look the version up. A second call during
// the run would write the build's text over whatever had been set since, so it belongs to start-up
// alone.
void LendProgramVersion()
{
    // Each run starts from the build's own version text. The batch command replaces it for its own
    // length: with a catalogue version byte of 7 and tag 1, RunPacketOperation sets "10.7", and
    // its scope guard puts the saved text back on the way out, early returns included. With tag 2
    // the text is left alone. The guard restores a saved text only when it is not empty, so the
    // value assigned here is the one later commands return to.
    g_programVersion.ProgramVersionText = ProgramVersionOfBuild();
    // The service receives the object's address, so the object must outlive the registration.
    // Static storage gives it that: a local variable would be gone when this function returns,
    // while lookups go on until ReleaseProgramVersion withdraws the address. Nothing that finds
    // the object through the service may delete it, since it was not allocated with new.
    TService<TProgramVersion>::Register(&g_programVersion);
}

// Runs near the end of shut-down, with only the kept objects released after it, so the release
// steps before it can still find the version. WinMain walks the shut-down list even when a
// start-up step has thrown a std::exception, so this can be reached without LendProgramVersion
// having run, for instance when the memory-fill step before it fails.
void ReleaseProgramVersion()
{
    // Passes the same address that LendProgramVersion registered. Only the lending ends here: the
    // object and its text stay in memory until static destruction, so there is nothing to delete.
    // The settings object differs, as FreeUpgradeSettings first unregisters it and then destroys
    // it.
    TService<TProgramVersion>::Unregister(&g_programVersion);
}

}  // namespace

// Start-up, after DisableWindowGhosting:
//   memory-fill hook; help file name; the evaluator's base-function and
//   translator-table scopes; its user-function list; the base kinds of
//   common places; the DAT container's name list; the query catalogues over
//   "trigger.dat" and "proc.dat"; the per-database extras (with the
//   session's aliases, its login dialog and the logon memory); the
//   main-connection record; the tool's settings; the commands of the main
//   window and the workbench; the event log's writing switch (off).
TProgramSteps StartupSteps(std::function<void()> installMemoryFill)
{
    // InitializeProgram runs these entries from top to bottom and looks only at Run; the labels
    // play no part there. An empty callable is skipped, so an empty installMemoryFill leaves the
    // first entry without effect. A std::exception ends the walk: if the tenth step throws, the
    // eleventh and later ones do not run, and WinMain shows the message, sets the status to 1 and
    // goes on to shut-down. A new step therefore belongs below what it uses and above what uses
    // it, as the configuration parameters stand above the parameter declarations.
    return {
        {"InstallMemoryFillHook", std::move(installMemoryFill)},
        {"Program version", LendProgramVersion},
        // What killed runs left in the temporary folder: LibreOffice's
        // profiles and the files of its conversions.
        {"Work folders of ended runs", [] { RemoveEndedWorkFolders(); }},
        {"Common windows", RegisterCommonWindows},
        {"Wait window", RegisterWaitWindow},
        // A server's call that does not answer at once waits in it.
        {"Server wait box", RegisterServerWaitBox},
        {"Dialog inputs", RegisterDialogInputs},
        {"Small pickers", RegisterSmallPickers},
        {"Formula builder", RegisterFormulaBuilder},
        // Services that later subsystems lend the earlier ones.
        {"RegisterAdminServices", RegisterAdminServices},
        {"RegisterConfigParams", RegisterConfigParams},
        {"Parameter declarations", RegisterMainFormCfgDBdef},
        {"HelpFileName", SetHelpFileName},
        {"Evaluator scopes", CreateBaseFunctionScopes},
        // The translator-table scope, with the gathering functions registered.
        {"Evaluator translator table", CreateTabTranScope},
        {"Evaluator user functions", CreateUserFunctionList},
        {"Evaluator word functions", RegisterWordFunctions},
        {"Session folders", LendSessionFolders},
        {"DAT paths", RegisterDatPathServices},
        {"Server-object query catalogues", CreateServerObjectQueryMans},
        {"Condition groups", RegisterFilterServices},
        {"Table services", RegisterTableServices},
        {"Table data set", RegisterXTableServices},
        {"Data-set formulas", RegisterDataSetFormulas},
        {"Table-form catalogue", RegisterTableFormServices},
        {"Table types", RegisterTableTypeServices},
        {"Table-form windows", RegisterTableFormWindows},
        {"Table loading window", RegisterTblLoadWindow},
        {"Context help window", RegisterContextHelpWindow},
        {"Table editor windows", RegisterTableEditorWindows},
        {"Condition dialog windows", RegisterCondDialogWindows},
        {"Procedure catalogue", RegisterBPServices},
        {"Place-action procedures", RegisterBPPlaceActions},
        {"Query catalogue", RegisterQueryServices},
        {"Table-form query utilities", RegisterTfQueryUtils},
        {"Translator query functions", RegisterTabTranQueries},
        {"Procedure data library", RegisterDataLibrary},
        {"Query windows", RegisterQueryWindows},
        {"Query parameter history", RegisterQueryParamHistory},
        {"Report catalogue", RegisterReportServices},
        {"Report windows", RegisterReportWindows},
        {"Component libraries", RegisterComponentServices},
        {"External core module", RegisterCoreModuleServices},
        {"Exchange services", RegisterExchangeServices},
        {"Exchange windows", RegisterExchangeWindows},
        {"Menu and roles", RegisterMenuServices},
        {"Base kinds of common places", CreateMBases},
        {"Table-type list", RegisterTableTypeList},
        {"Form stores", RegisterFormStores},
        {"Database services", RegisterDatabaseServices},
        {"Database windows", RegisterDatabaseWindows},
        {"Alias chooser", RegisterAliasChooser},
        {"Metadata in database tables", RegisterConfigBaseDBStores},
        {"Document services", RegisterDocumentServices},
        {"Reference-book checks and choice", RegisterQueryLookupServices},
        {"Place actions", RegisterPlaceActions},
        {"Accounting month", RegisterAccountingMonth},
        {"Accounting functions", RegisterAccountingLibrary},
        {"Calendar", RegisterCalendar},
        {"Documents windows", RegisterDocumentsWindows},
        {"Procedure windows", RegisterProcedureWindows},
        {"Screen form windows", RegisterScreenFormWindows},
        {"Admin windows", RegisterAdminWindows},
        {"Print launch", RegisterPrintLaunch},
        {"OpenOffice generator", RegisterOpenOfficeGenerator},
        {"Word generator", RegisterWordGenerator},
        {"Engine aliases", LoadProgramEngineAliases},
        {"Database login dialog", InstallDbLoginDialog},
        {"Logon memory", DATABASE_CONNECT_SAVE::CreateLogonMap},
        {"Main connection", CreateMainConnection},
        {"UpgradeSettings", CreateUpgradeSettings},
        // Commands before the kinds, whose menu commands join them.
        {"Main window commands", RegisterMainFormCommands},
        {"Workbench commands", RegisterWorkbenchCommands},
        {"Masters", RegisterMasters},
        // The operations menu items call by number.
        {"System procedures", RegisterAdminSystemProcedures},
        {"Report system procedures", RegisterReportSystemProcedures},
        {"Calendar system procedure", RegisterCalendarSystemProcedure},
        {"Field choice windows and the calculator", RegisterFieldChoiceWindows},
        {"KLADR system procedure", RegisterKladrSystemProcedure},
        {"Environment report", RegisterKsReportSystemProcedure},
        {"Menu editor", RegisterMenuEditorWindows},
        {"Event log off", SwitchOffEventLog},
    };
}

// Shut-down: the settings first, then the report-engine wrapper, the user
// and administration modules, the start-up objects in reverse order, and
// last the objects kept since their first use.
TProgramSteps ShutdownSteps()
{
    // The order is not an exact mirror of start-up, so a new release step needs its place chosen,
    // not just reversed. The settings are created late yet go first, and the database services go
    // before the database windows, as they came. The whole list is walked even after a start-up
    // that stopped halfway, so a release must cope with an object that was never made:
    // ReleaseMainFormCfgDBdef then deletes a null pointer, which does nothing. An exception here
    // skips the remaining entries, down to the kept objects. The help file name has no entry
    // because its object is a function-local static.
    return {
        {"UpgradeSettings", FreeUpgradeSettings},
        {"Menu editor", ReleaseMenuEditorWindows},
        {"Environment report", ReleaseKsReportSystemProcedure},
        {"KLADR system procedure", ReleaseKladrSystemProcedure},
        {"Field choice windows and the calculator", ReleaseFieldChoiceWindows},
        {"Calendar system procedure", ReleaseCalendarSystemProcedure},
        {"Report system procedures", ReleaseReportSystemProcedures},
        {"System procedures", ReleaseAdminSystemProcedures},
        {"Masters", ReleaseMasters},
        {"Workbench commands", ReleaseWorkbenchCommands},
        {"Main window commands", ReleaseMainFormCommands},
        {"Word generator", ReleaseWordGenerator},
        {"OpenOffice generator", ReleaseOpenOfficeGenerator},
        {"Print launch", ReleasePrintLaunch},
        {"Menu and roles", ReleaseMenuServices},
        {"Report catalogue", ReleaseReportServices},
        {"Component libraries", ReleaseComponentServices},
        {"External core module", ReleaseCoreModuleServices},
        {"Exchange windows", ReleaseExchangeWindows},
        {"Exchange services", ReleaseExchangeServices},
        {"Report windows", ReleaseReportWindows},
        {"Form stores", ReleaseFormStores},
        {"Table-type list", ReleaseTableTypeList},
        {"Table-form windows", ReleaseTableFormWindows},
        {"Table editor windows", ReleaseTableEditorWindows},
        {"Table loading window", ReleaseTblLoadWindow},
        {"Context help window", ReleaseContextHelpWindow},
        {"Condition dialog windows", ReleaseCondDialogWindows},
        {"Table types", ReleaseTableTypeServices},
        {"Table-form catalogue", ReleaseTableFormServices},
        {"Query parameter history", ReleaseQueryParamHistory},
        {"Query windows", ReleaseQueryWindows},
        {"Translator query functions", ReleaseTabTranQueries},
        {"Table-form query utilities", ReleaseTfQueryUtils},
        {"Query catalogue", ReleaseQueryServices},
        {"Place-action procedures", ReleaseBPPlaceActions},
        {"Procedure catalogue", ReleaseBPServices},
        {"Data-set formulas", ReleaseDataSetFormulas},
        {"Table data set", ReleaseXTableServices},
        {"Table services", ReleaseTableServices},
        {"Condition groups", ReleaseFilterServices},
        {"Database services", ReleaseDatabaseServices},
        {"Database windows", ReleaseDatabaseWindows},
        {"Alias chooser", ReleaseAliasChooser},
        {"Metadata in database tables", ReleaseConfigBaseDBStores},
        {"Admin windows", ReleaseAdminWindows},
        {"Screen form windows", ReleaseScreenFormWindows},
        {"Documents windows", ReleaseDocumentsWindows},
        {"Procedure windows", ReleaseProcedureWindows},
        {"Calendar", ReleaseCalendar},
        {"Accounting functions", ReleaseAccountingLibrary},
        {"Accounting month", ReleaseAccountingMonth},
        {"Place actions", ReleasePlaceActions},
        {"Reference-book checks and choice", ReleaseQueryLookupServices},
        {"Document services", ReleaseDocumentServices},
        {"Main connection", FreeMainConnection},
        {"Logon memory", DATABASE_CONNECT_SAVE::FreeLogonMap},
        {"Database login dialog", RemoveDbLoginDialog},
        {"Server-object query catalogues", ReleaseServerObjectQueryMans},
        {"DAT paths and private folder", ReleaseDatPathServices},
        {"Base kinds of common places", FreeMBases},
        {"Parameter declarations", ReleaseMainFormCfgDBdef},
        {"Configuration parameters", ReleaseConfigParams},
        {"Admin services", ReleaseAdminServices},
        {"Event log", FreeGlobalEventLog},
        {"Server wait box", ReleaseServerWaitBox},
        {"wait window", DestroyWaitWindow},
        {"Evaluator user functions", DestroyUserFunctionList},
        {"Evaluator translator table", DestroyTabTranScope},
        {"Evaluator scopes", DestroyBaseFunctionScopes},
        {"Small pickers", ReleaseSmallPickers},
        {"Formula builder", ReleaseFormulaBuilder},
        {"Dialog inputs", ReleaseDialogInputs},
        {"Common windows", ReleaseCommonWindows},
        {"Program version", ReleaseProgramVersion},
        // Last: what the subsystems kept for the whole run, made on first use.
        {"Kept objects", ReleaseKeptObjects},
    };
}

