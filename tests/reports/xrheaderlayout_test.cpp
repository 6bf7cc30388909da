// Laying out and painting a report's heading tree over a measuring canvas
// whose character widths the cases choose.
#include "reports/XRHeader.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {

// Every character of font f is Widths[f] wide (5 unless given); a line is 10 high.
class TFakeCanvas : public IHeaderPainter {
public:
    // Switches between the paper and screen rules; set it before Layout, which sizes the two
    // differently.
    bool Printer = false;
    std::map<int, int> Widths;
    // Every font selected, in order, so a case can prove that a font was or was not used.
    std::vector<int> Fonts;
    QRect Clip{0, 0, 1000, 1000};
    struct TText {
        QRect Rect;
        QString Text;
        int Flags;
    };
    std::vector<TText> Texts;
    std::vector<QRect> Rules;
    // Areas passed to RestrictTo, in order. A null rectangle lifts the restriction and is logged
    // as well.
    std::vector<QRect> Restricted;
    int Frames = 0;

    bool PrinterMode() const override { return Printer; }
    void SelectFont(int fontType) override
    {
        m_font = fontType;
        Fonts.push_back(fontType);
    }
    // Depends on the last SelectFont. Looking with count first keeps operator[] from adding a zero
    // width for an unknown font.
    int CharWidth() override { return Widths.count(m_font) ? Widths[m_font] : 5; }
    // Never wraps: the text comes back unchanged as one line, so a caption's measured size follows
    // from its characters alone.
    int WrapText(int, const QString& text, QString& out, bool) override
    {
        out = text;
        return 1;
    }
    int MeasureText(const QString& text, int, int* width, int* height) override
    {
        const QStringList lines = text.split(QLatin1Char('\n'));
        qsizetype longest = 0;
        for (const QString& l : lines)
            longest = std::max(longest, l.size());
        if (width)
            *width = int(longest) * CharWidth();
        if (height)
            *height = int(lines.size()) * 10;
        return int(lines.size());
    }
    QRect ClipRect() override { return Clip; }
    // Logs the text even when it lies outside the clip, so captions scrolled out of view are found
    // in Texts too.
    void DrawTextClipped(const QRect& rect, int flags, const QString& text, int, const QRect&) override
    {
        Texts.push_back({rect, text, flags});
    }
    void Rule(int x, int y, int w, int h) override { Rules.push_back(QRect(x, y, w, h)); }
    void FillBackground(const QRect&) override {}
    void RaisedFrame(int, int, int, int) override { ++Frames; }
    void SetButtonFaceBackground(bool) override {}
    void RestrictTo(const QRect& rect) override { Restricted.push_back(rect); }
    // Gives the first match or null. The pointer goes into Texts and is invalid once more text is
    // drawn.
    const TText* TextOf(const QString& text) const
    {
        for (const TText& t : Texts)
            if (t.Text == text)
                return &t;
        return nullptr;
    }

private:
    int m_font = 0;
};

// A header, its columns and its root level tied together as Layout and Paint need them. The root
// level holds the addresses of the other two and the header points back to it, so the object must
// stay where it was built.
class THeaderTree {
public:
    THeaderTree() : root(nullptr, &columns, &header)
    {
        header.RootLevel = &root;
        root.AddItem();
    }
    ~THeaderTree()
    {
        // Cells before columns, since a cell frees its own column.
        root.Clear();
        columns.Clear();
    }
    TXRHeaderItem* Root() { return root.First(); }
    // Pass leaf as false for a cell that will get sub-cells, because a column belongs to a leaf.
    // The caption doubles as the name.
    TXRHeaderItem* Add(TXRHeaderItem* parent, const QString& caption, bool leaf = true)
    {
        TXRHeaderItem* item = parent->AddSubItem();
        item->Name = item->Caption = caption;
        if (leaf)
            item->GetColumn();
        return item;
    }
    TXRHeader header;
    TXRColumns columns;
    TXRHeaderLevel root;
};

// One layout to check. Build fills the tree and may set character widths before Layout runs; Check
// then sees the finished tree and the size returned.
struct TLayoutCase {
    const char* Name;
    bool Printer;
    std::function<void(THeaderTree&, TFakeCanvas&)> Build;
    // The size packs the width into the low 16 bits and the height into the high 16.
    std::function<void(THeaderTree&, TFakeCanvas&, uint32_t size)> Check;
};

const std::vector<TLayoutCase> kCases = {
    {"every cell hidden: the root's own size, no division by zero", false,
     [](THeaderTree& t, TFakeCanvas&) {
         // A is hidden itself, while B stays visible but has nothing to show, so both ways of
         // having no width are covered.
         t.Add(t.Root(), "A")->Hidden = true;
         TXRHeaderItem* b = t.Add(t.Root(), "B", false);
         t.Add(b, "B1")->Hidden = true;
     },
     [](THeaderTree& t, TFakeCanvas&, uint32_t size) {
         EXPECT_EQ(size, 0u);
         EXPECT_EQ(t.Root()->Layout[hlFinalWidth], 0);
         EXPECT_EQ(t.Root()->Layout[hlFinalHeight], 0);
     }},
    {"an empty caption is measured as ten blanks and keeps them", false,
     [](THeaderTree& t, TFakeCanvas&) { t.Add(t.Root(), "")->Caption.clear(); },
     [](THeaderTree& t, TFakeCanvas&, uint32_t size) {
         const TXRHeaderItem* a = t.Root()->SubLevel->GetItem(0);
         // Layout writes the blanks into the cell itself, not just into its measurements.
         EXPECT_EQ(a->Caption, QString(10, QLatin1Char(' ')));
         EXPECT_EQ(a->Layout[hlCaptionWidth], 10 * 5 + 2);  // screen: + 2 wide, + 4 high
         EXPECT_EQ(a->Layout[hlCaptionHeight], 14);
         // With a single cell the whole heading is as large as that cell: 52 wide and 14 high.
         EXPECT_EQ(size, uint32_t(52 | (14 << 16)));
     }},
    {"extra width 7 over three cells gives 3, 2 and 2", false,
     [](THeaderTree& t, TFakeCanvas& c) {
         c.Widths[1] = 1;  // captions: one unit a character
         // The parent needs 14 + 2 = 16 and the three children 3 each, 9 together, which leaves 7
         // to share.
         TXRHeaderItem* p = t.Add(t.Root(), QString(14, QLatin1Char('P')), false);
         for (const char* name : {"a", "b", "c"})
             t.Add(p, name);
     },
     [](THeaderTree& t, TFakeCanvas&, uint32_t) {
         const TXRHeaderItem* p = t.Root()->SubLevel->GetItem(0);
         ASSERT_EQ(p->Layout[hlFinalWidth], 16);
         std::vector<int> extra;
         for (int i = 0; i < 3; ++i) {
             const auto& l = p->SubLevel->GetItem(i)->Layout;
             EXPECT_EQ(l[hlNeededWidth], 3);
             extra.push_back(l[hlFinalWidth] - l[hlNeededWidth]);
         }
         // 7 does not divide by three, and the odd unit goes to the first cell. The final widths
         // 6, 5 and 5 add up to the parent's 16 again.
         EXPECT_EQ(extra, (std::vector<int>{3, 2, 2}));
     }},
    {"a 10-character column with character width 6 and line width 1 is 61 wide", true,
     [](THeaderTree& t, TFakeCanvas& c) {
         c.Widths[0] = 6;
         c.Widths[1] = 1;
         TXRColumn* column = t.Add(t.Root(), "N")->GetColumn();
         column->Width = 10;
         // The high byte is a number of characters, the low byte their font: 50 x 6 + 1. The
         // column's own Width takes precedence, so 10 x 6 + 1 counts.
         column->TextWidths[0] = uint16_t((50 << 8) | 0);  // would make it 301
     },
     [](THeaderTree& t, TFakeCanvas&, uint32_t size) {
         EXPECT_EQ(t.Root()->SubLevel->GetItem(0)->Layout[hlNeededWidth], 61);
         EXPECT_EQ(size & 0xFFFF, 62u);  // printer: the frame's line added
     }},
    {"screen entries of fonts 9 and 20 are measured with fonts 6 and 0", false,
     [](THeaderTree& t, TFakeCanvas& c) {
         // The replacement fonts get widths other than the usual 5. Measured in its own font, the
         // second entry would give 20 x 5 + 1 = 101 instead of 61.
         c.Widths[6] = 7;
         c.Widths[0] = 3;
         TXRColumn* column = t.Add(t.Root(), "N")->GetColumn();
         column->TextWidths[0] = uint16_t((4 << 8) | 9);
         column->TextWidths[1] = uint16_t((20 << 8) | 20);
     },
     [](THeaderTree& t, TFakeCanvas& c, uint32_t) {
         EXPECT_EQ(std::count(c.Fonts.begin(), c.Fonts.end(), 9), 0);
         EXPECT_EQ(std::count(c.Fonts.begin(), c.Fonts.end(), 20), 0);
         // 4 x 7 + 1 against 20 x 3 + 1.
         EXPECT_EQ(t.Root()->SubLevel->GetItem(0)->Layout[hlNeededWidth], 61);
     }},
    {"printer entries keep their fonts", true,
     [](THeaderTree& t, TFakeCanvas& c) {
         c.Widths[9] = 7;
         TXRColumn* column = t.Add(t.Root(), "N")->GetColumn();
         column->TextWidths[0] = uint16_t((4 << 8) | 9);
         column->TextWidths[1] = uint16_t((20 << 8) | 20);
     },
     [](THeaderTree& t, TFakeCanvas& c, uint32_t) {
         EXPECT_GT(std::count(c.Fonts.begin(), c.Fonts.end(), 9), 0);
         EXPECT_GT(std::count(c.Fonts.begin(), c.Fonts.end(), 20), 0);
         // Font 20 keeps the usual width 5, so its entry needs 20 x 5 + 1 and beats the 4 x 7 + 1
         // of font 9.
         EXPECT_EQ(t.Root()->SubLevel->GetItem(0)->Layout[hlNeededWidth], 101);
     }},
    {"a vertical caption turns only on paper", false,
     [](THeaderTree& t, TFakeCanvas&) { t.Add(t.Root(), "V")->Vertical = true; },
     [](THeaderTree&, TFakeCanvas& c, uint32_t) {
         // Font 7 goes with the turned caption, so its absence from the log shows that the text
         // stayed level.
         EXPECT_EQ(std::count(c.Fonts.begin(), c.Fonts.end(), 7), 0);
     }},
    {"a higher sibling's height goes to the captions, shared by height", false,
     [](THeaderTree& t, TFakeCanvas&) {
         t.Add(t.Root(), "A");
         TXRHeaderItem* b = t.Add(t.Root(), "B", false);
         t.Add(b, "B1");
     },
     [](THeaderTree& t, TFakeCanvas&, uint32_t size) {
         const TXRHeaderItem* a = t.Root()->SubLevel->GetItem(0);
         // B and B1 stand one above the other at 14 each. A needs just 14 and is stretched to 28,
         // and its caption box takes the whole gain.
         EXPECT_EQ(size >> 16, 28u);
         EXPECT_EQ(a->Layout[hlFinalHeight], 28);
         EXPECT_EQ(a->Layout[hlCaptionBox], 28);
     }},
};

TEST(XRHeaderLayout, Cases)
{
    for (const TLayoutCase& c : kCases) {
        // Puts the case's name into its failure messages. A failed ASSERT leaves that case's Check
        // alone, so the remaining cases still run.
        SCOPED_TRACE(c.Name);
        THeaderTree tree;
        TFakeCanvas canvas;
        // Set before Build and Layout, so both see the right mode.
        canvas.Printer = c.Printer;
        c.Build(tree, canvas);
        const uint32_t size = tree.header.Layout(canvas);
        c.Check(tree, canvas, size);
    }
}

// Scrolled to the right on paper: the fixed column's heading stands at the
// left edge on the header's bottom line, and the rest is drawn to its right.
TEST(XRHeaderLayout, PaintingScrolledRightRepeatsTheFixedHeadingsAtTheBottomLine)
{
    THeaderTree tree;
    TFakeCanvas canvas;
    canvas.Printer = true;
    TXRHeaderItem* fixed = tree.Add(tree.Root(), "Код");
    fixed->Fixed = true;
    TXRHeaderItem* group = tree.Add(tree.Root(), "Период", false);
    tree.Add(group, "Январь");
    tree.Add(group, "Февраль");
    // Column 0 belongs to "Код", the first leaf added.
    tree.columns.GetItem(0)->Width = 4;
    const uint32_t size = tree.header.Layout(canvas);
    const int rootHeight = tree.Root()->Layout[hlFinalHeight];
    // On paper one more unit is added below the root cell for the frame's line.
    ASSERT_EQ(int(size >> 16), rootHeight + 1);
    ASSERT_GT(rootHeight, fixed->Layout[hlFinalHeight] - 1);

    // The clip begins at 100 and painting at -150, so the ordinary copy of the fixed heading falls
    // to the left of the visible area.
    canvas.Clip = QRect(100, 0, 400, 500);
    const int y = 20;
    tree.header.Paint(canvas, -150, 0, 1, y);
    // Drawn twice: repeated at the left edge and scrolled away with the rest.
    int repeats = 0;
    // The repeated heading starts one vertical line inside the clip. Its left edge tells it from
    // the scrolled copy, which has the same text.
    const int left = canvas.Clip.left() + tree.header.VLineWidth;
    for (const auto& t : canvas.Texts)
        if (t.Text == QStringLiteral("Код") && t.Rect.left() == left) {
            ++repeats;
            // Compares bottom edges: the repeated cell must end where the whole heading ends,
            // counted from y.
            EXPECT_EQ(t.Rect.top() + fixed->Layout[hlFinalHeight], y + rootHeight + tree.header.HLineWidth);
        }
    EXPECT_EQ(repeats, 1);
    ASSERT_FALSE(canvas.Restricted.empty());
    const QRect rest = canvas.Restricted.front();
    // The first restriction keeps the scrolled part off the repeated heading: it begins after the
    // fixed column's printed width and one more line.
    EXPECT_EQ(rest.left(), left + tree.columns.GetItem(0)->GetPrintWidth() + tree.header.VLineWidth);
    // The last call must lift the restriction, or later drawing would stay confined to that area.
    EXPECT_TRUE(canvas.Restricted.back().isNull());
    // Not scrolled: nothing repeated.
    canvas.Texts.clear();
    canvas.Clip = QRect(0, 0, 400, 500);
    // Uses the layout already made; the position and the clip have changed, the tree has not.
    tree.header.Paint(canvas, 0, 0, 0, y);
    EXPECT_EQ(std::count_if(canvas.Texts.begin(), canvas.Texts.end(),
                            [](const TFakeCanvas::TText& t) { return t.Text == QStringLiteral("Код"); }),
              1);
}

// On the screen every caption gets a raised frame and no rules.
TEST(XRHeaderLayout, ScreenHeadingIsRaisedWithoutRules)
{
    THeaderTree tree;
    TFakeCanvas canvas;
    tree.Add(tree.Root(), "A");
    tree.Add(tree.Root(), "B");
    // Has to come before Paint, which places the cells by the sizes computed here.
    tree.header.Layout(canvas);
    tree.header.Paint(canvas, 0, 0, 0, 0);
    // One for A and one for B; the root cell adds none of its own.
    EXPECT_EQ(canvas.Frames, 2);
    EXPECT_TRUE(canvas.Rules.empty());
    ASSERT_NE(canvas.TextOf("B"), nullptr);
    // B starts where A ends: A's final width, then one unit before the text.
    EXPECT_EQ(canvas.TextOf("B")->Rect.left(), tree.Root()->SubLevel->GetItem(0)->Layout[hlFinalWidth] + 1);
    EXPECT_EQ(canvas.TextOf("A")->Flags, 0x19);
}

}  // namespace
