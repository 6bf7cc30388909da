// The group tree over a Firebird data set: where each record hangs, how the
// fix-up places orphans and early children, the filter by the selected
// group, the drop rule and the key paths; the tree as an item model under
// Qt's model tester.
#include "../ModelTesterFailures.h"
#include "../QtPrinters.h"
#include "../platform/FbTestDatabase.h"

#include "common/MessageBox.h"
#include "tableforms/GroupTree.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <functional>

namespace {

// Each test loads rows into table G, opens Q over them and lets Tree build its nodes from that
// data set or from a query of its own. Shape writes the nodes as text, ModelShape writes the same
// text through the item model's calls, and where both are compared the model has to agree with the
// nodes. Visible walks Q and so shows what the tree's filter lets through. Changes to the data
// stay cached in Q.
class GroupTree_ : public ::testing::Test {
protected:
    GroupTree_()
    {
        Db.Exec("CREATE TABLE G (CODE VARCHAR(10), PARENT VARCHAR(10), NAME VARCHAR(20), PATH VARCHAR(60), "
                "SEQ INTEGER)");
    }
    // Rows in load order: code, parent, name.
    static QString Sql(const char* text) { return QString::fromUtf8(text).replace(u'\'', QStringLiteral("''")); }
    using TRows = std::vector<std::tuple<const char*, const char*, const char*>>;
    // Numbers the rows from 1 on every call, opens Q and sets up Tree, but builds nothing. It does
    // not clear G or close Q, so a test that fills twice does both first.
    void Fill(const TRows& rows)
    {
        int seq = 0;
        for (const auto& [code, parent, name] : rows)
            Db.Exec(QStringLiteral("INSERT INTO G VALUES ('%1', '%2', '%3', NULL, %4)")
                        .arg(Sql(code), Sql(parent), Sql(name))
                        .arg(++seq));
        Q.DatabaseName = Db.Alias;
        Q.CachedUpdates = true;  // changes stay with the data set
        Q.SetSQL("SELECT CODE, PARENT, NAME, PATH FROM G ORDER BY SEQ");
        Q.Open();
        Tree.DataSet = &Q;
        // The first top node stands for all records. The second is the top group, whose key is
        // TopGroupText: records with parent "0" hang under it.
        Tree.Caption1 = "Все";
        Tree.Caption2 = "Верхний";
        Tree.TopGroupText = "0";
        Tree.Separator = ".";
    }
    // The tree as text: "text(child,child)" per top node.
    static QString Shape(const TGroupNode* node)
    {
        // Goes down the children in order: a with the child a1 becomes "a(a1)".
        QString s = node->Text;
        if (!node->Children.empty()) {
            QStringList kids;
            for (const TGroupNode* c : node->Children)
                kids << Shape(c);
            s += u'(' + kids.join(u',') + u')';
        }
        return s;
    }
    QString Shape() const
    {
        QStringList tops;
        for (const TGroupNode* n : Tree.TopNodes())
            tops << Shape(n);
        return tops.join(u' ');
    }
    // The same text read through the item model alone.
    QString ModelShape(const QModelIndex& parent = QModelIndex()) const
    {
        // The recursion joins a level's nodes with spaces, and the caller turns them into commas
        // for children. This works as long as no node's text holds a space.
        QStringList nodes;
        for (int row = 0; row < Tree.rowCount(parent); ++row) {
            const QModelIndex index = Tree.index(row, 0, parent);
            QString s = index.data().toString();
            if (Tree.rowCount(index) > 0)
                s += u'(' + ModelShape(index).replace(u' ', u',') + u')';
            nodes << s;
        }
        return nodes.join(u' ');
    }
    // Leaves Q past its last row, so a test that needs a current record has to locate it
    // afterwards.
    QString Visible()
    {
        QStringList names;
        for (Q.First(); !Q.Eof(); Q.Next())
            names << Q.FieldByName("NAME")->AsString();
        return names.join(u',');
    }

    // Declared first and so destroyed last: Tree points to Q, and Q works on this database.
    TFbTestDatabase Db{QStringLiteral("GTDB")};
    TQuery Q;
    TGroupTree Tree;
    QStringList boxes;
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
};

TEST_F(GroupTree_, RecordsHangUnderTheirGroupsAfterTheFixUp)
{
    struct TCase {
        const char* name;
        TRows rows;
        const char* shape;
    } cases[] = {
        {"parents by the top group", {{"A", "0", "a"}, {"B", "0", "b"}, {"A1", "A", "a1"}}, "Все Верхний(a(a1),b)"},
        {"a child read before its parent ends under it", {{"A1", "A", "a1"}, {"A2", "A", "a2"}, {"A", "0", "a"}},
         "Все Верхний(a(a1,a2))"},
        {"orphans become top nodes after the second, in load order",
         {{"X", "none", "x"}, {"A", "0", "a"}, {"Y", "gone", "y"}}, "Все Верхний(a) x y"},
        {"a child of an orphan stays under it", {{"X1", "X", "x1"}, {"X", "none", "x"}}, "Все Верхний x(x1)"},
    };
    for (const TCase& c : cases) {
        // Without this the rows of the case before would mix with the new ones, which are numbered
        // from 1 again.
        Db.Exec("DELETE FROM G");
        Q.Close();
        Fill(c.rows);
        Tree.SQL = "SELECT CODE, PARENT, NAME FROM G ORDER BY SEQ";
        Tree.BuildTree();
        EXPECT_EQ(Shape(), c.shape) << c.name;
    }
}

TEST_F(GroupTree_, FromTheDataSetWithoutFixUp)
{
    Fill({{"A1", "A", "a1"}, {"A", "0", "a"}});
    Tree.BuildTreeFromDataSet();
    // One pass in load order: A is not known yet when A1 is read, so a1 goes under the top group
    // beside a. The fix-up in BuildTree moves it under a.
    EXPECT_EQ(Shape(), "Все Верхний(a1,a)");
    Tree.BuildTree();  // a plain query without SQL of its own walks the data set too
    EXPECT_EQ(Shape(), "Все Верхний(a(a1))");
}

TEST_F(GroupTree_, SelectingANodeFiltersByItsKeyAsAValue)
{
    // The quote in O'Neil would break a filter that pasted the key into its text unescaped.
    Fill({{"A", "0", "a"}, {"O'Neil", "0", "o"}, {"A1", "A", "a1"}, {"N1", "O'Neil", "n1"}, {"N2", "O'Neil", "n2"}});
    Tree.BuildTree();
    struct TCase {
        const char* key;  // null: the first top node
        const char* visible;
    } cases[] = {
        {"O'Neil", "n1,n2"}, {"A", "a1"}, {"0", "a,o"}, {nullptr, "a,o,a1,n1,n2"}, {"N1", ""},
    };
    for (const TCase& c : cases) {
        // The filter keeps the direct children of the node: "0" shows a and o but not a1, and N1,
        // which has none, shows no row. The first top node switches the filter off.
        Tree.Select(c.key ? Tree.FindNode(QString::fromUtf8(c.key)) : Tree.TopNodes()[0]);
        EXPECT_EQ(Visible(), c.visible) << (c.key ? c.key : "all");
        EXPECT_EQ(Q.Filtered(), c.key != nullptr);
    }
    // Positions count from 0 in tree order, so 1 is the top group, with the key "0".
    Tree.SelectedItem = 1;
    Tree.GotoSelectedItem();
    EXPECT_EQ(Tree.GetSelectedKey(), "0");
}

TEST_F(GroupTree_, DropOntoTheOwnSubtreeIsRefused)
{
    Fill({{"A", "0", "a"}, {"A1", "A", "a1"}, {"B", "0", "b"}});
    Tree.BuildTree();
    TGroupNode* a = Tree.FindNode("A");
    TGroupNode* a1 = Tree.FindNode("A1");
    TGroupNode* b = Tree.FindNode("B");
    EXPECT_FALSE(Tree.DropNode(a, a));
    EXPECT_TRUE(boxes.isEmpty()) << "onto itself: silently nothing";
    // a1 lies below a, and the move would cut both off from the tree in a ring. The user is told,
    // and nothing changes.
    EXPECT_FALSE(Tree.DropNode(a, a1));
    EXPECT_EQ(boxes, QStringList{"Так нельзя !"});
    EXPECT_EQ(Shape(), "Все Верхний(a(a1),b)");

    Tree.Select(a);  // filtered on A: the drop works on the whole set
    // With the filter on A, Q shows just the row of A1. The drop has to reach B's row all the same
    // to write its new parent, then put the filter back.
    EXPECT_TRUE(Tree.DropNode(b, a1));
    EXPECT_EQ(Shape(), "Все Верхний(a(a1(b)))");
    EXPECT_TRUE(Q.Filtered()) << "the filter comes back";
    // B now has the parent A1 and is outside the filter on A, so Locate would not find it with the
    // filter on.
    Q.SetFiltered(false);
    ASSERT_TRUE(Q.Locate("CODE", {QStringLiteral("B")}));
    EXPECT_EQ(Q.FieldByName("PARENT")->AsString(), "A1");
}

TEST_F(GroupTree_, PathsJoinKeysWithTheSeparator)
{
    Fill({{"A", "0", "a"}, {"A1", "A", "a1"}, {"A11", "A1", "a11"}, {"X", "none", "x"}, {"X1", "X", "x1"}});
    Tree.BuildTree();
    struct TCase {
        // The separator goes in between two parts that both have text, so a path does not start or
        // end with it.
        const char* a;
        const char* b;
        const char* joined;
    } joins[] = {{"", "b", "b"}, {"a", "", "a"}, {"a", "b", "a.b"}, {"", "", ""}};
    for (const TCase& c : joins)
        EXPECT_EQ(Tree.JoinPath(c.a, c.b), c.joined);

    Tree.FillPathField("PATH");
    std::map<QString, QString> paths;
    for (Q.First(); !Q.Eof(); Q.Next())
        paths[Q.FieldByName("CODE")->AsString()] = Q.FieldByName("PATH")->AsString();
    // A path holds the keys above the record, without its own key and without the top group's: A11
    // under A1 under A gives "A.A1". A and the orphan X have nothing above them to name.
    const std::map<QString, QString> expected{{"A", ""}, {"A1", "A"}, {"A11", "A.A1"}, {"X", ""}, {"X1", "X"}};
    EXPECT_EQ(paths, expected);

    // The number depends on the current record. A11 is the first child of A1 and gives "A.A1.1";
    // under A, which has one child, it would be the second, "A.2".
    ASSERT_TRUE(Q.Locate("CODE", {QStringLiteral("A11")}));
    EXPECT_EQ(Tree.GetRecordNumber(Tree.FindNode("A1")), "A.A1.1");
    EXPECT_EQ(Tree.GetRecordNumber(Tree.FindNode("A")), "A.2") << "not a child yet: count + 1";
    EXPECT_EQ(Tree.GetRecordNumber(nullptr), "");
}

TEST_F(GroupTree_, TheModelFollowsEveryChangeOfTheTree)
{
    Fill({{"A", "0", "a"}, {"A1", "A", "a1"}, {"B", "0", "b"}, {"B1", "B", "b1"}, {"X", "none", "x"}});
    TTesterFailures failures;
    // In warning mode the tester reports a broken model rule as a message instead of aborting, and
    // failures gathers these for the check after every case.
    QAbstractItemModelTester tester(&Tree, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy resets(&Tree, &QAbstractItemModel::modelReset);
    QSignalSpy moves(&Tree, &QAbstractItemModel::rowsMoved);
    QSignalSpy changes(&Tree, &QAbstractItemModel::dataChanged);
    // Looks the node up when a case runs. The rebuilds reset the model, so a pointer taken
    // beforehand could be out of date.
    auto node = [&](const char* key) { return Tree.FindNode(QString::fromLatin1(key)); };
    // The cases run in order on one tree, each starting from the shape the one before left. The
    // counts are the signals a view would get: a rebuild is one reset, a drop one move, a rename
    // one data change, and a change without effect sends none of them.
    struct TCase {
        const char* name;
        std::function<void()> change;
        const char* shape;
        int resets, moves, changes;
    } cases[] = {
        {"built with the fix-up", [&] { Tree.BuildTree(); }, "Все Верхний(a(a1),b(b1)) x", 1, 0, 0},
        {"built from the data set", [&] { Tree.BuildTreeFromDataSet(); }, "Все Верхний(a(a1),b(b1),x)", 1, 0, 0},
        {"built again", [&] { Tree.BuildTree(); }, "Все Верхний(a(a1),b(b1)) x", 1, 0, 0},
        {"a group dropped into another", [&] { Tree.DropNode(node("B"), node("A1")); },
         "Все Верхний(a(a1(b(b1)))) x", 0, 1, 0},
        {"an orphan dropped into a group", [&] { Tree.DropNode(node("X"), node("B1")); },
         "Все Верхний(a(a1(b(b1(x)))))", 0, 1, 0},
        {"a node dropped onto its own group stays last", [&] { Tree.DropNode(node("X"), node("B1")); },
         "Все Верхний(a(a1(b(b1(x)))))", 0, 0, 0},
        {"a refused drop", [&] { Tree.DropNode(node("A"), node("X")); }, "Все Верхний(a(a1(b(b1(x)))))", 0, 0, 0},
        {"the top group renamed in place",
         [&] { Tree.setData(Tree.IndexOf(Tree.TopNodes()[1]), QStringLiteral("Группы")); },
         "Все Группы(a(a1(b(b1(x)))))", 0, 0, 1},
        {"a record's node is not renamed", [&] { Tree.setData(Tree.IndexOf(node("A")), QStringLiteral("?")); },
         "Все Группы(a(a1(b(b1(x)))))", 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The spies add up over their life, so they are emptied to count this case alone.
        resets.clear(), moves.clear(), changes.clear();
        c.change();
        EXPECT_EQ(Shape(), c.shape);
        EXPECT_EQ(ModelShape(), c.shape);
        EXPECT_EQ(resets.size(), c.resets);
        EXPECT_EQ(moves.size(), c.moves);
        EXPECT_EQ(changes.size(), c.changes);
        EXPECT_EQ(failures.Failures, QStringList());
        failures.Failures.clear();
    }
    EXPECT_EQ(Tree.Caption2, "Группы") << "the renamed top group keeps its caption";
    // An index made from a node has to lead back to that same node, at every depth.
    for (TGroupNode* n : Tree.NodesInOrder())
        EXPECT_EQ(Tree.NodeOf(Tree.IndexOf(n)), n);
    EXPECT_EQ(Tree.IndexOf(node("B")).data(TGroupTree::KeyRole).toString(), "B");
    // The node for all records has no key, so KeyRole gives an invalid value. Its caption can be
    // edited, while a record's text cannot.
    EXPECT_FALSE(Tree.IndexOf(Tree.TopNodes()[0]).data(TGroupTree::KeyRole).isValid());
    EXPECT_TRUE(Tree.flags(Tree.IndexOf(Tree.TopNodes()[0])) & Qt::ItemIsEditable);
    EXPECT_FALSE(Tree.flags(Tree.IndexOf(node("A"))) & Qt::ItemIsEditable);
}

TEST_F(GroupTree_, AFailedRebuildLeavesTheTreeAsItWas)
{
    Fill({{"A", "0", "a"}, {"A1", "A", "a1"}});
    Tree.AutoFilter = false;  // the data set keeps all its rows for the second build
    Tree.BuildTree();
    Tree.Select(Tree.FindNode("A1"));
    QSignalSpy resets(&Tree, &QAbstractItemModel::modelReset);
    // The query fails on the unknown column. The error has to come before the model is reset, or
    // views would lose their nodes and selection for a tree that was not built.
    Tree.SQL = "SELECT NO_SUCH_COLUMN FROM G";
    EXPECT_ANY_THROW(Tree.BuildTree());
    EXPECT_EQ(Shape(), "Все Верхний(a(a1))");
    EXPECT_EQ(Tree.Selected(), Tree.FindNode("A1"));
    EXPECT_EQ(resets.size(), 0);
    Tree.SQL.clear();
    // The nodes are built anew here, so the selection has to be carried over by key and not by
    // pointer.
    Tree.BuildTree();
    EXPECT_EQ(Tree.Selected(), Tree.FindNode("A1")) << "the selected key is found again";
}

TEST_F(GroupTree_, GroupPathsBeyond65536Records)
{
    // The group sits after more than 65,536 records: it is found all the same.
    Db.Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 65540) DO BEGIN "
            "INSERT INTO G VALUES ('K' || :I, '0', 'n', NULL, :I); I = I + 1; END END");
    Fill({{"G", "0", "g"}, {"C", "G", "c"}});
    Q.Close();
    // Q is narrowed to C, which makes it the current record, while the tree reads the whole table
    // through its own SQL.
    Q.SetSQL("SELECT CODE, PARENT, NAME, PATH FROM G WHERE CODE = 'C'");
    Q.Open();
    Tree.SQL = "SELECT CODE, PARENT, NAME FROM G ORDER BY SEQ, CODE";
    Tree.BuildTree();
    // 65,540 K rows plus G and C are 65,542 rows; the tree holds one record more than that.
    EXPECT_EQ(Tree.Records().size(), 65543u);
    // Starts from Q's current record, C, and names the group it belongs to.
    EXPECT_EQ(Tree.GetGroupPath(), "G");
}

}  // namespace

// UpdateRecordNode takes a posted record's key, group and text and the node chosen as parent. It
// returns true when the tree now matches the record, and false when the caller has to rebuild. A
// refusal must leave the nodes untouched and send no signals. The cases run in order on one tree,
// so A2 and C stay in the later shapes.
TEST_F(GroupTree_, APostedRecordUpdatesItsNodeInPlaceOrAsksForARebuild)
{
    Fill({{"A", "0", "a"}, {"A1", "A", "a1"}, {"B", "0", "b"}, {"X", "none", "x"}});
    Tree.BuildTree();
    TTesterFailures failures;
    QAbstractItemModelTester tester(&Tree, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy resets(&Tree, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&Tree, &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(&Tree, &QAbstractItemModel::dataChanged);
    auto node = [&](const char* key) { return Tree.FindNode(QString::fromLatin1(key)); };
    struct TCase {
        const char* name;
        const char *key, *group, *text;
        // A function rather than a pointer, so the parent is looked up when its case runs.
        std::function<TGroupNode*()> parent;
        bool updated;
        const char* shape;
        int inserts, changes;
    } cases[] = {
        {"a new group under the chosen group", "A2", "A", "a2", [&] { return node("A"); }, true,
         "Все Верхний(a(a1,a2),b) x", 1, 0},
        {"a new group of the top group under the top node", "C", "0", "c", [&] { return Tree.TopNodes()[1]; }, true,
         "Все Верхний(a(a1,a2),b,c) x", 1, 0},
        {"renamed under its group", "A1", "A", "metal", [&] { return node("B"); }, true,
         "Все Верхний(a(metal,a2),b,c) x", 0, 1},
        {"posted unchanged", "A1", "A", "metal", [&] { return node("A"); }, true, "Все Верхний(a(metal,a2),b,c) x", 0,
         0},
        {"moved to another group", "A1", "B", "metal", [&] { return node("B"); }, false,
         "Все Верхний(a(metal,a2),b,c) x", 0, 0},
        {"a new group whose group is not the chosen one", "B1", "B", "b1", [&] { return node("A"); }, false,
         "Все Верхний(a(metal,a2),b,c) x", 0, 0},
        {"an orphan's group is no node of the tree", "X", "none", "x2", [&] { return node("A"); }, false,
         "Все Верхний(a(metal,a2),b,c) x", 0, 0},
        {"no parent", "D", "0", "d", [] { return nullptr; }, false, "Все Верхний(a(metal,a2),b,c) x", 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        resets.clear(), inserts.clear(), changes.clear();
        // For a record already in the tree the group decides, not the parent passed: A1 is renamed
        // under A although B is given, but with the group B it is refused. A new record needs a
        // parent whose key is its group, so B1 with the group B is refused under A.
        EXPECT_EQ(Tree.UpdateRecordNode(c.key, c.group, c.text, c.parent()), c.updated);
        EXPECT_EQ(Shape(), c.shape);
        EXPECT_EQ(ModelShape(), c.shape);
        // Even a refusal does not reset the model: the rebuild is left to the caller.
        EXPECT_EQ(resets.size(), 0);
        EXPECT_EQ(inserts.size(), c.inserts);
        EXPECT_EQ(changes.size(), c.changes);
        EXPECT_EQ(failures.Failures, QStringList());
        failures.Failures.clear();
    }
    // The inserted node carries a record of its own, so its group and key can be read as for a
    // node made by a build.
    EXPECT_EQ(node("A2")->Record->Group, "A");
    EXPECT_EQ(Tree.IndexOf(node("C")).data(TGroupTree::KeyRole).toString(), "C");
}
