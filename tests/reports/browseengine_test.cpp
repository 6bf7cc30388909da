// The browse engine's columns, scrolling, keys and clicks over 10,000
// records in memory, without a window.
#include "BrowseTestSource.h"
#include "ReportTestUtil.h"

namespace {

std::vector<int> EngineRange(int from, int to)
{
    std::vector<int> ids;
    for (int i = from; i <= to; ++i)
        ids.push_back(i);
    return ids;
}

constexpr int EngineRowStep = 21;

class BrowseEngineTest : public ReportFixture {
protected:
    BrowseEngineTest() : s(10000, 8)
    {
        s.Selected = 0;
        s.AddTotalLayout();
        s.Engine.Flags &= ~efFitFirstResize;
        s.Engine.Resize(300, 10 * EngineRowStep + 10);  // ten whole rows and a cut one
    }
    int First() const { return s.RowIds().front(); }
    int CurrentId() const { return s.RowIds()[size_t(s.Engine.CurrentRow)]; }
    TTestBrowseSource s;
};

TEST_F(BrowseEngineTest, ColumnsAreLaidOutAndFitTheWidth)
{
    // 60 + 2 paddings + a line: 63 a column.
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(s.Engine.MainLayout->Cells[size_t(c)]->X, 63 * c);
    EXPECT_EQ(s.Engine.LastFirstColumn, 4);  // columns 4..7 fit 300 pixels
    EXPECT_EQ(s.Total->Cells[1]->X, 126);
    EXPECT_EQ(s.Total->Cells[1]->Width, 62 + 63);
    EXPECT_EQ(s.RowIds(), EngineRange(0, 10));
}

TEST_F(BrowseEngineTest, ScrollsByLinesPagesAndThumbBothWays)
{
    struct Case {
        int code, position;
        int first;  // record of the first row after it
    };
    const Case cases[] = {
        {1, 0, 1},   {1, 0, 2},   {0, 0, 1},   {0, 0, 0},    {0, 0, 0},  // nothing above the first
        {3, 0, 10},  {3, 0, 20},  {2, 0, 10},  {2, 0, 0},    {4, 5000, 5000},
        {4, 0, 0},   {4, 9999, 9990}, {1, 0, 9990}, {3, 0, 9990}, {2, 0, 9980},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.position);
        s.Engine.VScroll(c.code, c.position == 9999 ? s.Engine.ScrollRange : c.position);
        EXPECT_EQ(First(), c.first);
        // At the end a cut row is not added above: the last record closes the rows.
        EXPECT_TRUE((s.Engine.Flags & efReachesBottom) || s.RowIds().back() == 9999);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BrowseEngineTest, KeysMoveTheCurrentCell)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int record, column;
    };
    const Case cases[] = {
        {Qt::Key_Down, {}, 1, 0},          {Qt::Key_Up, {}, 0, 0},
        {Qt::Key_Up, {}, 0, 0},            {Qt::Key_PageDown, {}, 9, 0},
        {Qt::Key_PageDown, {}, 19, 0},     {Qt::Key_Down, {}, 20, 0},
        {Qt::Key_PageUp, {}, 11, 0},       {Qt::Key_PageUp, {}, 1, 0},
        {Qt::Key_Tab, {}, 1, 1},           {Qt::Key_Tab, Qt::ShiftModifier, 1, 0},
        {Qt::Key_End, {}, 1, 7},           {Qt::Key_Home, {}, 1, 0},
        {Qt::Key_Right, {}, 1, 1},         {Qt::Key_End, Qt::ControlModifier, 9999, 1},
        {Qt::Key_Down, {}, 9999, 1},       {Qt::Key_Home, Qt::ControlModifier, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << int(c.mods));
        EXPECT_TRUE(s.Engine.HandleKey(c.key, c.mods));
        EXPECT_EQ(CurrentId(), c.record);
        EXPECT_EQ(s.Selected, c.record);
        EXPECT_EQ(s.Engine.CurrentColumn, c.column);
    }
    EXPECT_FALSE(s.Engine.HandleKey(Qt::Key_A, {}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BrowseEngineTest, TabInATotalLineMovesByCells)
{
    for (int i = 0; i < 9; ++i)
        s.Engine.HandleKey(Qt::Key_Down, {});
    ASSERT_EQ(CurrentId(), 9);  // a total line: cells over two columns
    s.Engine.HandleKey(Qt::Key_Tab, {});
    EXPECT_EQ(s.Engine.CurrentColumn, 2);
    s.Engine.HandleKey(Qt::Key_Tab, {});
    EXPECT_EQ(s.Engine.CurrentColumn, 4);
    s.Engine.HandleKey(Qt::Key_End, {});
    EXPECT_EQ(s.Engine.CurrentColumn, 7);
    s.Engine.HandleKey(Qt::Key_Tab, {});  // the last cell keeps it
    EXPECT_EQ(s.Engine.CurrentColumn, 7);
    s.Engine.HandleKey(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(s.Engine.CurrentColumn, 5);
}

// A total cell reaching out of the window is scrolled in column by column
// before Tab takes the next cell; the same to the left. Columns of 63
// pixels in a window of 300, total cells over (0,1) (2,3) (4,5) (6,7).
TEST_F(BrowseEngineTest, TabInATotalLineScrollsAWideCellIn)
{
    for (int i = 0; i < 9; ++i)
        s.Engine.HandleKey(Qt::Key_Down, {});
    ASSERT_EQ(CurrentId(), 9);
    struct Case {
        Qt::KeyboardModifiers mods;
        int column, first;
    };
    const Case cases[] = {
        {{}, 2, 0},
        {{}, 4, 1},  // the next cell, scrolled into the window
        {{}, 5, 2},  // the rest of the cell first
        {{}, 6, 3},
        {{}, 7, 4},
        {{}, 7, 4},  // the last cell keeps it
        {Qt::ShiftModifier, 5, 4},
        {Qt::ShiftModifier, 3, 3},
        {Qt::ShiftModifier, 2, 2},  // the left part of the cell scrolled in
        {Qt::ShiftModifier, 1, 1},
        {Qt::ShiftModifier, 0, 0},
        {Qt::ShiftModifier, 0, 0},  // the first cell keeps it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "to column " << c.column);
        s.Engine.HandleKey(Qt::Key_Tab, c.mods);
        EXPECT_EQ(s.Engine.CurrentColumn, c.column);
        EXPECT_EQ(s.Engine.FirstColumn, c.first);
        EXPECT_EQ(s.Engine.XOffset, -63 * c.first);
        EXPECT_EQ(CurrentId(), 9);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BrowseEngineTest, ClicksAboveAndBelowTheRows)
{
    s.Engine.ClickAt(70, 3 * EngineRowStep + 5);
    EXPECT_EQ(CurrentId(), 3);
    EXPECT_EQ(s.Engine.CurrentColumn, 1);
    s.Engine.ClickAt(200, 5000);  // below: the row stays, the column follows
    EXPECT_EQ(CurrentId(), 3);
    EXPECT_EQ(s.Engine.CurrentColumn, 3);
    s.Engine.ClickAt(10, 10 * EngineRowStep + 5);  // the cut row: marked and scrolled into view
    EXPECT_EQ(CurrentId(), 10);
    EXPECT_EQ(First(), 1);
    EXPECT_TRUE(boxes.empty());
}

TEST(BrowseEngineEdgeTest, EmptyFittingAndTallSources)
{
    TTestBrowseSource empty(0);
    empty.Engine.Flags &= ~efFitFirstResize;
    empty.Engine.Resize(200, 100);
    EXPECT_TRUE(empty.Engine.Flags & efEmpty);
    EXPECT_EQ(empty.Engine.RowCount(), 0);
    EXPECT_TRUE(empty.Engine.HandleKey(Qt::Key_Down, {}));
    EXPECT_TRUE(empty.Engine.HandleKey(Qt::Key_End, {}));
    EXPECT_EQ(empty.Engine.CurrentColumn, 2);
    empty.Engine.VScroll(3, 0);

    TTestBrowseSource fits(4);
    fits.Engine.Flags &= ~efFitFirstResize;
    fits.Engine.Resize(200, 10 * EngineRowStep);
    EXPECT_EQ(fits.RowIds(), EngineRange(0, 3));
    fits.Engine.VScroll(3, 0);
    EXPECT_EQ(fits.RowIds(), EngineRange(0, 3));

    TTestBrowseSource tall(50);
    tall.Heights = {{0, 500}, {1, 500}, {2, 500}};
    tall.Engine.Flags &= ~efFitFirstResize;
    tall.Engine.Resize(200, 100);
    EXPECT_EQ(tall.RowIds(), std::vector<int>{0});
    tall.Engine.VScroll(3, 0);  // a page down is a line down
    EXPECT_EQ(tall.RowIds(), std::vector<int>{1});
    tall.Engine.VScroll(1, 0);
    EXPECT_EQ(tall.RowIds(), std::vector<int>{2});
}

TEST(BrowseEngineEdgeTest, FirstResizeFitsOnce)
{
    struct TFitting : TTestBrowseSource {
        using TTestBrowseSource::TTestBrowseSource;
    } s(3);
    s.Engine.Resize(500, 500);
    EXPECT_FALSE(s.Engine.Flags & efFitFirstResize);
    s.Engine.Resize(400, 400);
    EXPECT_FALSE(s.Engine.Flags & efFitFirstResize);
}

}  // namespace
