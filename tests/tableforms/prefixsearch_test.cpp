// The prefix search and the quick filter over a real embedded Firebird:
// where the seek lands, which field the search runs on, and when and how
// the filter column's condition re-queries the table.
#include "../QtPrinters.h"
#include "../tables/XTableWriteFixture.h"

#include "configbase/ConfigBase.h"
#include "tableforms/FilterPanel.h"
#include "tables/TblMan.h"
#include "tableforms/PrefixSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Kinds as the fields' own column kinds say.
class TColumnKinds : public ITblFieldKinds {
public:
    // Hands back the kind stored in the field itself, so a test chooses how a column counts by
    // setting ColumnKind, with no form behind it.
    int FieldKind(const TTblField& field) override { return field.ColumnKind; }
};

// Builds table P with six rows on an embedded server and describes it by hand in Info, from which
// the tests open their tables. The orders exist in that description alone; the database gets no
// index but the primary key's. Server errors and message boxes are answered by members, so nothing
// waits for a user. The tests' tables are locals and go before Info, which they are given by
// pointer.
class PrefixSearch_ : public ::testing::Test {
protected:
    PrefixSearch_()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        AliasMan().Clear();
        Db.Exec("CREATE TABLE P (ID INTEGER NOT NULL, K1 VARCHAR(10), K2 VARCHAR(10), NAME VARCHAR(20), "
                "QTY INTEGER, D DATE, CONSTRAINT PK_P PRIMARY KEY (ID))");
        const char* rows[] = {
            "1, 'x', 'y', 'Alpha', 5, '2024-12-31'", "2, 'x', 'y', 'Beta', 4, '2024-11-30'",
            "3, 'x', 'y', 'Gamma', 3, '2025-01-01'", "4, 'x', 'y', 'alps', 2, NULL",
            "5, 'x', 'y', 'beta2', 1, '2023-12-05'", "6, 'x', 'y', 'O''Neil', 0, NULL",
        };
        for (const char* row : rows)
            Db.Exec(QStringLiteral("INSERT INTO P VALUES (%1)").arg(QString::fromUtf8(row)));
        // The positions matter: tests fetch NAME as item 3 and D as item 5. The number beside a
        // name is its type, here 0 for the integers, 1 for the texts and 2 for the date.
        xwrite::DescribeTable(Info, "P", {{"ID", 0}, {"K1", 1}, {"K2", 1}, {"NAME", 1}, {"QTY", 0}, {"D", 2}}, "ID");
        for (auto [name, keys] : {std::pair{"IX_NAME", "NAME"}, {"IX_K", "K1;K2;NAME"}, {"IX_KQ", "K1;K2;QTY"},
                                  {"IX_D", "D"}}) {
            TTblIndex* index = Info.Indexes.Add();
            index->IndexName = QString::fromUtf8(name);
            index->KeyFields = QString::fromUtf8(keys);
        }
    }
    ~PrefixSearch_() override
    {
        AliasMan().Clear();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }
    void Open(TXTable& t, const char* order)
    {
        t.SetTblInfo(&Info);
        t.Open();
        t.SetOrderByName(QString::fromUtf8(order));
    }
    // Walks the table in its current order and leaves the cursor at the end, so a test that needs
    // a certain record must locate it afterwards.
    static QString Names(TXTable& t)
    {
        QStringList names;
        for (t.First(); !t.Eof(); t.Next())
            names << t.FieldByName("NAME")->AsString();
        return names.join(u',');
    }

    TColumnKinds kinds;
    // Declared after the object it registers, so it is destroyed first and the service is not left
    // pointing at a dead object. The other scopes below follow the same order.
    TServiceScope<ITblFieldKinds> kindsScope{&kinds};
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TFbTestDatabase Db{QStringLiteral("XWDB")};
    TTblInfo Info;
    xwrite::TAnsweredErrors errors;
    TServiceScope<IServerErrorRequest> errorsScope{&errors};
    QStringList boxes;
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
};

// ---------------------------------------------------------------- the seek

TEST_F(PrefixSearch_, SeekLandsOnTheFirstMatchAlongTheOrderOrStays)
{
    // Binary order of the names: Alpha, Beta, Gamma, O'Neil, alps, beta2.
    struct TCase {
        // The record the seek sets out from; after is the one it must end on. A current record
        // that already matches is kept, otherwise the scan begins at the first record: from Gamma,
        // "be" finds Beta without case but beta2 with it. A miss ends on the starting record.
        const char* start;
        const char* prefix;
        bool caseSensitive;
        bool found;
        const char* after;
    } cases[] = {
        {"Beta", "Be", true, true, "Beta"},      // the current value's own letters do not move
        {"alps", "al", false, true, "alps"},     // nor without case: Alpha before it is not sought
        {"Gamma", "be", false, true, "Beta"},    // another case scans from the first record
        {"Gamma", "be", true, true, "beta2"},    // with case only the exact letters match
        {"Beta", "Bx", false, false, "Beta"},    // nothing continues: the record stays
        {"Gamma", "", true, true, "Gamma"},      // an empty prefix always succeeds
        {"Alpha", "O'N", true, true, "O'Neil"},  // an apostrophe is just a character
        {"Alpha", "ALPS", false, true, "alps"},
    };
    TXTable t;
    Open(t, "IX_NAME");
    ASSERT_EQ(Names(t), "Alpha,Beta,Gamma,O'Neil,alps,beta2");
    TField* name = t.FieldByName("NAME");
    for (const TCase& c : cases) {
        ASSERT_TRUE(t.Locate("NAME", {QString::fromUtf8(c.start)}));
        EXPECT_EQ(PrefixSeek(&t, name, QString::fromUtf8(c.prefix), c.caseSensitive), c.found) << c.prefix;
        EXPECT_EQ(name->AsString(), QString::fromUtf8(c.after)) << c.prefix;
        EXPECT_FALSE(t.ControlsDisabled()) << c.prefix;
    }
    EXPECT_FALSE(PrefixSeek(&t, nullptr, "A", true)) << "no field, no seek";
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(PrefixSearch_, ThePendingChangeIsPostedBeforeTheScan)
{
    TXTable t;
    Open(t, "IX_NAME");
    ASSERT_TRUE(t.Locate("NAME", {QStringLiteral("Gamma")}));
    t.Edit();
    // Record 3 now holds an unsaved change, and leaving it for beta2 must save it; the value is
    // read back from the database below, not from the table's own buffer.
    t.FieldByName("QTY")->SetValue(77);
    EXPECT_TRUE(PrefixSeek(&t, t.FieldByName("NAME"), "bet", true));
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "beta2");
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(Db.Scalar("SELECT QTY FROM P WHERE ID = 3").toInt(), 77);
}

// ---------------------------------------------------------------- the search field

TEST_F(PrefixSearch_, SearchFieldFollowsTheOrderAndTheRestriction)
{
    struct TCase {
        const char* order;
        // The number of leading index fields already fixed by the restriction. The search takes
        // the field after them, so 2 on K1;K2;NAME gives NAME; with checkPrefix the last fixed key
        // still counts as open, 2 - 1 = 1, and K2 is taken.
        int keyVals;
        bool checkPrefix;
        bool incSearch;
        bool force;
        const char* field;  // empty: searching is impossible
    } cases[] = {
        {"IX_NAME", 0, false, true, false, "NAME"},
        {"IX_NAME", 0, false, false, false, ""},    // the order offers no search
        {"IX_NAME", 0, false, false, true, "NAME"}, // unless forced
        {"IX_K", 2, false, true, false, "NAME"},    // two restricted keys: the third field
        {"IX_K", 2, true, true, false, "K2"},       // the last key is a prefix: the second
        {"IX_K", 0, false, true, false, "K1"},
        {"IX_K", 3, false, true, false, ""},        // all fields restricted
        {"IX_KQ", 2, false, true, false, ""},       // a numeric field disables the strip
        {"IX_D", 0, false, true, false, ""},        // so does a date
    };
    TXTable t;
    t.SetTblInfo(&Info);
    t.Open();
    for (const TCase& c : cases) {
        t.SetOrderByName(QString::fromUtf8(c.order));
        ASSERT_NE(t.Orders.Current, nullptr);
        t.Orders.Current->IncSearch = c.incSearch;
        t.Restriction.KeyFields = {"K1", "K2", "NAME", ""};
        t.Restriction.NumKeyVals = c.keyVals;
        t.Restriction.CheckPrefix = c.checkPrefix;
        // A pointer that is neither null nor valid: on a refusal the function has to set it to
        // null, or the check below would follow a bad address.
        TField* field = reinterpret_cast<TField*>(1);
        const bool ok = PrepareSearchField(t, c.force, field);
        EXPECT_EQ(ok, *c.field != 0) << c.order << ' ' << c.keyVals;
        EXPECT_EQ(field ? field->FieldName() : QString(), QString::fromUtf8(c.field)) << c.order << ' ' << c.keyVals;
    }
    // A restriction on other key fields than the index's leaves the first differing one.
    t.SetOrderByName("IX_K");
    t.Orders.Current->IncSearch = true;
    t.Restriction.KeyFields = {"K1", "Z", "", ""};
    // Two values are given, but the comparison with K1;K2;NAME breaks at Z, so one field counts as
    // fixed and the search takes K2 instead of NAME.
    t.Restriction.NumKeyVals = 2;
    TField* field = nullptr;
    EXPECT_TRUE(PrepareSearchField(t, false, field));
    EXPECT_EQ(field->FieldName(), "K2");

    bool afterEnter = false;
    t.Orders.Current->SearchMode = 1;
    EXPECT_TRUE(PrepareSearchField(t, false, field, &afterEnter));
    EXPECT_TRUE(afterEnter);
}

TEST_F(PrefixSearch_, TheScreenFormGridSearchesPastItsMasterFields)
{
    struct TCase {
        int keyVals;
        // Fields that the search has to skip. The start is placed behind the last of them found in
        // the index: K2 alone already skips K1 as well and leads to NAME.
        QStringList masters;
        bool active;
        const char* field;
    } cases[] = {
        {0, {}, true, "K1"},
        {0, {"K2"}, true, "NAME"},      // a master field moves the start past it
        {1, {}, true, "K2"},            // no prefix adjustment, the restriction counts
        {0, {"K1", "K2"}, true, "NAME"},
        {0, {"NAME"}, true, ""},        // past the last index field
        {0, {}, false, ""},             // an inactive grid searches nothing
    };
    TXTable t;
    Open(t, "IX_K");
    t.Orders.Current->IncSearch = true;
    for (const TCase& c : cases) {
        t.Restriction.KeyFields = {"K1", "K2", "", ""};
        t.Restriction.NumKeyVals = c.keyVals;
        // Set for all cases to show that it has no effect here: one fixed key leads to K2, while
        // PrepareSearchField would step back to K1.
        t.Restriction.CheckPrefix = true;
        TField* field = nullptr;
        EXPECT_EQ(PrepareGridSearchField(t, c.active, c.masters, field), *c.field != 0) << c.masters.join(',').toStdString();
        EXPECT_EQ(field ? field->FieldName() : QString(), QString::fromUtf8(c.field));
    }
}

TEST_F(PrefixSearch_, TheStripNeedsAnOrderThatSearches)
{
    TXTable t;
    t.SetTblInfo(&Info);
    t.Open();
    // Without an order there is no field to search along, so force does not help; once there is
    // one, force makes up for a missing IncSearch.
    t.Orders.Clear();
    EXPECT_FALSE(CanSearchTable(t, true)) << "no orders, not even forced";
    TOrder* order = t.Orders.Add();
    order->SetOrderText("NAME");
    EXPECT_FALSE(CanSearchTable(t, false));
    EXPECT_TRUE(CanSearchTable(t, true));
    order->IncSearch = true;
    EXPECT_TRUE(CanSearchTable(t, false));
}

// ---------------------------------------------------------------- the quick filter

TEST_F(PrefixSearch_, FilterMatchesAnyPartWithoutCaseThroughTheParameter)
{
    // Names holding what LIKE reads as wildcards and its escape.
    for (const char* row : {"7, 'x', 'y', '50%', 0, NULL", "8, 'x', 'y', '5_0', 0, NULL",
                            "9, 'x', 'y', 'a\\b', 0, NULL", "10, 'x', 'y', '[a]b', 0, NULL"})
        Db.Exec(QStringLiteral("INSERT INTO P VALUES (%1)").arg(QString::fromUtf8(row)));
    TXTable t;
    Open(t, "IX_NAME");
    TXTableFilter filter;
    const TTblField* name = Info.Fields.GetItem(3);
    // Binds the filter to the table and adds its condition there, switched off; ApplyFilter below
    // turns it on when there is text.
    ASSERT_TRUE(filter.SetField(&t, name));
    EXPECT_EQ(filter.Filter()->Name, "FILTER_PANEL_SF");
    EXPECT_FALSE(filter.Filter()->Active) << "the typed text waits for the next change";
    EXPECT_EQ(filter.Filter()->Condition, "UPPER(MAIN.\"NAME\") like :FILTER_PANEL_TEXT ESCAPE '\\'");
    struct TCase {
        // The text is matched anywhere in the name, without case, with its wildcards escaped.
        // Unescaped, 0% would also find 5_0, and a_p would find Alpha and alps. An empty text
        // switches the condition off, so all ten rows return.
        const char* text;
        const char* names;
    } cases[] = {
        {"ET", "Beta,beta2"},
        {"al", "Alpha,alps"},
        {"'n", "O'Neil"},
        // What is typed is found as typed, never as a pattern.
        {"%", "50%"},
        {"0%", "50%"},
        {"_", "5_0"},
        {"5_", "5_0"},
        {"a_p", ""},
        {"\\", "a\\b"},
        {"\\b", "a\\b"},
        {"[a]", "[a]b"},
        {"", "50%,5_0,Alpha,Beta,Gamma,O'Neil,[a]b,a\\b,alps,beta2"},
    };
    for (const TCase& c : cases) {
        filter.ApplyFilter(QString::fromUtf8(c.text));
        EXPECT_EQ(Names(t), c.names) << c.text;
        EXPECT_EQ(filter.Filter()->Active, *c.text != 0);
    }
}

TEST_F(PrefixSearch_, ALookupColumnFiltersOnItsJoinedColumn)
{
    Db.Exec("CREATE TABLE GRP (ID INTEGER NOT NULL PRIMARY KEY, GNAME VARCHAR(20))");
    Db.Exec("INSERT INTO GRP VALUES (5, 'North')");
    Db.Exec("INSERT INTO GRP VALUES (4, 'South')");
    Db.Exec("INSERT INTO GRP VALUES (3, 'northwest')");
    // The reference table is found through the catalogue.
    TTblInfo groups;
    xwrite::DescribeTable(groups, "GRP", {{"ID", 0}, {"GNAME", 1}}, "ID");
    QTemporaryDir dir;
    const QString dat = dir.filePath("tbl.dat");
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(dat, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        groups.WriteParts(base, -1, false);
        base.Close();
    }
    struct TCatalogue {
        // Frees the global manager also when an ASSERT leaves the test early. Declared after dir,
        // it runs before the temporary folder with the catalogue's file is removed.
        ~TCatalogue() { FreeGlobalTblMan(); }
    } catalogue;
    FreeGlobalTblMan();
    GlobalTblMan().SetUsePriorities(false);
    GlobalTblMan().SetDatFiles({{dat, 50}});
    GlobalTblMan().LoadCatalog();
    TTblField* group = Info.Fields.Add();
    group->Alias = group->FieldName = QStringLiteral("GROUP_NAME");
    group->ColumnKind = 2;
    group->Described = false;
    group->LookupTable = QStringLiteral("GRP");
    // P.QTY is looked up in GRP.ID and GNAME is the result: 5 gives North for Alpha, 4 South for
    // Beta, 3 northwest for Gamma. The other quantities have no match.
    group->LookupOwnKeys = QStringLiteral("QTY");
    group->LookupKeys = QStringLiteral("ID");
    group->LookupResult = QStringLiteral("GNAME");
    TXTable t;
    Open(t, "IX_NAME");
    TXTableFilter filter;
    ASSERT_TRUE(filter.SetField(&t, group));
    // The condition names the alias LKP0 and not MAIN, so it can work only in a query that carries
    // the join.
    EXPECT_EQ(filter.Filter()->Condition, R"(UPPER(LKP0."GNAME") like :FILTER_PANEL_TEXT ESCAPE '\')");
    EXPECT_TRUE(filter.Filter()->TotalsOnClient) << "the join is not in the totals query";
    filter.ApplyFilter(QStringLiteral("north"));
    EXPECT_EQ(Names(t), "Alpha,Gamma");
    filter.ApplyFilter(QStringLiteral("OUT"));
    EXPECT_EQ(Names(t), "Beta");
}

TEST_F(PrefixSearch_, DateColumnsMatchTheirDayMonthYearText)
{
    TXTable t;
    Open(t, "IX_NAME");
    TXTableFilter filter;
    ASSERT_TRUE(filter.SetField(&t, Info.Fields.GetItem(5)));
    EXPECT_TRUE(filter.IsDateField());
    struct TCase {
        // The date is matched as day.month.year text with two-digit day and month, so a piece of
        // it will do: .12. is found in 31.12.2024 and 05.12.2023, but not in 30.11.2024. Rows
        // without a date match none of these texts.
        const char* text;
        const char* names;
    } cases[] = {{"31.12.2024", "Alpha"}, {"12.2024", "Alpha"}, {".12.", "Alpha,beta2"}, {"05.12", "beta2"},
                 {"2025", "Gamma"}};
    for (const TCase& c : cases) {
        filter.ApplyFilter(QString::fromUtf8(c.text));
        EXPECT_EQ(Names(t), c.names) << c.text;
    }
}

TEST_F(PrefixSearch_, DateConditionOfEachServer)
{
    struct TCase {
        int server;
        const char* condition;
    } cases[] = {
        {stMssql, "UPPER(CONVERT(VARCHAR,MAIN.[D], 104)) like :FILTER_PANEL_TEXT ESCAPE '\\'"},
        {stOracle, "UPPER(TO_CHAR(MAIN.\"D\", 'DD-MM-YYYY')) like :FILTER_PANEL_TEXT ESCAPE '\\'"},
    };
    for (const TCase& c : cases) {
        // Changes the SQL that is generated, not the server in use: the table is not opened in
        // this test, because the database behind it is Firebird.
        Info.ServerType = c.server;
        TXTable t;
        t.SetTblInfo(&Info);
        TXTableFilter filter;
        ASSERT_TRUE(filter.SetField(&t, Info.Fields.GetItem(5)));
        EXPECT_EQ(filter.Filter()->Condition, c.condition);
        EXPECT_FALSE(filter.Filter()->TotalsOnClient);
        // The text goes only as the parameter, between "%" signs and upper-cased.
        TQuery q;
        q.SetSQL("SELECT 1 FROM RDB$DATABASE WHERE :FILTER_PANEL_TEXT IS NOT NULL");
        filter.Filter()->FilterText = "31-12-2024 o'neil";
        filter.Filter()->DoBeforeQuery(&q);
        EXPECT_EQ(q.ParamByName("FILTER_PANEL_TEXT")->Value().toString(), "%31-12-2024 O'NEIL%");
        // Only MS SQL Server reads "[" as a set of characters.
        filter.Filter()->FilterText = "5%_[x]\\";
        filter.Filter()->DoBeforeQuery(&q);
        // For MS SQL Server four characters get a backslash: %, _, [ and the backslash itself; for
        // Oracle the [ stays as it is. The x is upper-cased to match the UPPER in the condition.
        EXPECT_EQ(q.ParamByName("FILTER_PANEL_TEXT")->Value().toString(),
                  c.server == stMssql ? "%5\\%\\_\\[X]\\\\%" : "%5\\%\\_[X]\\\\%");
    }
}

TEST(FilterCondition, DateTextOnEachServer)
{
    struct TCase {
        int server;
        const char* text;
    } cases[] = {
        {stMssql, "CONVERT(VARCHAR,\"MAIN\".\"D\", 104)"},
        {stOracle, "TO_CHAR(\"MAIN\".\"D\", 'DD-MM-YYYY')"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DateColumnText("\"MAIN\".\"D\"", c.server), c.text);
    // LPAD gives the day two digits, so the fifth is 05 and a typed 05.12 can match.
    EXPECT_TRUE(DateColumnText("X", stInterbase).startsWith("LPAD(EXTRACT(DAY FROM X)"));
}

TEST_F(PrefixSearch_, ReQueriesOnlyForANewTextOrAfterSuspending)
{
    TXTable t;
    Open(t, "IX_NAME");
    int closes = 0;
    // A re-query closes the table first, so counting the closes counts the re-queries.
    t.AfterClose = [&](TDataSet*) { ++closes; };
    TXTableFilter filter;
    ASSERT_TRUE(filter.SetField(&t, Info.Fields.GetItem(3)));
    filter.ApplyFilter("be");
    EXPECT_EQ(closes, 1);
    filter.ApplyFilter("be");
    EXPECT_EQ(closes, 1) << "the same text again";
    // The result tells whether the filter was on. Suspending closes nothing itself: the count goes
    // from 1 to 2 through the next ApplyFilter, for which the old text counts as new.
    EXPECT_TRUE(filter.SuspendFilter());
    EXPECT_FALSE(filter.SuspendFilter()) << "it was off already";
    filter.ApplyFilter("be");
    EXPECT_EQ(closes, 2) << "after suspending the same text applies";
    EXPECT_TRUE(filter.Filter()->Active);
    EXPECT_FALSE(filter.ResumeFilter()) << "it was on";

    // A refused column leaves the previous one.
    const QString condition = filter.Filter()->Condition;
    TTblField calc;
    calc.FieldName = "CALC";
    calc.ColumnKind = 1;
    EXPECT_FALSE(filter.SetField(&t, &calc));
    EXPECT_EQ(filter.Field(), Info.Fields.GetItem(3));
    EXPECT_EQ(filter.Filter()->Condition, condition);

    // Dropping the column removes the filter from the table.
    const int before = t.ServFilters.Count();
    // The result is false here too, but unlike a refused column a null one does unbind: the
    // condition leaves the table's list and both pointers become null.
    EXPECT_FALSE(filter.SetField(&t, nullptr));
    EXPECT_EQ(t.ServFilters.Count(), before - 1);
    EXPECT_EQ(filter.Filter(), nullptr);
    EXPECT_EQ(filter.Table(), nullptr);
}

TEST_F(PrefixSearch_, TheTableDroppingTheFilterUnbindsThePanel)
{
    TXTableFilter filter;
    {
        // The table is destroyed at the end of this block while the filter lives on, so the filter
        // must learn of it and drop its pointers.
        TXTable t;
        Open(t, "IX_NAME");
        ASSERT_TRUE(filter.SetField(&t, Info.Fields.GetItem(3)));
        EXPECT_EQ(t.ServFilters.Find("FILTER_PANEL_SF"), filter.Filter());
    }
    EXPECT_EQ(filter.Filter(), nullptr);
    EXPECT_EQ(filter.Table(), nullptr);
    filter.ApplyFilter("x");  // nothing bound: nothing happens
}

TEST_F(PrefixSearch_, ARecordThatCannotBeSavedRefusesTheKeystroke)
{
    Db.Exec("ALTER TABLE P ADD CONSTRAINT CK_QTY CHECK (QTY >= 0)");
    TXTable t;
    Open(t, "IX_NAME");
    TXTableFilter filter;
    ASSERT_TRUE(filter.SetField(&t, Info.Fields.GetItem(3)));
    EXPECT_TRUE(filter.LeaveEditState());
    t.Edit();
    // The CHECK on the server rejects -1, so the post fails and the record cannot leave the edit
    // state; the false result lets a caller refuse the key.
    t.FieldByName("QTY")->SetValue(-1);
    EXPECT_FALSE(filter.LeaveEditState());
}

TEST(FilterColumns, WhichFieldsCanBeFiltered)
{
    TColumnKinds kinds;
    TServiceScope<ITblFieldKinds> scope{&kinds};
    struct TCase {
        uint8_t kind;
        uint8_t type;
        // Refuses a column even if its kind and type would pass: kind 2 is accepted with type 0 or
        // 1, yet the same kind 2 and type 1 is turned down once a handler calculates it.
        bool calculated;
        bool can;
    } cases[] = {
        {0, 2, false, true}, {0, 4, false, true},  // the table's own, whatever the type
        {2, 0, false, true}, {2, 1, false, true},  // looked up numbers and texts
        {2, 2, false, false},                      // not a looked up date
        {2, 1, true, false},                       // nor one the data set calculates
        {1, 1, false, false}, {3, 1, false, false},
    };
    for (const TCase& c : cases) {
        TTblField field;
        field.ColumnKind = c.kind;
        field.FieldType = c.type;
        field.CalcByHandler = c.calculated;
        EXPECT_EQ(CanFilterByField(&field), c.can) << int(c.kind) << ' ' << int(c.type);
    }
    EXPECT_FALSE(CanFilterByField(nullptr));
}

TEST(FilterDelay, ThreeKeystrokesApplyOnce500msAfterTheLast)
{
    int applied = 0;
    QElapsedTimer clock;
    qint64 at = 0;
    TFilterDelay delay([&] {
        ++applied;
        at = clock.elapsed();
    });
    clock.start();
    qint64 last = 0;
    // Keys apart in time; between them no timer runs, so however long the
    // machine takes, none fires before the last key.
    for (int i = 0; i < 3; ++i) {
        // A restart drops the wait begun by the previous key, so the 500 ms count from the last
        // one.
        delay.Restart();
        last = clock.elapsed();
        QThread::msleep(150);
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(applied, 0);
    while (clock.elapsed() < 30000 && applied == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(applied, 1);
    // Ten milliseconds of slack: the clock is read after the timer was started, and timers may
    // fire slightly early.
    EXPECT_GE(at - last, 490);
    delay.ApplyPending();
    EXPECT_EQ(applied, 1) << "nothing pending";
    delay.Restart();
    // Runs the waiting call at once and leaves nothing pending, so the same text is not applied a
    // second time later.
    delay.ApplyPending();
    EXPECT_EQ(applied, 2) << "a pending text at once";
    EXPECT_FALSE(delay.Pending());
}

}  // namespace
