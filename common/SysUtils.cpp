/*
 * Turns dates, times and numbers into text and back, by the formats and separators that
 * FormatSettings() shares with the whole process. A TDateTime counts days from 30 December 1899 in
 * its whole part and holds the time of day in its fraction, and the encoding and decoding
 * functions keep to that. Number texts rest on SignificantDigits, which tries an exact
 * whole-number route before std::to_chars, while FormatFloat works from format sections. The Try
 * functions return false on bad input, and their plain namesakes raise EConvertError.
 */
#include "common/SysUtils.h"

#include "common/ConvertTexts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// The order matters: month names are looked up by month minus one and day names by DayOfWeek()
// minus one, so the day lists must start with Sunday.
TFormatSettings::TFormatSettings()
    : ShortMonthNames({u"янв"_qs, u"фев"_qs, u"мар"_qs, u"апр"_qs, u"май"_qs, u"июн"_qs, u"июл"_qs,
                       u"авг"_qs, u"сен"_qs, u"окт"_qs, u"ноя"_qs, u"дек"_qs}),
      LongMonthNames({u"Январь"_qs, u"Февраль"_qs, u"Март"_qs, u"Апрель"_qs, u"Май"_qs, u"Июнь"_qs,
                      u"Июль"_qs, u"Август"_qs, u"Сентябрь"_qs, u"Октябрь"_qs, u"Ноябрь"_qs,
                      u"Декабрь"_qs}),
      ShortDayNames({u"Вс"_qs, u"Пн"_qs, u"Вт"_qs, u"Ср"_qs, u"Чт"_qs, u"Пт"_qs, u"Сб"_qs}),
      LongDayNames({u"воскресенье"_qs, u"понедельник"_qs, u"вторник"_qs, u"среда"_qs, u"четверг"_qs,
                    u"пятница"_qs, u"суббота"_qs})
{
}

// Built on the first call, so it can be used during static initialisation too. The reference is
// writable: a change made through it alters later conversions everywhere.
TFormatSettings& FormatSettings()
{
    static TFormatSettings settings;
    return settings;
}

namespace {
// Julian day number of 30 December 1899, the day 0 of TDateTime.
constexpr qint64 kJulianOfZero = 2415019;
constexpr qint64 kMsecsPerDay = 86400000;

// Day part and milliseconds of the time part, as the platform splits a value:
// the day is the truncated value, the time the absolute fraction.
void SplitValue(double value, qint64& day, qint64& msecs)
{
    // Truncation goes towards zero, so below day 0 the time still counts forward from midnight:
    // -1.25 gives day -1 and 21600000 ms, which is 06:00 on 29 December 1899.
    double dayPart = std::trunc(value);
    day = static_cast<qint64>(dayPart);
    msecs = std::llround(std::fabs(value - dayPart) * kMsecsPerDay);
    // A fraction within half a millisecond of the next midnight rounds to a full day; it is held
    // at 23:59:59.999 so that no hour 24 comes out.
    if (msecs >= kMsecsPerDay)
        msecs = kMsecsPerDay - 1;
}
}  // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    // The first of the month is a valid date for any year and month that passed the test above, so
    // it can be asked for the month's length: 29 February 2023 fails against 28. On failure the
    // result is left untouched.
    QDate d(year, month, 1);
    if (day > d.daysInMonth())
        return false;
    // 1 January 1900 has Julian day 2415021 and so becomes 2.
    result = TDateTime(double(QDate(year, month, day).toJulianDay() - kJulianOfZero));
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime result;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError(QStringLiteral("Неверный аргумент для кодирования даты"));
    return result;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    // The sum is at most 86399999, well within an int. 18:00 gives 64800000 ms, which is 0.75 of a
    // day.
    result = TDateTime(double((hour * 3600 + min * 60 + sec) * 1000 + msec) / kMsecsPerDay);
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime result;
    if (!TryEncodeTime(hour, min, sec, msec, result))
        throw EConvertError(QStringLiteral("Неверный аргумент для кодирования времени"));
    return result;
}

void DecodeDate(TDateTime value, quint16& year, quint16& month, quint16& day)
{
    // The day part alone: the truncated value, in range before it is
    // converted (a NaN is out of range too).
    if (!(value > -693594.0 && value < 2958466.0)) {
        // Zeros stand for "no date" outside the years 1 to 9999; the month names in
        // AppendFormatted are guarded against this month 0.
        year = month = day = 0;
        return;
    }
    const qint64 d = static_cast<qint64>(value);
    // The proleptic Gregorian calendar in whole numbers, as QDate counts:
    // documents decode a date per record.
    const qint64 z = d + kJulianOfZero - 1721120;  // days since 1 March of year 0
    // An era is 400 Gregorian years, which have 146097 days however they are placed. For 29
    // February 2024, the value 45351, z is 739250, era is 5 and dayOfEra is 8765.
    const qint64 era = z / 146097;                  // z is above zero in the range
    const qint64 dayOfEra = z - era * 146097;
    // The divisions take out the leap days passed so far, so that 365 divides evenly into years.
    // Day 8765 gives (8765 - 6) / 365 = 23, and the next line leaves dayOfYear 365: the leap day
    // comes last because the year starts in March.
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March on have 153 days (31, 30, 31, 30, 31), and the pattern repeats, so
    // one division finds the month. Day 365 gives 1827 / 153 = 11.
    const qint64 shifted = (5 * dayOfYear + 2) / 153;  // March is 0
    // The days before the shifted month are taken off: for month 11 they are 1685 / 5 = 337, so
    // day 365 becomes 29.
    day = quint16(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = quint16(shifted < 10 ? shifted + 3 : shifted - 9);
    // January and February belong to the March-based year before, hence the added one: 23 + 2000 +
    // 1 is 2024.
    year = quint16(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

void DecodeTime(TDateTime value, quint16& hour, quint16& min, quint16& sec, quint16& msec)
{
    qint64 d, ms;
    SplitValue(value, d, ms);
    // SplitValue keeps ms below a full day, so the hour never passes 23. 45296789 ms splits into
    // 12, 34, 56 and 789.
    hour = quint16(ms / 3600000);
    min = quint16(ms / 60000 % 60);
    sec = quint16(ms / 1000 % 60);
    msec = quint16(ms % 1000);
}

int DayOfWeek(TDateTime value)
{
    qint64 d, ms;
    SplitValue(value, d, ms);
    // The offset makes remainder 0 a Sunday. Day 0 gives 693594 % 7 = 6 and so returns 7, as 30
    // December 1899 was a Saturday.
    qint64 n = (d + 693594) % 7;
    // In C++ the remainder takes the sign of the dividend, so days before the offset need lifting
    // back into 0 to 6.
    if (n < 0)
        n += 7;
    return int(n) + 1;
}

TDateTime DateTimeFromQDate(const QDate& date)
{
    // An invalid date becomes 0, which callers cannot tell from a real 30 December 1899.
    if (!date.isValid())
        return TDateTime(0.0);
    return TDateTime(double(date.toJulianDay() - kJulianOfZero));
}

TDateTime DateTimeFromQDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return TDateTime(0.0);
    TDateTime day = DateTimeFromQDate(dateTime.date());
    double frac = double(dateTime.time().msecsSinceStartOfDay()) / kMsecsPerDay;
    // Below day 0 the time is subtracted, the reverse of what SplitValue does: 06:00 on 29
    // December 1899 is -1.25, not -0.75.
    return TDateTime(day.Val < 0 ? day.Val - frac : day.Val + frac);
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    qint64 d, ms;
    SplitValue(value, d, ms);
    return QDateTime(QDate::fromJulianDay(d + kJulianOfZero), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

TDateTime Now()
{
    return DateTimeFromQDateTime(QDateTime::currentDateTime());
}

TDateTime Date()
{
    return DateTimeFromQDate(QDate::currentDate());
}

TDateTime Time()
{
    return TDateTime(double(QTime::currentTime().msecsSinceStartOfDay()) / kMsecsPerDay);
}

namespace {
// The width is a minimum: shorter numbers get leading zeros and longer ones are kept whole.
QString Num(int n, int width)
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// Walks the format once, taking each run of one letter as a field and copying what it does not
// know. The date and time formats in the settings are themselves expanded by recursion, and depth
// stops it at two levels, so a setting that refers to itself cannot recurse forever.
void AppendFormatted(QString& out, const QString& format, TDateTime value, int depth)
{
    const TFormatSettings& fs = FormatSettings();
    quint16 y, mo, d, h, mi, s, ms;
    DecodeDate(value, y, mo, d);
    DecodeTime(value, h, mi, s, ms);
    // Tells whether an "m" means minutes. Separators and literals leave it set, so in "h:mm" the
    // mm still follows the hour; another date or time field such as "d", "y" or "n" clears it.
    bool lastWasHour = false;
    const int n = format.size();
    int i = 0;
    auto countRun = [&](QChar c) {
        int j = i;
        while (j < n && format[j].toUpper() == c)
            ++j;
        return j - i;
    };
    // The whole format is searched because an hour may stand before its marker: in "h:nn am/pm"
    // the h must already know that twelve-hour counting applies.
    auto useAmPm = [&]() {
        return format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
               format.contains(QLatin1String("a/p"), Qt::CaseInsensitive);
    };
    while (i < n) {
        QChar c = format[i];
        QChar u = c.toUpper();
        if (c == u'"' || c == u'\'') {
            // Text in quotes is copied without its quotes; when the closing quote is absent, the
            // rest of the format is taken as literal.
            int j = i + 1;
            while (j < n && format[j] != c)
                out += format[j++];
            i = j + 1;
            continue;
        }
        if (u == u'D') {
            int k = countRun(u);
            i += k;
            lastWasHour = false;
            if (k == 1)
                out += QString::number(d);
            else if (k == 2)
                out += Num(d, 2);
            else if (k == 3)
                out += fs.ShortDayNames.value(DayOfWeek(value) - 1);
            else if (k == 4)
                out += fs.LongDayNames.value(DayOfWeek(value) - 1);
            else if (depth < 2)
                AppendFormatted(out, k == 5 ? fs.ShortDateFormat : fs.LongDateFormat, value, depth + 1);
            continue;
        }
        if (u == u'M') {
            int k = countRun(u);
            i += k;
            // Only one or two letters can mean minutes. With 14:05 on 3 March, "h:mm" gives 14:05,
            // while "mm" with no hour before it gives 03, and three letters or more give the
            // month's name.
            if (lastWasHour && k <= 2) {
                out += k == 1 ? QString::number(mi) : Num(mi, 2);
            } else if (k == 1) {
                out += QString::number(mo);
            } else if (k == 2) {
                out += Num(mo, 2);
            } else if (k == 3) {
                out += mo >= 1 ? fs.ShortMonthNames.value(mo - 1) : QString();
            } else {
                out += mo >= 1 ? fs.LongMonthNames.value(mo - 1) : QString();
            }
            lastWasHour = false;
            continue;
        }
        if (u == u'Y') {
            int k = countRun(u);
            i += k;
            // One or two letters give the last two digits of the year, three or more give four
            // digits: 2024 becomes 24 or 2024.
            out += k <= 2 ? Num(y % 100, 2) : Num(y, 4);
            lastWasHour = false;
            continue;
        }
        if (u == u'H') {
            int k = countRun(u);
            i += k;
            int hh = h;
            if (useAmPm()) {
                // Midnight and noon both show as 12, and 13 shows as 1.
                hh = h % 12;
                if (hh == 0)
                    hh = 12;
            }
            out += k == 1 ? QString::number(hh) : Num(hh, 2);
            lastWasHour = true;
            continue;
        }
        if (u == u'N' || u == u'S') {
            int k = countRun(u);
            i += k;
            int v = u == u'N' ? mi : s;
            out += k == 1 ? QString::number(v) : Num(v, 2);
            lastWasHour = false;
            continue;
        }
        if (u == u'Z') {
            int k = countRun(u);
            i += k;
            out += k == 1 ? QString::number(ms) : Num(ms, 3);
            continue;
        }
        if (u == u'T') {
            int k = countRun(u);
            i += k;
            if (depth < 2)
                AppendFormatted(out, k == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, value, depth + 1);
            continue;
        }
        if (u == u'C') {
            ++i;
            if (depth < 2) {
                AppendFormatted(out, fs.ShortDateFormat, value, depth + 1);
                // At exactly midnight the time is left out, so a value with no time part reads as
                // a plain date.
                if (h || mi || s || ms) {
                    out += u' ';
                    AppendFormatted(out, fs.LongTimeFormat, value, depth + 1);
                }
            }
            continue;
        }
        if (u == u'A') {
            // An "a" that begins neither marker falls through to the end of the loop and is copied
            // like any other character.
            QString rest = format.mid(i);
            if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
                out += h < 12 ? QStringLiteral("am") : QStringLiteral("pm");
                i += 5;
                continue;
            }
            if (rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)) {
                out += h < 12 ? QStringLiteral("a") : QStringLiteral("p");
                i += 3;
                continue;
            }
        }
        if (c == u'/')
            out += fs.DateSeparator;
        else if (c == u':')
            out += fs.TimeSeparator;
        else
            out += c;
        ++i;
    }
}
}  // namespace

QString FormatDateTime(const QString& format, TDateTime value)
{
    QString out;
    AppendFormatted(out, format.isEmpty() ? QStringLiteral("c") : format, value, 0);
    return out;
}

QString DateToStr(TDateTime value)
{
    return FormatDateTime(FormatSettings().ShortDateFormat, value);
}

QString TimeToStr(TDateTime value)
{
    return FormatDateTime(FormatSettings().LongTimeFormat, value);
}

QString DateTimeToStr(TDateTime value)
{
    return FormatDateTime(QStringLiteral("c"), value);
}

// The date is required and the time optional. The result is written only after every field has
// passed, so a failed call leaves it as it was.
bool TryStrToDateTime(const QString& text, TDateTime& result)
{
    const TFormatSettings& fs = FormatSettings();
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    QString datePart = t, timePart;
    int blank = t.indexOf(u' ');
    // The first blank parts date from time; trimming the remainder lets several blanks stand
    // between them.
    if (blank > 0) {
        datePart = t.left(blank);
        timePart = t.mid(blank + 1).trimmed();
    }
    TDateTime timeValue(0.0);
    if (!timePart.isEmpty()) {
        QStringList tp = timePart.split(fs.TimeSeparator);
        if (tp.size() < 2 || tp.size() > 3)
            return false;
        // The seconds may be left out and then stay 0, but an hour without minutes is refused.
        int hms[3] = {0, 0, 0};
        for (int k = 0; k < tp.size(); ++k) {
            bool ok = false;
            hms[k] = tp[k].toInt(&ok);
            if (!ok)
                return false;
        }
        if (!TryEncodeTime(hms[0], hms[1], hms[2], 0, timeValue))
            return false;
    }
    QStringList parts = datePart.split(fs.DateSeparator);
    if (parts.size() != 3)
        return false;
    int num[3];
    for (int k = 0; k < 3; ++k) {
        bool ok = false;
        num[k] = parts[k].toInt(&ok);
        if (!ok)
            return false;
    }
    // Field order from the short date format.
    QString order;
    // The first appearance of each letter fixes its place: "yyyy-mm-dd" gives "ymd", so the first
    // number is the year.
    for (QChar c : fs.ShortDateFormat.toLower())
        if ((c == u'd' || c == u'm' || c == u'y') && !order.contains(c))
            order += c;
    // A format that lacks one of the three letters cannot give the order, and looking up a missing
    // letter would index num with -1; day, month, year is taken instead.
    if (order.size() != 3)
        order = QStringLiteral("dmy");
    int day = num[order.indexOf(u'd')], month = num[order.indexOf(u'm')], year = num[order.indexOf(u'y')];
    int yearIdx = order.indexOf(u'y');
    // The length of the text decides, not the number: "51" becomes 1951 and "50" becomes 2050,
    // while "0051" stays year 51.
    if (parts[yearIdx].trimmed().size() <= 2)
        year += year > 50 ? 1900 : 2000;
    TDateTime d;
    if (!TryEncodeDate(year, month, day, d))
        return false;
    result = TDateTime(d.Val + timeValue.Val);
    return true;
}

QString NotADateText(const QString& text)
{
    return QStringLiteral("'%1' не является датой").arg(text);
}

QString NotAnIntegerText(const QString& text)
{
    return QStringLiteral("'%1' не является целым числом").arg(text);
}

QString NotANumberText(const QString& text)
{
    return QStringLiteral("'%1' не является числом").arg(text);
}

TDateTime StrToDateTime(const QString& text)
{
    TDateTime result;
    if (!TryStrToDateTime(text, result))
        throw EConvertError(QStringLiteral("'%1' не является правильной датой").arg(text));
    return result;
}

namespace {

// The table ends at 1e22 because that is the last power of ten a double holds exactly; the
// rounding proof in FastSignificantDigits needs the exact factor.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The fifteen significant digits of a (finite, above zero) correctly
// rounded, halves to even, as "%.14e" gives them: digits without trailing
// zeros and the decimal exponent of the first. Done in whole numbers where
// a times a power of ten and its rounding error are exact doubles.
bool FastSignificantDigits(double a, char* digits, int& n, int& exp10)
{
    // Within these bounds the wanted scale, 14 minus the decimal exponent, runs from 0 to 22 and
    // so stays inside the table. The negated form also turns away a NaN.
    if (!(a >= 1e-8 && a < 1e15))
        return false;
    // Amounts of at most four decimals, what documents mostly hold: times
    // 10^4 they give a whole double below 10^15 whose digits are already
    // the rounded ones (the product is off by a relative 2^-53 at most,
    // far inside half a unit of the fifteenth digit).
    if (const double p4 = a * 1e4; p4 >= 1 && p4 < 1e15) {
        const auto w = std::uint64_t(p4);
        // Only a whole product takes the short way. 12.5 gives 125000, six digits, so exp10 is 6 -
        // 1 - 4 = 1, and cutting the zeros leaves 125, read as 1.25 times ten.
        if (double(w) == p4) {
            const char* end = std::to_chars(digits, digits + 16, w).ptr;
            n = int(end - digits);
            exp10 = n - 1 - 4;
            while (n > 1 && digits[n - 1] == '0')
                --n;
            return true;
        }
    }
    std::uint64_t bits;
    // Copying the bytes is the defined way to read a double's bits; the binary exponent is taken
    // from them without a call to log10.
    std::memcpy(&bits, &a, sizeof bits);
    // floor(binary exponent * log10(2)): the decimal exponent or one below.
    int e = ((int((bits >> 52) & 0x7FF) - 1023) * 78913) >> 18;
    double p = 0;
    double scale = 1;
    // Corrects the guessed exponent until the product has fifteen digits before the point. For
    // 123.456789 the guess is 1, which gives about 1.23e15; with 2 the product is about
    // 123456789000000 and the loop ends.
    for (int tries = 0;; ++tries) {
        const int s = 14 - e;
        if (s < 0 || s > 22 || tries > 3)
            return false;
        // Fifteen digits before the point. The product exactly is p plus
        // its rounding error, wanted only where p alone cannot tell.
        scale = kPowersOfTen[s];
        p = a * scale;
        // A product rounded to exactly 1e14 or 1e15 hides on which side the true value lies.
        // std::fma computes the product without an intermediate rounding, so its result is the
        // error that p left out, and the sign decides.
        if (p < 1e14 || (p == 1e14 && std::fma(a, scale, -p) < 0))
            --e;
        else if (p > 1e15 || (p == 1e15 && std::fma(a, scale, -p) >= 0))
            ++e;
        else
            break;
    }
    std::uint64_t whole = std::uint64_t(p);
    const double beyondHalf = (p - double(whole)) - 0.5;
    const double margin = p * 0x1p-52;  // above the product's rounding error
    // Clearly above the half goes up and clearly below stays; only the narrow band around the half
    // needs the exact error.
    if (beyondHalf > margin) {
        ++whole;
    } else if (beyondHalf >= -margin) {
        const double err = std::fma(a, scale, -p);
        // The true distance from the half is beyondHalf + err. Above zero it rounds up; at zero it
        // is a real tie, and an odd number goes up to the even one.
        if (beyondHalf > -err || (beyondHalf == -err && (whole & 1)))
            ++whole;
    }
    // Rounding can carry into a sixteenth digit: 999999999999999.7 becomes 1000000000000000, which
    // is cut back to fifteen digits with the exponent one higher.
    if (whole >= 1000000000000000ULL) {
        whole /= 10;
        ++e;
    }
    // Three independent runs of five digits.
    const auto five = [](std::uint32_t x, char* out) {
        out[0] = char('0' + x / 10000);
        out[1] = char('0' + x / 1000 % 10);
        out[2] = char('0' + x / 100 % 10);
        out[3] = char('0' + x / 10 % 10);
        out[4] = char('0' + x % 10);
    };
    // 123456789000000 is cut into 12345, 67890 and 00000; working in five-digit parts keeps the
    // divisions in 32 bits.
    five(std::uint32_t(whole / 10000000000ULL), digits);
    five(std::uint32_t(whole / 100000 % 100000), digits + 5);
    five(std::uint32_t(whole % 100000), digits + 10);
    n = 15;
    // At least one digit stays, since AppendFloatText puts out the first one unconditionally in
    // its exponent form.
    while (n > 1 && digits[n - 1] == '0')
        --n;
    exp10 = e;
    return true;
}

void SignificantDigits(double a, char* digits, int& n, int& exp10)
{
    // The quick way fills the outputs only when it succeeds in full; very small and very large
    // values, among others, go on to the library's scientific form.
    if (FastSignificantDigits(a, digits, n, exp10))
        return;
    char buf[64];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
    const char* end = r.ptr;
    const char* e = std::find(static_cast<const char*>(buf), end, 'e');
    exp10 = 0;
    // std::from_chars does not accept a leading plus, so it is stepped over; a minus is read as
    // part of the number.
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exp10);
    n = 0;
    for (const char* q = buf; q < e; ++q)
        if (*q != '.')
            digits[n++] = *q;
    while (n > 1 && digits[n - 1] == '0')
        --n;
}

}  // namespace

// Appends the shortest form of the value's fifteen significant digits to out, with sep as the
// decimal point. Infinity and NaN become words, which TryStrToFloat does not read back.
void AppendFloatText(QString& out, double value, QChar sep)
{
    if (std::isnan(value)) {
        out += QLatin1String("NAN");
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? QLatin1String("INF") : QLatin1String("-INF");
        return;
    }
    // Negative zero compares equal to zero as well, so it is written without a sign.
    // SignificantDigits needs a value above zero, so this case must end here.
    if (value == 0) {
        out += u'0';
        return;
    }
    // Fifteen significant digits, as "%.14e" gives them; documents write
    // numbers by the hundred thousand, so no stream or printf here.
    const bool negative = value < 0;
    char digits[32];
    int n = 0;
    int exp10 = 0;
    SignificantDigits(std::fabs(value), digits, n, exp10);
    const int exponent = exp10 + 1;  // digits before the decimal point
    // At most 15 digits, 3 zeros after the point, a sign and an exponent.
    char16_t text[48];
    int length = 0;
    auto put = [&text, &length](char16_t c) { text[length++] = c; };
    auto append = [&put, &digits](int from, int to) {
        for (int i = from; i < to; ++i)
            put(char16_t(digits[i]));
    };
    if (negative)
        put(u'-');
    // Plain notation covers exponents from -3 to 15: 0.0001 has exponent -3 and is written out,
    // while 0.00001 becomes 1E-5 and 1e15, with sixteen digits, becomes 1E15.
    if (exponent > 15 || exponent < -3) {
        append(0, 1);
        if (n > 1) {
            put(sep.unicode());
            append(1, n);
        }
        put(u'E');
        char power[8];
        const char* powerEnd = std::to_chars(power, power + sizeof power, exp10).ptr;
        for (const char* q = power; q < powerEnd; ++q)
            put(char16_t(*q));
    } else if (exponent <= 0) {
        put(u'0');
        put(sep.unicode());
        // The exponent at or below zero counts the zeros after the point: -3 puts three of them
        // before the first digit, as in 0.0001.
        for (int i = exponent; i < 0; ++i)
            put(u'0');
        append(0, n);
    } else if (n <= exponent) {
        // The trailing zeros cut from the digits are put back: 1200 arrives as "12" with exponent
        // 4 and gets two zeros.
        append(0, n);
        for (int i = n; i < exponent; ++i)
            put(u'0');
    } else {
        // 12.5 arrives as "125" with exponent 2, so two digits go before the separator and one
        // after it.
        append(0, exponent);
        put(sep.unicode());
        append(exponent, n);
    }
    out.append(reinterpret_cast<const QChar*>(text), length);
}

QString FloatToStrSep(double value, QChar sep)
{
    QString text;
    AppendFloatText(text, value, sep);
    return text;
}

QString FloatToStr(double value)
{
    return FloatToStrSep(value, FormatSettings().DecimalSeparator);
}

bool TryStrToFloat(const QString& text, double& value)
{
    const QChar sep = FormatSettings().DecimalSeparator;
    QString t = text.trimmed();
    int i = 0, n = t.size();
    QString norm;
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        norm += t[i++];
    int digits = 0;
    // isDigit() is also true for digits of other scripts, so the code is held below 128.
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
        norm += t[i++];
        ++digits;
    }
    if (i < n && t[i] == sep) {
        norm += u'.';
        ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
            norm += t[i++];
            ++digits;
        }
    }
    // Digits are counted on both sides of the separator: ",5" can pass with a comma set, while a
    // lone sign or separator cannot.
    if (digits == 0)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        norm += u'e';
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            norm += t[i++];
        int expDigits = 0;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
            norm += t[i++];
            ++expDigits;
        }
        if (!expDigits)
            return false;
    }
    // Anything left over refuses the whole text, thousands separators included.
    if (i != n)
        return false;
    bool ok = false;
    double v = norm.toDouble(&ok);
    if (!ok || std::isinf(v))
        return false;
    value = v;
    return true;
}

double StrToFloat(const QString& text)
{
    double v = 0;
    if (!TryStrToFloat(text, v))
        throw EConvertError(QStringLiteral("'%1' не является правильным числом").arg(text));
    return v;
}

bool TryStrToInt(QStringView text, int& value)
{
    QStringView t = text;
    // Only leading blanks are skipped; a blank after a decimal number is refused by the character
    // check below.
    while (!t.isEmpty() && t[0] == u' ')
        t = t.mid(1);
    bool ok = false;
    qint64 v;
    // A dollar sign marks a hexadecimal number: "$1F" is 31.
    if (t.startsWith(u'$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else {
        if (t.startsWith(u'+'))
            t = t.mid(1);
        // toLongLong by itself would pass over surrounding white space, so characters are checked
        // first. A minus in the wrong place gets past this loop and is refused by the conversion.
        for (QChar c : t)
            if (!(c.isDigit() && c.unicode() < 128) && c != u'-')
                return false;
        v = t.toLongLong(&ok, 10);
    }
    // Reading into 64 bits makes the range check possible: 3000000000 is refused instead of
    // wrapping to a negative number, and so is $FFFFFFFF.
    if (!ok || v < INT_MIN || v > INT_MAX)
        return false;
    value = int(v);
    return true;
}

bool TryStrToInt(const QString& text, int& value) { return TryStrToInt(QStringView(text), value); }

int StrToInt(QStringView text)
{
    int v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(QStringLiteral("'%1' не является правильным целым числом").arg(text));
    return v;
}

int StrToInt(const QString& text) { return StrToInt(QStringView(text)); }

namespace {
// Splits at semicolons outside quotes. The quotes stay in the pieces, because FormatSection needs
// them to tell literal text from placeholders. At least one section comes back, even if it is
// empty.
QStringList SplitSections(const QString& format)
{
    QStringList sections;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            cur += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            cur += c;
        } else if (c == u';') {
            sections << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    sections << cur;
    return sections;
}

// The value with that many decimals, rounded as printf rounds, with a
// point whatever the C library's locale.
QString FixedText(double value, int decimals)
{
    // The largest double has 309 digits before the point.
    std::vector<char> text(size_t(decimals) + 320);
    const auto [end, failed] =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    return failed == std::errc() ? QString::fromLatin1(text.data(), end - text.data()) : QStringLiteral("0");
}

// Formats the absolute value by one section. The minus appears only when withMinus asks for it, so
// a section meant for negative numbers can show them in its own way, for example in brackets.
QString FormatSection(const QString& section, double value, bool withMinus)
{
    const TFormatSettings& fs = FormatSettings();
    // Literal texts before the first and after the last placeholder; the
    // placeholders in between describe the number.
    QString prefix, suffix, body;
    int first = -1, last = -1;
    {
        QChar quote;
        for (int i = 0; i < section.size(); ++i) {
            QChar c = section[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == u'"' || c == u'\'') {
                quote = c;
                continue;
            }
            const bool digit = c == u'0' || c == u'#';
            const bool nextDigit = i + 1 < section.size() && (section[i + 1] == u'0' || section[i + 1] == u'#');
            // A point or comma may open the number only before a digit placeholder, and it never
            // moves last. In "0.00 kg." the final point therefore stays in the suffix.
            if (digit || ((c == u'.' || c == u',') && (nextDigit || first >= 0))) {
                if (first < 0)
                    first = i;
                if (digit)
                    last = i;
            } else if ((c == u'E' || c == u'e') && i + 1 < section.size() &&
                       (section[i + 1] == u'+' || section[i + 1] == u'-') && first >= 0) {
                // The zeros after the exponent sign belong to the number, so the scan jumps over
                // them and the body ends with them.
                int j = i + 2;
                while (j < section.size() && section[j] == u'0')
                    ++j;
                last = j - 1;
                i = j - 1;
            }
        }
    }
    auto literal = [](const QString& s) {
        QString r;
        QChar quote;
        for (QChar c : s) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                else
                    r += c;
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else {
                r += c;
            }
        }
        return r;
    };
    // With no placeholder the section is text alone, and the number itself is not shown.
    if (first < 0)
        return (withMinus ? QStringLiteral("-") : QString()) + literal(section);
    prefix = literal(section.left(first));
    suffix = literal(section.mid(last + 1));
    body = section.mid(first, last - first + 1);

    int ePos = -1;
    for (int i = 0; i + 1 < body.size(); ++i)
        if ((body[i] == u'E' || body[i] == u'e') && (body[i + 1] == u'+' || body[i + 1] == u'-')) {
            ePos = i;
            break;
        }
    QString mantissa = ePos >= 0 ? body.left(ePos) : body;
    bool thousands = mantissa.contains(u',');
    int point = mantissa.indexOf(u'.');
    QString intPart = point >= 0 ? mantissa.left(point) : mantissa;
    QString fracPart = point >= 0 ? mantissa.mid(point + 1) : QString();
    int minInt = int(intPart.count(u'0'));
    int minFrac = 0, maxFrac = 0;
    for (QChar c : fracPart) {
        // The last "0" sets how many decimals must appear, and each "#" after it allows one more:
        // "0.0##" gives minFrac 1 and maxFrac 3.
        if (c == u'0') {
            ++maxFrac;
            minFrac = maxFrac;
        } else if (c == u'#') {
            ++maxFrac;
        }
    }
    double a = std::fabs(value);
    QString expText;
    if (ePos >= 0) {
        int expDigits = int(body.mid(ePos + 2).count(u'0'));
        int intDigits = std::max(1, int(intPart.count(u'0') + intPart.count(u'#')));
        int exp10 = 0;
        if (a != 0) {
            // The exponent leaves as many digits before the point as the section has places: with
            // "00.0E+0", 12345 gets exponent 4 - 1 = 3 and a mantissa of 12.345.
            exp10 = int(std::floor(std::log10(a))) - (intDigits - 1);
            a = a / std::pow(10.0, exp10);
            // Rounding may carry into one more digit.
            if (FixedText(a, maxFrac).toDouble() >= std::pow(10.0, intDigits)) {
                a /= 10;
                ++exp10;
            }
        }
        // "E+" shows the sign of any exponent, "E-" only that of a negative one.
        QString sign = exp10 < 0 ? QStringLiteral("-") : (body[ePos + 1] == u'+' ? QStringLiteral("+") : QString());
        expText = QString(body[ePos]) + sign + QStringLiteral("%1").arg(std::abs(exp10), expDigits, 10, QLatin1Char('0'));
    }
    const QString fixed = FixedText(a, maxFrac);
    int dot = fixed.indexOf(u'.');
    QString ip = dot >= 0 ? fixed.left(dot) : fixed;
    QString fp = dot >= 0 ? fixed.mid(dot + 1) : QString();
    // Drops the zeros that only "#" allowed: with "0.0##", 2.5 is first "2.500" and ends as "2.5".
    while (fp.size() > minFrac && fp.endsWith(u'0'))
        fp.chop(1);
    // Without a "0" before the point a zero whole part vanishes: "#.##" shows 0.5 with nothing
    // before the separator.
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(u'0');
    if (thousands && ip.size() > 3) {
        QString grouped;
        int cnt = 0;
        for (int i = ip.size() - 1; i >= 0; --i) {
            grouped.prepend(ip[i]);
            // Counts from the right, and the test of i keeps a separator from standing before the
            // first digit. Zeros added by the padding above are grouped too.
            if (++cnt % 3 == 0 && i > 0)
                grouped.prepend(fs.ThousandSeparator);
        }
        ip = grouped;
    }
    QString number = ip;
    if (!fp.isEmpty())
        number += fs.DecimalSeparator + fp;
    // Looks at the digits after rounding: -0.001 with "0.00" shows as zero and so loses its minus.
    bool allZero = true;
    for (QChar c : ip + fp)
        if (c.isDigit() && c != u'0')
            allZero = false;
    QString sign = (withMinus && !allZero) ? QStringLiteral("-") : QString();
    return prefix + sign + number + expText + suffix;
}
}  // namespace

QString FormatFloat(const QString& format, double value)
{
    if (format.isEmpty())
        return FloatToStr(value);
    QStringList sections = SplitSections(format);
    // The section is chosen by the value before rounding. An absent or empty section falls back to
    // the first, where a negative value gets an automatic minus.
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return FormatSection(sections[1], value, false);
    if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return FormatSection(sections[2], value, false);
    return FormatSection(sections[0], value, value < 0);
}

// Lays the value's characters into the mask's places from left to right. The characters are not
// checked against the kind of place, and places beyond the end of the value become blanks.
QString FormatMaskText(const QString& editMask, const QString& value)
{
    // Fields: the mask, whether literals are part of the value, the blank.
    QString mask = editMask;
    bool saveLiterals = true;
    int semi = -1;
    for (int i = 0; i < mask.size(); ++i) {
        // A backslash takes the next character with it, so an escaped semicolon does not end the
        // mask.
        if (mask[i] == u'\\') {
            ++i;
            continue;
        }
        if (mask[i] == u';') {
            semi = i;
            break;
        }
    }
    if (semi >= 0) {
        QString rest = mask.mid(semi + 1);
        mask = mask.left(semi);
        // With 0 in the second field the value holds no literals: "000-00;0" turns 12345 into
        // 123-45. Otherwise the value is expected to carry them, and 123-45 gives the same text.
        if (rest.startsWith(u'0'))
            saveLiterals = false;
    }
    QString out;
    int v = 0;
    int caseMode = 0;  // 1 upper, -1 lower
    for (int i = 0; i < mask.size(); ++i) {
        QChar c = mask[i];
        if (c == u'!')
            continue;
        // This pair must be tested before the single signs, or it would switch to lower and then
        // to upper case instead of ending the conversion.
        if (c == u'<' && i + 1 < mask.size() && mask[i + 1] == u'>') {
            caseMode = 0;
            ++i;
            continue;
        }
        if (c == u'>') {
            caseMode = 1;
            continue;
        }
        if (c == u'<') {
            caseMode = -1;
            continue;
        }
        bool placeholder = QStringLiteral("LlAaCc09#").contains(c);
        if (!placeholder) {
            QChar lit = c;
            if (c == u'\\' && i + 1 < mask.size())
                lit = mask[++i];
            else if (c == u'/')
                lit = FormatSettings().DateSeparator;
            else if (c == u':')
                lit = FormatSettings().TimeSeparator;
            else if (c == u'_')
                lit = u' ';
            out += lit;
            // The literal comes from the mask, and the value's character at that place is skipped
            // whatever it is, to keep the two in step.
            if (saveLiterals && v < value.size())
                ++v;
            continue;
        }
        if (v < value.size()) {
            QChar ch = value[v++];
            // The case marks touch characters of the value alone; literals are put out as the mask
            // has them.
            if (caseMode > 0)
                ch = ch.toUpper();
            else if (caseMode < 0)
                ch = ch.toLower();
            out += ch;
        } else {
            out += u' ';
        }
    }
    return out;
}
