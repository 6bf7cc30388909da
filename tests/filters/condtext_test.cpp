// Condition texts: the WHERE text of every operator and value kind per
// server, the readable description, the field trimming and LIKE escaping,
// the subqueries over linked tables, and values that must not change the
// statement.
#include "CondTestUtils.h"
#include "common/SysUtils.h"
#include "configbase/TblInfoBase.h"
#include "filters/CondMatch.h"
#include "filters/CondText.h"
#include "platform/FbTestDatabase.h"
#include "platform/db/DataSet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// One condition on the column "F" and the whole WHERE text it must give. The table rows follow
// this member order, while AddCond takes the kind last, so the loop below passes the members by
// name.
struct TextCase {
    const char* name;
    int server;
    uint8_t kind;
    uint8_t op;
    QStringList values;
    // Upper bounds, used by coRange only and paired with values by position. A blank start or a
    // missing end leaves a one-sided range: {""} with {"b"} gives <='B', and {" a"} with no end
    // gives >=' A'.
    QStringList ends;
    bool negated;
    const char* expected;
};

TEST(CondText, ItemTextsPerServer)
{
    // Parentheses nest as item, then column, then value, the last pair appearing only when there
    // are several values. Nulls count as the empty text or as zero: "less", a range with only an
    // upper bound, "=0" and the range -2 to 10 all add IS NULL, while "greater" and 'A' to 'C' do
    // not. In the begins-with row "50%_a*" becomes '50\%\_A%%': the typed % and _ are escaped, *
    // turns into a wildcard, and the last % comes from the operator. A value with a leading blank
    // keeps it, so " a" is compared with the untrimmed column.
    const TextCase cases[] = {
        {"equal two values", stInterbase, vkText, coEqual, {"x", "y"}, {}, false,
         "(((UPPER(TRIM(\"F\"))='X') OR (UPPER(TRIM(\"F\"))='Y')))"},
        {"equal empty", stInterbase, vkText, coEqual, {""}, {}, false, "((UPPER(TRIM(\"F\"))=' ' OR \"F\" IS NULL))"},
        {"equal empty negated", stInterbase, vkText, coEqual, {""}, {}, true, "((NOT (UPPER(TRIM(\"F\"))=' ')))"},
        {"negated two values", stInterbase, vkText, coEqual, {"x", "y"}, {}, true,
         "(((NOT (UPPER(TRIM(\"F\"))='X')) AND (NOT (UPPER(TRIM(\"F\"))='Y')) OR \"F\" IS NULL))"},
        {"text range only upper", stInterbase, vkText, coRange, {""}, {"b"}, false,
         "((UPPER(TRIM(\"F\"))<='B' OR \"F\" IS NULL))"},
        {"text range both", stInterbase, vkText, coRange, {"a"}, {"c "}, false,
         "((UPPER(TRIM(\"F\")) BETWEEN 'A' AND 'C'))"},
        {"text range blank start", stInterbase, vkText, coRange, {" a"}, {}, false, "((UPPER(\"F\")>=' A'))"},
        {"range lower bound quote", stInterbase, vkText, coRange, {"o'n"}, {"p"}, false,
         "((UPPER(TRIM(\"F\")) BETWEEN 'O''N' AND 'P'))"},
        {"quote in value", stInterbase, vkText, coEqual, {"O'Neil"}, {}, false, "((UPPER(TRIM(\"F\"))='O''NEIL'))"},
        {"literal equal", stInterbase, vkText, coLiteralEqual, {" Ab"}, {}, false, "((\"F\"=' Ab'))"},
        {"begins mssql", stMssql, vkText, coBeginsWith, {"50%_a*"}, {}, false,
         "((UPPER(case\nwhen len(RTRIM(\"F\"))<>0 then RTRIM(\"F\")\nelse RTRIM(LTRIM(\"F\"))\nend) "
         "LIKE '50\\%\\_A%%' escape '\\'))"},
        {"contains", stInterbase, vkText, coContains, {" b?"}, {}, false,
         "((UPPER(TRIM(\"F\")) LIKE '% B_%' escape '\\'))"},
        {"ends oracle", stOracle, vkText, coEndsWith, {"z"}, {}, false,
         "((UPPER(RTRIM(LTRIM(\"F\"))) LIKE '%Z' escape '\\'))"},
        {"greater takes no nulls", stInterbase, vkText, coGreater, {"b"}, {}, false, "((UPPER(TRIM(\"F\"))>'B'))"},
        {"less takes nulls", stInterbase, vkText, coLess, {"b"}, {}, false,
         "((UPPER(TRIM(\"F\"))<'B' OR \"F\" IS NULL))"},
        {"number as typed", stInterbase, vkNumber, coEqual, {"1,5"}, {}, false, "((\"F\"=1.5))"},
        {"number zero", stInterbase, vkNumber, coEqual, {"0"}, {}, false, "((\"F\"=0 OR \"F\" IS NULL))"},
        {"number range", stMssql, vkNumber, coRange, {"-2"}, {"10"}, false,
         "((\"F\" BETWEEN -2 AND 10 OR \"F\" IS NULL))"},
        {"number range upper", stInterbase, vkNumber, coRange, {""}, {"10"}, false, "((\"F\"<=10 OR \"F\" IS NULL))"},
        {"date", stInterbase, vkDate, coEqual, {"05.03.2024"}, {}, false, "((\"F\"='5-MAR-2024'))"},
        {"empty date", stInterbase, vkDate, coEqual, {""}, {}, false, "((\"F\" IS NULL OR \"F\" IS NULL))"},
        {"empty date greater", stInterbase, vkDate, coGreater, {""}, {}, false, "((\"F\" IS NOT NULL))"},
        {"empty date less", stInterbase, vkDate, coLess, {""}, {}, false, "((1=0))"},
        {"empty date after a date", stInterbase, vkDate, coLessEqual, {"01.01.2024", ""}, {}, false,
         "(((\"F\"<='1-JAN-2024') OR (\"F\" IS NULL) OR \"F\" IS NULL))"},
        {"date range", stInterbase, vkDate, coRange, {"01.03.2024"}, {"05.03.2024"}, false,
         "((\"F\" BETWEEN '1-MAR-2024' AND '5-MAR-2024'))"},
    };
    for (const auto& c : cases) {
        TCondGroup g;
        AddCond(g, "F", c.op, c.values, c.ends, c.negated, c.kind);
        // The fourth argument chooses the result: false gives the server's WHERE text, true the
        // readable description. An empty prefix leaves the column without a table alias.
        EXPECT_EQ(BuildWhereText(g, c.server, QString(), false, false).toStdString(), c.expected) << c.name;
    }
}

TEST(CondText, GroupJoinsAndSkips)
{
    // Items are joined by AND. Several columns in one item, separated by a semicolon, are joined
    // by OR.
    TCondGroup g;
    AddCond(g, "A", coEqual, {"x"});
    // An item with coNone adds nothing to either text, not even a joining word.
    AddCond(g, "B", coNone, {"y"});
    // The coIn item is missing from the server text checked first but stands in the description,
    // so the description can say more than the statement built from the same group.
    AddCond(g, "C", coIn, {"abc, def"});
    // The single value 5 is tested against both columns, giving (D>5) OR (E>5) inside one pair of
    // parentheses that keeps the OR apart from the AND before it.
    AddCond(g, "D;E", coGreater, {"5"}, {}, false, vkNumber);
    EXPECT_EQ(BuildWhereText(g, stInterbase, "MAIN", false, true),
              "((UPPER(TRIM(MAIN.\"A\"))='X'))AND((MAIN.\"D\">5) OR (MAIN.\"E\">5))");
    // The blanks around quoted values are part of the expected text. An item over two columns
    // repeats its whole name for each of them, so "D;E" appears twice.
    EXPECT_EQ(BuildWhereText(g, stInterbase, "", true, false),
              "(A равно  'X' ) И (C входит в  'ABC, DEF' ) И (D;E больше 5 ИЛИ D;E больше 5)");
    // GetDescription must agree with the description mode of BuildWhereText. The server kind is
    // changed on purpose here, since the readable text of this group does not depend on it.
    EXPECT_EQ(GetDescription(g), BuildWhereText(g, stMssql, "", true, false));

    // The flag silences the whole group: both texts become empty although the items are still
    // there.
    g.Interrupted = true;
    EXPECT_EQ(BuildWhereText(g, stInterbase, "", false, false), "");
    EXPECT_EQ(GetDescription(g), "");
}

TEST(CondText, Descriptions)
{
    struct Case {
        uint8_t kind, op;
        QStringList values, ends;
        bool negated;
        const char* expected;
    };
    // A range with one blank bound is described as a plain comparison: {""} with {"c"} reads as
    // "less or equal", {"1"} with {""} as "greater or equal". Negating two values joins the parts
    // with "И" instead of "ИЛИ", because not (1 or 2) means not 1 and not 2.
    const Case cases[] = {
        {vkText, coLiteralEqual, {"Ab "}, {}, false, "Поле буквально равно  'Ab '"},
        {vkText, coRange, {"a"}, {"c"}, false, "Поле в диапазоне от  'A' до 'c' "},
        {vkText, coRange, {""}, {"c"}, false, "Поле меньше или равно  'c' "},
        {vkNumber, coRange, {"1"}, {""}, false, "Поле больше или равно 1"},
        {vkNumber, coEqual, {"1", "2"}, {}, true, "(НЕ (Поле равно 1)) И (НЕ (Поле равно 2))"},
    };
    for (const auto& c : cases) {
        TCondGroup g;
        TCondItem* item = AddCond(g, "F", c.op, c.values, c.ends, c.negated, c.kind);
        // The caption is given separately, so the description shows "Поле" and not the field name
        // "F" stored in the item.
        EXPECT_EQ(BuildDescription(*item, "Поле"), QString::fromUtf8(c.expected));
    }
}

TEST(CondText, TrimAndEscape)
{
    // A bare item without group or field is enough, as the operator is the only member set for
    // these calls.
    TCondItem item;
    item.Operator = coBeginsWith;
    // For begins-with, leading blanks matter, so only the right side is trimmed while something is
    // left. A value of blanks alone falls to the full trim. The two servers differ just in the
    // name of the length function.
    EXPECT_EQ(TrimFieldExpr(item, stMssql, "f"),
              "case\nwhen len(RTRIM(f))<>0 then RTRIM(f)\nelse RTRIM(LTRIM(f))\nend");
    EXPECT_EQ(TrimFieldExpr(item, stOracle, "f"),
              "case\nwhen length(RTRIM(f))<>0 then RTRIM(f)\nelse RTRIM(LTRIM(f))\nend");
    EXPECT_EQ(TrimFieldExpr(item, stInterbase, "f"), "TRIM(f)");
    // Equality has no need of the leading blanks, so the CASE disappears and both sides are
    // trimmed.
    item.Operator = coEqual;
    EXPECT_EQ(TrimFieldExpr(item, stMssql, "f"), "RTRIM(LTRIM(f))");

    // On stMssql the characters [ and ^ have a meaning in LIKE patterns and get a backslash, as
    // does the backslash itself; the closing bracket stays as it is.
    EXPECT_EQ(LikeEscape(item, stMssql, "a[^b]\\"), "a\\[\\^b]\\\\");
    // Here brackets and ^ are ordinary characters and pass unchanged, while the user's * and ?
    // become % and _.
    EXPECT_EQ(LikeEscape(item, stInterbase, "a[^b]*?"), "a[^b]%_");
}

TEST(CondText, BadValuesBuildNothing)
{
    // The empty text is an error for a number, unlike for text and dates, where it asks for empty
    // columns. "1.5" fails because the decimal sign expected here is the comma, as in "1,5" of the
    // first table. The date has neither a valid day nor a valid month.
    const struct {
        uint8_t kind;
        const char* value;
    } cases[] = {{vkNumber, "abc"}, {vkNumber, ""}, {vkNumber, "1.5"}, {vkDate, "32.13.2024"}};
    for (const auto& c : cases) {
        TCondGroup g;
        AddCond(g, "F", coEqual, {c.value}, {}, false, c.kind);
        // The conversion error must reach the caller, so that no partly built condition can be
        // used as a filter.
        EXPECT_THROW(BuildWhereText(g, stInterbase, "", false, false), EConvertError) << c.value;
    }
}

// The table data set's view of a table form with a column over a linked table.
class TLinkedDataSet : public TDataSet, public IServerFilterSource {
public:
    std::shared_ptr<TTblInfoBase> Main = std::make_shared<TTblInfoBase>();
    std::shared_ptr<TTblInfoBase> Linked = std::make_shared<TTblInfoBase>();
    // Key columns on the two sides, separated by semicolons and matched by position. Tests replace
    // both together to go from a single key to a compound one.
    QString MainKeys = "ID";
    QString LinkKeys = "OWNER_ID";
    bool TableForm = true;

    bool FindLookupColumn(const QString& name, QString& qualified) const override
    {
        if (name != "LK")
            return false;
        // The name comes ready with its own alias, so the condition uses L1.NAME as it stands,
        // without quotes and without the MAIN prefix.
        qualified = "L1.NAME";
        return true;
    }
    bool IsCalcFieldOverTable(const QString& name) const override { return name == "CALC"; }
    bool HasTableForm() const override { return TableForm; }
    // The keys are read at the moment of the call, so a test that changes MainKeys or LinkKeys
    // sees the effect in the next group it binds.
    bool FindLinkColumn(const QString& name, TLinkColumn& column) const override
    {
        if (name != "PHONE")
            return false;
        column = {Main, Linked, MainKeys, LinkKeys, "NUM"};
        return true;
    }

protected:
    // Only the field definitions are made and no rows, because the tests on this data set check
    // statement texts and never read records from it.
    void InternalOpen() override { DefineFields({{"ID", ftInteger}, {"LK", ftString, 10}, {"PHONE", ftString, 10},
                                                 {"CALC", ftString, 10}}); }
};

TTblField* AddTblField(TTblInfoBase& info, const QString& name)
{
    TTblField* f = info.Fields.Add();
    f->FieldName = name;
    f->Alias = name;
    return f;
}

// Googletest builds a new fixture for each test, so keys or the TableForm flag changed in one test
// do not reach another.
class CondLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.Main->ServerType = stInterbase;
        ds.Main->TableName = "PERSON";
        AddTblField(*ds.Main, "ID");
        AddTblField(*ds.Main, "KIND");
        ds.Linked->ServerType = stInterbase;
        ds.Linked->TableName = "PHONE";
        AddTblField(*ds.Linked, "OWNER_ID");
        AddTblField(*ds.Linked, "OWNER_KIND");
        AddTblField(*ds.Linked, "NUM");
        // Opening defines the fields through InternalOpen, which has to happen before a group is
        // bound to the data set.
        ds.Open();
    }
    // Builds a new group for every call, binds it to ds and returns the text for a main table
    // called MAIN. Binding comes after the condition is added and before the text is built, since
    // the link to the other table is found through the data set.
    QString Where(uint8_t op, const QStringList& values, bool negated = false, const QString& field = "PHONE")
    {
        TCondGroup g;
        AddCond(g, field, op, values, {}, negated);
        g.BindFields(&ds);
        return BuildWhereText(g, stInterbase, "MAIN", false, false);
    }
    TLinkedDataSet ds;
};

TEST_F(CondLinkTest, SubqueryForms)
{
    // With a single key the condition moves into a subquery over the linked table, and the main
    // key is looked up in its result.
    EXPECT_EQ(Where(coEqual, {"5"}).toStdString(),
              "((MAIN.\"ID\" IN (SELECT \"OWNER_ID\" From \"PHONE\" where UPPER(TRIM(\"NUM\"))='5')))");
    // An empty value means three things for a linked column: a blank number, a null number, or no
    // linked row at all. The last needs NOT EXISTS, as a missing row cannot be found by a test
    // inside the subquery.
    EXPECT_EQ(Where(coEqual, {""}).toStdString(),
              "((MAIN.\"ID\" IN (SELECT \"OWNER_ID\" From \"PHONE\" where UPPER(TRIM(\"NUM\"))=' ')\n OR "
              "MAIN.\"ID\" IN (SELECT \"OWNER_ID\" From \"PHONE\" where UPPER(TRIM(\"NUM\")) IS NULL) OR NOT EXISTS (SELECT "
              "\"OWNER_ID\" FROM \"PHONE\" WHERE \"OWNER_ID\"=MAIN.\"ID\")))");
    // Negation stands outside the IN, so a person with number 5 is left out even when other
    // numbers exist. The null and no-row parts are added as for any negated text.
    EXPECT_EQ(Where(coEqual, {"5"}, true).toStdString(),
              "((NOT (MAIN.\"ID\" IN (SELECT \"OWNER_ID\" From \"PHONE\" where UPPER(TRIM(\"NUM\"))='5'))\n OR "
              "MAIN.\"ID\" IN (SELECT \"OWNER_ID\" From \"PHONE\" where UPPER(TRIM(\"NUM\")) IS NULL) OR NOT EXISTS (SELECT "
              "\"OWNER_ID\" FROM \"PHONE\" WHERE \"OWNER_ID\"=MAIN.\"ID\")))");

    // Two key columns do not fit the one-column IN, so the text changes to a correlated count that
    // must be above zero. The blank after the semicolon must not become part of the name KIND.
    ds.MainKeys = "ID; KIND";
    ds.LinkKeys = "OWNER_ID;OWNER_KIND";
    EXPECT_EQ(Where(coEqual, {"5"}).toStdString(),
              "(((select count(\"NUM\") from \"PHONE\" where MAIN.\"ID\" = \"OWNER_ID\" AND MAIN.\"KIND\" = "
              "\"OWNER_KIND\" AND (UPPER(TRIM(\"NUM\"))='5')) >0))");
}

TEST_F(CondLinkTest, LookupsAndMissingForms)
{
    TCondGroup g;
    AddCond(g, "LK", coEqual, {"a"});
    g.BindFields(&ds);
    // With a main alias the lookup resolves to the joined table's column; without one, in the next
    // check, the data set's own column "LK" is used and quoted.
    EXPECT_EQ(BuildWhereText(g, stInterbase, "MAIN", false, true), "((UPPER(TRIM(L1.NAME))='A'))");
    EXPECT_EQ(BuildWhereText(g, stInterbase, "", false, false), "((UPPER(TRIM(\"LK\"))='A'))");

    TCondGroup calc;
    AddCond(calc, "CALC", coEqual, {"a"});
    calc.BindFields(&ds);
    // A calculated field over a table has no column on the server, so building must refuse it in
    // words. FAIL() returns from the test and does not throw, so the catch block cannot hide it.
    try {
        BuildWhereText(calc, stInterbase, "MAIN", false, true);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Не удалось установить серверный фильтр на вычисляемое поле по таблице");
    }
    // Without a table form the linked column cannot be turned into a subquery, and the condition
    // is refused instead of being dropped silently.
    ds.TableForm = false;
    try {
        Where(coEqual, {"5"});
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Не удается установить серверный фильтр");
    }
}

// The subquery forms run on the server and take the rows they mean.
TEST_F(CondLinkTest, SubqueriesRunOnFirebird)
{
    TFbTestDatabase fb;
    fb.Exec("create table PERSON (ID integer not null, KIND integer not null)");
    // PHONE has an ID of its own with other values (10 to 12). Inside the subqueries a bare "ID"
    // would mean that column, so the text works only if the main key is qualified with MAIN.
    fb.Exec("create table PHONE (OWNER_ID integer, OWNER_KIND integer, NUM varchar(10), ID integer)");
    for (const char* row : {"1, 1", "2, 1", "3, 2", "4, 1"})
        fb.Exec(QString("insert into PERSON values (%1)").arg(row));
    // 1 has 5, 2 has a null number, 3 has 5 under another kind, 4 has none.
    for (const char* row : {"1, 1, '5', 10", "2, 1, null, 11", "3, 1, '5', 12"})
        fb.Exec(QString("insert into PHONE values (%1)").arg(row));
    // Runs a condition against PERSON and returns the chosen IDs joined by commas. The alias MAIN
    // in the statement must be the prefix that Where() uses.
    auto ids = [&](const QString& where) {
        TQuery q;
        q.DatabaseName = fb.Alias;
        q.SetSQL("select ID from PERSON MAIN where " + where + " order by ID");
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields(0)->AsString();
        return out.join(',');
    };
    // The single key ignores the kind, so person 3 is taken although that phone row has kind 1 and
    // the person has kind 2.
    EXPECT_EQ(ids(Where(coEqual, {"5"})), "1,3");
    EXPECT_EQ(ids(Where(coEqual, {""})), "2,4");
    // Persons 1 and 3 have the number 5 and drop out; 2 with a null number and 4 without a row
    // remain.
    EXPECT_EQ(ids(Where(coEqual, {"5"}, true)), "2,4");
    // With the kind in the key, the phone row of person 3 no longer belongs to that person. So "5"
    // finds only 1, and the empty value now takes 3 as well, as a person without linked rows.
    ds.MainKeys = "ID;KIND";
    ds.LinkKeys = "OWNER_ID;OWNER_KIND";
    EXPECT_EQ(ids(Where(coEqual, {"5"})), "1");
    EXPECT_EQ(ids(Where(coEqual, {""})), "2,3,4");
}

// Columns named as words of SQL, through the dialog's text with and without
// the table's alias: each compares its own column, never the user or today.
TEST(CondText, ColumnsNamedAsWordsOfSqlCompareThemselves)
{
    TFbTestDatabase fb;
    // Unquoted, USER and CURRENT_DATE would be read by Firebird as the connected user and today's
    // date, and ORDER would be a syntax error.
    fb.Exec("create table W (ID integer not null primary key, \"USER\" varchar(10), \"CURRENT_DATE\" date, "
            "\"ORDER\" integer)");
    fb.Exec("insert into W values (1, 'SYSDBA', '2024-01-01', 1)");
    fb.Exec("insert into W values (2, 'x', '2024-02-02', 2)");
    fb.Exec("insert into W values (3, null, null, null)");
    TQuery data;
    data.DatabaseName = fb.Alias;
    data.SetSQL("select * from W order by ID");
    data.Open();
    // The lower-case "user" must find the same column as "USER", since a quoted name is
    // case-sensitive on the server and "user" does not exist there. The greater-than-0 row leaves
    // out the null of record 3, and the empty date finds just that record.
    const struct {
        const char* field;
        uint8_t kind;
        uint8_t op;
        QStringList values;
        const char* rows;
    } cases[] = {
        {"USER", vkText, coEqual, {"x"}, "2"},
        {"user", vkText, coEqual, {"x"}, "2"},
        {"ORDER", vkNumber, coEqual, {"2"}, "2"},
        {"ORDER", vkNumber, coGreater, {"0"}, "1,2"},
        {"CURRENT_DATE", vkDate, coEqual, {"01.01.2024"}, "1"},
        {"CURRENT_DATE", vkDate, coEqual, {""}, "3"},
    };
    for (const auto& c : cases) {
        // The statement names the table W MAIN, so both the bare column and the one qualified with
        // MAIN resolve in it.
        for (const char* prefix : {"", "MAIN"}) {
            TCondGroup g;
            AddCond(g, c.field, c.op, c.values, {}, false, c.kind);
            g.BindFields(&data);
            const QString where = BuildWhereText(g, stInterbase, prefix, false, true);
            TQuery q;
            q.DatabaseName = fb.Alias;
            q.SetSQL("select ID from W MAIN where " + where + " order by ID");
            QStringList ids;
            try {
                q.Open();
                for (q.First(); !q.Eof(); q.Next())
                    ids << q.Fields(0)->AsString();
            } catch (const std::exception& e) {
                // A refused statement becomes part of the result, so the comparison fails with the
                // server's words beside the text, and the remaining cases still run.
                ids << QString("failed: ") + e.what();
            }
            EXPECT_EQ(ids.join(','), c.rows) << c.field << " " << prefix << ": " << where.toStdString();
        }
    }
}

// A FLOAT column takes a number of exact digits into its single precision
// on the server; the condition selects there the rows the client's test
// (in double precision) accepts.
TEST(CondText, NumbersSelectTheClientsRowsInAnyPrecision)
{
    TFbTestDatabase fb;
    fb.Exec("create table F (ID integer not null primary key, FL float, N integer, NM numeric(9,2))");
    for (const char* row : {"1, 16777216, 16777216, 1", "2, 16777218, 16777217, 0.1", "3, 0.1, 3, 0.5",
                            "4, 1.5, 4, 2", "5, null, null, null"})
        fb.Exec(QString("insert into F values (%1)").arg(row));
    TQuery data;
    data.DatabaseName = fb.Alias;
    data.SetSQL("select * from F order by ID");
    data.Open();
    // Single precision holds 24 significant bits, so 16777217 would round to 16777216 and wrongly
    // equal record 1 if compared as a float. For the same reason the stored 0.1 is not equal to
    // the double 0.1. The integer and numeric columns are exact and do match. Record 5 is null,
    // counts as zero and so appears under "less".
    const struct {
        const char* field;
        uint8_t op;
        const char* value;
        const char* rows;
    } cases[] = {
        {"FL", coEqual, "16777217", ""},      {"FL", coGreater, "16777216", "2"}, {"FL", coLess, "16777217", "1,3,4,5"},
        {"FL", coEqual, "0,1", ""},           {"FL", coLess, "0,2", "3,5"},      {"FL", coEqual, "1,5", "4"},
        {"N", coEqual, "16777217", "2"},      {"NM", coEqual, "0,1", "2"},       {"NM", coGreaterEqual, "0,5", "1,3,4"},
    };
    for (const auto& c : cases) {
        TCondGroup g;
        AddCond(g, c.field, c.op, {QString::fromUtf8(c.value)}, {}, false, vkNumber);
        g.BindFields(&data);
        QStringList client;
        // MatchRecord judges the record the data set stands on, through the fields bound above, so
        // the loop moves the cursor and collects the IDs it accepts.
        for (data.First(); !data.Eof(); data.Next())
            if (MatchRecord(g, false))
                client << data.FieldByName("ID")->AsString();
        const QString where = BuildWhereText(g, stInterbase, "", false, true);
        EXPECT_EQ(client.join(','), c.rows) << c.field << " " << c.value;
        // Both the client's and the server's rows are compared with the same expected list, so the
        // two cannot agree on a wrong answer unnoticed.
        EXPECT_EQ(FirstColumnOfRows(fb.Alias, "select ID from F where " + where + " order by ID"), c.rows)
            << where.toStdString();
    }
}

// A column equal to any of 3,000 values, as each server kind is given it:
// IN lists of what one list holds there (Oracle 1,000, the others 1,500),
// the column named in quotes; Firebird's text selects the rows.
TEST(CondText, ThreeThousandValuesAsEachServerKindTakesThem)
{
    TFbTestDatabase fb;
    fb.Exec("create table T (ID integer not null primary key, S varchar(10), N integer)");
    for (const char* row : {"1, 'a', 7", "2, 'v2500', 12500", "3, null, null"})
        fb.Exec(QString("insert into T values (%1)").arg(row));
    TQuery data;
    data.DatabaseName = fb.Alias;
    data.SetSQL("select * from T order by ID");
    data.Open();
    QStringList texts;
    QStringList numbers;
    // Record 2 matches value number 2500 in both columns ('v2500' and 12500). That lies past the
    // first 1,500, so the row is found only if the later lists are also in the statement.
    for (int i = 0; i < 3000; ++i) {
        texts << QString("v%1").arg(i);
        numbers << QString::number(10000 + i);
    }
    const struct {
        int server;
        uint8_t kind;
        const char* column;
        QList<int> lists;  // the values of each IN list
    } cases[] = {
        {stInterbase, vkText, "UPPER(TRIM(\"S\"))", {1500, 1500}},
        {stInterbase, vkNumber, "\"N\"", {1500, 1500}},
        {stMssql, vkText, "UPPER(RTRIM(LTRIM(\"S\")))", {1500, 1500}},
        {stMssql, vkNumber, "\"N\"", {1500, 1500}},
        {stOracle, vkText, "UPPER(RTRIM(LTRIM(\"S\")))", {1000, 1000, 1000}},
        {stOracle, vkNumber, "\"N\"", {1000, 1000, 1000}},
    };
    for (const auto& c : cases) {
        TCondGroup g;
        AddCond(g, c.kind == vkText ? "S" : "N", coEqual, c.kind == vkText ? texts : numbers, {}, false, c.kind);
        g.BindFields(&data);
        const QString where = BuildWhereText(g, c.server, "", false, true);
        QList<int> lists;
        const QString in = QString::fromUtf8(c.column) + " IN (";
        // Finds each list over the expected column and counts its commas up to the closing
        // parenthesis, plus one. This works because the generated values hold neither commas nor
        // parentheses.
        for (qsizetype at = where.indexOf(in); at >= 0; at = where.indexOf(in, at + 1))
            lists << int(where.mid(at + in.size(), where.indexOf(u')', at + in.size()) - at - in.size()).count(u',')) + 1;
        EXPECT_EQ(lists, c.lists) << c.server << " " << c.column;
        // The count of all IN lists must be the same, otherwise some list would stand over a
        // column written in another way.
        EXPECT_EQ(where.count(" IN ("), c.lists.size()) << "every list over the quoted column";
        // Only this server kind can be run here; for the others the shape of the text is the whole
        // check.
        if (c.server == stInterbase)
            EXPECT_EQ(FirstColumnOfRows(fb.Alias, "select ID from T where " + where + " order by ID"), "2")
                << c.column;
    }
}

// Tens of thousands of value lines never end the program: the values of an
// equality go to the server as lists and take the rows they mean, any other
// long run of values is refused in words. In a child, so that a fault ends
// only the child.
TEST(CondText, TensOfThousandsOfValuesNeverEndTheProgram)
{
    // In this style the child starts the test program anew and runs only this test up to the
    // statement, instead of going on from a fork of a process that may have several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Everything, the database included, is made inside the lambda and so belongs to the child. It
    // reports its result through the exit code and stderr.
    const auto run = [] {
        TFbTestDatabase fb;
        fb.Exec("create table T (ID integer not null primary key, S varchar(10), N integer)");
        for (const char* row : {"1, 'a', 7", "2, 'b', 8", "3, null, null"})
            fb.Exec(QString("insert into T values (%1)").arg(row));
        TQuery data;
        data.DatabaseName = fb.Alias;
        data.SetSQL("select * from T order by ID");
        data.Open();
        const auto ids = [&](const QString& where) {
            TQuery q;
            q.DatabaseName = fb.Alias;
            q.SetSQL("select ID from T MAIN where " + where + " order by ID");
            q.Open();
            QStringList out;
            for (q.First(); !q.Eof(); q.Next())
                out << q.Fields(0)->AsString();
            return out.join(',');
        };
        // Texts compared trimmed and in capitals, numbers as they stand.
        const auto lines = [](int count, const QString& hit, const QString& form) {
            QStringList out;
            for (int i = 0; i < count; ++i)
                out << (i == count / 2 ? hit : form.arg(1000 + i));
            return out;
        };
        TCondGroup g;
        // Both long conditions go into one statement and are joined by AND, so record 2 must pass
        // the 25,000 texts and the 60,000 numbers together.
        AddCond(g, "S", coEqual, lines(25000, " B", "v%1"));
        AddCond(g, "N", coEqual, lines(60000, "8", "%1"), {}, false, vkNumber);
        g.BindFields(&data);
        QString equal;
        try {
            equal = ids(BuildWhereText(g, stInterbase, "MAIN", false, true));
        } catch (const std::exception& e) {
            // An error takes the place of the IDs, so it is printed below and makes the comparison
            // with "2" fail.
            equal = e.what();
        }
        TCondGroup c;
        // "Contains" needs a separate LIKE for each value and cannot be shortened to lists, so
        // this many values must end in a message that names the column and the count.
        AddCond(c, "S", coContains, lines(60000, "b", "v%1"));
        c.BindFields(&data);
        QString contains;
        try {
            contains = ids(BuildWhereText(c, stInterbase, "", false, true));
        } catch (const Exception& e) {
            contains = e.Message();
        }
        // EXPECT_EXIT matches its pattern against the child's stderr, so the results are printed
        // there; they also show what went wrong when the child fails.
        std::fprintf(stderr, "equal: %s\ncontains: %s\n", qPrintable(equal), qPrintable(contains));
        const bool right =
            equal == "2" && contains == "Слишком много значений в условии \"S\" (60000) для отбора на сервере";
        // Ends the child at once, without running destructors or exit handlers, so the exit code
        // depends on the comparison alone.
        std::_Exit(right ? 0 : 1);
    };
    // A crash in the child is not an exit with code 0, so it fails this check and leaves the other
    // tests running.
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "equal: 2\ncontains: ");
}

} // namespace
