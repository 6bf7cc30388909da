// The group tree over a Firebird data set: where each record hangs, how the
// fix-up places orphans and early children, the filter by the selected
// group, the drop rule and the key paths.
#include "../QtPrinters.h"
#include "../platform/FbTestDatabase.h"

#include "common/MessageBox.h"
#include "controls/GroupTree.h"

#include <functional>

namespace {

// Each test gets its own database, query, tree and message recorder. Member order matters: Db is
// declared first and so destroyed last, after the query and tree that use it, and the presenter
// follows the list its handler appends to.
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
    // Adds to whatever the table holds and restarts SEQ at 1, so a test that fills again deletes
    // the old rows and closes Q first. With TopGroupText "0", records whose parent is "0" hang
    // under the second top node.
    void Fill(const TRows& rows)
    {
        int seq = 0;
        // Sql() doubles quotes, so O'Neil enters the statement as O''Neil. The three-string arg()
        // fills %1 to %3 together and leaves %4 for the number.
        for (const auto& [code, parent, name] : rows)
            Db.Exec(QStringLiteral("INSERT INTO G VALUES ('%1', '%2', '%3', NULL, %4)")
                        .arg(Sql(code), Sql(parent), Sql(name))
                        .arg(++seq));
        Q.DatabaseName = Db.Alias;
        Q.CachedUpdates = true;  // changes stay with the data set
        Q.SetSQL("SELECT CODE, PARENT, NAME, PATH FROM G ORDER BY SEQ");
        Q.Open();
        Tree.DataSet = &Q;
        Tree.Caption1 = "Все";
        Tree.Caption2 = "Верхний";
        Tree.TopGroupText = "0";
        Tree.Separator = ".";
    }
    // The tree as text: "text(child,child)" per top node.
    static QString Shape(const TGroupNode* node)
    {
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
    // Walks the whole set and leaves the cursor at its end, so a test that needs a certain record
    // has to locate it afterwards.
    QString Visible()
    {
        QStringList names;
        for (Q.First(); !Q.Eof(); Q.Next())
            names << Q.FieldByName("NAME")->AsString();
        return names.join(u',');
    }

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
    // In the second case A1 and A2 arrive while A is still unknown, yet both must end under a in
    // load order. In the last one X has no parent record and moves to the top, taking x1 along.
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
        // Fill only inserts, so rows of the previous case would otherwise join this tree.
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
    // A1 is read before A, so without the fix-up it stays beside a under the second top node.
    Fill({{"A1", "A", "a1"}, {"A", "0", "a"}});
    Tree.BuildTreeFromDataSet();
    EXPECT_EQ(Shape(), "Все Верхний(a1,a)");
    Tree.BuildTree();  // a plain query without SQL of its own walks the data set too
    EXPECT_EQ(Shape(), "Все Верхний(a(a1))");
}

TEST_F(GroupTree_, SelectingANodeFiltersByItsKeyAsAValue)
{
    Fill({{"A", "0", "a"}, {"O'Neil", "0", "o"}, {"A1", "A", "a1"}, {"N1", "O'Neil", "n1"}, {"N2", "O'Neil", "n2"}});
    Tree.BuildTree();
    // A selected group shows the records whose PARENT is its key, not the group's own record: A
    // gives a1 alone, and N1, without children, gives nothing. The first top node lifts the
    // filter. The quote in O'Neil would break a filter text that took the key in unescaped.
    struct TCase {
        const char* key;  // null: the first top node
        const char* visible;
    } cases[] = {
        {"O'Neil", "n1,n2"}, {"A", "a1"}, {"0", "a,o"}, {nullptr, "a,o,a1,n1,n2"}, {"N1", ""},
    };
    for (const TCase& c : cases) {
        Tree.Select(c.key ? Tree.FindNode(QString::fromUtf8(c.key)) : Tree.TopNodes()[0]);
        EXPECT_EQ(Visible(), c.visible) << (c.key ? c.key : "all");
        EXPECT_EQ(Q.Filtered(), c.key != nullptr);
    }
    // The index counts from zero, so 1 is the second top node, whose key is TopGroupText.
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
    // Hanging a under its own child would close a ring cut off from the top, so this drop is
    // refused with a message.
    EXPECT_FALSE(Tree.DropNode(a, a1));
    EXPECT_EQ(boxes, QStringList{"Так нельзя !"});
    EXPECT_EQ(Shape(), "Все Верхний(a(a1),b)");

    Tree.Select(a);  // filtered on A: the drop works on the whole set
    EXPECT_TRUE(Tree.DropNode(b, a1));
    EXPECT_EQ(Shape(), "Все Верхний(a(a1(b)))");
    EXPECT_TRUE(Q.Filtered()) << "the filter comes back";
    // B now has PARENT A1, so the filter on A would hide it from the check below.
    Q.SetFiltered(false);
    ASSERT_TRUE(Q.Locate("CODE", {QStringLiteral("B")}));
    EXPECT_EQ(Q.FieldByName("PARENT")->AsString(), "A1");
}

TEST_F(GroupTree_, PathsJoinKeysWithTheSeparator)
{
    Fill({{"A", "0", "a"}, {"A1", "A", "a1"}, {"A11", "A1", "a11"}, {"X", "none", "x"}, {"X1", "X", "x1"}});
    Tree.BuildTree();
    // The separator stands only between two non-empty parts, so a path never starts or ends with a
    // dot because of an empty one.
    struct TCase {
        const char* a;
        const char* b;
        const char* joined;
    } joins[] = {{"", "b", "b"}, {"a", "", "a"}, {"a", "b", "a.b"}, {"", "", ""}};
    for (const TCase& c : joins)
        EXPECT_EQ(Tree.JoinPath(c.a, c.b), c.joined);

    // The stored path holds the keys of the groups above and leaves out the record's own key: A11
    // gets A.A1. A and the orphan X have no group record above them and get an empty path.
    Tree.FillPathField("PATH");
    std::map<QString, QString> paths;
    for (Q.First(); !Q.Eof(); Q.Next())
        paths[Q.FieldByName("CODE")->AsString()] = Q.FieldByName("PATH")->AsString();
    const std::map<QString, QString> expected{{"A", ""}, {"A1", "A"}, {"A11", "A.A1"}, {"X", ""}, {"X1", "X"}};
    EXPECT_EQ(paths, expected);

    // The number depends on the current record, hence the Locate after the walk. A11 is the first
    // child of A1, which gives A.A1.1; A has one child already, so A11 would be number 2 there.
    ASSERT_TRUE(Q.Locate("CODE", {QStringLiteral("A11")}));
    EXPECT_EQ(Tree.GetRecordNumber(Tree.FindNode("A1")), "A.A1.1");
    EXPECT_EQ(Tree.GetRecordNumber(Tree.FindNode("A")), "A.2") << "not a child yet: count + 1";
    EXPECT_EQ(Tree.GetRecordNumber(nullptr), "");
}

TEST_F(GroupTree_, GroupPathsBeyond65536Records)
{
    // The group sits after more than 65,536 records: it is found all the same.
    Db.Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 65540) DO BEGIN "
            "INSERT INTO G VALUES ('K' || :I, '0', 'n', NULL, :I); I = I + 1; END END");
    Fill({{"G", "0", "g"}, {"C", "G", "c"}});
    Q.Close();
    // The data set now holds C alone while the tree reads all rows through its own SQL, so G can
    // only be found among the tree's records.
    Q.SetSQL("SELECT CODE, PARENT, NAME, PATH FROM G WHERE CODE = 'C'");
    Q.Open();
    Tree.SQL = "SELECT CODE, PARENT, NAME FROM G ORDER BY SEQ, CODE";
    Tree.BuildTree();
    // The 65,540 generated rows plus G and C make 65,542; the list is expected to hold one entry
    // more.
    EXPECT_EQ(Tree.Records().size(), 65543u);
    EXPECT_EQ(Tree.GetGroupPath(), "G");
}

}  // namespace
