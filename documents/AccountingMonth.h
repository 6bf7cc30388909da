#pragma once
// Accounting months ("yyyymm") and quarters ("yyyyq"): checks, conversions
// (the dialogs that ask for one are documentswin/).
#include "common/NullDate.h"

#include <QString>

// A blank text passes unless required ("Какой-то месяц задать надо.");
// otherwise six digits whose month part lies in 01..12 ("Здесь формат
// \"ггггмм\""). The year is not checked. Quiet: no messages.
bool ValidateMonthText(const QString& text, bool required, bool quiet);
// "200911" -> "20094"; anything else -> "".
QString MonthToQuarterText(const QString& text);
// "20093" -> "200907"; anything else (a quarter digit 5 included) -> "".
QString QuarterToMonthText(const QString& text);
// The first (or with lastDay the last) day of a month text; raises
// "Неверный формат месяца, надо: ггггмм" for a text that fails the check.
TNullDate MonthTextToDate(const QString& text, bool lastDay);
// The number of the digits at [from, from + count) within min..max, or 0.
int NumberIn(const QString& text, int from, int count, int min, int max);
// The number with leading zeros to the width.
QString Padded(int number, int width);
// A period parameter ("kfg_perd", "kfg_ot_p"); raises for an unknown one.
QString ReadPeriodText(const QString& designation);
int ReadPeriodInteger(const QString& designation);
// "kfg_perm", the current calculation month.
QString GetCurrentCalcMonth();

// Declares "kfg_perm".
void RegisterAccountingMonth();
void ReleaseAccountingMonth();
