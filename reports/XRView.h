#pragma once
// The arithmetic of a built report's view that needs no window: the bytes a
// row keeps for each cell, where the cells of a total line stand over the
// visible columns, the rules a cell carries, the row height they add, the
// scroll bar over many records, and the text search through the records.
#include "reports/CellFlags.h"

#include <QString>

#include <cstdint>
#include <vector>

class TXReport;
class TXRColumn;
class TXRTotalItem;
class TXRTotalLine;

// A cell's content: byte 0 alignment (0 left, 1 right, 2 centre), bytes 1
// and 2 the flag set, from byte 3 the text in UTF-16 with "\n" between its
// lines, ended by a zero when there is room. Texts are kept in UTF-16 so
// that any character a report holds survives, hence two bytes a character.
constexpr int32_t kEmptyCellContent = 4;
constexpr int32_t kCellTextOffset = 3;
// The size for a content width in characters: room for the text, half as
// much again for the line breaks wrapping adds, and the three leading bytes.
int32_t ReportContentSize(int32_t widthInChars);
// The characters a content of the size holds besides its end mark.
int32_t ContentTextCapacity(int32_t size);
void PutCellContent(uint8_t* content, int32_t size, uint8_t alignment, const TCellFlags& flags, const QString& text);

struct TCellContent {
    uint8_t Alignment = 0;
    TCellFlags Flags{};
    QString Text;
};
TCellContent ReadCellContent(const uint8_t* content, int32_t size);

// One cell of a total line: the visible columns (counted among the visible
// ones) it covers and its item, none for an empty filler cell.
struct TTotalCellSpan {
    int First = 0;
    int Last = 0;
    TXRTotalItem* Item = nullptr;
};
// The cells of the line over the visible columns, left to right, covering
// every visible column once.
std::vector<TTotalCellSpan> TotalLineSpans(const TXRTotalLine& line, const std::vector<TXRColumn*>& visible);

// Rule kinds.
enum TRuleKind : int { rkNone = 0, rkThin = 1, rkThick = 2 };
struct TCellRules {
    int Top = rkNone;
    int Bottom = rkNone;
};
// The room a rule takes beyond the vertical padding.
int RuleExtra(int ruleKind, int thinLine, int thickLine, int vPadding);
// The row key's height (0: the line height) with the rules' room added.
int ReportRowHeight(int keyHeight, int lineHeight, const TCellFlags& flags, int thinLine, int thickLine,
                    int vPadding);
// The rules a cell draws: flags of the content and the row joined; first and
// last rows of the window or page; totalLine for a total line's cell.
TCellRules CellRules(const TCellFlags& flags, bool firstRow, bool lastRow, bool totalLine, bool drawsBottomLine,
                     bool printing);

// The scroll bar over the records: the step between bar positions, its range
// and its position; range * 65536 + position.
int32_t ReportScrollStep(int32_t records, int pageRows);
int32_t ReportScrollPosition(int32_t records, int pageRows, int32_t recordIndex, int cursorRow);
// The record a bar position stands for.
int32_t ReportScrollTarget(int32_t records, int pageRows, int position);

// The search pattern: no blanks, at most 30 characters, upper case.
QString ReportFindPattern(const QString& text);
// The cell's text without blanks (at most 2048 characters), upper case,
// holds the pattern.
bool ReportCellMatches(const QString& text, const QString& pattern);
// Walks the records from the cell after startCell (a column or total item
// of the current record; none: from the first record) and stops at the
// first cell holding the pattern, leaving the report there: answers the
// visible column to go to, or -1 with the report back where it stood.
int FindInReport(TXReport& report, const QString& pattern, const void* startCell);
