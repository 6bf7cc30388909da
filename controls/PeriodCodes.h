#pragma once
// Period codes typed into value dialogs: a month is "yyyymm", a quarter
// "yyyyq" (a four-digit year and 1 to 4).
#include <QString>

// Six digits ending in 01 to 12.
bool IsMonthCode(const QString& text);
// Four digits of a year after 1996 and before 2101, then 1 to 4.
bool IsQuarterCode(const QString& text);
// The first month of a quarter ("20243" -> "202407"); empty for any other text.
QString QuarterFirstMonth(const QString& quarter);
// The quarter of a month ("202408" -> "20243"); empty for any other text.
QString MonthQuarter(const QString& month);

// The verdict of a month field: empty when it passes, else the message to
// show ("Какой-то месяц задать надо.", "Здесь формат \"ггггмм\"" or the
// one with quarters).
QString CheckMonthField(const QString& text, bool required, bool quarters);
// The verdict of a quarter field: empty or "Здесь формат \"ггггк\".".
QString CheckQuarterField(const QString& text, bool required);
