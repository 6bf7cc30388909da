// The workbench window of the table-type, roles and menu masters over real
// pairs of files, before and after a command. With TALVEK_SCREENSHOTS set
// the pictures are saved there.
#include "workbench/TestKinds.h"
#include "ActTestFiles.h"
#include "ConfTestFiles.h"
#include "DatMasterFixture.h"

#include "masters/ConfMaster.h"
#include "masters/VspActMaster.h"

// Every test follows one pattern: set newPath and curPath, write both files, then call ShowAround.
// It gets the kind, a name for the pictures, a step that prepares the view before the command and
// a step that runs the command. The paths are not passed to it, so they must be set first.
class DatMastersWindowTest : public DatMasterTest {};

TEST_F(DatMastersWindowTest, TableTypes)
{
    // DOC differs between the files only by the field N1, and SPR exists only in the new one.
    auto newDoc = MakeType({QStringLiteral("DOC"), QString(), {QStringLiteral("A"), QStringLiteral("N1")}});
    auto curDoc = MakeType({QStringLiteral("DOC"), QString(), {QStringLiteral("A")}});
    auto spr = MakeType({QStringLiteral("SPR"), QString(), {}});
    newPath = dir.filePath(QStringLiteral("new/TBLTYPES.DAT"));
    curPath = dir.filePath(QStringLiteral("cur/TBLTYPES.DAT"));
    WriteTypes(newPath, {newDoc.get(), spr.get()});
    WriteTypes(curPath, {curDoc.get()});
    ShowAround(
        Tt, QStringLiteral("ttmaster"),
        [](TWorkbench& b) {
            // DOC was written first, so it is root 0. Its child 4 holds the fields, and child 1 in
            // there is N1, the second of A and N1.
            TUpgradeNode* doc = b.NewTree().Root(0);
            // The parents are expanded from the top down so that the selected row is visible in
            // the picture.
            b.NewTree().Expand(doc);
            b.NewTree().Expand(doc->Child(4));
            b.NewTree().Select(doc->Child(4)->Child(1));
            EXPECT_EQ(doc->Child(4)->Child(1)->State(), nsNew);
        },
        [](TWorkbench& b) {
            TUpgradeNode* doc = b.NewTree().Root(0);
            // A failing ASSERT leaves only this lambda, not the whole test, so ShowAround carries
            // on after it.
            ASSERT_TRUE(b.AddNode(doc->Child(4)->Child(1), true, true));
            // N1 was the only difference, so adding it makes the whole type equal and not just the
            // field list.
            EXPECT_EQ(doc->State(), nsNone);
        });
}

TEST_F(DatMastersWindowTest, Roles)
{
    // The two ADMIN roles differ only in the last argument, which is left to its default for the
    // installed one. That gives the single differing row, child 2, selected below.
    auto nAdmin = MakeRole(QStringLiteral("ADMIN"), QStringLiteral("Администратор"), false);
    auto cAdmin = MakeRole(QStringLiteral("ADMIN"), QStringLiteral("Администратор"));
    auto nBuh = MakeRole(QStringLiteral("BUH"), QStringLiteral("Бухгалтер"));
    newPath = dir.filePath(QStringLiteral("new/ROLES.DAT"));
    curPath = dir.filePath(QStringLiteral("cur/ROLES.DAT"));
    WriteRoles(newPath, {nAdmin.get(), nBuh.get()});
    WriteRoles(curPath, {cAdmin.get()});
    ShowAround(
        RO, QStringLiteral("rolemaster"),
        [](TWorkbench& b) {
            TUpgradeNode* admin = b.NewTree().Root(0);
            b.NewTree().Expand(admin);
            b.NewTree().Select(admin->Child(2));
            EXPECT_EQ(admin->Child(2)->State(), nsDiff);
        },
        [](TWorkbench& b) {
            TUpgradeNode* admin = b.NewTree().Root(0);
            ASSERT_TRUE(b.ReplaceNode(admin->Child(2), true, true));
            // With its only differing row replaced, the role itself counts as equal.
            EXPECT_EQ(admin->State(), nsNone);
        });
}

TEST_F(DatMastersWindowTest, Menu)
{
    newPath = dir.filePath(QStringLiteral("new/ADMIN.DAT"));
    curPath = dir.filePath(QStringLiteral("cur/ADMIN.DAT"));
    // The same items carry different second strings in the two files, such as D and d1 or A and
    // a1. Only "Новый" has no counterpart in the installed menu.
    WriteMenu(newPath, {MI(QStringLiteral("Документы"), QStringLiteral("D"),
                           {MI(QStringLiteral("Счета=ACC"), QStringLiteral("A")),
                            MI(QStringLiteral("Новый=NEWF"), QStringLiteral("N"))}),
                        MI(QStringLiteral("Выход=EXIT"), QStringLiteral("X"))});
    WriteMenu(curPath, {MI(QStringLiteral("Документы"), QStringLiteral("d1"), {MI(QStringLiteral("Счета=ACC"), QStringLiteral("a1"))}),
                        MI(QStringLiteral("Выход=EXIT"), QStringLiteral("x1"))});
    ShowAround(
        Menu, QStringLiteral("menumaster"),
        [](TWorkbench& b) {
            TUpgradeNode* fresh = Root(b.NewTree(), QStringLiteral("Новый"));
            b.NewTree().Expand(fresh);
            b.NewTree().Select(fresh);
            EXPECT_EQ(fresh->State(), nsNew);
        },
        [](TWorkbench& b) {
            ASSERT_TRUE(b.AddNode(Root(b.NewTree(), QStringLiteral("Новый")), true, true));
            EXPECT_EQ(Root(b.NewTree(), QStringLiteral("Новый"))->State(), nsNone);
            // Reads the installed file back. The new item must stand inside "Документы" after
            // "Счета", as in the new menu, and no other item may be doubled.
            EXPECT_EQ(MenuShape(*ReadMenu(b.VersionPath(true))->GetItems()), QStringLiteral("Документы[Счета,Новый],Выход"));
        },
        [](TWorkbench& b) { MenuMaster().OpenRightsStore(b); });
}

TEST_F(DatMastersWindowTest, WorkplaceSettings)
{
    // These kinds are registered for this test alone and taken out again at its end, after
    // ShowAround has finished with them.
    RegisterTestKinds(ConfMasterKinds());
    newPath = dir.filePath(QStringLiteral("new/Config.dat"));
    curPath = dir.filePath(QStringLiteral("cur/Config.dat"));
    WriteConf(newPath, {{QStringLiteral("ACCOUNTS"), {QStringLiteral("f1=2"), QStringLiteral("f2")}, {}, {},
                         {{QStringLiteral("SUM"), true}}, true, 1}});
    WriteConf(curPath, {{QStringLiteral("ACCOUNTS"), {QStringLiteral("f1")}, {}, {}, {{QStringLiteral("SUM"), false}}}});
    ShowAround(
        Conf, QStringLiteral("confmaster"),
        [](TWorkbench& b) {
            // Child 0 of the form is the alias row, so child 1 is the filter section. It differs
            // because the new store has f1=2 and f2 against a plain f1.
            TUpgradeNode* acc = b.NewTree().Root(0);
            b.NewTree().Expand(acc);
            b.NewTree().Expand(acc->Child(1));
            b.NewTree().Select(acc->Child(1));
            EXPECT_EQ(acc->Child(1)->State(), nsDiff);
        },
        [](TWorkbench& b) {
            TUpgradeNode* acc = b.NewTree().Root(0);
            ASSERT_TRUE(b.ReplaceNode(acc->Child(1), true, true));
            // Only the section is expected to be equal. The form still differs in the total flag
            // of SUM and in the printer setup.
            EXPECT_EQ(acc->Child(1)->State(), nsNone);
        });
    UnregisterTestKinds(ConfMasterKinds());
}

TEST_F(DatMastersWindowTest, FinalActions)
{
    RegisterTestKinds(VspActMasterKinds());
    newPath = dir.filePath(QStringLiteral("new/ADMIN.DAT"));
    curPath = dir.filePath(QStringLiteral("cur/ADMIN.DAT"));
    // The CHK action has another caption in each file, while the ACC action exists only in the new
    // one.
    WriteActions(newPath, false, {{QStringLiteral("Открыть счета=ACC"), QStringLiteral("a")},
                                  {QStringLiteral("Проверка=CHK"), QStringLiteral("c"), true}});
    WriteActions(curPath, false, {{QStringLiteral("Проверить=CHK"), QStringLiteral("c")}});
    ShowAround(
        EndAct, QStringLiteral("endactmaster"),
        [](TWorkbench& b) {
            TUpgradeNode* open = Root(b.NewTree(), QStringLiteral("Открыть счета"));
            b.NewTree().Expand(Root(b.NewTree(), QStringLiteral("Проверка")));
            b.NewTree().Select(open);
            EXPECT_EQ(open->State(), nsNew);
        },
        [](TWorkbench& b) {
            ASSERT_TRUE(b.AddNode(Root(b.NewTree(), QStringLiteral("Открыть счета")), true, true));
            // The added action goes before the existing one, as in the new file, and the installed
            // caption "Проверить" is kept, since only one action was added.
            EXPECT_EQ(ReadCaptions(b.VersionPath(true), false), QStringList({QStringLiteral("Открыть счета"), QStringLiteral("Проверить")}));
        });
    UnregisterTestKinds(VspActMasterKinds());
}
