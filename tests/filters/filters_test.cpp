// Server filters and record filters: the WHERE texts they give, names that
// are missing or taken, the tree filter's node rules, and the condition
// group as a record filter.
#include "CondTestUtils.h"
#include "filters/CodeFilters.h"
#include "filters/CondText.h"
#include "filters/ServFilters.h"
#include "platform/db/DataSet.h"

#include <gtest/gtest.h>

namespace {

// Runs the action and gives the message of the Exception it throws, or a marker that no expected
// message equals. Anything not derived from Exception passes through and fails the test.
QString MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "<no error>";
}

TEST(ServFilters, WhereTextAndNames)
{
    TServFilters filters;
    EXPECT_EQ(filters.BuildWhereText(), "");
    // Two ways to add nothing to the WHERE text: an active filter with an empty condition, and an
    // inactive one with a condition.
    filters.Add("");
    filters.Add("B=1")->Active = false;
    EXPECT_EQ(filters.BuildWhereText(), "");
    filters.Add("A=1");
    EXPECT_EQ(filters.BuildWhereText(), "(A=1)");
    filters.GetItem(1)->Active = true;
    // The parts follow the order of adding, not of activation: B=1 was switched on last but stands
    // first.
    EXPECT_EQ(filters.BuildWhereText(), "(B=1) AND (A=1)");

    // An empty name is never created on demand, nor does it match the nameless filters already
    // there; the count stays 3.
    EXPECT_EQ(filters.Find("", true), nullptr);
    EXPECT_EQ(filters.Count(), 3);
    TServFilter* named = filters.Find("Ветка", true);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(filters.Count(), 4);
    EXPECT_EQ(filters.Find("Ветка"), named);
    // Names are compared with case, and without the second argument a miss creates nothing.
    EXPECT_EQ(filters.Find("ветка"), nullptr);
    EXPECT_EQ(MessageOf([&] { filters.GetByName("Нет"); }), "Фильтр с именем 'Нет' не найден");
    EXPECT_EQ(filters.GetItem(-1), nullptr);
    // Four filters take indexes 0 to 3, so 4 is the first one past the end; out of range gives
    // null, not an exception.
    EXPECT_EQ(filters.GetItem(4), nullptr);

    TServFilter source;
    source.Condition = "C=2";
    source.Name = "src";
    source.TotalsOnClient = true;
    int calls = 0;
    source.OnBeforeQuery = [&](TQuery*) { ++calls; };
    filters.SetItem(0, source);
    // An index past the end is ignored: nothing is added and nothing thrown.
    filters.SetItem(9, source);
    EXPECT_EQ(filters.GetItem(0)->Condition, "C=2");
    // SetItem carries over the condition and the query handler, but not TotalsOnClient, which was
    // true in the source.
    EXPECT_FALSE(filters.GetItem(0)->TotalsOnClient);
    filters.GetItem(0)->DoBeforeQuery(nullptr);
    EXPECT_EQ(calls, 1);
}

// A record filter that counts its calls and accepts as told.
class TFixedFilter : public TCodeFilter {
public:
    TFixedFilter(bool accept, QString sql = {}) : TCodeFilter("fixed", false, true, 0, false, 1), m_accept(accept),
                                                 m_sql(std::move(sql)) {}
    int Calls = 0;
    QString GetSqlCondition(const QString& alias) override
    {
        // The SQL piece starts with its dot, so alias M and ".A=1" make M.A=1. With no piece the
        // base class answers.
        return m_sql.isEmpty() ? TCodeFilter::GetSqlCondition(alias) : alias + m_sql;
    }
    void Accept(bool& accepted) override
    {
        ++Calls;
        accepted = m_accept;
    }

private:
    bool m_accept;
    QString m_sql;
};

// In-memory rows that also report an InterBase server type. Rows must be filled before Open,
// because InternalOpen copies them into records then; later changes to the list do not reach an
// open set.
class TRowsDataSet : public TDataSet, public IDescribedDataSet {
public:
    int TableServerType() const override { return stInterbase; }
    QList<QVariantList> Rows;

protected:
    void InternalOpen() override
    {
        DefineFields({{"KOD", ftString, 10}, {"NAME", ftString, 20}});
        for (const auto& row : Rows)
            AppendRow(QVector<QVariant>(row.begin(), row.end()));
    }
};

TEST(CodeFilters, MapKindsAndNames)
{
    TCodeFilters filters;
    auto* a = new TFixedFilter(true, ".A=1");
    auto* b = new TFixedFilter(false, ".B=1");
    auto* c = new TFixedFilter(true);
    // Added out of order on purpose: the texts and the record test below must come in name order,
    // a before b. The map owns what it is given, so a and c are not deleted here.
    filters.Add("b", b);
    filters.Add("a", a);
    filters.Add("c", c);
    // It lives on the stack, so the refused Add must throw without taking ownership; otherwise the
    // map would delete it.
    TFixedFilter spare(true);
    EXPECT_EQ(MessageOf([&] { filters.Add("a", &spare); }), "Фильтр с именем 'a' уже существует");
    EXPECT_EQ(filters.Get("a"), a);
    EXPECT_EQ(MessageOf([&] { filters.Get("z"); }), "Фильтр с именем 'z' не найден");

    b->Marked = true;
    c->ClientOnly = true;
    c->ReportUse = 2;
    EXPECT_EQ(filters.BuildWhereText(0, "M"), "(M.A=1) AND (M.B=1)");
    // Kind 1 takes just the marked filter, b. Kinds 0 and 2 leave out c, which is client-only,
    // while kind 3 raises an error instead of dropping what has no SQL.
    EXPECT_EQ(filters.BuildWhereText(1, "M"), "(M.B=1)");
    EXPECT_EQ(filters.BuildWhereText(2, "M"), "(M.A=1) AND (M.B=1)");
    EXPECT_EQ(MessageOf([&] { filters.BuildWhereText(3, "M"); }), "Фильтр не может быть преобразован в SQL");
    EXPECT_TRUE(filters.HasClientOnly());
    c->Enabled = false;
    // A disabled filter no longer counts as client-only, though its ClientOnly flag is still set.
    EXPECT_FALSE(filters.HasClientOnly());
    EXPECT_TRUE(filters.HasActive());

    // The record test stops at the first rejection, in name order.
    TRowsDataSet ds;
    ds.Open();
    EXPECT_FALSE(filters.AcceptRecord(&ds));
    EXPECT_EQ(a->Calls, 1);
    EXPECT_EQ(b->Calls, 1);
    EXPECT_EQ(c->Calls, 0);
    // Testing a record also binds the filter to the data set passed in; no Bind was called before.
    EXPECT_EQ(a->DataSet, &ds);

    // Removing a filter the map does not hold changes nothing.
    filters.Remove(&spare);
    EXPECT_EQ(filters.Count(), 3);
    filters.Remove(b);
    EXPECT_EQ(filters.Count(), 2);
    // Remove hands ownership back, so the caller must delete b.
    delete b;
}

TEST(CodeFilters, TreeFilterNodes)
{
    TRowsDataSet ds;
    ds.Rows = {{"K1", "n1"}, {"K2", "n2"}, {"", ""}, {" ", " "}};
    ds.Open();
    // The filter keeps a pointer to this list, and its clone shares the same pointer, so the list
    // must outlive both.
    const QStringList values = {"v1"};
    TTfTreeFilter filter({"KOD", "NAME"}, &values);
    EXPECT_EQ(filter.Caption, "Условие отбора строк с учетом ветки дерева");
    filter.Bind(&ds);
    filter.Keys = {"K1", "n2", "k2"};
    filter.KeyValues = {"v1", "other"};

    // Rows: K1 matches by key and value; K2 misses its key (k2 is another
    // code, as on the server), its name n2 is a key with no value asked; the empty row and the blank one have nothing
    // to test (a blank group is no group).
    const struct {
        int node;
        const char* accepted;
    } cases[] = {{0, "1111"}, {1, "0011"}, {2, "1100"}};
    for (const auto& c : cases) {
        // One digit per row, in row order. Node 0 accepts every row; node 1 keeps just the two
        // rows with nothing to test; node 2 keeps just K1 and K2, the exact opposite.
        filter.NodeIndex = c.node;
        QString got;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            // Starts as false, so each '1' shows that Accept itself set the result.
            bool accepted = false;
            filter.Accept(accepted);
            got += accepted ? '1' : '0';
        }
        EXPECT_EQ(got, c.accepted) << c.node;
    }

    filter.Expression = "KOD='K1'";
    auto copy = filter.Clone();
    auto* tree = dynamic_cast<TTfTreeFilter*>(copy.get());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->Keys, filter.Keys);
    EXPECT_EQ(tree->Values, &values);
    EXPECT_EQ(tree->DataSet, &ds);
    EXPECT_EQ(tree->Expression, "KOD='K1'");
    EXPECT_THROW(filter.GetSqlCondition("M"), EServiceMissing);

    TTfTreeFilter missing({"NOPE"}, &values);
    EXPECT_THROW(missing.Bind(&ds), Exception);
}

TEST(CodeFilters, CondGroupFilter)
{
    TRowsDataSet ds;
    ds.Rows = {{"K1", "Иванов"}, {"K2", "Петров"}};
    ds.Open();
    TCondGroup source;
    AddCond(source, "KOD", coEqual, {"k2"});
    TCondGroupFilter filter(&source);
    EXPECT_EQ(filter.Group->Name, "Фильтр");
    EXPECT_FALSE(filter.IsClientOnly());
    filter.Bind(&ds);
    // The code is compared trimmed and in capitals, so the constant k2 is written as K2. An empty
    // alias leaves the column without a prefix.
    EXPECT_EQ(filter.GetSqlCondition(""), "((UPPER(TRIM(\"KOD\"))='K2'))");

    TCodeFilters map;
    // The clone keeps its binding, so the map can build SQL without another Bind; release passes
    // it to the map, which wraps its text in one more pair of parentheses.
    map.Add("group", filter.Clone().release());
    EXPECT_EQ(map.BuildWhereText(2, ""), "(((UPPER(TRIM(\"KOD\"))='K2')))");
    ds.First();
    EXPECT_FALSE(map.AcceptRecord(&ds));
    ds.Next();
    EXPECT_TRUE(map.AcceptRecord(&ds));

    // "похоже на" cannot go to the server.
    AddCond(*dynamic_cast<TCondGroupFilter*>(map.Get("group"))->Group, "NAME", coLike, {"Петрова"});
    EXPECT_TRUE(map.HasClientOnly());
    // One client-only condition keeps the whole group from the server: the KOD part is not sent
    // alone.
    EXPECT_EQ(map.BuildWhereText(2, ""), "");

    // Rebinding to the same data set leaves the group's fields alone.
    TCondItem* item = filter.Group->GetItem(0);
    // The null is a marker: a Bind that looked the fields up again would overwrite it.
    item->Fields[0] = nullptr;
    filter.Bind(&ds);
    EXPECT_EQ(item->Fields[0], nullptr);

    TCondGroup wrong;
    AddCond(wrong, "KOD;NOPE", coEqual, {"x"});
    TCondGroupFilter unbound(&wrong);
    // One missing name of the pair is enough to refuse the group, and the failed Bind leaves
    // DataSet null.
    EXPECT_EQ(MessageOf([&] { unbound.Bind(&ds); }), "Фильтр не может быть применен к источнику данных");
    EXPECT_EQ(unbound.DataSet, nullptr);

    TDataSet* plain = nullptr;
    TCondGroupFilter noTable(&source);
    noTable.DataSet = plain;
    // Without a data set, asking for SQL raises an error instead of returning an empty text, which
    // would read as no condition.
    EXPECT_EQ(MessageOf([&] { noTable.GetSqlCondition(""); }), "Фильтр не может быть преобразован в SQL");
}

} // namespace
