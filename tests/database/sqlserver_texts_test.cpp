// The statement texts of the MS SQL Server and Oracle server objects, which
// no server checks here: type columns, names, templates, casts and the
// change-history triggers, as text.
#include "TestXTable.h"
#include "database/MssqlStoredObject.h"
#include "database/OracleStoredObject.h"

#include "database/ServerError.h"
#include "database/StorData.h"

#include "ServerTestInfo.h"

#include <QRegularExpression>

#include <map>

namespace {

// Each call makes a description of its own, so a test may change it, as the one that clears the
// indexes does, without touching the next.
std::unique_ptr<TTblInfoBase> OrdersFor(uint8_t server)
{
    auto info = MakeOrdersInfo();
    info->ServerType = server;
    return info;
}

// Length and decimals default to 0 for types that carry no size, so Field(4, 136) is enough for a
// GUID. Name and alias are both "F"; the type mapping is asked about the type numbers and sizes.
std::unique_ptr<TTblField> Field(uint8_t type, uint8_t subType, int length = 0, int decimals = 0)
{
    auto f = std::make_unique<TTblField>();
    f->FieldName = f->Alias = QStringLiteral("F");
    f->FieldType = type;
    f->SubType = subType;
    f->Length = length;
    f->Decimals = decimals;
    return f;
}

}  // namespace

// Both objects are made without a table description: the column type comes from the field alone,
// so the mapping can be checked with no table at all.
TEST(SqlServerTexts, ColumnTypesOfEachServer)
{
    // Being declared first, it is destroyed last, after the server objects below.
    TTestRecordServices services;
    TMssqlStoredObject ms(nullptr, false);
    TOracleStoredObject ora(nullptr, false, QString());
    // One row gives a field's type pair and sizes, then the text expected from each server. The
    // servers treat sizes differently: length 10 with 2 decimals gives NUMERIC(10,2), but
    // NUMBER(22,2) on Oracle, where the length of a plain number is not used. With 0 decimals the
    // second figure goes, leaving NUMERIC(10) and NUMBER(22). Character and binary types pass
    // their length on to both.
    struct TCase {
        uint8_t Type, SubType;
        int Length, Decimals;
        const char* Mssql;
        const char* Oracle;
    } cases[] = {
        {0, 0, 10, 2, "NUMERIC(10,2)", "NUMBER(22,2)"},
        {0, 0, 10, 0, "NUMERIC(10)", "NUMBER(22)"},
        {0, 13, 5, 0, "NUMERIC(5)", "NUMBER(22)"},
        {0, 15, 0, 0, "INT IDENTITY(1,1)", "NUMBER"},
        {0, 11, 0, 0, "INT", "NUMBER"},
        {0, 14, 0, 0, "MONEY", "FLOAT"},
        {0, 1, 0, 0, "TINYINT", "NUMBER"},
        {1, 33, 40, 0, "VARCHAR(40)", "VARCHAR2(40)"},
        {1, 34, 8, 0, "CHAR(8)", "VARCHAR2(8)"},
        {1, 36, 20, 0, "NCHAR(20)", "VARCHAR2(20)"},  // Oracle has no Unicode row: the default one
        {1, 35, 20, 0, "NVARCHAR(20)", "VARCHAR2(20)"},
        {2, 65, 0, 0, "DATETIME", "DATE"},
        {2, 66, 0, 0, "SMALLDATETIME", "DATE"},
        {3, 0, 0, 0, "BIT", "NUMBER"},
        {4, 130, 0, 0, "TIMESTAMP", "NUMBER"},
        {4, 131, 16, 0, "BINARY(16)", "RAW(16)"},
        {4, 133, 0, 0, "TEXT", "LONG"},
        {4, 134, 0, 0, "IMAGE", "LONG RAW"},
        {4, 135, 300, 0, "VARCHAR(300)", "VARCHAR2(300)"},
        {4, 136, 0, 0, "UNIQUEIDENTIFIER", "VARCHAR2(36)"},
    };
    for (const TCase& c : cases) {
        // The checks sit on the same lines for every row, so a failure is told apart by its pair,
        // for example "4/136".
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.Type).arg(c.SubType).toStdString());
        const auto f = Field(c.Type, c.SubType, c.Length, c.Decimals);
        EXPECT_EQ(ms.GetFieldTypeText(*f), QString::fromLatin1(c.Mssql));
        EXPECT_EQ(ora.GetFieldTypeText(*f), QString::fromLatin1(c.Oracle));
    }
    // The counts cover mapping rows that the cases above do not reach. Adding or removing a row
    // for either server must be matched here, and is best given a case of its own as well.
    EXPECT_EQ(ms.TypeMapCount(), 29);
    EXPECT_EQ(ora.TypeMapCount(), 26);
    // The size the structure reader takes for a character column without one.
    EXPECT_EQ(ms.FindTypeConversion(*Field(1, 33)).DefaultSize, 1);
    // A GUID gets no default size on either server, even though Oracle keeps it in a sized column,
    // VARCHAR2(36).
    EXPECT_EQ(ms.FindTypeConversion(*Field(4, 136)).DefaultSize, 0);
    EXPECT_EQ(ora.FindTypeConversion(*Field(4, 133)).DefaultSize, 1);
    EXPECT_EQ(ora.FindTypeConversion(*Field(4, 136)).DefaultSize, 0);
    // The catalogue name is held apart from the statement text: lower-case "numeric" without sizes
    // here, against NUMERIC(10,2) in a CREATE TABLE.
    EXPECT_EQ(QString::fromLatin1(ms.FindTypeConversion(*Field(0, 0, 10, 2)).CatalogName), u"numeric");
}

TEST(SqlServerTexts, NamesAndQuoting)
{
    TTestRecordServices services;
    auto msInfo = OrdersFor(skMssql);
    auto oraInfo = OrdersFor(skOracle);
    TMssqlStoredObject ms(msInfo.get(), false);
    TOracleStoredObject ora(oraInfo.get(), false, QString());
    // SQL Server has two expected names, since the name used in statements may carry the owner
    // while the catalogue name drops it; Oracle gives one name for both. The prefix is matched by
    // case: "dbo.ORDERS" loses it in the catalogue name, "DBO.ORDERS" keeps it. An empty name
    // falls back to the table of the description. Sequence and auto-increment trigger names are
    // empty on SQL Server, where identity columns do that work.
    struct TCase {
        const char* Name;
        int Kind;
        const char* MsSql;
        const char* MsCatalog;
        const char* Oracle;
    } cases[] = {
        {"ORDERS", okTable, "dbo.ORDERS", "ORDERS", "ORDERS"},
        {"dbo.ORDERS", okTable, "dbo.ORDERS", "ORDERS", "dbo.ORDERS"},
        {"DBO.ORDERS", okTable, "DBO.ORDERS", "DBO.ORDERS", "DBO.ORDERS"},
        {"ORDERS", okTempTable, "dbo.ORDERS__", "ORDERS__", "ORDERS__"},
        {"ORDERS", okTableGenerator, "", "", "ORDERS_SEQ"},
        {"ORDERS", okAutoIncTrigger, "", "", "ORDERS_ATRG"},
        {"ORDERS", okUpdateTrigger, "ORDERS_UTRG", "ORDERS_UTRG", "ORDERS_UTRG"},
        {"dbo.ORDERS", okDeleteTrigger, "dbo.ORDERS_DTRG", "ORDERS_DTRG", "dbo.ORDERS_DTRG"},
        {"", okTable, "dbo.ORDERS", "ORDERS", "ORDERS"},
        {"IX_A", okIndex, "IX_A", "IX_A", "IX_A"},
    };
    for (const TCase& c : cases) {
        // The kind belongs in the trace because the name ORDERS is tried with five different
        // kinds.
        SCOPED_TRACE(std::string(c.Name) + "/" + std::to_string(c.Kind));
        EXPECT_EQ(ms.GetObjectSqlName(c.Name, c.Kind), QString::fromLatin1(c.MsSql));
        EXPECT_EQ(ms.GetObjectCatalogName(c.Name, c.Kind), QString::fromLatin1(c.MsCatalog));
        EXPECT_EQ(ora.GetObjectSqlName(c.Name, c.Kind), QString::fromLatin1(c.Oracle));
        EXPECT_EQ(ora.GetObjectCatalogName(c.Name, c.Kind), QString::fromLatin1(c.Oracle));
    }
    EXPECT_EQ(ms.QuoteIdentifier("ORDERS"), u"[ORDERS]");
    // A dotted name is quoted part by part. Quoted as a whole, [a.b.c] would be a single
    // identifier with dots in it.
    EXPECT_EQ(ms.QuoteIdentifier("a.b.c"), u"[a].[b].[c]");
    // Oracle takes a quoted name with its exact case, so the mixed case has to come through
    // unchanged.
    EXPECT_EQ(ora.QuoteIdentifier("Name"), u"\"Name\"");
    // Just the fixed beginning is compared, "dbo." and "ZZX" on SQL Server and "ZZX" on Oracle;
    // the rest of the temporary name is left open.
    EXPECT_EQ(ms.GetTempObjectName(0).left(7), u"dbo.ZZX");
    EXPECT_EQ(ora.GetTempObjectName(0).left(3), u"ZZX");
    // Style 112 writes the date as yyyymmdd, which fills char(8) exactly and drops the time.
    // TRUNC(SYSDATE) is the Oracle counterpart: today without a time.
    EXPECT_EQ(ms.DefaultExpressions[0], u"convert(char(8),CURRENT_TIMESTAMP,112)");
    EXPECT_EQ(ora.DefaultExpressions[0], u"TRUNC(SYSDATE)");
    EXPECT_TRUE(ora.DefaultExpressions[1].isEmpty());
}

// Every operation's text for ORDERS: no placeholder is left unfilled and no
// optional-section mark stays; the key statements word for word.
TEST(SqlServerTexts, EveryTemplateFilledForOrders)
{
    TTestRecordServices services;
    for (const uint8_t server : {skMssql, skOracle}) {
        SCOPED_TRACE(int(server));
        auto info = OrdersFor(server);
        // The factory picks the class from the description's ServerType, so the same list of calls
        // runs through the base class for both servers.
        std::unique_ptr<TServerStoredObject> object = CreateStoredObject(info.get(), false);
        TServerStoredObject& o = *object;
        const TTblField& name = *info->Fields.GetItem(1);
        // The list holds the statement builders' results for one table, including those a server
        // has no statement for. Such a text is empty, as the auto-increment trigger is on SQL
        // Server, and passes both checks below. That a statement really has content is shown by
        // the word-for-word comparisons after the loop. A new builder should be added here.
        const QStringList texts = {
            o.BuildCreateTableSql(), o.BuildCreatePrimaryKeySql(info->Indexes.GetItem(0)),
            o.BuildCreateIndexSql(info->Indexes.GetItem(1)), o.BuildCreateSequence("S1", 5),
            o.BuildCreateGenerator(5, ""), o.BuildSetGenerator(7), o.BuildAutoIncTriggerSql(""),
            o.BuildDropTableSql(""), o.BuildDropConstraintSql("PK_ORDERS"), o.BuildDropIndexByNameSql("IX_A"),
            o.BuildDropSequenceSql("S1"), o.BuildDropTriggerSql("T1"), o.BuildDropGeneratorSql(),
            o.BuildDropAutoIncTriggerSql(), o.BuildClearTableSql(), o.BuildIndexListSql(),
            o.BuildObjectExistsSql("ORDERS", okTable), o.BuildObjectExistsSql("V1", okView),
            o.BuildObjectExistsSql("T1", okTrigger), o.BuildObjectExistsSql("S1", okSequence),
            o.BuildObjectExistsSql("IX_A", okIndex), o.BuildObjectExistsSql("P1", okProcedure),
            o.BuildObjectExistsSql("F1", okFunction), o.BuildObjectExistsSql("X1", okAnyObject),
            o.BuildSetDefaultSql("SUM"), o.BuildDropUpdateTriggerSql(), o.BuildDropDeleteTriggerSql(),
            o.BuildRenameTableSql("ORDERS2"), o.BuildTableListSql(), o.BuildColumnListSql(),
            o.BuildMaxAutoIncSql("ID"), o.BuildDatabaseAutoIncSql(), o.BuildFieldPropertiesSql(),
            o.BuildConnectionAutoIncSql(), o.GetFieldTypeSql(name, "", true), o.BuildDisableAutoIncSql(),
            o.BuildEnableAutoIncSql(), o.BuildNextAutoIncSql(), o.BuildCopyTableSql("ORDERS_C", "ID,NAME"),
            o.BuildAutoIncFieldSql(), o.BuildTriggerListSql(), o.BuildEnableTriggerSql("T1"),
            o.BuildDisableTriggerSql("T1"), o.BuildDropProcedureSql("P1"), o.BuildDropFunctionSql("F1"),
            o.BuildDropViewSql("V1"), o.BuildEnableAllTriggersSql(), o.BuildDisableAllTriggersSql(),
            o.BuildCountSql(""),
        };
        // A placeholder is a percent sign followed by a capital letter, so a template text must
        // not contain that pair for any other purpose, such as a LIKE pattern.
        static const QRegularExpression placeholder(QStringLiteral("%[A-Z]"));
        for (const QString& text : texts) {
            EXPECT_FALSE(placeholder.match(text).hasMatch()) << text.toStdString();
            // Optional sections are marked in the templates with comment signs. A section is
            // either dropped whole or kept with its marks removed; a mark left behind would turn
            // part of the statement into an SQL comment.
            EXPECT_FALSE(text.contains(QStringLiteral("/*")) || text.contains(QStringLiteral("*/"))) << text.toStdString();
        }
    }

    auto msInfo = OrdersFor(skMssql);
    // With false the object goes on reading msInfo itself: clearing the indexes further down
    // changes the very next CREATE TABLE text. The description therefore has to outlive the
    // object.
    TMssqlStoredObject ms(msInfo.get(), false);
    // The text is compared to the last blank, so a change of spacing in the template shows up here
    // too. The apostrophe in the default O'Brien is doubled, as an SQL literal needs. The default
    // of the NUMERIC column is quoted, '5', while that of the INT column is not.
    EXPECT_EQ(ms.BuildCreateTableSql(),
              "CREATE TABLE ORDERS ( \n [ID] INT IDENTITY(1,1)   NOT NULL,\n [NAME] VARCHAR(20) DEFAULT 'O''Brien'  "
              "NOT NULL,\n [SUM] NUMERIC(10,2) DEFAULT '5'  NULL,\n [QTY] INT DEFAULT 7  NULL,\n [D] DATETIME   "
              "NULL,\n [NOTE] TEXT   NULL,CONSTRAINT PK_ORDERS PRIMARY KEY CLUSTERED ( ID )\n)");
    EXPECT_EQ(ms.BuildSetGenerator(42), " DBCC CHECKIDENT ('ORDERS', RESEED,42) ");
    // SQL Server's older DROP INDEX form names the index through its table, so the table of the
    // description is put before it.
    EXPECT_EQ(ms.BuildDropIndexByNameSql("IX_A"), "DROP INDEX ORDERS.IX_A");
    // The constraint gets a name made of the table and the field, DF_ORDERS_SUM, and the value is
    // taken from the field's description.
    EXPECT_EQ(ms.BuildSetDefaultSql("SUM"), " ALTER TABLE ORDERS ADD CONSTRAINT  DF_ORDERS_SUM DEFAULT '5' FOR SUM");
    // Without a primary key the optional constraint section goes.
    msInfo->Indexes.Clear();
    // The comma before CONSTRAINT has to go together with the section, otherwise the column list
    // would end in a stray comma.
    EXPECT_TRUE(ms.BuildCreateTableSql().endsWith("[NOTE] TEXT   NULL\n)"));
    // Identity columns need no generator statements.
    EXPECT_TRUE(ms.BuildAutoIncTriggerSql("").isEmpty());
    EXPECT_TRUE(ms.BuildCreateGenerator(1, "").isEmpty());

    auto oraInfo = OrdersFor(skOracle);
    TOracleStoredObject ora(oraInfo.get(), false, QString());
    EXPECT_EQ(ora.BuildCreateGenerator(5, ""), "CREATE SEQUENCE ORDERS_SEQ INCREMENT BY 1 START WITH 5 MINVALUE 1");
    // The trigger fetches the sequence's next number into the key before the row is stored, which
    // gives Oracle what an identity column does on SQL Server. Table and trigger are quoted, the
    // sequence and the field are not.
    EXPECT_EQ(ora.BuildAutoIncTriggerSql(""),
              "CREATE OR REPLACE TRIGGER \"ORDERS_ATRG\" BEFORE INSERT ON \"ORDERS\"  REFERENCING OLD AS OLD NEW AS "
              "NEW FOR EACH ROW BEGIN SELECT ORDERS_SEQ.NEXTVAL INTO :NEW.ID FROM SYS.DUAL; END;");
    // The sequence is moved by dropping it and creating it anew at the wanted number. The result
    // is two statements joined by "$#", which is no SQL, so the text cannot be sent to the server
    // in one piece.
    EXPECT_EQ(ora.BuildSetGenerator(9),
              " DROP SEQUENCE ORDERS_SEQ $# CREATE SEQUENCE ORDERS_SEQ INCREMENT BY 1 START WITH 9 MINVALUE 1");
    EXPECT_EQ(ora.BuildRenameTableSql("ORDERS2"), "RENAME \"ORDERS\" TO \"ORDERS2\"");
    EXPECT_EQ(ora.BuildCreateIndexSql(oraInfo->Indexes.GetItem(1)),
              "CREATE UNIQUE INDEX IX_ORDERS_NAME ON \"ORDERS\" (NAME)");
    // The schema owner stands in the catalogue queries, as a literal.
    EXPECT_TRUE(ora.BuildColumnListSql().contains("WHERE c.owner = '' AND c.table_name = 'ORDERS'"));
}

TEST(SqlServerTexts, CastsAndTypedNullColumns)
{
    TTestRecordServices services;
    TMssqlStoredObject ms(nullptr, false);
    TOracleStoredObject ora(nullptr, false, QString());
    // The source fields stand for the data to be copied: the same GUID column needs a cast for an
    // integer source and none for a string.
    TField integer(nullptr, 0, "I", ftInteger, 0);
    TField text(nullptr, 1, "S", ftString, 20);
    // Field returns an owning pointer, so the fields are kept in named variables; the references
    // below point into them.
    const auto guidField = Field(4, 136);
    const auto longStringField = Field(4, 135, 300);
    const auto charsField = Field(1, 33, 20);
    const auto numberField = Field(0, 11);
    const auto textField = Field(4, 133);
    const TTblField& guid = *guidField;
    const TTblField& longString = *longStringField;
    const TTblField& chars = *charsField;
    const TTblField& number = *numberField;

    QString e = "SRC";
    // SQL Server does not convert an integer straight to uniqueidentifier, so the value passes
    // through binary(16) first. A string converts implicitly and is left alone in the next check.
    EXPECT_EQ(ms.CastFieldExpression(e, &guid, &integer), " convert(uniqueidentifier,convert(binary(16),SRC))");
    EXPECT_EQ(ms.CastFieldExpression(e, &guid, &text), "SRC");
    // A long string is converted to text although its column type is VARCHAR(300), and this needs
    // no source field. Without a target field, as in the next check, the expression comes back as
    // given.
    EXPECT_EQ(ms.CastFieldExpression(e, &longString, nullptr), "convert(text,SRC)");
    EXPECT_EQ(ms.CastFieldExpression(e, nullptr, &integer), "SRC");
    EXPECT_EQ(e, "SRC");  // the argument stays as it was

    // The order of the Oracle checks matters, because the expression is passed by reference. The
    // number leaves it untouched and so goes first; the character field then cuts it to its length
    // of 20 and leaves "SUBSTR(SRC, 1,20)" in the variable. A caller that casts several fields has
    // to start each time from a fresh copy.
    EXPECT_EQ(ora.CastFieldExpression(e, &number, nullptr), "SRC");
    EXPECT_EQ(ora.CastFieldExpression(e, &chars, nullptr), "SUBSTR(SRC, 1,20)");
    EXPECT_EQ(e, "SUBSTR(SRC, 1,20)");  // rewritten in place

    // A NULL column is given a type that need not be the column's own: the long string becomes
    // text and the GUID char(36), the length of a GUID written out with hyphens. A plain INT stays
    // INT.
    EXPECT_EQ(ms.GetFieldTypeSql(longString, "L", true), " CAST (NULL AS text) AS [L]");
    EXPECT_EQ(ms.GetFieldTypeSql(number, "N", true), " CAST (NULL AS INT) AS [N]");
    EXPECT_EQ(ms.GetFieldTypeSql(guid, "G", true), " CAST (NULL AS char(36)) AS [G]");
    // Oracle does not accept LONG as the target of a CAST, so the text field is given
    // VARCHAR2(4000) instead.
    EXPECT_EQ(ora.GetFieldTypeSql(*textField, "T", true), " CAST (NULL AS VARCHAR2(4000)) AS \"T\"");
    EXPECT_EQ(ora.GetFieldTypeSql(chars, "C", true), " CAST (NULL AS VARCHAR2(20)) AS \"C\"");
}

// ---------------------------------------------------------------- history triggers

namespace {

// An in-memory catalogue that offers itself as the ITblDescriptions service for as long as it
// lives. The trigger builders thus find the history table by its alias with no database behind
// them. An unknown alias throws, which is how the tests play an unreadable history table.
class THistoryDescriptions : public ITblDescriptions {
public:
    THistoryDescriptions() : m_scope(this) {}
    std::shared_ptr<const TTblInfoBase> GetTblInfo(const QString& alias) override
    {
        // Searched with find, since operator[] would add an empty entry for an unknown alias and
        // return a null description instead of throwing.
        const auto it = Tables.find(alias);
        if (it == Tables.end())
            throw Exception(QStringLiteral("Нет описания таблицы ") + alias);
        // The stored description itself is handed out, not a copy, so a test that changes an entry
        // sees the change in the next trigger text.
        return it->second;
    }
    // The key is the alias, which may differ from the table name: "T_HIST" leads to the table TH.
    std::map<QString, std::shared_ptr<TTblInfoBase>> Tables;

private:
    // Declared after the map and therefore destroyed before it: the service is withdrawn while the
    // descriptions still exist.
    TServiceScope<ITblDescriptions> m_scope;
};

// T (ID key, F character, DT date, N kept out of the history) and its
// history table TH (an auto-increment HID, then ID, F, DT).
class HistoryTriggers : public ::testing::Test {
protected:
    // Builds all descriptions from scratch and replaces the old entries, so that tests can also
    // call it in mid-run to undo their changes.
    void SetUp() override
    {
        table = std::make_unique<TTblInfoBase>();
        table->Alias = table->TableName = "T";
        AddField(*table, {"ID", 0, 11});
        AddField(*table, {"F", 1, 33, 10});
        AddField(*table, {"DT", 2, 65});
        // N exists to be missing: a field with NoHistory must not appear in the column lists or in
        // the comparison of old and new values.
        AddField(*table, {"N", 1, 33, 5})->NoHistory = true;
        // The primary key decides how SQL Server pairs old and new rows. HistoryKeyFields below is
        // a separate setting, used to find rows in the history table: adding F to it in one case
        // leaves the pairing on ID alone.
        AddIndex(*table, "PK_T", "ID", true, true);
        table->HistoryAlias = "T_HIST";
        table->HistoryKeyFields = "ID";
        auto history = std::make_shared<TTblInfoBase>();
        history->Alias = "T_HIST";
        history->TableName = "TH";
        // HID has no counterpart in T, so it is absent from the INSERT column list and is left to
        // the server to number.
        AddField(*history, {"HID", 0, 15});
        AddField(*history, {"ID", 0, 11});
        AddField(*history, {"F", 1, 33, 10});
        AddField(*history, {"DT", 2, 65});
        descriptions.Tables["T_HIST"] = history;
        // This table shares no field with T, which leaves nothing to copy and so should give no
        // trigger at all.
        auto unrelated = std::make_shared<TTblInfoBase>();
        unrelated->Alias = "OTHER";
        unrelated->TableName = "OTHER";
        AddField(*unrelated, {"HID", 0, 15});
        AddField(*unrelated, {"Q", 0, 11});
        descriptions.Tables["OTHER"] = unrelated;
    }
    // 28 asks for the update trigger and any other number for the delete trigger; the tests pass
    // 30 for that. The server type is set on the shared description at each call, so calls for the
    // two servers may be mixed freely.
    QString Ms(int id)
    {
        table->ServerType = skMssql;
        TMssqlStoredObject o(table.get(), false);
        return id == 28 ? o.BuildUpdateTriggerSql() : o.BuildDeleteTriggerSql();
    }
    QString Ora(int id)
    {
        table->ServerType = skOracle;
        TOracleStoredObject o(table.get(), false, QString());
        return id == 28 ? o.BuildUpdateTriggerSql() : o.BuildDeleteTriggerSql();
    }

    TTestRecordServices services;
    // Registered once for the whole test; a repeated SetUp changes the entries but not the
    // registration.
    THistoryDescriptions descriptions;
    std::unique_ptr<TTblInfoBase> table;
};

// One bracket for each recorded field. A comparison with NULL is neither true nor false, so for
// numbers and dates both directions, value to NULL and NULL to value, are spelled out. Character
// fields replace NULL by a blank instead: NULL to 'A' compares ' ' with 'A' and counts as a
// change, while NULL to a blank does not.
const QString MsChanged = QStringLiteral(
    "(inserted.[ID]<>deleted.[ID] or inserted.[ID] is null and deleted.[ID] is not null or inserted.[ID] is not null "
    "and deleted.[ID] is null) or (coalesce(inserted.[F],' ')<>coalesce(deleted.[F],' ')) or "
    "(inserted.[DT]<>deleted.[DT] or inserted.[DT] is null and deleted.[DT] is not null or inserted.[DT] is not null "
    "and deleted.[DT] is null)");
// A SQL Server trigger fires once for a statement, not for a row, so both tables may hold many
// rows and old and new have to be matched by key.
const QString MsPairs = QStringLiteral("inserted INNER JOIN deleted ON inserted.[ID]=deleted.[ID]");
// The history receives the old values, from deleted. The text is put together from the two
// constants above, which must stay defined before it: constants in one source file are initialised
// in the order they are written.
const QString MsInsert =
    QStringLiteral("INSERT INTO TH (ID,F,DT) SELECT deleted.[ID],deleted.[F],deleted.[DT] FROM ") + MsPairs +
    QStringLiteral("\nWHERE ") + MsChanged + QStringLiteral("\nEND");
// UPDATE (F) is true as soon as the statement assigns F, even to the value it already had. It is a
// quick first test, and the comparison in MsInsert decides which rows are recorded.
const QString MsUpdateHead =
    QStringLiteral("CREATE TRIGGER T_UTRG ON T FOR UPDATE AS\nIF UPDATE (ID) OR UPDATE (F) OR UPDATE (DT)\nBEGIN\n");
const QString MsDeleteHead = QStringLiteral("CREATE TRIGGER T_DTRG ON T FOR DELETE AS \n");
// Deleted rows have no new values to compare with, so they are all copied, without a condition.
const QString MsDeleteInsert = QStringLiteral("\nINSERT INTO TH (ID,F,DT) SELECT ID,F,DT FROM deleted");

// The same comparison as MsChanged, written for a row trigger that sees one old and one new row
// and needs no join. The substitute for NULL has to be a blank, because Oracle treats an empty
// string as NULL.
const QString OraCondition = QStringLiteral(
    ":OLD.\"ID\"<>:NEW.\"ID\"\n OR (:OLD.\"ID\" IS NULL AND :NEW.\"ID\" IS NOT NULL) OR (:OLD.\"ID\" IS NOT NULL AND "
    ":NEW.\"ID\" IS NULL)\n OR COALESCE(:OLD.\"F\",' ')<>COALESCE(:NEW.\"F\",' ')\n OR :OLD.\"DT\"<>:NEW.\"DT\"\n OR "
    "(:OLD.\"DT\" IS NULL AND :NEW.\"DT\" IS NOT NULL) OR (:OLD.\"DT\" IS NOT NULL AND :NEW.\"DT\" IS NULL)");
// The column list keeps the trigger from firing when just N is updated.
const QString OraUpdateHead = QStringLiteral(
    "CREATE OR REPLACE TRIGGER \"T_UTRG\" BEFORE UPDATE OF ID,F,DT ON \"T\" REFERENCING OLD AS OLD NEW AS NEW FOR "
    "EACH ROW\nBEGIN \nIF ") + OraCondition + QStringLiteral(" THEN\n");
// USING binds by position: the order of its values must follow the column list, so that :1 is the
// old ID, :2 the old F and :3 the old DT.
const QString OraInsert =
    QStringLiteral("EXECUTE IMMEDIATE 'INSERT INTO TH (ID,F,DT) VALUES (:1,:2,:3)' USING  :OLD.ID, :OLD.F, :OLD.DT;");
const QString OraDeleteHead = QStringLiteral(
    "CREATE OR REPLACE TRIGGER \"T_DTRG\" BEFORE DELETE ON \"T\" REFERENCING OLD AS OLD NEW AS NEW FOR EACH ROW "
    "BEGIN ");

}  // namespace

TEST_F(HistoryTriggers, TextsOfEachServerByHistorySetting)
{
    // Setup changes a freshly built T, and the four texts are what each server must then give for
    // its update and delete triggers. An empty text means that no trigger is to be created.
    struct TCase {
        const char* Name;
        std::function<void(TTblInfoBase&)> Setup;
        QString MsUpdate, MsDelete, OraUpdate, OraDelete;
    } cases[] = {
        {"mode 0", [](TTblInfoBase&) {}, MsUpdateHead + MsInsert, MsDeleteHead + MsDeleteInsert,
         OraUpdateHead + OraInsert + "\nEND IF;\nEND;", OraDeleteHead + OraInsert + " END;"},
        {"mode 1 with a date field",
         [](TTblInfoBase& t) {
             // In mode 0 the update trigger just adds the old values. In mode 1 it first deletes
             // the history rows with the key and date of the new row. The blanks around DT are
             // there to show that the setting is trimmed.
             t.HistoryMode = 1;
             t.HistoryDateField = " DT ";
         },
         MsUpdateHead + "DELETE TH FROM TH, " + MsPairs + " WHERE  TH.ID=inserted.ID AND TH.DT=inserted.DT AND (" +
             MsChanged + ")\n" + MsInsert,
         MsDeleteHead + "DELETE TH FROM TH, inserted WHERE  TH.ID=inserted.ID AND TH.DT=inserted.DT" + MsDeleteInsert,
         OraUpdateHead + "EXECUTE IMMEDIATE 'DELETE FROM TH WHERE  ID=:1 AND DT=:2' USING  :NEW.ID, :NEW.DT;" +
             OraInsert + "\nEND IF;\nEND;",
         OraDeleteHead + "EXECUTE IMMEDIATE 'DELETE FROM TH WHERE  ID=:1 AND DT=:2' USING  :NEW.ID, :NEW.DT;" +
             OraInsert + " END;"},
        {"mode 1, two keys and a date",
         [](TTblInfoBase& t) {
             t.HistoryMode = 1;
             // Key fields are separated by semicolons and found regardless of case: "f" appears in
             // the text as F. The date comes after the keys, so Oracle's numbering runs ID=:1,
             // F=:2, DT=:3.
             t.HistoryKeyFields = "ID;f";
             t.HistoryDateField = "DT";
         },
         MsUpdateHead + "DELETE TH FROM TH, " + MsPairs +
             " WHERE  TH.ID=inserted.ID AND TH.F=inserted.F AND TH.DT=inserted.DT AND (" + MsChanged + ")\n" + MsInsert,
         MsDeleteHead + "DELETE TH FROM TH, inserted WHERE  TH.ID=inserted.ID AND TH.F=inserted.F AND TH.DT=inserted.DT" +
             MsDeleteInsert,
         OraUpdateHead +
             "EXECUTE IMMEDIATE 'DELETE FROM TH WHERE  ID=:1 AND F=:2 AND DT=:3' USING  :NEW.ID, :NEW.F, :NEW.DT;" +
             OraInsert + "\nEND IF;\nEND;",
         OraDeleteHead +
             "EXECUTE IMMEDIATE 'DELETE FROM TH WHERE  ID=:1 AND F=:2 AND DT=:3' USING  :NEW.ID, :NEW.F, :NEW.DT;" +
             OraInsert + " END;"},
        // Without the date field the history rows of the same key go.
        {"mode 1 without the date field",
         [](TTblInfoBase& t) {
             t.HistoryMode = 1;
             // T has no such field. The name is passed over without an error, and Oracle's USING
             // list shrinks to the one key value.
             t.HistoryDateField = "MISSING";
         },
         MsUpdateHead + "DELETE TH FROM TH, " + MsPairs + " WHERE  TH.ID=inserted.ID AND (" + MsChanged + ")\n" +
             MsInsert,
         MsDeleteHead + "DELETE TH FROM TH, inserted WHERE  TH.ID=inserted.ID" + MsDeleteInsert,
         OraUpdateHead + "EXECUTE IMMEDIATE 'DELETE FROM TH WHERE  ID=:1' USING  :NEW.ID;" + OraInsert +
             "\nEND IF;\nEND;",
         OraDeleteHead + "EXECUTE IMMEDIATE 'DELETE FROM TH WHERE  ID=:1' USING  :NEW.ID;" + OraInsert + " END;"},
        {"no history table", [](TTblInfoBase& t) { t.HistoryAlias.clear(); }, "", "", "", ""},
        {"an unreadable history table", [](TTblInfoBase& t) { t.HistoryAlias = "NOWHERE"; }, "", "", "", ""},
        {"no common alias",
         [](TTblInfoBase& t) {
             // Mode 1 and the date field are set as well, to show that without a common column not
             // even the deleting part is produced.
             t.HistoryAlias = "OTHER";
             t.HistoryMode = 1;
             t.HistoryDateField = "DT";
         },
         "", "", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each Setup changes the shared description, so it is rebuilt first; otherwise mode 1 or a
        // cleared alias would carry over into the following case.
        SetUp();
        c.Setup(*table);
        EXPECT_EQ(Ms(28), c.MsUpdate);
        EXPECT_EQ(Ms(30), c.MsDelete);
        EXPECT_EQ(Ora(28), c.OraUpdate);
        EXPECT_EQ(Ora(30), c.OraDelete);
    }
}

// Inserted and deleted rows are paired by the key: without one the update
// trigger cannot tell which row changed, and creating it says so.
TEST_F(HistoryTriggers, MssqlUpdateTriggerNeedsAPrimaryKey)
{
    table->Indexes.Clear();
    table->ServerType = skMssql;
    TMssqlStoredObject o(table.get(), false);
    EXPECT_TRUE(o.BuildUpdateTriggerSql().isEmpty());
    // The delete trigger copies from deleted alone and pairs nothing, so it works without a key.
    EXPECT_FALSE(o.BuildDeleteTriggerSql().isEmpty());
    try {
        o.CreateUpdateTrigger();
        FAIL() << "created without a key";
    } catch (const EServerError& e) {
        EXPECT_TRUE(e.Message().contains("нет первичного ключа")) << e.Message().toStdString();
    }
    // Silent, it answers as a failed statement does.
    o.SetInitModes(0x04 | 0x20 | 0x400);
    EXPECT_FALSE(o.CreateUpdateTrigger());
}

TEST_F(HistoryTriggers, NamesPastedIntoTriggersAreChecked)
{
    descriptions.Tables["T_HIST"]->TableName = "TH; DROP TABLE X";
    // The history table's name goes into the text unquoted, so a name that is no plain identifier
    // is refused with an exception, for the update and the delete trigger alike.
    EXPECT_THROW(Ms(28), Exception);
    EXPECT_THROW(Ora(30), Exception);
    // Restores the table name, so that the exceptions below can come from the field name alone.
    SetUp();
    // An apostrophe would end a quoted piece of SQL early, such as the literal that Oracle's
    // EXECUTE IMMEDIATE runs.
    table->Fields.GetItem(1)->FieldName = "F'X";
    EXPECT_THROW(Ora(28), Exception);
    EXPECT_THROW(Ms(28), Exception);
}

TEST(SqlServerTexts, FactoriesByTypeAndByDescription)
{
    TTestRecordServices services;
    // The object is a temporary that dies at the end of the statement; the pointer from the cast
    // is compared with null and not kept.
    EXPECT_NE(dynamic_cast<TMssqlStoredObject*>(CreateStoredObjectByType(skMssql, true, "").get()), nullptr);
    EXPECT_NE(dynamic_cast<TOracleStoredObject*>(CreateStoredObjectByType(skOracle, true, "").get()), nullptr);
    // A server type without a class of its own ends in an exception, not in a null pointer that
    // callers would have to check.
    EXPECT_THROW(CreateStoredObjectByType(5, true, ""), Exception);
    auto info = OrdersFor(skOracle);
    auto made = CreateStoredObject(info.get(), true);
    ASSERT_NE(dynamic_cast<TOracleStoredObject*>(made.get()), nullptr);
    EXPECT_EQ(made->ServerKind, skOracle);
    EXPECT_EQ(made->TblInfo()->ServerType, skOracle);  // the owned copy
    // The type is read at the time of the call: the same description, now marked as SQL Server,
    // gives the other class.
    info->ServerType = skMssql;
    EXPECT_NE(dynamic_cast<TMssqlStoredObject*>(CreateStoredObject(info.get(), false).get()), nullptr);
}
