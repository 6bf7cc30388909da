#pragma once
// The modal working-day calendar.
#include "documents/Calendar.h"

// The modal calendar; 1 when a date was chosen (then written into params).
// Without params a view-only calendar starting today.
int ShowCalendar(TCalendarParams* params = nullptr);
