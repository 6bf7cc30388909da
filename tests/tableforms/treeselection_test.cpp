// Group trees over real Firebird tables: the tree's own query, the records a
// node selects (modes 1 and 2, text and numeric group fields, kinds, strict
// and through, node 0 and node 1 with null and blank groups), the key
// restriction's slot, the start node, a new record's group codes, the code
// and delete checks, the program filter's pass stopped at its wait box, and
// the detail and memo panes of the lookups.
#include "../filters/EscWaitWindow.h"
#include "../tables/XTableWriteFixture.h"

#include "configbase/TfInfoBase.h"
#include "filters/FilterText.h"
#include "tableforms/GroupTree.h"
#include "tableforms/LookupLogic.h"
#include "tableforms/TreeGroups.h"
#include "tableforms/TreeSelection.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

using xwrite::DescribeTable;

// Each test gets a new fixture object, so tables, descriptions and settings start the same and a
// test may change Tree1, Tree2 or the rows freely. Tests open a TXTable over a description, build
// a TGroupTree from the setting's own query, turn a node into a selection and apply that to the
// data set; Keys then shows which rows are left. G1 is both group table and data for mode 1; for
// mode 2, GT holds the groups and D the records.
class TreeSelection_ : public xwrite::TWriteFixture {
protected:
    TreeSelection_()
    {
        // Mode 1: groups in the table itself, text codes.
        Db.Exec("CREATE TABLE G1 (CODE VARCHAR(10) NOT NULL, GRP VARCHAR(10), NAME VARCHAR(20), FLAG CHAR(1), "
                "CONSTRAINT PK_G1 PRIMARY KEY (CODE))");
        // Rows without a group come in three forms: an empty GRP (A, B), a single blank (r5) and
        // null (r4). The top group must find each of them, so keep all three. Only the four group
        // rows carry FLAG 'T', which lets a test tell groups from records. The doubled quote puts
        // the code q'x in the table.
        for (const char* row : {"('A', '', 'Группа A', 'T')", "('A1', 'A', 'Группа A1', 'T')",
                                "('A11', 'A1', 'Группа A11', 'T')", "('B', '', 'Группа B', 'T')",
                                "('r1', 'A', 'один', NULL)", "('r2', 'A1', 'два', NULL)",
                                "('r3', 'A11', 'три', NULL)", "('r4', NULL, 'без группы', NULL)",
                                "('r5', ' ', 'пробел', NULL)", "('q''x', 'B', 'кавычка', NULL)"})
            Db.Exec(QStringLiteral("INSERT INTO G1 VALUES ") + QString::fromUtf8(row));
        // The number beside a field name marks its type: 1 goes with the text columns and 0 with
        // the integer ones. The last argument names the key field.
        DescribeTable(G1, "G1", {{"CODE", 1}, {"GRP", 1}, {"NAME", 1}, {"FLAG", 1}}, "CODE");
        // The lengths agree with the VARCHAR(10) columns and are set by hand, since the call above
        // passes only names and types. How a code is treated may depend on the field's size, so a
        // change of the column needs the same change here.
        G1.Fields.GetItem(0)->Length = 10;
        G1.Fields.GetItem(1)->Length = 10;
        Tree1.Mode = 1;
        Tree1.TreeName = "Группы";
        Tree1.CodeField = "CODE";
        Tree1.GroupRefField = "GRP";
        Tree1.NameField = "NAME";

        // Mode 2: a group table with kinds, numeric codes in two fields.
        Db.Exec("CREATE TABLE GT (ID INTEGER NOT NULL, PARENT INTEGER, NAME VARCHAR(20), KIND CHAR(1), "
                "CONSTRAINT PK_GT PRIMARY KEY (ID))");
        // A chain 10, 20, 30 of kinds A, B, B, and a lone top group 40 of kind C. The chain gives
        // a kind A group with kind B groups below it, and C is a kind that no field of D is bound
        // to.
        for (const char* row : {"(10, 0, 'A10', 'A')", "(20, 10, 'B20', 'B')", "(30, 20, 'B30', 'B')",
                                "(40, 0, 'C40', 'C')"})
            Db.Exec(QStringLiteral("INSERT INTO GT VALUES ") + QString::fromUtf8(row));
        DescribeTable(GT, "GT", {{"ID", 0}, {"PARENT", 0}, {"NAME", 1}, {"KIND", 1}}, "ID");
        Db.Exec("CREATE TABLE D (ID INTEGER NOT NULL, GB INTEGER, GA INTEGER, CONSTRAINT PK_D PRIMARY KEY (ID))");
        // The values stand in the order ID, GB, GA. Row 5 has GB 20 but GA 40, though group 20
        // lies under 10, so it shows by which field a row was taken: GA=10 misses it and GB=20
        // finds it. Row 3 has a null GB and can be reached by GA only.
        for (const char* row : {"(1, 20, 10)", "(2, 30, 10)", "(3, NULL, 10)", "(4, 40, 40)", "(5, 20, 40)"})
            Db.Exec(QStringLiteral("INSERT INTO D VALUES ") + QString::fromUtf8(row));
        DescribeTable(D, "D", {{"ID", 0}, {"GB", 0}, {"GA", 0}}, "ID");
        Tree2.Mode = 2;
        Tree2.CodeField = "ID";
        Tree2.GroupRefField = "PARENT";
        Tree2.NameField = "NAME";
        Tree2.KindField = "KIND";
        // The top groups of GT have PARENT 0, so here "0" marks the top, where the text tree
        // leaves this setting unset and uses blank or null groups.
        Tree2.TopGroupCode = "0";
        // Each pair binds a field of D to one kind of group. The order of the pairs counts: field
        // indexes in the results follow it, and a new record's codes depend on it.
        Tree2.GroupCodeFields = "GB=B;GA=A";
    }
    // The tree over its data set, built from its own query.
    void Build(TGroupTree& tree, TXTable& treeData, const TTreeInfoItem& setting)
    {
        // BuildTree takes no arguments and works from what the tree holds, so the data set, the
        // top group's code and the query must be set before the call. The same tree may be built
        // again with another setting, as the first test does.
        tree.DataSet = &treeData;
        // The tests apply the node's filter themselves through ApplyTreeFilter, so the tree's own
        // filtering stays off.
        tree.AutoFilter = false;
        tree.TopGroupText = setting.TopGroupCode;
        tree.SQL = BuildTreeSql(treeData, setting, {});
        tree.BuildTree();
    }
    // Reads the first field of each row the data set shows under its present filters and
    // restriction. It moves the cursor and leaves it at the end, so a test that needs a current
    // row must position it again.
    QStringList Keys(TXTable& t)
    {
        QStringList keys;
        for (t.First(); !t.Eof(); t.Next())
            keys << t.Fields(0)->AsString().trimmed();
        // Sorting makes the result independent of the query's order. It compares text, so capitals
        // come before small letters, and expected lists have to be written in that order.
        keys.sort();
        return keys;
    }
    // The data sets get these descriptions by address. As members they outlive the TXTable objects
    // local to a test body.
    TTblInfo G1, GT, D;
    TTreeInfoItem Tree1, Tree2;
};

// One tree object is built three times here, with the setting changed in between, so each lookup
// must be made after the build it belongs to.
TEST_F(TreeSelection_, TheTreeQueryReadsCodeGroupNameAndKindOrderedAsTheStartGroupSays)
{
    TXTable t;
    t.SetTblInfo(&G1);
    t.Open();
    // With a flag field the query keeps only rows where FLAG is 'T'. That drops r1, whose FLAG is
    // null, while A11 stays.
    Tree1.GroupFlagField = "FLAG";
    const QString sql = BuildTreeSql(t, Tree1, {});
    EXPECT_TRUE(sql.contains("FLAG = 'T'")) << sql.toStdString();
    EXPECT_TRUE(sql.contains("ORDER BY")) << sql.toStdString();
    TGroupTree tree;
    Build(tree, t, Tree1);
    EXPECT_NE(tree.FindNode("A11"), nullptr);
    EXPECT_EQ(tree.FindNode("r1"), nullptr) << "only the rows flagged as groups";

    // Extra text that begins with FROM takes the place of the query's own FROM clause, and its
    // WHERE must survive: B is gone while A is still found. The leading blanks show that the
    // clause need not start at the first character.
    Tree1.ExtCondition = "  FROM G1 WHERE CODE <> 'B'";
    Build(tree, t, Tree1);
    EXPECT_EQ(tree.FindNode("B"), nullptr) << "an own FROM of the same table, its condition kept";
    EXPECT_NE(tree.FindNode("A"), nullptr);
    // Branch access is on and a code is given, but Tree1 names no branch field. The query then has
    // to come out without a branch condition, whatever the code holds.
    TTreeSqlInput branch;
    branch.BranchAccess = true;
    branch.BranchCode = "01' OR '1'='1";
    Tree1.ExtCondition.clear();
    EXPECT_FALSE(BuildTreeSql(t, Tree1, branch).contains("X_BRANCH_OFFICE")) << "no branch field, no condition";

    TXTable g;
    g.SetTblInfo(&GT);
    g.Open();
    // The start group also chooses the sort order: a complemented number sorts by code and keeps
    // its position, so ~2 still means 2.
    Tree2.StartGroup = ~2;  // sorted by code
    const QString sql2 = BuildTreeSql(g, Tree2, {});
    EXPECT_TRUE(sql2.contains("KIND")) << sql2.toStdString();
    Build(tree, g, Tree2);
    ASSERT_NE(tree.FindNode("20"), nullptr);
    // With a kind field set, the kind travels in the node record's third text. It is trimmed
    // before comparing because the column is a fixed-width CHAR.
    EXPECT_EQ(tree.FindNode("20")->Record->Text3.trimmed(), "B");

    // The name of the code field becomes part of the query text and cannot be bound as a value, so
    // it has to be one of the table's described fields; otherwise building the query throws.
    Tree1.CodeField = "CODE; DROP TABLE G1";
    EXPECT_THROW(BuildTreeSql(t, Tree1, {}), std::exception) << "a field that is not described";
}

// Runs one table of cases over both modes. The program filter is not asked for here; its own test
// below repeats the mode 1 cases.
TEST_F(TreeSelection_, ANodeSelectsItsRecordsStrictOrThroughOnBothModes)
{
    TXTable t;
    t.SetTblInfo(&G1);
    t.Open();
    TGroupTree tree;
    Build(tree, t, Tree1);
    const TTreeGroupFields fields = TreeGroupFields(Tree1, G1, &t);
    ASSERT_EQ(fields.Names, QStringList{"GRP"});

    TXTable d;
    d.SetTblInfo(&D);
    d.Open();
    TXTable g;
    g.SetTblInfo(&GT);
    g.Open();
    TGroupTree tree2;
    Build(tree2, g, Tree2);
    const TTreeGroupFields fields2 = TreeGroupFields(Tree2, D, &d);
    // The names keep the order of the pairs in GroupCodeFields, so index 0 is GB and index 1 is
    // GA. NumericKey comes out true for these integer columns, which makes the condition use codes
    // as numbers instead of quoted text.
    ASSERT_EQ(fields2.Names, (QStringList{"GB", "GA"}));
    EXPECT_TRUE(fields2.NumericKey);

    struct Case {
        const char* what;
        int mode;
        TGroupNode* node;
        bool through;
        QStringList keys;
    };
    // Top node 0 stands for all records and top node 1 for the top group; the groups themselves
    // hang below the latter.
    const auto& top = tree.TopNodes();
    const auto& top2 = tree2.TopNodes();
    const QStringList all1{"A", "A1", "A11", "B", "q'x", "r1", "r2", "r3", "r4", "r5"};
    // Strict takes a group's direct members and through adds those of its subgroups. Group 10
    // strict gives rows 1, 2, 3 by GA=10; through adds groups 20 and 30, searched in GB because
    // they are of kind B, and so finds row 5. Group 40 is of kind C, which has no field, so both
    // fields must hold 40: row 4 does, while row 5 has it in GA only.
    const Case cases[] = {
        {"node 0: everything", 1, top[0], false, all1},
        {"node 1: top groups, null and blank groups", 1, top[1], false, {"A", "B", "r4", "r5"}},
        {"strict", 1, tree.FindNode("A"), false, {"A1", "r1"}},
        {"through the subtree", 1, tree.FindNode("A"), true, {"A1", "A11", "r1", "r2", "r3"}},
        {"a code with a quote is a literal", 1, tree.FindNode("B"), false, {"q'x"}},
        {"mode 2, kind B: its own field", 2, tree2.FindNode("20"), false, {"1", "5"}},
        {"mode 2, kind B through", 2, tree2.FindNode("20"), true, {"1", "2", "5"}},
        {"mode 2, kind A through: its subgroups of kind B by their own field", 2, tree2.FindNode("10"), true,
         {"1", "2", "3", "5"}},
        {"mode 2, kind A strict", 2, tree2.FindNode("10"), false, {"1", "2", "3"}},
        {"mode 2, kind C serves no field: both at once", 2, tree2.FindNode("40"), false, {"4"}},
        {"mode 2, node 0", 2, top2[0], false, {"1", "2", "3", "4", "5"}},
    };
    for (const Case& c : cases) {
        TGroupTree& tr = c.mode == 1 ? tree : tree2;
        TXTable& data = c.mode == 1 ? t : d;
        const TTreeGroupFields& f = c.mode == 1 ? fields : fields2;
        const TTreeInfoItem& setting = c.mode == 1 ? Tree1 : Tree2;
        ASSERT_NE(c.node, nullptr) << c.what;
        TTreeFilterState state;
        // The selection is a plain value made from the tree: the place, the code, the kind and,
        // for through, the codes of the subgroups. Filtering needs only this value, which is why
        // other tests can write one by hand.
        const TTreeNodeSelection node = NodeSelection(tr, c.node, c.through, setting.TopGroupCode);
        ApplyTreeFilter(data, setting, f, state, &node);
        EXPECT_EQ(Keys(data), c.keys) << c.what << ": " << TreeFilterCondition(f, node).toStdString();
        // A null node takes the selection away and must bring back every row: ten in G1, five in
        // D.
        ApplyTreeFilter(data, setting, f, state, nullptr);
        EXPECT_EQ(Keys(data).size(), c.mode == 1 ? all1.size() : 5) << c.what << ": taken away again";
        // The state lives for one pass of the loop only, so its filter has to come off the data
        // set before the state goes and the next case starts with a new one.
        RemoveTreeFilter(data, state);
    }
}

// With CodeFilter set, rows are chosen by a filter in the program instead of a condition on the
// server. The expected keys equal those of the SQL cases, null and blank groups included, so both
// ways must change together.
TEST_F(TreeSelection_, TheProgramFilterTakesRowsOfNoGroupLikeTheSql)
{
    TXTable t;
    t.SetTblInfo(&G1);
    t.Open();
    TGroupTree tree;
    Build(tree, t, Tree1);
    Tree1.CodeFilter = true;
    const TTreeGroupFields fields = TreeGroupFields(Tree1, G1, &t);
    struct Case {
        const char* what;
        TGroupNode* node;
        bool through;
        QStringList keys;
    } const cases[] = {
        {"node 1: top groups, null and blank groups", tree.TopNodes()[1], false, {"A", "B", "r4", "r5"}},
        {"strict", tree.FindNode("A"), false, {"A1", "r1"}},
        {"through", tree.FindNode("A"), true, {"A1", "A11", "r1", "r2", "r3"}},
    };
    // One state serves the cases in turn, so applying a node must replace the former node's
    // filter. The first two cases share no key: a filter left over from the first would leave the
    // second empty.
    TTreeFilterState state;
    for (const Case& c : cases) {
        const TTreeNodeSelection node = NodeSelection(tree, c.node, c.through, Tree1.TopGroupCode);
        ApplyTreeFilter(t, Tree1, fields, state, &node);
        ASSERT_NE(state.ProgramFilter, nullptr);
        EXPECT_EQ(Keys(t), c.keys) << c.what;
    }
    ApplyTreeFilter(t, Tree1, fields, state, nullptr);
    EXPECT_EQ(Keys(t).size(), 10) << "taken away again";
    RemoveTreeFilter(t, state);
}

// The program filter finds a record's code among the node's codes without
// regard to case, and takes the kind of the first place it stands at.
TEST_F(TreeSelection_, TheProgramFilterFindsACodeAtItsFirstPlace)
{
    TXTable d;
    d.SetTblInfo(&D);
    d.Open();
    TXTable t;
    t.SetTblInfo(&G1);
    t.Open();
    Tree1.CodeFilter = true;
    Tree2.CodeFilter = true;
    // The selections are written by hand to get code lists with doubles and other letter case. In
    // the third case 20 stands first with kind A, so GB, bound to B, refuses rows 1 and 5, and no
    // GA holds 20. In the last, GA=10 takes rows 1 to 3; rows 4 and 5 hold 40, whose kind C serves
    // no field.
    const struct {
        const char* what;
        int mode;
        const char* code;
        const char* kind;
        std::vector<std::pair<QString, QString>> subgroups;
        QStringList keys;
    } cases[] = {
        {"a code in other letters", 1, "a1", "", {{"b", ""}}, {"A11", "q'x", "r2"}},
        {"a code twice, of its field's kind first", 2, "20", "B", {{"20", "A"}}, {"1", "5"}},
        {"a code twice, of another kind first", 2, "20", "A", {{"20", "B"}}, {}},
        {"many codes, each of its kind", 2, "40", "C", {{"7", "B"}, {"8", "B"}, {"9", "B"}, {"10", "A"}, {"11", "B"}, {"12", "B"},
                                      {"13", "B"}, {"14", "B"}, {"30", "B"}},
         {"1", "2", "3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TXTable& data = c.mode == 1 ? t : d;
        const TTreeInfoItem& setting = c.mode == 1 ? Tree1 : Tree2;
        const TTreeGroupFields fields = TreeGroupFields(setting, c.mode == 1 ? G1 : D, &data);
        TTreeNodeSelection node;
        // Place 2 means an ordinary group with a code of its own; 0 is the node of all records and
        // 1 the top group.
        node.Place = 2;
        node.Code = c.code;
        node.Kind = c.kind;
        node.Subgroups = c.subgroups;
        TTreeFilterState state;
        ApplyTreeFilter(data, setting, fields, state, &node);
        EXPECT_EQ(Keys(data), c.keys);
        RemoveTreeFilter(data, state);
    }
}

// Checks the text of the condition alone, without a data set. The null field pointers mean that
// nothing is known about a field's size.
TEST_F(TreeSelection_, CodesThatCannotBeKeysMatchNothing)
{
    TTreeGroupFields numeric;
    numeric.Names = {"GB"};
    numeric.Fields = {nullptr};
    numeric.Kinds = {QString()};
    numeric.NumericKey = true;
    TTreeNodeSelection node;
    node.Place = 2;
    node.Code = "A1";
    // "A1" is no number, so it cannot be compared with an integer field. The condition still has
    // to be valid SQL, so GB<0 stands in its place; none of the group codes in these tables is
    // negative.
    EXPECT_EQ(TreeFilterCondition(numeric, node), "\"GB\"<0");
    // Subgroup codes go through the same check one by one: the first is dropped as no number and 8
    // stays. The node's own code is still "A1", hence the GB<0 in front.
    node.Subgroups = {{"7 OR 1=1", {}}, {"8", {}}};
    EXPECT_EQ(TreeFilterCondition(numeric, node), "\"GB\"<0 OR \"GB\"=8")
        << "a subgroup code that is no number is left out";

    TTreeGroupFields text;
    text.Names = {"GRP"};
    text.Fields = {nullptr};
    text.Kinds = {QString()};
    node = {};
    // The top group's condition adds null and blank to the comparison with its code. The server
    // pads text when comparing, so =' ' also finds an empty string.
    node.Place = 1;
    node.Code = "TOO-LONG-FOR-ANY";
    EXPECT_EQ(TreeFilterCondition(text, node), "(\"GRP\"='TOO-LONG-FOR-ANY' Or \"GRP\" IS NULL Or \"GRP\"=' ')")
        << "without a known size the code stays";

    TTreeInfoItem bad;
    bad.Mode = 1;
    bad.GroupRefField = "GRP";
    TTblInfo table;
    DescribeTable(table, "X", {{"GRP\"; --", 1}}, "GRP\"; --");
    // The setting's "GRP" matches the alias, while the field's real name holds a quote mark. Names
    // are written into the SQL in quotes, so a name that is not an identifier is refused when the
    // fields are resolved, before any condition exists.
    table.Fields.GetItem(0)->Alias = "GRP";
    EXPECT_THROW(TreeGroupFields(bad, table, nullptr), std::exception) << "a group field that is no identifier";
}

// Group fields named as words of SQL select their own rows, through the
// server's filter and the program filter's SQL alike.
TEST_F(TreeSelection_, GroupFieldsNamedAsWordsOfSqlSelectTheirOwnRows)
{
    // Without quotes, USER in Firebird is the name of the connected user, not the column, so a
    // condition on it would give the same answer for each row. ORDER would be a syntax error.
    Db.Exec("CREATE TABLE Q (ID INTEGER NOT NULL, \"USER\" VARCHAR(10), \"ORDER\" INTEGER, "
            "CONSTRAINT PK_Q PRIMARY KEY (ID))");
    for (const char* row : {"(1, 'SYSDBA', 1)", "(2, 'x', 2)", "(3, 'y', 3)", "(4, NULL, NULL)"})
        Db.Exec(QStringLiteral("INSERT INTO Q VALUES ") + QString::fromUtf8(row));
    TTblInfo q;
    DescribeTable(q, "Q", {{"ID", 0}, {"USER", 1}, {"ORDER", 0}}, "ID");
    const struct {
        const char* field;
        const char* code;
        const char* subgroup;
        bool program;
        QStringList keys;
    } cases[] = {
        {"USER", "x", "y", false, {"2", "3"}},
        {"USER", "x", "y", true, {"2", "3"}},
        {"ORDER", "1", "3", false, {"1", "3"}},
        {"ORDER", "1", "3", true, {"1", "3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.program ? " program filter" : " server filter"));
        TXTable data;
        data.SetTblInfo(&q);
        data.Open();
        TTreeInfoItem setting;
        setting.Mode = 2;
        // The field stands here without a kind, and the selection's kinds are empty too, so the
        // one field serves both the code and the subgroup.
        setting.GroupCodeFields = c.field;
        setting.CodeFilter = c.program;
        const TTreeGroupFields fields = TreeGroupFields(setting, q, &data);
        TTreeNodeSelection node;
        node.Place = 2;
        node.Code = c.code;
        node.Subgroups = {{c.subgroup, {}}};
        TTreeFilterState state;
        // An SQL error is caught inside the loop and reported under the case's trace, so the
        // remaining cases still run and the filter is still removed below.
        try {
            ApplyTreeFilter(data, setting, fields, state, &node);
            EXPECT_EQ(Keys(data), c.keys);
            // Closed first, so that the count comes from the server and not from rows already
            // read. It has to agree with the grid for the program filter too.
            data.Close();
            EXPECT_EQ(data.GetRecordCount(), c.keys.size()) << "the server's count";
            // The third argument puts a table alias before the field names, for queries that read
            // the table under another name.
            const QString where = TreeFilterCondition(fields, node, "MAIN");
            EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM Q MAIN WHERE " + where).toInt(), c.keys.size()) << "over an alias";
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        RemoveTreeFilter(data, state);
    }
}

// Codes are compared as the server compares them, without their trailing
// blanks, by the server's filter and the program filter alike; a code of a
// numeric group field past a 64-bit number is refused in words before the
// data set changes.
TEST_F(TreeSelection_, BlankCodesSelectAlikeAndACodePastSixtyFourBitsIsRefused)
{
    // The code "A " must find rows whose GRP is 'A', and the subgroup " " must find both the blank
    // and the empty groups, since trailing blanks do not count. Null equals no code, so r4 stays
    // out; only the top group asks for nulls.
    for (const bool program : {false, true}) {
        SCOPED_TRACE(program ? "program filter" : "server filter");
        TXTable data;
        data.SetTblInfo(&G1);
        data.Open();
        TTreeInfoItem setting;
        setting.Mode = 2;
        setting.GroupCodeFields = "GRP";
        setting.CodeFilter = program;
        const TTreeGroupFields fields = TreeGroupFields(setting, G1, &data);
        TTreeNodeSelection node;
        node.Place = 2;
        node.Code = "A ";
        node.Subgroups = {{" ", {}}};
        TTreeFilterState state;
        ApplyTreeFilter(data, setting, fields, state, &node);
        // GRP 'A' (A1, r1), blank (r5) and empty (A, B); not the null of r4.
        EXPECT_EQ(Keys(data), QStringList({"A", "A1", "B", "r1", "r5"}));
        data.Close();
        EXPECT_EQ(data.GetRecordCount(), 5) << "the server's count";
        RemoveTreeFilter(data, state);
    }
    for (const bool program : {false, true}) {
        SCOPED_TRACE(program ? "program filter" : "server filter");
        TXTable d;
        d.SetTblInfo(&D);
        d.Open();
        Tree2.CodeFilter = program;
        const TTreeGroupFields fields = TreeGroupFields(Tree2, D, &d);
        TTreeNodeSelection node;
        node.Place = 2;
        node.Code = "10";
        node.Kind = "A";
        // The largest signed 64-bit number has 19 digits and this code has 24. It is of kind B,
        // which is why the message names GB and not GA. The valid codes beside it do not save the
        // selection: the whole of it is refused.
        node.Subgroups = {{"20", "B"}, {"123456789012345678901234", "B"}};
        TTreeFilterState state;
        try {
            ApplyTreeFilter(d, Tree2, fields, state, &node);
            ADD_FAILURE() << "taken";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Код группы \"123456789012345678901234\" слишком велик для числового поля GB");
        }
        // The codes are checked before the data set is touched, so after the error it is still
        // open and shows its five rows.
        EXPECT_TRUE(d.Active());
        EXPECT_EQ(Keys(d).size(), 5) << "the data set as it was";
        RemoveTreeFilter(d, state);
    }
}

// A node whose subtree holds tens of thousands of groups selects its rows
// through the server's filter and the program filter alike, and the
// server's count is the grid's: in a child, so that a fault ends only it.
TEST_F(TreeSelection_, ANodeOfTensOfThousandsOfGroupsNeverEndsTheProgram)
{
    // In this style the child process starts the test program anew and runs this test up to the
    // EXPECT_EXIT, so the fixture's tables are set up again there instead of sharing a copied
    // database connection.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [&] {
        bool right = true;
        for (const bool program : {false, true}) {
            for (const int groups : {25000, 60000}) {
                TXTable d;
                d.SetTblInfo(&D);
                d.Open();
                Tree2.CodeFilter = program;
                const TTreeGroupFields fields = TreeGroupFields(Tree2, D, &d);
                TTreeNodeSelection node;
                node.Place = 2;
                node.Code = "10";
                node.Kind = "A";
                // Only the middle subgroup is a real code: with 25000 groups, number 12500 is 20,
                // and the others run from 100000 up, which no row of D holds. GA=10 gives rows 1,
                // 2, 3 and GB=20 gives 1 and 5, so the result is 1, 2, 3, 5 for both sizes.
                for (int i = 0; i < groups; ++i)
                    node.Subgroups.emplace_back(QString::number(i == groups / 2 ? 20 : 100000 + i), "B");
                TTreeFilterState state;
                ApplyTreeFilter(d, Tree2, fields, state, &node);
                const QString keys = Keys(d).join(',');
                d.Close();
                const int counted = d.GetRecordCount();
                // EXPECT_EXIT matches its pattern against the child's stderr. The wording and the
                // order of the loops, server before program and 25000 before 60000, must therefore
                // fit the expected text below.
                std::fprintf(stderr, "%s %d: rows %s, counted %d\n", program ? "program" : "server", groups,
                             qPrintable(keys), counted);
                right = right && keys == "1,2,3,5" && counted == 4;
                RemoveTreeFilter(d, state);
            }
        }
        // Ends the child at once with the verdict as its exit code, without running destructors or
        // exit handlers.
        std::_Exit(right ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
                "server 25000: rows 1,2,3,5, counted 4\nserver 60000: rows 1,2,3,5, counted 4\n"
                "program 25000: rows 1,2,3,5, counted 4\nprogram 60000: rows 1,2,3,5, counted 4");
}

// The program filter's pass past the wait box's delay, under a filter text
// of the data set, shows the wait box; Esc there leaves the rows, the node the
// tree had and the data set's filters as they were.
TEST_F(TreeSelection_, EscOnTheProgramFiltersWaitBoxLeavesTheRowsAsTheyWere)
{
    // Adds 2000 rows with IDs 100 to 2099, GB 20 on even and 30 on odd ones. With the fixture's
    // five that makes 2005, and group 20 would take only part of them, so a filter left half
    // applied would show in the count.
    Db.Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 100; BEGIN WHILE (I < 2100) DO BEGIN "
            "INSERT INTO D VALUES (:I, IIF(MOD(:I, 2) = 0, 20, 30), 10); I = I + 1; END END");
    TXTable d;
    d.SetTblInfo(&D);
    d.Open();
    // A comparison no row takes, and every row let through.
    SetDataSetFilter(d, "ID < -1000000 OR ID > 0");
    d.RefreshClientFilter();
    const int all = d.RecordCount();
    ASSERT_EQ(all, 2005);

    // The test's window takes the place of the real one for as long as the scopes live, and
    // answers Esc as soon as the box is shown.
    TEscAtOnce window;
    TServiceScope<IWaitWindow> windowScope(&window);
    TWaitClick click;
    TServiceScope<TWaitClick> clickScope(&click);
    // With no delay the box appears during the pass however fast the machine is; otherwise the
    // pass might end before there was anything to cancel.
    TWaitBoxDelayScope atOnce(std::chrono::milliseconds(0));
    Tree2.CodeFilter = true;
    const TTreeGroupFields fields = TreeGroupFields(Tree2, D, &d);
    TTreeNodeSelection node;
    node.Place = 2;
    node.Code = "20";
    node.Kind = "B";
    TTreeFilterState state;
    // Esc leaves ApplyTreeFilter as an EAbort. By then nothing of the new selection may remain: no
    // program filter in the state, none in the data set's list, the full row count, and the data
    // set's own filter text still in force.
    EXPECT_THROW(ApplyTreeFilter(d, Tree2, fields, state, &node), EAbort);
    EXPECT_EQ(window.Texts, QStringList{"Отбор записей..."});
    EXPECT_EQ(state.ProgramFilter, nullptr);
    EXPECT_EQ(d.CodeFilters.Count(), 0);
    EXPECT_EQ(d.RecordCount(), all);
    EXPECT_TRUE(d.ClientFiltering);
    RemoveTreeFilter(d, state);
}

// A restriction has four slots of key field and value. A group selected in the tree goes into the
// first one free, behind the keys the data set was opened with.
TEST_F(TreeSelection_, TheGroupTakesTheFirstFreeRestrictionSlot)
{
    Db.Exec("CREATE TABLE R (ID INTEGER NOT NULL, K1 VARCHAR(5), K2 VARCHAR(5), GRP VARCHAR(5), "
            "CONSTRAINT PK_R PRIMARY KEY (ID))");
    Db.Exec("INSERT INTO R VALUES (1, 'a', 'b', 'g')");
    Db.Exec("INSERT INTO R VALUES (2, 'a', 'b', 'h')");
    Db.Exec("INSERT INTO R VALUES (3, 'a', 'c', 'g')");
    TTblInfo r;
    DescribeTable(r, "R", {{"ID", 0}, {"K1", 1}, {"K2", 1}, {"GRP", 1}}, "ID");
    TXTable t;
    t.SetTblInfo(&r);
    TRestrictInfo two;
    two.KeyFields = {"K1", "K2", "", ""};
    two.KeyVals = {"a", "b", "", ""};
    two.NumKeyFields = two.NumKeyVals = 2;
    t.Open();
    t.SetRestriction(&two);
    EXPECT_EQ(Keys(t), (QStringList{"1", "2"}));
    // Slots are counted from zero, so 2 is the third, the first one behind K1 and K2.
    EXPECT_EQ(TreeRestrictionSlot(t, "GRP"), 2);

    TTreeNodeSelection node;
    node.Place = 2;
    node.Code = "g";
    ApplyTreeRestriction(t, "GRP", &node, true);
    EXPECT_EQ(t.Restriction.NumKeyVals, 3);
    EXPECT_EQ(Keys(t), QStringList{"1"});
    // Once a slot names the group field, that slot is found again, so another node replaces the
    // value instead of using up the next slot.
    EXPECT_EQ(TreeRestrictionSlot(t, "GRP"), 2) << "the slot that names the field";

    // The node of all records lifts only the group's part: the count goes back to 2 and the third
    // value is emptied, while K1='a' and K2='b' still keep row 3 out.
    node.Place = 0;
    ApplyTreeRestriction(t, "GRP", &node, true);
    EXPECT_EQ(t.Restriction.NumKeyVals, 2) << "node 0 keeps the two slots before";
    EXPECT_TRUE(t.Restriction.KeyVals[2].isEmpty());
    EXPECT_EQ(Keys(t), (QStringList{"1", "2"}));
}

TEST_F(TreeSelection_, AnotherTreesGroupSlotLeavesTheRestriction)
{
    Db.Exec("CREATE TABLE R (ID INTEGER NOT NULL, K1 VARCHAR(5), GRP VARCHAR(5), CONSTRAINT PK_R PRIMARY KEY (ID))");
    Db.Exec("INSERT INTO R VALUES (1, 'a', 'g')");
    Db.Exec("INSERT INTO R VALUES (2, 'a', 'h')");
    Db.Exec("INSERT INTO R VALUES (3, 'b', 'g')");
    TTblInfo r;
    DescribeTable(r, "R", {{"ID", 0}, {"K1", 1}, {"GRP", 1}}, "ID");
    // Dropping finds the slot by field name without regard to case ("grp" finds GRP) and reports
    // whether there was one. In the first case K1='a' remains and gives rows 1 and 2; in the
    // second nothing remains and the whole table returns; in the last two the restriction is left
    // alone.
    struct Case {
        const char* name;
        std::array<QString, 4> fields, values;
        int count;
        const char* group;
        bool dropped;
        int left;
        QStringList keys;
    } const cases[] = {
        {"after a key of its own", {"K1", "GRP", "", ""}, {"a", "g", "", ""}, 2, "GRP", true, 1, {"1", "2"}},
        {"the only slot", {"GRP", "", "", ""}, {"g", "", "", ""}, 1, "grp", true, 0, {"1", "2", "3"}},
        {"no slot of the field", {"K1", "", "", ""}, {"b", "", "", ""}, 1, "GRP", false, 1, {"3"}},
        {"no group field", {"K1", "", "", ""}, {"b", "", "", ""}, 1, "", false, 1, {"3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TXTable t;
        t.SetTblInfo(&r);
        TRestrictInfo given;
        given.KeyFields = c.fields;
        given.KeyVals = c.values;
        given.NumKeyFields = given.NumKeyVals = c.count;
        t.Open();
        t.SetRestriction(&given);
        EXPECT_EQ(DropTreeRestrictionSlot(t, c.group), c.dropped);
        EXPECT_EQ(t.Restriction.NumKeyVals, c.left);
        EXPECT_EQ(Keys(t), c.keys);
    }
}

// Node pointers belong to the tree that built them, so a node of one tree is looked up in the
// other by its place or code. If there is no such node, or none was given, the answer is the other
// tree's node of all records.
TEST_F(TreeSelection_, AWindowsNodeFindsItsPlaceInAnotherBuildOfTheTree)
{
    TXTable t;
    t.SetTblInfo(&G1);
    t.Open();
    TGroupTree mine, theirs;
    Build(mine, t, Tree1);
    // The other window's build misses group B.
    theirs.DataSet = &t;
    theirs.AutoFilter = false;
    theirs.TopGroupText = Tree1.TopGroupCode;
    theirs.SQL = "SELECT CODE, GRP, NAME FROM G1 WHERE CODE <> 'B'";
    theirs.BuildTree();
    const auto& top = theirs.TopNodes();
    struct Case {
        const char* name;
        const TGroupNode* node;
        const TGroupNode* expected;
    } const cases[] = {
        {"all records", mine.TopNodes()[0], top[0]},
        {"the top group", mine.TopNodes()[1], top[1]},
        {"a group by its code", mine.FindNode("A11"), theirs.FindNode("A11")},
        {"a group the other build lacks", mine.FindNode("B"), top[0]},
        {"no node", nullptr, top[0]},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CorrespondingNode(mine, c.node, theirs), c.expected) << c.name;
}

TEST_F(TreeSelection_, TheTreeOpensOnTheDefaultElementElseOnTheStartGroup)
{
    TXTable t;
    t.SetTblInfo(&G1);
    t.Open();
    TGroupTree tree;
    Tree1.StartGroup = 1;  // by name: "Группа A" before "Группа B"
    Build(tree, t, Tree1);
    const auto& top = tree.TopNodes();
    // The cases below index the first two children of the top group, so the test stops here if the
    // tree has fewer.
    ASSERT_GE(top[1]->Children.size(), 2u);
    struct Case {
        int start;
        const char* def;
        const char* restricted;
        TGroupNode* expected;
    };
    // Start group 0 is all records, 1 the top group, and from 2 on the children of the top group:
    // 2 is the first, 3 the second, and a number past the end gives the last. A default code that
    // exists wins over the number, an unknown one is ignored, and a restricted group wins over the
    // default.
    const Case cases[] = {
        {0, "", "", top[0]},
        {1, "", "", top[1]},
        {~2, "", "", top[1]->Children[0]},
        {3, "", "", top[1]->Children[1]},
        {9, "", "", top[1]->Children.back()},
        {0, "A1", "", tree.FindNode("A1")},
        {0, "gone", "", top[0]},
        {0, "A1", "A11", tree.FindNode("A11")},
    };
    // The path is found by climbing from the record's group to the top: r2 lies in A1, which lies
    // in A. A record without a group is a path by itself.
    EXPECT_EQ(RecordPath(tree, "A1", "r2", "/"), "A/A1/r2") << "the groups from the top, then the record";
    EXPECT_EQ(RecordPath(tree, "", "r4", "/"), "r4");
    for (const Case& c : cases) {
        Tree1.StartGroup = c.start;
        Tree1.LayoutText = c.def;
        EXPECT_EQ(StartNode(tree, Tree1, c.restricted), c.expected) << c.start << " " << c.def;
    }
}

TEST_F(TreeSelection_, ANewRecordTakesTheGroupOfItsKindFromTheSelectedGroupUp)
{
    TXTable g;
    g.SetTblInfo(&GT);
    g.Open();
    TGroupTree tree;
    Build(tree, g, Tree2);
    TXTable d;
    d.SetTblInfo(&D);
    d.Open();
    const TTreeGroupFields fields = TreeGroupFields(Tree2, D, &d);  // GB=B;GA=A

    // Group 30 is of kind B, its parent 20 also B, and 10 above that is A. Climbing from 30, GB
    // takes 30 itself and GA takes 10. The answers come with the last field first, so entry 0
    // belongs to field 1.
    auto codes = NewRecordGroupCodes(tree, tree.FindNode("30"), fields, "0");
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0].Field, 1);
    EXPECT_EQ(codes[0].Code.value_or("-"), "10") << "GA: the nearest group of kind A above";
    EXPECT_EQ(codes[1].Field, 0);
    EXPECT_EQ(codes[1].Code.value_or("-"), "30") << "GB: the selected group";

    // The same fields in the other order give another result: only GB, now the second field,
    // receives a code. The selection made earlier from the old order stays in use below.
    Tree2.GroupCodeFields = "GA=A;GB=B";
    const TTreeGroupFields swapped = TreeGroupFields(Tree2, D, &d);
    codes = NewRecordGroupCodes(tree, tree.FindNode("30"), swapped, "0");
    ASSERT_EQ(codes.size(), 1u) << "only the second field";
    EXPECT_EQ(codes[0].Field, 1);
    EXPECT_EQ(codes[0].Code.value_or("-"), "30");

    codes = NewRecordGroupCodes(tree, tree.FindNode("40"), fields, "0");
    ASSERT_EQ(codes.size(), 2u);
    // An entry without a code differs from a missing entry: both fields are reported, but no code
    // was found for them on the way up from 40.
    EXPECT_FALSE(codes[0].Code.has_value()) << "no group of kind A above C40";
    EXPECT_FALSE(codes[1].Code.has_value());
    codes = NewRecordGroupCodes(tree, tree.TopNodes()[0], fields, "0");
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].Code.value_or("-"), "0") << "node 0 counts as the top group";

    // The list holds the record's present codes in field order, GB then GA. An answer of 0 or more
    // is the index of the field to write; the negative ones say why there is nothing to write, so
    // callers must test the sign before using it as an index.
    EXPECT_EQ(DropTargetField(fields, {"20", "10"}, "30", "B"), 0);
    EXPECT_EQ(DropTargetField(fields, {"30", "10"}, "30", "B"), -2) << "already in the group";
    EXPECT_EQ(DropTargetField(fields, {"20", "10"}, "40", "C"), -1) << "no field of its kind";
}

TEST_F(TreeSelection_, CodeChangesAndDeletionsOfGroupsAreCheckedByBoundCodes)
{
    TXTable t;
    t.SetTblInfo(&G1);
    t.Open();
    // The texts given here become parts of the messages: "есть строки" ends the one about a group
    // that has rows, and "В справочнике" begins the one about a code already in use.
    TCodeCheck check{"G1", "GRP", "CODE", false, "есть строки", "В справочнике"};
    struct Case {
        const char* remembered;
        const char* code;
        bool inserting;
        QString error;
    };
    // Changing A would cut off A1 and r1, which refer to it by code, so it is refused. The same
    // group passes when a record is being inserted, as no existing code changes then. The code
    // with a quote is bound as a value, matches no row and so counts as free.
    const Case cases[] = {
        {"A", "AX", false, "В группе с кодом A есть строки\nКод группы менять нельзя"},
        {"r1", "B", false, "В справочнике уже есть такой код"},
        {"r1", "  ", false, "Какой-то код должен быть задан"},
        {"r1", "r9", false, ""},
        {"A", "A9", true, ""},
        {"r1", "x' OR 1=1", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckCodeChange(t, check, c.remembered, c.code, c.inserting), c.error) << c.code;
    EXPECT_EQ(CheckGroupDelete(t, check, "A1"), "В группе с кодом A1 есть строки");
    EXPECT_EQ(CheckGroupDelete(t, check, "r1"), "");
    EXPECT_EQ(CheckGroupRemoval(t, check, "A11"), "В группе с кодом A11 есть строки\nЭту группу нельзя исключать из списка");

    // The last part of the path is replaced by the new code with its blanks trimmed; a path
    // without a separator is replaced whole.
    EXPECT_EQ(ReplacePathTail("A/A1/r2", " r7 ", "/"), "A/A1/r7");
    EXPECT_EQ(ReplacePathTail("r2", "r7", "/"), "r7");
}

TEST_F(TreeSelection_, DetailPairsAndMemoTextFollowTheCurrentRow)
{
    // Pairs stop at four, the number of slots a restriction has, and the shorter of the two lists
    // decides when they differ in length.
    EXPECT_EQ(DetailKeyPairs("a;b;c;d;e", "1;2;3;4;5").size(), 4u);
    EXPECT_EQ(DetailKeyPairs("a;b;c", "1;2").size(), 2u);

    TXTable w;
    OpenW(w);
    w.First();
    TRestrictInfo r;
    // In each pair the first name is a field of the current row, which gives the value, and the
    // second is the field of the detail table to restrict. ID with GRP thus yields the key field
    // GRP with the value "1".
    FillDetailRestriction(r, DetailKeyPairs("ID;CODE", "GRP;CODE"), G1, w);
    EXPECT_EQ(r.NumKeyFields, 2);
    EXPECT_EQ(r.KeyFields[0], "GRP");
    EXPECT_EQ(r.KeyVals[0], "1");
    EXPECT_EQ(r.KeyVals[1], "a");
    w.Next();
    // After a move to another row only the values are read again; the key fields stay as the first
    // call set them.
    UpdateDetailValues(r, DetailKeyPairs("ID;CODE", "GRP;CODE"), w);
    EXPECT_EQ(r.KeyVals[1], "b");
    // NOPE is not a field of G1, so the filling throws instead of making a restriction on an
    // unknown field.
    EXPECT_THROW(FillDetailRestriction(r, DetailKeyPairs("ID", "NOPE"), G1, w), std::exception);

    // Values are joined by line feeds, and a name the table does not have is passed over without
    // leaving an empty line.
    EXPECT_EQ(MemoLookupText(w, {"CODE", "MISSING", "NAME"}), "b\nдва");
    EXPECT_EQ(MemoLookupText(w, {"MEMO", "MISSING", "NAME"}), "два") << "an empty first value: no line feed";
}

// These functions work on plain values, so the test needs no fixture and no database.
TEST(LookupLogic, CaptionsRightsPlacementAndFrozenColumns)
{
    TRestrictInfo r;
    EXPECT_EQ(LookupCaption("Счета @", r), "Справочник: Счета @");
    // The first key value replaces each @ in the caption. With no key values, as above, the sign
    // stays as it is.
    r.KeyVals[0] = "60";
    r.NumKeyFields = r.NumKeyVals = 1;
    EXPECT_EQ(LookupCaption("Счета @ и @", r), "Справочник: Счета 60 и 60");

    QString caption = "Справочник: X";
    // Adding the filter mark twice must leave it there once, since the caption passed in may
    // already carry it.
    caption = FilterCaption(caption, true);
    caption = FilterCaption(caption, true);
    EXPECT_EQ(caption, "Справочник: X (фильтр)");
    EXPECT_EQ(FilterCaption(caption, false), "Справочник: X");

    const TLookupRights four = LookupRightsOf(4);
    EXPECT_FALSE(four.EditEnabled);
    EXPECT_TRUE(four.ScreenFormVisible);
    EXPECT_EQ(four.ScreenFormCaption, "Просмотр в экранной форме");
    EXPECT_FALSE(LookupRightsOf(6).ScreenFormVisible);
    EXPECT_TRUE(LookupRightsOf(1).AuthorizeRecords);
    EXPECT_TRUE(LookupRightsOf(0).EditEnabled);

    const QSize screen(1000, 800);
    EXPECT_TRUE(SavedPlacementFits(QRect(10, 10, 300, 200), screen));
    EXPECT_FALSE(SavedPlacementFits(QRect(-1, 10, 300, 200), screen));
    // Only the top edge is measured against 90% of the height: 800 gives a limit of 720, so 720 is
    // refused and 719 fits, though 719 plus 200 reaches below the screen.
    EXPECT_FALSE(SavedPlacementFits(QRect(10, 720, 300, 200), screen)) << "at 90% of the height";
    EXPECT_TRUE(SavedPlacementFits(QRect(10, 719, 300, 200), screen));
    // A rectangle larger than the screen, 1200 by 900 against 1000 by 800, falls back to the size
    // given as the second argument.
    EXPECT_EQ(PlacementOnScreen(QRect(0, 0, 1200, 900), QSize(500, 400), screen), QRect(0, 0, 500, 400));

    // A second number past the first gives itself plus one, so 4 against 2 makes 5; one below the
    // first gives itself, so 1 against 2 makes 1.
    EXPECT_EQ(FixedColumnsAfter(2, 4), 5);
    EXPECT_EQ(FixedColumnsAfter(2, 1), 1);
}

}  // namespace
