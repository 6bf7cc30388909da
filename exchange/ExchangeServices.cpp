/*
 * Registers the printer count and the report sheet factory as services and declares the Excel
 * export parameters, then withdraws them in reverse order on release.
 */
#include "exchange/ExchangeServices.h"

#include "exchange/FrmSheet.h"
#include "exchange/GridExcel.h"
#include "exchange/OleSheet.h"
#include "reports/ReportOutput.h"
#include "reports/PrtInfo.h"

#include <memory>

namespace {

std::unique_ptr<TFunctionHook<IPrinterCount>> g_printerCount;
TFunctionHook<IReportSheetFactory> g_reportSheets([]() -> std::unique_ptr<TXRSheet> {
    return std::make_unique<TfrmSheet>();
});

}  // namespace

void RegisterExchangeServices()
{
    // A repeated call reuses the hook, since the registry was given its raw pointer.
    if (!g_printerCount)
        g_printerCount =
            std::make_unique<TFunctionHook<IPrinterCount>>([] { return int(AppPrinter().Printers.size()); });
    TService<IPrinterCount>::Register(g_printerCount.get());
    TService<IReportSheetFactory>::Register(&g_reportSheets);
    DeclareExcelExportParams();
}

void ReleaseExchangeServices()
{
    ReleaseExcelExportParams();
    TService<IReportSheetFactory>::Unregister(&g_reportSheets);
    TService<IPrinterCount>::Unregister(g_printerCount.get());
    // Destroyed only after Unregister, so that the registry is not left with a dangling pointer.
    g_printerCount.reset();
}
