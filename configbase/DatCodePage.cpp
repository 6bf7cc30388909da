#include "configbase/DatCodePage.h"

#include "common/SysUtils.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Dat {

namespace {

// ---------------------------------------------------------------------------
// Code page 1251 by table: names and texts pass here once per property, so a
// converter object per call would cost more than the walk itself. The table
// is filled once from the platform's converter.

struct TCp1251Table {
    char16_t Decode[256];
    // By UTF-16 unit: its byte, or the nearest one's; 0 = none (U+0000,
    // which ends a text, has no entry either).
    std::vector<uint8_t> Encode;

    TCp1251Table() : Encode(65536, 0)
    {
        for (int b = 0; b < 256; ++b) {
            char16_t ch = char16_t(b);
            if (b >= 0x80) {
                const char c = char(b);
                const QString s = FromCp1251(QByteArrayView(&c, 1));
                // A character two bytes would give is the first one's.
                if (s.size() == 1 && s[0].unicode() != 0xFFFD &&
                    std::find(Decode, Decode + b, s[0].unicode()) == Decode + b)
                    ch = s[0].unicode();
            }
            Decode[b] = ch;
        }
        for (int u = 1; u < 65536; ++u) {
            const int b = CodePageByte(char16_t(u), TCodePage::Cp1251);
            if (b > 0)
                Encode[size_t(u)] = uint8_t(b);
        }
        // Every stored byte is written back as it was read.
        for (int b = 1; b < 256; ++b)
            if (Encode[Decode[b]] == 0)
                Encode[Decode[b]] = uint8_t(b);
    }
};

const TCp1251Table& Cp1251()
{
    static const TCp1251Table table;
    return table;
}

} // namespace

// Decodes into the given text, reusing its storage.
void DecodeInto(QString& out, const uint8_t* bytes, size_t size)
{
    if (size == 0) {
        out.clear();  // a null text: resizing one would allocate
        return;
    }
    // A text of its own is reused; a new one is made to the exact size:
    // growing an empty one rounds its block up to a power of two, a third
    // more memory on average for every text a catalogue holds.
    if (out.isDetached() && out.capacity() >= qsizetype(size))
        out.resize(qsizetype(size));
    else
        out = QString(qsizetype(size), Qt::Uninitialized);
    DecodeTo(reinterpret_cast<char16_t*>(out.data()), bytes, size);
}

void DecodeTo(char16_t* dst, const uint8_t* bytes, size_t size)
{
    const TCp1251Table& t = Cp1251();
    size_t i = 0;
#if defined(__SSE2__)
    // Stored texts are mostly ASCII, which maps to itself: sixteen bytes
    // at a time are widened unless one of them is above 0x7F.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        if (_mm_movemask_epi8(chunk) != 0) {
            for (size_t k = i; k < i + 16; ++k)
                dst[k] = t.Decode[bytes[k]];
            continue;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), _mm_unpackhi_epi8(chunk, zero));
    }
#endif
    for (; i < size; ++i)
        dst[i] = t.Decode[bytes[i]];
}

// Encodes into the given buffer, reusing its storage. The text ends at a
// zero character: stored texts cannot hold one.
bool EncodeInto(std::string& out, QStringView text, QString* missing)
{
    const TCp1251Table& t = Cp1251();
    out.resize(size_t(text.size()));
    char* o = out.data();
    const char16_t* s = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = s[i];
        // ASCII and the code page's own letters by one table: the nearest
        // characters are in it as well, and a zero entry stops the walk.
        const uint8_t b = t.Encode[u];
        if (b == 0) [[unlikely]] {
            if (u == 0) {
                out.resize(size_t(i));
                return true;
            }
            if (missing) {
                const bool pair = QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(s[i + 1]);
                *missing = text.sliced(i, pair ? 2 : 1).toString();
            }
            return false;
        }
        o[i] = char(b);
    }
    return true;
}

// The general float text with 15 significant digits: fixed notation while
// the integer part has at most 15 digits and the value is not below 1E-5,
// else scientific ("1E20", "1,5E-7"); the program's decimal separator.
QString FloatText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (v == 0)
        return QStringLiteral("0");
    char buf[64];
    // d.dddddddddddddde±x, whatever the C library's locale
    *std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific, 14).ptr = 0;
    const bool negative = buf[0] == '-';
    const char* p = buf + (negative ? 1 : 0);
    std::string digits;
    digits += p[0];
    digits.append(p + 2, 14);
    const int exponent = std::atoi(std::strchr(p, 'e') + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const QString sep(FormatSettings().DecimalSeparator);
    QString out = negative ? QStringLiteral("-") : QString();
    if (exponent >= 15 || exponent < -5) {
        out += QLatin1Char(digits[0]);
        if (digits.size() > 1)
            out += sep + QString::fromLatin1(digits.data() + 1, qsizetype(digits.size() - 1));
        out += QLatin1Char('E') + QString::number(exponent);
        return out;
    }
    if (exponent < 0) {
        out += QLatin1Char('0') + sep + QString(-exponent - 1, QLatin1Char('0')) + QString::fromLatin1(digits);
        return out;
    }
    const size_t intDigits = size_t(exponent) + 1;
    if (digits.size() <= intDigits) {
        out += QString::fromLatin1(digits) + QString(qsizetype(intDigits - digits.size()), QLatin1Char('0'));
    } else {
        out += QString::fromLatin1(digits.data(), qsizetype(intDigits)) + sep +
               QString::fromLatin1(digits.data() + intDigits, qsizetype(digits.size() - intDigits));
    }
    return out;
}

// A stored text read as a number: the whole text, blanks around it allowed,
// with the program's decimal separator or a point.
bool TextToFloat(const uint8_t* text, size_t size, double& value)
{
    size_t b = 0, e = size;
    while (b < e && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
        --e;
    if (b == e || e - b > 350)
        return false;
    const char sep = FormatSettings().DecimalSeparator.toLatin1();
    char buf[352];
    size_t n = 0, i = b;
    bool digits = false;
    if (text[i] == '+' || text[i] == '-') {
        if (text[i] == '-')
            buf[n++] = '-';
        ++i;
    }
    for (; i < e && text[i] >= '0' && text[i] <= '9'; ++i, digits = true)
        buf[n++] = char(text[i]);
    if (i < e && (text[i] == '.' || (sep && text[i] == uint8_t(sep)))) {
        buf[n++] = '.';
        for (++i; i < e && text[i] >= '0' && text[i] <= '9'; ++i, digits = true)
            buf[n++] = char(text[i]);
    }
    if (!digits)
        return false;
    if (i < e && (text[i] == 'e' || text[i] == 'E')) {
        buf[n++] = 'e';
        ++i;
        if (i < e && (text[i] == '+' || text[i] == '-'))
            buf[n++] = char(text[i++]);
        bool expDigits = false;
        for (; i < e && text[i] >= '0' && text[i] <= '9'; ++i, expDigits = true)
            buf[n++] = char(text[i]);
        if (!expDigits)
            return false;
    }
    if (i != e)
        return false;
    double v = 0;
    const auto res = std::from_chars(buf, buf + n, v);
    if (res.ec != std::errc() || res.ptr != buf + n || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

} // namespace Dat
