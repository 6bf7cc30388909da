#include "reportswin/ReportSystemProcedures.h"

#include "admin/MenuAdmin.h"
#include "reports/ReportMan.h"
#include "reportswin/PrtInfoEditForm.h"

namespace {

TRegistrations Procedures()
{
    TRegistrations r;
    r.push_back(RegisterSystemProcedure(4, [] { EditPrintSettings(nullptr, nullptr, QString(), false); }));
    r.push_back(RegisterSystemProcedure(15, [] {
        if (!GetReportMan())
            InitReportMan();
        GetReportMan()->ShowList(nullptr, nullptr, nullptr, false);
    }));
    return r;
}

}  // namespace

void RegisterReportSystemProcedures()
{
    TStartupTokens<Procedures>::Register();
}

void ReleaseReportSystemProcedures()
{
    TStartupTokens<Procedures>::Release();
}
