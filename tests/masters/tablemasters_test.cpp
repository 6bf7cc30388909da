// The masters kept in database tables: document mirroring and the
// translator table over two Firebird databases chosen by alias, and the
// update object they share (trees, texts, commands on the installed
// database, failures).
#include "TableUpgradeFixture.h"

#include "masters/UpgrMirr.h"
#include "masters/UpgrTabTran.h"
#include "workbench/Workbench.h"

#include "../commonwin/WindowTestUtils.h"
#include "commonwin/FAskChoice.h"

namespace {

// The generic tree Cap1 > Cap2 (named by NAME), Caption (unnamed), linked
// by the parent's name.
class TCapUpgrade : public UUpgradeFromTable {
public:
    // Fills the title, the .dat name and both sets of table definitions, then hands over to the
    // base Run(), which works from them; so all of this has to be set before the last line.
    bool Run(IMasterRun& wb) override
    {
        Title = QStringLiteral("Проба");
        DatFileName = QStringLiteral("TblMan.dat");
        NewMetaData = std::make_unique<TMetaData>();
        // The root is the item without a ParentTable and is added first. Tests reach the others by
        // index: GetItem(1) is T_CAP2 and GetItem(2) is T_CAP3.
        TMetaDataItem& root = NewMetaData->Add();
        root.TableName = QStringLiteral("T_CAP1");
        for (const char* table : {"T_CAP2", "T_CAP3"}) {
            TMetaDataItem& child = NewMetaData->Add();
            child.ParentTable = QStringLiteral("T_CAP1");
            child.TableName = QString::fromLatin1(table);
            // The child's field stands left of the equals sign, the parent's right: a T_CAP2 row
            // with P_NAME 'Alpha' hangs under the T_CAP1 row whose NAME is 'Alpha'.
            child.LinkFields = QStringLiteral("P_NAME= NAME");
        }
        // Tables named by a test join as further children of T_CAP1. Run() reads the list, so a
        // test has to fill it before Start().
        for (const QString& t : Extra) {
            TMetaDataItem& item = NewMetaData->Add();
            item.ParentTable = QStringLiteral("T_CAP1");
            item.TableName = t;
            item.LinkFields = QStringLiteral("ID=ID");
        }
        CurMetaData = std::make_unique<TMetaData>();
        // The installed side gets its own items with the same definitions, so a node of either
        // tree can refer to the item of its own side.
        CurMetaData->CopyDefinitions(*NewMetaData);
        return UUpgradeFromTable::Run(wb);
    }
    QStringList Extra;
};

// Mirror 1 is in both databases under the same keys, mirror 2 only in the new one, mirror 3 only
// in the installed one. That gives each test a pair, something to add and something to delete.
// newRows holds the new database as seeded, and tests compare against it to show that no command
// wrote to the source.
class MirrorsTest : public TableUpgradeTest {
public:
    void SetUp() override
    {
        TableUpgradeTest::SetUp();
        for (TFbTestDatabase* db : {&*newDb, &*curDb}) {
            db->Exec("INSERT INTO LST_MIRRORS VALUES (1, 'Отражение А', NULL)");
            db->Exec("INSERT INTO LST_METHODS VALUES (10, 1, '1', 'м1')");
            db->Exec("INSERT INTO LST_METHODS VALUES (11, 1, '2', 'м2')");
            // This method's number equals the caption of its group. The trees are expected to show
            // it as 'Методы 3', with its place in the group appended, while the methods '1' and
            // '2' appear by number alone.
            db->Exec("INSERT INTO LST_METHODS VALUES (12, 1, 'Методы', 'м3')");
            // Gives method 10 the fields 100 to 102, named F1 to F3 with the values x1 to x3; the
            // second arg() fills both places marked %2.
            for (int i = 0; i < 3; ++i)
                db->Exec(QString("INSERT INTO LST_MFIELDS VALUES (%1, 10, 'F%2', 'x%2')").arg(100 + i).arg(i + 1));
            db->Exec("INSERT INTO LST_MLINKS VALUES (200, 10, 'K1')");
            db->Exec("INSERT INTO LST_MDATASETS VALUES (300, 1, 'DS1')");
        }
        // Two methods with a field each, and a link on the first only, let the log show whether a
        // method is finished before the next one starts.
        newDb->Exec("INSERT INTO LST_MIRRORS VALUES (2, 'Отражение Б', 'новое')");
        newDb->Exec("INSERT INTO LST_METHODS VALUES (13, 2, '1', 'n1')");
        newDb->Exec("INSERT INTO LST_METHODS VALUES (14, 2, '2', 'n2')");
        newDb->Exec("INSERT INTO LST_MFIELDS VALUES (103, 13, 'G1', 'e')");
        newDb->Exec("INSERT INTO LST_MFIELDS VALUES (104, 14, 'G2', 'e')");
        newDb->Exec("INSERT INTO LST_MLINKS VALUES (201, 13, 'L1')");
        newDb->Exec("INSERT INTO LST_MDATASETS VALUES (301, 2, 'DS2')");
        curDb->Exec("INSERT INTO LST_MIRRORS VALUES (3, 'Отражение В', NULL)");
        curDb->Exec("INSERT INTO LST_METHODS VALUES (15, 3, '1', 'c1')");
        curDb->Exec("INSERT INTO LST_MFIELDS VALUES (105, 15, 'H1', 'h')");
        curDb->Exec("INSERT INTO LST_MLINKS VALUES (202, 15, 'M1')");
        curDb->Exec("INSERT INTO LST_MDATASETS VALUES (302, 3, 'DS3')");
        // The only value that differs inside the shared mirror: the note of method 10 is 'м1' in
        // the new database and 'старое' in the installed one.
        curDb->Exec("UPDATE LST_METHODS SET MNOTE = 'старое' WHERE ID = 10");
        // Drops what the seeding logged, so that Log() later holds only the commands of the test.
        ClearLog();
        // Taken after the last insert. A test that changes newDb itself has to take it again
        // before comparing.
        newRows = Snapshot(*newDb);
    }
    QStringList newRows;
};

// Looks at the two trees as loaded, with no command run: captions, texts and states, and at the
// end that loading changed nothing in the new database and left no transaction open.
TEST_F(MirrorsTest, TreesTextsAndPairs)
{
    ASSERT_TRUE(Start(new UUpgrMirr));
    EXPECT_EQ(confirming.Captions, QStringList{wb->Caption});
    EXPECT_TRUE(wb->Caption.endsWith(" - Отражение документов"));
    EXPECT_EQ(RootTexts(wb->NewTree()), (QStringList{"Отражение А", "Отражение Б"}));
    EXPECT_EQ(RootTexts(wb->CurTree()), (QStringList{"Отражение А", "Отражение В"}));
    EXPECT_EQ(Children(NewNode("Отражение А")), (QStringList{"Методы", "Наборы данных", "Наименование", "Примечание"}))
        << "groups first, then the shown fields in data-set order (without the key)";

    // Each case gives a path in the new tree, the captions expected below it and its secondary
    // text. A group with rows tells their number, an empty group has no text at all, a row lists
    // its fields one to a line, and a NULL field reads '<пусто>'.
    const struct {
        const char* path;
        QStringList children;
        const char* secondary;
    } cases[] = {
        {"Отражение А/Методы", {"1", "2", "Методы 3"}, "Число записей - 3"},
        {"Отражение А/Методы/1", {"Поля метода", "Связи метода", "Отражение", "Номер", "Описание"},
         "Отражение - 1\nНомер - 1\nОписание - м1"},
        {"Отражение А/Методы/1/Поля метода", {"F1", "F2", "F3"}, "Число записей - 3"},
        {"Отражение А/Методы/2/Поля метода", {}, ""},
        {"Отражение А/Методы/1/Связи метода/K1", {"Метод", "Ключ"}, "Метод - 10\nКлюч - K1"},
        {"Отражение А/Наборы данных", {"DS1"}, "Число записей - 1"},
        {"Отражение А/Примечание", {}, "<пусто>"},
        {"Отражение А/Методы/1/Описание", {}, "м1"},
    };
    for (const auto& c : cases) {
        TUpgradeNode* node = NewNode(QString::fromUtf8(c.path));
        // Stops the test on a wrong path, since the next checks use the node.
        ASSERT_TRUE(node) << c.path;
        EXPECT_EQ(Children(node), c.children) << c.path;
        EXPECT_EQ(wb->GetSecondaryValue(node), QString::fromUtf8(c.secondary)) << c.path;
    }
    // The text names the rows on the way down, each with its table's caption; the field leaf
    // 'Выражение' itself adds nothing to it.
    EXPECT_EQ(wb->GetPrimaryValue(NewNode("Отражение А/Методы/1/Поля метода/F2/Выражение")),
              "Отражения 'Отражение А', Методы '1', Поля метода 'F2'");
    EXPECT_EQ(wb->GetSecondaryValue(CurNode("Отражение А/Методы/1/Описание")), "старое");

    // Installed nodes start unpaired; the comparison pairs by key.
    EXPECT_EQ(CurNode("Отражение В")->State(), nsNew);
    // A node without a counterpart is nsNew in either tree: mirror 2 here, mirror 3 in the
    // installed tree above.
    EXPECT_EQ(NewNode("Отражение Б")->State(), nsNew);
    EXPECT_NE(NewNode("Отражение А")->State(), nsNew);
    EXPECT_NE(CurNode("Отражение А")->State(), nsNew);
    // A field value that differs marks its leaf and the row above it.
    EXPECT_EQ(NewNode("Отражение А/Методы/1/Описание")->State(), nsDiff);
    // The mark climbs further than the row: the changed note of method 10 reaches the mirror at
    // the top.
    EXPECT_EQ(CurNode("Отражение А")->State(), nsDiff);
    EXPECT_EQ(Snapshot(*newDb), newRows);
    EXPECT_TRUE(NoOpenTransaction());
}

// Each row is inserted before the rows below it, and a branch is finished before the next begins:
// method 13 with its field and link, then method 14 with its field. The data set comes last, as
// its group follows the methods.
TEST_F(MirrorsTest, AddCopiesTheRowsInOrderAndRebuildsFromTheInstalledDatabase)
{
    ASSERT_TRUE(Start(new UUpgrMirr));
    TUpgradeNode* added = wb->AddNode(NewNode("Отражение Б"), true, true);
    ASSERT_TRUE(added);
    EXPECT_EQ(Log(), (QStringList{"INS LST_MIRRORS 2", "INS LST_METHODS 13", "INS LST_MFIELDS 103",
                                  "INS LST_MLINKS 201", "INS LST_METHODS 14", "INS LST_MFIELDS 104",
                                  "INS LST_MDATASETS 301"}));
    // The new subtree refers to the installed rows.
    const auto* object = added->Data().As<TNodeObject>();
    // The copied node has to carry the item of CurMetaData. Holding on to the source's item would
    // tie a node of the installed tree to the definitions of the other side.
    EXPECT_EQ(object->MetaDataItem, Upgrade().CurMetaData->FindTable("LST_MIRRORS"));
    EXPECT_EQ(Children(CurNode("Отражение Б/Методы")), (QStringList{"1", "2"}));
    EXPECT_EQ(wb->GetSecondaryValue(CurNode("Отражение Б/Методы/1/Поля метода/G1/Выражение")), "e");
    EXPECT_EQ(Snapshot(*newDb), newRows);
    EXPECT_TRUE(NoOpenTransaction());
}

// The order is the reverse of adding: field 105 and link 202 go before their method 15, and mirror
// 3 goes only when its methods and data sets are gone.
TEST_F(MirrorsTest, DeleteRemovesChildrenBeforeParents)
{
    ASSERT_TRUE(Start(new UUpgrMirr));
    ASSERT_TRUE(wb->DeleteNodeData(CurNode("Отражение В")));
    EXPECT_EQ(Log(), (QStringList{"DEL LST_MFIELDS 105", "DEL LST_MLINKS 202", "DEL LST_METHODS 15",
                                  "DEL LST_MDATASETS 302", "DEL LST_MIRRORS 3"}));
    // A field node deletes no row; a group all rows below it.
    ClearLog();
    // A field is just a column of its row, so the call succeeds without sending a command.
    ASSERT_TRUE(wb->DeleteNodeData(CurNode("Отражение А/Наименование")));
    EXPECT_TRUE(Log().isEmpty());
    // Only the three field rows go; method 10, which owns the group, stays in the table.
    ASSERT_TRUE(wb->DeleteNodeData(CurNode("Отражение А/Методы/1/Поля метода")));
    EXPECT_EQ(Log(), (QStringList{"DEL LST_MFIELDS 100", "DEL LST_MFIELDS 101", "DEL LST_MFIELDS 102"}));
    EXPECT_EQ(Snapshot(*newDb), newRows);
    EXPECT_TRUE(NoOpenTransaction());
}

TEST_F(MirrorsTest, ReplaceOfTheNameFieldRenamesTheNode)
{
    // Changed before Start(), which loads the trees. The key 11 stays the same, so method '7' of
    // the new tree and method '2' of the installed one are still the same row under two captions.
    newDb->Exec("UPDATE LST_METHODS SET NPP = '7' WHERE ID = 11");
    newRows = Snapshot(*newDb);
    ASSERT_TRUE(Start(new UUpgrMirr));
    // NPP is the field the node is named by, so writing it has to change the caption too: the row
    // is looked up as '7' afterwards.
    ASSERT_TRUE(wb->ReplaceNodeData(NewNode("Отражение А/Методы/7/Номер"), CurNode("Отражение А/Методы/2/Номер"),
                                    true, false));
    EXPECT_TRUE(CurNode("Отражение А/Методы/7"));
    EXPECT_EQ(curDb->Scalar("SELECT NPP FROM LST_METHODS WHERE ID = 11").toString(), "7");
    // Another field leaves the texts alone.
    ASSERT_TRUE(wb->ReplaceNodeData(NewNode("Отражение А/Методы/1/Описание"), CurNode("Отражение А/Методы/1/Описание"),
                                    true, false));
    EXPECT_EQ(curDb->Scalar("SELECT MNOTE FROM LST_METHODS WHERE ID = 10").toString(), "м1");
    EXPECT_EQ(Children(CurNode("Отражение А/Методы")), (QStringList{"1", "7", "Методы 3"}));
    // A whole row: deleted and copied again in one transaction.
    ClearLog();
    ASSERT_TRUE(wb->ReplaceNodeData(NewNode("Отражение А/Методы/1"), CurNode("Отражение А/Методы/1"), true, true));
    // Five deletes from the bottom up, then five inserts from the top down, with the keys kept:
    // method 10 leaves last and returns first.
    EXPECT_EQ(Log(), (QStringList{"DEL LST_MFIELDS 100", "DEL LST_MFIELDS 101", "DEL LST_MFIELDS 102",
                                  "DEL LST_MLINKS 200", "DEL LST_METHODS 10", "INS LST_METHODS 10",
                                  "INS LST_MFIELDS 100", "INS LST_MFIELDS 101", "INS LST_MFIELDS 102",
                                  "INS LST_MLINKS 200"}));
    // The children were rebuilt after the copy, in their former order.
    EXPECT_EQ(Children(CurNode("Отражение А/Методы/1/Поля метода")), (QStringList{"F1", "F2", "F3"}));
    EXPECT_EQ(Snapshot(*newDb), newRows);
    EXPECT_TRUE(NoOpenTransaction());
}

// Runs four commands that cannot succeed. Each has to return false, show exactly one message and
// leave the installed rows as they were, which the comparison with curRows checks once at the end.
TEST_F(MirrorsTest, FailedCommandsRollBackAndKeepTheTree)
{
    ASSERT_TRUE(Start(new UUpgrMirr));
    const QStringList curRows = Snapshot(*curDb);

    // A row of the new version that is gone: the leaf cannot be synchronised.
    auto* object = NewNode("Отражение А/Методы/1/Описание")->Data().As<TNodeObject>();
    // No row has the key 999, so the value to copy cannot be read. Only the node in memory is
    // changed, and it stays so; the later steps therefore start from other nodes.
    object->KeyValue = "999";
    boxes.clear();
    EXPECT_FALSE(wb->ReplaceNodeData(NewNode("Отражение А/Методы/1/Описание"), CurNode("Отражение А/Методы/1/Описание"),
                                     true, false));
    EXPECT_EQ(boxes, std::vector<QString>{"Ошибка синхронизации данных."});

    // No counterpart in the new version.
    boxes.clear();
    // Mirror 3 exists only in the installed database, so there is no source row to copy. The call
    // goes straight to the update object with a node of the installed tree.
    EXPECT_FALSE(Upgrade().AddNodeData(CurNode("Отражение В")));
    EXPECT_EQ(boxes, std::vector<QString>{"Ошибка при добавлении данных."});

    // The installed database refuses a row half way through a whole replace:
    // everything is rolled back and the node keeps its children.
    curDb->Exec("CREATE EXCEPTION NO_F2 'поле F2 запрещено'");
    // Refuses only F2. By then the old rows are deleted and method 10 and F1 are inserted again,
    // so the rollback has to undo both kinds of change.
    curDb->Exec("CREATE TRIGGER MF_NO_F2 FOR LST_MFIELDS BEFORE INSERT AS BEGIN IF (NEW.FNAME = 'F2') THEN "
                "EXCEPTION NO_F2; END");
    boxes.clear();
    EXPECT_FALSE(wb->ReplaceNodeData(NewNode("Отражение А/Методы/1"), CurNode("Отражение А/Методы/1"), true, true));
    // Stops here if there is no message, because the next line reads the first one.
    ASSERT_EQ(boxes.size(), 1u);
    // The text raised inside the database has to reach the user.
    EXPECT_TRUE(boxes[0].contains("поле F2 запрещено")) << boxes[0].toStdString();
    EXPECT_EQ(Children(CurNode("Отражение А/Методы/1")),
              (QStringList{"Поля метода", "Связи метода", "Отражение", "Номер", "Описание"}));
    // F2 and F3 had not been written again when the command failed, yet their nodes have to be
    // there still.
    EXPECT_EQ(Children(CurNode("Отражение А/Методы/1/Поля метода")), (QStringList{"F1", "F2", "F3"}));
    EXPECT_EQ(wb->GetSecondaryValue(CurNode("Отражение А/Методы/1/Поля метода/F3/Выражение")), "x3");

    // A failed add leaves neither rows nor nodes.
    boxes.clear();
    // Takes the key 104 in the installed database, so copying field G2 fails near the end, after
    // mirror 2, both methods, field 103 and link 201 went in.
    curDb->Exec("INSERT INTO LST_MFIELDS VALUES (104, 99, 'Z', 'z')");
    EXPECT_FALSE(wb->AddNode(NewNode("Отражение Б"), true, true));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(CurNode("Отражение Б"));
    // Removes the row the test put in the way, so that a difference from curRows can only come
    // from the commands.
    curDb->Exec("DELETE FROM LST_MFIELDS WHERE ID = 104");
    EXPECT_EQ(Snapshot(*curDb), curRows);
    EXPECT_EQ(Snapshot(*newDb), newRows);
    EXPECT_TRUE(NoOpenTransaction());
}

// PrepareTable() is called directly, with no run and no database behind it: the table name alone
// decides the refusal.
TEST_F(MirrorsTest, ATableOutsideTheFiveIsRefused)
{
    UUpgrMirr mirr;
    TMetaDataItem item;
    item.TableName = "LST_OTHER";
    try {
        mirr.PrepareTable(item);
        // Reached only if nothing was thrown. FAIL() records the failure and returns from the
        // test, so the handler below does not hide it.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Таблица 'LST_OTHER' не используется подсистемой отражения документов");
    }
}

// ---- the generic tree ---------------------------------------------------------

class CapTreeTest : public TableUpgradeTest {
public:
    void SetUp() override
    {
        TableUpgradeTest::SetUp();
        for (TFbTestDatabase* db : {&*newDb, &*curDb}) {
            db->Exec("INSERT INTO T_CAP1 VALUES (1, 'Alpha')");
            // Stored as O'Neil, the doubled apostrophe being SQL's way to write one. The next row
            // is named 'O', which is what would remain if the name were cut at the apostrophe.
            db->Exec("INSERT INTO T_CAP1 VALUES (2, 'O''Neil')");
            db->Exec("INSERT INTO T_CAP1 VALUES (3, 'O')");
            db->Exec("INSERT INTO T_CAP2 VALUES (10, 'Alpha', 'Beta')");
            db->Exec("INSERT INTO T_CAP2 VALUES (11, 'O''Neil', 'Neil''s')");
            // Two rows under one parent in a table without a name field, so they can be told apart
            // in the tree only by number.
            db->Exec("INSERT INTO T_CAP3 VALUES (20, 'Alpha', 'v1')");
            db->Exec("INSERT INTO T_CAP3 VALUES (21, 'Alpha', 'v2')");
        }
    }
};

TEST_F(CapTreeTest, MarkersNameAndNumberTheRows)
{
    ASSERT_TRUE(Start(new TCapUpgrade));
    // Named by the marker fields; ordered by the name field.
    EXPECT_EQ(RootTexts(wb->NewTree()), (QStringList{"Alpha", "O", "O'Neil"}));
    // T_CAP3 has no name field, so its rows take the group's caption and a running number.
    EXPECT_EQ(Children(NewNode("Alpha/Caption")), (QStringList{"Caption 1", "Caption 2"}));
    EXPECT_EQ(wb->GetPrimaryValue(NewNode("Alpha/Cap2/Beta/Имя")), "Cap1 'Alpha', Cap2 'Beta'");
    // The apostrophe belongs to the value: the children of O'Neil alone.
    EXPECT_EQ(Children(NewNode("O'Neil/Cap2")), QStringList{"Neil's"});
    // 'O' has no children of its own; a link value broken off at the apostrophe could bring in
    // those of O'Neil.
    EXPECT_EQ(Children(NewNode("O/Cap2")), QStringList{});
    const auto& root = Upgrade().NewMetaData->GetRoot();
    // Run() set neither the key field nor the name field; both were filled in from the table
    // descriptions during loading.
    EXPECT_EQ(root.KeyField, "ID");
    EXPECT_EQ(root.NameField, "NAME");
    EXPECT_TRUE(root.DataSet->SQLText().endsWith("ORDER BY NAME"));
    EXPECT_EQ(Upgrade().NewMetaData->GetItem(1).NameField, "NAME") << "the second marker";
    // Without a name field there is nothing to sort by, so the query has no ORDER BY.
    EXPECT_FALSE(Upgrade().NewMetaData->GetItem(2).DataSet->SQLText().contains("ORDER BY"));
    // The lookup minds case: the same table is in the set as T_CAP1.
    EXPECT_FALSE(Upgrade().NewMetaData->FindTable("t_cap1"));
}

TEST_F(CapTreeTest, CopyingUnderAnApostropheKeepsTheRowsApart)
{
    // Empties the table on the installed side only; the parent row O'Neil is still there to
    // receive the copy.
    curDb->Exec("DELETE FROM T_CAP2");
    ASSERT_TRUE(Start(new TCapUpgrade));
    ASSERT_TRUE(wb->AddNode(NewNode("O'Neil/Cap2/Neil's"), true, true));
    EXPECT_EQ(Children(CurNode("O'Neil/Cap2")), QStringList{"Neil's"});
    // The two counts together show that the row landed under its own parent and that Alpha's
    // 'Beta' was not copied along with it.
    EXPECT_EQ(Count(*curDb, "T_CAP2", "P_NAME = 'O''Neil'"), 1);
    EXPECT_EQ(Count(*curDb, "T_CAP2"), 1);
}

TEST_F(CapTreeTest, LoadFailuresAreShownWithTheTitle)
{
    const struct {
        const char* table;
        const char* message;
    } cases[] = {
        {"T_UNKNOWN", "Нет описания таблицы"},
        {"", "Не задан псевдоним таблицы"},
    };
    for (const auto& c : cases) {
        // The object is made first and started later so that the bad table name can be put into
        // Extra in between.
        auto* upgrade = new TCapUpgrade;
        upgrade->Extra << QString::fromLatin1(c.table);
        boxes.clear();
        EXPECT_FALSE(Start(upgrade)) << c.table;
        ASSERT_FALSE(boxes.empty()) << c.table;
        EXPECT_TRUE(boxes[0].contains(QString::fromUtf8(c.message))) << boxes[0].toStdString();
        EXPECT_TRUE(NoOpenTransaction());
    }
    // A described table the database lacks.
    newDb->Exec("DROP TABLE T_CAP3");
    boxes.clear();
    EXPECT_FALSE(Start(new TCapUpgrade));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(NoOpenTransaction());
}

TEST_F(CapTreeTest, AMissingParentRowIsNotFound)
{
    ASSERT_TRUE(Start(new TCapUpgrade));
    TMetaDataItem& root = Upgrade().NewMetaData->GetRoot();
    TUpgradeTree tree;
    // T_CAP1 holds the keys 1 to 3, so this object stands for a row that is not there.
    TNodeObject gone(QString(), "999", &root);
    // Puts the data set on an existing row. Loading has to look for the key 999 and not settle for
    // whatever row is current.
    root.DataSet->First();
    TUpgradeNode* node = tree.AddChild(nullptr, "gone", &gone);
    try {
        Upgrade().LoadNodeChildren(node, root, true);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Объект не найден");
    }
}

// ---- the translator table -----------------------------------------------------

class TabtranTest : public TableUpgradeTest {
public:
    void SetUp() override
    {
        TableUpgradeTest::SetUp();
        for (TFbTestDatabase* db : {&*newDb, &*curDb}) {
            db->Exec("INSERT INTO TABTRAN VALUES ('СУММА', 'SUM', 'Сумма', 'A')");
            db->Exec("INSERT INTO TABGROUP VALUES ('C', 'Строки')");
        }
        // No Latin name on either side, so the local name is the key and the rows pair; only the
        // description differs.
        newDb->Exec("INSERT INTO TABTRAN VALUES ('ОКРУГЛ', NULL, 'Округление', 'A')");
        curDb->Exec("INSERT INTO TABTRAN VALUES ('ОКРУГЛ', NULL, 'Округление старое', 'A')");
        // The Latin name is filled in on the new side only, so the keys are 'MAX' and 'МАКС' and
        // the rows do not pair.
        newDb->Exec("INSERT INTO TABTRAN VALUES ('МАКС', 'MAX', 'Максимум', 'A')");
        curDb->Exec("INSERT INTO TABTRAN VALUES ('МАКС', NULL, 'Максимум', 'A')");
        // The same group code with and without trailing blanks, followed by a pair that differs
        // only in case.
        newDb->Exec("INSERT INTO TABGROUP VALUES ('A  ', 'Числа')");
        curDb->Exec("INSERT INTO TABGROUP VALUES ('A', 'Числа')");
        newDb->Exec("INSERT INTO TABGROUP VALUES ('b', 'Даты')");
        curDb->Exec("INSERT INTO TABGROUP VALUES ('B', 'Даты')");
    }
    // Starts the master answering the choice with the item (-1: cancel).
    bool StartWith(int choice)
    {
        // Has to be in place before Start(), as the dialog opens while the master is starting.
        // Item 0 leads to the functions, item 1 to the groups.
        OnModal<TFAskChoice>([choice](TFAskChoice* d) {
            EXPECT_EQ(d->windowTitle(), "Обновление таблицы транслятора");
            if (choice < 0) {
                d->reject();
                return;
            }
            d->SetItemIndex(choice);
            d->accept();
        });
        return Start(new UUpgrTabTran, Tabtran);
    }
};

TEST_F(TabtranTest, FunctionsPairByLatinOrLocalName)
{
    ASSERT_TRUE(StartWith(0));
    EXPECT_TRUE(Upgrade().NewMetaData->GetRoot().DataSet->SQLText().startsWith(
        "SELECT COALESCE(LATNAME,LOCNAME) as IDFUNC, "));
    // The roots carry the description and not the function name, in the order the rows were
    // seeded.
    EXPECT_EQ(RootTexts(wb->NewTree()), (QStringList{"Сумма", "Округление", "Максимум"}));
    // A NULL Latin name pairs by the local one; a Latin name filled in since
    // makes the row new.
    EXPECT_NE(NewNode("Округление")->State(), nsNew);
    EXPECT_NE(NewNode("Сумма")->State(), nsNew);
    EXPECT_EQ(NewNode("Максимум")->State(), nsNew);
    EXPECT_EQ(CurNode("Максимум")->State(), nsNew);
    EXPECT_EQ(Children(NewNode("Сумма")), (QStringList{"Имя", "Латинское имя", "Описание", "Группа"}));
}

TEST_F(TabtranTest, GroupsPairByTrailingBlanksNotByCaseAndChangeOnlyGroups)
{
    ASSERT_TRUE(StartWith(1));
    EXPECT_NE(NewNode("Числа")->State(), nsNew) << "'A  ' pairs with 'A'";
    EXPECT_EQ(NewNode("Даты")->State(), nsNew) << "'b' does not pair with 'B'";
    EXPECT_EQ(Children(NewNode("Числа")), QStringList{"Описание"});
    // Keeps the function rows of the installed database, to show that work on groups leaves them
    // alone.
    const QString functions = Snapshot(*curDb).filter("TABTRAN|").join('\n');
    ASSERT_TRUE(wb->AddNode(NewNode("Даты"), true, true));
    // The installed table had three groups, C, A and B; 'b' joins as a fourth and does not
    // overwrite 'B'.
    EXPECT_EQ(Count(*curDb, "TABGROUP"), 4);
    EXPECT_EQ(Snapshot(*curDb).filter("TABTRAN|").join('\n'), functions);
}

TEST_F(TabtranTest, AChangedDescriptionIsMarkedCountedAndClearedByReplace)
{
    ASSERT_TRUE(StartWith(0));
    // 'ОКРУГЛ' differs only in its description.
    const struct {
        bool installed;
        const char* path;
        NodeState state;
    } marks[] = {
        {false, "Округление", nsDiff},
        {false, "Округление/Описание", nsDiff},
        {false, "Округление/Имя", nsNone},
        {false, "Округление/Группа", nsNone},
        {true, "Округление старое", nsDiff},
        {true, "Округление старое/Описание", nsDiff},
        {false, "Сумма", nsNone},
        {true, "Сумма", nsNone},
    };
    for (const auto& m : marks) {
        TUpgradeNode* node = m.installed ? CurNode(QString::fromUtf8(m.path)) : NewNode(QString::fromUtf8(m.path));
        ASSERT_TRUE(node) << m.path;
        EXPECT_EQ(node->State(), m.state) << (m.installed ? "installed " : "new ") << m.path;
    }
    // Counts the differing function once: its marked leaf and the unpaired 'Максимум' rows do not
    // add to it.
    EXPECT_EQ(wb->DiffCount.Text, "1");

    // Carrying the description over leaves nothing to mark.
    ASSERT_TRUE(wb->ReplaceNode(NewNode("Округление/Описание"), true, true));
    EXPECT_EQ(curDb->Scalar("SELECT DESCR FROM TABTRAN WHERE LOCNAME = 'ОКРУГЛ'").toString(), "Округление");
    // The description is also the caption, so the installed node now has to be found under the new
    // text.
    ASSERT_TRUE(CurNode("Округление"));
    EXPECT_EQ(NewNode("Округление")->State(), nsNone);
    EXPECT_EQ(NewNode("Округление/Описание")->State(), nsNone);
    EXPECT_EQ(CurNode("Округление")->State(), nsNone);
    EXPECT_EQ(wb->DiffCount.Text, "0");
    EXPECT_TRUE(NoOpenTransaction());
}

TEST_F(TabtranTest, CancelledChoiceEndsQuietly)
{
    // Neither a message nor a confirmation appears: cancelling the choice ends the start before
    // the user is asked to confirm.
    EXPECT_FALSE(StartWith(-1));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(confirming.Captions.isEmpty());
}

// The two update-object kinds answer through the running update object:
// its answers are taken as they are; another kind never reaches it.
class TAnsweringUpgrade : public UUpgradeFromTable {
public:
    // False on purpose: a workbench with no update object running answers true here, so false
    // shows that the call arrived.
    bool LoadTree(TUpgradeTree&) override { return false; }
    QString GetPrimaryValue(TUpgradeNode*) override { return "primary"; }
    QString GetSecondaryValue(TUpgradeNode*) override { return "secondary"; }
    bool SyncNode(TUpgradeNode*, TUpgradeNode*) override { return false; }
    bool AddNodeData(TUpgradeNode*) override { return true; }
    bool ReplaceNodeData(TUpgradeNode*, TUpgradeNode*) override { return false; }
    bool DeleteNodeData(TUpgradeNode*) override { return true; }
};

TEST(TableUpgradeKinds, AnswerThroughTheRunningUpdateObject)
{
    QStringList texts;
    // Collects the message texts; a call that falls through to the stub shows up here by name.
    TMessageBoxPresenterScope scope([&](const TMessageBoxRequest& r) {
        texts << r.text;
        return IDOK;
    });
    RunningTableUpgrade() = std::make_unique<TAnsweringUpgrade>();
    TUpgradeTree tree;
    int data = 0;
    // The node only needs some data pointer; the answering object never looks at it.
    TUpgradeNode* n = tree.AddChild(nullptr, "n", &data);
    TObjectList list;
    for (MasterKind kind : {Mirrors, Tabtran}) {
        TWorkbench wb(kind);
        EXPECT_FALSE(wb.LoadTree(&tree, &list, false));
        EXPECT_EQ(wb.GetPrimaryValue(n), "primary");
        EXPECT_EQ(wb.GetSecondaryValue(n), "secondary");
        EXPECT_FALSE(wb.SyncNode(n, n));
        EXPECT_FALSE(wb.ReplaceNodeData(n, n, true, true));
    }
    {
        // LFun gets no handler here, so the call ends in the stub message although an update
        // object is running. The block drops this setup before the idle checks below.
        TTestKind bare(LFun, nullptr);
        TWorkbench other(LFun);
        other.GetPrimaryValue(n);
    }
    // The running object is shared by the whole program and is cleared so that the idle checks,
    // and later tests, start without one.
    RunningTableUpgrade().reset();
    EXPECT_EQ(texts, QStringList({"Заглушка (GetPrimaryValue)"})) << "only kinds 18 and 21 forward";

    // With no update object running they answer nothing, and leave the
    // objects to the run.
    texts.clear();
    TWorkbench idle(Mirrors);
    // True together with the stub message: nothing was loaded, but this does not count as a
    // failure.
    EXPECT_TRUE(idle.LoadTree(&tree, &list, false));
    idle.DeleteObj();
    EXPECT_EQ(texts, QStringList({"Заглушка (LoadTree)"}));
}

}  // namespace
