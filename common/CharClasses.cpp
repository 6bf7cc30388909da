/*
 * Tests text for plain digits and builds sets of characters from the class notation. A set is an
 * ordinary string: ExpandCharClasses appends to it, keeping what it held and any repeats, and
 * NoneOfChars looks up the characters of a text in it one by one.
 */
#include "common/CharClasses.h"

bool IsDigitChar(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsDigitText(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    if (b == e)
        return false;
    for (qsizetype i = b; i < e; ++i)
        if (!IsDigitChar(text[i]))
            return false;
    return true;
}

void AppendCharRange(QString& text, char16_t first, char16_t last)
{
    // The counter is wider than char16_t, so a range that ends at 0xFFFF still stops; a 16-bit
    // counter would wrap to 0 and run for ever.
    for (char32_t c = first; c <= last; ++c)
        text.append(QChar(char16_t(c)));
}

void AppendChar(QString& text, QChar c)
{
    text.append(c);
}

bool CharInText(const QString& text, QChar c)
{
    return text.contains(c);
}

void ExpandCharClasses(QString& set, const QString& notation)
{
    for (const QChar c : notation) {
        switch (c.unicode()) {
        case u'0':
            AppendCharRange(set, u'0', u'9');
            break;
        case u'E':
        case u'e':
            AppendCharRange(set, u'A', u'Z');
            AppendCharRange(set, u'a', u'z');
            break;
        case u'R':
        case u'r':
            // Ё and ё stand apart from А..я, as in code page 1251 (168, 184, 192..255).
            AppendChar(set, QChar(u'Ё'));
            AppendChar(set, QChar(u'ё'));
            AppendCharRange(set, u'А', u'я');
            break;
        default:
            AppendChar(set, c);
        }
    }
}

bool NoneOfChars(const QString& set, const QString& text)
{
    for (const QChar c : text)
        if (CharInText(set, c))
            return false;
    return true;
}
