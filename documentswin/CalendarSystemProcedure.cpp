/*
 * Registers the calendar, opened without params and so for viewing, as system procedure 20, and
 * releases that registration again.
 */
#include "documentswin/CalendarSystemProcedure.h"

#include "admin/MenuAdmin.h"
#include "documentswin/CalendarWindow.h"

namespace {

TRegistrations Procedures()
{
    return RegisterSystemProcedures({{20, [] { ShowCalendar(); }}});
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
