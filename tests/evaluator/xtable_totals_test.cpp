// The column totals of a table data set on a real embedded Firebird, their
// formulas evaluated by the evaluator's lent service: by a query of their
// own and by the record loop, under each of the three filter kinds.
#include "../QtPrinters.h"
#include "../database/CheckedLogonUsers.h"
#include "../platform/FbTestDatabase.h"
#include "EvalTestUtils.h"

#include "common/DatabaseConnectSave.h"
#include "common/MessageBox.h"
#include "database/AliasMan.h"
#include "database/XTableRecord.h"
#include "evaluator/DataSetFormulas.h"
#include "evaluator/FormulaNames.h"
#include "filters/CodeFilters.h"
#include "filters/FilterText.h"
#include "tables/XTable.h"

namespace {

// Answers from the column's own ColumnKind, so a test makes a calculated column just by setting
// that field, as the filter text test does with TWICE.
class TKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField& field) override { return field.ColumnKind; }
};

// Fixture over the six rows of S. Total 1 sums AMOUNT and total 3 sums QTY * 2, which over all six
// rows gives 1150.75 and 42; totals 0 and 2 have no expression. The table is described but left
// closed, because some tests must set a filter before they open it. Message boxes are collected in
// boxes, so a test can check that none came up.
class Totals_ : public ::testing::Test {
protected:
    // The members are built before this body runs, so the lent services and the database are
    // already there when the first statement is executed.
    Totals_()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        AliasMan().Clear();
        RegisterDataSetFormulas();
        Db.Exec("CREATE TABLE S (ID INTEGER NOT NULL PRIMARY KEY, GRP VARCHAR(5), AMOUNT DOUBLE PRECISION, "
                "QTY INTEGER)");
        const char* rows[] = {"1, 'a', 10.5, 1", "2, 'a', 20, 2", "3, 'b', 30, 3",
                              "4, 'b', 40.25, 4", "5, 'a', 50, 5", "6, 'c', 1000, 6"};
        for (const char* row : rows)
            Db.Exec(QStringLiteral("INSERT INTO S VALUES (%1)").arg(QString::fromUtf8(row)));
        Describe(info, "S", {"ID", "GRP", "AMOUNT", "QTY"}, {0, 1, 0, 0});
        table.SetTblInfo(&info);
        AddTotal("Итоги", "");
        AddTotal("Сумма", "AMOUNT");
        AddTotal("-", "");
        AddTotal("Двойное количество", "S.QTY * 2");
    }
    // This body runs before the members are destroyed, so the table closes while Db and the
    // description it points to still exist. The global registrations made by the constructor are
    // undone here, or they would reach into the next test.
    ~Totals_() override
    {
        table.Close();
        ReleaseDataSetFormulas();
        AliasMan().Clear();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }
    // Fills a table description by hand. Types are matched to fields by position, so the two lists
    // must be equally long; in the calls here 1 goes with VARCHAR(5), 0 with the numeric columns
    // and 4 with the blob. The key is fixed to ID, so a described table must have that column. The
    // alias equals the table name, which is why formulas can say S.QTY, and DbAlias must match the
    // name Db is opened under.
    static void Describe(TTblInfo& d, const QString& name, const QStringList& fields, const QList<int>& types)
    {
        d.Alias = d.TableName = name;
        d.DbAlias = "TDB";
        d.ServerType = 4;
        for (int i = 0; i < fields.size(); ++i) {
            TTblField* f = d.Fields.Add();
            f->Alias = f->FieldName = fields[i];
            f->FieldType = uint8_t(types[i]);
            f->SubType = types[i] == 4 ? 133 : 0;
            f->Length = types[i] == 1 ? 5 : 0;
        }
        TTblIndex* key = d.Indexes.Add();
        key->IndexName = "PK_" + name;
        key->KeyFields = "ID";
        key->Primary = true;
    }
    void AddTotal(const QString& name, const QString& expression)
    {
        TXTotal* total = table.Totals.Add();
        total->Name = name;
        total->Expression = expression;
    }
    // Hands the new item back so that a caller can refine it, as the code filter test does with
    // ClientOnly. The value is passed as text even for a numeric column, such as "3" for QTY.
    static TCondItem* AddCondition(TCondGroup& group, const char* field, uint8_t op, const char* value)
    {
        TCondItem* item = group.Add();
        item->FieldNames = field;
        item->Operator = op;
        item->Values.SetFromText(QString::fromUtf8(value), true);
        return item;
    }
    // Joins both sums and the record count into one string, so a single comparison covers the
    // three. Qt's default number format drops trailing zeros: 150.75, 30.0 and 5 records give
    // "150.75 30 | 5". Results are held per filter kind, and kind picks the set to read; without a
    // table the fixture's own is used.
    QString Results(uint8_t kind, TXTable* of = nullptr)
    {
        const TXTableTotals& totals = (of ? of : &table)->Totals;
        return QStringLiteral("%1 %2 | %3").arg(totals.GetItem(1)->GetValue(kind)).arg(
                   totals.GetItem(3)->GetValue(kind)).arg(totals.GetCount(kind));
    }

    // The order of these members matters: each scope follows the object it lends and table follows
    // info, so destruction in reverse order drops the user before the thing used.
    TKinds kinds;
    TServiceScope<ITblFieldKinds> kindsScope{&kinds};
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TFbTestDatabase Db{QStringLiteral("TDB")};
    TTblInfo info;
    TXTable table;
    QStringList boxes;
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
};

TEST_F(Totals_, ByQueryAndByLoopGiveTheSameSumsForEachFilterKind)
{
    // Drops row 6 with its 1000 under all three kinds; if a calculation lost this filter, the
    // first sum would be 1150.75 instead of 150.75.
    table.SetExtraFilter("MAIN.ID < 6");
    table.Open();
    AddCondition(table.FilterGroup, "GRP", coEqual, "a");
    table.SetConditionFilter(true);
    // The own filter stands in for the current one and is not added to it: QTY >= 3 keeps rows 3,
    // 4 and 5, while together with GRP = 'a' only row 5 would remain.
    AddCondition(table.Totals.OwnFilter, "QTY", coGreaterEqual, "3");
    struct TCase {
        uint8_t Kind;
        const char* Expected;
    };
    // Without a filter 10.5 + 20 + 30 + 40.25 + 50 = 150.75 and (1 + 2 + 3 + 4 + 5) * 2 = 30. The
    // current filter keeps rows 1, 2 and 5, so 80.5 and 16; the own filter gives 30 + 40.25 + 50 =
    // 120.25 and 24.
    for (const TCase& c : {TCase{TotalsNoFilter, "150.75 30 | 5"}, TCase{TotalsCurrentFilter, "80.5 16 | 3"},
                           TCase{TotalsOwnFilter, "120.25 24 | 3"}}) {
        table.Totals.FilterKind = c.Kind;
        table.Totals.CalcBySql();
        EXPECT_EQ(Results(c.Kind), c.Expected) << "by query, kind " << int(c.Kind);
        EXPECT_FALSE(table.Totals.GetNoData(c.Kind));
        table.Totals.CalcByLoop();
        EXPECT_EQ(Results(c.Kind), c.Expected) << "by loop, kind " << int(c.Kind);
        EXPECT_EQ(table.Totals.GetItem(0)->GetValue(c.Kind), 0.0) << "a heading is never evaluated";
        EXPECT_EQ(table.Totals.GetItem(2)->GetValue(c.Kind), 0.0);
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    // The loop gave the data set's own client filter back.
    EXPECT_TRUE(table.FilterActive);
    EXPECT_EQ(table.FilterGroup.Count(), 1);
    EXPECT_EQ(table.RecordCount(), 3);
}

// The data set shows rows 3 and 4 only, yet the totals still cover the five rows with ID below 6.
// Had the user's condition gone into the query, the result would be "70.25 14 | 2".
TEST_F(Totals_, TheUsersServerFilterIsLeftOutOfTheQuery)
{
    table.SetExtraFilter("MAIN.ID < 6");
    TServFilter* user = table.ServFilters.Find(ServUserFilterName, true);
    user->Condition = "MAIN.GRP = 'b'";
    table.Open();
    EXPECT_EQ(table.RecordCount(), 2);
    table.Totals.CalcBySql();
    EXPECT_EQ(Results(0), "150.75 30 | 5") << "every other filter in force stays";
}

// Calculate picks the way itself, and the sums cannot tell which one it took. The test therefore
// counts AfterScroll calls: the loop moves the data set through its rows, the query leaves it
// where it is.
TEST_F(Totals_, ABlobFieldWithoutTheUsersFilterForcesTheLoop)
{
    Db.Exec("CREATE TABLE SB (ID INTEGER NOT NULL PRIMARY KEY, GRP VARCHAR(5), AMOUNT DOUBLE PRECISION, "
            "QTY INTEGER, NOTE BLOB SUB_TYPE 1)");
    Db.Exec("INSERT INTO SB SELECT ID, GRP, AMOUNT, QTY, 'x' FROM S");
    TTblInfo blobs;
    Describe(blobs, "SB", {"ID", "GRP", "AMOUNT", "QTY", "NOTE"}, {0, 1, 0, 0, 4});
    TXTable t;
    t.SetTblInfo(&blobs);
    t.Totals.Assign(table.Totals);
    // The copied total still names S, while this table's alias is SB. Each Assign brings the old
    // expression back, so it is replaced again after the second one.
    t.Totals.GetItem(3)->Expression = "SB.QTY * 2";
    t.Open();
    int scrolls = 0;
    t.AfterScroll = [&](TDataSet*) { ++scrolls; };
    t.Totals.Calculate();
    EXPECT_GT(scrolls, 6) << "the data set itself was walked";
    EXPECT_EQ(t.Totals.GetItem(1)->GetValue(0), 1150.75);

    t.Totals.Assign(table.Totals);
    t.Close();
    // True for all six rows, so the filter changes the way of calculating but not the sums: (1 + 2
    // + 3 + 4 + 5 + 6) * 2 = 42.
    t.ServFilters.Find(ServUserFilterName, true)->Condition = "MAIN.ID > 0";
    t.Open();
    // Reset after Open, so that only scrolls made by the calculation count.
    scrolls = 0;
    t.AfterScroll = [&](TDataSet*) { ++scrolls; };
    t.Totals.GetItem(3)->Expression = "SB.QTY * 2";
    t.Totals.Calculate();
    EXPECT_EQ(scrolls, 0) << "with the user's filter the query computes";
    EXPECT_EQ(t.Totals.GetItem(3)->GetValue(0), 42.0);
    t.Close();
}

// The progress handler asks for a stop as soon as it is called. The record already added stays in
// the result both ways: count 1 and the 10.5 of row 1.
TEST_F(Totals_, AbortAfterTheFirstRecordAndAFormulaError)
{
    table.Open();
    for (bool byLoop : {false, true}) {
        table.Totals.OnProgress = [](TXTotals* totals) { totals->Abort = true; };
        byLoop ? table.Totals.CalcByLoop() : table.Totals.CalcBySql();
        EXPECT_EQ(table.Totals.GetCount(0), 1) << byLoop;
        EXPECT_FALSE(table.Totals.GetNoData(0)) << byLoop;
        EXPECT_EQ(table.Totals.GetItem(1)->GetValue(0), 10.5) << byLoop;
    }
    // The handler is removed so that the empty result below can come only from the formula error.
    table.Totals.OnProgress = nullptr;
    table.Totals.GetItem(3)->Expression = "NOPE + 1";
    table.Totals.Calculate();
    // One box for six rows: the error ends the calculation and is not reported again for each
    // record.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Формула:  NOPE + 1\nПозиция ошибки:  ")) << boxes[0].toStdString();
    EXPECT_TRUE(table.Totals.GetNoData(0)) << "no record was added";
}

// A column named like a function or a word of the formulas is totalled by
// the name the totals' field chooser writes; bare, VAL is the function, as
// the language has it (it wants its argument).
TEST_F(Totals_, AColumnNamedLikeAWordOfTheFormulasIsTotalled)
{
    TEvalGlobals globals;  // the built-in functions, as the program has them
    const QStringList words = {"VAL", "STR", "ROUND", "ABS", "LEN", "PADL", "SPACE", "IIF", "EMPTY", "YES", "SUMMA"};
    Db.Exec("CREATE TABLE W (ID INTEGER NOT NULL PRIMARY KEY, " + words.join(" DOUBLE PRECISION, ") +
            " DOUBLE PRECISION)");
    for (int row = 1; row <= 3; ++row) {
        // All eleven columns of a row get the same value, so each column sums to 1.5 + 3 + 4.5 =
        // 9.
        QStringList values(words.size(), QString::number(row * 1.5));
        Db.Exec(QStringLiteral("INSERT INTO W VALUES (%1, %2)").arg(row).arg(values.join(", ")));
    }
    TTblInfo described;
    QList<int> types(words.size() + 1, 0);
    Describe(described, "W", QStringList{"ID"} + words, types);
    TXTable w;
    w.SetTblInfo(&described);
    for (const QString& word : words) {
        TXTotal* total = w.Totals.Add();
        total->Name = word;
        // FieldInFormula adds the table name where the bare name would be read as something else:
        // VAL becomes W.VAL, while SUMMA stays as it is.
        total->Expression = FieldInFormula("W", word);
    }
    EXPECT_EQ(w.Totals.GetItem(0)->Expression, "W.VAL");
    EXPECT_EQ(w.Totals.GetItem(int(words.size()) - 1)->Expression, "SUMMA");
    w.Open();
    for (bool byLoop : {false, true}) {
        byLoop ? w.Totals.CalcByLoop() : w.Totals.CalcBySql();
        for (int i = 0; i < words.size(); ++i)
            EXPECT_EQ(w.Totals.GetItem(i)->GetValue(0), 9.0) << words[i].toStdString() << (byLoop ? " by loop" : "");
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();

    w.Totals.GetItem(0)->Expression = "VAL";
    w.Totals.CalcByLoop();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Формула:  VAL\nПозиция ошибки:  ")) << boxes[0].toStdString();
    w.Close();
}

// Group b holds rows 3 and 4: 30 + 40.25 = 70.25 and (3 + 4) * 2 = 14. Adding the client-only
// condition QTY <> 4 leaves row 3 alone, so 30 and 6.
TEST_F(Totals_, CodeFiltersGoIntoTheQueryOrKeepRecordsOutOfTheLoop)
{
    table.Open();
    auto* filter = new TCondGroupFilter();
    filter->Group = std::make_unique<TCondGroup>();
    AddCondition(*filter->Group, "GRP", coEqual, "b");
    table.CodeFilters.Add("b", filter);
    filter->Bind(&table);
    table.Totals.CalcBySql();
    EXPECT_EQ(Results(0), "70.25 14 | 2");
    table.Totals.CalcByLoop();
    EXPECT_EQ(Results(0), "70.25 14 | 2");

    // A filter only the client can test counts too, though the other went
    // to the server; one kept out of the totals does not.
    auto* notFour = new TCondGroupFilter();
    notFour->Group = std::make_unique<TCondGroup>();
    AddCondition(*notFour->Group, "QTY", coNotEqual, "4")->ClientOnly = true;
    table.CodeFilters.Add("not4", notFour);
    notFour->Bind(&table);
    table.Totals.CalcBySql();
    EXPECT_EQ(Results(0), "30 6 | 1");
    table.Totals.CalcByLoop();
    EXPECT_EQ(Results(0), "30 6 | 1");
    // Takes this filter out of the totals while it stays bound to the table, so row 4 counts
    // again.
    notFour->TotalsUse = 2;
    table.Totals.CalcBySql();
    EXPECT_EQ(Results(0), "70.25 14 | 2");
}

// The data set's filter text goes into the query only while it filters the
// rows, its columns written as the data set's statements write them; a text
// the server cannot test (a calculated column in it) leaves the totals to
// the rows, and the count of the closed data set keeps the code filters.
TEST_F(Totals_, TheFilterTextGoesIntoTheQueryWhileItFilters)
{
    Db.Exec("CREATE TABLE SM (ID INTEGER NOT NULL PRIMARY KEY, \"Grp\" VARCHAR(5), AMOUNT DOUBLE PRECISION, "
            "QTY INTEGER)");
    Db.Exec("INSERT INTO SM SELECT ID, GRP, AMOUNT, QTY FROM S");
    TTblInfo mixed;
    // The column was created as "Grp" in quotes, so Firebird knows it only in that spelling. The
    // filter text below says grp, and the query works only if the name is written from the
    // description.
    Describe(mixed, "SM", {"ID", "Grp", "AMOUNT", "QTY"}, {0, 1, 0, 0});
    TXTable t;
    t.SetTblInfo(&mixed);
    // TWICE exists only in this data set's working description; SM has no such column, so the
    // server could not test a condition on it.
    TTblField* twice = t.WorkingTblInfo().Fields.Add();
    twice->Alias = twice->FieldName = "TWICE";
    twice->ColumnKind = 1;
    twice->FieldType = 0;
    twice->Described = false;
    twice->CalcExpression = "QTY * 2";
    t.Totals.Assign(table.Totals);
    t.Totals.GetItem(3)->Expression = "SM.QTY * 2";
    t.Open();
    const auto totals = [&](bool byLoop) {
        byLoop ? t.Totals.CalcByLoop() : t.Totals.CalcBySql();
        return Results(0, &t);
    };

    SetDataSetFilter(t, "grp = 'b'");
    EXPECT_EQ(totals(false), "1150.75 42 | 6") << "set, not filtering";
    EXPECT_EQ(totals(true), "1150.75 42 | 6");
    t.SetClientFilter(true);
    EXPECT_EQ(totals(false), "70.25 14 | 2");
    EXPECT_EQ(totals(true), "70.25 14 | 2");

    auto* filter = new TCondGroupFilter();
    filter->Group = std::make_unique<TCondGroup>();
    AddCondition(*filter->Group, "QTY", coLessEqual, "5");
    t.CodeFilters.Add("qty", filter);
    filter->Bind(&t);
    // TWICE >= 6 means QTY >= 3, and the code filter adds QTY <= 5, which leaves rows 3, 4 and 5.
    // Even the call by query must give this result.
    SetDataSetFilter(t, "TWICE >= 6");
    EXPECT_EQ(totals(false), "120.25 24 | 3");
    t.Close();
    // QTY <= 5 alone keeps five rows; with the text still applied the count would be 3.
    EXPECT_EQ(t.GetRecordCount(), 5) << "the code filter without the text";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

}  // namespace

namespace {

// A value typed into the totals' own filter stays a quoted literal of the
// statement: it selects nothing and changes nothing.
TEST_F(Totals_, ATypedValueNeverLeavesItsQuotes)
{
    table.Open();
    // No GRP holds this text, so the count must be 0. If the apostrophe inside it ended the
    // literal, '1'='1' would be true for each row and all six would be counted.
    AddCondition(table.Totals.OwnFilter, "GRP", coEqual, "a' OR '1'='1");
    table.Totals.FilterKind = TotalsOwnFilter;
    table.Totals.CalcBySql();
    EXPECT_EQ(table.Totals.GetCount(TotalsOwnFilter), 0);
    EXPECT_TRUE(table.Totals.GetNoData(TotalsOwnFilter));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM S").toInt(), 6);
}

}  // namespace
