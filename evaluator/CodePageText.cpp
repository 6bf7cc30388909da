/*
 * Compares texts by the bytes their characters have in code page 1251 and tells which letters that
 * page holds. Both functions read one rank table, built on first need and then shared; a
 * comparison decided among ASCII characters does without it.
 */
#include "evaluator/CodePageText.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <vector>

namespace {
// The rank of every UTF-16 unit: its byte in code page 1251 where it has one,
// else 256 + its code, so that such characters stay distinct and sort last.
const std::vector<quint32>& ByteRanks()
{
    static const std::vector<quint32> ranks = [] {
        std::vector<quint32> r(0x10000);
        for (quint32 u = 0; u < 0x10000; ++u)
            r[u] = 256 + u;
        // A byte gives its rank to a character only if that character encodes back to the same
        // byte, so no two characters share a rank.
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QString decoded = FromCp1251(QByteArrayView(&byte, 1));
            if (decoded.size() != 1 || decoded[0] == QChar::ReplacementCharacter)
                continue;
            if (ToCp1251(decoded) == QByteArray(1, byte))
                r[decoded[0].unicode()] = quint32(b);
        }
        return r;
    }();
    return ranks;
}
}  // namespace

int CompareTextBytes(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    const std::vector<quint32>* ranks = nullptr;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = pa[i].unicode();
        const char16_t cb = pb[i].unicode();
        if (ca == cb)
            continue;
        // ASCII codes equal their bytes. Elsewhere the orders differ: "ё" is byte 0xB8 and sorts
        // before "А", 0xC0, though its Unicode code is higher.
        if (ca < 0x80 && cb < 0x80)
            return ca < cb ? -1 : 1;
        if (!ranks)
            ranks = &ByteRanks();
        const quint32 ra = (*ranks)[ca];
        const quint32 rb = (*ranks)[cb];
        if (ra != rb)
            return ra < rb ? -1 : 1;
    }
    // With a common beginning the shorter text comes first.
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool IsCp1251Letter(QChar c)
{
    if (c.unicode() < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return ByteRanks()[c.unicode()] < 256 && c.isLetter();
}
