// Counters, command states and hiding identical objects.
#include "CompareTestKind.h"

#include <gtest/gtest.h>

namespace {
// Checks how the workbench counts new, different and identical objects, drops the identical ones
// from both sides, and enables commands for a selected node. Trees are loaded from indented text
// lines into a fixture, compared, and then read back through captions, object lists and command
// states. A comparison has to run before counters or hiding mean anything, so each loaded case
// goes load, compare, check.
QStringList Objects(const QString& prefix, int n)
{
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << prefix + QString::number(i) << " P=1";
    return lines;
}

TEST(CountersTest, CountsColoursAndHideAfterTheFirstComparison)
{
    TWorkbenchFixture f(Tt);
    // Ten new-version objects: two new, three different; nine installed, one new.
    QStringList newTree = Objects("S", 5), curTree = Objects("S", 5);
    newTree << "D0" << " P=1" << "D1" << " P=1" << "D2" << " P=1" << "N0" << " P=1" << "N1" << " P=1";
    curTree << "D0" << " P=2" << "D1" << " P=2" << "D2" << " P=2" << "OLD" << " P=1";
    f.Load(newTree, curTree);
    // The object lists are filled from the tree roots by hand, so the later checks can show that
    // hiding removes entries from the lists as well as from the trees.
    for (int i = 0; i < f.Wb->TreeOf(false)->RootCount(); ++i)
        f.Wb->NewObjects->Add(f.Wb->TreeOf(false)->Root(i)->Text());
    for (int i = 0; i < f.Wb->TreeOf(true)->RootCount(); ++i)
        f.Wb->CurObjects->Add(f.Wb->TreeOf(true)->Root(i)->Text());
    f.Compare();
    EXPECT_EQ(f.Wb->NewTotal.Text, "10");
    EXPECT_EQ(f.Wb->NewFresh.Text, "2");
    EXPECT_EQ(f.Wb->CurTotal.Text, "9");
    EXPECT_EQ(f.Wb->CurFresh.Text, "1");
    EXPECT_EQ(f.Wb->DiffCount.Text, "3");
    EXPECT_TRUE(f.Wb->Commands.Enabled(WbCmd::HideIdentical));
    EXPECT_EQ(f.Wb->NewFreshCaption.Color, QColor(Qt::blue));
    EXPECT_EQ(f.Wb->DiffCaption.Color, QColor(Qt::red));
    EXPECT_FALSE(f.Wb->DiffCaption.Bold);

    // The five S objects match and go from both sides: 10 - 5 leaves 5 new-version roots, 9 - 5
    // leaves 4 installed ones. The order of the rest is kept, the total is recounted, and the
    // command disables itself.
    f.Wb->HideIdenticalCommand();
    EXPECT_EQ(f.Wb->TreeOf(false)->RootCount(), 5);
    EXPECT_EQ(f.Wb->TreeOf(true)->RootCount(), 4);
    EXPECT_EQ(f.Wb->NewObjects->Texts(), (QStringList{"D0", "D1", "D2", "N0", "N1"}));
    EXPECT_EQ(f.Wb->CurObjects->Texts(), (QStringList{"D0", "D1", "D2", "OLD"}));
    EXPECT_FALSE(f.Wb->Commands.Enabled(WbCmd::HideIdentical));
    EXPECT_EQ(f.Wb->NewTotal.Text, "5");
}

TEST(CountersTest, HidingEverythingClearsBothSides)
{
    // The result must be the same whether or not the kind compares by keys.
    for (bool keys : {true, false}) {
        TWorkbenchFixture f(Tt);
        f.Kind.UseKeys = keys;
        f.Load(Objects("A", 3), Objects("A", 3));
        f.Compare();
        EXPECT_EQ(f.Wb->DiffCount.Text, "0");
        // The caption turns bold at zero differences; with three differences in the test above it
        // stays plain.
        EXPECT_TRUE(f.Wb->DiffCaption.Bold);
        EXPECT_FALSE(f.Wb->Commands.Enabled(WbCmd::Add));
        EXPECT_FALSE(f.Wb->Commands.Enabled(WbCmd::AddReplace));
        // Both panes get text first, since an empty pane after hiding proves nothing unless it
        // held something before.
        f.Wb->NewPane.Text = f.Wb->CurPane.Text = QStringLiteral("x");
        f.Wb->HideIdenticalCommand();
        EXPECT_TRUE(f.Wb->TreeOf(false)->IsEmpty());
        EXPECT_TRUE(f.Wb->TreeOf(true)->IsEmpty());
        EXPECT_TRUE(f.Wb->NewPane.Text.isEmpty());
        EXPECT_TRUE(f.Wb->CurPane.Text.isEmpty());
        EXPECT_FALSE(f.Wb->Commands.Enabled(WbCmd::DiffObject));
    }
}

TEST(CountersTest, CommandStatesForTheSelectedNewNode)
{
    struct {
        const char* name;
        MasterKind kind;
        // Leading spaces give the depth of a line in the tree, and the node to select is named by
        // its path, with a slash between levels.
        QStringList newTree, curTree;
        const char* node;
        bool add, replace, merge, raise;
    } cases[] = {
        {"new object", Tt, {"A", " P=1"}, {}, "A", true, false, false, false},
        {"different object with a new part", Tt, {"A", " S", "  P=1", " N", "  P=1"}, {"A", " S", "  P=2"}, "A", false,
         true, true, true},
        {"different property", Tt, {"A", " P=1"}, {"A", " P=2"}, "A/P", false, true, false, false},
        {"a blocked group never merges", Tt, {"F", " События", "  E=1"}, {"F", " События", "  E=2"}, "F/События",
         false, true, false, false},
        {"a growing leaf raises", Tt, {"T", " Поля", "  A", "   Длина=20"}, {"T", " Поля", "  A", "   Длина=10"},
         "T/Поля", false, true, true, true},
        {"new row of a table kind", LockOper, {"R", " P=1", " Q=1"}, {"R", " P=1"}, "R/Q", false, false, false, false},
    };
    // The kind's rules: "События" takes neither add nor merge, "Длина" grows.
    struct TRules : TCompareServices {
        // Rules are matched by node text alone. They are declared before the fixtures that point
        // to them, so they outlive each one.
        bool BlocksAddMerge(const TUpgradeNode* n) override { return n->Text() == QStringLiteral("События"); }
        bool IsGrowthNode(const TUpgradeNode* n) override { return n->Text() == QStringLiteral("Длина"); }
    } rules;
    for (const auto& c : cases) {
        TWorkbenchFixture f(c.kind);
        f.Kind.Rules = &rules;
        f.Load(c.newTree, c.curTree);
        f.Compare();
        f.Wb->CompareNodes(f.Wb->TreeOf(false), nullptr, false, false, false, nullptr, f.Wb->TreeOf(true));
        f.Wb->UpdateCommandState(f.New(QString::fromUtf8(c.node)));
        EXPECT_EQ(f.Wb->Commands.Enabled(WbCmd::Add), c.add) << c.name;
        EXPECT_EQ(f.Wb->Commands.Enabled(WbCmd::Replace), c.replace) << c.name;
        EXPECT_EQ(f.Wb->Commands.Enabled(WbCmd::Merge), c.merge) << c.name;
        EXPECT_EQ(f.Wb->Commands.Enabled(WbCmd::Raise), c.raise) << c.name;
        // The combined command follows from the other two: it is enabled when either add or
        // replace is.
        EXPECT_EQ(f.Wb->Commands.Enabled(WbCmd::AddReplace), c.add || c.replace) << c.name;
    }
    // With no node selected the four commands must be off, and the external one is hidden rather
    // than merely disabled.
    TWorkbenchFixture f(Tt);
    f.Wb->UpdateCommandState(nullptr);
    for (const QString& id : {WbCmd::Add, WbCmd::Replace, WbCmd::Merge, WbCmd::Raise})
        EXPECT_FALSE(f.Wb->Commands.Enabled(id)) << id.toStdString();
    EXPECT_FALSE(f.Wb->Commands.Visible(WbCmd::External));
}
}  // namespace
