/*
 * Packs fourteen yes/no marks into two bytes and reads them out of format text. ParseCellFlags
 * goes through the same range-checked helpers as callers, so a number outside 0..13 reads as unset
 * and changes nothing. TextSizeInChars shares no state with the flags; it only measures text in
 * characters.
 */
#include "reports/CellFlags.h"

#include <algorithm>

namespace {

bool ValidCellFlag(int n)
{
    return n >= 0 && n < CellFlagCount;
}

}  // namespace

bool HasCellFlag(const TCellFlags& set, int n)
{
    // The range check comes first, as it keeps the array index at 0 or 1. Flag 9 lies in byte 1
    // under mask 2.
    return ValidCellFlag(n) && (set[static_cast<size_t>(n / 8)] & (1u << (n % 8))) != 0;
}

void IncludeCellFlag(TCellFlags& set, int n)
{
    if (ValidCellFlag(n))
        set[static_cast<size_t>(n / 8)] = static_cast<uint8_t>(set[static_cast<size_t>(n / 8)] | (1u << (n % 8)));
}

void ExcludeCellFlag(TCellFlags& set, int n)
{
    if (ValidCellFlag(n))
        set[static_cast<size_t>(n / 8)] = static_cast<uint8_t>(set[static_cast<size_t>(n / 8)] & ~(1u << (n % 8)));
}

void ClearCellFlags(TCellFlags& set)
{
    set = {0, 0};
}

void CopyCellFlags(TCellFlags& target, const TCellFlags& source)
{
    target = source;
}

TCellFlags JoinCellFlags(const TCellFlags& a, const TCellFlags& b)
{
    return {static_cast<uint8_t>(a[0] | b[0]), static_cast<uint8_t>(a[1] | b[1])};
}

int ParseCellFlags(TCellFlags& set, const QString& text)
{
    // "Sum#tV W" sets flags 12, 0 and 13 and answers 0, since the space ends the format before
    // "W".
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return 0;
    IncludeCellFlag(set, cfFormatGiven);
    int result = 0;
    for (qsizetype i = hash + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char(' '))
            break;
        switch (c.unicode()) {
        case 't': IncludeCellFlag(set, cfThinTop); break;
        case 'T': IncludeCellFlag(set, cfThickTop); break;
        case 'b': IncludeCellFlag(set, cfThinBottom); break;
        case 'B': IncludeCellFlag(set, cfThickBottom); break;
        case 'v':
        case 'V':
            ExcludeCellFlag(set, cfMerged);
            ExcludeCellFlag(set, cfNoLines);
            IncludeCellFlag(set, cfSideRules);
            break;
        case 'W': result = 1; break;
        default: break;
        }
    }
    return result;
}

int TextSizeInChars(const QString& text, int* longest, int* lines)
{
    int widest = 0;
    int count = 1;
    int width = 0;
    int capitals = 0;
    auto endLine = [&] {
        // "ABCD;ab" gives 4 + 4 / 2 = 6 for the first line and 2 for the second: longest 6, two
        // lines, answer 7. Empty text counts as one line of width 0.
        widest = std::max(widest, width + capitals / 2);
        width = 0;
        capitals = 0;
    };
    for (const QChar c : text) {
        if (c == QLatin1Char(';') || c == QLatin1Char('\n')) {
            endLine();
            ++count;
            continue;
        }
        ++width;
        if (c.toLower() != c)
            ++capitals;
    }
    endLine();
    if (longest)
        *longest = widest;
    if (lines)
        *lines = count;
    return static_cast<int>(text.size());
}
