/*
 * Creates the report catalogue, offers it to the code that resolves configuration files through a
 * service, and undoes this at exit.
 */
#include "reports/ReportServices.h"

#include "database/DatFilePath.h"
#include "reports/FRWrapper.h"
#include "reports/PrtInfo.h"
#include "reports/ReportMan.h"

namespace {
// A configuration's "REPMAN.DAT" becomes the main file of the program's
// report catalogue.
class TReportCatalogue : public IDatCatalogue<TReportMan> {
public:
    TReportMan* Global() override { return GetReportMan(); }
    void AddFile(TReportMan* man, const QString& file, int priority) override
    {
        if (man)
            man->SetMainFile(file, priority);
    }
};
TReportCatalogue g_catalogue;
} // namespace

void RegisterReportServices()
{
    InitReportMan();
    TService<IDatCatalogue<TReportMan>>::Register(&g_catalogue);
}

void ReleaseReportServices()
{
    // The service is withdrawn before DoneReportMan, so that nobody can obtain the catalogue
    // through it while the catalogue is being taken down.
    TService<IDatCatalogue<TReportMan>>::Unregister(&g_catalogue);
    DoneReportMan();
    InstallFRWrapper(nullptr);
    SetAppPrinter(nullptr);
}
