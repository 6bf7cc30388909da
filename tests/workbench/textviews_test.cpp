// The line diff of the two panes.
#include "CompareTestKind.h"

#include <gtest/gtest.h>

namespace {
// A bold range is a start and a length, not a start and an end, which is why it can go straight
// into mid(). The returned pieces are in range order and include the "\r" that closes a line, so
// the tests below spell it out.
QStringList BoldTexts(const TTextPane& pane)
{
    QStringList out;
    for (const auto& r : pane.BoldRanges)
        out << pane.Text.mid(r.first, r.second);
    return out;
}

TEST(TextViewsTest, LineDiffMarksLinesWithoutPartner)
{
    // Matches must keep their order on both sides. In "early match dropped" pairing X would cost B
    // and C, so X is bold on both sides; in "early match kept" X pairs and A and B are bold
    // instead. A line of blanks only is bold from its last blank.
    struct {
        const char* name;
        QString newText, curText;
        QStringList newBold, curBold;
    } cases[] = {
        {"identical", "A\r\nB\r\n", "A\r\nB\r\n", {}, {}},
        {"one line missing", "A\r\nB\r\nC", "A\r\nC", {"B\r"}, {}},
        {"early match dropped", "X\r\nB\r\nC", "A\r\nB\r\nC\r\nX", {"X\r"}, {"A\r", "X\r"}},
        {"early match kept", "X\r\nA\r\nB", "A\r\nB\r\nX", {"A\r", "B\r"}, {"A\r", "B\r"}},
        {"repeated lines first to first", "A\r\nA", "A", {"A\r"}, {}},
        {"indented line bold from its first non-blank", "  Q\r\nA", "A", {"Q\r"}, {}},
        {"blank-only lines of other lengths", "  \r\nA", "   \r\nA", {" \r"}, {" \r"}},
        {"empty lines never bold", "\r\nA\r\n\r\n", "B", {"A\r"}, {"B\r"}},
    };
    for (const auto& c : cases) {
        TWorkbenchFixture f(Qry);
        f.Wb->NewPane.Text = c.newText;
        f.Wb->CurPane.Text = c.curText;
        f.Wb->DiffTextLines();
        EXPECT_EQ(BoldTexts(f.Wb->NewPane), c.newBold) << c.name;
        EXPECT_EQ(BoldTexts(f.Wb->CurPane), c.curBold) << c.name;
        // The diff closes an unfinished last line, which is why a final "X" is expected as "X\r"
        // above.
        EXPECT_TRUE(f.Wb->NewPane.Text.endsWith(QStringLiteral("\r\n"))) << c.name;
    }
}

TEST(TextViewsTest, SelectingANodeShowsThePairAndDiffsTextBodies)
{
    TWorkbenchFixture f(Tt);
    // The body holds a backslash and an n, which the pane shows as a line break. Only the first of
    // its two lines differs, so "from t" stays plain.
    f.Load({"Q", " Текст#=select a\\nfrom t", " Имя=x"}, {"Q", " Текст#=select b\\nfrom t", " Имя=y"});
    f.Compare();
    f.Wb->TreeOf(false)->Select(f.New("Q/Текст"));
    // Selecting in the new tree moves the selection of the installed tree to the partner node.
    EXPECT_EQ(f.Wb->TreeOf(true)->Selected(), f.Cur("Q/Текст"));
    EXPECT_EQ(f.Wb->CurObjectShown, QStringLiteral("obj Текст"));
    EXPECT_EQ(BoldTexts(f.Wb->NewPane), QStringList{QStringLiteral("select a\r")});
    EXPECT_EQ(BoldTexts(f.Wb->CurPane), QStringList{QStringLiteral("select b\r")});
    // A plain property differs without a line diff.
    f.Wb->TreeOf(false)->Select(f.New("Q/Имя"));
    // The ranges of the body selected before must be cleared, or they would mark parts of "x" and
    // "y".
    EXPECT_TRUE(f.Wb->NewPane.BoldRanges.isEmpty());
    EXPECT_TRUE(f.Wb->CurPane.BoldRanges.isEmpty());
    EXPECT_EQ(f.Wb->CurPane.Text, QStringLiteral("y"));
}
}  // namespace
