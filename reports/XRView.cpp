/*
 * Provides the calculations behind a report's grid: packing a cell's alignment, flags and text
 * into a byte block and reading it back, laying total cells over the visible columns, row heights
 * and rules, scroll positions, and text search. Most functions depend only on their arguments.
 * FindInReport is the exception: it moves the report's current record, stays on the record of a
 * match and goes back to the starting record when nothing is found.
 */
#include "reports/XRView.h"

#include "reports/XRGroups.h"
#include "reports/XRHeader.h"
#include "reports/XReport.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

// Allows half as many characters again as the width: 10 gives 15 characters, so 30 bytes after the
// text offset. The sum is made in 64 bits and capped, so a huge width cannot overflow.
int32_t ReportContentSize(int32_t widthInChars)
{
    if (widthInChars <= 0)
        return kEmptyCellContent;
    const int64_t chars = int64_t(widthInChars) + widthInChars / 2;
    return int32_t(std::min<int64_t>(kCellTextOffset + 2 * chars, INT32_MAX / 4));
}

// One 16-bit unit is reserved for the closing zero, so the block for width 10 holds 14 characters.
int32_t ContentTextCapacity(int32_t size)
{
    return std::max((size - kCellTextOffset) / 2 - 1, 0);
}

void PutCellContent(uint8_t* content, int32_t size, uint8_t alignment, const TCellFlags& flags, const QString& text)
{
    if (!content || size < kCellTextOffset)
        return;
    content[0] = alignment;
    content[1] = flags[0];
    content[2] = flags[1];
    const int32_t room = (size - kCellTextOffset) / 2;
    // Longer text is cut to the capacity without notice.
    const int32_t n = std::min<int32_t>(int32_t(text.size()), ContentTextCapacity(size));
    if (n > 0)
        std::memcpy(content + kCellTextOffset, text.utf16(), size_t(n) * 2);
    // Only the terminator is written; the bytes after it keep their old contents, and readers must
    // stop at the zero.
    if (n < room)
        std::memset(content + kCellTextOffset + n * 2, 0, 2);
    else if (size > kCellTextOffset + room * 2)
        content[size - 1] = 0;
    if (room == 0 && size > kCellTextOffset)
        content[kCellTextOffset] = 0;
}

TCellContent ReadCellContent(const uint8_t* content, int32_t size)
{
    TCellContent c;
    if (!content || size < kCellTextOffset)
        return c;
    c.Alignment = content[0];
    c.Flags = {content[1], content[2]};
    const int32_t room = (size - kCellTextOffset) / 2;
    int32_t n = 0;
    char16_t unit = 0;
    // Stops at the zero or at the end of the block, so text without a terminator is still read
    // within bounds.
    while (n < room) {
        // Copied bytewise because a byte block does not promise the alignment a char16_t needs.
        std::memcpy(&unit, content + kCellTextOffset + n * 2, 2);
        if (unit == 0)
            break;
        ++n;
    }
    c.Text.resize(n);
    if (n > 0)
        std::memcpy(c.Text.data(), content + kCellTextOffset, size_t(n) * 2);
    return c;
}

// The spans cover each visible column once, from left to right, and columns without a total cell
// get a span of their own with a null item. With report columns A, B (hidden), C, D and one cell
// from B to C, the visible positions give 0-0 empty, 1-1 with the cell, 2-2 empty.
std::vector<TTotalCellSpan> TotalLineSpans(const TXRTotalLine& line, const std::vector<TXRColumn*>& visible)
{
    std::vector<TTotalCellSpan> spans;
    if (visible.empty())
        return spans;
    const TXRColumns* columns = static_cast<const TXRColumns*>(visible.front()->Collection());
    // For every report column: the first visible at or after it, and the
    // visible one at or before it.
    const int count = columns ? columns->Count() : 0;
    // The extra last entry lets the backward loop read i + 1 at the last column. The defaults, one
    // past the end here and -1 below, make first exceed end when no visible column is found on
    // that side.
    std::vector<int> atOrAfter(size_t(count) + 1, int(visible.size()));
    std::vector<int> atOrBefore(size_t(count), -1);
    std::unordered_map<const TXRColumn*, int> position;
    for (size_t v = 0; v < visible.size(); ++v)
        position[visible[v]] = int(v);
    for (int i = count - 1; i >= 0; --i) {
        const auto it = position.find(columns->GetItem(i));
        atOrAfter[size_t(i)] = it != position.end() ? it->second : atOrAfter[size_t(i) + 1];
    }
    int last = -1;
    for (int i = 0; i < count; ++i) {
        const auto it = position.find(columns->GetItem(i));
        if (it != position.end())
            last = it->second;
        atOrBefore[size_t(i)] = last;
    }
    int next = 0;  // the first visible column no cell covers yet
    for (int i = 0; i < line.Count(); ++i) {
        TXRTotalItem* item = line.GetItem(i);
        const TXRColumn* firstColumn = item->FirstColumn;
        const TXRColumn* lastColumn = item->LastColumn ? item->LastColumn : firstColumn;
        // Index is meaningful only within this collection, as it addresses the two tables.
        if (!firstColumn || firstColumn->Collection() != columns || lastColumn->Collection() != columns)
            continue;
        // Where cells overlap, the earlier one in the line keeps the shared columns and the later
        // one starts after it.
        const int first = std::max(atOrAfter[size_t(firstColumn->Index())], next);
        const int end = atOrBefore[size_t(lastColumn->Index())];
        // Also true for a cell whose columns are all hidden: in the example above, B alone gives
        // first 1 and end 0.
        if (first > end)
            continue;
        for (; next < first; ++next)
            spans.push_back({next, next, nullptr});
        spans.push_back({first, end, item});
        next = end + 1;
    }
    for (; next < int(visible.size()); ++next)
        spans.push_back({next, next, nullptr});
    return spans;
}

// The padding absorbs the rule first and only the rest adds height: with padding 2, a thick line
// of 5 adds 3 and a thin line of 1 adds nothing.
int RuleExtra(int ruleKind, int thinLine, int thickLine, int vPadding)
{
    if (ruleKind == rkNone)
        return 0;
    return std::max((ruleKind == rkThin ? thinLine : thickLine) - vPadding, 0);
}

int ReportRowHeight(int keyHeight, int lineHeight, const TCellFlags& flags, int thinLine, int thickLine, int vPadding)
{
    // A key height of 0 means the ordinary line height. When both flags of an edge are set, the
    // thin one wins, as in CellRules.
    int height = keyHeight != 0 ? keyHeight : lineHeight;
    const int top = HasCellFlag(flags, cfThinTop) ? rkThin : HasCellFlag(flags, cfThickTop) ? rkThick : rkNone;
    const int bottom =
        HasCellFlag(flags, cfThinBottom) ? rkThin : HasCellFlag(flags, cfThickBottom) ? rkThick : rkNone;
    height += RuleExtra(top, thinLine, thickLine, vPadding) + RuleExtra(bottom, thinLine, thickLine, vPadding);
    return std::max(height, 0);
}

TCellRules CellRules(const TCellFlags& flags, bool firstRow, bool lastRow, bool totalLine, bool drawsBottomLine,
                     bool printing)
{
    TCellRules r;
    // The first detail row gets a thin top even if the thick flag is set, because this test comes
    // first.
    if (HasCellFlag(flags, cfThinTop) || (firstRow && !totalLine))
        r.Top = rkThin;
    else if (HasCellFlag(flags, cfThickTop) || (firstRow && totalLine && drawsBottomLine))
        r.Top = rkThick;
    // Comes after the tests above so that it also removes a top rule requested by the cell's
    // flags.
    if (printing && firstRow && totalLine && !drawsBottomLine)
        r.Top = rkNone;
    if (HasCellFlag(flags, cfThinBottom) || (lastRow && !totalLine))
        r.Bottom = rkThin;
    else if (HasCellFlag(flags, cfThickBottom))
        r.Bottom = rkThick;
    return r;
}

int32_t ReportScrollStep(int32_t records, int pageRows)
{
    // Keeps the scroll range near a thousand positions for long reports: 50,000 records with 20
    // rows give 49980 / 1000 = 49 records a step.
    return std::max<int32_t>((records - pageRows) / 1000, 1);
}

int32_t ReportScrollPosition(int32_t records, int pageRows, int32_t recordIndex, int cursorRow)
{
    const int32_t step = ReportScrollStep(records, pageRows);
    const int32_t range = std::clamp<int32_t>((records - pageRows) / step, 0, 0x7FFF);
    const int32_t position = std::clamp<int32_t>((recordIndex - cursorRow) / step, 0, std::max(range, 0));
    // The range goes into the high 16 bits and the position into the low ones; both are at most
    // 0x7FFF, so the result stays positive. In that report, record 5000 with the cursor on row 10
    // gives range 1020 and position 4990 / 49 = 101.
    return range * 65536 + position;
}

int32_t ReportScrollTarget(int32_t records, int pageRows, int position)
{
    // Division dropped the remainder, so position 101 leads to record 4949 and not back to 4990.
    // The product is 64-bit to avoid overflow before clamping.
    return int32_t(std::clamp<int64_t>(int64_t(std::max(position, 0)) * ReportScrollStep(records, pageRows), 0,
                                       std::max(records - 1, 0)));
}

namespace {

QString WithoutBlanks(const QString& text, int limit)
{
    QString out;
    out.reserve(std::min<qsizetype>(text.size(), limit));
    for (const QChar c : text) {
        if (c == QLatin1Char(' '))
            continue;
        // The limit counts kept characters, not the blanks passed over.
        if (out.size() >= limit)
            break;
        out += c;
    }
    return out.toUpper();
}

// The visible column a column stands at (a hidden one: where the next
// visible one would stand), counted from 0.
int VisibleColumnOf(const TXRColumn* column)
{
    if (!column)
        return 0;
    // PrintNumber is taken as counting from 1, and a 0 is held at the first column.
    return std::max(column->PrintNumber - 1, 0);
}

}  // namespace

// Reduces the search text in the same way as cell text, so "Total sum" becomes "TOTALSUM" and
// matches whatever the spacing or case.
QString ReportFindPattern(const QString& text)
{
    return WithoutBlanks(text, 30);
}

// The pattern must come from ReportFindPattern; one with blanks or small letters would not match
// the reduced text.
bool ReportCellMatches(const QString& text, const QString& pattern)
{
    return !pattern.isEmpty() && WithoutBlanks(text, 2048).contains(pattern);
}

int FindInReport(TXReport& report, const QString& pattern, const void* startCell)
{
    if (pattern.isEmpty() || report.IsEmpty())
        return -1;
    TXRBookmark saved;
    report.GetBookmark(saved);
    if (!startCell) {
        // Each move of the report is followed by ReadRecord, because the cells examined below
        // belong to the record read last.
        report.First();
        report.ReadRecord();
    }
    // In the record the search starts in, only the cells after the start count.
    bool skipping = startCell != nullptr;
    for (;;) {
        if (TXRTotalLine* line = report.CurrentTotalLine) {
            for (int i = 0; i < line->Count(); ++i) {
                TXRTotalItem* item = line->GetItem(i);
                if (skipping) {
                    // The start cell itself is passed over too, so repeating a search from the
                    // last match moves on.
                    skipping = item != startCell;
                    continue;
                }
                if (!item->Cell.Empty && ReportCellMatches(item->Cell.Text, pattern))
                    return VisibleColumnOf(item->FirstColumn);
            }
        } else {
            const TXRColumns& columns = report.Columns();
            for (int i = 0; i < columns.Count(); ++i) {
                TXRColumn* column = columns.GetItem(i);
                // The first column is searched even when it is hidden.
                if (i > 0 && column->IsHidden())
                    continue;
                if (skipping) {
                    skipping = column != startCell;
                    continue;
                }
                if (!column->Cell.Empty && ReportCellMatches(column->Cell.Text, pattern))
                    return VisibleColumnOf(column);
            }
        }
        // Skipping ends with the first record, even if the start cell was not met in it.
        skipping = false;
        // A move that does not advance by one record means the end; the search does not wrap round
        // to the beginning.
        if (report.MoveBy(1) != 1)
            break;
        report.ReadRecord();
    }
    report.GotoBookmark(saved);
    report.ReadRecord();
    return -1;
}
