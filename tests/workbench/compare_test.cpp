// Counterpart matching, comparison and marking on fixture trees.
#include "CompareTestKind.h"

#include "commonwin/FrmWait.h"
#include "commonwin/Progress.h"
#include "commonwin/WaitBox.h"
#include "configbase/TblInfoBase.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace {
// Gives one line per node, indented by depth, without values. The sign in front is "." for
// unmarked, "*" for a difference and "+" for a part found in one version only.
QString Marks(TUpgradeTree* tree) { return TCompareTestKind::States(*tree); }

// The expected marks are UTF-8 bytes and contain Russian names, so they must be read with
// fromUtf8.
struct TMarkCase {
    const char* name;
    MasterKind kind;
    QStringList newTree, curTree;
    const char* newMarks;
    const char* curMarks;
};

class MarkingTest : public ::testing::TestWithParam<TMarkCase> {};

TEST_P(MarkingTest, MarksBothTreesAsTheRulesSay)
{
    const TMarkCase& c = GetParam();
    TWorkbenchFixture f(c.kind);
    f.Load(c.newTree, c.curTree);
    f.Compare();
    EXPECT_EQ(Marks(f.Wb->TreeOf(false)), QString::fromUtf8(c.newMarks)) << c.name;
    EXPECT_EQ(Marks(f.Wb->TreeOf(true)), QString::fromUtf8(c.curMarks)) << c.name;
}

// Unmatched nodes are not all marked alike. OLDONE, an installed-only object, gets "+", but the
// installed-only element Y inside S stays "." and only S and A above it show the difference.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkingTest,
    ::testing::Values(
        // Only in one version: new object marked at the top, its children
        // unmarked; an installed-only object marked alone.
        TMarkCase{"one side only", Tt, {"A", " P=1", "NEWONE", " Q=1"}, {"A", " P=1", "OLDONE", " R=1"},
                  ".A\n .P\n+NEWONE\n .Q", ".A\n .P\n+OLDONE\n .R"},
        // A differing property marks the path to it in both trees.
        TMarkCase{"value differs", Tt, {"A", " S", "  P=1", "  Q=2"}, {"A", " S", "  P=1", "  Q=3"},
                  "*A\n *S\n  .P\n  *Q", "*A\n *S\n  .P\n  *Q"},
        // Equal children but one more installed child: the section differs
        // on both sides.
        TMarkCase{"installed has one more", Tt, {"A", " S", "  X", "   P=1"},
                  {"A", " S", "  X", "   P=1", "  Y", "   P=1"}, "*A\n *S\n  .X\n   .P",
                  "*A\n *S\n  .X\n   .P\n  .Y\n   .P"},
        // Repeated list entries correspond first to first; the third one is new.
        TMarkCase{"value list entries", Tbl,
                  {"T", " Поля", "  F", "   Список допустимых значений", "    a=", "    a=", "    b="},
                  {"T", " Поля", "  F", "   Список допустимых значений", "    a=", "    a="},
                  "*T\n *Поля\n  *F\n   *Список допустимых значений\n    .a\n    .a\n    +b",
                  "*T\n *Поля\n  *F\n   *Список допустимых значений\n    .a\n    .a"},
        // Stop at the first difference inside an object of an object-level kind.
        TMarkCase{"stop at first", Tbl, {"T", " Поля", "  F", "   A=1", "   B=1", "   C=1"},
                  {"T", " Поля", "  F", "   A=2", "   B=2", "   C=2"},
                  "*T\n *Поля\n  *F\n   *A\n   .B\n   .C", "*T\n *Поля\n  *F\n   *A\n   .B\n   .C"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must be
        // unique: "one side only" becomes "one_side_only". The cast is needed because isalnum is
        // undefined for negative char values.
        std::string s;
        for (const char* p = info.param.name; *p; ++p)
            s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return s;
    });

TEST(CompareTest, ExpandingAnObjectRunsItsFullComparisonOnce)
{
    TWorkbenchFixture f(Tbl);
    f.Load({"T", " Поля", "  F", "   A=1", "   B=1", "   C=1"}, {"T", " Поля", "  F", "   A=2", "   B=2", "   C=2"});
    f.Compare();
    // Compare stopped at A, leaving B and C unmarked. Expanding T runs the rest of its comparison,
    // so all three are marked, and the installed counterpart opens with it.
    f.Wb->TreeOf(false)->Expand(f.New("T"));
    EXPECT_EQ(Marks(f.Wb->TreeOf(false)), QStringLiteral("*T\n *Поля\n  *F\n   *A\n   *B\n   *C"));
    EXPECT_TRUE(f.Wb->FullyCompared.contains(QStringLiteral("T")));
    EXPECT_TRUE(f.Cur("T")->Expanded());
}

TEST(CompareTest, FlagWordWithoutComparedBitNeverDiffers)
{
    TWorkbenchFixture f(Tt);
    f.Load({"A", " P=1", " Q=1"}, {"A", " P=2", " Q=2"});
    // Set after Load and before Compare, on the new side only. P differs, 1 against 2, yet stays
    // unmarked; the mark on A comes from Q alone.
    f.New("A/P")->SetDataWord(nfTextBody);  // non-zero, bit 2 off
    f.Compare();
    EXPECT_EQ(Marks(f.Wb->TreeOf(false)), QStringLiteral("*A\n .P\n *Q"));
}

TEST(CompareTest, TheKindsOwnEqualityDecidesWhereItHasOne)
{
    // A kind whose "W" leaves are equal whatever their values.
    struct TRules : TCompareServices {
        std::optional<bool> ValuesEqual(IMasterContext&, TUpgradeNode* n, TUpgradeNode*) override
        {
            // An empty optional leaves the decision to the usual comparison. W, 1 against 2, is
            // called equal here, while N with the same values is marked.
            return n->Text() == QStringLiteral("W") ? std::optional<bool>(true) : std::nullopt;
        }
    } rules;
    // Declared after rules, so the fixture is destroyed first and its pointer to the rules stays
    // valid throughout.
    TWorkbenchFixture f(Tt);
    f.Kind.Rules = &rules;
    f.Load({"T", " W=1", " N=1"}, {"T", " W=2", " N=2"});
    f.Compare();
    EXPECT_EQ(Marks(f.Wb->TreeOf(false)), QStringLiteral("*T\n .W\n *N"));
}

TEST(CompareTest, CancelEndsTheWalkAtOnce)
{
    TWorkbenchFixture f(Tt);
    f.Load({"A", " P=1", "B", " P=1"}, {"A", " P=2", "B", " P=2"});
    {
        TWaitClick stopped;
        stopped.Stopped = true;
        // Replaces the wait request for this block only, so the walk sees a stop that was set
        // before it began.
        TServiceScope<TWaitClick> scope(&stopped);
        f.Wb->CompareNodes(f.Wb->TreeOf(false), nullptr, false, false, false, nullptr, f.Wb->TreeOf(true));
    }
    EXPECT_FALSE(WaitClick().Stopped);  // the program's request stays as it was
    // A still gets its mark although the stop was already set, so the request takes effect only
    // once the walk is under way. B differs as well but is not reached.
    EXPECT_EQ(f.New("A")->State(), nsDiff);
    EXPECT_EQ(f.New("B")->State(), nsNone);
}

TEST(CompareTest, CounterpartsByIdentityAndOccurrenceWithAndWithoutKeys)
{
    // Runs the same trees through the key look-up and the plain scan; both must give the same
    // pairs.
    for (bool keys : {true, false}) {
        TWorkbenchFixture f(Tt);
        f.Kind.UseKeys = keys;
        // The objects stand in opposite order and X occurs twice with different values. Pairing by
        // position, or both X with the same one, would set 1 against 2 and show up as "*".
        f.Load({"B", " X", "  P=1", " X", "  P=2", "A", " P=1"}, {"A", " P=1", "B", " X", "  P=1", " X", "  P=2"});
        f.Compare();
        EXPECT_EQ(Marks(f.Wb->TreeOf(false)), QStringLiteral(".B\n .X\n  .P\n .X\n  .P\n.A\n .P")) << keys;
        // This is P under the second X of B. B is root 0 in the new tree but root 1 in the
        // installed one, so the counterpart is found by name and occurrence.
        TUpgradeNode* second = f.Wb->TreeOf(false)->Root(0)->Child(1)->Child(0);
        EXPECT_EQ(f.Wb->FindCorrespondingNode(f.Wb->TreeOf(true), second), f.Wb->TreeOf(true)->Root(1)->Child(1)->Child(0));
        EXPECT_EQ(f.Wb->FindCorrespondingNode(f.Wb->TreeOf(true), nullptr), nullptr);
    }
}

// Childless siblings matched by position still count towards the occurrence
// of a same-named sibling with children: the index look-up must pair as the
// plain scan does.
TEST(CompareTest, KeysPairAsTheScanWhereLeavesShareTheirNames)
{
    // Each pair is the new tree, then the installed one. In the first, the X with children is the
    // second X on the new side and the first on the installed side; leaving out the childless X
    // would count it as first on both.
    const std::vector<std::pair<QStringList, QStringList>> cases = {
        {{"A", " X=1", " X", "  P=1"}, {"A", " X", "  P=1", " X=1"}},
        {{"A", " X=1", " X=2", " X", "  P=1"}, {"A", " X=1", " X", "  P=1", " X", "  P=2"}},
        {{"A", " Y=1", " X", "  P=1", " X=1", " X", "  P=2"}, {"A", " X", "  P=2", " Y=1", " X", "  P=1"}},
        {{"A", " X", "  P=1", " X=1"}, {"A", " X=1", " X", "  P=1"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        QString marks[2];
        // The bool is the array index: marks[1] is the result with keys, marks[0] the scan's. Only
        // their agreement is checked, so no marks are spelled out.
        for (bool keys : {true, false}) {
            TWorkbenchFixture f(Tt);
            f.Kind.UseKeys = keys;
            f.Load(cases[i].first, cases[i].second);
            f.Compare();
            marks[keys] = Marks(f.Wb->TreeOf(false)) + QStringLiteral("\n--\n") + Marks(f.Wb->TreeOf(true));
        }
        EXPECT_EQ(marks[1], marks[0]) << "case " << i;
    }
}

TEST(CompareTest, RecompareMarksInstalledOnlyPartsAtTheirTop)
{
    TWorkbenchFixture f(Tt);
    f.Load({"A", " S", "  P=1"}, {"A", " S", "  P=1", " OLD", "  Q", "   R=1"});
    f.Compare();
    // Starts from a leaf, yet the whole object A is marked anew. OLD gets "+" while Q and R below
    // it stay unmarked, and A is marked in both trees because the installed side has more.
    f.Wb->RecompareObject(f.New("A/S/P"));
    EXPECT_EQ(Marks(f.Wb->TreeOf(true)), QStringLiteral("*A\n .S\n  .P\n +OLD\n  .Q\n   .R"));
    EXPECT_EQ(Marks(f.Wb->TreeOf(false)), QStringLiteral("*A\n .S\n  .P"));
}

TEST(CompareTest, NextAndPreviousMarkedNode)
{
    TWorkbenchFixture f(Tt);
    f.Load({"A", " P=1", "B", " Q=1", " R=1"}, {"A", " P=1", "B", " Q=1", " R=2"});
    f.Compare();
    TUpgradeNode* a = f.New("A");
    // With true only nodes visible in the tree are considered, with false collapsed ones too. From
    // B, R is therefore found with false but not with true. Q lies between them and is passed over
    // in both directions because it is equal.
    EXPECT_EQ(f.Wb->FindNextMarked(a, true), f.New("B"));
    EXPECT_EQ(f.Wb->FindNextMarked(a, false), f.New("B"));
    EXPECT_EQ(f.Wb->FindNextMarked(f.New("B"), false), f.New("B/R"));
    EXPECT_EQ(f.Wb->FindNextMarked(f.New("B"), true), nullptr);  // collapsed
    EXPECT_EQ(f.Wb->FindPrevMarked(f.New("B/R"), false), f.New("B"));
}
}  // namespace

namespace {
// The status line of a walk with progress names the objects walked, and
// the marks are those of a walk without it.
TEST(CompareTest, ProgressNamesObjectsAndMarksAlike)
{
    QString marks[2];
    for (bool progress : {false, true}) {
        TWorkbenchFixture f(Tt);
        QStringList installed;
        QStringList fresh;
        for (int i = 0; i < 200; ++i) {
            fresh << QStringLiteral("O%1").arg(i) << QStringLiteral(" P=%1").arg(i);
            // Every seventh object, O0, O7 and so on up to O196, has -1 installed and so differs;
            // the others are equal.
            installed << QStringLiteral("O%1").arg(i) << QStringLiteral(" P=%1").arg(i % 7 == 0 ? -1 : i);
        }
        f.Load(fresh, installed);
        PushWaitMessage(QStringLiteral("Сравнение"));
        // Calls the walk directly because its third argument switches progress on. The null start
        // node means the whole tree.
        f.Wb->CompareNodes(f.Wb->TreeOf(false), nullptr, progress, false, false, nullptr, f.Wb->TreeOf(true));
        if (progress) {
            ASSERT_NE(WaitWindow(), nullptr);
            EXPECT_TRUE(WaitWindow()->LCurStr->text().startsWith(QStringLiteral("сравнение O")));
        }
        WaitMessage(QString(), WAIT_MESSAGE, true);
        marks[progress] = Marks(f.Wb->TreeOf(false));
    }
    EXPECT_EQ(marks[1], marks[0]);
    // Agreement alone would also hold for two empty results, so the start is checked: O0 differs
    // and O1 is equal.
    EXPECT_TRUE(marks[0].startsWith(QStringLiteral("*O0\n *P\n.O1\n .P")));
}
} // namespace
