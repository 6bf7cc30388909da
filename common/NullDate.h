#pragma once
// The date value of the whole system: a calendar date with an empty state
// for a date field or input that holds nothing. Empty dates sort before
// every date, arithmetic keeps them empty, and they print as blanks.
#include "common/SysUtils.h"
#include "platform/Exception.h"

#include <QString>

#include <functional>

class TNullDate {
public:
    TNullDate() = default;
    explicit TNullDate(TDateTime value, bool isNull = false) : m_value(value), m_null(isNull) {}
    // StrToNullDate of the text: a text that does not read gives the empty date.
    explicit TNullDate(const QString& text);

    // The value; for an empty date the day before 1 January of year 1.
    TDateTime AsDateTime() const { return m_null ? TDateTime(EmptyDateValue) : m_value; }
    TDateTime GetValue() const { return m_value; }
    bool IsNull() const { return m_null; }
    void Clear()
    {
        m_value = TDateTime(0.0);
        m_null = true;
    }
    void SetToday();
    void SetNow();
    void SetTime();

    void DecodeDate(quint16& year, quint16& month, quint16& day) const;
    void DecodeTime(quint16& hour, quint16& min, quint16& sec, quint16& msec) const;
    // 1 (Sunday) to 7 (Saturday) of the stored value.
    int DayOfWeek() const;
    // Packed file date and time; 0 for years before 1980 or from 2100 on.
    quint32 ToFileDate() const;

    TNullDate operator+(double days) const { return m_null ? *this : TNullDate(m_value.Val + days); }
    TNullDate operator+(int days) const { return *this + double(days); }
    TNullDate operator-(double days) const { return m_null ? *this : TNullDate(m_value.Val - days); }
    TNullDate operator-(int days) const { return *this - double(days); }
    // Days between the dates; 0 when either is empty.
    double operator-(const TNullDate& other) const
    {
        return (m_null || other.m_null) ? 0.0 : m_value.Val - other.m_value.Val;
    }
    friend TNullDate operator+(double days, const TNullDate& d) { return d + days; }
    friend TNullDate operator+(int days, const TNullDate& d) { return d + days; }
    TNullDate& operator+=(double days);
    TNullDate& operator-=(double days) { return *this += -days; }
    TNullDate& operator++() { return *this += 1.0; }
    TNullDate& operator--() { return *this -= 1.0; }
    TNullDate operator++(int)
    {
        TNullDate before = *this;
        ++*this;
        return before;
    }
    TNullDate operator--(int)
    {
        TNullDate before = *this;
        --*this;
        return before;
    }

    bool operator==(const TNullDate& o) const { return m_null == o.m_null && m_value.Val == o.m_value.Val; }
    bool operator!=(const TNullDate& o) const { return !(*this == o); }
    bool operator<(const TNullDate& o) const;
    bool operator>(const TNullDate& o) const;
    bool operator<=(const TNullDate& o) const;
    bool operator>=(const TNullDate& o) const;

private:
    TDateTime m_value{0.0};
    bool m_null = true;
};

// A date text that does not read: 1 when the closing "]" is missing, 0
// otherwise. The formula evaluator catches it to tell a bad date literal.
class ENullDateParse : public Exception {
public:
    explicit ENullDateParse(int code)
        : Exception(QStringLiteral("Неверный формат даты")), m_code(code) {}
    int Code() const { return m_code; }

private:
    int m_code;
};

TNullDate TodayDate();
quint16 YearOfDate(const TNullDate& date);
quint16 MonthOfDate(const TNullDate& date);
quint16 DayOfDate(const TNullDate& date);

// The two-digit-year pivot ("cfg_inp_year", 50 when no value): a year yy
// above it is 19yy, else 20yy.
int GetYearPivot();

using TDateFollowerTest = std::function<bool(QChar)>;
// Reads "dd.mm.yy" (or "dd/mm/yy" when the text holds no ".") up to a
// closing "]". With raise set a failure throws ENullDateParse; otherwise it
// gives the empty date and clears *ok. *position receives the 1-based text
// position after the "]".
TNullDate ParseNullDate(const QString& text, bool raise, int* position = nullptr,
                        const TDateFollowerTest& follower = {}, bool* ok = nullptr);
// Never raises: a text that does not read gives the empty date, *ok false.
TNullDate StrToNullDate(const QString& text, bool* ok = nullptr);
inline TNullDate TextToNullDate(const QString& text, bool* ok = nullptr) { return StrToNullDate(text, ok); }

// The short date format with "." between its parts; blanks and dots for an
// empty date.
QString NullDateToDisplayText(const TNullDate& date);
inline QString NullDateToText(const TNullDate& date) { return NullDateToDisplayText(date); }
// "yyyymmdd", or eight blanks for an empty date.
QString NullDateToYmd(const TNullDate& date);
QString FormatDateText(const TNullDate& date, const QString& format);
QString DateToText(TDateTime value);
QString TimeToText(TDateTime value);
QString DateTimeToText(TDateTime value);
// Long weekday and month names, capitalised; empty for an empty date.
QString DayNameOf(const TNullDate& date);
QString MonthNameOf(const TNullDate& date);

inline bool IsEmptyValue(const TNullDate& date) { return date.IsNull(); }
