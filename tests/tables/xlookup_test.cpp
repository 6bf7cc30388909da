// Lookup columns of the table data set on a real embedded Firebird: the
// join and its own query, shared joins, chained lookups, the refresh on a
// key change, the login placeholder, a reference whose key is not unique;
// the forms of MS SQL Server and Oracle as texts; the description errors.
#include "../database/CheckedLogonUsers.h"
#include "../platform/FbTestDatabase.h"

#include "common/DatabaseConnectSave.h"
#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"
#include "database/AliasMan.h"
#include "database/RecordSql.h"
#include "database/ServerError.h"
#include "filters/CondText.h"
#include "tables/LookupTable.h"
#include "tables/TblMan.h"
#include "tables/XLookupFields.h"
#include "tables/XTable.h"
#include "tables/XTableChecks.h"
#include "tables/XTableServices.h"

#include <QTemporaryDir>

namespace {

// Lookup columns are described on ORDERS, opened through TXTable against a live database, and
// checked both as join text and as values. The fixture creates the tables, writes the descriptions
// of the three reference tables into a DAT file and loads it into the global TTblMan, where the
// lookups find them; ORDERS stays a local description that the tests extend. This class answers
// two services at once: the kind of a field, taken from the description, and a login that a test
// may change before opening.
class TKindsAndLogin : public ITblFieldKinds, public ICurrentLogin {
public:
    int FieldKind(const TTblField& field) override { return field.ColumnKind; }
    QString Login() override { return LoginName; }
    QString LoginName = QStringLiteral("ivanov");
};

struct TDef {
    const char* Name;
    uint8_t Type;  // 0 N, 1 C
};

// Alias, table name and field names are all the same text, so these tests do not tell an alias
// from a physical name. The length 20 for character fields matches the VARCHAR(20) columns created
// by the fixture.
void Describe(TTblInfo& info, const QString& alias, std::initializer_list<TDef> fields)
{
    info.Alias = info.TableName = alias;
    info.DbAlias = QStringLiteral("LKDB");
    info.ServerType = stInterbase;
    for (const TDef& d : fields) {
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = QString::fromUtf8(d.Name);
        f->FieldType = d.Type;
        f->Length = d.Type == 1 ? 20 : 0;
    }
}

// The result points to an index owned by the description, so it is good as long as that index
// stays in info.
TTblIndex* AddIndex(TTblInfo& info, const char* name, const char* fields, bool primary, bool unique)
{
    TTblIndex* index = info.Indexes.Add();
    index->IndexName = QString::fromUtf8(name);
    index->KeyFields = QString::fromUtf8(fields);
    index->Primary = primary;
    index->Unique = unique;
    return index;
}

// own names the key columns of the main table and keys those of the reference, paired by position
// and separated by semicolons when there are several. The field gets no type here: it is taken
// from the result field when the table opens.
TTblField* AddLookupColumn(TTblInfo& info, const char* name, const char* table, const char* own, const char* keys,
                           const char* result)
{
    TTblField* f = info.Fields.Add();
    f->Alias = f->FieldName = QString::fromUtf8(name);
    f->ColumnKind = 2;
    f->Described = false;
    f->LookupTable = QString::fromUtf8(table);
    f->LookupOwnKeys = QString::fromUtf8(own);
    f->LookupKeys = QString::fromUtf8(keys);
    f->LookupResult = QString::fromUtf8(result);
    return f;
}

class XLookup_ : public ::testing::Test {
protected:
    // The members are built before this body runs, so the services are registered and the database
    // exists by the time the tables are created.
    XLookup_()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        AliasMan().Clear();
        Db.Exec("CREATE TABLE CITIES (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
        Db.Exec("CREATE TABLE CLIENTS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), CITY_ID INTEGER, "
                "LOGIN VARCHAR(20))");
        Db.Exec("CREATE TABLE CODES (ROW_ID INTEGER NOT NULL PRIMARY KEY, CODE INTEGER, NAME VARCHAR(20))");
        Db.Exec("CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, CL_ID INTEGER, CODE INTEGER)");
        Db.Exec("INSERT INTO CITIES VALUES (1, 'Тверь')");
        Db.Exec("INSERT INTO CITIES VALUES (2, 'Псков')");
        Db.Exec("INSERT INTO CLIENTS VALUES (10, 'Иванов', 1, 'ivanov')");
        // The doubled quote is SQL escaping: the stored login is O'Neil, which the login
        // placeholder test looks for.
        Db.Exec("INSERT INTO CLIENTS VALUES (20, 'Петров', 2, 'O''Neil')");
        // Two reference rows share the code 5: the least row wins.
        Db.Exec("INSERT INTO CODES VALUES (3, 5, 'второй')");
        Db.Exec("INSERT INTO CODES VALUES (1, 5, 'первый')");
        Db.Exec("INSERT INTO CODES VALUES (2, 6, 'шестой')");
        Db.Exec("INSERT INTO ORDERS VALUES (1, 10, 5)");
        Db.Exec("INSERT INTO ORDERS VALUES (2, 20, 6)");
        // An order without a client: it must stay in the result with empty lookup values, which an
        // inner join would drop.
        Db.Exec("INSERT INTO ORDERS VALUES (3, NULL, 5)");

        TTblInfo cities, clients, codes;
        Describe(cities, "CITIES", {{"ID", 0}, {"NAME", 1}});
        AddIndex(cities, "PK_CITIES", "ID", true, true);
        Describe(clients, "CLIENTS", {{"ID", 0}, {"NAME", 1}, {"CITY_ID", 0}, {"LOGIN", 1}});
        AddIndex(clients, "PK_CLIENTS", "ID", true, true);
        Describe(codes, "CODES", {{"ROW_ID", 0}, {"CODE", 0}, {"NAME", 1}});
        AddIndex(codes, "PK_CODES", "ROW_ID", true, true);
        AddIndex(codes, "IX_CODES", "CODE", false, false);
        const QString dat = Dir.filePath("tbl.dat");
        {
            TConfigBase base;
            EXPECT_TRUE(base.Create(dat, 512));
            base.SetVersion(86, QStringLiteral("TB"));
            base.SetPriority(50);
            for (TTblInfo* info : {&cities, &clients, &codes})
                info->WriteParts(base, -1, false);
            base.Close();
        }
        // The catalogue is global, so one left by an earlier test is dropped before this test's
        // file is listed.
        FreeGlobalTblMan();
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{dat, 50}});
        GlobalTblMan().LoadCatalog();

        // ORDERS is not in the DAT file; the tests hand this description straight to SetTblInfo
        // after adding their columns.
        Describe(Orders, "ORDERS", {{"ID", 0}, {"CL_ID", 0}, {"CODE", 0}});
        AddIndex(Orders, "PK_ORDERS", "ID", true, true);
    }
    ~XLookup_() override
    {
        // The catalogue may hold open data sets, so it goes first, while the database and the
        // services, destroyed after this body, still exist.
        FreeGlobalTblMan();
        AliasMan().Clear();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }
    // Reads from the first record to the end and leaves the set there, so a test has to position
    // it again before editing a record.
    static QStringList Column(TDataSet& set, const char* name)
    {
        QStringList values;
        for (set.First(); !set.Eof(); set.Next())
            values << set.FieldByName(name)->AsString();
        return values;
    }

    TKindsAndLogin services;
    // Members are destroyed in reverse order, so the scopes end before the objects they
    // registered, which is why services stands above them.
    TServiceScope<ITblFieldKinds> kindsScope{&services};
    TServiceScope<ICurrentLogin> loginScope{&services};
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TFbTestDatabase Db{QStringLiteral("LKDB")};
    QTemporaryDir Dir;
    TTblInfo Orders;
};

TEST_F(XLookup_, NamesOfClientsThroughOneSharedJoinAndAChainedLookup)
{
    AddLookupColumn(Orders, "NAME_CL", "CLIENTS", "CL_ID", "ID", "NAME");
    AddLookupColumn(Orders, "CITY_CL", "CLIENTS", "CL_ID", "ID", "CITY_ID");
    // The own key CITY_CL is itself a lookup column, so its join has to follow that of CLIENTS,
    // whose alias it refers to.
    AddLookupColumn(Orders, "CITY_NAME", "CITIES", "CITY_CL", "ID", "NAME");
    TXTable t;
    t.SetTblInfo(&Orders);
    t.Open();
    ASSERT_EQ(t.LookupFields->Count(), 3);
    const TXLookupField& names = *t.LookupFields->Items(0);
    const TXLookupField& cities = *t.LookupFields->Items(1);
    const TXLookupField& chained = *t.LookupFields->Items(2);
    EXPECT_EQ(names.JoinText, R"( LEFT JOIN "CLIENTS" LKP0 ON LKP0."ID" = MAIN."CL_ID")");
    EXPECT_EQ(names.ColumnExpr, R"(LKP0."NAME")");
    // One query serves both columns that share the join: it selects NAME and CITY_ID together and
    // takes its parameter from the main table's key CL_ID.
    EXPECT_EQ(names.LookupQuery.SQLText(), R"(SELECT "NAME" "NAME_CL", "CITY_ID" "CITY_CL" FROM "CLIENTS" WHERE ID = :CL_ID)");
    EXPECT_FALSE(cities.OwnJoin);
    EXPECT_EQ(cities.JoinText, "");
    EXPECT_EQ(cities.ColumnExpr, R"(LKP0."CITY_ID")");
    EXPECT_EQ(cities.GetJoinAlias(), "LKP0");
    // The alias number is the column's position, not a count of joins: the second column borrowed
    // LKP0, so LKP1 is skipped and the third gets LKP2. Its condition uses LKP0."CITY_ID", the
    // expression behind CITY_CL, because MAIN has no such column.
    EXPECT_EQ(chained.JoinText, R"( LEFT JOIN "CITIES" LKP2 ON LKP2."ID" = LKP0."CITY_ID")");
    EXPECT_EQ(t.SQLText().count("LEFT JOIN"), 2) << t.SQLText().toStdString();
    EXPECT_EQ(Column(t, "NAME_CL"), (QStringList{"Иванов", "Петров", ""}));
    EXPECT_EQ(Column(t, "CITY_NAME"), (QStringList{"Тверь", "Псков", ""}));
    EXPECT_EQ(t.WorkingTblInfo().TTblInfoBase::FindField("NAME_CL")->FieldType, 1) << "typed by the result field";

    QString qualified;
    EXPECT_TRUE(t.FindLookupColumn("NAME_CL", qualified));
    EXPECT_EQ(qualified, R"(LKP0."NAME")");
    EXPECT_FALSE(t.FindLookupColumn("CL_ID", qualified));
    TLinkColumn link;
    ASSERT_TRUE(t.FindLinkColumn("CITY_NAME", link));
    EXPECT_EQ(link.LinkedInfo->TableName, "CITIES");
    EXPECT_EQ(link.MainKeys, "CITY_CL");

    // A new key in the edited record: the own query reads the name, and the
    // city keyed by the looked-up city follows.
    t.Locate("ID", {3});
    t.Edit();
    // The change runs through two steps: client 20 gives Петров and city 2, and city 2 gives
    // Псков. Going back to 10 must lead to city 1, Тверь.
    t.FieldByName("CL_ID")->SetValue(20);
    EXPECT_EQ(t.FieldByName("NAME_CL")->AsString(), "Петров");
    EXPECT_EQ(t.FieldByName("CITY_NAME")->AsString(), "Псков");
    t.FieldByName("CL_ID")->SetValue(10);
    EXPECT_EQ(t.FieldByName("CITY_NAME")->AsString(), "Тверь");
    // A value put in by hand does not change the key, so the lookup has to be asked to run again;
    // it then replaces "x".
    t.FieldByName("CITY_NAME")->SetValue("x");
    t.NotifyLookupsOfRecord();
    EXPECT_EQ(t.FieldByName("CITY_NAME")->AsString(), "Тверь");
    t.Post();
    EXPECT_EQ(Db.Scalar("SELECT CL_ID FROM ORDERS WHERE ID = 3").toInt(), 10) << "lookup columns are not written";
}

TEST_F(XLookup_, AReferenceKeyThatIsNotUniqueKeepsOneRowPerKey)
{
    AddLookupColumn(Orders, "CODE_NAME", "CODES", "CODE", "CODE", "NAME");
    TXTable t;
    t.SetTblInfo(&Orders);
    t.Open();
    // A plain join would give 5 rows: orders 1 and 3 have code 5, which two CODES rows share, so
    // each would come twice, and order 2 once.
    EXPECT_EQ(t.RecordCount(), 3) << t.SQLText().toStdString();
    EXPECT_EQ(Column(t, "CODE_NAME"), (QStringList{"первый", "шестой", "первый"}));
    // This count is asked for separately from the loaded records, and it must not be raised by the
    // duplicate code either.
    EXPECT_EQ(t.GetRecordCount(), 3);
}

TEST_F(XLookup_, TheLoginPlaceholderComparesWithTheLoggedOnUser)
{
    // Set before Open, because the login is written into the join text when the lookups are built.
    // The quote inside it must be doubled there, or the statement would break.
    services.LoginName = QStringLiteral("O'Neil");
    AddLookupColumn(Orders, "MY_NAME", "CLIENTS", "КОД_ПОЛЬЗОВАТЕЛЯ", "LOGIN", "NAME");
    TXTable t;
    t.SetTblInfo(&Orders);
    t.Open();
    EXPECT_TRUE(t.LookupFields->Items(0)->JoinText.endsWith(R"( ON LKP0."LOGIN" = 'O''Neil')"))
        << t.LookupFields->Items(0)->JoinText.toStdString();
    // The condition has no column of ORDERS in it, so the same client row joins to all three
    // orders, including the one whose CL_ID is NULL.
    EXPECT_EQ(Column(t, "MY_NAME"), (QStringList{"Петров", "Петров", "Петров"}));
}

TEST_F(XLookup_, DescriptionErrorsAreCollectedIntoOneError)
{
    struct TCase {
        const char* Table;
        const char* Own;
        const char* Keys;
        const char* Result;
        const char* Message;
    };
    // One broken setting per case: the reference table, the number of keys, the own key, the
    // reference key, the key types, the result field and a key name that is not a plain name. The
    // last must be refused by its form, since key names go into the SQL text.
    const std::vector<TCase> cases = {
        {"NOPE", "CL_ID", "ID", "NAME", "Ошибка создания Lookup-поля 'L'.\nНе обнаружено описание таблицы справочника 'NOPE'."},
        {"CLIENTS", "CL_ID;CODE", "ID", "NAME",
         "Ошибка создания Lookup-поля 'L'.\nОбнаружено несоответствие между ключевыми полями основной таблицы и справочника"},
        {"CLIENTS", "XX", "ID", "NAME", "Ошибка создания Lookup-поля 'L'.\nВ основной таблице нет ключевого поля: 'XX'"},
        {"CLIENTS", "CL_ID", "YY", "NAME",
         "Ошибка создания Lookup-поля 'L'.\nВ таблице справочника 'CLIENTS' нет ключевого поля: 'YY'"},
        {"CLIENTS", "CL_ID", "NAME", "NAME",
         "Ошибка создания Lookup-поля 'L'.\nНесоответствие между типами поля 'CL_ID' основной таблицы\nи поля 'NAME' справочника."},
        {"CLIENTS", "CL_ID", "ID", "ZZ",
         "Ошибка создания Lookup-поля 'L'.\nВ справочной таблице 'CLIENTS'\nотсутствует в поле результата 'ZZ'"},
        {"CLIENTS", "CL_ID", "ID) OR (1=1", "NAME",
         "Ошибка создания Lookup-поля 'L'.\nНедопустимое имя ключевого поля: 'ID) OR (1=1'"},
    };
    QStringList all;
    TTblInfo together;
    // A copy of Orders collects the broken columns of all cases, while each case below also gets a
    // copy of its own, so that no column leaks into the next one.
    together.Assign(Orders);
    for (const TCase& c : cases) {
        TTblInfo info;
        info.Assign(Orders);
        AddLookupColumn(info, "L", c.Table, c.Own, c.Keys, c.Result);
        AddLookupColumn(together, "L", c.Table, c.Own, c.Keys, c.Result);
        TXTable t;
        t.SetTblInfo(&info);
        try {
            t.Open();
            // ADD_FAILURE records the miss without leaving the test, so the remaining cases still
            // run and the combined list stays complete.
            ADD_FAILURE() << c.Message;
        } catch (const EServerError& e) {
            EXPECT_EQ(e.Message(), "Несоответствие структуры полей в описании и физической таблице 'ORDERS'\n" +
                                       QString::fromUtf8(c.Message));
        }
        all << QString::fromUtf8(c.Message);
    }
    TXTable t;
    t.SetTblInfo(&together);
    try {
        t.Open();
        ADD_FAILURE();
    } catch (const EServerError& e) {
        // The heading with the table name comes once, followed by the seven messages in column
        // order, although all the columns are named L.
        EXPECT_EQ(e.Message(), "Несоответствие структуры полей в описании и физической таблице 'ORDERS'\n" + all.join('\n'));
    }
    EXPECT_FALSE(t.Active());
}

// Only the Firebird server object is built: the forms of the other servers
// are checked as texts with its quoting.
TEST_F(XLookup_, FormsOfMsSqlServerAndOracle)
{
    TTblInfo info;
    info.Assign(Orders);
    AddLookupColumn(info, "CODE_NAME", "CODES", "CODE", "CODE", "NAME");
    struct TCase {
        int ServerType;
        const char* Primary;  // the reference's primary key, "" for none
        const char* Join;
    };
    // How one row is picked per code, with rows 3 and 1 sharing code 5: a single-field key takes
    // the Min of the group, which is 1. A key of two fields cannot use Min, so each field is
    // compared with the TOP 1 row ordered by the whole key. Oracle falls back on ROWID when there
    // is no primary key. Firebird keeps a row when no other row of the same code has a smaller
    // key.
    const std::vector<TCase> cases = {
        {stMssql, "ROW_ID",
         R"( LEFT JOIN (SELECT ALKP0.* FROM "CODES" ALKP0 WITH (NOLOCK) WHERE ALKP0."ROW_ID" IN (SELECT Min(BLKP0."ROW_ID") FROM "CODES" BLKP0 WITH (NOLOCK) GROUP BY BLKP0.[CODE])) LKP0 ON LKP0."CODE" = MAIN."CODE")"},
        {stMssql, "ROW_ID;NAME",
         R"( LEFT JOIN ( SELECT * FROM "CODES" ALKP0 WITH (NOLOCK) WHERE ALKP0."ROW_ID"=(SELECT TOP 1 A0LKP0."ROW_ID" FROM "CODES" A0LKP0 WITH (NOLOCK) WHERE ALKP0."CODE" = A0LKP0."CODE" ORDER BY A0LKP0.[ROW_ID],A0LKP0.[NAME]) AND ALKP0."NAME"=(SELECT TOP 1 A1LKP0."NAME" FROM "CODES" A1LKP0 WITH (NOLOCK) WHERE ALKP0."CODE" = A1LKP0."CODE" ORDER BY A1LKP0.[ROW_ID],A1LKP0.[NAME])) LKP0 ON LKP0."CODE" = MAIN."CODE")"},
        {stOracle, "",
         R"( LEFT JOIN (SELECT ALKP0.* FROM "CODES" ALKP0 WHERE ALKP0.ROWID IN (SELECT Min(BLKP0.ROWID) FROM "CODES" BLKP0 GROUP BY BLKP0."CODE")) LKP0 ON LKP0."CODE" = MAIN."CODE")"},
        {stInterbase, "ROW_ID",
         R"( LEFT JOIN (SELECT ALKP0.* FROM "CODES" ALKP0 WHERE NOT EXISTS (SELECT 1 FROM "CODES" BLKP0 WHERE BLKP0."CODE" = ALKP0."CODE" AND ((BLKP0."ROW_ID" < ALKP0."ROW_ID")))) LKP0 ON LKP0."CODE" = MAIN."CODE")"},
    };
    for (const TCase& c : cases) {
        // The catalogue's description of the reference, with the primary
        // key of the case.
        TXTable t;
        t.SetTblInfo(&info);
        // The table is not opened here. The server type is changed in its working description
        // before the lookups are made, since the join text depends on it.
        t.WorkingTblInfo().ServerType = uint8_t(c.ServerType);
        t.LookupFields = std::make_unique<TXLookupFields>(&t);
        // The constness is cast away to change the primary key in the description that AddLookup
        // will read, so this has to come before that call.
        auto* codes = const_cast<TTblInfo*>(t.LookupFields->ReferenceInfo("CODES"));
        ASSERT_NE(codes, nullptr);
        codes->Indexes.FindPrimary()->KeyFields = QString::fromUtf8(c.Primary);
        // The next case calls FindPrimary again and uses the result, so this change must not
        // outlast the lookups of this round.
        if (!*c.Primary)
            codes->Indexes.FindPrimary()->Primary = false;
        QStringList errors;
        // With a list given, errors are collected in it; the calls below pass nullptr and get an
        // exception instead.
        TXLookupField* item = t.LookupFields->AddLookup(t.WorkingTblInfo().TTblInfoBase::FindField("CODE_NAME"), &errors);
        ASSERT_NE(item, nullptr) << errors.join('\n').toStdString();
        EXPECT_EQ(item->JoinText, QString::fromUtf8(c.Join)) << c.ServerType << c.Primary;
    }

    // Without a unique index, a primary key or (MS SQL Server) an index on
    // the keys, the reference is refused.
    for (int serverType : {int(stInterbase), int(stMssql)}) {
        TXTable t;
        t.SetTblInfo(&info);
        t.WorkingTblInfo().ServerType = uint8_t(serverType);
        t.LookupFields = std::make_unique<TXLookupFields>(&t);
        auto* codes = const_cast<TTblInfo*>(t.LookupFields->ReferenceInfo("CODES"));
        // Removes both the primary key on ROW_ID and the index on CODE, so nothing is left from
        // which one row per code could be chosen.
        codes->Indexes.Clear();
        try {
            t.LookupFields->AddLookup(t.WorkingTblInfo().TTblInfoBase::FindField("CODE_NAME"), nullptr);
            ADD_FAILURE() << serverType;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "В описании lookup-таблицы 'CODES' не определен первичный ключ");
        }
        // The exception must not leave a half-made item behind in the list.
        EXPECT_EQ(t.LookupFields->Count(), 0);
    }

    // A unique index over the keys gives the plain join; on MS SQL Server
    // without locks.
    TXTable t;
    t.SetTblInfo(&info);
    t.WorkingTblInfo().ServerType = stMssql;
    t.LookupFields = std::make_unique<TXLookupFields>(&t);
    auto* codes = const_cast<TTblInfo*>(t.LookupFields->ReferenceInfo("CODES"));
    // The primary key on ROW_ID is still there, but a unique index that covers CODE rules out
    // duplicates, so no subquery is needed to pick a row.
    AddIndex(*codes, "UX", "CODE", false, true);
    TXLookupField* item = t.LookupFields->AddLookup(t.WorkingTblInfo().TTblInfoBase::FindField("CODE_NAME"), nullptr);
    EXPECT_EQ(item->JoinText, R"( LEFT JOIN "CODES" LKP0 WITH (NOLOCK)  ON LKP0."CODE" = MAIN."CODE")");
}

TEST(UserCodeKey, PlaceholderHelpers)
{
    EXPECT_TRUE(IsUserCodeKey("код_пользователя"));
    EXPECT_FALSE(IsUserCodeKey("КОД"));
    // The placeholder goes together with one separator, so that no empty key is left between A and
    // B.
    EXPECT_EQ(RemoveUserCodeKey("A;КОД_ПОЛЬЗОВАТЕЛЯ;B"), "A;B");
    // Text other than the placeholder passes through unchanged.
    EXPECT_EQ(SubstituteUserCode("X", false), "X");
}

}  // namespace

// The catalogue's lookup data sets: one open data set per table, handed
// out again while held, closed by its last user and kept; at the limit the
// one nobody holds goes, and a table beyond it is refused with a message.
TEST_F(XLookup_, TheCatalogueLendsOneLookupDataSetPerTable)
{
    QStringList boxes;
    TMessageBoxPresenterScope presenter{[&boxes](const TMessageBoxRequest& r) {
        boxes << r.text;
        return 1;
    }};
    TTblMan& catalogue = GlobalTblMan();
    // The limit is set on the global catalogue; the fixture's destructor frees that catalogue, so
    // the value does not reach other tests.
    catalogue.MaxLookups = 2;
    TXTable* cities = nullptr;
    {
        TLookupTable first("CITIES");
        // Another spelling of the same alias: the lookup ignores case, so it must share the data
        // set and raise the use count to 2.
        TLookupTable second("cities");
        cities = first.GetTable();
        ASSERT_NE(cities, nullptr);
        EXPECT_EQ(second.GetTable(), cities) << "one data set per table";
        EXPECT_TRUE(cities->Active());
        EXPECT_EQ(Column(*cities, "NAME"), (QStringList{"Тверь", "Псков"}));
        EXPECT_EQ(catalogue.FindItem("CITIES")->UseCount, 2);
    }
    // The pointer is still good after both holders are gone, because the catalogue closes the data
    // set but keeps the object.
    EXPECT_FALSE(cities->Active()) << "the last user closes it";
    EXPECT_EQ(catalogue.OpenLookups(), 1) << "it stays cached";
    {
        TLookupTable again("CITIES");
        // The same object is handed out again and reopened, which is what keeping it is for.
        EXPECT_EQ(again.GetTable(), cities);
        EXPECT_TRUE(cities->Active());
    }

    // Taken directly and not through TLookupTable, so the test itself has to pair each
    // GetLookupTable with a ReleaseLookupTable.
    TXTable* clients = catalogue.GetLookupTable("CLIENTS");
    ASSERT_NE(clients, nullptr);
    EXPECT_EQ(catalogue.OpenLookups(), 2);
    // The limit of 2 is reached by CITIES and CLIENTS, but CITIES has no users and is freed to
    // make room. From here on the pointer cities must not be used.
    TXTable* codes = catalogue.GetLookupTable("CODES");
    ASSERT_NE(codes, nullptr) << "the unused CITIES made room";
    EXPECT_EQ(catalogue.FindItem("CITIES")->LookupTable, nullptr);
    EXPECT_EQ(catalogue.OpenLookups(), 2);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    // CLIENTS and CODES have one user each, so nothing can be freed. The user gets one message,
    // and the constructor leaves with EAbort.
    EXPECT_THROW(TLookupTable("CITIES"), EAbort) << "both held: no room";
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("Достигнуто предельное кол-во открытых справочников!"));
    EXPECT_THROW(TLookupTable("NO_SUCH"), EAbort);
    EXPECT_TRUE(boxes.last().contains("Нет описания таблицы 'NO_SUCH'"));

    catalogue.ReleaseLookupTable(clients);
    // One release too many: it is reported, and the use count stays at 0 instead of going to -1,
    // which would spoil the count for later users.
    catalogue.ReleaseLookupTable(clients);
    EXPECT_TRUE(boxes.last().contains("Лишний вызов: 'ReleaseLookupTable'"));
    EXPECT_EQ(catalogue.FindItem("CLIENTS")->UseCount, 0);
    catalogue.ReleaseLookupTable(codes);
    // Releasing CODES leaves it cached like CITIES before; this call is what frees the data sets
    // that have no users.
    catalogue.ReleaseUnusedTables();
    EXPECT_EQ(catalogue.OpenLookups(), 0);
    EXPECT_EQ(catalogue.FindItem("CODES")->LookupTable, nullptr);

    // The parameters of a table's fields, named by their aliases.
    TRecData record("CLIENTS");
    QStringList names;
    for (int i = 0; i < record.Count(); ++i) {
        names << record.Items(i)->Name();
        // The parameters carry names but no types: TRecData takes the aliases from the description
        // and leaves the type unset.
        EXPECT_EQ(record.Items(i)->DataType, ftUnknown);
    }
    EXPECT_EQ(names, (QStringList{"ID", "NAME", "CITY_ID", "LOGIN"}));
    EXPECT_EQ(TRecData().Count(), 0);
}

namespace {

// Formulas that name a field: the field's value.
class TFieldNameFormulas : public IDataSetFormulas {
public:
    // Keeps a reference to the table, so an evaluator must not outlive the table it was made for.
    class TEvaluator : public IDataSetEvaluator {
    public:
        explicit TEvaluator(TXTable& table) : m_table(table) {}
        TFormulaValue Evaluate(const QString& formula) override
        {
            // The formula text is used as a field name as it stands, so X_CALC_0 as a formula
            // gives the value of the column X_CALC_0.
            return {1, m_table.FieldByName(formula)->Value()};
        }

    private:
        TXTable& m_table;
    };
    TFormulaValue EvaluateForDataSet(const QString&, TXTable&) override { return {}; }
    QString CheckTblExpression(const QString&, const TTblInfoBase&) override { return QString(); }
    std::unique_ptr<IDataSetEvaluator> MakeEvaluator(TXTable& table) override
    {
        return std::make_unique<TEvaluator>(table);
    }
};

}  // namespace

// The compatibility mode of a form whose component computes columns: the
// lookup value is read under a hidden name, the column shows it through its
// formula, and the component's handler may change it.
TEST_F(XLookup_, ALookupColumnComputedByTheHandlerReadsAHiddenColumn)
{
    // Declared before t, so the formulas stay registered until the table that uses them is gone.
    TFieldNameFormulas formulas;
    TServiceScope<IDataSetFormulas> formulasScope(&formulas);
    AddLookupColumn(Orders, "NAME_CL", "CLIENTS", "CL_ID", "ID", "NAME")->CalcByHandler = true;
    TXTable t;
    t.SetTblInfo(&Orders);
    // Set before Open, so that the records read by it already pass through the handler. At this
    // point the column has its value from the formula, and the handler works on that.
    t.OnCalcFields = [](TDataSet* ds) {
        TField* name = ds->FieldByName("NAME_CL");
        // Order 3 has no client: its name is NULL and is left so, not turned into an empty string.
        if (!name->IsNull())
            name->SetValue(name->AsString().toUpper());
    };
    t.Open();
    EXPECT_EQ(t.WorkingTblInfo().TTblInfoBase::FindField("NAME_CL")->CalcExpression, "X_CALC_0");
    // The hidden column keeps the name as read from CLIENTS, while NAME_CL, checked below, shows
    // it in capitals: the handler changes the shown column and not its source.
    EXPECT_EQ(Column(t, "X_CALC_0"), (QStringList{"Иванов", "Петров", ""})) << "the hidden lookup column";
    EXPECT_TRUE(t.FieldByName("NAME_CL")->Calculated());
    EXPECT_EQ(Column(t, "NAME_CL"), (QStringList{"ИВАНОВ", "ПЕТРОВ", ""}));
}
