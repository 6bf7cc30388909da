// Column letters, cell addresses and the current range with the remembered
// cell.
#include "SheetFixture.h"

#include "platform/Exception.h"

#include <array>
#include <functional>

// Checks the helpers that turn column numbers, cell pairs and range lists into one another, then
// the selection state of TOleSheet. The first two tests compare results of single calls with
// tables of known answers. The last one runs short sequences of SelectRange, SelectRow and
// SelectColumn on a fresh sheet and compares the rectangle, the remembered row and column and the
// error text, so the order of the calls within a sequence is part of what is tested.
TEST(SheetAddresses, ColumnLettersAndNumbers)
{
    // The numbers sit on both sides of each change in length. Letters count from 1 with no zero
    // digit: 703 = 1*676 + 1*26 + 1 is AAA, and 16384 = 24*676 + 6*26 + 4 is XFD.
    const struct {
        int n;
        const char* letters;
    } cases[] = {{1, "A"},    {26, "Z"},    {27, "AA"},   {52, "AZ"},    {53, "BA"},
                 {256, "IV"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& c : cases) {
        EXPECT_EQ(TOleSheet::ColumnLetters(c.n), QLatin1String(c.letters)) << c.n;
        EXPECT_EQ(ColumnNumber(QString::fromLatin1(c.letters)), c.n) << c.letters;
    }
}

TEST(SheetAddresses, CellPairsCornersAndMultiColumnAreas)
{
    const struct {
        const char* pair;
        // 0 is one cell or none, 1 neighbours in a column, 2 neighbours in a row, 3 a diagonal
        // step, 4 and 5 cells further apart in one row or one column. Z1:AA1 gives 2 because
        // columns 26 and 27 touch, though the letters differ in length.
        int relation;
    } pairs[] = {{"", 0},        {"B7", 0},      {"B7:B7", 0},   {"B7:B8", 1},   {"B8:B7", 1},   {"B7:C7", 2},
                 {"C7:B7", 2},   {"B7:C8", 3},   {"B7:E7", 4},   {"B7:B9", 5},   {"Z1:AA1", 2}};
    for (const auto& p : pairs)
        EXPECT_EQ(ClassifyCellPair(QString::fromLatin1(p.pair)), p.relation) << p.pair;

    // The result runs from the first corner of the left range to the last corner of the right one,
    // so the inner corner B1 drops out.
    EXPECT_EQ(JoinRangeCorners(u"A1:B1", u"C1"), "A1:C1");
    EXPECT_EQ(JoinRangeCorners(u"A1", u"B3:C4"), "A1:C4");
    EXPECT_EQ(JoinRangeCorners(u"", u"C1"), "C1");
    EXPECT_EQ(JoinRangeCorners(u"A1", u""), "A1");

    THookScope<IPrinterCount> printers([] { return 0; });
    TOleSheet sheet;
    // Ranges wider than one column are kept, each with its closing semicolon; E5 and B2:B9 lie in
    // one column and go.
    EXPECT_EQ(sheet.MultiColumnRanges(u"A1:C1;E5;B2:B9;D4:F9;"), "A1:C1;D4:F9;");
    EXPECT_EQ(sheet.MultiColumnRanges(u"E5;B2:B9;"), "");
    EXPECT_EQ(sheet.LastRangeOfList(u"A1:C1;E5").toString(), "E5");
    // The head keeps its semicolon, so head and last range put together give the list again.
    EXPECT_EQ(sheet.RangeListHead(u"A1:C1;E5").toString(), "A1:C1;");
    EXPECT_EQ(sheet.LastRangeOfList(u"A1:C1").toString(), "A1:C1");
    EXPECT_EQ(sheet.RangeListHead(u"A1:C1").toString(), "");
}

namespace {

struct TSelectCase {
    const char* what;
    std::function<void(TOleSheet&)> steps;
    // Rows and columns here count from 1, with 0 for nothing selected. rememberedRow counts from 0
    // and rememberedColumn from 1, so cell (5, 3) is remembered as 4 and 3.
    int row1, col1, row2, col2;
    bool rowRemembered, columnRemembered;
    int rememberedRow, rememberedColumn;
    const char* error;
};

}  // namespace

TEST(SheetAddresses, CurrentRangeAndRememberedCell)
{
    THookScope<IPrinterCount> printers([] { return 1; });
    const TSelectCase cases[] = {
        {"one cell", [](TOleSheet& s) { s.SelectRange(5, 3, 5, 3); }, 5, 3, 5, 3, true, true, 4, 3, nullptr},
        {"a row after the cell",
         [](TOleSheet& s) {
             s.SelectRange(5, 3, 5, 3);
             // SelectRow counts from 0: 9 gives row 10. The column remembered from the cell before
             // it stays 3.
             s.SelectRow(9);
         },
         10, 3, 10, 3, true, true, 9, 3, nullptr},
        {"a rectangle remembers nothing", [](TOleSheet& s) { s.SelectRange(2, 2, 4, 5); }, 2, 2, 4, 5, false, false,
         0, 0, nullptr},
        {"one row wide", [](TOleSheet& s) { s.SelectRange(7, 2, 7, 4); }, 7, 2, 7, 4, true, false, 6, 0, nullptr},
        {"a column alone selects no cell",
         [](TOleSheet& s) {
             s.SelectRange(2, 2, 4, 5);
             // Both columns become 8 while rows 2 to 4 stay, since the rectangle left no row
             // remembered.
             s.SelectColumn(8);
         },
         2, 8, 4, 8, false, true, 0, 8, nullptr},
        {"the final cell: column then row",
         [](TOleSheet& s) {
             s.SelectRange(2, 2, 4, 5);
             s.SelectColumn(1);
             s.SelectRow(0);
         },
         1, 1, 1, 1, true, true, 0, 1, nullptr},
        {"a row beyond the sheet", [](TOleSheet& s) { s.SelectRange(1, 1, 1048577, 1); }, 0, 0, 0, 0, false, false,
         0, 0, "Количество строк должно быть меньше или равно 1048576"},
        {"a column before the sheet", [](TOleSheet& s) { s.SelectRange(1, 0, 1, 1); }, 0, 0, 0, 0, false, false, 0,
         0, "Неверный номер колонки (0)"},
        {"the remembered cell is checked",
         [](TOleSheet& s) {
             s.SelectRange(1, 1, 1, 1);
             // From 0 this is one past the last row, 1048575. The fields already hold the new row
             // when the error comes, unlike the refused SelectRange above, which leaves zeros.
             s.SelectRow(1048576);
         },
         1048577, 1, 1048577, 1, true, true, 1048576, 1, "Количество строк должно быть меньше или равно 1048576"},
    };
    for (const TSelectCase& c : cases) {
        SCOPED_TRACE(c.what);
        TOleSheet sheet;
        QString error;
        try {
            c.steps(sheet);
        } catch (const Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, c.error ? QString::fromUtf8(c.error) : QString());
        // The outer parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        EXPECT_EQ((std::array{sheet.Row1, sheet.Col1, sheet.Row2, sheet.Col2}),
                  (std::array{c.row1, c.col1, c.row2, c.col2}));
        EXPECT_EQ(sheet.RowRemembered, c.rowRemembered);
        EXPECT_EQ(sheet.ColumnRemembered, c.columnRemembered);
        EXPECT_EQ(sheet.RememberedRow, c.rememberedRow);
        EXPECT_EQ(sheet.RememberedColumn, c.rememberedColumn);
    }
}
