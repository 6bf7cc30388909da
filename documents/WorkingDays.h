#pragma once
// Working days by the holiday calendar ("KALEND"): holidays on a Saturday or
// a Sunday move a day off to the next working day.
#include "common/NullDate.h"

#include <vector>

class TKalDay;

// Kind 0 all days from start to end inclusive; 5, 6, 7 the working days of
// a five-, six- or seven-day week. Other kinds and empty dates raise.
int CountDaysInPeriod(int kind, const TNullDate& start, const TNullDate& end);
// The end of a period that starts at start and holds days days of the kind.
TNullDate PeriodEndDate(const TNullDate& start, int days, int kind);

// The same over the rows given (ordered by their date text).
int CountDaysInPeriod(int kind, const TNullDate& start, const TNullDate& end, const std::vector<TKalDay>& rows);
TNullDate PeriodEndDate(const TNullDate& start, int days, int kind, const std::vector<TKalDay>& rows);
