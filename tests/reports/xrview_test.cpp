// The report view's arithmetic: cell contents, total-line spans over the
// visible columns, rules and row heights, the scroll bar over many records
// and the search pattern.
#include "reports/XRGroups.h"
#include "reports/XRHeader.h"
#include "reports/XRView.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A width of 10 gives 3 + 2 * 15 = 33 bytes: room for 15 two-byte characters, one of them the end
// mark, beside the alignment and the flags. The text of 16 characters therefore comes back with
// 14. A width of 0 or less gives the empty size, which still keeps alignment and flags but no
// text.
TEST(XRView, ContentSizeAndBytesRoundTrip)
{
    EXPECT_EQ(ReportContentSize(0), kEmptyCellContent);
    EXPECT_EQ(ReportContentSize(-3), kEmptyCellContent);
    EXPECT_EQ(ReportContentSize(10), 3 + 2 * 15);
    struct TCase {
        int32_t Size;
        QString Text;
        QString Read;
    };
    const std::vector<TCase> cases = {
        {ReportContentSize(10), QStringLiteral("Итого;\nвсего"), QStringLiteral("Итого;\nвсего")},
        {ReportContentSize(10), QStringLiteral("Итого;\nпо группе"), QStringLiteral("Итого;\nпо груп")},
        {kEmptyCellContent, QStringLiteral("длинный"), QString()},
        {3 + 2 * 4, QStringLiteral("абвгдеж"), QStringLiteral("абв")},  // cut, the end mark kept
        {3 + 2 * 4, QStringLiteral("абвг"), QStringLiteral("абв")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        // Filled with 0xEE so that a missing end mark or a byte left unwritten shows up instead of
        // passing as a zero.
        std::vector<uint8_t> bytes(size_t(c.Size), 0xEE);
        TCellFlags flags{};
        IncludeCellFlag(flags, cfThickBottom);
        IncludeCellFlag(flags, cfSideRules);
        PutCellContent(bytes.data(), c.Size, 2, flags, c.Text);
        const TCellContent read = ReadCellContent(bytes.data(), c.Size);
        EXPECT_EQ(read.Alignment, 2);
        EXPECT_EQ(read.Flags, flags);
        EXPECT_EQ(read.Text, c.Read);
    }
}

// Builds one header item with its column per index and a total line to which a test adds items.
// Columns must be hidden before Spans is called, since it collects the visible ones at that
// moment.
class TSpanFixture {
public:
    TSpanFixture(int count) : root(nullptr, &columns, nullptr)
    {
        root.AddItem();
        for (int i = 0; i < count; ++i) {
            TXRHeaderItem* item = root.First()->AddSubItem();
            item->Name = QStringLiteral("C%1").arg(i);
            item->GetColumn();
        }
    }
    // The total line is emptied first because its items refer to the columns, then the header, and
    // last the columns it was built over.
    ~TSpanFixture()
    {
        line.Clear();
        root.Clear();
        columns.Clear();
    }
    void Hide(int i) { columns.GetItem(i)->HeaderItem->Hidden = true; }
    // A negative last passes no end column, and the item then covers the first one alone.
    TXRTotalItem* Item(int first, int last)
    {
        return line.AddItem(columns.GetItem(first), last >= 0 ? columns.GetItem(last) : nullptr);
    }
    std::vector<TXRColumn*> Visible() const
    {
        std::vector<TXRColumn*> v;
        for (int i = 0; i < columns.Count(); ++i)
            if (!columns.GetItem(i)->IsHidden())
                v.push_back(columns.GetItem(i));
        return v;
    }
    // "first-last:item index" per cell, "-" for a filler.
    QStringList Spans()
    {
        // The first two numbers are positions among the visible columns, not column indexes; the
        // third is the item's index in the line.
        QStringList out;
        for (const TTotalCellSpan& s : TotalLineSpans(line, Visible()))
            out << QStringLiteral("%1-%2:%3").arg(s.First).arg(s.Last).arg(s.Item ? QString::number(s.Item->Index()) : "-");
        return out;
    }
    TXRColumns columns;
    TXRHeaderLevel root;
    TXRTotalLine line{nullptr};
};

TEST(XRView, TotalLineSpansCoverTheVisibleColumns)
{
    {
        SCOPED_TRACE("a hidden first column: the item starts at the first visible one");
        // Columns 1, 2 and 3 remain, at positions 0, 1 and 2. Item 0 over columns 0 and 1 keeps
        // position 0, column 2 has no item and gets a filler, and item 1 lands at position 2.
        TSpanFixture f(4);
        f.Hide(0);
        f.Item(0, 1);
        f.Item(3, -1);
        EXPECT_EQ(f.Spans(), (QStringList{"0-0:0", "1-1:-", "2-2:1"}));
    }
    {
        SCOPED_TRACE("an item whose columns are all hidden is left out");
        TSpanFixture f(5);
        f.Hide(1);
        f.Hide(2);
        f.Item(0, -1);
        f.Item(1, 2);
        f.Item(4, -1);
        EXPECT_EQ(f.Spans(), (QStringList{"0-0:0", "1-1:-", "2-2:2"}));
    }
    {
        SCOPED_TRACE("a hidden last column ends the span at the visible one before it");
        TSpanFixture f(4);
        f.Hide(2);
        f.Item(1, 2);
        EXPECT_EQ(f.Spans(), (QStringList{"0-0:-", "1-1:0", "2-2:-"}));
    }
    {
        SCOPED_TRACE("no items: one filler per column");
        TSpanFixture f(3);
        EXPECT_EQ(f.Spans(), (QStringList{"0-0:-", "1-1:-", "2-2:-"}));
    }
}

// A thick rule adds what it takes beyond the padding, 2 - 1 = 1 pixel, so one gives 11 and two
// give 12, while a thin rule fits into the padding. With both flags set for the top, thin wins.
// Rules that come from the row's place, not from flags, leave the height alone. The last two cases
// differ only in printing, which drops the thin top rule there.
TEST(XRView, RulesAndRowHeightsByFlags)
{
    struct TCase {
        std::vector<int> Flags;
        bool FirstRow, LastRow, TotalLine, BottomLine, Printing;
        int Top, Bottom;
        int Height;  // line height 10, padding 1, thin 1, thick 2
    };
    const std::vector<TCase> cases = {
        {{}, false, false, false, true, false, rkNone, rkNone, 10},
        {{cfThinTop}, false, false, false, true, false, rkThin, rkNone, 10},
        {{cfThinBottom}, false, false, false, true, false, rkNone, rkThin, 10},
        {{cfThickTop}, false, false, false, true, false, rkThick, rkNone, 11},
        {{cfThickBottom}, false, false, false, true, false, rkNone, rkThick, 11},
        {{cfThickTop, cfThickBottom}, false, false, true, true, true, rkThick, rkThick, 12},
        {{cfThinTop, cfThickTop}, false, false, false, true, false, rkThin, rkNone, 10},
        {{cfSideRules}, false, false, false, true, false, rkNone, rkNone, 10},
        {{}, true, true, false, true, false, rkThin, rkThin, 10},
        {{}, true, true, true, true, false, rkThick, rkNone, 10},
        {{cfThinTop}, true, false, true, false, true, rkNone, rkNone, 10},
        {{cfThinTop}, true, false, true, false, false, rkThin, rkNone, 10},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const TCase& c = cases[i];
        TCellFlags flags{};
        for (int f : c.Flags)
            IncludeCellFlag(flags, f);
        const TCellRules r = CellRules(flags, c.FirstRow, c.LastRow, c.TotalLine, c.BottomLine, c.Printing);
        EXPECT_EQ(r.Top, c.Top);
        EXPECT_EQ(r.Bottom, c.Bottom);
        EXPECT_EQ(ReportRowHeight(0, 10, flags, 1, 2, 1), c.Height);
    }
    // A measured height wins over the line height; rules never take room below 0.
    TCellFlags thick{};
    IncludeCellFlag(thick, cfThickTop);
    EXPECT_EQ(ReportRowHeight(33, 10, thick, 1, 2, 1), 34);
    EXPECT_EQ(ReportRowHeight(33, 10, thick, 1, 2, 5), 33);
}

// Range and position share one int32, the range in the high 16 bits and the position in the low
// 16, so a million records have to be divided by a step. With 40 rows the step of 999 gives a
// range of 999960 / 999 = 1000. Dragging is therefore coarse: record 500000 shows at 500, which
// leads back to record 499500.
TEST(XRView, ScrollBarOverAMillionRecords)
{
    const int32_t records = 1000000;
    const int pageRows = 40;
    EXPECT_EQ(ReportScrollStep(records, pageRows), 999);
    // The last record on the last row puts record 999960 at the top, so the position equals the
    // range.
    const int32_t atEnd = ReportScrollPosition(records, pageRows, records - 1, pageRows - 1);
    EXPECT_EQ(atEnd >> 16, (records - pageRows) / 999);
    EXPECT_EQ(atEnd & 0xFFFF, (records - pageRows) / 999);
    const int32_t middle = ReportScrollPosition(records, pageRows, 500000, 0);
    EXPECT_EQ(middle & 0xFFFF, 500000 / 999);
    EXPECT_EQ(ReportScrollTarget(records, pageRows, 500), 500 * 999);
    EXPECT_LT(ReportScrollTarget(records, pageRows, 0xFFFF), records);
    // Fewer records than rows: no range, position 0.
    EXPECT_EQ(ReportScrollPosition(10, 40, 5, 5), 0);
    EXPECT_EQ(ReportScrollStep(10, 40), 1);
}

TEST(XRView, FindPatternDropsBlanksAndIsCut)
{
    EXPECT_EQ(ReportFindPattern(QStringLiteral(" и то го ")), QStringLiteral("ИТОГО"));
    EXPECT_EQ(ReportFindPattern(QStringLiteral("   ")), QString());
    const QString longText = QString(40, QLatin1Char('a'));
    EXPECT_EQ(ReportFindPattern(longText).size(), 30);
    // Blanks are dropped from the cell too and its letters raised, so a pattern can run across two
    // words.
    EXPECT_TRUE(ReportCellMatches(QStringLiteral("Итого по группе"), QStringLiteral("ПОГРУП")));
    // This needs a rule of its own, as QString finds an empty string in any text.
    EXPECT_FALSE(ReportCellMatches(QStringLiteral("Итого"), QString()));
    // Only the first 2048 characters without blanks are compared.
    EXPECT_FALSE(ReportCellMatches(QString(2048, QLatin1Char('x')) + QStringLiteral("Y"), QStringLiteral("Y")));
}

}  // namespace
