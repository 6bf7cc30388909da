/*
 * Hands the CSV export, classifier import and DBF export dialogs to TService as function hooks,
 * and passes the call on to the Excel export windows. The hooks belong to this file's globals
 * while TService gets bare pointers to them, so releasing unregisters a hook before destroying it.
 * Registering again reuses a hook that already exists.
 */
#include "exchangewin/ExchangeWindows.h"

#include "common/ExchangeDialogs.h"
#include "exchangewin/FImportKladr.h"
#include "exchangewin/FrmExp.h"
#include "exchangewin/FrmXLPro.h"
#include "exchangewin/FrmExpCsv.h"

#include "common/MessageBox.h"
#include "tableforms/GridOwner.h"
#include "tableforms/TfOpen.h"
#include "tableforms/TfWindowLogic.h"

#include <memory>

namespace {

std::unique_ptr<TFunctionHook<ICsvExportDialog>> g_csv;
std::unique_ptr<TFunctionHook<IKladrImportDialog>> g_kladr;
std::unique_ptr<TFunctionHook<ITfDbfExport>> g_dbf;

}  // namespace

void RegisterExchangeWindows()
{
    if (!g_csv)
        g_csv = std::make_unique<TFunctionHook<ICsvExportDialog>>([](TXTable* table) { return ExportToCSV(table); });
    if (!g_kladr)
        g_kladr = std::make_unique<TFunctionHook<IKladrImportDialog>>([] { RunKladrImport(); });
    TService<ICsvExportDialog>::Register(g_csv.get());
    TService<IKladrImportDialog>::Register(g_kladr.get());
    if (!g_dbf)
        g_dbf = std::make_unique<TFunctionHook<ITfDbfExport>>([](QObject* window, TXTable& table) {
            // A window that is not an IGridOwner gives null here: it has no say in the export,
            // which then runs with an empty source name. An owner may refuse, and the user gets
            // the refusal text instead.
            auto* owner = dynamic_cast<IGridOwner*>(window);
            if (owner && !owner->GridMayExport(TfExportKind::Dbf)) {
                ShowMessageBox(TfExportRefusal(TfExportKind::Dbf), QStringLiteral("Экспорт в DBF"),
                               MB_OK | MB_ICONEXCLAMATION);
                return;
            }
            ExportTableToDbf(&table, owner ? owner->GridSourceName() : QString());
        });
    TService<ITfDbfExport>::Register(g_dbf.get());
    RegisterExcelExportWindows();
}

void ReleaseExchangeWindows()
{
    ReleaseExcelExportWindows();
    TService<ITfDbfExport>::Unregister(g_dbf.get());
    g_dbf.reset();
    TService<ICsvExportDialog>::Unregister(g_csv.get());
    TService<IKladrImportDialog>::Unregister(g_kladr.get());
    g_csv.reset();
    g_kladr.reset();
}
