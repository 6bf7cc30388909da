// The lock masters over two real databases: what the trees show, and every
// add, replace and delete at each level read back from both databases.
#include "TwoAliasFixture.h"

namespace {

using LockMastersTest = TTwoAliasTest;

// OP1 exists on both sides under different names, as does its parameter P1, while P2 is here
// alone. OP2 is missing from the installed rows and brings an apostrophe and the subcode 1, so a
// copy with lost quoting or a default subcode would show.
const QStringList OperNew = {
    "INSERT INTO LOCKOPER VALUES ('OP1', 'Печать', '0')",
    "INSERT INTO LOCKOPER VALUES ('OP2', 'O''Neil', '1')",
    "INSERT INTO LOCKOPRM VALUES ('OP1', 'P1', 'Первый')",
    "INSERT INTO LOCKOPRM VALUES ('OP1', 'P2', 'Второй')",
    "INSERT INTO LOCKOPRM VALUES ('OP2', 'Q1', 'Кв')",
};
// OP3 and its parameter X exist on the installed side alone. They are the rows to delete, and the
// bystanders that the other commands must leave in place.
const QStringList OperCur = {
    "INSERT INTO LOCKOPER VALUES ('OP1', 'Печать старая', '0')",
    "INSERT INTO LOCKOPER VALUES ('OP3', 'Лишняя', '0')",
    "INSERT INTO LOCKOPRM VALUES ('OP1', 'P1', 'Старый')",
    "INSERT INTO LOCKOPRM VALUES ('OP3', 'X', 'x')",
};
const QString OperRows = "Select OPERCODE, OPERNAME, SUBCODE From LOCKOPER Order By 1";
// Two sort columns are needed here, because an operation code repeats once for each parameter.
const QString OperParamRows = "Select OPERCODE, PRMCODE, PRMNAME From LOCKOPRM Order By 1, 2";

// The trees are checked without any command: root texts, values of operations, groups and lines,
// then the states before and after opening a node.
TEST_F(LockMastersTest, OperationsTreeShowsOperationsParametersAndCounts)
{
    Seed(OperNew, OperCur);
    ASSERT_TRUE(Run(LockOper));
    EXPECT_EQ(aliases.Captions, QStringList{"Обновление - Мастер монопольных операций"});
    // A root text is code and name joined by a colon. Since OP1 has another name on each side, its
    // path in the installed tree differs from its path in the new one.
    EXPECT_EQ(RootTexts(wb->NewTree()), QStringList({"OP1:Печать", "OP2:O'Neil"}));
    EXPECT_EQ(RootTexts(wb->CurTree()), QStringList({"OP1:Печать старая", "OP3:Лишняя"}));
    // Lines of an operation repeat its primary value with the parameter count; from a parameter
    // downwards the value names that parameter instead. Operations and parameters have an empty
    // secondary value, groups show a count and lines show the stored text.
    const struct {
        const char* path;
        const char* primary;
        const char* secondary;
    } cases[] = {
        {"OP1:Печать", "Операция - 'OP1:Печать'. Параметров - 2", ""},
        {"OP1:Печать/Псевдогруппа", "Операция - 'OP1:Печать'. Параметров - 2", "0"},
        {"OP1:Печать/Параметры", "Операция - 'OP1:Печать'. Параметров - 2", "Параметров - 2"},
        {"OP1:Печать/Параметры/P2:Второй", "Операция - 'OP1:Печать'. Параметр - 'P2:Второй'", ""},
        {"OP1:Печать/Параметры/P2:Второй/Название параметра", "Операция - 'OP1:Печать'. Параметр - 'P2:Второй'",
         "Второй"},
        {"OP2:O'Neil/Идентификатор", "Операция - 'OP2:O'Neil'. Параметров - 1", "OP2"},
    };
    for (const auto& c : cases) {
        TUpgradeNode* n = NewNode(c.path);
        // A path that finds no node ends the test here, before the null pointer is handed to the
        // workbench.
        ASSERT_TRUE(n) << c.path;
        EXPECT_EQ(wb->GetPrimaryValue(n), QString::fromUtf8(c.primary)) << c.path;
        EXPECT_EQ(wb->GetSecondaryValue(n), QString::fromUtf8(c.secondary)) << c.path;
    }
    // Same code, other name: one object whose name differs.
    EXPECT_EQ(NewNode("OP1:Печать")->State(), nsDiff);
    // An object's content is compared once it is opened.
    wb->NewTree().Expand(NewNode("OP1:Печать"));
    // P2 has no counterpart under the installed OP1. The state is read after Expand, since that is
    // when the parameters are compared.
    EXPECT_EQ(NewNode("OP1:Печать/Параметры/P2:Второй")->State(), nsNew);
    EXPECT_EQ(NewNode("OP2:O'Neil")->State(), nsNew);
    EXPECT_EQ(CurNode("OP3:Лишняя")->State(), nsNew);
    EXPECT_EQ(CurNode("OP1:Печать старая/Параметры")->Count(), 1);
}

// Each case states both tables in full, so a command on one level also shows that it left the
// other level alone. The new database is checked by the number of its parameters.
TEST_F(LockMastersTest, OperationCommandsWriteTheInstalledDatabaseOnly)
{
    // The seeded content in the form in which rows are read back. Cases use these two lists for a
    // table that their command must not touch.
    const QStringList curOper = {"OP1|Печать старая|0", "OP3|Лишняя|0"};
    const QStringList curParams = {"OP1|P1|Старый", "OP3|X|x"};
    const struct {
        const char* name;
        std::function<bool(TWorkbench&)> command;
        QStringList oper;
        QStringList params;
    } cases[] = {
        {"add an operation with its parameters",
         [](TWorkbench& b) { return b.AddNode(FindNodeByPath(b.NewTree(), "OP2:O'Neil"), true, true) != nullptr; },
         {"OP1|Печать старая|0", "OP2|O'Neil|1", "OP3|Лишняя|0"},
         {"OP1|P1|Старый", "OP2|Q1|Кв", "OP3|X|x"}},
        {"add one parameter",
         [](TWorkbench& b) {
             // The parameter goes under the installed OP1, which keeps its old name: the parent is
             // found although the two names differ.
             return b.AddNode(FindNodeByPath(b.NewTree(), "OP1:Печать/Параметры/P2:Второй"), true, true) != nullptr;
         },
         curOper,
         {"OP1|P1|Старый", "OP1|P2|Второй", "OP3|X|x"}},
        {"replace an operation: name and the marked parameters",
         [](TWorkbench& b) { return b.ReplaceNode(FindNodeByPath(b.NewTree(), "OP1:Печать"), true, true); },
         {"OP1|Печать|0", "OP3|Лишняя|0"},
         {"OP1|P1|Первый", "OP1|P2|Второй", "OP3|X|x"}},
        {"replace the name only",
         [](TWorkbench& b) {
             // The name line updates the operation row and leaves the parameters as they were, in
             // contrast to the replace of the whole operation above.
             return b.ReplaceNode(FindNodeByPath(b.NewTree(), "OP1:Печать/Название операции"), true, true);
         },
         {"OP1|Печать|0", "OP3|Лишняя|0"},
         curParams},
        {"replace the parameter group",
         [](TWorkbench& b) { return b.ReplaceNode(FindNodeByPath(b.NewTree(), "OP1:Печать/Параметры"), true, true); },
         curOper,
         {"OP1|P1|Первый", "OP1|P2|Второй", "OP3|X|x"}},
        {"replace a parameter",
         [](TWorkbench& b) {
             // P2 is not brought along; that takes the group or the operation.
             return b.ReplaceNode(FindNodeByPath(b.NewTree(), "OP1:Печать/Параметры/P1:Первый"), true, true);
         },
         curOper,
         {"OP1|P1|Первый", "OP3|X|x"}},
        {"replace a parameter's name leaf",
         [](TWorkbench& b) {
             // The name is all that differs in P1, so this line ends in the same rows as the
             // replaced parameter.
             return b.ReplaceNode(
                 FindNodeByPath(b.NewTree(), "OP1:Печать/Параметры/P1:Первый/Название параметра"), true, true);
         },
         curOper,
         {"OP1|P1|Первый", "OP3|X|x"}},
        {"delete an operation with parameters",
         [](TWorkbench& b) { return b.DeleteNode(FindNodeByPath(b.CurTree(), "OP3:Лишняя")); },
         {"OP1|Печать старая|0"},
         {"OP1|P1|Старый"}},
        {"delete a parameter",
         [](TWorkbench& b) {
             // The path is looked up in the installed tree, so it is built from the installed
             // names.
             return b.DeleteNode(FindNodeByPath(b.CurTree(), "OP1:Печать старая/Параметры/P1:Старый"));
         },
         curOper,
         {"OP3|X|x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same rows; without this a deleted OP3 would be missing in the
        // cases after it.
        Seed(OperNew, OperCur);
        ASSERT_TRUE(Run(LockOper));
        EXPECT_TRUE(c.command(*wb));
        EXPECT_EQ(Rows(*curDb, OperRows), c.oper);
        EXPECT_EQ(Rows(*curDb, OperParamRows), c.params);
        // Three parameters were seeded in the new database and must still be there.
        EXPECT_EQ(Rows(*newDb, OperParamRows).size(), 3);
        // The streamed message is evaluated only if the expectation fails, that is when there is a
        // box, so front() is not called on an empty list.
        EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
        boxes.clear();
    }
}

// An operation that was just added must be usable at once, without another run: its nodes exist,
// it counts as equal on both sides, and it can be replaced again.
TEST_F(LockMastersTest, AnAddedOperationIsBuiltAndReplacedAgainWithItsParameters)
{
    Seed(OperNew, OperCur);
    ASSERT_TRUE(Run(LockOper));
    ASSERT_TRUE(wb->AddNode(NewNode("OP2:O'Neil"), true, true));
    // The add built the branch down to the single lines of the parameter.
    EXPECT_TRUE(CurNode("OP2:O'Neil/Параметры/Q1:Кв/Код параметра"));
    EXPECT_EQ(wb->GetSecondaryValue(CurNode("OP2:O'Neil/Параметры")), "Параметров - 1");
    // It was nsNew before the add; now both sides hold the same operation.
    EXPECT_EQ(NewNode("OP2:O'Neil")->State(), nsNone);
    // A replace between equal sides still has to remove the old parameter before it writes the new
    // one. Otherwise Q1 would be refused or appear twice, in the table or in the tree.
    EXPECT_TRUE(wb->ReplaceNode(NewNode("OP2:O'Neil"), true, true));
    EXPECT_EQ(Rows(*curDb, "Select PRMCODE From LOCKOPRM Where OPERCODE = 'OP2'"), QStringList{"Q1"});
    EXPECT_EQ(CurNode("OP2:O'Neil/Параметры")->Count(), 1);
}

// The name is changed and the parameters are replaced within one transaction. The failure is
// placed late on purpose, so that there is earlier work to undo.
TEST_F(LockMastersTest, AFailingInsertOfAReplaceRollsTheWholeCommandBack)
{
    Seed(OperNew, OperCur);
    // The constraint comes after the seed and fits the rows already there. During the replace P1
    // passes it and P2 breaks it.
    curDb->Exec("ALTER TABLE LOCKOPRM ADD CONSTRAINT NO_SECOND CHECK (PRMCODE <> 'P2')");
    ASSERT_TRUE(Run(LockOper));
    // The database error ends in a false result and a box; it does not leave the command as an
    // exception.
    EXPECT_FALSE(wb->ReplaceNode(NewNode("OP1:Печать"), true, true));
    EXPECT_EQ(boxes.size(), 1u);
    // Name, deleted parameters and the first insert: all back as they were.
    EXPECT_EQ(Rows(*curDb, OperRows), QStringList({"OP1|Печать старая|0", "OP3|Лишняя|0"}));
    // P1 has its old name again, so the deletion was undone along with the first insert.
    EXPECT_EQ(Rows(*curDb, OperParamRows), QStringList({"OP1|P1|Старый", "OP3|X|x"}));
    // The tree and the objects keep the installed state.
    EXPECT_TRUE(CurNode("OP1:Печать старая/Параметры/P1:Старый"));
    // Both the old name and the count of 1 are still shown, so the objects were not changed ahead
    // of the database.
    EXPECT_EQ(wb->GetPrimaryValue(CurNode("OP1:Печать старая")), "Операция - 'OP1:Печать старая'. Параметров - 1");
}

// The same tree on the lock object tables, whose parameters have four text columns. Covered are
// one column replaced by its line, NULL columns carried over, and an object deleted together with
// its parameters.
TEST_F(LockMastersTest, LockObjectParametersWithNullColumnsAndSingleLeaves)
{
    // The two B1 differ in the comparison function alone, CmpNew against CmpOld. The parameter of
    // B2 names three of its six columns and leaves the rest NULL. B9 is on the installed side
    // alone.
    Seed({"INSERT INTO LOCKSOBJ VALUES ('B1', 'Документ', '0')",
          "INSERT INTO LOCKSOBJ VALUES ('B2', 'Счет', '0')",
          "INSERT INTO LOCKSPRM VALUES ('B1', 'P1', 'Номер', 'K', 'CmpNew', 'lib.dll')",
          "INSERT INTO LOCKSPRM (OBJCODE, PRMCODE, PRMNAME) VALUES ('B2', 'P1', 'Пустой')"},
         {"INSERT INTO LOCKSOBJ VALUES ('B1', 'Документ', '0')",
          "INSERT INTO LOCKSOBJ VALUES ('B9', 'Старый', '0')",
          "INSERT INTO LOCKSPRM VALUES ('B1', 'P1', 'Номер', 'K', 'CmpOld', 'lib.dll')",
          "INSERT INTO LOCKSPRM VALUES ('B9', 'P1', 'a', 'b', 'c', 'd')"});
    ASSERT_TRUE(Run(LockObj));
    const QString leaf = "B1:Документ/Параметры/P1:Номер/Название функции сравнения";
    EXPECT_EQ(wb->GetSecondaryValue(NewNode(leaf)), "CmpNew");
    EXPECT_EQ(NewNode(leaf)->State(), nsDiff);
    EXPECT_EQ(wb->GetPrimaryValue(NewNode(leaf)), "Объект - 'B1:Документ'. Параметр - 'P1:Номер'");
    ASSERT_TRUE(wb->ReplaceNode(NewNode(leaf), true, true));
    // All four columns are read to show that the line changed FUNCNAME and left its neighbours as
    // they were.
    EXPECT_EQ(Rows(*curDb, "Select PRMNAME, KEYPARM, FUNCNAME, DLLNAME From LOCKSPRM Where OBJCODE = 'B1'"),
              QStringList{"Номер|K|CmpNew|lib.dll"});
    // Null columns read as empty texts and go back as empty texts.
    ASSERT_TRUE(wb->AddNode(NewNode("B2:Счет"), true, true));
    // Three empty fields follow the name. A stored NULL would be read back as "<null>", so this
    // tells the two apart.
    EXPECT_EQ(Rows(*curDb, "Select PRMNAME, KEYPARM, FUNCNAME, DLLNAME From LOCKSPRM Where OBJCODE = 'B2'"),
              QStringList{"Пустой|||"});
    ASSERT_TRUE(wb->DeleteNode(CurNode("B9:Старый")));
    EXPECT_EQ(Rows(*curDb, "Select OBJCODE From LOCKSOBJ Order By 1"), QStringList({"B1", "B2"}));
    // One parameter row remains for each of B1 and B2; the one of B9 went with its object.
    EXPECT_EQ(Rows(*curDb, "Select OBJCODE From LOCKSPRM Order By 1"), QStringList({"B1", "B2"}));
    EXPECT_TRUE(boxes.empty());
}

// OP1 has three settings with mode and breaking of 2 and 0, 1 and 1, and 3 and 7, the last pair
// having no word of its own. OP2 has no settings at all. Lock objects are not seeded on this side.
const QStringList ListNew = {
    "INSERT INTO LOCKOPER VALUES ('OP1', 'Печать', '0')",
    "INSERT INTO LOCKOPER VALUES ('OP2', 'Пустая', '0')",
    "INSERT INTO LOCKLIST VALUES ('OP1', 'DOC', 'Документ', 2, 0, 'F1')",
    "INSERT INTO LOCKLIST VALUES ('OP1', 'NEWOBJ', 'Новый', 1, 1, 'F2')",
    "INSERT INTO LOCKLIST VALUES ('OP1', 'ODD', 'Странный', 3, 7, '')",
};
// Subcode 5 marks the installed OP1, so that a command overwriting the operation row with the new
// one would be noticed. DOC is the one lock object present, which leaves NEWOBJ and ODD to be
// created. OP3 has a parameter that must outlive the delete of its settings.
const QStringList ListCur = {
    "INSERT INTO LOCKOPER VALUES ('OP1', 'Печать', '5')",
    "INSERT INTO LOCKOPER VALUES ('OP3', 'Своя', '0')",
    "INSERT INTO LOCKOPRM VALUES ('OP3', 'P', 'Параметр')",
    "INSERT INTO LOCKSOBJ VALUES ('DOC', 'Документ', '0')",
    "INSERT INTO LOCKLIST VALUES ('OP1', 'DOC', 'Документ', 0, 0, 'F1')",
    "INSERT INTO LOCKLIST VALUES ('OP3', 'DOC', 'Документ', 0, 0, 'F')",
};

TEST_F(LockMastersTest, LockSettingsShowModesAndBreakingAsWords)
{
    Seed(ListNew, ListCur);
    ASSERT_TRUE(Run(LockList));
    // The numbers are shown as words: mode 2 for DOC, 1 for NEWOBJ, and breaking 0 and 1. Both
    // numbers of ODD fall to the text for an unknown type instead of failing. An operation without
    // settings still gets its group, with a count of 0.
    const struct {
        const char* path;
        const char* value;
    } cases[] = {
        {"OP1:Печать/Настройки/DOC:Документ/Режим", "монопольный"},
        {"OP1:Печать/Настройки/DOC:Документ/Возможность нарушения", "возмножно"},
        {"OP1:Печать/Настройки/NEWOBJ:Новый/Режим", "модификация"},
        {"OP1:Печать/Настройки/NEWOBJ:Новый/Возможность нарушения", "невозможно"},
        {"OP1:Печать/Настройки/ODD:Странный/Режим", "Неизвестный тип"},
        {"OP1:Печать/Настройки/ODD:Странный/Возможность нарушения", "Неизвестный тип"},
        {"OP1:Печать/Настройки/DOC:Документ/Формула для названия", "F1"},
        {"OP2:Пустая/Настройки", "Объектов - 0"},
        {"OP1:Печать/Код операции", "OP1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wb->GetSecondaryValue(NewNode(c.path)), QString::fromUtf8(c.value)) << c.path;
    // No seeded row of the new database has mode 0, so the function is asked directly.
    EXPECT_EQ(TLockListMaster::LockRegimText(0), "только чтение");
    EXPECT_EQ(wb->GetPrimaryValue(NewNode("OP1:Печать/Настройки/ODD:Странный")),
              "Операция - 'OP1:Печать'. Объект - 'ODD:Странный'");
    // ODD is counted like the others, although its numbers have no words.
    EXPECT_EQ(wb->GetPrimaryValue(NewNode("OP1:Печать")), "Операция - 'OP1:Печать'. Объектов - 3");
}

// Three tables are compared after each command: settings, lock objects and operations. A setting
// written for an object the installed database lacks brings that object along, while an existing
// operation row stays as it is.
TEST_F(LockMastersTest, LockSettingCommandsBringMissingLockObjectsAndKeepOperations)
{
    const QString settings = "Select OPERCODE, OBJCODE, OBJNAME, LOCKREGIM, BREAKABLE, FORMULA From LOCKLIST "
                             "Order By 1, 2";
    const QString objects = "Select OBJCODE, OBJNAME, SUBCODE From LOCKSOBJ Order By 1";
    const QString operations = "Select OPERCODE, OPERNAME, SUBCODE From LOCKOPER Order By 1";
    // The expected lists bear the same names as the queries above: settings is the query text,
    // c.settings the rows it should return.
    const struct {
        const char* name;
        std::function<bool(TWorkbench&)> command;
        QStringList settings;
        QStringList objects;
        QStringList operations;
    } cases[] = {
        {"add a setting whose lock object is missing",
         [](TWorkbench& b) {
             // The object NEWOBJ is created with the name held in the setting and the subcode 0,
             // since the new database has no lock object row to copy from.
             return b.AddNode(FindNodeByPath(b.NewTree(), "OP1:Печать/Настройки/NEWOBJ:Новый"), true, true) != nullptr;
         },
         {"OP1|DOC|Документ|0|0|F1", "OP1|NEWOBJ|Новый|1|1|F2", "OP3|DOC|Документ|0|0|F"},
         {"DOC|Документ|0", "NEWOBJ|Новый|0"},
         {"OP1|Печать|5", "OP3|Своя|0"}},
        {"add an operation: its row with subcode 0, its settings, lock objects only where missing",
         [](TWorkbench& b) { return b.AddNode(FindNodeByPath(b.NewTree(), "OP2:Пустая"), true, true) != nullptr; },
         {"OP1|DOC|Документ|0|0|F1", "OP3|DOC|Документ|0|0|F"},
         {"DOC|Документ|0"},
         {"OP1|Печать|5", "OP2|Пустая|0", "OP3|Своя|0"}},
        {"replace the settings group",
         [](TWorkbench& b) { return b.ReplaceNode(FindNodeByPath(b.NewTree(), "OP1:Печать/Настройки"), true, true); },
         {"OP1|DOC|Документ|2|0|F1", "OP1|NEWOBJ|Новый|1|1|F2", "OP1|ODD|Странный|3|7|", "OP3|DOC|Документ|0|0|F"},
         {"DOC|Документ|0", "NEWOBJ|Новый|0", "ODD|Странный|0"},
         {"OP1|Печать|5", "OP3|Своя|0"}},
        {"replace the mode leaf: an integer",
         [](TWorkbench& b) {
             // The line shows a word, but what is stored is the number: DOC goes from 0 to 2.
             return b.ReplaceNode(FindNodeByPath(b.NewTree(), "OP1:Печать/Настройки/DOC:Документ/Режим"), true, true);
         },
         {"OP1|DOC|Документ|2|0|F1", "OP3|DOC|Документ|0|0|F"},
         {"DOC|Документ|0"},
         {"OP1|Печать|5", "OP3|Своя|0"}},
        {"replace a setting",
         [](TWorkbench& b) {
             // The mode is the one difference of DOC, so the result is the same as for its line.
             // DOC is already a lock object and is not created again.
             return b.ReplaceNode(FindNodeByPath(b.NewTree(), "OP1:Печать/Настройки/DOC:Документ"), true, true);
         },
         {"OP1|DOC|Документ|2|0|F1", "OP3|DOC|Документ|0|0|F"},
         {"DOC|Документ|0"},
         {"OP1|Печать|5", "OP3|Своя|0"}},
        {"delete an operation: only its settings go",
         [](TWorkbench& b) { return b.DeleteNode(FindNodeByPath(b.CurTree(), "OP3:Своя")); },
         {"OP1|DOC|Документ|0|0|F1"},
         {"DOC|Документ|0"},
         {"OP1|Печать|5", "OP3|Своя|0"}},
        {"delete a setting",
         [](TWorkbench& b) {
             // The lock object DOC stays even though its setting is gone.
             return b.DeleteNode(FindNodeByPath(b.CurTree(), "OP1:Печать/Настройки/DOC:Документ"));
         },
         {"OP3|DOC|Документ|0|0|F"},
         {"DOC|Документ|0"},
         {"OP1|Печать|5", "OP3|Своя|0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seed(ListNew, ListCur);
        ASSERT_TRUE(Run(LockList));
        EXPECT_TRUE(c.command(*wb));
        EXPECT_EQ(Rows(*curDb, settings), c.settings);
        EXPECT_EQ(Rows(*curDb, objects), c.objects);
        // OP1 must still have subcode 5 here, where the new database has 0.
        EXPECT_EQ(Rows(*curDb, operations), c.operations);
        // The operation's parameters belong to the operations master.
        EXPECT_EQ(Rows(*curDb, "Select PRMCODE From LOCKOPRM"), QStringList{"P"});
        EXPECT_EQ(Rows(*newDb, settings).size(), 3);
        EXPECT_TRUE(boxes.empty());
        boxes.clear();
    }
}

// Each master is made to fail while loading, and its one box is checked for caption, beep and a
// text that is not empty.
TEST_F(LockMastersTest, LoadErrorsCarryTheMastersCaptions)
{
    // Whole requests are kept, because caption and beep are needed as well as the text. The list
    // is declared before the presenter that refers to it, and so outlives it.
    std::vector<TMessageBoxRequest> seen;
    // Until the end of the test boxes go to this function, which answers OK.
    TMessageBoxPresenterScope scope([&](const TMessageBoxRequest& r) {
        seen.push_back(r);
        return IDOK;
    });
    // One table is dropped for each of the five masters run below, so every run meets a missing
    // table of its own.
    for (const char* table : {"LOCKOPRM", "LOCKSPRM", "LOCKLIST", "LST_FUNC", "LST_ACT"})
        newDb->Exec(QStringLiteral("DROP TABLE ") + QLatin1String(table));
    const struct {
        MasterKind kind;
        const char* caption;
    } cases[] = {
        {LockOper, "Мастер монопольных операций"}, {LockObj, "Мастер объектов блокировки"},
        {LockList, "Мастер настроек блокировок"},  {LFun, "Мастер списка функций"},
        {LAct, "Мастер списка действий"},
    };
    for (const auto& c : cases) {
        // Clearing here lets the count of one apply to the current master alone.
        seen.clear();
        EXPECT_FALSE(Run(c.kind)) << c.caption;
        ASSERT_EQ(seen.size(), 1u) << c.caption;
        EXPECT_EQ(seen[0].caption, QString::fromUtf8(c.caption));
        EXPECT_TRUE(seen[0].beep);
        EXPECT_FALSE(seen[0].text.isEmpty());
    }
    // A cancelled chooser ends the run without a box.
    aliases.Answer = false;
    // The box of the last master is removed, so the final check covers the cancelled run alone.
    seen.clear();
    // LOCKOPRM is still missing, so a run that went on to load would have shown a box. An empty
    // list means it ended at the chooser.
    EXPECT_FALSE(Run(LockOper));
    EXPECT_TRUE(seen.empty());
}

}  // namespace
