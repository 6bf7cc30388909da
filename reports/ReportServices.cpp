#include "reports/ReportServices.h"

#include "database/DatFilePath.h"
#include "reports/FRWrapper.h"
#include "reports/PrtInfo.h"
#include "reports/ReportMan.h"

void RegisterReportServices()
{
    InitReportMan();
    DatCatalogueHooks().Report.Global = [] { return GetReportMan(); };
    DatCatalogueHooks().Report.AddFile = [](TReportMan* man, const QString& file, int priority) {
        if (man)
            man->SetMainFile(file, priority);
    };
}

void ReleaseReportServices()
{
    DatCatalogueHooks().Report = {};
    DoneReportMan();
    InstallFRWrapper(nullptr);
    SetAppPrinter(nullptr);
}
