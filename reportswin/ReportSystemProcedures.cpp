/*
 * Ties the system procedure numbers 4 and 15 to the print settings window and the report list,
 * registered and released through one startup token type.
 */
#include "reportswin/ReportSystemProcedures.h"

#include "admin/MenuAdmin.h"
#include "reports/ReportMan.h"
#include "reportswin/PrtInfoEditForm.h"

namespace {

TRegistrations Procedures()
{
    return RegisterSystemProcedures({
        {4, [] { EditPrintSettings(nullptr, nullptr, QString(), false); }},
        {15,
         [] {
             // The report manager is made here on first need.
             if (!GetReportMan())
                 InitReportMan();
             GetReportMan()->ShowList(nullptr, nullptr, nullptr, false);
         }},
    });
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
