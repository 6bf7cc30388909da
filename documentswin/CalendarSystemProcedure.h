#pragma once
// The system procedure "Календарь".
void RegisterCalendarSystemProcedure();
void ReleaseCalendarSystemProcedure();
