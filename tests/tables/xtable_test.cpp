// The table data set on a real embedded Firebird: its generated SELECT as
// text and run, private connections, key information, master/detail links
// and the picture read once per record visit.
#include "../database/CheckedLogonUsers.h"
#include "../platform/FbTestDatabase.h"
#include "HostileValues.h"

#include "common/DatabaseConnectSave.h"
#include "common/FieldAccess.h"
#include "common/FmtSQL.h"
#include "database/AliasMan.h"
#include "database/CallRestrCond.h"
#include "database/InterbaseStoredObject.h"
#include "database/ServerStoredObject.h"
#include "database/XTableRecord.h"
#include "dataset/XTableError.h"
#include "filters/CondMatch.h"
#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"
#include "database/Logon.h"
#include "database/ServerError.h"
#include "database/ServerErrorView.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "tables/DataSetUtils.h"
#include "tables/TfEventProcedures.h"
#include "tables/MasterDetailFilter.h"
#include "tables/TblMan.h"
#include "tables/XBlobFields.h"
#include "tables/XTable.h"
#include "tables/XTableServices.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <functional>

namespace {

// Stands in for the service that tells what kind a field is, answering 0 whatever the description
// holds. The fixture registers it for every test; ColouringMaskFieldsFollowTheirRow puts another
// service over it that does look at the field.
class TPlainKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField&) override { return 0; }
};

// One column of a description as the tests write it down. SubType defaults to 0, so a test spells
// it out where the column's special treatment matters. Type 6 is used below for the BLOB columns.
struct TFieldDef {
    const char* Name;
    uint8_t Type;  // 0 N, 1 C
    uint8_t SubType = 0;
};

// Fills a description in memory, with no catalogue file behind it. The alias serves as table name
// and each field's name as its alias, so a test that needs them to differ changes one afterwards.
// Fields are appended to what info already holds, so it expects an empty description. An empty db
// leaves the table tied to no database alias, enough for tests that only build texts.
void Describe(TTblInfo& info, const QString& alias, const QString& db, int serverType,
              std::initializer_list<TFieldDef> fields, const QString& key)
{
    info.Alias = info.TableName = alias;
    info.DbAlias = db;
    info.ServerType = uint8_t(serverType);
    for (const TFieldDef& d : fields) {
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = QString::fromUtf8(d.Name);
        f->FieldType = d.Type;
        f->SubType = d.SubType;
        // Character fields get the width of the VARCHAR(20) columns the tests create;
        // NormalizeTextFields is later expected to cut at this length.
        f->Length = d.Type == 1 ? 20 : 0;
    }
    // With no key the description has no index at all, which is how the primary key test gets its
    // keyless table. With alias T and key ID the index is PK_T over ID.
    if (!key.isEmpty()) {
        TTblIndex* index = info.Indexes.Add();
        index->IndexName = QStringLiteral("PK_") + alias;
        index->KeyFields = key;
        index->Primary = true;
    }
}

// Gives each test its own database with table T, a small tree through PARENT: 1 is the root, 2 and
// 3 are its children, 4 is a child of 2. The filter, master/detail and foreign key tests count on
// exactly these links. The description in Info matches the table and may be changed by a test
// before it is handed to SetTblInfo.
class XTable_ : public ::testing::Test {
protected:
    XTable_()
    {
        // The logon map and the alias list outlive a single test. The map is made here and freed
        // in the destructor; the aliases are emptied at both ends, since a OneConnect setting left
        // by one test would change which connection the next one gets.
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        AliasMan().Clear();
        AliasMan().AliasBaseName.clear();
        Db.Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, PARENT INTEGER, NAME VARCHAR(20), PIC BLOB SUB_TYPE 1)");
        Db.Exec("INSERT INTO T VALUES (1, NULL, 'корень', 'картинка 1')");
        Db.Exec("INSERT INTO T VALUES (2, 1, 'b:1', 'картинка 2')");
        Db.Exec("INSERT INTO T VALUES (3, 1, 'a', NULL)");
        Db.Exec("INSERT INTO T VALUES (4, 2, 'c', NULL)");
        Describe(Info, "T", "XTDB", stInterbase, {{"ID", 0}, {"PARENT", 0}, {"NAME", 1}, {"PIC", 6}}, "ID");
    }
    ~XTable_() override
    {
        AliasMan().Clear();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }
    // Reads one column from the first row to the last. It leaves the data set standing at its end,
    // so a test that needs a certain current record has to Locate it afterwards.
    static QStringList Column(TDataSet& set, const char* name)
    {
        QStringList values;
        for (set.First(); !set.Eof(); set.Next())
            values << set.FieldByName(name)->AsString();
        return values;
    }

    // Each service object is declared before the scope that is given its address. Members are
    // destroyed in reverse order, so the registration ends while the object still exists; swapping
    // the two would leave a registered pointer to a destroyed object.
    TPlainKinds kinds;
    TServiceScope<ITblFieldKinds> kindsScope{&kinds};
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TFbTestDatabase Db{QStringLiteral("XTDB")};
    TTblInfo Info;
};

TEST_F(XTable_, OpensWithItsGeneratedSelectOrderedByTheKey)
{
    TXTable t;
    t.SetTblInfo(&Info);
    EXPECT_EQ(t.TableName, "T");
    t.Open();
    // The columns come in the order of the description, each quoted and prefixed with the alias
    // MAIN that the server filters also use.
    EXPECT_EQ(t.SelectColumns, R"(MAIN."ID", MAIN."PARENT", MAIN."NAME", MAIN."PIC")");
    EXPECT_EQ(t.SelectWhere, "");
    EXPECT_EQ(t.SelectOrder, R"(MAIN."ID")");
    EXPECT_TRUE(t.SQLText().contains(R"("T" MAIN)")) << t.SQLText().toStdString();
    EXPECT_EQ(Column(t, "NAME"), (QStringList{"корень", "b:1", "a", "c"}));
    EXPECT_EQ(t.GetRecordCount(), 4);
    try {
        // A description belongs to a closed table: setting it while the table is open is refused
        // by an exception, and the open data set stays usable, as the Close and the count after it
        // show.
        t.SetTblInfo(&Info);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Нельзя менять описание открытой таблицы");
    }
    t.Close();
    EXPECT_EQ(t.GetRecordCount(), 4) << "counted on the server when closed";
    QStringList columns;
    t.GetServerColumns(columns);
    EXPECT_EQ(columns, (QStringList{"ID", "PARENT", "NAME", "PIC"}));
}

// Active, non-empty filters are each put in brackets and joined by AND, so an OR inside one filter
// could not spill into the next. Values reach the statement as literals already written by FmtSQL,
// not as parameters.
TEST_F(XTable_, ServerFiltersJoinAndValuesStayLiterals)
{
    TXTable t;
    t.SetTblInfo(&Info);
    t.ServFilters.Add("MAIN.PARENT = 1");
    t.ServFilters.Add("");  // switched on, empty: nothing
    // Were this condition joined although it is switched off, no row could pass and the final
    // check would see an empty list.
    TServFilter* off = t.ServFilters.Add("1 = 0");
    off->Active = false;
    // FmtSQL doubles the quote inside the value, and the colon before NAME must not be taken for a
    // parameter when the statement is parsed.
    t.ServFilters.Add("MAIN.NAME <> " + FmtSQL(TMValue(QStringLiteral("it's :NAME"))));
    t.Open();
    EXPECT_EQ(t.SelectWhere, "(MAIN.PARENT = 1) AND (MAIN.NAME <> 'it''s :NAME')");
    EXPECT_EQ(t.Params().Count(), 0) << "a colon inside a literal is no parameter";
    // PARENT = 1 leaves records 2 and 3; neither is called it's :NAME, so both remain.
    EXPECT_EQ(Column(t, "ID"), (QStringList{"2", "3"}));
}

// Whatever a typed value holds (quotes, comment marks, the template's macros,
// the statement separator, LIKE's own characters, line feeds), a server
// filter or a restriction with it shows exactly the rows whose column equals
// it, or starts with it for a prefix restriction.
TEST_F(XTable_, HostileValuesSelectExactlyTheirRows)
{
    // The rows get keys from 100 up, the third value for instance 102, so they can be told from
    // the four rows of the fixture.
    const QStringList rows = hostile::Rows();
    for (qsizetype i = 0; i < rows.size(); ++i)
        Db.Exec(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (%1, %2)").arg(100 + i).arg(hostile::Literal(rows[i])));
    // Works out the wanted keys in memory by plain string comparison, independent of any SQL. They
    // come out in ascending order, the same order the generated SELECT gives by its key, so the
    // lists can be compared directly.
    auto expected = [&](const QString& typed, bool prefix) {
        QStringList ids;
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (prefix ? rows[i].startsWith(typed) : rows[i] == typed)
                ids << QString::number(100 + i);
        return ids;
    };
    // Skips the fixture's own rows, whose keys are below 100; the expected list knows nothing of
    // them.
    auto shown = [](TXTable& t) {
        QStringList ids;
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName("ID")->AsInteger() >= 100)
                ids << t.FieldByName("ID")->AsString();
        return ids;
    };
    for (const QString& typed : hostile::Typed()) {
        SCOPED_TRACE(typed.toStdString());
        // The catch is inside the loop, so a value that breaks a statement is reported under its
        // own trace and the remaining values are still tried.
        try {
            TXTable filtered;
            filtered.SetTblInfo(&Info);
            filtered.ServFilters.Add("MAIN.NAME = " + FmtSQL(TMValue(typed)));
            filtered.Open();
            EXPECT_EQ(shown(filtered), expected(typed, false)) << "filter";
            for (const bool prefix : {false, true}) {
                TXTable restricted;
                restricted.SetTblInfo(&Info);
                restricted.Open();
                // The same typed value goes through the other route, a restriction by key field
                // set on a table that is already open. UpdateCounts comes after the field and
                // value are filled in and before the restriction is handed over. The prefix pass
                // differs only in CheckPrefix.
                TRestrictInfo r;
                r.KeyFields[0] = "NAME";
                r.KeyVals[0] = typed;
                r.CheckPrefix = prefix;
                r.UpdateCounts();
                restricted.SetRestriction(&r);
                EXPECT_EQ(shown(restricted), expected(typed, prefix)) << (prefix ? "prefix" : "restriction");
            }
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
    }
}

// An order's text may come from stored settings, so its field names are looked up in the
// description and its directions checked while the SELECT is built. A text that fails raises
// EXTableError from Open, before anything is sent to the server.
TEST_F(XTable_, SortOrderFromSettingsIsCheckedBeforeItReachesTheStatement)
{
    TXTable t;
    t.SetTblInfo(&Info);
    TOrder* order = t.Orders.Add();
    order->Name = "_USERSORT";
    t.Orders.Current = order;
    order->SetOrderText("NAME DESC");
    t.Open();
    // The stored text is not copied: the name is written anew as a quoted column of MAIN, with the
    // direction after it.
    EXPECT_EQ(t.SelectOrder, R"(MAIN."NAME" DESC)");
    // In descending order the Cyrillic name comes before the Latin ones.
    EXPECT_EQ(Column(t, "NAME").first(), "корень");
    t.Close();

    struct TCase {
        const char* Text;
        const char* Message;
    };
    // The first and third texts fail on a name the description does not have, the second on what
    // stands where a direction belongs. The messages are compared by a fragment, after the heading
    // that names the table.
    for (const TCase& c : {TCase{"NAME; DROP TABLE T", "В описании таблицы нет поля"},
                           TCase{"NAME DESC, (SELECT 1)", "Недопустимое направление сортировки"},
                           TCase{"NOPE", "В описании таблицы нет поля 'NOPE'"}}) {
        order->SetOrderText(c.Text);
        try {
            t.Open();
            ADD_FAILURE() << c.Text;
        } catch (const EXTableError& e) {
            EXPECT_TRUE(e.Message().startsWith("Таблица:  T\n")) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Message))) << e.Message().toStdString();
        }
        // A refused order leaves the table closed, which the next turn of the loop needs in order
        // to change the text and open again.
        EXPECT_FALSE(t.Active());
    }
    // The table still exists with its four rows, so the DROP in the first text never ran.
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM T").toInt(), 4);
}

// Checks the pieces of text that statements are assembled from: conditions on a field or key,
// taken from the current record or left as parameters, column lists, and the forms that differ
// between servers.
TEST_F(XTable_, KeyConditionsAndServerForms)
{
    TXTable t;
    t.SetTblInfo(&Info);
    t.Open();
    // The root record is made current because its PARENT is NULL, and the two conditions on PARENT
    // below depend on that.
    t.Locate("ID", {1});
    // The two calls on PARENT differ only in the third argument. For a NULL value, false gives an
    // IS NULL test and true gives no condition at all.
    EXPECT_EQ(t.BuildFieldCondition("PARENT", false, false, "MAIN", true, true), R"(MAIN."PARENT" IS NULL)");
    EXPECT_EQ(t.BuildFieldCondition("PARENT", false, true, "MAIN", true, true), "");
    // An empty table alias leaves out the prefix, and with the last two arguments false the value
    // stays a parameter named after the field instead of being written in.
    EXPECT_EQ(t.BuildFieldCondition("ID", false, false, "", false, false), R"("ID" = :ID)");
    EXPECT_EQ(t.BuildKeyCondition(false, true, "MAIN", true), R"(MAIN."ID" = 1)");
    EXPECT_EQ(t.GetSelectText(), R"(SELECT * FROM "T" WHERE "ID" = 1)");
    // Semicolon, comma and blanks all separate names in the list, and the result is joined by bare
    // commas in the order given. The next call shows that a blank alone separates too: NAME is
    // found and NOPE is reported.
    EXPECT_EQ(t.BuildColumnList("NAME;ID, PARENT", "M"), R"(M."NAME",M."ID",M."PARENT")");
    try {
        t.BuildColumnList("NAME NOPE", "M");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Не найдено поле: NOPE");
    }

    struct TCase {
        int ServerType;
        const char* From;
        const char* Guid;
    };
    for (const TCase& c : {TCase{stMssql, "\"T\" MAIN WITH (NOLOCK) ", "convert(char(36),MAIN.\"G\") \"G\""},
                           TCase{stOracle, "\"T\" MAIN", "to_char(MAIN.\"G\") \"G\""},
                           TCase{stInterbase, "\"T\" MAIN", "MAIN.\"G\""}}) {
        // Only the Firebird server object is built: the texts of the other
        // servers are checked with its quoting.
        TTblInfo other;
        Describe(other, "T", "", stInterbase, {{"ID", 0}, {"G", 1, 136}}, "ID");
        TXTable s;
        s.SetTblInfo(&other);
        // The server type is changed after SetTblInfo has built the server object, so only the
        // texts that look at the description's type change. For G that means a conversion to text
        // in the first two cases and the bare column in the third; the FROM text gains its lock
        // hint only for stMssql.
        s.WorkingTblInfo().ServerType = uint8_t(c.ServerType);
        EXPECT_EQ(s.GetFromText("MAIN", true, false, s.NoLock), QString::fromUtf8(c.From)) << c.ServerType;
        EXPECT_EQ(s.BuildColumnText(*s.WorkingTblInfo().FindField("G"), "MAIN"), QString::fromUtf8(c.Guid))
            << c.ServerType;
    }
}

// A deferred column is replaced in the SELECT by a typed NULL, which keeps the field in the data
// set without fetching its value. An order or an active filter that names the column needs the
// real values, so either one brings the true column back.
TEST_F(XTable_, DeferredFieldIsLoadedWhenTheOrderOrTheFilterUsesIt)
{
    TXTable t;
    t.SetTblInfo(&Info);
    // Configured from a form that loads only its own columns: a column it
    // does not show is left out when the fields are built.
    t.FromTfInfo = true;
    t.LoadAllFields = false;
    t.DeferredFields << "NAME";
    TTblField& name = *t.WorkingTblInfo().FindField("NAME");
    EXPECT_TRUE(t.BuildColumnText(name, "MAIN").startsWith("CAST")) << t.BuildColumnText(name, "MAIN").toStdString();
    // Without the automatic re-read of the current record's deferred columns.
    t.DisableAutoRefresh();
    t.Open();
    EXPECT_TRUE(t.FieldByName("NAME")->IsNull()) << "selected as a typed NULL";
    t.Close();
    // Undoes the earlier switch, so the rest of the test runs with the automatic re-read back on.
    t.EnableAutoRefresh();

    TOrder* order = t.Orders.Add();
    order->SetOrderText("NAME");
    t.Orders.Current = order;
    EXPECT_EQ(t.BuildColumnText(name, "MAIN"), R"(MAIN."NAME")");
    // The order is taken away again so that the filter alone must account for the real column in
    // the last check.
    t.Orders.Current = nullptr;

    TCondItem* item = t.FilterGroup.Add();
    // The condition has no value; that it names the field and the filter is active is enough to
    // have the column loaded.
    item->FieldNames = "NAME";
    item->Operator = 0;
    t.FilterActive = true;
    EXPECT_EQ(t.BuildColumnText(name, "MAIN"), R"(MAIN."NAME")");
}

// A colouring group of the rows whose NAME equals the value.
std::unique_ptr<TCondGroup> NameGroup(const char* value)
{
    auto g = std::make_unique<TCondGroup>(QStringLiteral("c"));
    TCondItem* item = g->Add();
    item->FieldNames = "NAME";
    item->Operator = 0;  // equal
    item->Values.SetFromText(QString::fromUtf8(value), true);
    return g;
}

// Both sets of sixteen groups are turned into a mask with the first group in the highest bit:
// group 0 gives 32768, which is 2 to the 15th, and group 15 gives 1. CalcCondDraw holds the user's
// groups and CalcCondDrawT the form's.
TEST_F(XTable_, ColouringGroupsGiveTheirBits)
{
    TXTable t;
    t.SetTblInfo(&Info);
    t.ColorGroupsUsed = true;
    t.UserColorGroups[0] = NameGroup("a");
    t.UserColorGroups[15] = NameGroup("c");
    t.FormColorGroups[15] = NameGroup("a");
    t.Open();
    t.Locate("ID", {3});
    // Record 3 is named a: user group 0 matches and gives 32768, form group 15 matches and gives
    // 1. Record 4 is named c, so only user group 15 matches and the form's mask falls back to 0.
    EXPECT_EQ(t.CalcCondDraw, 32768);
    EXPECT_EQ(t.CalcCondDrawT, 1);
    t.Locate("ID", {4});
    EXPECT_EQ(t.CalcCondDraw, 1);
    EXPECT_EQ(t.CalcCondDrawT, 0);
}

// The mask fields read for a row that is not the current one (as a grid
// reads its rows) hold that row's bits, not the current record's.
TEST_F(XTable_, ColouringMaskFieldsFollowTheirRow)
{
    // Answers with the ColumnKind stored in the description, which the fixture's service ignores;
    // the mask fields need their kind to be seen. Its scope covers the fixture's registration for
    // the length of this test.
    struct TByKind : ITblFieldKinds {
        int FieldKind(const TTblField& field) override { return field.ColumnKind; }
    } byKind;
    TServiceScope<ITblFieldKinds> byKindScope{&byKind};
    // Adds the two mask columns to the description, so it has to come before SetTblInfo builds the
    // table from it.
    AddColourMaskFields(Info);
    TXTable t;
    t.SetTblInfo(&Info);
    t.ColorGroupsUsed = true;
    t.UserColorGroups[0] = NameGroup("a");
    t.FormColorGroups[15] = NameGroup("c");
    t.Open();
    const TField* user = t.FindField("X_CalcCondDraw");
    const TField* form = t.FindField("X_CalcCondDrawT");
    ASSERT_NE(user, nullptr);
    ASSERT_NE(form, nullptr);
    QStringList masks;
    // The rows are read by position through ViewValue and the current record is never moved. A
    // mask taken from the current record would show the same bits in all four rows.
    for (int row = 0; row < t.ViewRowCount(); ++row)
        masks << t.ViewValue(row, t.FindField("NAME")).toString() + '=' + t.ViewValue(row, user).toString() + '/' +
                     t.ViewValue(row, form).toString();
    // Only record 3, named a, meets user group 0, and only record 4, named c, meets form group 15.
    // The root and b:1 get zeros in both masks.
    EXPECT_EQ(masks.join(u','), "корень=0/0,b:1=0/0,a=32768/0,c=0/1");
    t.Locate("ID", {3});
    EXPECT_EQ(user->AsInteger(), 32768) << "the current record through its fields";
    // Rows count from 0, so row 3 is the record with ID 4, while record 3 is the current one; the
    // form's bit must come from the row asked for.
    EXPECT_EQ(t.ViewValue(3, form).toInt(), 1);
}

// A described data set normally gets a connection of its own under a generated name starting with
// TMP, while GetDatabaseName still gives the alias it stands for. A running transaction on the
// shared connection, or OneConnect in the alias settings, makes it use the shared connection
// instead.
TEST_F(XTable_, TwoDataSetsOpenPrivateConnectionsUnlessShared)
{
    TXTable a, b;
    a.SetTblInfo(&Info);
    b.SetTblInfo(&Info);
    EXPECT_TRUE(a.DatabaseName.startsWith("TMP")) << a.DatabaseName.toStdString();
    EXPECT_TRUE(b.DatabaseName.startsWith("TMP"));
    EXPECT_NE(a.DatabaseName, b.DatabaseName);
    EXPECT_EQ(a.GetDatabaseName(), "XTDB");
    a.Open();
    b.Open();
    EXPECT_EQ(a.RecordCount(), b.RecordCount());

    TXTable c;
    c.SetTblInfo(&Info);
    // The transaction starts after SetTblInfo and before Open, so the choice of connection must be
    // looked at again on opening. On a connection of its own the table could not see uncommitted
    // changes of that transaction.
    c.GetDatabase()->StartTransaction();
    c.Open();
    EXPECT_EQ(c.DatabaseName, "XTDB") << "a running transaction is shared";
    c.Close();
    // Ended before the next table is described, so that only the OneConnect setting can explain
    // why d shares the connection.
    c.GetDatabase()->Rollback();

    QTemporaryDir dir;
    const QString ini = dir.filePath("vevedoro.ini");
    {
        TIniFile file(ini);
        file.WriteString("XTDB", "BdeAlias", "XTDB");
        file.WriteInteger("XTDB", "OneConnect", 1);
    }
    AliasMan().LoadFromIni(ini);
    TXTable d;
    d.SetTblInfo(&Info);
    EXPECT_EQ(d.DatabaseName, "XTDB") << "OneConnect";
    // a, b and c were each checked once when they were described; d shares the session's
    // connection from the start and adds no check.
    EXPECT_EQ(users.Checks, QStringList(3, "XTDB/ivan/секрет")) << "each connection of its own checks the user";
}

// The user is checked inside SetTblInfo, when the private connection is set up. A refusal passes
// to the caller as an exception and leaves neither a private database nor a database name, so a
// later Open fails too.
TEST_F(XTable_, RefusedUserLeavesNoConnectionOpen)
{
    users.Refusal = "Неверный логин или пароль";
    TXTable t;
    try {
        t.SetTblInfo(&Info);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Неверный логин или пароль");
    }
    EXPECT_EQ(t.GetPrivateDatabase(), nullptr);
    EXPECT_EQ(t.DatabaseName, "");
    EXPECT_THROW(t.Open(), Exception);
}

// The data set's own connection is attached by its first statement: one
// turned to the shared connection before reading attaches nothing.
TEST_F(XTable_, AnOwnConnectionAttachesAtItsFirstStatement)
{
    // Counts client attachments as the server sees them, leaving out the engine's own. Differences
    // to the count taken at the start are compared, since the test database holds connections
    // itself.
    const auto attachments = [this] {
        return Db.Scalar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0").toInt();
    };
    const int before = attachments();
    {
        TXTable shared;
        shared.SetTblInfo(&Info);
        EXPECT_TRUE(shared.DatabaseName.startsWith("TMP"));
        // Has to come before Open: the private connection exists by then but has not been used, so
        // switching costs no attachment.
        shared.SetUseSharedDatabase(true);
        shared.Open();
        EXPECT_EQ(shared.RecordCount(), 4);
        EXPECT_EQ(attachments(), before) << "read on the session's connection";
    }
    EXPECT_EQ(users.Checks.size(), 1) << "the user is checked all the same";

    TXTable reader;
    reader.SetTblInfo(&Info);
    ASSERT_NE(reader.GetPrivateDatabase(), nullptr);
    // The private database object is there as soon as the table is described, but is not connected
    // until Open runs the first statement.
    EXPECT_FALSE(reader.GetPrivateDatabase()->Connected());
    EXPECT_EQ(attachments(), before);
    reader.Open();
    EXPECT_TRUE(reader.GetPrivateDatabase()->Connected());
    EXPECT_EQ(attachments(), before + 1);
    EXPECT_EQ(reader.RecordCount(), 4);

    // Released, then opened again: it attaches again and writes through it.
    reader.ReleaseServerTable();
    EXPECT_FALSE(reader.GetPrivateDatabase()->Connected());
    reader.Open();
    reader.Append();
    reader.FieldByName("ID")->SetValue(5);
    reader.FieldByName("NAME")->SetValue("новая");
    reader.Post();
    // Read through the test database's own connection, so the value shows only if the post was
    // committed.
    EXPECT_EQ(Db.Scalar("SELECT NAME FROM T WHERE ID = 5").toString(), "новая");
}

// The same keyless description is accepted when handed over in memory and refused when it comes
// from a catalogue file. The refusal comes at Open, while an unknown alias is refused at once by
// SetTableAlias.
TEST_F(XTable_, PrimaryKeyIsDemandedOfCatalogueDescriptionsOnly)
{
    TTblInfo keyless;
    Describe(keyless, "K", "XTDB", stInterbase, {{"ID", 0}}, "");
    TXTable t;
    t.SetTblInfo(&keyless);
    EXPECT_TRUE(t.GetKeyFields().isEmpty()) << "built in memory";

    // The same description from the catalogue.
    QTemporaryDir dir;
    const QString dat = dir.filePath("tbl.dat");
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(dat, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        // Writes the keyless description into a catalogue file in the temporary folder. The file
        // is closed before the table manager is told to load it.
        keyless.WriteParts(base, -1, false);
        base.Close();
    }
    // Paths and files known from elsewhere are dropped first, so the catalogue loaded here holds
    // just the file written above and both K and NOSUCH have a certain answer.
    ClearDatFilePaths();
    GlobalTblMan().SetDatFiles({});
    GlobalTblMan().AddDatFile(dat, 0);
    GlobalTblMan().LoadCatalog();
    t.SetTableAlias("K");
    try {
        t.Open();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "В описании таблицы 'K' не определен первичный ключ");
    }
    EXPECT_FALSE(t.Active());

    TXTable u;
    try {
        u.SetTableAlias("NOSUCH");
        ADD_FAILURE();
    } catch (const EXTableError& e) {
        EXPECT_EQ(e.Message(), "Таблица:  NOSUCH\nНет описания таблицы 'NOSUCH'");
    }
    EXPECT_FALSE(u.Active());
    EXPECT_EQ(u.Server(), nullptr);
    // The table manager is shared by the whole process. It is released here so that later tests do
    // not find this catalogue, whose file disappears with the temporary folder.
    FreeGlobalTblMan();
}

// LinkMasterDetail reads its text as lines in pairs, master field then detail field, and turns
// them into a server filter on the detail. The filter's parameter carries the master field's name
// and is refilled when the master moves, so the detail shows only the children of the master's
// current record.
TEST_F(XTable_, DetailFollowsItsMaster)
{
    TXTable master, detail;
    master.SetTblInfo(&Info);
    detail.SetTblInfo(&Info);
    LinkMasterDetail(detail, master, "ID\nPARENT\nNAME");  // the odd line is ignored
    TMasterDetailServFilter* filter = FindMasterDetailFilter(detail);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->GetPairCount(), 1);
    EXPECT_EQ(filter->Condition, "MAIN.PARENT = :ID");
    EXPECT_TRUE(detail.HasMasterDetailFilter());

    master.Open();
    detail.Open();
    // The master stands on record 1, whose children are 2 and 3. Moving it to 2 leaves child 4,
    // and record 4 has no children, so the detail becomes empty.
    EXPECT_EQ(Column(detail, "ID"), (QStringList{"2", "3"}));
    master.Locate("ID", {2});
    EXPECT_EQ(Column(detail, "ID"), (QStringList{"4"}));
    master.Locate("ID", {4});
    EXPECT_TRUE(detail.IsEmpty());

    // A record added to an empty detail still gets its link field from the master, here PARENT =
    // 4, so it belongs to the master's record from the beginning.
    detail.Append();
    EXPECT_EQ(detail.FieldByName("PARENT")->AsInteger(), 4) << "takes the master's value";
    detail.Cancel();

    UnlinkMasterDetail(detail);
    EXPECT_FALSE(detail.HasMasterDetailFilter());
    // The unlinked detail is reopened so that its SELECT is built without the filter; all four
    // rows are back.
    detail.Close();
    detail.Open();
    EXPECT_EQ(detail.RecordCount(), 4);
}

TEST_F(XTable_, MasterDetailClauses)
{
    TTblInfo master, detail;
    Describe(master, "M", "", stInterbase, {{"ID", 0}, {"KIND", 0}}, "ID");
    Describe(detail, "D", "", stInterbase, {{"MID", 0}, {"MKIND", 0}}, "MID");
    // Makes alias and column name differ. The pairs are written with aliases, while the clause,
    // the join text and the field list must hold the column name MID, as the server knows no LINK.
    detail.FindField("MID")->Alias = "LINK";
    TMasterDetailServFilter two("ID\nLINK\nKIND\nMKIND\n");
    two.BuildClause("MAIN", master, detail);
    EXPECT_EQ(two.Condition, "MAIN.MID = :ID AND MAIN.MKIND = :KIND");
    // Pairs count from 0, so 1 picks KIND and MKIND.
    EXPECT_EQ(two.BuildJoinText("M", master, 1, detail, "D"), "D.MKIND = M.KIND");
    QStringList fields;
    two.ListDetailFields(fields, &detail);
    EXPECT_EQ(fields, (QStringList{"MID", "MKIND"}));

    // The first text has its wrong name on the master's side and the second on the detail's; the
    // message must name the table that lacks the field, M or D.
    for (const char* pairs : {"NOPE\nLINK", "ID\nNOPE"}) {
        TMasterDetailServFilter bad(pairs);
        try {
            bad.BuildClause("MAIN", master, detail);
            ADD_FAILURE() << pairs;
        } catch (const Exception& e) {
            const bool masterSide = QString(pairs).startsWith("NOPE");
            EXPECT_EQ(e.Message(), QString("В описании таблицы '%1' отсутствует поле 'NOPE'").arg(masterSide ? "M" : "D"));
        }
    }
}

// All pairs are checked before anything is changed, so a refused link leaves the detail with
// neither a filter nor a master.
TEST_F(XTable_, LinkWithAMissingFieldIsRefusedBeforeLinking)
{
    TXTable master, detail;
    master.SetTblInfo(&Info);
    detail.SetTblInfo(&Info);
    try {
        LinkMasterDetail(detail, master, "ID\nNOPE");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Ошибка в настройке связи с главной таблицей:\n"
                               "В описании таблицы 'T' отсутствует поле 'NOPE'");
    }
    EXPECT_EQ(detail.ServFilters.Count(), 0);
    EXPECT_EQ(detail.MasterSource, nullptr);
}

// A master destroyed before its detail lets the detail go: the detail never
// reaches back into it (the sanitizers saw the grid of a screen form do so).
TEST_F(XTable_, AMasterThatGoesFirstLetsItsDetailGo)
{
    TXTable detail;
    detail.SetTblInfo(&Info);
    {
        // The inner block destroys the master while the detail is still following it.
        TXTable master;
        master.SetTblInfo(&Info);
        detail.FollowMaster(&master);
        EXPECT_EQ(detail.MasterSource, &master.SelfSource);
    }
    EXPECT_EQ(detail.MasterSource, nullptr);
    // Stopping after the master has gone must be harmless, and the detail must be able to follow
    // another master afterwards.
    detail.StopFollowingMaster();
    TXTable other;
    other.SetTblInfo(&Info);
    detail.FollowMaster(&other);
    detail.StopFollowingMaster();
    EXPECT_EQ(detail.MasterSource, nullptr);
}

// BlobReads counts the reads from the server. Two calls on one record cost one read, the next
// record a second, and coming back a third, because the text kept is dropped when the record
// changes.
TEST_F(XTable_, PictureIsReadOncePerRecordVisit)
{
    TXTable t;
    t.SetTblInfo(&Info);
    t.Open();
    TXGraphicField pic(t, *t.FieldByName("PIC"));
    EXPECT_EQ(pic.Text(), "картинка 1");
    EXPECT_EQ(pic.Text(), "картинка 1");
    EXPECT_EQ(t.BlobReads, 1);
    t.Next();
    EXPECT_EQ(pic.Text(), "картинка 2");
    t.Prior();
    pic.Text();
    EXPECT_EQ(t.BlobReads, 3) << "read again after moving away and back";
    t.Append();
    pic.Text();
    EXPECT_EQ(t.BlobReads, 3) << "a new record has nothing on the server";
    t.Cancel();
}

// A table with a binary BLOB (texts in the databases' code page) and a memo.
class XTableBlob_ : public XTable_ {
protected:
    // Runs after the base class has made the database, so table B can be created in it. Table and
    // BlobInfo are destroyed before the base class's members, so the table is gone before its
    // database and aliases are.
    XTableBlob_()
    {
        Db.Exec("CREATE TABLE B (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), DOC BLOB SUB_TYPE 0, "
                "MEMO BLOB SUB_TYPE 1)");
        Db.Exec("INSERT INTO B VALUES (1, 'a', NULL, 'заметка 1')");
        Db.Exec("INSERT INTO B VALUES (2, 'b', NULL, NULL)");
        TQuery q;
        q.DatabaseName = "XTDB";
        q.SetSQL("UPDATE B SET DOC = :DOC WHERE ID = 1");
        // The document goes in as a BLOB parameter holding code page 1251 bytes. The column is
        // binary and carries no character set, so it is TXBlobField that must know the encoding,
        // while the text memo is converted as ordinary text.
        q.ParamByName("DOC")->SetTyped(ftBlob, ToCp1251(u"документ №1"));
        q.ExecSQL();
        Describe(BlobInfo, "B", "XTDB", stInterbase, {{"ID", 0}, {"NAME", 1}, {"DOC", 6}, {"MEMO", 6}}, "ID");
        Table.SetTblInfo(&BlobInfo);
        Table.Open();
    }
    // Reads the column as raw bytes past the data set, so a test sees the encoding that was really
    // stored.
    QByteArray ServerBytes(int id) const
    {
        return Db.Scalar(QStringLiteral("SELECT DOC FROM B WHERE ID = %1").arg(id)).toByteArray();
    }
    TTblInfo BlobInfo;
    TXTable Table;
};

TEST_F(XTableBlob_, BlobAndMemoTextsAreReadForTheCurrentRecord)
{
    TXBlobField doc(Table, *Table.FieldByName("DOC"));
    TXMemoField memo(Table, *Table.FieldByName("MEMO"));
    EXPECT_EQ(doc.Text(), "документ №1") << "code page 1251 bytes become text";
    EXPECT_EQ(memo.Text(), "заметка 1");
    Db.Exec("UPDATE B SET MEMO = 'заметка новая' WHERE ID = 1");
    // The memo was read once already for this same record, and the second read still gives the
    // changed text: unlike the picture field, it does not hold on to what it read.
    EXPECT_EQ(memo.Text(), "заметка новая") << "read from the server, not the row of the SELECT";
    // Both BLOB columns of record 2 are NULL, which the fields give as an empty text.
    Table.Next();
    EXPECT_EQ(doc.Text(), "");
    EXPECT_EQ(memo.Text(), "");
    const int reads = Table.BlobReads;
    Table.Append();
    EXPECT_EQ(doc.Text(), "");
    EXPECT_EQ(Table.BlobReads, reads) << "a new record has nothing on the server";
    Table.Cancel();
    // The field wrapper accepts any field when it is made; that NAME is no BLOB is found out when
    // its text is asked for.
    TXBlobField notBlob(Table, *Table.FieldByName("NAME"));
    try {
        notBlob.Text();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Не нашли BLOB-поле");
    }
}

// A text given to a BLOB or memo field is held with the record and written when the record is
// posted. The same steps run for an existing record and for an appended one, whose row must exist
// on the server before its texts can be stored.
TEST_F(XTableBlob_, TextsWrittenReachTheServerWithTheRecord)
{
    struct TCase {
        const char* Name;
        bool Insert;
        int Id;
    };
    for (const TCase& c : {TCase{"edited record", false, 2}, TCase{"new record", true, 7}}) {
        SCOPED_TRACE(c.Name);
        if (c.Insert) {
            Table.Append();
            Table.FieldByName("ID")->SetValue(c.Id);
        } else {
            ASSERT_TRUE(Table.Locate("ID", {c.Id}));
        }
        TXBlobField doc(Table, *Table.FieldByName("DOC"));
        TXMemoField memo(Table, *Table.FieldByName("MEMO"));
        // The existing record was only located, not put into edit; giving a text starts the edit
        // by itself.
        doc.SetText("акт №5");
        memo.SetText("строка 1\nстрока 2");
        EXPECT_EQ(doc.Text(), "акт №5") << "the text given is read back before it is written";
        EXPECT_TRUE(Table.PostOrCheck());
        EXPECT_EQ(Table.State(), dsBrowse);
        EXPECT_EQ(ServerBytes(c.Id), ToCp1251(u"акт №5"));
        EXPECT_EQ(Db.Scalar(QStringLiteral("SELECT MEMO FROM B WHERE ID = %1").arg(c.Id)).toString(),
                  "строка 1\nстрока 2");
        EXPECT_EQ(doc.Text(), "акт №5");
    }
    // Two rows from the fixture and the one appended with key 7; the edit of record 2 added none.
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM B").toInt(), 3);

    // A text given in a cancelled edit does not come back with a later write.
    ASSERT_TRUE(Table.Locate("ID", {1}));
    TXMemoField memo(Table, *Table.FieldByName("MEMO"));
    // The text is cancelled, then the server's value is changed from outside. Had the cancelled
    // text survived, the next edit would show it or the next post, which changes NAME alone, would
    // write it over the new value.
    memo.SetText("отменено");
    Table.Cancel();
    Db.Exec("UPDATE B SET MEMO = 'с сервера' WHERE ID = 1");
    Table.Edit();
    EXPECT_EQ(memo.Text(), "с сервера");
    Table.FieldByName("NAME")->SetValue("z");
    EXPECT_TRUE(Table.PostOrCheck());
    EXPECT_EQ(Db.Scalar("SELECT MEMO FROM B WHERE ID = 1").toString(), "с сервера");
}

// The row is deleted behind the data set, which still shows it. Writing the BLOB fields then finds
// no row to change, and this must be an error, since otherwise the user's text would be lost
// without a word.
TEST_F(XTableBlob_, BlobOfARecordGoneFromTheServerIsAnError)
{
    Db.Exec("DELETE FROM B WHERE ID = 1");
    TXMemoField memo(Table, *Table.FieldByName("MEMO"));
    memo.SetText("потеряно?");
    try {
        Table.WriteBlobFields();
        ADD_FAILURE();
    } catch (const EServerError& e) {
        EXPECT_EQ(e.Message(), "Ошибка при модификации BLOB-полей в таблице 'B'");
        EXPECT_EQ(e.DialogCaption, "Ошибка при модификации данных");
    }
    EXPECT_EQ(Table.State(), dsEdit) << "the text stays in the record";
    EXPECT_EQ(memo.Text(), "потеряно?");
    Table.Cancel();
}

// PostOrCheck returns true when something was written and false when an edit held no change,
// ending the edit in both cases. A refusal from the server comes out as EServerError and leaves
// the record in its edit or insert state with what was typed.
TEST_F(XTable_, PostOrCheckWritesAModifiedRecordAtOnce)
{
    TXTable t;
    t.SetTblInfo(&Info);
    t.Open();
    t.Edit();
    EXPECT_FALSE(t.PostOrCheck()) << "nothing changed";
    EXPECT_EQ(t.State(), dsBrowse);

    t.Edit();
    t.FieldByName("NAME")->SetValue("новое имя");
    EXPECT_TRUE(t.PostOrCheck());
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "новое имя") << "the record keeps what was written";
    EXPECT_EQ(Db.Scalar("SELECT NAME FROM T WHERE ID = 1").toString(), "новое имя");

    t.Append();
    t.FieldByName("ID")->SetValue(9);
    t.FieldByName("NAME")->SetValue("it's new");
    EXPECT_TRUE(t.PostOrCheck());
    EXPECT_EQ(Db.Scalar("SELECT NAME FROM T WHERE ID = 9").toString(), "it's new");

    // A key taken by another record: the server's refusal, headed for the table.
    t.Append();
    t.FieldByName("ID")->SetValue(2);
    try {
        t.PostOrCheck();
        ADD_FAILURE();
    } catch (const EServerError& e) {
        EXPECT_TRUE(e.Message().startsWith("Ошибка при модификации данных в таблице 'T'\n")) << e.Message().toStdString();
    }
    EXPECT_EQ(t.State(), dsInsert) << "nothing is lost";
    t.Cancel();
}

// RecordStillOnServer asks whether the row exists, and its argument decides whether the user is
// told of a missing one. CheckRecordOnServer also re-reads the row into the data set, if its
// argument or the description's RefreshBeforeEdit calls for it.
TEST_F(XTable_, RecordChecksAgainstTheServer)
{
    TXTable t;
    t.SetTblInfo(&Info);
    t.Open();
    QStringList boxes;
    // Message boxes are caught and noted instead of being shown, so the test can count them and
    // compare their wording.
    TMessageBoxPresenterScope presenter([&](const TMessageBoxRequest& r) {
        boxes << r.caption + " | " + r.text;
        return 7;
    });
    EXPECT_TRUE(t.RecordStillOnServer(true));
    Db.Exec("UPDATE T SET NAME = 'с сервера' WHERE ID = 1");
    EXPECT_TRUE(t.CheckRecordOnServer(false)) << "the description does not ask for it";
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "корень");
    EXPECT_TRUE(t.CheckRecordOnServer(true));
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "с сервера");
    EXPECT_FALSE(t.RecordRefreshed) << "with every column loaded the re-read leaves no mark";
    EXPECT_FALSE(t.UpdatesPending()) << "a re-read is no change";

    Db.Exec("DELETE FROM T WHERE ID = 1");
    EXPECT_FALSE(t.RecordStillOnServer(false));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(t.RecordStillOnServer(true));
    EXPECT_EQ(boxes, QStringList{"Таблица T. " + QCoreApplication::applicationName() +
                                 " | Запись не обнаружена на сервере. Удалить запись ?"});
    EXPECT_FALSE(t.DeferredQuery.Active());
    EXPECT_EQ(t.RecordCount(), 4) << "asking removes nothing";

    t.Edit();
    // The row is already gone from the server, yet the answer is true: during an edit the check is
    // passed over, so it cannot overwrite what is being typed.
    EXPECT_TRUE(t.CheckRecordOnServer(true)) << "only a browsing data set is re-read";
    t.Cancel();
    t.WorkingTblInfo().RefreshBeforeEdit = true;
    EXPECT_FALSE(t.CheckRecordOnServer(false)) << "the description asks for it";
    // The re-read that finds no row takes the record out of the data set without a box, and the
    // cursor moves on to record 2.
    EXPECT_EQ(t.RecordCount(), 3) << "the vanished record leaves the data set silently";
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 2);
    EXPECT_EQ(boxes.size(), 1);

    t.Append();
    EXPECT_TRUE(t.RecordStillOnServer(true)) << "a new record";
    t.Cancel();
}

// NormalizeTextFields turns line breaks in one-line columns into blanks, drops those at the end
// and cuts the text to the column's length. The answer is a sum: 1 for breaks changed, 2 for text
// cut off, 3 for both.
TEST_F(XTable_, TextFieldsAreMadeFitForTheirColumns)
{
    TXTable t;
    t.SetTblInfo(&Info);
    t.Open();
    struct TCase {
        const char* Text;
        const char* Result;
        int Answer;
    };
    // In the second text a pair such as CR LF or LF CR gives one blank, not two. In the last, the
    // final break is dropped and the middle one becomes a blank, leaving 10 + 1 + 10 = 21
    // characters, so the last digit is cut to fit 20.
    const TCase cases[] = {
        {"one line", "one line", 0},
        {"a\r\nb\n\rc\rd\ne", "a b c d e", 1},
        {"tail\r\n\n", "tail", 1},
        {"123456789012345678901", "12345678901234567890", 2},
        {"1234567890\n1234567890\n", "1234567890 123456789", 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        t.Edit();
        t.FieldByName("NAME")->SetValue(QString::fromUtf8(c.Text));
        EXPECT_EQ(t.NormalizeTextFields(), c.Answer);
        EXPECT_EQ(t.FieldByName("NAME")->AsString(), QString::fromUtf8(c.Result));
        t.Cancel();
    }
    EXPECT_EQ(t.NormalizeTextFields(), 0) << "browsing";
}

// The event procedures of a table form, run by the business procedures.
class TRecordedProcedures : public ITfEventProcedures {
public:
    // Notes the call as procedure, table and quiet flag, with the flag written as 1 or 0, and runs
    // nothing.
    bool RunTfEventProcedure(const QString& procedure, TXTable& dataSet, bool quiet) override
    {
        Runs << QStringLiteral("%1 %2 %3").arg(procedure, dataSet.TableName).arg(quiet);
        return Answer;
    }
    bool RunFieldEventProcedure(const QString& procedure, const QString& event, TXTable& dataSet,
                                const QString& fieldAlias) override
    {
        Runs << QStringLiteral("%1 %2 %3 %4").arg(procedure, event, dataSet.TableName, fieldAlias);
        return Answer;
    }
    QStringList Runs;
    // False by default, so a test can tell an answer that came from the service from the true that
    // RunEventProc gives when it runs nothing.
    bool Answer = false;
};

// RunEventProc needs the registered service and throws without it. An empty procedure name or
// switched-off procedures count as success and never reach the service, which is why four calls
// leave two entries.
TEST_F(XTable_, EventProceduresRunThroughTheProcedureService)
{
    TXTable t;
    t.SetTblInfo(&Info);
    EXPECT_THROW(t.RunEventProc("PROC", 0), EServiceMissing);
    TRecordedProcedures procedures;
    TServiceScope<ITfEventProcedures> scope(&procedures);
    EXPECT_FALSE(t.RunEventProc("PROC", 0));
    EXPECT_FALSE(t.RunEventProc("PROC", 1));
    EXPECT_TRUE(t.RunEventProc("", 0)) << "no procedure, nothing to run";
    t.ProceduresEnabled = false;
    EXPECT_TRUE(t.RunEventProc("PROC", 0));
    EXPECT_EQ(procedures.Runs, (QStringList{"PROC T 1", "PROC T 0"})) << "the flag goes negated";
}

class TRejectAll : public TCodeFilter {
public:
    TRejectAll() : TCodeFilter("нет", true, true, 0, false, 1) {}
    void Accept(bool& accepted) override { accepted = false; }
};

// Client filtering has to be on exactly when the user's record filter is set or an enabled code
// filter is present; a disabled code filter does not count.
TEST_F(XTable_, ClientFilteringIsOnWithAUserOrCodeFilter)
{
    struct TCase {
        const char* Name;
        bool UserFilter;
        int CodeFilter;  // 0 none, 1 enabled, 2 disabled
        bool On;
    };
    const TCase cases[] = {
        {"nothing", false, 0, false},
        {"the user's record filter", true, 0, true},
        {"a code filter switched on", false, 1, true},
        {"a code filter switched off", false, 2, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXTable t;
        // Starts from the opposite of the wanted value, so a refresh that did nothing would fail
        // in every case.
        t.ClientFiltering = !c.On;
        if (c.UserFilter)
            t.OnFilterRecord = [](TXTable*) { return true; };
        if (c.CodeFilter) {
            auto* filter = new TRejectAll;
            filter->Enabled = c.CodeFilter == 1;
            t.CodeFilters.Add("F", filter);
        }
        t.RefreshClientFilter();
        EXPECT_EQ(t.ClientFiltering, c.On);
    }
}

TEST_F(XTable_, FieldAssignListsMatchTheFieldsBothSidesHave)
{
    TTblInfo target;
    // The target's ID has sub-type 15, the auto-increment key, which is left out of the list
    // unless everything is to be copied. EXTRA exists on the target's side only and must never be
    // listed.
    Describe(target, "T", "XTDB", stInterbase, {{"ID", 0, 15}, {"NAME", 1}, {"PIC", 6}, {"EXTRA", 1}}, "ID");
    TXTable source, closedTarget, openTarget;
    source.SetTblInfo(&Info);
    closedTarget.SetTblInfo(&target);
    openTarget.SetTblInfo(&target);
    // The column must be on the server before openTarget opens, because its SELECT names every
    // described field.
    Db.Exec("ALTER TABLE T ADD EXTRA VARCHAR(20)");
    openTarget.Open();
    TQuery plain;
    plain.DatabaseName = "XTDB";
    // NAME is renamed in this source, so ID is the one name both sides share.
    plain.SetSQL("SELECT ID, NAME AS NOTHERE FROM T");
    plain.Open();
    TQuery computing;
    computing.DatabaseName = "XTDB";
    computing.SetSQL("SELECT ID FROM T");
    computing.Open();
    // Gives the target a field NAME that matches the source by name but has no column behind it,
    // so it cannot receive a value.
    computing.DefineCalculatedFields({{"NAME", ftString, 20}});
    struct TCase {
        const char* Name;
        TDataSet* Source;
        TDataSet* Target;
        bool CopyAll;
        QStringList Lines;
    };
    const TCase cases[] = {
        {"closed target, its description", &source, &closedTarget, false, {"NAME=NAME", "PIC=PIC"}},
        {"closed target, copy all", &source, &closedTarget, true, {"ID=ID", "NAME=NAME", "PIC=PIC"}},
        {"open target, its fields", &source, &openTarget, false, {"NAME=NAME", "PIC=PIC"}},
        {"plain source", &plain, &openTarget, true, {"ID=ID"}},
        {"plain target: its calculated field is not written", &source, &computing, true, {"ID=ID"}},
        {"no target", &source, nullptr, true, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The list starts with a leftover line: BuildFieldAssignList has to replace what it is
        // given, also when there is no target and the result is empty.
        QStringList list{"old line"};
        BuildFieldAssignList(c.Source, c.Target, list, c.CopyAll);
        EXPECT_EQ(list, c.Lines);
    }
}

TEST_F(XTable_, ServicesAnswerForTheDataSet)
{
    RegisterXTableServices();
    Info.FindField("NAME")->NotNull = true;
    // Alias and column name now differ, set before the table takes the description. The alias
    // functions must find the field as Имя, while the data set's own FieldByName still uses NAME.
    Info.FindField("NAME")->Alias = "Имя";
    TXTable t;
    t.SetTblInfo(&Info);
    t.Open();
    EXPECT_EQ(AliasFieldAsText(&t, "Имя"), "корень");
    bool notNull = false;
    EXPECT_TRUE(TService<IXTableAccess>::Get().DescriptionNotNull(*t.FieldByName("NAME"), notNull));
    EXPECT_TRUE(notNull);
    EXPECT_THROW(AliasField(&t, "NOPE"), EXTableError);
    // Goes through TDataSet first, as a caller does that knows nothing of TXTable and asks any
    // data set whether it has a description.
    const IDescribedDataSet* described = dynamic_cast<const IDescribedDataSet*>(static_cast<TDataSet*>(&t));
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(described->TableServerType(), stInterbase);
    EXPECT_EQ(FieldOriginOf(t.FieldByName("NAME")), TFieldOrigin::Data);
    ReleaseXTableServices();
}

}  // namespace

// Field names in mixed case are created quoted, so every statement that
// names them must quote them alike: key, indexes, generator trigger, copy,
// structure check, and the data set's own reading and writing.
TEST_F(XTable_, MixedCaseFieldNamesRoundTrip)
{
    TTblInfo goods;
    goods.Alias = goods.TableName = QStringLiteral("GOODS");
    goods.DbAlias = QStringLiteral("XTDB");
    goods.ServerType = stInterbase;
    struct Field {
        const char* Name;
        uint8_t Type, SubType;
        int Length;
    };
    // Id has the auto-increment sub-type, so creating the table also makes a generator and a
    // trigger that fills the key.
    for (const Field& d : {Field{"Id", 0, 15, 0}, Field{"Name", 1, 33, 20}, Field{"qty", 0, 11, 0}}) {
        TTblField* f = goods.Fields.Add();
        f->Alias = f->FieldName = QString::fromUtf8(d.Name);
        f->FieldType = d.Type;
        f->SubType = d.SubType;
        f->Length = d.Length;
    }
    auto index = [&goods](const char* name, const char* fields, bool primary, bool unique) {
        TTblIndex* i = goods.Indexes.Add();
        i->IndexName = QString::fromUtf8(name);
        i->KeyFields = QString::fromUtf8(fields);
        i->Primary = primary;
        i->Unique = unique;
    };
    index("PK_GOODS", "Id", true, true);
    index("IX_GOODS_NAME", "Name;qty", false, true);

    TInterbaseStoredObject object(&goods, false);
    object.SetInitModes(0x422);
    ASSERT_TRUE(object.CreateTable(true, true, true, 1));
    EXPECT_TRUE(object.ObjectExists("PK_GOODS", okConstraint));
    EXPECT_TRUE(object.ObjectExists("IX_GOODS_NAME", okIndex));
    EXPECT_TRUE(object.ObjectExists("GOODS_GEN", okSequence));
    EXPECT_TRUE(object.ObjectExists("GOODS_ATRG", okTrigger));
    // The old entry must be gone afterwards: false means no difference was found, and the list is
    // emptied along with it.
    QStringList differences{QStringLiteral("old")};
    EXPECT_FALSE(object.CompareStructure(&differences, TCallRestrCond(), true));
    EXPECT_EQ(differences, QStringList());

    // The data set reads and writes the table; the trigger draws the key.
    TXTable t;
    t.SetTblInfo(&goods);
    t.Open();
    // Id is left unset on purpose; the trigger gives it when the row is inserted. The table is
    // then reopened so that the keys 1 and 2 are read from the server.
    t.Append();
    t.FieldByName("Name")->SetValue("гвоздь");
    t.FieldByName("qty")->SetValue(5);
    EXPECT_TRUE(t.PostOrCheck());
    t.Append();
    t.FieldByName("Name")->SetValue("шуруп");
    EXPECT_TRUE(t.PostOrCheck());
    t.Close();
    t.Open();
    EXPECT_EQ(Column(t, "Name"), (QStringList{"гвоздь", "шуруп"}));
    EXPECT_EQ(Column(t, "Id"), (QStringList{"1", "2"}));
    ASSERT_TRUE(t.Locate("Id", {1}));
    t.Edit();
    t.FieldByName("qty")->SetValue(7);
    EXPECT_TRUE(t.PostOrCheck());
    EXPECT_EQ(Db.Scalar(R"(SELECT "qty" FROM GOODS WHERE "Id" = 1)").toInt(), 7);
    ASSERT_TRUE(t.Locate("Id", {2}));
    t.ApplyRecord(ukDelete, false);
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM GOODS").toInt(), 1);
    t.Close();

    // Indexes made again, the key's index included, and a copy with its
    // own generator and trigger.
    for (int i = 0; i < goods.Indexes.Count(); ++i)
        EXPECT_TRUE(object.DropIndex(goods.Indexes.GetItem(i)));
    EXPECT_FALSE(object.ObjectExists("PK_GOODS", okConstraint));
    // Every index was dropped above, the primary key's constraint too, and all must come back from
    // the description with their mixed-case columns quoted.
    EXPECT_TRUE(object.CreateIndexes(false, true, false));
    EXPECT_TRUE(object.ObjectExists("PK_GOODS", okConstraint));
    EXPECT_TRUE(object.ObjectExists("IX_GOODS_NAME", okIndex));
    EXPECT_TRUE(object.DropAutoIncTrigger());
    EXPECT_TRUE(object.CreateAutoIncTrigger(QString()));
    ASSERT_TRUE(object.CreateTableCopy("GOODS_COPY", true));
    Db.Exec(R"(INSERT INTO GOODS_COPY ("Name") VALUES ('винт'))");
    // The copy already holds the row with Id 1, so its own generator has to go on above the copied
    // keys or this insert would take a key in use.
    EXPECT_GT(Db.Scalar(R"(SELECT "Id" FROM GOODS_COPY WHERE "Name" = 'винт')").toInt(), 1);
    Db.Exec("DELETE FROM GOODS");
    // The map leaves out Id, so the two rows of the copy get fresh keys from the trigger of GOODS.
    EXPECT_TRUE(object.LoadTableByFieldMap("GOODS_COPY", "GOODS", {"Name=Name", "qty=qty"}, QString()));
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM GOODS").toInt(), 2);
    qint64 top = 0;
    EXPECT_TRUE(object.GetMaxAutoInc(top, "Id"));
    EXPECT_EQ(top, Db.Scalar(R"(SELECT MAX("Id") FROM GOODS)").toLongLong());
    // The value set is the next key to be given out, not the last one used: with a highest key of
    // 4, setting 14 makes the next row 14 and not 15.
    EXPECT_TRUE(object.SetGeneratorValue(top + 10));
    Db.Exec(R"(INSERT INTO GOODS ("Name") VALUES ('болт'))");
    EXPECT_EQ(Db.Scalar(R"(SELECT "Id" FROM GOODS WHERE "Name" = 'болт')").toLongLong(), top + 10) << "the value set is the next key";
}

// A record's connection the server ended while the user typed, with no
// transaction of the user's on it: the post's first read finds it lost,
// reads again on a new attachment, and the record is written.
TEST_F(XTable_, ARecordsConnectionEndedByTheServerIsAttachedAgainAndThePostWritten)
{
    TXTable t;
    t.SetTblInfo(&Info);
    t.Open();
    ASSERT_TRUE(t.Locate("ID", {3}));
    t.Edit();
    t.FieldByName("NAME")->SetValue("late");
    // Deleting from this monitoring table makes Firebird end those attachments. The connection
    // that runs the statement is spared, so the test can still look at the result afterwards.
    Db.Exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    EXPECT_NO_THROW(t.PostOrCheck());
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(Db.Scalar("SELECT NAME FROM T WHERE ID = 3").toString(), "late");
}

// What the user reads when the server refuses a record: the system's own
// words naming the table, the engine's text among the error's entries (the
// window's details), the kind of failure for the callers.
TEST_F(XTable_, EverydayEngineErrorsReachTheUserInTheirOwnWords)
{
    // Ties PARENT to ID within T itself; the fixture's rows already satisfy it. It is needed by
    // the two foreign key cases.
    Db.Exec("ALTER TABLE T ADD CONSTRAINT FK_T_PARENT FOREIGN KEY (PARENT) REFERENCES T (ID)");
    // The caption, not the column name, is what the message for an unfilled key must show.
    Info.Fields.GetItem(0)->Caption = QStringLiteral("Код записи");
    auto other = Db.OpenSecond("OTHER");
    // One refusal: the change that provokes it, the kind callers can branch on, the words for the
    // user, and a piece of the engine's own text that must stay in the details.
    struct Case {
        const char* name;
        std::function<void(TXTable&)> change;
        TDbErrorKind kind;
        QString words;
        const char* engine;  // in the engine's text
    } cases[] = {
        {"held row",
         [&](TXTable& t) {
             // The second connection changes row 3 and does not commit, so the row stays held
             // while the table tries to write it.
             other->StartTransaction();
             other->Execute("UPDATE T SET NAME = 'held' WHERE ID = 3");
             ASSERT_TRUE(t.Locate("ID", {3}));
             t.Edit();
             t.FieldByName("NAME")->SetValue("mine");
         },
         TDbErrorKind::LockConflict, "Запись заблокирована другим пользователем. Повторите попытку позже.",
         "update conflicts with concurrent update"},
        {"key taken",
         [](TXTable& t) {
             t.Append();
             t.FieldByName("ID")->SetValue(2);
         },
         TDbErrorKind::KeyViolation, "Нарушение уникальности ключа", "violation of PRIMARY or UNIQUE KEY"},
        {"key not filled",
         [](TXTable& t) {
             t.Append();
             t.FieldByName("NAME")->SetValue("без ключа");
         },
         TDbErrorKind::ValueRequired, "Поле \"Код записи\" должно быть заполнено.", "*** null ***"},
        {"missing master",
         [](TXTable& t) {
             ASSERT_TRUE(t.Locate("ID", {3}));
             t.Edit();
             t.FieldByName("PARENT")->SetValue(99);
         },
         TDbErrorKind::ForeignKey,
         "Нарушение ссылочной целостности: нет связанной записи или на запись есть ссылки.",
         "violation of FOREIGN KEY constraint"},
        {"master still referenced",
         [](TXTable& t) {
             // Record 2 is the parent of record 4. The delete is sent straight away by
             // ApplyRecord, so this case throws from within its change and never reaches the post.
             ASSERT_TRUE(t.Locate("ID", {2}));
             t.ApplyRecord(ukDelete, false);
         },
         TDbErrorKind::ForeignKey,
         "Нарушение ссылочной целостности: нет связанной записи или на запись есть ссылки.",
         "violation of FOREIGN KEY constraint"},
        {"text too long",
         [](TXTable& t) {
             ASSERT_TRUE(t.Locate("ID", {3}));
             t.Edit();
             // Thirty letters for a column of twenty: the post does not shorten the text by
             // itself, so it is the engine that refuses it.
             t.FieldByName("NAME")->SetValue(QString(30, u'ж'));
         },
         TDbErrorKind::ValueTooLong, "Значение не помещается в поле.", "truncation"},
    };
    for (const Case& c : cases) {
        TXTable t;
        t.SetTblInfo(&Info);
        t.Open();
        try {
            c.change(t);
            // Changes that leave an edit or insert open are posted here. The line after it is
            // reached only when nothing was refused, which is a failure in all six cases.
            if (t.State() == dsEdit || t.State() == dsInsert)
                t.PostOrCheck();
            ADD_FAILURE() << c.name << ": the change went through";
        } catch (const EServerError& e) {
            EXPECT_EQ(e.Kind(), c.kind) << c.name;
            EXPECT_EQ(e.Message(), "Ошибка при модификации данных в таблице 'T'\nТаблица T\n" + c.words) << c.name;
            EXPECT_EQ(e.DialogCaption, "Ошибка при модификации данных") << c.name;
            // The server-error window shows the words; its details the engine's text.
            TServerErrorView view;
            // The window's view is loaded from the same exception, to prove that the engine's text
            // sits in its one entry and not in the message the user sees first.
            ASSERT_TRUE(view.Load(&e, 0, 0));
            EXPECT_EQ(view.MessageText, e.Message()) << c.name;
            ASSERT_EQ(view.Entries.size(), 1) << c.name;
            EXPECT_TRUE(view.Entries[0].Message.contains(QLatin1String(c.engine)))
                << c.name << ": " << view.Entries[0].Message.toStdString();
            EXPECT_FALSE(view.MessageText.contains(QLatin1String(c.engine))) << c.name;
        }
        // Lets go of the row held in the first case. Later cases edit row 3 as well and would
        // otherwise meet the lock instead of their own error.
        if (other->InTransaction())
            other->Rollback();
    }
    // Row 3 was the target of three of the changes; name a and parent 1 show that it kept its
    // first values.
    EXPECT_EQ(Db.Scalar("SELECT NAME || '/' || COALESCE(PARENT, 0) FROM T WHERE ID = 3").toString(), "a/1")
        << "nothing was written";
}
