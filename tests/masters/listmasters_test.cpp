// The function-list and action-list masters over two real databases: the
// entries and their texts, the MOVIES alias of rows without one, and every
// add, replace and delete read back from both databases, data conflicts
// included.
#include "TwoAliasFixture.h"

namespace {

using ListMastersTest = TTwoAliasTest;

// New-database rows, one per case: K1 differs from the installed K1 in its function text, K2 and
// K4 are the same on both sides, and K3 is missing from the installed rows. K3 also carries
// doubled quotes, which SQL stores as O'Neil() and it's, and a NULL alias. K4 has a lower-case
// alias for the sort order.
const QStringList FunNew = {
    "INSERT INTO LST_FUNC VALUES ('K1', 'NAME', 2, 'f2', 'c', 'MOVIES')",
    "INSERT INTO LST_FUNC VALUES ('K2', 'NAME', 10, 'f10', 'c', 'MOVIES')",
    "INSERT INTO LST_FUNC VALUES ('K3', 'PRICE', 1, 'O''Neil()', 'it''s', NULL)",
    "INSERT INTO LST_FUNC VALUES ('K4', 'QTY', 1, 'q', 'c', 'goods')",
};
// Installed counterpart: K1 holds "old" where the new row holds "f2", K3 is left out, and K9
// exists on this side alone with a NULL alias.
const QStringList FunCur = {
    "INSERT INTO LST_FUNC VALUES ('K1', 'NAME', 2, 'old', 'c', 'MOVIES')",
    "INSERT INTO LST_FUNC VALUES ('K2', 'NAME', 10, 'f10', 'c', 'MOVIES')",
    "INSERT INTO LST_FUNC VALUES ('K4', 'QTY', 1, 'q', 'c', 'goods')",
    "INSERT INTO LST_FUNC VALUES ('K9', 'ZZZ', 1, 'z', 'c', NULL)",
};
// Sorting by FUNC_NO fixes the row order, so whole lists can be compared whatever order the
// commands wrote in.
const QString FunRows = "SELECT FUNC_NO, FIELD_N, NPP, FUNC, COMMNT, TBLALIAS FROM LST_FUNC ORDER BY 1";

// One run of the function master serves every check here: root order, the alias rule, the texts of
// entries and their lines, and the states.
TEST_F(ListMastersTest, FunctionEntriesSortAsTextsAndRowsWithoutAliasAreMovies)
{
    Seed(FunNew, FunCur);
    ASSERT_TRUE(Run(LFun));
    // The order is that of texts, not numbers: "Номер 10" comes before "Номер 2" because '1' sorts
    // before '2'. "goods" comes before "MOVIES", so letter case does not decide; by character code
    // the capital M would come first. K3 stands under MOVIES although its alias is NULL.
    EXPECT_EQ(RootTexts(wb->NewTree()),
              QStringList({"goods. Поле QTY. Номер 1", "MOVIES. Поле NAME. Номер 10", "MOVIES. Поле NAME. Номер 2",
                           "MOVIES. Поле PRICE. Номер 1"}));
    // Only the installed database takes MOVIES for a missing alias.
    EXPECT_EQ(Rows(*newDb, "SELECT TBLALIAS FROM LST_FUNC WHERE FUNC_NO = 'K3'"), QStringList{"<null>"});
    // K9 was seeded with NULL, so this value was written by the run itself, before any command.
    EXPECT_EQ(Rows(*curDb, "SELECT TBLALIAS FROM LST_FUNC WHERE FUNC_NO = 'K9'"), QStringList{"MOVIES"});
    // A path joins node texts with '/', starting at the root text. An entry and the lines below it
    // share one primary value, while the secondary value is the line's own content. K3's alias
    // line reads MOVIES although its column in the new database stays NULL.
    const struct {
        const char* path;
        const char* primary;
        const char* secondary;
    } cases[] = {
        {"MOVIES. Поле NAME. Номер 2", "Таблица - MOVIES. Поле NAME. Номер 2.", "Функция - f2\n"},
        {"MOVIES. Поле NAME. Номер 2/Порядковый номер", "Таблица - MOVIES. Поле NAME. Номер 2.", "2"},
        {"MOVIES. Поле PRICE. Номер 1/Псевдоним таблицы", "Таблица - MOVIES. Поле PRICE. Номер 1.", "MOVIES"},
        {"MOVIES. Поле PRICE. Номер 1/Комментарий", "Таблица - MOVIES. Поле PRICE. Номер 1.", "it's"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wb->GetPrimaryValue(NewNode(c.path)), QString::fromUtf8(c.primary)) << c.path;
        EXPECT_EQ(wb->GetSecondaryValue(NewNode(c.path)), QString::fromUtf8(c.secondary)) << c.path;
    }
    // K1 is on both sides with "f2" against "old", hence a difference.
    EXPECT_EQ(NewNode("MOVIES. Поле NAME. Номер 2")->State(), nsDiff);
    EXPECT_EQ(NewNode("MOVIES. Поле PRICE. Номер 1")->State(), nsNew);
    // nsNew is used in both trees for an entry without a counterpart: K3 is absent from the
    // installed database, K9 from the new one.
    EXPECT_EQ(CurNode("MOVIES. Поле ZZZ. Номер 1")->State(), nsNew);
}

// Every command is checked against the full installed table, so a change to a row it should leave
// alone fails the case too. Each case gets its own seed and run, which keeps the cases independent
// of their order.
TEST_F(ListMastersTest, FunctionCommandsWriteTheInstalledRowsAtOnce)
{
    // The table as it stands after the run, not after the seed: K9 already has MOVIES in place of
    // NULL. The expected rows of the cases start from this state.
    const QStringList before = {"K1|NAME|2|old|c|MOVIES", "K2|NAME|10|f10|c|MOVIES", "K4|QTY|1|q|c|goods",
                                "K9|ZZZ|1|z|c|MOVIES"};
    const struct {
        const char* name;
        std::function<bool(TWorkbench&)> command;
        QStringList rows;
    } cases[] = {
        {"add a function with apostrophes",
         [](TWorkbench& b) {
             // AddNode answers with the new node, or null on failure, so it is turned into the
             // bool the table expects. K3 arrives with the alias MOVIES, not with the NULL of its
             // source row.
             return b.AddNode(FindNodeByPath(b.NewTree(), "MOVIES. Поле PRICE. Номер 1"), true, true) != nullptr;
         },
         {"K1|NAME|2|old|c|MOVIES", "K2|NAME|10|f10|c|MOVIES", "K3|PRICE|1|O'Neil()|it's|MOVIES",
          "K4|QTY|1|q|c|goods", "K9|ZZZ|1|z|c|MOVIES"}},
        {"replace a function",
         [](TWorkbench& b) { return b.ReplaceNode(FindNodeByPath(b.NewTree(), "MOVIES. Поле NAME. Номер 2"), true, true); },
         {"K1|NAME|2|f2|c|MOVIES", "K2|NAME|10|f10|c|MOVIES", "K4|QTY|1|q|c|goods", "K9|ZZZ|1|z|c|MOVIES"}},
        {"replace the function text",
         [](TWorkbench& b) {
             // Replacing this one line gives the same rows as replacing the whole function,
             // because the text is the single column in which the two K1 rows differ.
             return b.ReplaceNode(FindNodeByPath(b.NewTree(), "MOVIES. Поле NAME. Номер 2/Функция"), true, true);
         },
         {"K1|NAME|2|f2|c|MOVIES", "K2|NAME|10|f10|c|MOVIES", "K4|QTY|1|q|c|goods", "K9|ZZZ|1|z|c|MOVIES"}},
        {"delete a function",
         [](TWorkbench& b) { return b.DeleteNode(FindNodeByPath(b.CurTree(), "MOVIES. Поле ZZZ. Номер 1")); },
         {"K1|NAME|2|old|c|MOVIES", "K2|NAME|10|f10|c|MOVIES", "K4|QTY|1|q|c|goods"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seed(FunNew, FunCur);
        ASSERT_TRUE(Run(LFun));
        // Checked between run and command, so that a wrong row after the command can be told from
        // one the run had already changed.
        EXPECT_EQ(Rows(*curDb, FunRows), before);
        EXPECT_TRUE(c.command(*wb));
        EXPECT_EQ(Rows(*curDb, FunRows), c.rows);
        // The source side must keep its four rows, whichever command ran.
        EXPECT_EQ(Rows(*newDb, FunRows).size(), 4);
        EXPECT_TRUE(boxes.empty());
        // Expectations do not stop the test, so a box left here would make the following case fail
        // as well.
        boxes.clear();
    }
    // After a replace of the function the node carries one set of six.
    EXPECT_EQ(CurNode("MOVIES. Поле ZZZ. Номер 1"), nullptr);
    // This uses the workbench of the last case, the delete, without a new run. That is why ZZZ is
    // gone, while K1 still holds "old" and can be replaced.
    ASSERT_TRUE(wb->ReplaceNode(NewNode("MOVIES. Поле NAME. Номер 2"), true, true));
    // Old lines left beside the new ones would make twelve.
    EXPECT_EQ(CurNode("MOVIES. Поле NAME. Номер 2")->Count(), 6);
}

// The trees are loaded first and the database is changed behind them, so each conflict can be
// found only by asking the database when the command runs. A refused command reports failure,
// shows one box and leaves both rows and nodes as they were.
TEST_F(ListMastersTest, FunctionConflictsWriteNothingAndTheCommandFails)
{
    Seed(FunNew, FunCur);
    ASSERT_TRUE(Run(LFun));
    // Another user wrote the place meanwhile.
    curDb->Exec("INSERT INTO LST_FUNC VALUES ('KX', 'PRICE', 1, 'x', 'x', 'MOVIES')");
    // KX has a key of its own but holds the same alias, field and number as K3. The clash is
    // therefore about the place, not about the key.
    EXPECT_EQ(wb->AddNode(NewNode("MOVIES. Поле PRICE. Номер 1"), true, true), nullptr);
    EXPECT_EQ(boxes, std::vector<QString>{
                         "Ошибка в данных. Функция для данной таблицы и поля с данным номером уже имеется."});
    EXPECT_EQ(CurNode("MOVIES. Поле PRICE. Номер 1"), nullptr);
    EXPECT_EQ(Rows(*curDb, "SELECT FUNC_NO FROM LST_FUNC WHERE FIELD_N = 'PRICE'"), QStringList{"KX"});
    // The row to replace went meanwhile: the node keeps its state and value.
    boxes.clear();
    // The node for K1 stays in both trees although its row is gone.
    curDb->Exec("DELETE FROM LST_FUNC WHERE FUNC_NO = 'K1'");
    EXPECT_FALSE(wb->ReplaceNode(NewNode("MOVIES. Поле NAME. Номер 2/Функция"), true, true));
    EXPECT_EQ(boxes, std::vector<QString>{"Ошибка в данных. Строка для замены отсутствует."});
    // "old" shows that the object in memory was not given the new text ahead of the write that
    // failed.
    EXPECT_EQ(wb->GetSecondaryValue(CurNode("MOVIES. Поле NAME. Номер 2/Функция")), "old");
    // A new key already taken elsewhere.
    boxes.clear();
    // The key K1 now belongs to the ZZZ row, an unrelated place.
    curDb->Exec("UPDATE LST_FUNC SET FUNC_NO = 'K1' WHERE FUNC_NO = 'K9'");
    // This gives the place NAME 2 its row back, under the key K0. Without it the command would
    // stop at the missing row, as above, and would not reach the key check.
    curDb->Exec("INSERT INTO LST_FUNC VALUES ('K0', 'NAME', 2, 'old', 'c', 'MOVIES')");
    EXPECT_FALSE(wb->ReplaceNode(NewNode("MOVIES. Поле NAME. Номер 2"), true, true));
    EXPECT_EQ(boxes, std::vector<QString>{"Ошибка в данных. Строка с таким ключом уже имеется."});
    // K0 keeps both its key and its text, so nothing of the refused replacement was stored.
    EXPECT_EQ(Rows(*curDb, "SELECT FUNC_NO, FUNC FROM LST_FUNC WHERE FIELD_N = 'NAME' ORDER BY 1"),
              QStringList({"K0|old", "K2|f10"}));
}

// Four actions and the function K1 they refer to. A1 and A2 share form F and group G; A2 names a
// function that does not exist. A1 has a NULL precision, and A4 has an empty form and group.
const QStringList ActNew = {
    "INSERT INTO LST_FUNC VALUES ('K1', 'X', 1, 'f1', 'c1', 'MOVIES')",
    "INSERT INTO LST_ACT VALUES ('F', 'G', 'X', 1, 'K1', NULL, '1', 'A1')",
    "INSERT INTO LST_ACT VALUES ('F', 'G', 'Y', 2, 'NOFUNC', 3, '0', 'A2')",
    "INSERT INTO LST_ACT VALUES ('F', 'H', 'X', 1, 'K1', 1, '1', 'A3')",
    "INSERT INTO LST_ACT VALUES ('', '', 'Z', 1, 'K1', NULL, '1', 'A4')",
};
// A1 differs from the new one in its precision alone, 5 against NULL. Group Q of form T has no
// counterpart in the new database.
const QStringList ActCur = {
    "INSERT INTO LST_ACT VALUES ('F', 'G', 'X', 1, 'K1', 5, '1', 'A1')",
    "INSERT INTO LST_ACT VALUES ('T', 'Q', 'X', 1, 'K1', NULL, '1', 'B1')",
};
// Column 8 is the ID, so expected rows are listed A1, A2, A3, B1 and not by form or group.
const QString ActRows = "SELECT TAB_FORM, AGROUP, FIELD_N, NPP, FUNC_NO, PREC, IS_ACTIVE, ID FROM LST_ACT ORDER BY 8";

TEST_F(ListMastersTest, ActionGroupsAndTheirTexts)
{
    Seed(ActNew, ActCur);
    ASSERT_TRUE(Run(LAct));
    // Four rows make three roots, because A1 and A2 have the same form and group. The empty form
    // and group of A4 still make a root of their own.
    EXPECT_EQ(RootTexts(wb->NewTree()), QStringList({". Группа .", "F. Группа G.", "F. Группа H."}));
    // The root text already ends in a dot and the primary value adds another, which gives "G..".
    // Below an action the primary value also names its field and number. A NULL precision reads as
    // empty text, and a function key is shown as stored even when no such function exists.
    const struct {
        const char* path;
        const char* primary;
        const char* secondary;
    } cases[] = {
        {"F. Группа G.", "Табличная форма - F. Группа G..", "Табличная форма - F. Группа - G.\n"},
        {"F. Группа G./Имя группы", "Табличная форма - F. Группа G..", "G"},
        {"F. Группа G./Инициирующие поля", "Табличная форма - F. Группа G..", "Инициирующих полей - 2"},
        {"F. Группа G./Инициирующие поля/X. Номер 1", "Табличная форма - F. Группа G.. Поле - X. Номер 1.",
         "Инициирующее поле - X. Номер - 1.\n"},
        {"F. Группа G./Инициирующие поля/X. Номер 1/Точность", "Табличная форма - F. Группа G.. Поле - X. Номер 1.",
         ""},
        {"F. Группа G./Инициирующие поля/Y. Номер 2/Точность", "Табличная форма - F. Группа G.. Поле - Y. Номер 2.",
         "3"},
        {"F. Группа G./Инициирующие поля/Y. Номер 2/Функция", "Табличная форма - F. Группа G.. Поле - Y. Номер 2.",
         "NOFUNC"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wb->GetPrimaryValue(NewNode(c.path)), QString::fromUtf8(c.primary)) << c.path;
        EXPECT_EQ(wb->GetSecondaryValue(NewNode(c.path)), QString::fromUtf8(c.secondary)) << c.path;
    }
    // Function holds the text found through the key: K1 leads to "f1". NOFUNC finds no row and
    // leaves it empty, although the line in the tree still shows the key.
    const auto* x = NewNode("F. Группа G./Инициирующие поля/X. Номер 1")->Data().As<TLAct>();
    EXPECT_EQ(x->Function, "f1");
    EXPECT_EQ(NewNode("F. Группа G./Инициирующие поля/Y. Номер 2")->Data().As<TLAct>()->Function, "");
    // NULL against 5 counts as a difference, not as a missing value to be passed over.
    EXPECT_EQ(NewNode("F. Группа G./Инициирующие поля/X. Номер 1/Точность")->State(), nsDiff);
}

TEST_F(ListMastersTest, ActionCommandsWriteTheInstalledRowsAtOnce)
{
    const QStringList before = {"F|G|X|1|K1|5|1|A1", "T|Q|X|1|K1|<null>|1|B1"};
    // Rows after group G is replaced as a whole: A1 loses its precision 5, A2 arrives, and group Q
    // of form T is untouched.
    const QStringList groupG = {"F|G|X|1|K1|<null>|1|A1", "F|G|Y|2|NOFUNC|3|0|A2", "T|Q|X|1|K1|<null>|1|B1"};
    const struct {
        const char* name;
        std::function<bool(TWorkbench&)> command;
        QStringList rows;
    } cases[] = {
        {"add a group",
         [](TWorkbench& b) { return b.AddNode(FindNodeByPath(b.NewTree(), "F. Группа H."), true, true) != nullptr; },
         {"F|G|X|1|K1|5|1|A1", "F|H|X|1|K1|1|1|A3", "T|Q|X|1|K1|<null>|1|B1"}},
        {"add an action",
         [](TWorkbench& b) {
             // Adding the action Y leaves its neighbour X with precision 5; replacing the whole
             // group would have set it to NULL.
             return b.AddNode(FindNodeByPath(b.NewTree(), "F. Группа G./Инициирующие поля/Y. Номер 2"), true, true) !=
                    nullptr;
         },
         {"F|G|X|1|K1|5|1|A1", "F|G|Y|2|NOFUNC|3|0|A2", "T|Q|X|1|K1|<null>|1|B1"}},
        {"replace a group: a NULL precision goes back as NULL",
         [](TWorkbench& b) { return b.ReplaceNode(FindNodeByPath(b.NewTree(), "F. Группа G."), true, true); }, groupG},
        {"replace through the initiating fields",
         [](TWorkbench& b) {
             // The fields node holds all actions of the group, so replacing it ends in the same
             // rows as replacing the group.
             return b.ReplaceNode(FindNodeByPath(b.NewTree(), "F. Группа G./Инициирующие поля"), true, true);
         },
         groupG},
        {"replace an action",
         [](TWorkbench& b) {
             // Here Y is not brought along, unlike in the two group-level cases.
             return b.ReplaceNode(FindNodeByPath(b.NewTree(), "F. Группа G./Инициирующие поля/X. Номер 1"), true, true);
         },
         {"F|G|X|1|K1|<null>|1|A1", "T|Q|X|1|K1|<null>|1|B1"}},
        {"replace the precision leaf",
         [](TWorkbench& b) {
             // Precision is the single difference of A1, so the line alone gives the same row as
             // the action, again with NULL and not 0 or an empty text.
             return b.ReplaceNode(FindNodeByPath(b.NewTree(), "F. Группа G./Инициирующие поля/X. Номер 1/Точность"),
                                  true, true);
         },
         {"F|G|X|1|K1|<null>|1|A1", "T|Q|X|1|K1|<null>|1|B1"}},
        {"delete a group",
         [](TWorkbench& b) { return b.DeleteNode(FindNodeByPath(b.CurTree(), "T. Группа Q.")); },
         {"F|G|X|1|K1|5|1|A1"}},
        {"delete an action",
         [](TWorkbench& b) {
             return b.DeleteNode(FindNodeByPath(b.CurTree(), "F. Группа G./Инициирующие поля/X. Номер 1"));
         },
         {"T|Q|X|1|K1|<null>|1|B1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seed(ActNew, ActCur);
        ASSERT_TRUE(Run(LAct));
        EXPECT_TRUE(c.command(*wb));
        EXPECT_EQ(Rows(*curDb, ActRows), c.rows);
        // Four rows, not five: the first statement of ActNew fills LST_FUNC.
        EXPECT_EQ(Rows(*newDb, ActRows).size(), 4);
        EXPECT_TRUE(boxes.empty());
        boxes.clear();
    }
    // A replaced group carries exactly its three nodes.
    Seed(ActNew, ActCur);
    // The last case deleted action X, so both databases and the trees are set up anew.
    ASSERT_TRUE(Run(LAct));
    ASSERT_TRUE(wb->ReplaceNode(NewNode("F. Группа G."), true, true));
    EXPECT_EQ(CurNode("F. Группа G.")->Count(), 3);
    // The installed group had one action; two means it now has those of the new group, without the
    // old one beside them.
    EXPECT_EQ(CurNode("F. Группа G./Инициирующие поля")->Count(), 2);
}

TEST_F(ListMastersTest, ActionConflictsWriteNothingAndTheCommandFails)
{
    Seed(ActNew, ActCur);
    ASSERT_TRUE(Run(LAct));
    // C1 shares form F and group H with A3 but differs in field, number and ID. One row in the
    // group is enough for the add of a whole group to be refused.
    curDb->Exec("INSERT INTO LST_ACT VALUES ('F', 'H', 'W', 9, 'K1', 1, '1', 'C1')");
    EXPECT_EQ(wb->AddNode(NewNode("F. Группа H."), true, true), nullptr);
    EXPECT_EQ(boxes, std::vector<QString>{"Ошибка в данных. Действия для данной таблицы и группы уже имеются."});
    EXPECT_EQ(CurNode("F. Группа H."), nullptr);
    // C1 alone means that A3 was not written before the refusal.
    EXPECT_EQ(Rows(*curDb, "SELECT ID FROM LST_ACT WHERE AGROUP = 'H'"), QStringList{"C1"});
    boxes.clear();
    // The ID A2 is taken by a row of another form and group. The place of Y in group G is still
    // free, so here the key is what clashes.
    curDb->Exec("INSERT INTO LST_ACT VALUES ('Z', 'Z', 'Z', 1, 'K1', 1, '1', 'A2')");
    EXPECT_EQ(wb->AddNode(NewNode("F. Группа G./Инициирующие поля/Y. Номер 2"), true, true), nullptr);
    EXPECT_EQ(boxes, std::vector<QString>{"Ошибка в данных. Строка с таким ключом уже имеется."});
    EXPECT_EQ(Rows(*curDb, "SELECT ID FROM LST_ACT WHERE AGROUP = 'G'"), QStringList{"A1"});
}

}  // namespace
