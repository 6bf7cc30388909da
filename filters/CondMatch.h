#pragma once
// The test of a data set's current record against a condition group, on
// the client: the same rows as the group's WHERE text selects (CondText.h).
// Items are joined by AND, an item's fields by OR, its values by OR (by AND
// for "не равно"); a null field reads as a blank text, 0 or the empty date.
//
// While CallbackInterval is set the test yields to the message loop every
// so many records, so that a long run can be interrupted: an interrupted
// group matches every record.
#include "filters/CondGroup.h"
#include "filters/FilterValues.h"

#include <cstdint>

// With skipCalculated an item over a field the client computes (a lookup or
// a calculated field not computed in the query) is left out. A number or
// date value that does not convert raises the conversion error.
bool MatchRecord(TCondGroup& group, bool skipCalculated);

// Whether the server judges a text item for the client: its fields'
// columns are of a Firebird table and compared in an order the program does
// not reproduce (a dictionary collation, one without letter case, a text
// BLOB of another set), or in two orders at once. The client then looks each
// row's value up in what the server made of the table's values.
bool ServerJudgesItem(const TCondItem& item);

// Why a value of the item cannot be compared, in the program's words
// naming the condition: a number or date that does not read, a text the
// connection or a column cannot carry, a text the server would judge but
// cannot be given so many values of; empty when every value can. For a
// group, the first such item's, or too many items the server judges (each
// costs a read of the table).
QString RefusedValueText(const TCondItem& item);
QString RefusedValueText(const TCondGroup& group);
constexpr int kJudgedItemsBound = 64;

// How many value comparisons and set lookups the record tests of this
// thread have made: what a pass costs, rows by values or rows plus values.
uint64_t ConditionComparisons();

// A number value of a condition exactly as written, "0,5" with the local
// decimal separator; another form the program reads as a double, raising
// the conversion error for a text that is no number. A NaN has the
// exponent kNotANumber.
constexpr int64_t kNotANumber = INT64_MIN;
filtervalues::TDecimal CondNumber(const QString& text);

// A date item's value or a date field's: a moment to the millisecond, the
// empty date before every one.
struct TCondMoment {
    bool Empty = true;
    filtervalues::TMoment At;
};
int CompareCondMoments(const TCondMoment& a, const TCondMoment& b);
// A date value as written (the short date format or yyyy-mm-dd, a time
// with up to three decimals of a second): the empty date for a blank text,
// the conversion error for a text that is no date of years 1 to 9999.
TCondMoment CondMoment(const QString& text);
// The moment's day alone: what a DATE column compares of a value.
TCondMoment DayOf(TCondMoment moment);

// The field's text order on its server (none for a field of no data set).
TTextOrder TextOrderOf(const TField* field);
// Two texts ordered as the server orders them in capitals: in the column's
// order, or in the dictionary's where the program does not reproduce it
// (the group is then the client's alone: TCondGroup::CanBuildSql).
int CondTextOrder(const TTextOrder& order, QStringView a, QStringView b);
