// Node commands: where copies land, what the kind is told, the lines they
// leave, and that a failing kind leaves the installed tree as it was.
#include "CompareTestKind.h"

#include "workbench/WorkbenchUtils.h"
#include "commonwin/PlatformHelpers.h"

#include <gtest/gtest.h>

namespace {
// Flattens the installed tree into one string: nodes are joined by a bar, and leading spaces show
// the depth. TreeOf(true) is the installed tree and TreeOf(false) the new version.
QString Dump(TWorkbenchFixture& f) { return f.Kind.Dump(*f.Wb->TreeOf(true)).join(QLatin1Char('|')); }
QString CommandMarks(TWorkbenchFixture& f) { return TCompareTestKind::States(*f.Wb->TreeOf(false)); }

// An added node goes right after the nearest earlier sibling that is also installed, or first if
// there is none. In the first row C follows A and B in the new version; B is not installed and A
// is, so C lands after A and before Z. In the second row B is missing as well, so C goes to the
// front.
TEST(NodeCommandsTest, AddedNodeLandsAfterItsInstalledPredecessor)
{
    struct {
        const char* name;
        QStringList newTree, curTree;
        const char* add;
        const char* installed;
    } cases[] = {
        {"after the first field", {"T", " Поля", "  A", "   L=1", "  B", "   L=1", "  C", "   L=1"},
         {"T", " Поля", "  A", "   L=1", "  Z", "   L=1"}, "T/Поля/C", "T| Поля|  A|   L=1|  C|   L=1|  Z|   L=1"},
        {"all earlier siblings new", {"T", " Поля", "  B", "   L=1", "  C", "   L=1"}, {"T", " Поля", "  Z", "   L=1"},
         "T/Поля/C", "T| Поля|  C|   L=1|  Z|   L=1"},
        {"a new object first", {"A", " P=1", "B", " P=1"}, {"B", " P=1"}, "A", "A| P=1|B| P=1"},
        {"into an empty tree", {"A", " P=1"}, {}, "A", "A| P=1"},
    };
    for (const auto& c : cases) {
        TWorkbenchFixture f(Tt);
        f.Load(c.newTree, c.curTree);
        f.Compare();
        ASSERT_NE(f.Wb->AddNode(f.New(QString::fromUtf8(c.add)), true, true), nullptr) << c.name;
        EXPECT_EQ(Dump(f), QString::fromUtf8(c.installed)) << c.name;
        // What the kind has stored must match the tree in memory, order included.
        EXPECT_EQ(f.Kind.Store.join(QLatin1Char('|')), QString::fromUtf8(c.installed)) << c.name;
    }
}

TEST(NodeCommandsTest, NodeUnderANewParentCannotBeAdded)
{
    TWorkbenchFixture f(Tt);
    f.Load({"T", " NEW", "  X=1"}, {"T"});
    f.Compare();
    // NEW itself is not installed, so X has nowhere to go. The command is refused before the kind
    // is called, and no change line is written.
    EXPECT_EQ(f.Wb->AddNode(f.New("T/NEW/X"), true, true), nullptr);
    EXPECT_EQ(Dump(f), QStringLiteral("T"));
    EXPECT_TRUE(f.Kind.Calls.isEmpty());
    EXPECT_TRUE(f.Wb->ChangeList().IsEmpty());
}

TEST(NodeCommandsTest, ChangeLinesOfEachCommand)
{
    TWorkbenchFixture f(Tt);
    f.Load({"T", " Поля", "  A", "   Длина=20", "  B=1", "U", " P=1"},
           {"T", " Поля", "  A", "   Длина=30", " OLD", "  Q=1"});
    f.Compare();
    f.Wb->ReplaceNode(f.New("T/Поля/A/Длина"), true, true);
    f.Wb->AddNode(f.New("T/Поля/B"), true, true);
    f.Wb->AddNode(f.New("U"), true, true);
    f.Wb->DeleteNode(f.Cur("T/OLD"));
    // One line per command: adding U brings its property P along without a line for P.
    EXPECT_EQ(f.Wb->ChangeList().Describe(), (QStringList{"T/Поля/A/Длина: заменено свойство.", "T/Поля/B: добавлен.",
                                                     "U: добавлен.", "T/OLD: удален."}));
    // OLD has no entry here because it existed only in the installed tree.
    EXPECT_EQ(CommandMarks(f), QStringLiteral(".T\n .Поля\n  .A\n   .Длина\n  .B\n.U\n .P"));
}

TEST(NodeCommandsTest, NoLinesWithoutTheProtocolSwitch)
{
    // The second argument switches the protocol off. The commands still run, but both the change
    // list and the protocol lines must stay empty.
    TWorkbenchFixture f(Tt, false);
    f.Load({"T", " A=1", " B=1", "U"}, {"T", " A=2"});
    f.Compare();
    f.Wb->ReplaceNode(f.New("T/A"), true, true);
    f.Wb->MergeNode(f.New("T"));
    EXPECT_TRUE(f.Wb->ChangeList().IsEmpty());
    EXPECT_TRUE(f.Wb->ProtocolLines().isEmpty());
}

TEST(NodeCommandsTest, MergeSavesOnlyWithItsLastChange)
{
    TWorkbenchFixture f(Tbl);
    f.Load({"T", " Поля", "  A", "   Длина=20", "  B", "   Длина=1", "  C", "   Длина=1"},
           {"T", " Поля", "  A", "   Длина=30"});
    f.Compare();
    ASSERT_TRUE(f.Wb->MergeNode(f.New("T")));
    // The last number of each call is the save flag. Merging T takes three steps, one replacement
    // and two additions, and only "add C 1" asks for a save, so the object is stored once and
    // never half merged.
    EXPECT_EQ(f.Kind.Calls, (QStringList{"replace Длина 0 0", "add B 0", "add C 1"}));
    EXPECT_EQ(f.Kind.Saves, 1);
    EXPECT_EQ(f.New("T")->State(), nsNone);
    EXPECT_EQ(f.Wb->ProtocolLines().last(), QStringLiteral("Обновлен объект /T."));
    EXPECT_EQ(Dump(f), f.Kind.Dump(*f.Wb->TreeOf(false)).join(QLatin1Char('|')));
}

TEST(NodeCommandsTest, FailingKindLeavesInstalledTreeAndLinesAsTheyWere)
{
    enum Op { Add, Replace, Merge };
    // The four numbers say at which call of that sort the kind refuses or throws, counted from 1,
    // with 0 for never. In the last row the second addition throws, after X has been replaced and
    // Z added, so the merge has earlier steps to undo.
    struct {
        const char* name;
        Op op;
        int failAdd, throwAdd, failReplace, throwReplace;
    } cases[] = {
        {"add refused", Add, 1, 0, 0, 0},      {"add throws", Add, 0, 1, 0, 0},
        {"replace refused", Replace, 0, 0, 1, 0}, {"replace throws", Replace, 0, 0, 0, 1},
        {"merge: second step refused", Merge, 1, 0, 0, 0}, {"merge: last step throws", Merge, 0, 2, 0, 0},
    };
    for (const auto& c : cases) {
        TWorkbenchFixture f(Tbl);  // a kind whose replace answer counts
        f.Load({"T", " S", "  X=1", "  Y=1", " Z=1", " W=1"}, {"T", " S", "  X=2", "  Y=1"});
        f.Compare();
        f.Wb->CompareNodes(f.Wb->TreeOf(false), f.New("T"), false, false, false, f.Cur("T"), f.Wb->TreeOf(true));
        f.Wb->FullyCompared << QStringLiteral("T");
        f.Kind.FailAddAt = c.failAdd;
        f.Kind.ThrowAddAt = c.throwAdd;
        f.Kind.FailReplaceAt = c.failReplace;
        f.Kind.ThrowReplaceAt = c.throwReplace;
        // The snapshots are taken after all comparing is done, so any later difference comes from
        // the command itself.
        const QString before = Dump(f);
        const QString newMarks = CommandMarks(f);
        const QString curMarks = TCompareTestKind::States(*f.Wb->TreeOf(true));
        bool threw = false;
        try {
            if (c.op == Add)
                EXPECT_EQ(f.Wb->AddNode(f.New("T/Z"), true, true), nullptr) << c.name;
            else if (c.op == Replace)
                EXPECT_FALSE(f.Wb->ReplaceNode(f.New("T/S"), true, true)) << c.name;
            else
                EXPECT_FALSE(f.Wb->MergeNode(f.New("T"))) << c.name;
        } catch (const Exception&) {
            threw = true;
        }
        // An exception from the kind must reach the caller and not be turned into a plain refusal;
        // a refusal, in turn, must not throw.
        EXPECT_EQ(threw, c.throwAdd || c.throwReplace) << c.name;
        EXPECT_EQ(Dump(f), before) << c.name;
        EXPECT_EQ(CommandMarks(f), newMarks) << c.name;
        EXPECT_EQ(TCompareTestKind::States(*f.Wb->TreeOf(true)), curMarks) << c.name;
        EXPECT_TRUE(f.Wb->ChangeList().IsEmpty()) << c.name;
        // Nothing may have been stored, even when earlier steps of a merge had succeeded.
        EXPECT_TRUE(f.Kind.Store.isEmpty()) << c.name << f.Kind.Calls.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(f.Kind.Reverted) << c.name;
    }
}

TEST(NodeCommandsTest, ReplacingKeepsOrRebuildsInstalledChildren)
{
    // The kind's rule: an element node (level 2) keeps its installed children.
    struct TRules : TCompareServices {
        // Levels count from 0 at the object, so in T/Колонки/C the node C is at level 2.
        bool KeepsChildrenOnReplace(const TUpgradeNode* n) override { return n->Level() == 2; }
    } rules;
    // The second row has the rule in force but replaces the section above C. The rule is asked
    // about the replaced node, at level 1, so C is rebuilt with both properties.
    struct {
        bool ruled;
        const char* node;
    } cases[] = {{true, "T/Колонки/C"}, {true, "T/Колонки"}, {false, "T/Колонки/C"}};
    for (const auto& c : cases) {
        TWorkbenchFixture f(Tt);
        if (c.ruled)
            f.Kind.Rules = &rules;
        f.Load({"T", " Колонки", "  C", "   W=1", "   N=x"}, {"T", " Колонки", "  C", "   W=2"});
        f.Compare();
        f.Wb->FullyCompared << QStringLiteral("T");
        ASSERT_TRUE(f.Wb->ReplaceNode(f.New(QString::fromUtf8(c.node)), true, true));
        // Kept children stay as installed (one property); rebuilt ones come
        // from the new version (two).
        const int count = f.Cur(QStringLiteral("T/Колонки/C"))->Count();
        // Two slashes in the path mean level 2, the level at which the rule keeps the children.
        const bool kept = c.ruled && QString::fromUtf8(c.node).count(QLatin1Char('/')) == 2;
        EXPECT_EQ(count, kept ? 1 : 2) << c.node << " " << c.ruled;
    }
}

TEST(NodeCommandsTest, DeletingAnInstalledOnlySectionRecomparesTheObject)
{
    TWorkbenchFixture f(Tt);
    f.Load({"T", " A", "  P=1"}, {"T", " A", "  P=1", " OLD", "  Q=1"});
    f.Compare();
    // T differs only because OLD is installed and absent from the new version; the deletion must
    // therefore clear the marks in both trees.
    ASSERT_EQ(f.New("T")->State(), nsDiff);
    ASSERT_TRUE(f.Wb->DeleteNode(f.Cur("T/OLD")));
    EXPECT_EQ(TCompareTestKind::States(*f.Wb->TreeOf(true)), QStringLiteral(".T\n .A\n  .P"));
    EXPECT_EQ(CommandMarks(f), QStringLiteral(".T\n .A\n  .P"));
    EXPECT_EQ(f.Kind.Store.join(QLatin1Char('|')), QStringLiteral("T| A|  P=1"));
    // The object became identical: it carries the new version's author.
    EXPECT_EQ(f.Kind.Stamps.value(f.Cur("T")).first, QStringLiteral("dev"));
}

TEST(NodeCommandsTest, StampTakesNewAuthorOnlyWhenTheObjectBecameEqual)
{
    TWorkbenchFixture f(Tt);
    f.Load({"T", " A=1", " B=1"}, {"T", " A=2", " B=2"});
    f.Compare();
    f.Wb->ReplaceNode(f.New("T/A"), true, true);
    QString user, time;
    GetUserAndTimeStamp(user, time);
    // B still differs after this replacement, so the stamp names the current user. The time is not
    // compared, as it may move on between the two calls. Replacing B then makes the object equal,
    // and the stamp takes the new version's author and time.
    EXPECT_EQ(f.Kind.Stamps.value(f.Cur("T/A")).first, user);
    f.Wb->ReplaceNode(f.New("T/B"), true, true);
    EXPECT_EQ(f.Kind.Stamps.value(f.Cur("T/B")), qMakePair(QStringLiteral("dev"), QStringLiteral("01.02.2003 04:05:06")));
}

TEST(NodeCommandsTest, NodePathJoinsAncestors)
{
    TWorkbenchFixture f(Tt);
    f.Load({"T", " Поля", "  A", "   Длина=1"}, {});
    // The path holds the ancestors only, without the node's own name, so a top-level object gives
    // an empty string. The separator may be longer than one character and is placed only between
    // names.
    EXPECT_EQ(f.Wb->NodePath(f.New("T"), QStringLiteral("/")), QString());
    EXPECT_EQ(f.Wb->NodePath(f.New("T/Поля/A/Длина"), QStringLiteral("@@@")), QStringLiteral("T@@@Поля@@@A"));
}
}  // namespace
