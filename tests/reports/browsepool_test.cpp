// The browse row pool over a source in memory: rows filled around the
// cursor, the pool grown and packed, records of every key size, the cursor
// kept on its records, refused records skipped, and each broken invariant
// reported with its module and line.
#include "BrowseTestSource.h"
#include "ReportTestUtil.h"

#include <functional>
#include <numeric>

namespace {

using BrowsePoolTest = ReportFixture;

// 18 pixels a row + 2 paddings + 1 line: 21 pixels a row.
constexpr int RowStep = 21;

// Both ends are included: Range(46, 55) holds ten ids. The end must not lie more than one below
// the start, or the size would turn negative before the cast.
std::vector<int> Range(int from, int to)
{
    std::vector<int> ids(static_cast<size_t>(to - from + 1));
    std::iota(ids.begin(), ids.end(), from);
    return ids;
}

// Sets the window height and the source's position, then has the engine decide whether there is
// anything to show, since Fill adds no rows while efEmpty is set. CheckEmpty leaves the cursor
// where it was, so a Fill after this starts from the given record. No rows are added or removed
// here.
void Place(TTestBrowseSource& s, int height, int cursor)
{
    s.Engine.Height = height;
    s.Cursor = s.Saved = cursor;
    s.Engine.CheckEmpty();
}

// The whole text of the box is compared, so the numbers in the cases below must equal those the
// engine puts into its reports.
QString PoolBox(int line)
{
    return QStringLiteral("Module: ..\\reports\\BRPOOL\nLine: ") + QString::number(line);
}

TEST_F(BrowsePoolTest, EdgeCases)
{
    struct Case {
        const char* name;
        std::function<void(BrowsePoolTest&)> run;
    };
    // Each case makes its own source and engine, so no rows or flags pass from one to the next.
    // Fill(0) puts the cursor's record at the top of the window, while Fill(-1) puts rows above it
    // too.
    const Case cases[] = {
        {"fill centres the cursor and keeps every cell", [](BrowsePoolTest&) {
             TTestBrowseSource s(100);
             Place(s, 10 * RowStep, 50);
             // The area is 210 pixels and half of it 105: records 50 back to 46 take 5 * 21 = 105,
             // then 51 to 55 fill the rest.
             s.Engine.Fill(-1);
             // Rows above until they fill half the area, then rows below; the
             // cursor ends on the last row added.
             EXPECT_EQ(s.RowIds(), Range(46, 55));
             EXPECT_EQ(s.Engine.CursorRow, 9);
             EXPECT_EQ(s.Cursor, 55);
             EXPECT_TRUE(s.Engine.Flags & efReachesBottom);
             EXPECT_FALSE(s.Engine.Flags & efLastRowCut);
             EXPECT_EQ(s.Engine.PageRows, 10);
             EXPECT_EQ(s.Engine.RowsHeight, 10 * RowStep);
             for (int row = 0; row < 10; ++row)
                 for (const auto& cell : s.Engine.MainLayout->Cells) {
                     // The full content size is copied, not just the text up to its end, so the
                     // bytes after the text are compared as well.
                     const QByteArray kept(reinterpret_cast<const char*>(s.Engine.CellContent(row, *cell)),
                                           TTestBrowseSource::ContentSize);
                     EXPECT_EQ(kept, TTestBrowseSource::CellText(46 + row, cell->FirstColumn));
                 }
             // Records learned their rows; the pool holds no more than it must.
             EXPECT_EQ(s.Engine.PoolUsed, 10);
             // A record here takes 2 + 8 + 3 * 12 = 46 bytes, so ten of them need 460 and fit one
             // block of 2048.
             EXPECT_EQ(s.Engine.Pool.Bytes(), 2048);
         }},
        {"fill at the ends marks the first and last records", [](BrowsePoolTest&) {
             // Only two records lie above the cursor, so the rows that find no place above are
             // added below, down to record 9.
             TTestBrowseSource s(100);
             Place(s, 10 * RowStep, 2);
             s.Engine.Fill(-1);
             EXPECT_EQ(s.RowIds(), Range(0, 9));
             EXPECT_TRUE(s.Engine.Rows[0].Flags & efAtBeginning);
             Place(s, 10 * RowStep, 98);
             // The engine is used a second time, so the end marks of the first fill are cleared by
             // hand before the next one. From 98 only record 99 is left below, and the fill goes
             // on above to 90.
             s.Engine.Flags &= ~(efAtBeginning | efAtEnd);
             s.Engine.Fill(-1);
             EXPECT_EQ(s.RowIds(), Range(90, 99));
             EXPECT_TRUE(s.Engine.Rows[9].Flags & efAtEnd);
         }},
        {"a source that fits shows all its rows", [](BrowsePoolTest&) {
             TTestBrowseSource s(3);
             Place(s, 10 * RowStep, 1);
             s.Engine.Fill(-1);
             EXPECT_EQ(s.RowIds(), Range(0, 2));
             // Three rows take 63 of the 210 pixels, so the rows end above the bottom of the
             // window and the flag stays off.
             EXPECT_FALSE(s.Engine.Flags & efReachesBottom);
             EXPECT_EQ(s.Engine.RowsHeight, 3 * RowStep);
         }},
        {"a cut last row and a row taller than the window", [](BrowsePoolTest&) {
             TTestBrowseSource s(100);
             // 115 pixels hold five whole rows in 105; the sixth starts at 105 and is cut.
             // PageRows counts the whole rows, StartedRows the cut one too.
             Place(s, 5 * RowStep + 10, 0);
             s.Engine.Fill(0);
             EXPECT_EQ(s.RowIds(), Range(0, 5));
             EXPECT_TRUE(s.Engine.Flags & efLastRowCut);
             EXPECT_EQ(s.Engine.PageRows, 5);
             EXPECT_EQ(s.Engine.StartedRows, 6);
             // A record of 500 pixels in a window of 100: it is the only row and is cut, yet a
             // page still counts as one row, so paging can move on.
             s.Heights[40] = 500;
             Place(s, 100, 40);
             s.Engine.Fill(-1);
             EXPECT_EQ(s.RowIds(), std::vector<int>{40});
             EXPECT_EQ(s.Engine.PageRows, 1);  // at least one
             EXPECT_TRUE(s.Engine.Flags & efLastRowCut);
         }},
        {"the pool emptied and grown again", [](BrowsePoolTest&) {
             TTestBrowseSource s(100);
             // A window lower than one row still gets a row, which leaves a single record in the
             // pool.
             Place(s, 10, 7);
             s.Engine.Fill(0);
             ASSERT_EQ(s.Engine.RowCount(), 1);
             EXPECT_EQ(s.Engine.Pool.Bytes(), 2048);
             // Removing the last record gives its block back and leaves the free list empty, with
             // -1 as its head. The cursor stays on record 7, so the next fill starts there again.
             s.Engine.RemoveRow(0);
             EXPECT_EQ(s.Engine.Pool.Bytes(), 0);
             EXPECT_EQ(s.Engine.PoolUsed, 0);
             EXPECT_EQ(s.Engine.FreeHead, -1);
             s.Engine.Fill(0);
             EXPECT_EQ(s.RowIds(), std::vector<int>{7});
             EXPECT_EQ(s.Engine.Pool.Bytes(), 2048);
         }},
        {"records packed when the pool shrinks", [](BrowsePoolTest&) {
             // 2 + 8 + 48 * 12 = 586 bytes: three records to a block.
             TTestBrowseSource s(100, 48);
             ASSERT_EQ(s.Engine.Pool.ItemSize(), 586);
             Place(s, 9 * RowStep, 0);
             s.Engine.Fill(0);
             ASSERT_EQ(s.Engine.RowCount(), 9);
             // Nine records at three to a block take three blocks of 2048.
             EXPECT_EQ(s.Engine.Pool.Bytes(), 6144);
             for (int i = 0; i < 6; ++i)
                 s.Engine.RemoveRow(0);  // the first records go: the last ones move down
             EXPECT_EQ(s.Engine.Pool.Bytes(), 2048);
             EXPECT_EQ(s.RowIds(), Range(6, 8));
             for (int row = 0; row < 3; ++row) {
                 // An offset below 2048 shows that the row was pointed at its record's new place
                 // in the one block left.
                 EXPECT_LT(s.Engine.Rows[size_t(row)].RecordOffset, 2048);
                 // The last column lies at the far end of the record, from byte 2 + 8 + 47 * 12 =
                 // 574, so a move that copied too little would show here.
                 const TBrowseColumn& last = *s.Engine.MainLayout->Cells.back();
                 EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(s.Engine.CellContent(row, last))),
                           "r" + QByteArray::number(6 + row) + "c47");
             }
         }},
        {"a new column empties the pool and sizes its records", [](BrowsePoolTest&) {
             TTestBrowseSource s(100);
             Place(s, 5 * RowStep, 10);
             s.Engine.Fill(0);
             const int32_t before = s.Engine.Pool.ItemSize();
             // Records already filled have no room for the new cell, so the rows and the pool are
             // dropped and the record size grows by one content, from 46 to 58 bytes.
             s.AddMainColumn(3);
             EXPECT_EQ(s.Engine.RowCount(), 0);
             EXPECT_EQ(s.Engine.PoolUsed, 0);
             EXPECT_EQ(s.Engine.Pool.Bytes(), 0);
             EXPECT_TRUE(s.Engine.Flags & efColumnsChanged);
             EXPECT_EQ(s.Engine.Pool.ItemSize(), before + TTestBrowseSource::ContentSize);
             // The first fill moved the cursor, so it is set to 10 again; the new column then has
             // its content in row 0.
             Place(s, 5 * RowStep, 10);
             s.Engine.Fill(0);
             const TBrowseColumn& added = *s.Engine.MainLayout->Cells.back();
             EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(s.Engine.CellContent(0, added))), "r10c3");
         }},
        {"the cursor after its row is removed", [](BrowsePoolTest&) {
             TTestBrowseSource s(100);
             Place(s, 5 * RowStep, 20);
             s.Engine.Fill(0);
             ASSERT_EQ(s.RowIds(), Range(20, 24));
             s.Engine.SeekRow(2, false);
             EXPECT_EQ(s.Cursor, 22);
             // Record 23 moves up into row 2, so the cursor changes its record while its row
             // number stays the same.
             s.Engine.RemoveRow(2);  // the next record
             EXPECT_EQ(s.Cursor, 23);
             EXPECT_EQ(s.Engine.CursorRow, 2);
             EXPECT_EQ(s.RowIds(), (std::vector<int>{20, 21, 23, 24}));
             // Row -1 means the last row, in SeekRow as in RemoveRow.
             s.Engine.SeekRow(-1, false);
             s.Engine.RemoveRow(-1);  // the last row: the previous record
             EXPECT_EQ(s.Cursor, 23);
             EXPECT_EQ(s.Engine.CursorRow, 2);
         }},
        {"refused records are skipped", [](BrowsePoolTest&) {
             TTestBrowseSource s(100);
             s.Refused = {3, 4, 8};
             Place(s, 6 * RowStep, 0);
             s.Engine.Fill(0);
             EXPECT_EQ(s.RowIds(), (std::vector<int>{0, 1, 2, 5, 6, 7}));
             // The step down from 7 passes over the refused 8 and adds 9.
             EXPECT_TRUE(s.Engine.AddRow(1));
             EXPECT_EQ(s.RowIds().back(), 9);
             // A refusal with no end: the step fails, the cursor stays.
             TTestBrowseSource tail(10);
             tail.Refused = {7, 8, 9};
             tail.Engine.Height = 100;
             tail.Cursor = tail.Saved = 6;
             tail.Engine.SeekLast();
             EXPECT_EQ(tail.Cursor, 6);
         }},
        {"a refused first record means empty", [](BrowsePoolTest&) {
             TTestBrowseSource s(100);
             // The first record alone decides: with it refused the source counts as empty although
             // 99 others could be shown.
             s.Refused = {0};
             Place(s, 10 * RowStep, 30);
             EXPECT_TRUE(s.Engine.CheckEmpty());
             EXPECT_TRUE(s.Engine.Flags & efEmpty);
             EXPECT_EQ(s.Cursor, 30);  // put back
             s.Engine.Fill(-1);
             EXPECT_EQ(s.Engine.RowCount(), 0);
             TTestBrowseSource none(0);
             EXPECT_TRUE(none.Engine.CheckEmpty());
             s.Refused.clear();
             // The flag is worked out anew on each call, so the source is no longer empty once the
             // refusal is lifted.
             EXPECT_FALSE(s.Engine.CheckEmpty());
         }},
        {"the selected record is the current row", [](BrowsePoolTest&) {
             TTestBrowseSource s(100);
             s.Selected = 12;
             Place(s, 5 * RowStep, 12);
             s.Engine.Fill(-1);
             ASSERT_EQ(s.RowIds(), Range(10, 14));
             EXPECT_EQ(s.Engine.CurrentRow, 2);
             EXPECT_TRUE(s.Engine.Flags & efCurrentRow);
             // Removing a row above the current one moves its index from 2 to 1, with record 12
             // still current. Removing that row itself, next, leaves no current row.
             s.Engine.RemoveRow(0);
             EXPECT_EQ(s.Engine.CurrentRow, 1);
             s.Engine.RemoveRow(1);
             EXPECT_FALSE(s.Engine.Flags & efCurrentRow);
         }},
        {"fill to the bottom after the window grew", [](BrowsePoolTest&) {
             TTestBrowseSource s(100);
             Place(s, 3 * RowStep, 95);
             s.Engine.Fill(0);
             ASSERT_EQ(s.RowIds(), Range(95, 97));
             s.Engine.Height = 8 * RowStep;
             // The height is set directly, so the rows are laid out again before FillToBottom
             // works with them.
             s.Engine.LayoutRows(false, false);
             // Records 98 and 99 are added below; the window still has room for three rows, which
             // come from above: 94, 93 and 92.
             EXPECT_TRUE(s.Engine.FillToBottom());  // the end stops it below
             EXPECT_EQ(s.RowIds(), Range(92, 99));
             s.Engine.Height = 4 * RowStep;
             s.Engine.LayoutRows(false, false);
             EXPECT_FALSE(s.Engine.FillToBottom());
             EXPECT_EQ(s.RowIds(), Range(92, 95));  // rows below the area go
         }},
        {"row at a point", [](BrowsePoolTest&) {
             TTestBrowseSource s(100);
             Place(s, 5 * RowStep, 0);
             s.Engine.Fill(0);
             EXPECT_EQ(s.Engine.RowAt(-5), 0);
             EXPECT_EQ(s.Engine.RowAt(0), 0);
             // Row 0 answers for pixels 0 to 19. Pixel 20 already belongs to row 1, and points
             // outside the rows give the nearest one, the first or the last.
             EXPECT_EQ(s.Engine.RowAt(RowStep - 2), 0);
             EXPECT_EQ(s.Engine.RowAt(RowStep - 1), 1);  // the line above row 1
             EXPECT_EQ(s.Engine.RowAt(RowStep), 1);
             EXPECT_EQ(s.Engine.RowAt(1000), 4);
         }},
        {"the header above marked rows in flow", [](BrowsePoolTest&) {
             TTestBrowseSource s(100);
             s.Engine.FixedHeader = 30;
             Place(s, 5 * RowStep + 30, 0);
             s.Engine.Fill(0);
             EXPECT_EQ(s.Engine.Rows[0].Top, 30);
             EXPECT_EQ(s.Engine.RowCount(), 5);
             // In this mode the layout keeps no space for the header above the rows, so the first
             // row moves from 30 to 0 without a new fill.
             s.HeaderMode = 1;
             s.Engine.LayoutRows(false, false);
             EXPECT_EQ(s.Engine.Rows[0].Top, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run(*this);
        EXPECT_TRUE(boxes.empty());
        // Clears what a failed case left, so that its box is not counted against the next one.
        boxes.clear();
    }
}

TEST_F(BrowsePoolTest, RecordOffsetsByKeySize)
{
    struct Case {
        int keySize;
        int32_t firstContent;
    };
    // Contents start after the 2 bytes of the row number and the key, but never before byte 4.
    // Keys of 0, 1 and 2 bytes all give 4; a key of 3 gives 5, so offsets are not rounded to even
    // ones.
    const Case cases[] = {{0, 4}, {1, 4}, {2, 4}, {3, 5}, {8, 10}, {12, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keySize);
        TTestBrowseSource s(50, 2, c.keySize);
        // A source without a key size must also give no key, or the engine reports it, as the last
        // check of the next test shows.
        s.NoKey = c.keySize == 0;
        EXPECT_EQ(s.Engine.MainLayout->Cells[0]->ContentOffset, c.firstContent);
        EXPECT_EQ(s.Engine.MainLayout->Cells[1]->ContentOffset, c.firstContent + TTestBrowseSource::ContentSize);
        EXPECT_EQ(s.Engine.Pool.ItemSize(), c.firstContent + 2 * TTestBrowseSource::ContentSize);
        Place(s, 4 * RowStep, 30);
        s.Engine.Fill(0);
        ASSERT_EQ(s.Engine.RowCount(), 4);
        for (int row = 0; row < 4; ++row) {
            const uint8_t* record = s.Engine.RowRecord(row);
            int16_t owner = -1;
            // Copied and not read through a pointer: with a key of 3 a record takes 5 + 2 * 12 =
            // 29 bytes, so the second one starts at an odd address.
            std::memcpy(&owner, record, 2);
            EXPECT_EQ(owner, row);
            // The key is the source's block as far as it goes.
            const int64_t id = 30 + row;
            // Compares at most the 8 bytes of the id; for a key of 12 the remaining 4 are not
            // looked at, and for a key of 0 there is nothing to compare.
            EXPECT_EQ(std::memcmp(record + 2, &id, size_t(std::min(c.keySize, 8))), 0);
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(record + c.firstContent + TTestBrowseSource::ContentSize)),
                      "r" + QByteArray::number(30 + row) + "c1");
        }
        EXPECT_TRUE(boxes.empty());
    }
}

// Each case breaks one thing in a filled engine, then makes the call that meets it. Exactly one
// box must appear, and the engine must still come to a usable result.
TEST_F(BrowsePoolTest, BrokenInvariantsAreReportedAndWorkGoesOn)
{
    struct Case {
        int line;
        std::function<void(TTestBrowseSource&)> breakIt;
        std::function<void(TTestBrowseSource&)> act;
    };
    const Case cases[] = {
        {196, [](TTestBrowseSource& s) { s.Engine.Pool.MaxBytes = 0; },
         [](TTestBrowseSource& s) {
             s.Engine.Fill(0);
             EXPECT_EQ(s.Engine.RowCount(), 0);
         }},
        {216, [](TTestBrowseSource& s) { s.Engine.PoolUsed = 0; },
         [](TTestBrowseSource& s) { s.Engine.RemoveRow(0); }},
        {218,
         [](TTestBrowseSource& s) {
             // Row 0's record now names row 3 as its owner, so RemoveRow finds that the two
             // disagree and does not free the record.
             const int16_t stranger = 3;
             std::memcpy(s.Engine.Pool.Base() + s.Engine.Rows[0].RecordOffset, &stranger, 2);
         },
         [](TTestBrowseSource& s) {
             const int used = s.Engine.PoolUsed;
             s.Engine.RemoveRow(0);
             EXPECT_EQ(s.Engine.PoolUsed, used);  // the record is left alone
         }},
        {457, [](TTestBrowseSource& s) { s.NoKey = true; },
         [](TTestBrowseSource& s) { EXPECT_TRUE(s.Engine.AddRow(1)); }},
        {620, [](TTestBrowseSource& s) { s.BrokenSteps = {11}; },
         [](TTestBrowseSource& s) {
             // The fill left the cursor on the last row, record 14. The step to 11 goes wrong in
             // the source, yet the engine still ends on row 1.
             s.Engine.SeekRow(1, true);  // from record 14 back to 11
             EXPECT_EQ(s.Engine.CursorRow, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        boxes.clear();
        TTestBrowseSource s(100);
        Place(s, 5 * RowStep, 10);
        // The pool limit has to be broken before any record exists: after a fill the pool would
        // already have its block.
        if (c.line != 196)
            s.Engine.Fill(0);
        c.breakIt(s);
        c.act(s);
        // An ASSERT, as the box is read by its index right after.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption, "Browsew internal error");
        EXPECT_EQ(boxes[0].Text, PoolBox(c.line));
    }
    // A source without a key size that gives a key.
    boxes.clear();
    // The opposite mismatch to the NoKey case above: the key size is 0 but a key comes. All five
    // rows are still added, and only the first box is compared, whatever their number.
    TTestBrowseSource s(100, 3, 0);
    Place(s, 5 * RowStep, 10);
    s.Engine.Fill(0);
    EXPECT_EQ(s.Engine.RowCount(), 5);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].Text, PoolBox(463));
}

}  // namespace
