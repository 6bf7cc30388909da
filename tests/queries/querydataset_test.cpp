// Descriptions as data sets: the call texts of stored procedures per server,
// macros, parameter values, the refreshes of parameters and fields, and the
// test run, on a real embedded Firebird database.
#include "platform/FbTestDatabase.h"

#include "common/RequestTestUtils.h"
#include "common/SysUtils.h"
#include "database/KQuery.h"
#include "platform/db/StoredProc.h"
#include "queries/QueryInfo.h"
#include "queries/QueryWindows.h"

namespace {

// The collection owns the new item; the returned pointer lets a caller set what the arguments
// leave out, such as Absent. Type 4 is an integer and 1 a string; direction 0 is input, 1 output
// and 2 both.
TQueryParam* AddParam(TQueryInfo& info, const QString& name, int type, int direction, const QString& value = {})
{
    TQueryParam* p = info.Params.Add();
    p->Name = name;
    p->Type = int8_t(type);
    p->Direction = int8_t(direction);
    p->Value = value;
    return p;
}

// No alias is set here, so the call text can be tested without a database; OnDb adds the alias for
// the tests that run the procedure.
TQueryInfo ProcDescription(const QString& proc, bool returnsDataSet)
{
    TQueryInfo info;
    info.Kind = 1;
    info.ProcName = proc;
    info.ReturnsDataSet = returnsDataSet;
    return info;
}

// GoogleTest builds a new fixture for each test, so every test starts with the same three rows and
// may change them freely. The member fb is constructed before the constructor body runs, which is
// why the body can already execute statements.
class QueryOnFirebird : public ::testing::Test {
protected:
    QueryOnFirebird()
    {
        fb.Exec("CREATE TABLE T (ID INTEGER, NAME VARCHAR(20), PRICE DOUBLE PRECISION)");
        fb.Exec("INSERT INTO T VALUES (1, 'one', 1.5)");
        fb.Exec("INSERT INTO T VALUES (2, 'two', 2.5)");
        fb.Exec("INSERT INTO T VALUES (3, 'three', 3.5)");
        // ADD_TWO has no SUSPEND and hands back its output once, through EXECUTE PROCEDURE.
        // LIST_TO suspends once per pass of its loop and so can be selected from: N = 3 gives the
        // rows 1, 2 and 3.
        fb.Exec("CREATE PROCEDURE ADD_TWO (A INTEGER, B INTEGER) RETURNS (C INTEGER) AS BEGIN C = A + B; END");
        fb.Exec("CREATE PROCEDURE LIST_TO (N INTEGER) RETURNS (I INTEGER) AS BEGIN I = 1; "
                "WHILE (I <= N) DO BEGIN SUSPEND; I = I + 1; END END");
    }

    TQueryInfo Plain(const QString& sql, bool returnsDataSet = true) const
    {
        TQueryInfo info;
        info.DbAlias = fb.Alias;
        info.SQL = sql;
        info.ReturnsDataSet = returnsDataSet;
        return info;
    }
    // The description is taken by value, so the caller's own object keeps its alias.
    TQueryInfo OnDb(TQueryInfo info) const
    {
        info.DbAlias = fb.Alias;
        return info;
    }

    TFbTestDatabase fb;
};

}  // namespace

TEST(QueryCallText, EachServerHasItsForm)
{
    TQueryInfo both = ProcDescription("P", true);
    AddParam(both, "A", 4, 0);
    AddParam(both, "B", 1, 2);
    AddParam(both, "C", 4, 1);          // an output is not passed
    // An absent parameter is left out of the call although its direction is input, so only A and B
    // remain in the expected texts.
    AddParam(both, "GONE", 4, 0)->Absent = true;
    TQueryInfo outputsOnly = ProcDescription("P", true);
    AddParam(outputsOnly, "C", 4, 1);
    // The copy differs only in ReturnsDataSet, which for INTERBASE alone is shown to matter: it
    // turns the SELECT into EXECUTE PROCEDURE.
    TQueryInfo executes = both;
    executes.ReturnsDataSet = false;

    // With nothing to pass, the brackets go as well. The blank after the name stays in the ORACLE,
    // MSSQL and STANDARD forms but not in the INTERBASE one, and the comparison is exact.
    struct TCase {
        const TQueryInfo* info;
        QString server;
        QString text;
    } cases[] = {
        {&both, "ORACLE", "begin P (A => :A,B => :B); end;"},
        {&both, "MSSQL", "exec P :A,:B"},
        {&both, "STANDARD", "P (:A,:B)"},
        {&both, "INTERBASE", "SELECT * FROM P (:A,:B)"},
        {&executes, "INTERBASE", "EXECUTE PROCEDURE P (:A,:B)"},
        {&outputsOnly, "ORACLE", "begin P ; end;"},
        {&outputsOnly, "MSSQL", "exec P "},
        {&outputsOnly, "STANDARD", "P "},
        {&outputsOnly, "INTERBASE", "SELECT * FROM P"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.info->StoredProcCallText(c.server), c.text) << c.server.toStdString();

    // A procedure without a name gives no text, no data set.
    TQueryInfo blank = ProcDescription("  ", true);
    TKQuery q;
    // The query gets a text first, so the check below shows that preparing from a blank name
    // clears it instead of leaving the old statement to be run. A name of two spaces counts as
    // blank.
    q.SetSQL("SELECT 1 FROM RDB$DATABASE");
    blank.PrepareDataSet(&q);
    EXPECT_TRUE(q.SQLText().isEmpty());
    EXPECT_EQ(blank.CreateDataSet(), nullptr);
}

TEST_F(QueryOnFirebird, ExecutableProcedureRunsAndItsOutputsReadBack)
{
    TQueryInfo info = OnDb(ProcDescription("ADD_TWO", false));
    // Values are kept as text; type code 4 makes them integers when they are handed to the
    // procedure. C carries no value because the server fills it.
    AddParam(info, "A", 4, 0, "2");
    AddParam(info, "B", 4, 0, "40");
    AddParam(info, "C", 4, 1);
    std::unique_ptr<TDataSet> ds = info.CreateDataSet();
    // Without a data set to return, the description must produce a stored procedure object and not
    // a query. The ASSERT stops the test before a null pointer would be used.
    auto* proc = dynamic_cast<TStoredProc*>(ds.get());
    ASSERT_NE(proc, nullptr);
    proc->ExecProc();
    EXPECT_EQ(proc->ParamByName("C")->Value().toInt(), 42);

    // The same call as a query: one statement, its outputs one row.
    TKQuery q;
    // The query has no connection of its own here, so PrepareDataSet has to supply it along with
    // the text and the values. C is not in the text and comes back as a column.
    info.PrepareDataSet(&q);
    EXPECT_EQ(q.SQLText(), "EXECUTE PROCEDURE ADD_TWO (:A,:B)");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("C")->AsInteger(), 42);
}

TEST_F(QueryOnFirebird, SelectableProcedureOpensWithRows)
{
    TQueryInfo info = OnDb(ProcDescription("LIST_TO", true));
    AddParam(info, "N", 4, 0, "3");
    std::unique_ptr<TDataSet> ds = info.CreateDataSet();
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 3);
    ds->Last();
    EXPECT_EQ(ds->FieldByName("I")->AsInteger(), 3);

    TKQuery q;
    info.PrepareDataSet(&q);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 3);
}

TEST(QueryMacros, PlacesInOrderByIndexAndPerCent)
{
    // An indexed place does not move the running counter: in "%1:s %s %s" with a and b, the first
    // place takes b by index, then the plain places still start at a, giving "b a b". A place with
    // no value left stays as written, and "%%" is consumed as a pair, so the s in "%%s" is
    // ordinary text.
    struct TCase {
        QString text;
        QStringList values;
        QString result;
    } cases[] = {
        {"a%sb%Sc%%d", {" ", "X"}, "a b" "Xc%d"},
        {"%0:s=%s", {"V", "W"}, "V=V"},
        {"%1:s %s %s", {"a", "b"}, "b a b"},
        {"%s %s", {"A"}, "A %s"},
        {"%%s", {"A"}, "%s"},
        // A value is text as it is: its own places are never filled.
        {"%s|%s", {"%s", "Y"}, "%s|Y"},
        {"%s|%S", {"%0:s", "100%%"}, "%0:s|100%%"},
        {"%1:s", {"a", "b"}, "b"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatQueryMacros(c.text, c.values, int(c.values.size())), c.result) << c.text.toStdString();

    // The absent item takes no place at all: the third %s receives "third", not "absent" and not a
    // blank.
    TMacroParams macros;
    macros.Add()->Value = "";
    macros.Add()->Value = "stored";
    TMacroParam* absent = macros.Add();
    absent->Value = "absent";
    absent->Absent = true;
    macros.Add()->Value = "third";
    // Given lines win when they are not empty; an empty value is a blank.
    EXPECT_EQ(ApplyQueryMacros("[%s][%s][%s]", macros, nullptr), "[ ][stored][third]");
    // The first line is empty, so the stored value is used, which is empty too and becomes a
    // blank. The second line replaces "stored". There is no third line, so the stored "third"
    // stands.
    const QStringList lines{"", "given"};
    EXPECT_EQ(ApplyQueryMacros("[%s][%s][%s]", macros, &lines), "[ ][given][third]");
}

TEST(QueryParamValues, EachTypeCodeSetsItsType)
{
    // Numbers are read with a decimal comma, and currency is rounded to four places, so 10,123456
    // becomes 10.1235. An empty value gives a typed null, except that an empty date is typed
    // ftDateTime where a filled one is ftDate. "yes" is not an error for a boolean but false. Type
    // -1 ignores its value and leaves the parameter untyped.
    struct TCase {
        int type;
        QString value;
        TFieldType dataType;
        QVariant expected;  // invalid: null
    } cases[] = {
        {-1, "7", ftUnknown, {}},
        {0, "1,5", ftFloat, 1.5},
        {0, "", ftFloat, {}},
        {1, "текст", ftString, "текст"},
        {1, "", ftString, {}},
        {2, "05.03.2004", ftDate, QDate(2004, 3, 5)},
        {2, "", ftDateTime, {}},
        {3, "true", ftBoolean, true},
        {3, "yes", ftBoolean, false},
        {3, "", ftBoolean, {}},
        {4, "-12", ftInteger, -12},
        {4, "", ftInteger, {}},
        {5, "10,123456", ftCurrency, 10.1235},
        {5, "", ftCurrency, {}},
    };
    for (const TCase& c : cases) {
        TQueryParam qp;
        qp.Type = int8_t(c.type);
        qp.Direction = 2;
        qp.Value = c.value;
        // A new parameter for each case keeps the type or value of the previous one from hiding a
        // failure. The direction is expected in every case, even where the type is unknown.
        TParam p("X");
        qp.AssignToParam(&p);
        const std::string what = std::to_string(c.type) + " '" + c.value.toStdString() + "'";
        EXPECT_EQ(p.ParamType, ptInputOutput) << what;
        EXPECT_EQ(p.DataType, c.dataType) << what;
        // An invalid QVariant in the table stands for null, so such cases ask IsNull instead of
        // comparing values.
        if (c.expected.isValid())
            EXPECT_EQ(p.Value(), c.expected) << what;
        else
            EXPECT_TRUE(p.IsNull()) << what;
    }
    // An image sets nothing.
    TQueryParam image;
    image.Type = 6;
    image.Value = "x";
    TParam p("X");
    // The parameter is filled beforehand, so that a call which cleared or retyped it would show. A
    // null target must be tolerated as well.
    p.SetTyped(ftString, "kept");
    image.AssignToParam(&p);
    EXPECT_EQ(p.Value(), "kept");
    image.AssignToParam(nullptr);

    // Text that does not fit its type raises an error instead of being cut or turned into null:
    // "1,5" is not accepted as the integer 1. Only the first element names std::pair, which gives
    // the braced list its type.
    for (const auto& [type, text] : {std::pair{0, "abc"}, {4, "1,5"}, {2, "32.13.2004"}, {5, "x"}}) {
        TQueryParam qp;
        qp.Type = int8_t(type);
        qp.Value = text;
        TParam param("X");
        EXPECT_THROW(qp.AssignToParam(&param), EConvertError) << type << " " << text;
    }
}

TEST_F(QueryOnFirebird, PreparedQueryTakesMacrosAndValues)
{
    TQueryInfo info = Plain("SELECT %s FROM T WHERE ID >= :FROM_ID ORDER BY ID");
    // The stored macro value "ID" is only a fallback; the given line "NAME" replaces it.
    info.MacroParams.Add()->Value = "ID";
    AddParam(info, "from_id", 4, 0, "2");
    // Both names match :FROM_ID regardless of case, so the absent one competes with the active
    // one. If its 99 were bound, no row would be found; with 2 the rows 2 and 3 remain and "two"
    // comes first.
    AddParam(info, "FROM_ID", 4, 0, "99")->Absent = true;
    const QStringList macros{"NAME"};
    std::unique_ptr<TDataSet> ds = info.CreateDataSet(&macros);
    auto* q = dynamic_cast<TKQuery*>(ds.get());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->SQLText(), "SELECT NAME FROM T WHERE ID >= :FROM_ID ORDER BY ID");
    EXPECT_EQ(q->ParamByName("FROM_ID")->Value().toInt(), 2);
    q->Open();
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->Fields(0)->AsString(), "two");
    // Macros are filled in the data set's text only. The description keeps its %s and can be
    // prepared again with other values.
    EXPECT_EQ(info.SQL, "SELECT %s FROM T WHERE ID >= :FROM_ID ORDER BY ID");
}

TEST_F(QueryOnFirebird, RefreshKeepsParametersInLineWithTextAndProcedure)
{
    TQueryInfo plain = Plain("select * from T where ID = :id and NAME = :Name");
    // ID is marked absent but occurs in the text as :id, so the refresh must revive it with its
    // value. OLD does not occur and is marked absent instead of removed, which with the added NAME
    // makes three items.
    AddParam(plain, "ID", 4, 0, "1")->Absent = true;
    AddParam(plain, "OLD", 1, 0);
    plain.RefreshParams();
    ASSERT_EQ(plain.Params.Count(), 3);
    EXPECT_FALSE(plain.Params.FindParam("ID")->Absent);
    EXPECT_EQ(plain.Params.FindParam("ID")->Value, "1");
    EXPECT_TRUE(plain.Params.FindParam("OLD")->Absent);
    const TQueryParam* added = plain.Params.FindParam("NAME");
    ASSERT_NE(added, nullptr);
    // FindParam ignores case, so the name itself is compared to show that a new parameter is
    // written in capitals. Its type stays -1 because the text does not tell it.
    EXPECT_EQ(added->Name, "NAME");
    EXPECT_EQ(added->Type, -1);

    TQueryInfo proc = OnDb(ProcDescription("add_two", false));
    // The lower-case name and parameter must still match the server's. A keeps its value and B and
    // C are added, so three are active while VANISHED stays in the list as absent.
    AddParam(proc, "a", 1, 0, "5");
    AddParam(proc, "VANISHED", 4, 0);
    EXPECT_TRUE(proc.RefreshStoredProcParams());
    EXPECT_EQ(proc.Params.GetItem(0)->Name, "A") << "the server's spelling";
    EXPECT_EQ(proc.Params.GetItem(0)->Value, "5");
    EXPECT_TRUE(proc.Params.FindParam("VANISHED")->Absent);
    const TQueryParam* b = proc.Params.FindParam("B");
    const TQueryParam* c = proc.Params.FindParam("C");
    ASSERT_TRUE(b && c);
    EXPECT_EQ(b->Type, 4);
    EXPECT_EQ(b->Direction, 0);
    EXPECT_EQ(c->Direction, 1);
    EXPECT_EQ(proc.Params.CountActive(), 3);

    // An unknown procedure is reported by the result and not by an exception. A blank name leaves
    // no parameter to match, so X becomes absent.
    TQueryInfo missing = OnDb(ProcDescription("NO_SUCH_PROC", false));
    EXPECT_FALSE(missing.RefreshStoredProcParams());
    TQueryInfo blank = OnDb(ProcDescription("", false));
    AddParam(blank, "X", 1, 0);
    blank.RefreshParams();
    EXPECT_TRUE(blank.Params.FindParam("X")->Absent);
}

TEST_F(QueryOnFirebird, RefreshFieldsFromResultOrMarksAllAbsent)
{
    TQueryInfo info = Plain("SELECT ID, NAME, PRICE FROM T");
    // One field matches the result and one does not. The match keeps its own description, while
    // the new ID gets its field name as description.
    TFieldDesc* kept = info.Fields.Add();
    kept->Name = "NAME";
    kept->Description = "Наименование";
    info.Fields.Add()->Name = "GONE";
    info.RefreshFields();
    EXPECT_EQ(info.Fields.FindField("NAME")->Description, "Наименование");
    EXPECT_FALSE(info.Fields.FindField("NAME")->Absent);
    EXPECT_TRUE(info.Fields.FindField("GONE")->Absent);
    const TFieldDesc* id = info.Fields.FindField("ID");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->Type, 4);
    EXPECT_EQ(id->Description, "ID");
    EXPECT_EQ(info.Fields.FindField("PRICE")->Type, 0);

    TQueryInfo proc = OnDb(ProcDescription("LIST_TO", true));
    AddParam(proc, "N", 4, 0, "1");
    proc.RefreshFields();
    ASSERT_NE(proc.Fields.FindField("I"), nullptr);

    // The SQL still selects three columns, but the flag decides: once the description says it
    // returns no data set, no field stays active.
    info.ReturnsDataSet = false;
    info.RefreshFields();
    EXPECT_EQ(info.Fields.CountActive(), 0);
}

TEST_F(QueryOnFirebird, TestRunAsksThenShowsRowsOrReportsChangedRows)
{
    // The recorder answers each message box with No until SetAnswer changes it, and the hook
    // receives the data set in place of the real window. The value -1 tells "never shown" from
    // "shown with no rows".
    TBoxRecorder boxes(IDNO);
    int shown = 0;
    int rows = -1;
    THookScope<ITestQueryWindow> window([&](TDataSet& ds) {
        ++shown;
        rows = ds.RecordCount();
    });

    const TQueryInfo select = Plain("SELECT * FROM T");
    select.TestRun();
    // The single box is the question; it follows a check of the text, and No ends the run there.
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Запрос не содержит ошибок.\nВы хотите выполнить тестируемый запрос ?");
    EXPECT_EQ(boxes.Boxes[0].caption, "Тест запроса");
    EXPECT_EQ(shown, 0) << "No runs nothing";

    boxes.SetAnswer(IDYES);
    select.TestRun();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(rows, 3);

    // A statement without rows, whatever the description says.
    for (bool returns : {true, false}) {
        // Clearing makes box 0 the question and box 1 the report in each pass.
        boxes.Boxes.clear();
        // The condition matches IDs 1 and 2, and the update changes only PRICE, so the second pass
        // again touches two rows whatever the flag says.
        Plain("UPDATE T SET PRICE = PRICE + 1 WHERE ID < 3", returns).TestRun();
        ASSERT_EQ(boxes.Boxes.size(), 2u) << returns;
        EXPECT_EQ(boxes.Boxes[1].text, "Запрос выполнен. Обработано 2 записей") << returns;
        EXPECT_EQ(boxes.Boxes[1].flags & MB_ICONINFORMATION, MB_ICONINFORMATION);
    }
    EXPECT_EQ(shown, 1);

    // A procedure that returns nothing runs silently.
    TQueryInfo proc = OnDb(ProcDescription("ADD_TWO", false));
    AddParam(proc, "A", 4, 0, "1");
    AddParam(proc, "B", 4, 0, "1");
    boxes.Boxes.clear();
    proc.TestRun();
    // The one box is the question itself; no report follows.
    EXPECT_EQ(boxes.Boxes.size(), 1u);

    // A text the server refuses fails before the question.
    boxes.Boxes.clear();
    // The unknown column is refused while the text is being checked, so the user is not asked
    // about a query that cannot run.
    EXPECT_THROW(Plain("SELECT NOPE FROM T").TestRun(), EDatabaseError);
    EXPECT_TRUE(boxes.Boxes.empty());
}
