/*
 * Reads numbers from text, rounds doubles and currency amounts, and prints fixed-width numbers.
 * Both double roundings share one frame, RoundScaled, and differ only in how they treat the scaled
 * magnitude; RoundValue picks between them by asking the rounding switch on each call.
 * NumberToText rounds through RoundValue before formatting, so the switch affects printed numbers
 * too. Currency functions work on the integer of 1/10,000 units and never pass through double. The
 * service behind the switch has to be registered before the first rounding or printing.
 */
#include "common/NumUtils.h"

#include "common/Service.h"
#include "common/TextUtils.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace {

bool IsCSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

bool IsAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Beyond 2^52 every double is already a whole number: adding a half would
// only disturb it.
constexpr double kWholeFrom = 4503599627370496.0;

// Common frame of both roundings: special values and scales that leave
// nothing to round, then the sign of x on the rounded magnitude.
template <class RoundMagnitude>
double RoundScaled(double x, int n, RoundMagnitude roundMagnitude)
{
    if (!std::isfinite(x))
        return x;
    // A very negative n makes the scale underflow to 0, and everything rounds to 0; a very large n
    // makes it infinite, and x has no digits that far out to round.
    const double p = std::pow(10.0, n);
    if (p == 0.0)
        return 0.0;
    if (!std::isfinite(p))
        return x;
    // Working on the magnitude sends halves away from zero: -2.5 with n = 0 becomes 2.5, then 3,
    // then -3. Rounding the signed value with floor would give -2.
    const double d = std::fabs(x) * p;
    if (!std::isfinite(d) || d >= kWholeFrom)
        return x;
    const double r = roundMagnitude(d);
    if (r == 0.0)
        return 0.0;  // never a negative zero: it would print as "-0.00"
    return x < 0 ? -r / p : r / p;
}

}  // namespace

bool UseRoundN()
{
    return TService<IRoundingSwitch>::Get().UseRoundN();
}

// Copies the accepted characters into a plain ASCII buffer and lets from_chars convert it, so the
// system locale has no influence. "12.5e" reads as 12.5 and "1,5" as 1.
double TextToFloat(const QString& text)
{
    const qsizetype len = text.size();
    qsizetype i = 0;
    while (i < len && IsCSpace(text[i].unicode()))
        ++i;
    QByteArray number;
    // A plus sign is skipped but not copied, since from_chars refuses a leading "+".
    if (i < len && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            number += '-';
        ++i;
    }
    qsizetype digits = 0;
    while (i < len && IsAsciiDigit(text[i].unicode())) {
        number += char(text[i].unicode());
        ++i;
        ++digits;
    }
    if (i < len && text[i] == u'.') {
        // Looks ahead with j and moves i only once the point proves part of a number; a lone "."
        // leaves digits at 0 and the result is 0.
        qsizetype j = i + 1;
        QByteArray fraction;
        while (j < len && IsAsciiDigit(text[j].unicode()))
            fraction += char(text[j++].unicode());
        if (digits > 0 || !fraction.isEmpty()) {
            number += '.';
            number += fraction;
            digits += fraction.size();
            i = j;
        }
    }
    if (digits == 0)
        return 0.0;
    if (i < len && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        QByteArray exponent("e");
        if (j < len && (text[j] == u'+' || text[j] == u'-'))
            exponent += char(text[j++].unicode());
        const qsizetype firstDigit = j;
        while (j < len && IsAsciiDigit(text[j].unicode()))
            exponent += char(text[j++].unicode());
        // An "e" without digits after it is not part of the number and is left out.
        if (j > firstDigit)
            number += exponent;
    }
    const char* first = number.constData();
    const char* last = first + number.size();
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // from_chars leaves value untouched in this case, so the result is taken from the text:
    // "1e400" gives infinity and "-1e-400" gives -0.0.
    if (ec == std::errc::result_out_of_range) {
        // As the C library: too large gives infinity, too small zero.
        const qsizetype e = number.indexOf('e');
        const bool tiny = e >= 0 && number.size() > e + 1 && number[e + 1] == '-';
        const bool negative = number.startsWith('-');
        if (tiny)
            return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    (void)ptr;
    return ec == std::errc() ? value : 0.0;
}

double RoundValueTolerant(int n, double x)
{
    return RoundScaled(x, n, [](double d) {
        const double e = std::floor(d + 0.5);
        // 1.005 * 100 is stored as about 100.49999999999999; floor gives 100, the rest exceeds
        // 0.49999, and the result is 101, that is 1.01. The margin applies to the scaled value, so
        // 100.499995 goes up as well. From a half upwards e is already the higher number and the
        // test fails.
        return d - e > 0.49999 ? e + 1 : e;
    });
}

double RoundValue(double x, int n)
{
    // The two functions take their arguments in opposite order, and a mix-up would compile, as int
    // and double convert into each other.
    if (UseRoundN())
        return RoundValueTolerant(n, x);
    return RoundScaled(x, n, [](double d) { return std::floor(d + 0.5); });
}

// unit is the rounding step in 1/10,000: 100 for n = 2, 10,000 for n = 0. An amount of 1.2350 is
// held as 12350; adding 50 and cutting to hundreds gives 12400, or 1.24.
Currency RoundCurrency(Currency value, int n)
{
    // Computed in 128 bits: any number of places is safe, not only -5 and up.
    __int128 unit = 10000;
    if (n < 0) {
        // Thirty steps make 10^34, which still fits 128 bits and is far above any amount, so more
        // would change nothing: the result is 0 already.
        for (int i = 0; i < -n && i < 30; ++i)
            unit *= 10;
    } else {
        for (int i = 0; i < n && unit > 0; ++i)
            unit /= 10;
    }
    // From four places on the step is one unit or less, and the amount has no finer digits.
    if (unit <= 1)
        return value;
    const bool negative = value.Val < 0;
    // Widened before the sign is changed, because the lowest 64-bit value has no positive
    // counterpart in 64 bits.
    const __int128 magnitude = negative ? -__int128(value.Val) : __int128(value.Val);
    __int128 rounded = (magnitude + unit / 2) / unit * unit;
    if (rounded > std::numeric_limits<qint64>::max())
        rounded = magnitude / unit * unit;  // no room above: toward zero
    return Currency(static_cast<qint64>(negative ? -rounded : rounded));
}

QString NumberToText(double x, int width, int decimals)
{
    // Rounded here first because to_chars goes by the exact binary value and knows nothing of the
    // rounding switch.
    const double rounded = RoundValue(x, decimals);
    const qint64 w = std::llabs(qint64(width));
    const qint64 d = std::llabs(qint64(decimals));
    // The shortest text has the decimals, a point and a digit: a width
    // below that overflows without formatting anything.
    if ((d > 0 ? d + 2 : 1) > w)
        return ReplicateChar(QChar(u'*'), static_cast<int>(w));
    QString text;
    if (std::isnan(rounded)) {
        text = QStringLiteral("NAN");
    } else if (std::isinf(rounded)) {
        text = rounded < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    } else {
        // At most 309 integer digits, a sign and a point before the decimals;
        // the usual few decimals fit the buffer on the stack.
        const size_t size = static_cast<size_t>(d) + 320;
        char local[400];
        // Up to 80 decimals need at most 400 characters and stay in local; beyond that the vector
        // takes over.
        std::vector<char> heap(size > sizeof local ? size : 0);
        char* const first = heap.empty() ? local : heap.data();
        const auto [end, ec] =
            std::to_chars(first, first + size, rounded, std::chars_format::fixed, static_cast<int>(d));
        if (ec != std::errc())
            return ReplicateChar(QChar(u'*'), static_cast<int>(w));
        const qsizetype length = end - first;
        // The early test above counts no sign and only one integer digit, so the real length is
        // checked again: -1.5 in width 3 with one decimal gives "***".
        if (length > w)
            return ReplicateChar(QChar(u'*'), static_cast<int>(w));
        if (w <= 1024) {
            // The usual widths: padded and with the separator in one copy.
            const QChar separator = FormatSettings().DecimalSeparator;
            // Left uninitialised because the two steps below write all w characters: w - length
            // blanks, then length characters. -2.5 with width 8 and 2 decimals gets three blanks
            // before "-2.50".
            QString padded(w, Qt::Uninitialized);
            QChar* out = std::fill_n(padded.data(), w - length, QChar(u' '));
            for (const char* c = first; c != end; ++c)
                *out++ = *c == '.' ? separator : QChar(char16_t(static_cast<unsigned char>(*c)));
            return padded;
        }
        text = QString::fromLatin1(first, end - first);
        const QChar separator = FormatSettings().DecimalSeparator;
        if (separator != u'.')
            text.replace(u'.', separator);
    }
    // Needed for NAN and INF, which skipped the length test: NAN in width 2 becomes "**".
    if (text.size() > w)
        return ReplicateChar(QChar(u'*'), static_cast<int>(w));
    return PadTextLeft(text, static_cast<int>(w));
}

QString NumberToTextBlankZero(double x, int width, int decimals)
{
    // Tests x before rounding, so 0.001 with two decimals still prints as 0.00 and not as blanks.
    if (x == 0.0)
        return SpaceText(width);
    return NumberToText(x, width, decimals);
}

Currency AbsCurrency(Currency value)
{
    // The lowest value has no positive counterpart and negating it would overflow; the highest
    // amount, 1/10,000 short of it, is returned instead.
    if (value.Val == std::numeric_limits<qint64>::min())
        return Currency(std::numeric_limits<qint64>::max());
    return Currency(value.Val < 0 ? -value.Val : value.Val);
}

Currency NegateCurrency(Currency value)
{
    if (value.Val == std::numeric_limits<qint64>::min())
        return Currency(std::numeric_limits<qint64>::max());
    return Currency(-value.Val);
}

bool CurrencyLessThan(Currency value, int k)
{
    // Widened before multiplying, so no int k can overflow. With k = 5 the limit is 50000, and
    // 4.9999, held as 49999, lies below it.
    return value.Val < qint64(k) * 10000;
}

TDateTime CombineDateTime(TDateTime datePart, TDateTime timePart)
{
    // A plain sum of days: a time of day left in datePart is added to that of timePart, not
    // replaced by it.
    return TDateTime(datePart.Val + timePart.Val);
}
