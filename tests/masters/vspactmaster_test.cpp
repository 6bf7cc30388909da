// The preparatory- and final-actions masters over two menu files, and over
// an installed configuration whose menu files have two priorities.
#include "VspActFixture.h"

#include "admin/MenuServices.h"
#include "admin/VspAct.h"
#include "masters/VspActMaster.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/NodeFlags.h"
#include "workbench/ObjectList.h"

#include <functional>

// Compares the operations of a new menu file with those of an installed one through the workbench,
// then checks what its commands write. Open starts a comparison for the preparatory or the final
// actions, NewNode and CurNode find operations by path in the two trees, and ReadCaptions reads
// the file back apart from the workbench. Nodes are looked up after Open and again after a
// command, not kept from an earlier comparison. The last test swaps the installed file for a
// configuration with two menu files.
TEST_F(VspActMasterTest, LinesAndPairingByCalledObject)
{
    Open(BegAct);
    TUpgradeNode* check = NewNode(QStringLiteral("Проверка"));
    ASSERT_TRUE(check);
    EXPECT_EQ(LineTexts(check), QStringList({QStringLiteral("Наименование операции=Проверка"),
                                             QStringLiteral("Вызываемый объект=Тип объекта - табличная форма CHK"),
                                             QStringLiteral("Действия при смене пользователя=Должна выполняться"),
                                             QStringLiteral("Предыдущая операция=Открыть счета")}));
    // Paired by the object they call, not by name: only the name line differs.
    EXPECT_EQ(check->State(), nsDiff);
    // Проверка and the installed Проверить both call CHK, so they pair: the name line differs
    // while the called-object line is equal.
    EXPECT_EQ(check->Child(0)->State(), nsDiff);
    EXPECT_EQ(check->Child(1)->State(), nsNone);
    EXPECT_EQ(NewNode(QStringLiteral("Открыть счета"))->State(), nsNew);
    // The first operation in the run order has no predecessor, and its line says so with a
    // placeholder instead of staying blank.
    EXPECT_EQ(wb->GetSecondaryValue(NewNode(QStringLiteral("Открыть счета/Предыдущая операция"))), QStringLiteral("<Нет>"));
    // nsNew also marks the installed side: Старая has no counterpart in the new file.
    EXPECT_EQ(CurNode(QStringLiteral("Старая"))->State(), nsNew);
    // The object lists keep the run order.
    EXPECT_EQ(wb->CurObjects->Texts(), QStringList({QStringLiteral("Старая"), QStringLiteral("Проверить")}));

    EXPECT_EQ(wb->GetPrimaryValue(check), QStringLiteral("Операция - Проверка (01.02.2020 10:00:00)"));
    UpgradeSettings()->IsSupervisor = true;
    // Asked of a property line, the primary value is still the caption of the whole operation; for
    // a supervisor it also carries the user's name before the time.
    EXPECT_EQ(wb->GetPrimaryValue(check->Child(1)), QStringLiteral("Операция - Проверка (ivanov 01.02.2020 10:00:00)"));
    // The flag lives in the shared settings, not in wb, so it is put back before the next
    // comparison.
    UpgradeSettings()->IsSupervisor = false;

    Open(EndAct);
    check = NewNode(QStringLiteral("Проверка"));
    // Final actions have a fifth line, run once, at index 3, which moves the previous operation to
    // index 4. The count is asserted first because both indexes are used below.
    ASSERT_EQ(check->Count(), 5);
    EXPECT_EQ(check->Child(3)->Text(), QStringLiteral("Выполняется один раз"));
    EXPECT_EQ(wb->GetSecondaryValue(check->Child(3)), QStringLiteral("Да"));
    EXPECT_EQ(wb->GetSecondaryValue(check->Child(4)), QStringLiteral("Открыть счета"));
    EXPECT_EQ(check->Child(3)->State(), nsDiff);
}

TEST_F(VspActMasterTest, EveryCommandRereadsTheMenuFile)
{
    // The command is a function of the test, not a ready node, because its nodes can be looked up
    // only once Open has built the trees for that case.
    struct Case {
        const char* what;
        MasterKind kind;
        std::function<bool(VspActMasterTest&)> command;
        QStringList expected;
    };
    auto prev = [](VspActMasterTest& t, const QString& op) {
        return t.NewNode(op + QStringLiteral("/Предыдущая операция"));
    };
    // Each expected list starts from the installed pair Старая, Проверить, so no case sees the
    // result of the one before: "delete" leaves Проверить alone although "add first" ran earlier.
    // "name" changes the caption and keeps second place, "position" moves the operation and keeps
    // its caption, and "whole" takes the new name but stays second.
    const std::vector<Case> cases = {
        {"add first", BegAct, [](VspActMasterTest& t) { return t.wb->AddNode(t.NewNode(QStringLiteral("Открыть счета")), true, true) != nullptr; },
         {QStringLiteral("Открыть счета"), QStringLiteral("Старая"), QStringLiteral("Проверить")}},
        {"add after", EndAct, [](VspActMasterTest& t) { return t.wb->AddNode(t.NewNode(QStringLiteral("Очистка")), true, true) != nullptr; },
         {QStringLiteral("Старая"), QStringLiteral("Проверить"), QStringLiteral("Очистка")}},
        {"delete", BegAct, [](VspActMasterTest& t) { return t.wb->DeleteNode(t.CurNode(QStringLiteral("Старая"))); },
         {QStringLiteral("Проверить")}},
        {"name", BegAct, [](VspActMasterTest& t) { return t.wb->ReplaceNode(t.NewNode(QStringLiteral("Проверка/Наименование операции")), true, true); },
         {QStringLiteral("Старая"), QStringLiteral("Проверка")}},
        // The predecessor has no counterpart: the operation goes first.
        {"position", BegAct, [&](VspActMasterTest& t) { return t.wb->ReplaceNode(prev(t, QStringLiteral("Проверка")), true, true); },
         {QStringLiteral("Проверить"), QStringLiteral("Старая")}},
        {"whole", EndAct, [](VspActMasterTest& t) { return t.wb->ReplaceNode(t.NewNode(QStringLiteral("Проверка")), true, true); },
         {QStringLiteral("Старая"), QStringLiteral("Проверка")}},
    };
    // The file is compared in exact order; the tree and the object list are compared as sets of
    // names, so their own order does not matter here.
    const auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };
    for (const Case& c : cases) {
        Open(c.kind);
        ASSERT_TRUE(c.command(*this)) << c.what;
        // The second argument picks the part to read: true for the preparatory actions, false for
        // the final ones.
        EXPECT_EQ(ReadCaptions(curPath, c.kind == BegAct), c.expected) << c.what;
        // The installed tree and object list name what the file now holds.
        EXPECT_EQ(sorted(RootTexts(wb->CurTree())), sorted(c.expected)) << c.what;
        EXPECT_EQ(sorted(wb->CurObjects->Texts()), sorted(c.expected)) << c.what;
    }
}

TEST_F(VspActMasterTest, AddShiftsAndRecompares)
{
    Open(BegAct);
    ASSERT_TRUE(wb->AddNode(NewNode(QStringLiteral("Открыть счета")), true, true));
    // The installed operations after it moved by one; their previous-operation lines follow.
    EXPECT_EQ(wb->GetSecondaryValue(CurNode(QStringLiteral("Старая/Предыдущая операция"))), QStringLiteral("Открыть счета"));
    // The add compares again by itself: the operation that was nsNew now has an equal counterpart,
    // without another Open.
    EXPECT_EQ(NewNode(QStringLiteral("Открыть счета"))->State(), nsNone);
    // Deleting writes the rest renumbered from 1.
    ASSERT_TRUE(wb->DeleteNode(CurNode(QStringLiteral("Открыть счета"))));
    // The file is opened directly here, so the check sees the stored key names and not the
    // workbench's view. The handle is declared after the base and is therefore released before it.
    TConfigBase base;
    ASSERT_TRUE(base.Open(curPath, false, QString(), 0));
    TCfgHandle part(base, base.OpenPart(-1, QStringLiteral("BEG_ACT"), false), false);
    const std::vector<QString> names = ListChildren(base, part.Get(), true);
    // After the add the keys run from 1 to 3; with the first operation deleted, the other two must
    // be 1 and 2, not 2 and 3.
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2")}));
}

TEST_F(VspActMasterTest, UnknownPropertyAndMissingFile)
{
    Open(BegAct);
    TUpgradeNode* n = NewNode(QStringLiteral("Проверка"));
    TUpgradeNode* c = CurNode(QStringLiteral("Проверить"));
    const QStringList before = ReadCaptions(curPath, true);
    // The same made-up line is hung on both sides, so the call has a matching pair and fails on
    // the property's name alone: one box, and the file keeps its operations.
    wb->ReplaceNodeData(AddChildNode(n, QStringLiteral("Лишнее")), AddChildNode(c, QStringLiteral("Лишнее")), true, false);
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Нет свойства операции")});
    EXPECT_EQ(ReadCaptions(curPath, true), before);

    Open(BegAct);
    const QString aside = curPath + QStringLiteral(".aside");
    // The file vanishes after it was loaded, so the commands meet the loss when they go back to
    // it, not at Open.
    ASSERT_TRUE(QFile::rename(curPath, aside));
    EXPECT_ANY_THROW(wb->AddNode(NewNode(QStringLiteral("Открыть счета")), true, true));
    EXPECT_ANY_THROW(wb->ReplaceNode(NewNode(QStringLiteral("Проверка/Наименование операции")), true, true));
    ASSERT_TRUE(QFile::rename(aside, curPath));
    EXPECT_EQ(ReadCaptions(curPath, true), before);
    // The failed commands must leave the list in memory alone too: still two operations, and the
    // second, at index 1, has not taken the name Проверка.
    EXPECT_EQ(VspActMaster().InstalledActions()->Count(), 2);
    EXPECT_EQ(VspActMaster().InstalledActions()->GetItem(1)->Caption, QStringLiteral("Проверить"));
}

// An installed configuration: actions come from both menu files by
// priority, and a change lands in the file of the working priority.
TEST_F(VspActMasterTest, ConfigurationMenuFiles)
{
    // The system's menu file is named after the configuration.
    TCfgInstallation cfg(dir, QStringLiteral("ADMIN.DAT"), QStringLiteral("Меню"), QStringLiteral("Admin.cfg"));
    WriteActions(cfg.SystemPath, true, {{QStringLiteral("Старая=OLD"), QStringLiteral("o")}});
    WriteActions(cfg.UserPath, true, {{QStringLiteral("Проверить=CHK"), QStringLiteral("c")}});
    // The list expected below follows these numbers: Старая from the system file at 40 comes
    // before Проверить from the user file at 50.
    TCfgInstallation::SetPriority(cfg.SystemPath, 40);
    TCfgInstallation::SetPriority(cfg.UserPath, 50);
    // Taken after the priorities are set, so the comparison at the end covers just what the
    // commands do.
    const QByteArray systemBefore = TCfgInstallation::FileBytes(cfg.SystemPath);
    newPath = dir.filePath(QStringLiteral("new/ADMIN.DAT"));
    WriteActions(newPath, true, {{QStringLiteral("Открыть счета=ACC"), QStringLiteral("a")},
                                 {QStringLiteral("Проверка=CHK"), QStringLiteral("c")}});
    curPath = cfg.CfgPath;
    Close();
    wb = std::make_unique<TWorkbench>(BegAct);
    wb->SetVersionPaths(newPath, curPath);
    // The first message box explains a failed load; the empty check keeps front() from being
    // called on an empty list.
    ASSERT_TRUE(wb->LoadVersions()) << (boxes.empty() ? std::string() : boxes.front().toStdString());
    ASSERT_TRUE(wb->PrepareComparison());
    EXPECT_EQ(wb->CurObjects->Texts(), QStringList({QStringLiteral("Старая"), QStringLiteral("Проверить")}));

    ASSERT_TRUE(wb->AddNode(NewNode(QStringLiteral("Открыть счета")), true, true));
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("Проверка/Наименование операции")), true, true));
    Close();
    EXPECT_EQ(TCfgInstallation::FileBytes(cfg.SystemPath), systemBefore);
    // Both changes land in the user file: Открыть счета goes in first and Проверить is renamed.
    // Старая is not copied over from the system file, whose bytes stay the same.
    EXPECT_EQ(ReadCaptions(cfg.UserPath, true), QStringList({QStringLiteral("Открыть счета"), QStringLiteral("Проверка")}));
}
