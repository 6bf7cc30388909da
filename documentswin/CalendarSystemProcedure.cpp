#include "documentswin/CalendarSystemProcedure.h"

#include "admin/MenuAdmin.h"
#include "documentswin/CalendarWindow.h"

namespace {

TRegistrations Procedures()
{
    TRegistrations r;
    r.push_back(RegisterSystemProcedure(20, [] { ShowCalendar(); }));
    return r;
}

}  // namespace

void RegisterCalendarSystemProcedure()
{
    TStartupTokens<Procedures>::Register();
}

void ReleaseCalendarSystemProcedure()
{
    TStartupTokens<Procedures>::Release();
}
