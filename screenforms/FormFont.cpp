#include "screenforms/FormFont.h"

#include "common/SysUtils.h"

#include <algorithm>

namespace {

// A field's number: plain decimal digits, perhaps after a minus, are read
// here; anything else goes the general way with its checks and errors.
int FieldNumber(QStringView value)
{
    const qsizetype size = value.size();
    const bool minus = size > 0 && value[0] == u'-';
    const qsizetype from = minus ? 1 : 0;
    if (size - from < 1 || size - from > 9)
        return StrToInt(value);
    int n = 0;
    for (qsizetype i = from; i < size; ++i) {
        const char16_t c = value[i].unicode();
        if (c < u'0' || c > u'9')
            return StrToInt(value);
        n = n * 10 + (c - u'0');
    }
    return minus ? -n : n;
}

// Decimal digits of the number and the separator after them, at out;
// answers the place after them.
char16_t* PutField(char16_t* out, qint32 value)
{
    char16_t digits[11];
    char16_t* end = digits + 11;
    char16_t* p = end;
    quint32 n = value < 0 ? 0u - quint32(value) : quint32(value);
    do {
        *--p = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n);
    if (value < 0)
        *--p = u'-';
    out = std::copy(p, end, out);
    *out++ = u';';
    return out;
}

} // namespace

void FontFromText(const QString& text, TFormFont& font)
{
    if (text.isEmpty())
        return;
    QStringView rest = text;
    for (int field = 0; field <= 11; ++field) {
        // The field up to the next ";"; without one the whole rest, which
        // then stays as it is.
        const auto found = std::find(rest.begin(), rest.end(), u';');
        const qsizetype semicolon = found == rest.end() ? -1 : found - rest.begin();
        const QStringView value = semicolon < 0 ? rest : rest.left(semicolon);
        if (semicolon >= 0)
            rest = rest.mid(semicolon + 1);
        switch (field) {
        case 0:
            font.Color = FieldNumber(value);
            break;
        case 1:
            font.Size = FieldNumber(value);
            break;
        case 2:
            font.Bold = FieldNumber(value) != 0;
            break;
        case 3:
            font.Italic = FieldNumber(value) != 0;
            break;
        case 4:
            font.Underline = FieldNumber(value) != 0;
            break;
        case 5:
            font.StrikeOut = FieldNumber(value) != 0;
            break;
        case 6:
            font.Charset = FieldNumber(value);
            break;
        case 11:
            font.Name = value.toString();
            break;
        default:
            break;
        }
    }
}

QString FontToText(const TFormFont& font)
{
    // Seven numbers of at most 12 characters each, then the four empty fields.
    char16_t fields[7 * 12 + 4];
    char16_t* out = fields;
    for (qint32 value : {font.Color, font.Size, qint32(font.Bold), qint32(font.Italic), qint32(font.Underline),
                         qint32(font.StrikeOut), font.Charset})
        out = PutField(out, value);
    for (int i = 0; i < 4; ++i)
        *out++ = u';';
    QString text;
    text.reserve((out - fields) + font.Name.size());
    text.append(reinterpret_cast<const QChar*>(fields), out - fields);
    text += font.Name;
    return text;
}
