#pragma once
// Dates, accounting periods and days of the month written in Russian or
// English words, for documents and the word functions of formulas.
#include "common/NullDate.h"

#include <QString>

// Flags of DateInWords and MonthInWords.
constexpr int dwNoYearWord = 1;
constexpr int dwShortYearWord = 2;  // " г." / "yr." instead of " года" / "year "
constexpr int dwEnglish = 4;
constexpr int dwGenitiveMonth = 8;  // MonthInWords: "января" instead of "январь"

// The date by a format of "d", "dd", "m", "mm", "mmm" ("mmmm"), "yy", "yyyy"
// (each letter's first run only); a blank format is "dd mmm yyyy", in
// English "mmm dd, yyyy". The empty date gives an empty text. A bad format
// raises EConvertError.
QString DateInWords(const TNullDate& date, const QString& format, int flags);
// The same text added to the end of out.
void AppendDateInWords(QString& out, const TNullDate& date, const QString& format, int flags);
// A period "yyyymm" or "mm.yyyy" ("m.yyyy") as month and year words; blank
// gives an empty text, a bad period raises EConvertError.
QString MonthInWords(const QString& period, int flags);
// The ordinal of a day: gender "М"/"M" or "С"/"A", case "ИМ"/"IM" or
// "РД"/"RD", language "РУС"/"RUS" or "АНГ"/"ENG". Days outside 1..31 give
// six underscores; a bad text raises EConvertError.
QString DayInWords(int day, const QString& gender, const QString& grammaticalCase, const QString& language);
