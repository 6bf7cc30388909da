#pragma once
// Which characters an XML 1.0 document may hold: tab, line feed, carriage
// return, U+0020 to U+FFFD but the surrogates, and the characters past
// U+FFFF (a pair of surrogates). Not the other control characters, U+FFFE,
// U+FFFF, nor half of a pair: a document holding one is no XML, and no
// reader takes it. Every writer of XML asks here.
#include <QString>
#include <QStringView>

// Whether XML holds the UTF-16 unit as a character of its own; a half of
// a pair it holds only with the other half (XmlCharacterAt).
constexpr bool XmlHolds(char16_t c)
{
    return (c >= 0x20 && c < 0xD800) || c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0xE000 && c < 0xFFFE);
}

// The UTF-16 units of the character at i when XML holds it: 1, or 2 for a
// pair of surrogates; 0 when it cannot be in XML.
constexpr int XmlCharacterAt(QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    if (XmlHolds(c))
        return 1;
    return QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()) ? 2 : 0;
}

// Where the first character XML cannot hold stands in the text; -1 when it
// holds the whole text.
qsizetype XmlUnheldAt(QStringView text);

// "'<text>' содержит знак U+0001, которого не может быть в документе XML":
// a text with such a character at `at`.
QString NotInXmlText(const QString& text, qsizetype at);

// Raises Exception(NotInXmlText) when XML cannot hold the whole text.
void CheckXmlHolds(QStringView text);
