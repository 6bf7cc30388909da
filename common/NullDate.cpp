/*
 * Implements a date value with an empty state, its ordering, its reading from text and its
 * printing. The value and the empty flag are stored separately, so code that reads the value must
 * test the flag itself where emptiness matters. Reading runs through ParseNullDate, which walks a
 * day-month-year pattern up to a closing "]"; StrToNullDate adds that bracket for plain texts and
 * the text constructor builds on it. Printing hands the stored value to FormatDateTime, and
 * several functions replace the result for an empty date.
 */
#include "common/NullDate.h"

#include "common/ConfigAccess.h"
#include "common/TextUtils.h"

#include <algorithm>
#include <cmath>

TNullDate::TNullDate(const QString& text) : TNullDate(StrToNullDate(text)) {}

void TNullDate::SetToday()
{
    m_value = Date();
    m_null = false;
}

void TNullDate::SetNow()
{
    m_value = Now();
    m_null = false;
}

void TNullDate::SetTime()
{
    m_value = Time();
    m_null = false;
}

// The flag is not consulted: an empty date decodes whatever value it stores, 0.0 after Clear.
// Callers for whom that matters check IsNull first. The same holds for DecodeTime and DayOfWeek.
void TNullDate::DecodeDate(quint16& year, quint16& month, quint16& day) const
{
    ::DecodeDate(m_value, year, month, day);
}

void TNullDate::DecodeTime(quint16& hour, quint16& min, quint16& sec, quint16& msec) const
{
    ::DecodeTime(m_value, hour, min, sec, msec);
}

int TNullDate::DayOfWeek() const
{
    return ::DayOfWeek(m_value);
}

quint32 TNullDate::ToFileDate() const
{
    quint16 y, mo, d, h, mi, s, ms;
    ::DecodeDate(m_value, y, mo, d);
    // The year is packed as an offset from 1980 in the top seven bits; an earlier year would go
    // negative and a later one is at most 119 here, which fits.
    if (y < 1980 || y >= 2100)
        return 0;
    ::DecodeTime(m_value, h, mi, s, ms);
    // From the top: year, month, day, hour, minute, and seconds halved to fit five bits, so an odd
    // second is lost. 15 March 2024, 10:30:21 packs the fields 44, 3, 15, 10, 30 and 10.
    return (quint32(y - 1980) << 25) | (quint32(mo) << 21) | (quint32(d) << 16) | (quint32(h) << 11) |
           (quint32(mi) << 5) | quint32(s / 2);
}

// The header's -=, ++ and -- all end up here, so this one test keeps an empty date empty for them
// too.
TNullDate& TNullDate::operator+=(double days)
{
    if (!m_null)
        m_value = TDateTime(m_value.Val + days);
    return *this;
}

// The stored values of empty dates play no part in the order: two empty dates are neither less nor
// greater than one another, and both <= and >= hold between them.
bool TNullDate::operator<(const TNullDate& o) const
{
    if (m_null || o.m_null)
        return m_null && !o.m_null;
    return m_value.Val < o.m_value.Val;
}

bool TNullDate::operator>(const TNullDate& o) const
{
    if (m_null || o.m_null)
        return !m_null && o.m_null;
    return m_value.Val > o.m_value.Val;
}

bool TNullDate::operator<=(const TNullDate& o) const
{
    // The order of the two tests matters: with both dates empty this one must answer first, or the
    // next would return false.
    if (m_null)
        return true;
    if (o.m_null)
        return false;
    return m_value.Val <= o.m_value.Val;
}

bool TNullDate::operator>=(const TNullDate& o) const
{
    if (o.m_null)
        return true;
    if (m_null)
        return false;
    return m_value.Val >= o.m_value.Val;
}

TNullDate TodayDate()
{
    TNullDate d;
    d.SetToday();
    return d;
}

quint16 YearOfDate(const TNullDate& date)
{
    quint16 y, m, d;
    date.DecodeDate(y, m, d);
    return y;
}

quint16 MonthOfDate(const TNullDate& date)
{
    quint16 y, m, d;
    date.DecodeDate(y, m, d);
    return m;
}

quint16 DayOfDate(const TNullDate& date)
{
    quint16 y, m, d;
    date.DecodeDate(y, m, d);
    return d;
}

int GetYearPivot()
{
    int pivot = 0;
    // The result, not the number, tells whether a value exists, so a configured 0 is used and does
    // not fall back to 50.
    if (ReadConfigInteger(QStringLiteral("cfg_inp_year"), pivot))
        return pivot;
    return 50;
}

namespace {
// ASCII digits only, because AddDigit gets the value by subtracting '0'.
bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsBlank(QChar c)
{
    return c.unicode() <= 32;
}

// Digits are summed with a cap, so that a long run cannot overflow; such a
// number never makes a real date anyway.
void AddDigit(int& number, int& count, QChar c)
{
    // The cap keeps the product within int, while count goes on growing, so the check on the
    // number of year digits still sees the true length.
    number = std::min(number * 10 + (c.unicode() - '0'), 1000000);
    ++count;
}
}  // namespace

// The pattern drives the loop: a pair of equal letters reads one field, any other character must
// stand in the text as it is. "5.03.24]" gives day 5, month 3 and, with a pivot of 50, year 2024.
// Exceptions other than ENullDateParse, say from the follower, pass through even when raise is
// off.
TNullDate ParseNullDate(const QString& text, bool raise, int* position, const TDateFollowerTest& follower, bool* ok)
{
    if (ok)
        *ok = true;
    // Blank text is an empty date and no error; *position keeps its old value on this path.
    if (text.trimmed().isEmpty())
        return TNullDate();
    try {
        const QString pattern = text.contains(u'.') ? QStringLiteral("dd.mm.yy") : QStringLiteral("dd/mm/yy");
        const int n = text.size();
        int day = 0, month = 0, year = 0;
        int dayDigits = 0, monthDigits = 0, yearDigits = 0;
        int tp = 0;  // 0-based here, 1-based outside
        auto at = [&](int i) { return i < n ? text[i] : QChar(); };
        for (int pi = 0; pi < pattern.size(); ++pi) {
            const QChar pc = pattern[pi];
            if (pc == u'd' || pc == u'm') {
                if (pi + 1 < pattern.size() && pattern[pi + 1] == pc)
                    ++pi;
                int& value = pc == u'd' ? day : month;
                int& count = pc == u'd' ? dayDigits : monthDigits;
                // Takes any number of digits and blanks, so "5" and " 5" both read as day 5, and a
                // field of blanks leaves its count at 0.
                while (tp < n && (IsDigit(text[tp]) || IsBlank(text[tp]))) {
                    if (IsDigit(text[tp]))
                        AddDigit(value, count, text[tp]);
                    ++tp;
                }
            } else if (pc == u'y') {
                if (pi + 1 < pattern.size() && pattern[pi + 1] == pc)
                    ++pi;
                while (tp < n && text[tp] != u']') {
                    if (IsDigit(text[tp]))
                        AddDigit(year, yearDigits, text[tp]);
                    else if (!IsBlank(text[tp]))
                        throw ENullDateParse(0);
                    ++tp;
                }
                if (tp >= n)
                    throw ENullDateParse(1);
                ++tp;  // past "]"
                const bool atEnd = tp >= n;
                const QChar next = at(tp);
                // No digits at all is let through here because the whole date may be blank; a year
                // missing beside a day or month is caught further down.
                const bool digitsOk = yearDigits == 0 || yearDigits == 2 || yearDigits == 4;
                const bool followerOk = atEnd || next == u'\n' || next == u' ' || next == u'\t' ||
                                        (follower && follower(next));
                if (!digitsOk || !followerOk)
                    throw ENullDateParse(0);
                // With a pivot of 50, 50 becomes 2050 and 51 becomes 1951. Only years typed with
                // two digits are moved.
                if (yearDigits == 2)
                    year += year > GetYearPivot() ? 1900 : 2000;
            } else {
                if (at(tp) != pc || tp >= n)
                    throw ENullDateParse(0);
                ++tp;
            }
        }
        // Set before the date itself is judged, so a failure below leaves it already moved. For
        // "01.02.24]" it becomes 10, one past the end.
        if (position)
            *position = tp + 1;
        // Separators with nothing between them, as in an unfilled input mask, mean an empty date;
        // a partly filled one is an error.
        if (dayDigits == 0 && monthDigits == 0 && yearDigits == 0)
            return TNullDate();
        if (dayDigits == 0 || monthDigits == 0 || yearDigits == 0)
            throw ENullDateParse(0);
        TDateTime value;
        if (!TryEncodeDate(year, month, day, value))
            throw ENullDateParse(0);
        return TNullDate(value);
    } catch (const ENullDateParse&) {
        if (raise)
            throw;
        if (ok)
            *ok = false;
        return TNullDate();
    }
}

// Supplies the "]" that ParseNullDate insists on. A text bringing its own bracket fails, since the
// added one then stands where only the end or a blank is accepted.
TNullDate StrToNullDate(const QString& text, bool* ok)
{
    return ParseNullDate(text + u']', false, nullptr, {}, ok);
}

QString NullDateToDisplayText(const TNullDate& date)
{
    // Lower case first, so that "M" counts as a month letter as well. "dd/mm/yyyy" becomes
    // "dd.mm.yyyy"; for an empty date the letters turn to blanks, so nothing of the stored value
    // can show.
    QString format = FormatSettings().ShortDateFormat.toLower();
    for (QChar& c : format) {
        if (c != u'd' && c != u'm' && c != u'y')
            c = u'.';
        else if (date.IsNull())
            c = u' ';
    }
    return FormatDateTime(format, date.GetValue());
}

QString NullDateToYmd(const TNullDate& date)
{
    // The blanks keep the width of eight and sort before any digits, in line with the order of the
    // dates themselves.
    if (date.IsNull())
        return QString(8, u' ');
    return FormatDateTime(QStringLiteral("yyyymmdd"), date.GetValue());
}

// No test for an empty date here: its stored value is formatted like any other.
QString FormatDateText(const TNullDate& date, const QString& format)
{
    return FormatDateTime(format, date.GetValue());
}

QString DateToText(TDateTime value)
{
    return DateToStr(value);
}

QString TimeToText(TDateTime value)
{
    return TimeToStr(value);
}

QString DateTimeToText(TDateTime value)
{
    return DateTimeToStr(value);
}

QString DayNameOf(const TNullDate& date)
{
    // Without this an empty date would show the weekday of its stored value.
    if (date.IsNull())
        return QString();
    return CapitalizeText(FormatDateTime(QStringLiteral("dddd"), date.GetValue()));
}

QString MonthNameOf(const TNullDate& date)
{
    if (date.IsNull())
        return QString();
    return CapitalizeText(FormatDateTime(QStringLiteral("mmmm"), date.GetValue()));
}
