#include "exchange/ExchangeServices.h"

#include "exchange/OleSheet.h"
#include "reports/PrtInfo.h"

#include <memory>

namespace {

std::unique_ptr<TFunctionHook<IPrinterCount>> g_printerCount;

}  // namespace

void RegisterExchangeServices()
{
    if (!g_printerCount)
        g_printerCount =
            std::make_unique<TFunctionHook<IPrinterCount>>([] { return int(AppPrinter().Printers.size()); });
    TService<IPrinterCount>::Register(g_printerCount.get());
}

void ReleaseExchangeServices()
{
    TService<IPrinterCount>::Unregister(g_printerCount.get());
    g_printerCount.reset();
}
