#include "exchangewin/ExchangeWindows.h"

#include "common/ExchangeDialogs.h"
#include "exchangewin/FImportKladr.h"
#include "exchangewin/FrmXLPro.h"
#include "exchangewin/FrmExpCsv.h"

#include <memory>

namespace {

std::unique_ptr<TFunctionHook<ICsvExportDialog>> g_csv;
std::unique_ptr<TFunctionHook<IKladrImportDialog>> g_kladr;

}  // namespace

void RegisterExchangeWindows()
{
    if (!g_csv)
        g_csv = std::make_unique<TFunctionHook<ICsvExportDialog>>([](TXTable* table) { return ExportToCSV(table); });
    if (!g_kladr)
        g_kladr = std::make_unique<TFunctionHook<IKladrImportDialog>>([] { RunKladrImport(); });
    TService<ICsvExportDialog>::Register(g_csv.get());
    TService<IKladrImportDialog>::Register(g_kladr.get());
    RegisterExcelExportWindows();
}

void ReleaseExchangeWindows()
{
    ReleaseExcelExportWindows();
    TService<ICsvExportDialog>::Unregister(g_csv.get());
    TService<IKladrImportDialog>::Unregister(g_kladr.get());
    g_csv.reset();
    g_kladr.reset();
}
