/*
 * Reads the constants of a filter, orders cell values against them, and writes them back as SQL
 * literals. Numbers pass through TDecimal, which holds digits without zeros at either end and a
 * power of ten. PlaceOnGrid sets such a number among a column's whole units, and CompareToPlace
 * then compares a cell's units without rounding. Texts are compared by code point or by code-page
 * byte as the TTextOrder says; a constant is encoded once by EncodeForOrder and its bytes are
 * handed to CompareInOrder with each cell. Dates and times become a Julian day and the
 * milliseconds of that day. The readers return false for a text they cannot take, and leave their
 * result untouched then, except EncodeForOrder, which clears its bytes first.
 */
#include "filters/FilterValues.h"

#include "common/FmtSQL.h"
#include "common/MValue.h"
#include "common/SysUtils.h"
#include "filters/ExprParser.h"
#include "platform/CodePage.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace filtervalues {

namespace {

template <typename T>
int Order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Narrower than QChar::isDigit, which also takes the digits of other scripts; subtracting '0' from
// those would give no decimal digit.
bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The magnitudes of two numbers that are not zero.
int CompareMagnitudes(const TDecimal& a, const TDecimal& b)
{
    // The place of the first digit decides; then the digits, a missing one
    // a zero (the last digit is never one).
    const int64_t leadA = int64_t(a.Digits.size()) + a.Exponent;
    // The sum is the count of digits before the point: 1200 is "12" with exponent 2 and gives 4,
    // 999 gives 3, so 1200 is larger though its digits begin lower.
    const int64_t leadB = int64_t(b.Digits.size()) + b.Exponent;
    if (leadA != leadB)
        return leadA < leadB ? -1 : 1;
    const size_t common = std::min(a.Digits.size(), b.Digits.size());
    if (const int c = a.Digits.compare(0, common, b.Digits, 0, common); c != 0)
        return c < 0 ? -1 : 1;
    return Order(a.Digits.size(), b.Digits.size());
}

// Each entry is exact as a double, so scaling by one rounds only once, in the product. The index
// is the count of decimals and must stay within 0 to 18.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                   1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

// Moves i past one character, by two units for a surrogate pair and by one otherwise. A half
// without its partner comes back as it is, which is what HasHalfSurrogate looks for. i must be
// inside the text on entry.
char32_t NextCodePoint(QStringView text, qsizetype& i)
{
    const char16_t unit = text[i++].unicode();
    if (QChar::isHighSurrogate(unit) && i < text.size() && QChar::isLowSurrogate(text[i].unicode()))
        return QChar::surrogateToUcs4(unit, text[i++].unicode());
    return unit;
}

bool HasHalfSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size();) {
        const char32_t c = NextCodePoint(text, i);
        if (c >= 0xD800 && c <= 0xDFFF)
            return true;
    }
    return false;
}

// complete may be null when the caller does not ask whether every character had a place in the
// page, as CellBytes does.
QByteArray InCodePage(const QByteArray& codePage, QStringView text, bool* complete)
{
    return codePage == "windows-1251" ? ToCp1251(text, complete) : ToCodePage(text, codePage, complete);
}

// The decimals of a second after the seconds, taken off the text: the
// readers of dates and times take whole seconds. False when they hold
// more than the milliseconds.
bool TakeFraction(QString& text, int& ms)
{
    // The colon before the last digits keeps the points of a date such as 31.12.2024 from being
    // taken for a fraction.
    static const QRegularExpression fraction(QStringLiteral("^(.*:[0-9]{1,2})\\.([0-9]+)$"));
    ms = 0;
    text = text.trimmed();
    const QRegularExpressionMatch m = fraction.match(text);
    if (!m.hasMatch())
        return true;
    const QString digits = m.captured(2);
    for (qsizetype i = 3; i < digits.size(); ++i)
        if (digits[i] != u'0')
            return false;
    // Padding on the right keeps the place value: "5" becomes 500 and "25" becomes 250, not 5 and
    // 25.
    ms = (digits + QStringLiteral("00")).left(3).toInt();
    text = m.captured(1);
    return true;
}

template <typename View>
View WithoutTrailingBlanks(View text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == ' ')
        --end;
    return text.first(end);
}

// The characters a single-byte code page holds.
const QSet<char32_t>& CodePageChars(const QByteArray& codePage)
{
    // Built once for each page and thread, so no lock is needed. The reference returned points
    // into this table, and adding another page may move its entries: use it before the next call
    // and do not keep it.
    thread_local QHash<QByteArray, QSet<char32_t>> made;
    auto it = made.find(codePage);
    if (it == made.end()) {
        QSet<char32_t> chars;
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QByteArrayView one(&byte, 1);
            const QString c = codePage == "windows-1251" ? FromCp1251(one) : FromCodePage(one, codePage);
            if (c.size() == 1)
                chars.insert(c[0].unicode());
        }
        it = made.insert(codePage, chars);
    }
    return *it;
}

// A letter's simple capital, one character for one. Qt gives the Greek
// letters with ypogegrammeni none (their full capitals are two
// characters); their simple ones are the letters with prosgegrammeni.
char32_t SimpleCapital(char32_t c)
{
    // The capitals stand at a fixed distance in these blocks: U+1F80 gives U+1F88, and below
    // U+1FB3 gives U+1FBC.
    if ((c >= 0x1F80 && c <= 0x1F87) || (c >= 0x1F90 && c <= 0x1F97) || (c >= 0x1FA0 && c <= 0x1FA7))
        return c + 8;
    if (c == 0x1FB3 || c == 0x1FC3 || c == 0x1FF3)
        return c + 9;
    return QChar::toUpper(c);
}

std::u32string CodePoints(QStringView text)
{
    std::u32string out;
    out.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size();)
        out += NextCodePoint(text, i);
    return out;
}

bool InServerRange(const QDate& date) { return date.isValid() && date.year() >= 1 && date.year() <= 9999; }

}  // namespace

// Drops the point and the outer zeros and moves both into the exponent, so equal numbers get equal
// parts however they are typed. "12.50E1" collects the digits 1250 with two of them after the
// point; one trailing zero goes, the exponent is 1 - 2 + 1 = 0, and the result is 125.
bool ReadDecimal(QStringView text, TDecimal& out)
{
    if (!IsWellFormedNumber(text))
        return false;
    out = TDecimal();
    qsizetype i = 0;
    const qsizetype n = text.size();
    const bool negative = text[0] == u'-';
    if (negative)
        ++i;
    std::string digits;
    int64_t fraction = 0;
    for (; i < n && IsAsciiDigit(text[i]); ++i)
        digits += char(text[i].unicode());
    if (i < n && text[i] == u'.')
        for (++i; i < n && IsAsciiDigit(text[i]); ++i, ++fraction)
            digits += char(text[i].unicode());
    // The limit in the loop below keeps this under 10^16, so digit counts can later be added to it
    // without overflowing 64 bits.
    int64_t exponent = 0;
    if (i < n) {
        ++i;  // "E"
        bool below = false;
        if (text[i] == u'+' || text[i] == u'-')
            below = text[i++] == u'-';
        // Beyond 10^(10^15) every number reads as that far: no text holds
        // digits enough to tell them apart.
        for (; i < n; ++i)
            if (exponent < 1000000000000000)
                exponent = exponent * 10 + (text[i].unicode() - u'0');
        if (below)
            exponent = -exponent;
    }
    const size_t first = digits.find_first_not_of('0');
    // Zero stays a fresh TDecimal with no digits and no sign, so "-0.0" and "0" are the same
    // value. CompareDecimals and PlaceOnGrid know zero by its empty digits.
    if (first == std::string::npos)
        return true;
    const size_t last = digits.find_last_not_of('0');
    out.Negative = negative;
    out.Exponent = exponent - fraction + int64_t(digits.size() - 1 - last);
    out.Digits = digits.substr(first, last - first + 1);
    return true;
}

// Gives the same form as ReadDecimal, so the two can be compared: 1500 becomes "15" with exponent
// 2.
TDecimal DecimalOf(int64_t value)
{
    TDecimal out;
    if (value == 0)
        return out;
    out.Negative = value < 0;
    // Negated as unsigned, because the lowest 64-bit value has no positive counterpart in int64_t.
    const uint64_t magnitude = out.Negative ? 0 - uint64_t(value) : uint64_t(value);
    out.Digits = std::to_string(magnitude);
    while (out.Digits.back() == '0') {
        out.Digits.pop_back();
        ++out.Exponent;
    }
    return out;
}

// Signs decide first, and two zeros end here, since CompareMagnitudes needs digits on both sides.
// For two negative numbers the larger magnitude is the smaller value, hence the flipped result.
int CompareDecimals(const TDecimal& a, const TDecimal& b)
{
    const int signA = a.Digits.empty() ? 0 : (a.Negative ? -1 : 1);
    const int signB = b.Digits.empty() ? 0 : (b.Negative ? -1 : 1);
    if (signA != signB || signA == 0)
        return Order(signA, signB);
    const int magnitude = CompareMagnitudes(a, b);
    return signA < 0 ? -magnitude : magnitude;
}

// The number is written out and read by from_chars, which rounds to the nearest double and ignores
// the locale: "125" with exponent -1 becomes "1.25e1", that is 12.5.
double DoubleOf(const TDecimal& value)
{
    if (value.Digits.empty())
        return 0.0;
    // d.ddd...e<exponent of the first digit>
    const int64_t lead = value.Exponent + int64_t(value.Digits.size()) - 1;
    std::string text = value.Digits.substr(0, 1) + '.' + value.Digits.substr(1) + 'e' + std::to_string(lead);
    double result = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    // from_chars leaves the result unchanged when out of range and does not tell too large from
    // too small, so the place of the first digit decides between infinity and zero.
    if (error == std::errc::result_out_of_range)
        result = lead > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    (void)end;
    return value.Negative ? -result : result;
}

bool IsWholeField(TFieldType type) { return type == ftSmallint || type == ftInteger || type == ftLargeint; }

// The decimals of a field whose values are exact units of a power of ten, or -1 when it has no
// such grid. The cap of 18 matches the end of kPowersOfTen.
int DecimalsOf(const TField& field)
{
    if (IsWholeField(field.DataType()))
        return 0;
    if (field.DataType() == ftBCD && field.Precision() > 0)
        return std::min(field.Precision(), 18);
    return -1;
}

// Counts the value in units of 10^-decimals. With two decimals 12 lies On 1200, while 12.345 lies
// Between with Floor 1234; -12.345 has Floor -1235, since the floor goes down and not toward zero.
TGridPlace PlaceOnGrid(const TDecimal& value, int decimals)
{
    TGridPlace place;
    // Zero keeps the initial values of TGridPlace, so changing those changes how a zero constant
    // compares.
    if (value.Digits.empty())
        return place;
    const int64_t digitsBeforePoint = int64_t(value.Digits.size()) + value.Exponent + decimals;
    // 19 digits and more than 2^63: beyond every 64-bit value.
    if (digitsBeforePoint > 19) {
        place.Where = value.Negative ? TGridPlace::Below : TGridPlace::Above;
        return place;
    }
    uint64_t magnitude = 0;
    // Places past the last digit are filled with zeros, and digits beyond the grid are left out.
    // With no place at all the magnitude stays 0: 0.001 at two decimals falls between 0 and 1.
    for (int64_t k = 0; k < digitsBeforePoint; ++k)
        magnitude = magnitude * 10 + uint64_t(k < int64_t(value.Digits.size()) ? value.Digits[size_t(k)] - '0' : 0);
    const bool exact = int64_t(value.Digits.size()) <= digitsBeforePoint;
    constexpr uint64_t kMaxPositive = uint64_t(std::numeric_limits<int64_t>::max());
    constexpr uint64_t kMaxNegative = kMaxPositive + 1;
    if (!value.Negative) {
        // A value just past the greatest unit has no unit above it, so it counts as Above and not
        // as Between.
        if (magnitude > kMaxPositive || (!exact && magnitude == kMaxPositive)) {
            place.Where = TGridPlace::Above;
            return place;
        }
        place.Where = exact ? TGridPlace::On : TGridPlace::Between;
        place.Floor = int64_t(magnitude);
        return place;
    }
    // The same at the lower end; it also keeps the negated - 1 below from passing the lowest
    // 64-bit value.
    if (magnitude > kMaxNegative || (!exact && magnitude == kMaxNegative)) {
        place.Where = TGridPlace::Below;
        return place;
    }
    // The magnitude 2^63 does not fit int64_t before the sign is applied, so the lowest value is
    // taken directly.
    const int64_t negated = magnitude == kMaxNegative ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
    place.Where = exact ? TGridPlace::On : TGridPlace::Between;
    place.Floor = exact ? negated : negated - 1;
    return place;
}

// A value between two units never equals a cell: against 12.345 at two decimals, 1234 units are
// less and 1235 are greater. Above and Below describe the constant, so the cell gets the opposite
// sign.
int CompareToPlace(int64_t units, const TGridPlace& place)
{
    switch (place.Where) {
    case TGridPlace::On: return Order(units, place.Floor);
    case TGridPlace::Between: return units <= place.Floor ? -1 : 1;
    case TGridPlace::Above: return -1;
    case TGridPlace::Below: return 1;
    }
    return 0;
}

QString ExactLiteral(int64_t units, int decimals)
{
    const bool negative = units < 0;
    std::string digits = std::to_string(negative ? 0 - uint64_t(units) : uint64_t(units));
    if (decimals > 0) {
        // Zeros are added until one digit stands before the point: -5 units with two decimals go
        // from "5" to "005" and then to "-0.05".
        if (digits.size() <= size_t(decimals))
            digits.insert(0, size_t(decimals) + 1 - digits.size(), '0');
        digits.insert(digits.size() - size_t(decimals), 1, '.');
    }
    return QString::fromLatin1(negative ? '-' + digits : digits);
}

// Writes a double so that no digit is lost to decimal rounding. The value must be finite, as the
// split into mantissa and exponent has no meaning otherwise.
QString DoubleLiteral(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    // A whole number single precision does not hold is cast: Firebird takes
    // a literal of exact digits into a FLOAT column's single precision.
    if (std::fabs(value) <= 9007199254740992.0 && value == std::trunc(value))
        return double(float(value)) == value ? QString::number(qint64(value))
                                             : QStringLiteral("CAST(%1 AS DOUBLE PRECISION)").arg(qint64(value));
    int exponent = 0;
    const double mantissa = std::frexp(value, &exponent);
    // A double has 53 significant bits, so this product is whole. For 2.5 the mantissa is 0.625
    // and the exponent 2; halving until odd leaves 5 and -1, written as 5 times 2 to the power -1.
    // The loop ends because zero has already returned.
    auto whole = int64_t(std::ldexp(mantissa, 53));
    exponent -= 53;
    while (whole % 2 == 0) {
        whole /= 2;
        ++exponent;
    }
    return QStringLiteral("(CAST(%1 AS DOUBLE PRECISION) * POWER(2, %2))").arg(whole).arg(exponent);
}

bool UnitsOfDouble(double value, int decimals, int64_t& units)
{
    const double scaled = value * kPowersOfTen[std::clamp(decimals, 0, 18)];
    // The bound lies just under 2^63, so llround cannot overflow. The negated test also refuses a
    // NaN, for which every comparison is false.
    if (!(std::fabs(scaled) < 9.2e18))
        return false;
    // Rounding takes back the error of the binary fraction: 0.29 times 100 comes out a little
    // under 29 and still gives 29 units.
    units = std::llround(scaled);
    return true;
}

// Goes by code points because UTF-16 units order differently: a character above U+FFFF starts with
// a surrogate, which is less than U+FF21. Trailing blanks do not count in either mode. The modes
// differ for characters below the blank: "a" followed by a tab is less than "a" when padded, and
// greater when not.
int CompareCodePoints(QStringView a, QStringView b, bool padSpace)
{
    if (!padSpace) {
        a = WithoutTrailingBlanks(a);
        b = WithoutTrailingBlanks(b);
    }
    qsizetype i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (!padSpace && (i == a.size() || j == b.size()))
            return i == a.size() ? (j == b.size() ? 0 : -1) : 1;
        const char32_t ca = i < a.size() ? NextCodePoint(a, i) : U' ';
        const char32_t cb = j < b.size() ? NextCodePoint(b, j) : U' ';
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}

int CompareBytes(QByteArrayView a, QByteArrayView b, bool padSpace)
{
    if (!padSpace) {
        a = WithoutTrailingBlanks(a);
        b = WithoutTrailingBlanks(b);
    }
    const qsizetype n = padSpace ? std::max(a.size(), b.size()) : std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Bytes are compared unsigned; with a signed char the upper half of a code page would sort
        // before the ASCII letters.
        const auto ca = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
        const auto cb = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (padSpace)
        return 0;
    return Order(a.size(), b.size());
}

// Returns false when the order cannot hold the constant. For a Kind other than Bytes the result
// stays empty even on success, so empty bytes are no sign of failure.
bool EncodeForOrder(const TTextOrder& order, QStringView text, QByteArray& bytes)
{
    bytes.clear();
    if (HasHalfSurrogate(text))
        return false;
    if (order.Kind != TTextOrder::Bytes)
        return true;
    bool complete = true;
    bytes = InCodePage(order.CodePage, text, &complete);
    return complete;
}

// constantBytes must come from EncodeForOrder with the same order and constant. They are read only
// for the Bytes kind; the other kinds compare the texts themselves.
int CompareInOrder(const TTextOrder& order, QStringView cell, QStringView constant, const QByteArray& constantBytes)
{
    if (order.Kind != TTextOrder::Bytes)
        return CompareCodePoints(cell, constant, order.PadSpace);
    return CompareBytes(CellBytes(order, cell), constantBytes, order.PadSpace);
}

QByteArray CellBytes(const TTextOrder& order, QStringView cell)
{
    return InCodePage(order.CodePage, cell, nullptr);
}

// Folds character by character, so the count of characters stays the same. AsciiLetters changes a
// to z alone; characters above U+FFFF are folded only under Capitals.
QString ServerCapitals(const TTextOrder& order, QStringView text)
{
    const QSet<char32_t>* page = order.Kind == TTextOrder::Bytes ? &CodePageChars(order.CodePage) : nullptr;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const char32_t c = NextCodePoint(text, i);
        char32_t capital = c;
        if (order.Fold == TTextOrder::AsciiLetters) {
            if (c >= U'a' && c <= U'z')
                capital = c - (U'a' - U'A');
        } else if (c < 0x10000 || order.Fold == TTextOrder::Capitals) {
            capital = SimpleCapital(c);
            // A capital the page lacks is not used: the micro sign U+00B5 has the Greek capital
            // U+039C, which windows-1251 does not hold, so the sign stays as it is.
            if (page && capital != c && !page->contains(capital))
                capital = c;
        }
        if (capital < 0x10000) {
            out += QChar(char16_t(capital));
        } else {
            out += QChar(QChar::highSurrogate(capital));
            out += QChar(QChar::lowSurrogate(capital));
        }
    }
    return out;
}

// Takes off U+0020 only, unlike QString::trimmed, which also removes tabs and line ends. The
// result is a view into the caller's text and must not outlive it.
QStringView TrimSpaces(QStringView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from] == u' ')
        ++from;
    while (to > from && text[to - 1] == u' ')
        --to;
    return text.sliced(from, to - from);
}

// The whole text must match; "*" stands for any run, also an empty one, and "?" for one character.
// Working on code points lets "?" take a surrogate pair as one. Case counts here, so a caller that
// wants it ignored folds both sides first.
bool MatchesPattern(QStringView text, QStringView pattern)
{
    const std::u32string t = CodePoints(text);
    const std::u32string p = CodePoints(pattern);
    // The last "*" met and the text's place it stood for: a mismatch later
    // lets it take one character more.
    size_t i = 0, j = 0;
    size_t star = std::u32string::npos, resume = 0;
    while (i < t.size()) {
        if (j < p.size() && p[j] == U'*') {
            star = j++;
            resume = i;
        } else if (j < p.size() && (p[j] == U'?' || p[j] == t[i])) {
            ++i;
            ++j;
        } else if (star != std::u32string::npos) {
            // Only the last "*" needs a retry, as the earlier parts already match as far left as
            // possible. For "abcbd" and "a*bd" the first b is followed by c, so the star widens to
            // "bc" and the second b and the d match.
            j = star + 1;
            i = ++resume;
        } else {
            return false;
        }
    }
    // The text is used up, so what remains of the pattern may only be stars, which can stand for
    // nothing.
    while (j < p.size() && p[j] == U'*')
        ++j;
    return j == p.size();
}

int CompareMoments(const TMoment& a, const TMoment& b)
{
    if (a.Day != b.Day)
        return Order(a.Day, b.Day);
    return Order(a.Ms, b.Ms);
}

TMoment MomentOf(const QVariant& value)
{
    // Day and time apart, never through the local clock: an hour skipped
    // by summer time is a moment all the same.
    switch (value.typeId()) {
    // A date alone is the start of its day. A time alone gets day 0, so it can be ordered only
    // against other times.
    case QMetaType::QDate: return {value.toDate().toJulianDay(), 0};
    case QMetaType::QTime: return {0, value.toTime().msecsSinceStartOfDay()};
    default: break;
    }
    const QDateTime moment = value.toDateTime();
    return {moment.date().toJulianDay(), moment.time().msecsSinceStartOfDay()};
}

// Tries the program's own date format first and the ISO form second. The fraction comes off before
// either: "2024-12-31 10:20:30.5" is read as 37230000 ms of the day, and 500 are added at the end.
bool ReadDateTime(const QString& text, TMoment& value)
{
    QString rest = text;
    int fraction = 0;
    // This also trims the text, so the first blank found later is the one between date and time.
    if (!TakeFraction(rest, fraction))
        return false;
    QDate date;
    int ms = 0;
    TDateTime read(0.0);
    if (TryStrToDateTime(rest, read)) {
        quint16 y, m, d, hh, mm, ss, zzz;
        DecodeDate(read, y, m, d);
        DecodeTime(read, hh, mm, ss, zzz);
        date = QDate(y, m, d);
        ms = ((hh * 60 + mm) * 60 + ss) * 1000 + zzz;
    } else {
        // yyyy-mm-dd, a time after a blank or a "T".
        const qsizetype split = rest.indexOf(QRegularExpression(QStringLiteral("[ T]")));
        date = QDate::fromString(split < 0 ? rest : rest.left(split), Qt::ISODate);
        if (split >= 0) {
            const QTime time = QTime::fromString(rest.mid(split + 1).trimmed(), Qt::ISODate);
            if (!time.isValid())
                return false;
            ms = time.msecsSinceStartOfDay();
        }
    }
    // With a fraction already taken off, the rest must be whole seconds; otherwise two fractions
    // would be added together.
    if (!InServerRange(date) || (fraction > 0 && ms % 1000 != 0))
        return false;
    value = {date.toJulianDay(), ms + fraction};
    return true;
}

bool ReadTime(const QString& text, int& ms)
{
    QString rest = text;
    int fraction = 0;
    if (!TakeFraction(rest, fraction))
        return false;
    QTime time = QTime::fromString(rest, QStringLiteral("H:m:s"));
    // Hours and minutes alone are taken only without a fraction: "10:20.5" is cut to "10:20" and
    // would otherwise pass as twenty minutes and half a second.
    if (!time.isValid() && fraction == 0)
        time = QTime::fromString(rest, QStringLiteral("H:m"));
    if (!time.isValid())
        return false;
    ms = time.msecsSinceStartOfDay() + fraction;
    return true;
}

QString DateLiteral(int64_t day)
{
    return FmtSQL(TMValue(DateTimeFromQDate(QDate::fromJulianDay(day))), true);
}

// ms must lie within one day, since QTime is invalid beyond it and prints as an empty text.
// Milliseconds are written only when there are some.
QString TimeLiteral(int ms)
{
    const QTime time = QTime::fromMSecsSinceStartOfDay(ms);
    return u'\'' + time.toString(ms % 1000 ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss")) + u'\'';
}

QString MomentLiteral(const TMoment& value)
{
    QString date = DateLiteral(value.Day);
    // The time goes inside the date's closing quote, without its own quotes: 37230500 ms adds "
    // 10:20:30.500". This relies on DateLiteral ending with the quote. Midnight is written as the
    // date alone.
    if (value.Ms != 0)
        date.insert(date.size() - 1, u' ' + TimeLiteral(value.Ms).mid(1).chopped(1));
    return date;
}

}  // namespace filtervalues
