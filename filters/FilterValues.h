#pragma once
// The constants of a filter text and the values they are compared with,
// compared as the database compares them: numbers exactly, texts in the
// column's order, moments to the millisecond; and written into SQL from the
// value read, never from the text as typed.
#include "platform/db/DataSet.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <string>

namespace filtervalues {

// A decimal number held exactly: Digits × 10^Exponent.
struct TDecimal {
    bool Negative = false;
    std::string Digits;     // no leading nor trailing zeros; empty for zero
    int64_t Exponent = 0;
};

// A number as the filter text writes it (IsWellFormedNumber); false for
// any other text.
bool ReadDecimal(QStringView text, TDecimal& out);
TDecimal DecimalOf(int64_t value);
int CompareDecimals(const TDecimal& a, const TDecimal& b);
// The nearest double, halves to even; infinite beyond the doubles' range.
double DoubleOf(const TDecimal& value);

bool IsWholeField(TFieldType type);
// The decimals of a number field's values: none for whole numbers, the
// declared ones for fixed decimals (the server's NUMERIC and DECIMAL); -1
// for a double.
int DecimalsOf(const TField& field);

// Where a constant falls among the values a 64-bit column of that many
// decimals holds (whole numbers: none): on one of them, between one and
// the next, or beyond them all.
struct TGridPlace {
    enum TWhere : uint8_t { On, Between, Above, Below };
    TWhere Where = On;
    int64_t Floor = 0;  // in units of the last decimal; On or Between
};
TGridPlace PlaceOnGrid(const TDecimal& value, int decimals);
// The order of the column's value (units of its last decimal) and the constant.
int CompareToPlace(int64_t units, const TGridPlace& place);
// The value of units of the last decimal as an exact SQL number: "-12.50".
QString ExactLiteral(int64_t units, int decimals);
// A double as SQL that gives exactly that double on the server, compared
// as a double with any column: a whole number (cast when single precision
// does not hold it), or its binary mantissa times a power of two (the
// engine's own reading of decimal fractions is not exact).
QString DoubleLiteral(double value);
// The column's value in units of its last decimal when the double it is
// read as stands for one; false beyond the 64-bit range.
bool UnitsOfDouble(double value, int decimals, int64_t& units);

// Texts compared in a column's order (TTextOrder): trailing blanks left out,
// or the shorter padded with them.
int CompareCodePoints(QStringView a, QStringView b, bool padSpace);
int CompareBytes(QByteArrayView a, QByteArrayView b, bool padSpace);
// The text's bytes in the order's code page; false when a character has
// no place there, or (in any order) for half a surrogate pair.
bool EncodeForOrder(const TTextOrder& order, QStringView text, QByteArray& bytes);
int CompareInOrder(const TTextOrder& order, QStringView cell, QStringView constant, const QByteArray& constantBytes);
// A cell's bytes as CompareInOrder compares them in an order of bytes.
QByteArray CellBytes(const TTextOrder& order, QStringView cell);

// The text as the server's UPPER writes it for the order's column
// (TTextOrder::Fold); nothing but letters changes.
QString ServerCapitals(const TTextOrder& order, QStringView text);
// The text without the spaces (U+0020 alone) at its ends, as TRIM takes them.
QStringView TrimSpaces(QStringView text);
// Whether the text matches the pattern character by character: "*" stands
// for any run of characters, "?" for any one, as LIKE takes "%" and "_".
bool MatchesPattern(QStringView text, QStringView pattern);

// A moment to the millisecond: a day and the milliseconds of that day.
struct TMoment {
    int64_t Day = 0;  // Julian day
    int Ms = 0;
};
int CompareMoments(const TMoment& a, const TMoment& b);
TMoment MomentOf(const QVariant& value);  // of a date, a date and time or a time
// A date, a date and time or a time as the filter text writes them: the
// short date format or yyyy-mm-dd, a time H:M or H:M:S with up to three
// decimals of a second (more only as zeros: the data set holds
// milliseconds). Dates from year 1 to 9999, as the server holds them.
bool ReadDateTime(const QString& text, TMoment& value);
bool ReadTime(const QString& text, int& ms);
// Quoted SQL texts the server reads as the date, the moment, the time.
QString DateLiteral(int64_t day);
QString MomentLiteral(const TMoment& value);
QString TimeLiteral(int ms);

}  // namespace filtervalues
