// The business-procedure master: its tree and texts, which procedures
// correspond, and every command on the installed file, read back afresh.
#include "QryMasterFixture.h"
#include "MasterFixtureBase.h"

#include "workbench/NodeFlags.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBase.h"
#include "commonwin/ModalRun.h"
#include "common/Version.h"
#include "workbench/VersionDialog.h"

#include <QFile>

using BPMasterTest = MasterTest;

namespace {

// The part names at the root of a DAT file, or below a root part; the
// part's collections in brackets.
QStringList PartNames(const QString& path, const QString& under = QString())
{
    TConfigBase base;
    // A file that can't be opened gives a marker text, so a test can't take the failure for a file
    // without parts.
    if (!base.OpenReadOnly(true, path, false, QString(), 0))
        return {QStringLiteral("<not opened>")};
    QStringList names;
    // At the root the plain parts alone are listed; collections appear just when a part is named.
    if (under.isEmpty()) {
        for (const QString& name : ListChildren(base, -1, false))
            names << name;
        return names;
    }
    // Declared after base and so destroyed before it. A missing part gives an empty list, the same
    // answer as a part that holds nothing.
    TCfgHandle part(base, base.OpenPart(-1, under, false), false);
    if (!part.IsValid())
        return names;
    // Collections go in ahead of plain parts, each in the order the base lists them. A part
    // holding the collection PROP and nothing else gives "[PROP]".
    for (const QString& name : ListChildren(base, part.Get(), true))
        names << QLatin1Char('[') + name + QLatin1Char(']');
    for (const QString& name : ListChildren(base, part.Get(), false))
        names << name;
    return names;
}

QStringList BpNames(const TObjectList& list)
{
    return list.Texts();
}

} // namespace

TEST_F(BPMasterTest, TreeAndTexts)
{
    // The new text mixes trailing blanks, a leading tab and a closing line end, so the checks
    // below show what the display keeps of them.
    auto n = MakeProcedure(QStringLiteral("Склад"), QStringLiteral("P1"), QStringLiteral("A = 1  \r\n\tB = 2\r\n"));
    OpenProcedures({n}, {MakeProcedure(QStringLiteral("Склад"), QStringLiteral("P1"))});
    TUpgradeNode* p = NewNode(QStringLiteral("Склад.P1"));
    ASSERT_TRUE(p);
    ASSERT_EQ(p->Count(), 4);
    QStringList captions;
    for (int i = 0; i < 4; ++i)
        captions << p->Child(i)->Text();
    EXPECT_EQ(captions, BPPropertyCaptions());
    EXPECT_EQ(p->Child(3)->DataWord(), 15u);
    EXPECT_EQ(p->Child(0)->DataWord(), 0u);
    EXPECT_EQ(wb->GetSecondaryValue(p), QStringLiteral("Процедура P1"));
    EXPECT_EQ(wb->GetSecondaryValue(p->Child(1)), QStringLiteral("Склад"));
    // Trailing blanks and the closing line end go, the tab stays, and each line gets a blank on
    // either side: "A = 1  " becomes " A = 1 " and "\tB = 2" becomes " \tB = 2 ".
    EXPECT_EQ(wb->GetSecondaryValue(p->Child(3)), QStringLiteral(" A = 1 \n \tB = 2 "));
    // Asked for a property node, the primary value is still the heading of the whole procedure.
    // The author's name is absent until IsSupervisor is set below.
    EXPECT_EQ(wb->GetPrimaryValue(p->Child(2)), QStringLiteral("Бизнес-процедура - Склад.P1 (01.02.2020 10:00:00)"));
    UpgradeSettings()->IsSupervisor = true;
    EXPECT_EQ(wb->GetPrimaryValue(p), QStringLiteral("Бизнес-процедура - Склад.P1 (ivanov 01.02.2020 10:00:00)"));
    EXPECT_EQ(wb->GetAlias(p->Child(3)), QStringLiteral("P1"));
    EXPECT_EQ(wb->NaimComp(QString(), wb->NewObjects->Object(0)), QStringLiteral("Процедура P1"));

    TUpgradeTree tree;
    // LoadTree is called directly on a tree outside the workbench, which leaves the root at nsNew.
    ProcedureMaster().LoadTree(*wb, tree, *wb->CurObjects, true);
    EXPECT_EQ(tree.Root(0)->State(), nsNew);
}

// Texts equal up to trailing blanks and line ends; indentation counts.
TEST_F(BPMasterTest, ProcedureTextsCompareNormalised)
{
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"A = 1  \r\nB = 2", "A = 1\nB = 2", true},
        {"A = 1\r\nB = 2\r\n", "A = 1\nB = 2", true},
        {"A = 1\t\nB = 2", "A = 1\nB = 2", true},
        {"A = 1\n  B = 2", "A = 1\nB = 2", false},
        {"A = 1\nB = 3", "A = 1\nB = 2", false},
        // A blank line at the end is a line; a lone CR ends none.
        {"A = 1\nB = 2\n  ", "A = 1\nB = 2\n", false},
        {"A = 1\rB = 2", "A = 1\nB = 2", false},
        {"A = 1\rB = 2 \r\n", "A = 1\rB = 2", true},
    };
    // The pairs go through both files before they are compared, so saving and loading must keep
    // the blanks and line ends that a case is about. Take "A = 1\nB = 2\n  ": it has three lines,
    // the last one blank, while "A = 1\nB = 2\n" has two, so they differ.
    for (const auto& c : cases) {
        OpenProcedures({MakeProcedure(QStringLiteral("G"), QStringLiteral("P"), QString::fromUtf8(c.a))},
                       {MakeProcedure(QStringLiteral("G"), QStringLiteral("P"), QString::fromUtf8(c.b))});
        // Group and alias are the same on both sides, so the text decides the state of the
        // procedure's top node.
        EXPECT_EQ(NewNode(QStringLiteral("G.P"))->State(), c.equal ? nsNone : nsDiff) << c.a;
    }
}

// "Основная" and an empty group correspond and differ under "Группа";
// group and alias are a pair, letter case counting: where only case
// differs, a small letter sorts first, under every locale.
TEST_F(BPMasterTest, Correspondence)
{
    // In the order column 1 means equal, 0 that the first name sorts ahead and 2 that it sorts
    // behind. AB.C against A.BC gives 2 because the groups are compared before the aliases; run
    // together, both would read ABC. "основная" against an empty group gives 2, so the match with
    // the empty group holds for the exact spelling "Основная".
    const struct {
        const char* g1;
        const char* a1;
        const char* g2;
        const char* a2;
        int order;
    } cases[] = {
        {"Основная", "P", "", "P", 1}, {"G", "P", "G", "P", 1}, {"G", "P", "g", "P", 2},
        {"AB", "C", "A", "BC", 2},     {"A", "B", "A", "C", 0}, {"основная", "P", "", "P", 2},
        {"g", "P", "G", "P", 0},       {"склад", "P", "Склад", "P", 0}, {"Z", "P", "Склад", "P", 0},
    };
    for (const auto& c : cases) {
        auto a = MakeProcedure(QString::fromUtf8(c.g1), QString::fromUtf8(c.a1));
        auto b = MakeProcedure(QString::fromUtf8(c.g2), QString::fromUtf8(c.a2));
        EXPECT_EQ(CompareProcedureNames(*a, *b), c.order) << c.g1 << "." << c.a1 << " / " << c.g2 << "." << c.a2;
    }
    auto empty = MakeProcedure(QString(), QStringLiteral("P"));
    OpenProcedures({MakeProcedure(QStringLiteral("Основная"), QStringLiteral("P"))}, {empty});
    // The empty group reads back as the default one: written by hand.
    auto* cur = wb->CurObjects->Object(0).As<TBPInfo>();
    cur->Group.clear();
    Prepare(BP);
    // Fetched again, because the pointer taken before Prepare belongs to the earlier load of the
    // list.
    cur = wb->CurObjects->Object(0).As<TBPInfo>();
    if (cur->Group.isEmpty()) {
        TUpgradeNode* n = NewNode(QStringLiteral("Основная.P"));
        EXPECT_EQ(n->Child(1)->State(), nsDiff);
        EXPECT_EQ(n->Child(3)->State(), nsNone);
    }
    // The same pair built without files: main keeps the group it is constructed with, none has it
    // cleared, and the node texts differ too.
    TUpgradeTree a, b;
    TBPInfo main;
    main.Alias = QStringLiteral("P");
    TBPInfo none;
    none.Alias = QStringLiteral("P");
    none.Group.clear();
    TUpgradeNode* x = a.AddChild(nullptr, QStringLiteral("Основная.P"), &main);
    TUpgradeNode* y = b.AddChild(nullptr, QStringLiteral(".P"), &none);
    EXPECT_EQ(ProcedureMaster().SyncNode(*wb, x, y), std::optional<bool>(true));
    // The keys must agree wherever SyncNode says the nodes correspond, or a search by key would
    // miss a pair that a direct comparison accepts.
    EXPECT_EQ(ProcedureMaster().MatchKey(*wb, x), ProcedureMaster().MatchKey(*wb, y));
}

// Every command, the file read back after each.
TEST_F(BPMasterTest, CommandsWriteTheInstalledFile)
{
    // Differs from the installed Склад.P1 in text and description, so replacing those two
    // properties one after the other must bring the states level.
    auto changed = MakeProcedure(QStringLiteral("Склад"), QStringLiteral("P1"), QStringLiteral("X = 2"));
    changed->Caption = QStringLiteral("Новое описание");
    OpenProcedures({changed, MakeProcedure(QStringLiteral("Основная"), QStringLiteral("ROOTP")),
                    MakeProcedure(QStringLiteral("Касса"), QStringLiteral("P9"))},
                   {MakeProcedure(QStringLiteral("Склад"), QStringLiteral("P1")),
                    MakeProcedure(QStringLiteral("Учет"), QStringLiteral("LAST")),
                    MakeProcedure(QStringLiteral("Учет"), QStringLiteral("ZZZ"))});

    // Adding: a procedure of "Основная" at the root with its "PROP", another
    // into its group's part.
    ASSERT_TRUE(wb->AddNode(NewNode(QStringLiteral("Основная.ROOTP")), true, true));
    ASSERT_TRUE(wb->AddNode(NewNode(QStringLiteral("Касса.P9")), true, true));
    EXPECT_TRUE(PartNames(curPath).contains(QStringLiteral("ROOTP")));
    // The brackets mark PROP as a collection. ROOTP itself stands at the root, with no part named
    // after its group.
    EXPECT_EQ(PartNames(curPath, QStringLiteral("ROOTP")), QStringList{"[PROP]"});
    EXPECT_EQ(PartNames(curPath, QStringLiteral("Касса")), QStringList{"P9"});
    EXPECT_EQ(InstalledProcedure(QStringLiteral("ROOTP"))->Text, QStringLiteral("A = 1\r\nB = A + 1"));
    EXPECT_EQ(CurNode(QStringLiteral("Касса.P9"))->Count(), 4);
    // The new node's data must be an entry of CurObjects, so that tree and list go on speaking of
    // the same procedure.
    EXPECT_TRUE(wb->CurObjects->IndexOfObject(CurNode(QStringLiteral("Касса.P9"))->Data()) >= 0);

    // Replacing single properties and the whole procedure.
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("Склад.P1/Текст процедуры")), true, true));
    EXPECT_EQ(InstalledProcedure(QStringLiteral("Склад.P1"))->Text, QStringLiteral("X = 2"));
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("Склад.P1/Описание")), true, true));
    EXPECT_EQ(InstalledProcedure(QStringLiteral("Склад.P1"))->Caption, QStringLiteral("Новое описание"));
    // With text and description both carried over nothing differs any more, and the state of the
    // parent node must have followed its children.
    EXPECT_EQ(NewNode(QStringLiteral("Склад.P1"))->State(), nsNone);
    // A whole procedure, its stamp included.
    changed->Text = QStringLiteral("Y = 3");
    changed->ChangedBy = QStringLiteral("petrov");
    // Changes the workbench's own object and leaves the new file alone. The replacement below must
    // therefore take "Y = 3" and the author from memory.
    NewNode(QStringLiteral("Склад.P1"))->Data().As<TBPInfo>()->Assign(*changed);
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("Склад.P1")), true, true));
    EXPECT_EQ(InstalledProcedure(QStringLiteral("Склад.P1"))->Text, QStringLiteral("Y = 3"));
    EXPECT_EQ(InstalledProcedure(QStringLiteral("Склад.P1"))->ChangedBy, QStringLiteral("petrov"));
    EXPECT_EQ(CurNode(QStringLiteral("Склад.P1"))->Count(), 4);

    // Deleting: the last procedure of a group takes the group's part along;
    // the list entry goes by its procedure.
    ASSERT_TRUE(wb->DeleteNode(CurNode(QStringLiteral("Учет.ZZZ"))));
    // ZZZ goes first while LAST is still in the group, so the group's part has to survive this
    // deletion and vanish with the next one.
    EXPECT_EQ(PartNames(curPath, QStringLiteral("Учет")), QStringList{"LAST"});
    ASSERT_TRUE(wb->DeleteNode(CurNode(QStringLiteral("Учет.LAST"))));
    EXPECT_FALSE(PartNames(curPath).contains(QStringLiteral("Учет")));
    EXPECT_FALSE(BpNames(*wb->CurObjects).join(',').contains(QStringLiteral("LAST")));
    // Three procedures were installed, two were added and two deleted, which leaves three.
    EXPECT_EQ(wb->CurObjects->Count(), 3);
}

// A replaced group or alias leaves no part behind under the old names.
TEST_F(BPMasterTest, AMovedProcedureLeavesNoOldPart)
{
    // Position is the index of the property node to replace: 0 is the alias, 1 the group.
    // Replacing the group moves P1 from OLDG to NEWG, so OLDG keeps P2; replacing the alias turns
    // P1 into P9 inside OLDG, which then holds P2 and P9.
    const struct {
        int position;
        const char* newGroup;
        const char* newAlias;
        const char* root;          // the root parts afterwards
        const char* oldGroupHolds; // what the old group's part holds
    } cases[] = {
        {1, "NEWG", "P1", "NEWG,OLDG", "[P2]"},
        {0, "OLDG", "P9", "OLDG", "[P2,P9]"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.position);
        OpenProcedures({MakeProcedure(QString::fromUtf8(k.newGroup), QString::fromUtf8(k.newAlias))},
                       {MakeProcedure(QStringLiteral("OLDG"), QStringLiteral("P1")),
                        MakeProcedure(QStringLiteral("OLDG"), QStringLiteral("P2"))});
        TUpgradeNode* n = wb->NewTree().Root(0);
        TUpgradeNode* c = CurNode(QStringLiteral("OLDG.P1"));
        // The two procedures have different names and don't correspond, so the property nodes are
        // paired by hand and given straight to the master.
        ASSERT_EQ(ProcedureMaster().ReplaceNodeData(*wb, n->Child(k.position), c->Child(k.position), true, false),
                  std::optional<bool>(true));
        // Sorted before comparing, so the test doesn't depend on the order in which the file lists
        // its parts.
        QStringList root = PartNames(curPath);
        root.sort();
        EXPECT_EQ(root.join(','), QString::fromUtf8(k.root));
        QStringList held = PartNames(curPath, QStringLiteral("OLDG"));
        held.sort();
        EXPECT_EQ(QLatin1Char('[') + held.join(',') + QLatin1Char(']'), QString::fromUtf8(k.oldGroupHolds));
        // The procedure must also be readable under its new name, which shows that it was moved
        // and not just removed.
        EXPECT_TRUE(InstalledProcedure(QString::fromUtf8(k.newGroup) + QLatin1Char('.') + QString::fromUtf8(k.newAlias)));
    }
}

// The procedures differ in group alone, A.P and B.P, yet their sort values are the same: alias and
// change time joined by a semicolon.
TEST_F(BPMasterTest, SortValuesLeaveTheGroupOut)
{
    OpenProcedures({MakeProcedure(QStringLiteral("A"), QStringLiteral("P")), MakeProcedure(QStringLiteral("B"), QStringLiteral("P"))},
                   {});
    EXPECT_EQ(wb->GetValueSort(wb->NewObjects, 0, true), wb->GetValueSort(wb->NewObjects, 1, true));
    EXPECT_EQ(wb->GetValueSort(wb->NewObjects, 0, true), QStringLiteral("P;01.02.2020 10:00:00"));
}

// A failed save leaves memory, tree and file as they were; an unknown
// position says so and saves nothing.
TEST_F(BPMasterTest, FailuresChangeNothing)
{
    // P1 differs in its text and P2 isn't installed, which gives the failing saves below something
    // to replace and something to add.
    OpenProcedures({MakeProcedure(QStringLiteral("G"), QStringLiteral("P1"), QStringLiteral("X = 2")),
                    MakeProcedure(QStringLiteral("G"), QStringLiteral("P2"))},
                   {MakeProcedure(QStringLiteral("G"), QStringLiteral("P1"))});
    // Taken before the first command and compared at the very end, once the file is back in its
    // place.
    const QByteArray before = FileBytes(curPath);
    TUpgradeNode* n = NewNode(QStringLiteral("G.P1"));
    TUpgradeNode* c = CurNode(QStringLiteral("G.P1"));
    // A fifth child, at index 4, is past the four properties a procedure has. It is added on both
    // sides so that the master gets a complete pair.
    TUpgradeNode* x = wb->NewTree().AddChild(n, QStringLiteral("Лишнее"));
    TUpgradeNode* y = wb->CurTree().AddChild(c, QStringLiteral("Лишнее"));
    EXPECT_EQ(ProcedureMaster().ReplaceNodeData(*wb, x, y, true, false), std::optional<bool>(false));
    EXPECT_EQ(boxes, std::vector<QString>{"Нет свойства бизнес-процедуры"});
    // Both extra nodes must go before the next part, where the installed procedure is expected to
    // have four children again.
    wb->NewTree().Delete(x);
    wb->CurTree().Delete(y);

    const QString aside = curPath + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(curPath, aside));
    // A folder now stands under the file's name, so the file can't be opened for writing and each
    // save has to fail.
    ASSERT_TRUE(QDir().mkpath(curPath));
    // The three commands save by different ways: one property, a whole procedure, a new procedure.
    // Each must pass its exception on to the caller.
    EXPECT_ANY_THROW(wb->ReplaceNode(NewNode(QStringLiteral("G.P1/Текст процедуры")), true, true));
    EXPECT_ANY_THROW(wb->ReplaceNode(NewNode(QStringLiteral("G.P1")), true, true));
    EXPECT_ANY_THROW(wb->AddNode(NewNode(QStringLiteral("G.P2")), true, true));
    // The installed object still has the text it was made with, not "X = 2" from the new side, so
    // the failed replacements were undone or never applied in memory.
    auto* info = CurNode(QStringLiteral("G.P1"))->Data().As<TBPInfo>();
    EXPECT_EQ(info->Text, QStringLiteral("A = 1\r\nB = A + 1"));
    EXPECT_EQ(CurNode(QStringLiteral("G.P1"))->Count(), 4);
    EXPECT_EQ(RootTexts(wb->CurTree()), QStringList{"G.P1"});
    EXPECT_EQ(wb->CurObjects->Count(), 1);
    // Still marked as different: a failed save must not make the tree claim that the two sides
    // agree.
    EXPECT_EQ(NewNode(QStringLiteral("G.P1/Текст процедуры"))->State(), nsDiff);
    // The folder goes first, because QFile::rename doesn't overwrite a target that exists.
    ASSERT_TRUE(QDir(curPath).removeRecursively());
    ASSERT_TRUE(QFile::rename(aside, curPath));
    EXPECT_EQ(FileBytes(curPath), before);
}

// A catalogue large enough to be read side by side keeps its texts where the
// file's image holds them: they compare across the two files as texts, and
// a text carried over is written whole, while the installed texts read
// before stay as they were loaded.
TEST_F(BPMasterTest, TextsOfACatalogueReadSideBySide)
{
    constexpr int kCount = 600;
    // Forty indented lines and a closing one without a line end. For n = 350 the first line is "
    // A0 = B0 + 350", so the texts of two procedures are never alike and a mix-up between them
    // shows.
    auto text = [](int n, const QString& last) {
        QString t;
        for (int i = 0; i < 40; ++i)
            t += QStringLiteral("    A%1 = B%1 + %2\r\n").arg(i).arg(n);
        return t + last;
    };
    std::vector<TProcPtr> fresh, installed;
    for (int n = 0; n < kCount; ++n) {
        // Spreads the procedures over the groups G0 to G6. As 350 is 7 times 50, P350 falls into
        // G0 together with P0.
        const QString group = QStringLiteral("G%1").arg(n % 7);
        const QString alias = QStringLiteral("P%1").arg(n);
        fresh.push_back(MakeProcedure(group, alias, text(n, QStringLiteral("end"))));
        // Every fiftieth differs in its last line, every fiftieth but one in
        // trailing blanks alone.
        const QString last = n % 50 == 0 ? QStringLiteral("end 2") : n % 50 == 1 ? QStringLiteral("end   ") : QStringLiteral("end");
        installed.push_back(MakeProcedure(group, alias, text(n, last)));
    }
    OpenProcedures(fresh, installed);
    auto textNode = [](const QString& name) { return name + QStringLiteral("/Текст процедуры"); };
    for (int n = 0; n < kCount; ++n) {
        const QString name = QStringLiteral("G%1.P%2").arg(n % 7).arg(n);
        ASSERT_TRUE(NewNode(textNode(name))) << qPrintable(name);
        // Of the 600 procedures twelve differ, n = 0, 50 and so on up to 550. Those with n = 1, 51
        // and so on have extra blanks at the end and must still count as equal.
        EXPECT_EQ(NewNode(textNode(name))->State(), n % 50 == 0 ? nsDiff : nsNone) << qPrintable(name);
    }
    // P350 is one of those that differ, with "end 2" as its last line. The pointer is kept across
    // the next replacement, which rewrites the file this object was loaded from.
    const TBPInfo* before = CurNode(QStringLiteral("G0.P350"))->Data().As<TBPInfo>();
    ASSERT_TRUE(before);
    EXPECT_EQ(before->Text, text(350, QStringLiteral("end 2")));

    ASSERT_TRUE(wb->ReplaceNode(NewNode(textNode(QStringLiteral("G0.P0"))), true, true));
    EXPECT_EQ(InstalledProcedure(QStringLiteral("G0.P0"))->Text, text(0, QStringLiteral("end")));
    EXPECT_EQ(NewNode(textNode(QStringLiteral("G0.P0")))->State(), nsNone);
    // Read before the file changed: as loaded, in memory and in the file.
    EXPECT_EQ(before->Text, text(350, QStringLiteral("end 2")));
    EXPECT_EQ(InstalledProcedure(QStringLiteral("G0.P350"))->Text, text(350, QStringLiteral("end 2")));
    // The file has been changed once since the load, so this text is carried over into a file that
    // is no longer the one first read.
    ASSERT_TRUE(wb->ReplaceNode(NewNode(textNode(QStringLiteral("G0.P350"))), true, true));
    EXPECT_EQ(InstalledProcedure(QStringLiteral("G0.P350"))->Text, text(350, QStringLiteral("end")));
    // The second save must keep what the first one wrote.
    EXPECT_EQ(InstalledProcedure(QStringLiteral("G0.P0"))->Text, text(0, QStringLiteral("end")));
}

// A file that holds no business procedures, chosen as the new version beside
// an installed configuration, is refused in one box that says why, as beside
// an installed DAT file; nothing is read from it.
TEST_F(BPMasterTest, AWrongNewFileIsRefusedInOneBox)
{
    TProgramVersion version{QStringLiteral("10.86")};
    // Declared after version, so the service is withdrawn before the object it points to is
    // destroyed.
    TServiceScope<TProgramVersion> versionScope{&version};
    TCfgInstallation cfg(dir, QStringLiteral("BP.DAT"), QStringLiteral("Бизнес-процедуры"));
    // Both kinds of installation get the same sound procedure, so the refusals below are owed to
    // the new file alone.
    WriteProcedures(cfg.SystemPath, {MakeProcedure(QStringLiteral("G"), QStringLiteral("P1"))});
    curPath = dir.filePath(QStringLiteral("cur/BP.DAT"));
    WriteProcedures(curPath, {MakeProcedure(QStringLiteral("G"), QStringLiteral("P1"))});
    const QString damaged = dir.filePath(QStringLiteral("new/readme.dat"));
    QDir().mkpath(QFileInfo(damaged).path());
    {
        // The block closes the file on leaving, so the text is on disk before the runs below open
        // it.
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("hello world\n");
    }
    const QString tables = dir.filePath(QStringLiteral("new/TBLMAN.DAT"));
    {
        // A well-formed base, but stamped "TB" and not as a file of procedures: it opens and is
        // then refused for its type, while the text file is refused as damaged.
        TConfigBase base;
        ASSERT_TRUE(base.Create(tables, 512));
        base.SetVersion(10, QStringLiteral("TB"));
        base.Close();
    }
    const QString damagedText =
        QStringLiteral("Не могу открыть файл \n") + damaged + QStringLiteral("\n\nФайл разрушен или имеет старую версию.");
    const QString tablesText =
        QStringLiteral("Не могу открыть файл ") + tables + QStringLiteral(".\nТип файла новой версии не соответствует ожидаемому.");
    const struct {
        QString wrong, installed, text;
    } cases[] = {
        {damaged, cfg.CfgPath, damagedText},
        {tables, cfg.CfgPath, tablesText},
        {damaged, curPath, damagedText},
        {tables, curPath, tablesText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.wrong + QStringLiteral(" / ") + c.installed).toStdString());
        // Boxes and their flags gather from run to run; without clearing, the count of one would
        // hold for the first case alone.
        boxes.clear();
        boxFlags.clear();
        const QByteArray before = FileBytes(c.wrong);
        int workbenches = 0;
        // Stands in for the user. The version dialog is filled with the case's two files and
        // accepted; any other dialog counts as a workbench and is rejected, so the run ends by
        // itself even when a window opens against expectation.
        TModalPresenterScope modal([&](QDialog& d) {
            if (auto* versions = qobject_cast<TKGDialog*>(&d)) {
                // The installed file's ending picks the type: 1 for a .cfg configuration, 0 for a
                // DAT file.
                versions->SetFileType(c.installed.endsWith(QStringLiteral(".cfg")) ? 1 : 0);
                versions->SetPaths(c.wrong, c.installed);
                versions->accept();
                return versions->result();
            }
            ++workbenches;
            return int(QDialog::Rejected);
        });
        UpgradeBP(c.wrong, c.installed);
        EXPECT_EQ(workbenches, 0);
        EXPECT_EQ(boxes.size(), 1u) << QStringList(boxes.begin(), boxes.end()).join(QStringLiteral(" | ")).toStdString();
        // EXPECT_EQ lets the test go on after a wrong count, so front() is guarded against an
        // empty list.
        EXPECT_EQ(boxes.empty() ? QString() : boxes.front(), c.text);
        // An error's box shows the error's icon.
        EXPECT_EQ(boxFlags.empty() ? 0u : boxFlags.front() & 0xF0u, unsigned(MB_ICONHAND));
        EXPECT_EQ(FileBytes(c.wrong), before);
    }
}
