/*
 * Hashes names through their code page 1251 codes and compares them by their Unicode text.
 * Characters outside the code page all hash as "?", so equal hashes don't prove equal names.
 */
#include "procedures/HashTable.h"

#include "platform/CodePage.h"

#include <array>

namespace {
// Code page 1251 codes of the characters above 0x7F, read once through the
// platform's code page; a character outside the code page counts as "?".
struct TCp1251Table {
    std::array<char16_t, 128> upper{};
    TCp1251Table()
    {
        QByteArray bytes(128, '\0');
        for (int i = 0; i < 128; ++i)
            bytes[i] = char(0x80 + i);
        const QString text = FromCp1251(bytes);
        for (int i = 0; i < 128 && i < text.size(); ++i)
            upper[i] = text[i].unicode();
    }
};
}  // namespace

quint8 Cp1251Code(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return quint8(u);
    // U+0410 gives 0xC0 and U+044F gives 0xFF; U+0401 lies outside this range and needs the table.
    if (u >= 0x410 && u <= 0x44F)
        return quint8(u - 0x350);
    static const TCp1251Table table;
    for (int i = 0; i < 128; ++i)
        if (table.upper[i] == u)
            return quint8(0x80 + i);
    return quint8('?');
}

quint16 NameHash(const QString& key, bool caseSensitive)
{
    quint16 h = 0;
    for (qsizetype i = key.size() - 1; i >= 0; --i) {
        const QChar c = caseSensitive ? key[i] : key[i].toCaseFolded();
        // Runs from the last character, wrapping at 16 bits: case-sensitive "AB" gives 0x141 after
        // B, then 0x1BE + 0x41 = 0x1FF.
        h = quint16((h ^ 0xFF) + Cp1251Code(c));
    }
    return h;
}

bool NamesEqual(const QString& a, const QString& b, bool caseSensitive)
{
    return a.compare(b, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}
