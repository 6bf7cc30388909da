#pragma once
// How the record test reads a field and a value: a field's text, number or
// date as the server compares it, and a value's text converted once. The
// record test (CondMatch.cpp) and the reduced schemes (CondFamilies.cpp)
// read them alike.
#include "common/FieldAccess.h"
#include "filters/CondCompare.h"
#include "filters/CondGroup.h"
#include "filters/CondMatch.h"
#include "filters/FilterValues.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace condcells {

// The value comparisons and set lookups of this thread's record tests.
inline thread_local uint64_t g_comparisons = 0;

inline QStringView TrimRightBlanks(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

// Trailing blanks off, unless nothing would be left.
inline QStringView TrimRightKeepBlank(QStringView text)
{
    const QStringView trimmed = TrimRightBlanks(text);
    return trimmed.isEmpty() ? text : trimmed;
}

// A field's text as the server compares it: its blanks at both ends off
// (TRIM), in capitals as UPPER writes them for the column.
struct TCellText {
    QString Raw;
    bool Null = false;
    TTextOrder Order;
    QString Trimmed;  // capitals of the text without its blanks at both ends

    TCellText(const QString& raw, bool null, const TTextOrder& order)
        : Raw(raw), Null(null), Order(order), Trimmed(filtervalues::ServerCapitals(order, filtervalues::TrimSpaces(raw)))
    {
    }
};

inline QString Capitals(const TTextOrder& order, QStringView text) { return filtervalues::ServerCapitals(order, text); }

// The test runs once per record: a value's text is converted once and
// kept with the text it was read from, so a changed value reads anew.
struct TConverted {
    QString Text;
    double Number = 0.0;
    filtervalues::TDecimal Decimal;
    TCondMoment Moment;
};

template <class Convert>
const TConverted& Converted(const TParam& holder, Convert convert)
{
    thread_local std::unordered_map<const TParam*, TConverted> cache;
    const QString text = TValueItem::Text(holder);
    const auto it = cache.find(&holder);
    if (it != cache.end() && it->second.Text == text)
        return it->second;
    if (cache.size() > 4096)
        cache.clear();
    TConverted converted;
    converted.Text = text;
    convert(text.trimmed(), converted); // raises before anything is kept
    return cache[&holder] = converted;
}

inline const TConverted& ValueNumber(const TParam& holder)
{
    return Converted(holder, [](const QString& text, TConverted& c) {
        c.Decimal = CondNumber(text);
        c.Number = c.Decimal.Exponent == kNotANumber ? std::nan("") : filtervalues::DoubleOf(c.Decimal);
    });
}

// A number field's value as the server compares it: in units of its last
// decimal for whole and fixed-decimal fields, else as a double.
struct TCellNumber {
    double Double = 0.0;
    int Decimals = -1;
    int64_t Units = 0;

    explicit TCellNumber(const TField* field) : Double(FieldAsFloat(field)), Decimals(filtervalues::DecimalsOf(*field))
    {
        if (Decimals == 0 && filtervalues::IsWholeField(field->DataType()))
            Units = field->IsNull() ? 0 : field->Value().toLongLong();
        else if (Decimals >= 0 && !filtervalues::UnitsOfDouble(Double, Decimals, Units))
            Decimals = -1;
    }

    int Order(const TConverted& value) const
    {
        if (Decimals < 0 || value.Decimal.Exponent == kNotANumber)
            return CondOrder(Double, value.Number);
        return filtervalues::CompareToPlace(Units, filtervalues::PlaceOnGrid(value.Decimal, Decimals));
    }
};

inline TCondMoment ValueMoment(const TParam& holder, bool dateOnly)
{
    const TCondMoment moment =
        Converted(holder, [](const QString& text, TConverted& c) { c.Moment = CondMoment(text); }).Moment;
    return dateOnly ? DayOf(moment) : moment;
}

// A date field's value, a date column's without a time: a value's time is
// cut for it as its column's literal cuts it on the server.
struct TCellMoment {
    TCondMoment Moment;
    bool DateOnly = false;

    explicit TCellMoment(const TField* field) : DateOnly(field->DataType() == ftDate)
    {
        if (!field->IsNull()) {
            Moment.Empty = false;
            Moment.At = filtervalues::MomentOf(field->Value());
        }
    }
};

}  // namespace condcells
