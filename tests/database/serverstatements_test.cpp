// Statement texts, names, messages and column definitions of the server
// object, built without a database.
#include "TestXTable.h"
#include "database/InterbaseStoredObject.h"
#include "database/SqlNames.h"

#include "ServerTestInfo.h"
#include "platform/Exception.h"

#include <functional>

namespace {

using TBuild = std::function<QString(TServerStoredObject&)>;

// One builder call and the text it must give. The object comes in as an argument, so a case is not
// tied to one object. The comparison is letter for letter, doubled spaces and line breaks
// included, so a change of spacing in a template shows up as a failure. What names the case in the
// failure message.
struct TTextCase {
    const char* What;
    TBuild Build;
    const char* Expected;
};

// A description of the table ORDERS and a server object bound to it. The object keeps a pointer to
// the description, so info is declared before ib and is destroyed after it. A test that needs
// another table replaces both.
class ServerTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // False binds the object to this very description and not to a copy: what a test later
        // changes in info, such as a deleted field or index, shows in the next text built.
        info = MakeOrdersInfo();
        ib = std::make_unique<TInterbaseStoredObject>(info.get(), false);
    }
    // Index 0 is the primary key PK_ORDERS on ID, index 1 the unique IX_ORDERS_NAME on NAME. The
    // pointer belongs to info and is good only until info is replaced or the index deleted.
    const TTblIndex* Index(int i) const { return info->Indexes.GetItem(i); }

    std::unique_ptr<TTblInfoBase> info;
    std::unique_ptr<TInterbaseStoredObject> ib;
    TTestRecordServices services;
};

// The literals hold Russian text as UTF-8, so they are decoded explicitly before a comparison.
QString U(const char* s) { return QString::fromUtf8(s); }

}  // namespace

TEST_F(ServerTexts, BuildersGiveTheTemplatesFilled)
{
    // The lambdas below capture these pointers by value, which is enough as info is not replaced
    // in this test.
    const TTblIndex* pk = Index(0);
    const TTblIndex* ix = Index(1);
    // An empty or blank table name stands for the object's own table, and a section with no value
    // drops out with its keyword. "$#" parts two statements kept in one text. A generator that is
    // to start at 10 is set to 9, because GEN_ID adds 1 before it gives the value; likewise a
    // start of 1 sets 0. In the table's text the auto-increment ID has no DEFAULT, the apostrophe
    // of O'Brien is doubled, and the primary key follows the columns as a constraint.
    const TTextCase cases[] = {
        {"select", [](auto& o) { return o.MakeSelectSql("A", "T"); }, "SELECT  A \nFROM  T \n"},
        {"select with sections",
         [](auto& o) { return o.MakeSelectSql("A, COUNT(*)", "", "X=1", "A", "COUNT(*)>1", "A"); },
         "SELECT  A, COUNT(*) \nFROM  ORDERS \nWHERE X=1 \nGROUP BY A \nHAVING COUNT(*)>1 \nORDER BY A \n"},
        {"count", [](auto& o) { return o.BuildCountSql("", "X=1"); },
         "SELECT  COUNT(*) \nFROM  ORDERS \nWHERE X=1 \n"},
        {"insert to", [](auto& o) { return o.BuildInsertToSql("T", "A,B"); }, " INSERT INTO T (A,B) \n"},
        {"insert select", [](auto& o) { return o.BuildInsertSelectSql("S", "A", "", "", "X=1"); },
         " INSERT INTO ORDERS (A) \nSELECT  A \nFROM  S \nWHERE X=1 \n"},
        {"insert values", [](auto& o) { return o.BuildInsertValuesSql("", "A", "1", "SELECT 1"); },
         " INSERT INTO ORDERS ( A ) VALUES ( 1 ) ;SELECT 1"},
        {"insert default row", [](auto& o) { return o.BuildInsert("", " "); }, " INSERT INTO ORDERS DEFAULT VALUES "},
        {"create table", [](auto& o) { return o.BuildCreateTableSql(); },
         "CREATE TABLE ORDERS ( \n \"ID\" INT  NOT NULL,\n \"NAME\" VARCHAR(20) DEFAULT 'O''Brien' NOT NULL,"
         "\n \"SUM\" NUMERIC(10,2) DEFAULT '5' ,\n \"QTY\" INT DEFAULT 7 ,\n \"D\" TIMESTAMP  ,"
         "\n \"NOTE\" BLOB SUB_TYPE TEXT  ,CONSTRAINT PK_ORDERS PRIMARY KEY ( ID )\n) "},
        {"primary key", [pk](auto& o) { return o.BuildCreatePrimaryKeySql(pk); },
         "ALTER TABLE ORDERS ADD CONSTRAINT PK_ORDERS PRIMARY KEY ( ID )"},
        {"unique index", [ix](auto& o) { return o.BuildCreateIndexSql(ix); },
         "CREATE UNIQUE INDEX IX_ORDERS_NAME ON ORDERS (NAME);"},
        {"sequence", [](auto& o) { return o.BuildCreateSequence("S1", 10); },
         "CREATE GENERATOR S1;$# SET GENERATOR S1 TO 9 ;"},
        {"table generator", [](auto& o) { return o.BuildCreateGenerator(1, ""); },
         "CREATE GENERATOR ORDERS_GEN;$# SET GENERATOR ORDERS_GEN TO 0 ;"},
        {"set generator", [](auto& o) { return o.BuildSetGenerator(10); },
         " SET GENERATOR ORDERS_GEN TO 9;$# commit work;"},
        {"auto-increment trigger", [](auto& o) { return o.BuildAutoIncTriggerSql(""); },
         " CREATE TRIGGER ORDERS_ATRG  FOR ORDERS  ACTIVE BEFORE INSERT POSITION 0  AS  BEGIN  NEW.ID = "
         "GEN_ID(ORDERS_GEN, 1);  END;"},
        {"drop own table", [](auto& o) { return o.BuildDropTableSql(" "); }, " DROP TABLE \"ORDERS\""},
        {"drop named table", [](auto& o) { return o.BuildDropTableSql("ZZX1"); }, " DROP TABLE ZZX1"},
        {"drop primary key", [pk](auto& o) { return o.BuildDropPrimaryKeySql(pk); },
         " ALTER TABLE ORDERS  DROP CONSTRAINT PK_ORDERS"},
        {"drop index", [ix](auto& o) { return o.BuildDropIndexSql(ix); }, " DROP INDEX IX_ORDERS_NAME"},
        {"drop sequence", [](auto& o) { return o.BuildDropSequenceSql("S1"); }, " DROP SEQUENCE S1;"},
        {"drop table generator", [](auto& o) { return o.BuildDropGeneratorSql(); }, " DROP SEQUENCE ORDERS_GEN;"},
        {"drop auto-increment trigger", [](auto& o) { return o.BuildDropAutoIncTriggerSql(); },
         " DROP TRIGGER ORDERS_ATRG;"},
        {"clear", [](auto& o) { return o.BuildClearTableSql(); }, " DELETE FROM ORDERS"},
        {"index list", [](auto& o) { return o.BuildIndexListSql(); },
         " SELECT TRIM(I.RDB$INDEX_NAME) AS RDB$INDEX_NAME, TRIM(C.RDB$CONSTRAINT_NAME) AS RDB$CONSTRAINT_NAME   FROM "
         "RDB$INDICES I LEFT JOIN  RDB$RELATION_CONSTRAINTS C  ON I.RDB$INDEX_NAME = C.RDB$INDEX_NAME  WHERE "
         "I.RDB$RELATION_NAME = 'ORDERS'"},
        {"table exists", [](auto& o) { return o.BuildTableExistsSql(""); },
         " SELECT RDB$RELATION_NAME  FROM RDB$RELATIONS  WHERE RDB$SYSTEM_FLAG = 0 AND  (RDB$VIEW_SOURCE IS NOT "
         "NULL OR RDB$VIEW_BLR IS NULL)  AND RDB$RELATION_NAME ='ORDERS'"},
        {"generator exists", [](auto& o) { return o.BuildObjectExistsSql("ORDERS_GEN", okSequence); },
         " SELECT RDB$GENERATOR_NAME  from RDB$GENERATORS where   RDB$GENERATOR_NAME = upper('ORDERS_GEN')"},
        {"trigger exists", [](auto& o) { return o.BuildObjectExistsSql("T1", okTrigger); },
         " SELECT RDB$TRIGGER_NAME from RDB$TRIGGERS  where  RDB$TRIGGER_NAME = upper('T1')"},
        {"rename", [](auto& o) { return o.BuildRenameTableSql("NEW_ORDERS"); },
         " EXECUTE PROCEDURE RENAMETABLE 'ORDERS', 'NEW_ORDERS';"},
        {"table list", [](auto& o) { return o.BuildTableListSql(); },
         " SELECT TRIM(RDB$RELATION_NAME) AS RDB$RELATION_NAME FROM RDB$RELATIONS  WHERE RDB$SYSTEM_FLAG = 0  AND "
         "(RDB$VIEW_SOURCE IS NULL OR RDB$VIEW_BLR IS NULL)  ORDER BY RDB$RELATION_NAME"},
        {"column list", [](auto& o) { return o.BuildColumnListSql(); },
         " SELECT TRIM(R.RDB$FIELD_NAME) AS RDB$FIELD_NAME  FROM RDB$RELATION_FIELDS R, RDB$FIELDS F  WHERE  "
         "R.RDB$FIELD_SOURCE = F.RDB$FIELD_NAME  AND R.RDB$RELATION_NAME = 'ORDERS'  ORDER BY "
         "R.RDB$FIELD_POSITION ASC "},
        {"maximum", [](auto& o) { return o.BuildMaxAutoIncSql("ID"); }, "SELECT MAX(\"ID\") FROM \"ORDERS\""},
        {"current value", [](auto& o) { return o.BuildDatabaseAutoIncSql(); },
         "SELECT GEN_ID(ORDERS_GEN,0) as I, count(*) FROM RDB$DATABASE"},
        {"current value of the connection", [](auto& o) { return o.BuildConnectionAutoIncSql(); },
         "SELECT GEN_ID(ORDERS_GEN,0) as I, count(*) FROM RDB$DATABASE"},
        {"next value", [](auto& o) { return o.BuildNextAutoIncSql(); },
         "SELECT GEN_ID(ORDERS_GEN,1) as I, count(*) FROM RDB$DATABASE"},
        {"structure", [](auto& o) { return o.BuildFieldPropertiesSql(); },
         "select TRIM(RDB$RELATION_FIELDS.RDB$FIELD_NAME) as FIELDNAME, RDB$RELATION_FIELDS.RDB$NULL_FLAG  as "
         "NOTNULL, TRIM(RDB$TYPES.RDB$TYPE_NAME) as DATATYPE, RDB$FIELDS.RDB$FIELD_SUB_TYPE as SUBTYPE, "
         "RDB$FIELDS.RDB$FIELD_LENGTH as LEN, -RDB$FIELDS.RDB$FIELD_SCALE as DECI, RDB$FIELDS.RDB$CHARACTER_SET_ID, "
         "RDB$FIELDS.RDB$CHARACTER_LENGTH, CAST(RDB$RELATION_FIELDS.RDB$DEFAULT_SOURCE AS VARCHAR(8000)) as DEFAULTVAL from "
         "RDB$RELATION_FIELDS  ,  RDB$FIELDS, RDB$TYPES where  RDB$RELATION_FIELDS.RDB$FIELD_SOURCE = "
         "RDB$FIELDS.RDB$FIELD_NAME and RDB$TYPES.RDB$TYPE = RDB$FIELDS.RDB$FIELD_TYPE  and RDB$TYPES.RDB$FIELD_NAME "
         "= 'RDB$FIELD_TYPE'  and RDB$RELATION_FIELDS.RDB$RELATION_NAME = 'ORDERS' order by RDB$FIELD_ID "},
        {"typed null column", [](auto& o) { return o.GetFieldTypeSql(*o.TblInfo()->Fields.GetItem(2), "", true); },
         " CAST (NULL AS NUMERIC(10,2)) AS \"SUM\""},
        {"switch auto-increment off", [](auto& o) { return o.BuildDisableAutoIncSql(); },
         "ALTER TRIGGER ORDERS_ATRG INACTIVE"},
        {"switch auto-increment on", [](auto& o) { return o.BuildEnableAutoIncSql(); },
         "ALTER TRIGGER ORDERS_ATRG ACTIVE"},
        {"copy rows", [](auto& o) { return o.BuildCopyTableSql("ORDERS__", "ID,NAME"); },
         " INSERT INTO ORDERS__ (ID,NAME) SELECT  ID,NAME FROM  ORDERS "},
        {"auto-increment column", [](auto& o) { return o.BuildAutoIncFieldSql(); },
         " select TRIM(RDB$FIELD_NAME) as AUTOINCFIELD from RDB$DEPENDENCIES  where RDB$DEPENDED_ON_NAME = "
         "'ORDERS'  and   RDB$DEPENDENT_NAME = 'ORDERS_ATRG'; "},
        // What InterBase has no text for runs nothing.
        {"update trigger", [](auto& o) { return o.BuildUpdateTriggerSql(); }, ""},
        {"drop delete trigger", [](auto& o) { return o.BuildDropDeleteTriggerSql(); }, ""},
        // The triggers and stored objects of the catalogues, which the
        // server's own texts serve on Firebird.
        {"trigger list", [](auto& o) { return o.BuildTriggerListSql(); },
         " SELECT TRIM(RDB$TRIGGER_NAME) AS RDB$TRIGGER_NAME FROM RDB$TRIGGERS  WHERE RDB$RELATION_NAME = "
         "'ORDERS'  AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0  ORDER BY RDB$TRIGGER_SEQUENCE, RDB$TRIGGER_NAME"},
        {"drop a trigger", [](auto& o) { return o.BuildDropTriggerSql("T1"); }, " DROP TRIGGER T1"},
        {"switch a trigger on", [](auto& o) { return o.BuildEnableTriggerSql("T1"); }, "ALTER TRIGGER T1 ACTIVE"},
        {"switch a trigger off", [](auto& o) { return o.BuildDisableTriggerSql("T1"); }, "ALTER TRIGGER T1 INACTIVE"},
        {"drop procedure", [](auto& o) { return o.BuildDropProcedureSql("P1"); }, " DROP PROCEDURE P1"},
        {"drop function", [](auto& o) { return o.BuildDropFunctionSql("F1"); }, " DROP FUNCTION F1"},
        {"drop view", [](auto& o) { return o.BuildDropViewSql("V1"); }, " DROP VIEW V1"},
        {"deferred default", [](auto& o) { return o.BuildSetDefaultSql("SUM"); },
         "ALTER TABLE ORDERS ALTER \"SUM\" SET DEFAULT '5'"},
        {"procedure exists", [](auto& o) { return o.BuildObjectExistsSql("P1", okProcedure); },
         " SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES  WHERE RDB$PROCEDURE_NAME = upper('P1')"},
        {"drop type", [](auto& o) { return o.BuildDropTypeSql("T1"); }, ""},
        // Missing names.
        {"sequence without a name", [](auto& o) { return o.BuildCreateSequence("", 1); }, ""},
        {"index without an index", [](auto& o) { return o.BuildCreateIndexSql(nullptr); }, ""},
        {"drop constraint without a name", [](auto& o) { return o.BuildDropConstraintSql(""); }, ""},
        {"existence of a kind without a template", [](auto& o) { return o.BuildObjectExistsSql("X", 2); }, ""},
        {"rename without a name", [](auto& o) { return o.BuildRenameTableSql(""); }, ""},
    };
    // One object builds the texts one after another, so anything a builder left behind for the
    // next would show as a wrong text.
    for (const TTextCase& c : cases)
        EXPECT_EQ(c.Build(*ib), U(c.Expected)) << c.What;
}

// A table whose name is not plain upper case is quoted wherever a statement
// names it, and so are the generator and triggers named after it; the
// catalogue is asked for the name as it keeps it.
TEST_F(ServerTexts, ATableNameOfMixedCaseIsNamedLetterForLetterEverywhere)
{
    // The new description has to be there before the object that is bound to it, and the index
    // below is fetched from the new one.
    info = MakeOrdersInfo(QString(), QStringLiteral("Orders"));
    ib = std::make_unique<TInterbaseStoredObject>(info.get(), false);
    const TTblIndex* ix = Index(1);
    // A suffix is added before the quoting, so the generator is "Orders_GEN" in one pair of
    // quotes. IX_ORDERS_NAME and NAME are plain upper case and stay bare. In the catalogue queries
    // the name is a string literal, 'Orders', with no double quotes in it. The 22 letters from the
    // left end just after the quoted name and its space; the 31 from the right begin at the last
    // AND.
    const TTextCase cases[] = {
        {"create table", [](auto& o) { return o.BuildCreateTableSql().left(22); }, "CREATE TABLE \"Orders\" "},
        {"index", [ix](auto& o) { return o.BuildCreateIndexSql(ix); },
         "CREATE UNIQUE INDEX IX_ORDERS_NAME ON \"Orders\" (NAME);"},
        {"generator", [](auto& o) { return o.BuildCreateGenerator(1, ""); },
         "CREATE GENERATOR \"Orders_GEN\";$# SET GENERATOR \"Orders_GEN\" TO 0 ;"},
        {"auto-increment trigger", [](auto& o) { return o.BuildAutoIncTriggerSql(""); },
         " CREATE TRIGGER \"Orders_ATRG\"  FOR \"Orders\"  ACTIVE BEFORE INSERT POSITION 0  AS  BEGIN  NEW.ID = "
         "GEN_ID(\"Orders_GEN\", 1);  END;"},
        {"insert values", [](auto& o) { return o.BuildInsertValuesSql("", "A", "1", ""); },
         " INSERT INTO \"Orders\" ( A ) VALUES ( 1 ) "},
        {"insert default row", [](auto& o) { return o.BuildInsert("", " "); },
         " INSERT INTO \"Orders\" DEFAULT VALUES "},
        {"clear", [](auto& o) { return o.BuildClearTableSql(); }, " DELETE FROM \"Orders\""},
        {"drop named table", [](auto& o) { return o.BuildDropTableSql("Orders"); }, " DROP TABLE \"Orders\""},
        {"drop table generator", [](auto& o) { return o.BuildDropGeneratorSql(); },
         " DROP SEQUENCE \"Orders_GEN\";"},
        {"next key", [](auto& o) { return o.BuildNextAutoIncSql(); },
         "SELECT GEN_ID(\"Orders_GEN\",1) as I, count(*) FROM RDB$DATABASE"},
        {"switch auto-increment off", [](auto& o) { return o.BuildDisableAutoIncSql(); },
         "ALTER TRIGGER \"Orders_ATRG\" INACTIVE"},
        {"table exists", [](auto& o) { return o.BuildTableExistsSql("").right(31); },
         "AND RDB$RELATION_NAME ='Orders'"},
        {"auto-increment column", [](auto& o) { return o.BuildAutoIncFieldSql(); },
         " select TRIM(RDB$FIELD_NAME) as AUTOINCFIELD from RDB$DEPENDENCIES  where RDB$DEPENDED_ON_NAME = "
         "'Orders'  and   RDB$DEPENDENT_NAME = 'Orders_ATRG'; "},
        {"a trigger's text", [](auto& o) {
             // The placeholder is followed by a suffix in the first place and stands alone in the
             // second. The suffix counts as part of the name, so the quotes close after _BU.
             return o.BuildObjectText("T", okTrigger, "CREATE TRIGGER %TABLE_NAME_BU FOR %TABLE_NAME AS BEGIN END");
         },
         "CREATE TRIGGER \"Orders_BU\" FOR \"Orders\" AS BEGIN END"},
    };
    for (const TTextCase& c : cases)
        EXPECT_EQ(c.Build(*ib), U(c.Expected)) << c.What;
    // A name the catalogue gives back is written as it keeps it.
    EXPECT_EQ(ib->BuildDropTriggerSql(SqlIdentifier("Orders_BU")), U(" DROP TRIGGER \"Orders_BU\""));
}

TEST_F(ServerTexts, BuildersWithoutAnAutoIncrementFieldGiveNothing)
{
    // Field 0 is ID, the auto-increment one. The object looks for such a field when it builds, so
    // deleting it afterwards is enough.
    info->Fields.Delete(0);
    // Without the field there is nothing to number, and the answer is an empty text, not an
    // exception.
    EXPECT_EQ(ib->BuildCreateGenerator(1, ""), QString());
    EXPECT_EQ(ib->BuildAutoIncTriggerSql(""), QString());
    EXPECT_EQ(ib->BuildDropGeneratorSql(), QString());
    // A field named by the caller takes the place of the missing one; the trigger and generator
    // names come from the table and do not need the field.
    EXPECT_EQ(ib->BuildAutoIncTriggerSql("ID"),
              " CREATE TRIGGER ORDERS_ATRG  FOR ORDERS  ACTIVE BEFORE INSERT POSITION 0  AS  BEGIN  NEW.ID = "
              "GEN_ID(ORDERS_GEN, 1);  END;");
}

TEST_F(ServerTexts, TableWithoutPrimaryKeyHasNoConstraintSection)
{
    // Index 0 is the primary key. The unique index moves into its place but gives no constraint,
    // since it has a statement of its own.
    info->Indexes.Delete(0);
    const QString text = ib->BuildCreateTableSql();
    // The last column loses its comma along with the constraint: with a primary key the text goes
    // on with ",CONSTRAINT", without one the list has to end in a line break and the bracket.
    EXPECT_TRUE(text.endsWith("\"NOTE\" BLOB SUB_TYPE TEXT  \n) ")) << text.toStdString();
    EXPECT_FALSE(text.contains("CONSTRAINT"));
    // Optional parts of a template stand between comment marks. Neither the marks of a dropped
    // part nor those of a kept one may reach the server.
    EXPECT_FALSE(text.contains("/*") || text.contains("*/"));
    // The current text stays the selected template.
    EXPECT_EQ(ib->SqlText, ib->GetSqlTemplate(1));
}

TEST_F(ServerTexts, OperationMessagesShowTheNames)
{
    // The three messages that a builder leaves in CurrentEM beside the text it returns: progress,
    // its second line, and the words for a failure. An empty string means that the operation has
    // no such message.
    struct TMessageCase {
        TBuild Build;
        const char* Progress;
        const char* Status;
        const char* Error;
    };
    const TTblIndex* pk = Index(0);
    // A message shows the name of the object the operation works on: for the trigger and the
    // generator this is the name derived from the table, ORDERS_ATRG and ORDERS_GEN, and not the
    // table's alone. The quotes around ZZX1 belong to the message; the statement itself has the
    // name bare.
    const TMessageCase cases[] = {
        {[pk](auto& o) { return o.BuildCreatePrimaryKeySql(pk); }, "Модификация таблицы ORDERS",
         "Создание первичного ключа PK_ORDERS", "Ошибка при создании первичного ключа PK_ORDERS для таблицы ORDERS"},
        {[](auto& o) { return o.BuildAutoIncTriggerSql(""); }, "Модификация таблицы ORDERS",
         "Создание триггера  ORDERS_ATRG", "Ошибка при создании триггера ORDERS_ATRG для таблицы ORDERS"},
        {[](auto& o) { return o.BuildCreateGenerator(1, ""); }, "Модификация таблицы ORDERS",
         "Создание генератора ORDERS_GEN", "Ошибка при создании генератора ORDERS_GEN для таблицы ORDERS"},
        {[](auto& o) { return o.BuildDropTableSql("ZZX1"); }, "Удаление таблицы \"ZZX1\"", "",
         "Ошибка при удалении таблицы \"ZZX1\""},
        {[](auto& o) { return o.BuildObjectExistsSql("IX1", okIndex); }, "Проверка наличия индекса ORDERS", "",
         "Ошибка при чтении системной таблицы. Проверка наличия индекса IX1"},
        {[](auto& o) { return o.BuildTableExistsSql(""); }, "Проверка структуры", "",
         "Ошибка при чтении системной таблицы. Проверка наличия таблицы ORDERS"},
        {[](auto& o) { return o.BuildRenameTableSql("NEW_ORDERS"); },
         "Переименование таблицы ORDERS в таблицу NEW_ORDERS", "",
         "Ошибка при переименовании таблицы ORDERS в таблицу NEW_ORDERS"},
        {[](auto& o) { return o.MakeSelectSql("A", "T"); }, "Открытие таблицы T", "", ""},
        {[](auto& o) { return o.BuildInsertToSql("T", "A"); }, "Загрузка данных  в таблицу T запросом", "", ""},
        // Operations without a row show nothing of their own.
        {[](auto& o) { return o.GetFieldTypeSql(*o.TblInfo()->Fields.GetItem(0), "", true); }, "", "", ""},
    };
    for (const TMessageCase& c : cases) {
        // The returned text is dropped. The call matters here for what it does to CurrentEM, which
        // holds the messages of the latest operation and has to be read before the next builder
        // runs.
        c.Build(*ib);
        EXPECT_EQ(ib->CurrentEM.ProgressText, U(c.Progress)) << c.Progress;
        EXPECT_EQ(ib->CurrentEM.ProgressStatus, U(c.Status)) << c.Progress;
        EXPECT_EQ(ib->CurrentEM.ErrorText, U(c.Error)) << c.Progress;
    }
    // The table itself is never changed by a selection.
    EXPECT_EQ(ServerEMTable()[3].ProgressStatus, U("Создание первичного ключа %CONSTRAINT_NAME"));
    // Template 61 has no row in the message table, so selecting it sets the id and leaves the
    // messages empty, with nothing kept from an earlier operation.
    ib->SelectOperation(61);
    EXPECT_EQ(ib->OperationId, 61);
    EXPECT_TRUE(ib->CurrentEM.ProgressText.isEmpty() && ib->CurrentEM.ErrorText.isEmpty());
}

TEST(ServerEMTable, RowsByTemplateId)
{
    const auto& table = ServerEMTable();
    int filled = 0;
    // The table is indexed by template id, so a filled row must carry its own index as TemplateId;
    // a row put in the wrong place would give an operation the messages of another.
    for (int id = 0; id < ServerEMCount; ++id) {
        const TServerEM& row = table[size_t(id)];
        // An empty progress text marks an id without messages. Such a row is skipped, and its
        // TemplateId is not looked at.
        if (row.ProgressText.isEmpty())
            continue;
        ++filled;
        EXPECT_EQ(row.TemplateId, id);
        EXPECT_TRUE(row.ExtraText.isEmpty());
    }
    // The exact count catches a row lost or added by mistake; whoever adds messages for another
    // template has to raise it.
    EXPECT_EQ(filled, 50);
    for (int id : {0, 2, 27, 41, 58, 61, 69})
        EXPECT_TRUE(table[size_t(id)].ProgressText.isEmpty()) << id;
    // These rows are filled but have no words for a failure, so an empty ErrorText does not mean
    // that the row is missing.
    for (int id : {48, 63, 64, 65})
        EXPECT_TRUE(table[size_t(id)].ErrorText.isEmpty()) << id;
    EXPECT_EQ(table[19].ProgressText, U("Проверка структуры"));
    EXPECT_EQ(table[54].ProgressText, U("Проверка наличия  процедуры %OBJECT_NAME"));
}

TEST_F(ServerTexts, NamesOfTheTablesObjects)
{
    struct TNameCase {
        const char* Name;
        int Kind;
        const char* Expected;
    };
    // The name is trimmed, and a blank one becomes the own table's. The kind then decides the
    // suffix: _GEN for the table's generator, _ATRG for the auto-increment trigger, two
    // underscores for the temporary table. The other kinds here add nothing, so " X " as a trigger
    // is X and an update trigger without a name is ORDERS.
    const TNameCase cases[] = {
        {"ORDERS", okTableGenerator, "ORDERS_GEN"}, {"ORDERS", okAutoIncTrigger, "ORDERS_ATRG"},
        {"ORDERS", okTable, "ORDERS"},             {"ORDERS", okTempTable, "ORDERS__"},
        {"  ", okTable, "ORDERS"},                 {"", okTempTable, "ORDERS__"},
        {" X ", okTrigger, "X"},                   {"", okUpdateTrigger, "ORDERS"},
    };
    // The name for a statement and the name for a catalogue query agree here because the results
    // are plain upper case; quotes would be added for a statement alone.
    for (const TNameCase& c : cases) {
        EXPECT_EQ(ib->GetObjectSqlName(U(c.Name), c.Kind), U(c.Expected)) << c.Name << ' ' << c.Kind;
        EXPECT_EQ(ib->GetObjectCatalogName(U(c.Name), c.Kind), U(c.Expected)) << c.Name << ' ' << c.Kind;
    }
    // A quote inside the name is doubled, so that it cannot end the identifier early.
    EXPECT_EQ(ib->QuoteIdentifier("A\"B"), "\"A\"\"B\"");
    // The qualifier is written only when the third argument asks for it. An alias is then put in
    // front as it stands; without one the given table is used in quotes, and without that the own
    // table. A blank alias counts as none, which gives "ORDERS"."ID".
    EXPECT_EQ(ib->GetColumnReference("ID", "", false, ""), "\"ID\"");
    EXPECT_EQ(ib->GetColumnReference("ID", "", true, "MAIN"), "MAIN.\"ID\"");
    EXPECT_EQ(ib->GetColumnReference("ID", "T", true, ""), "\"T\".\"ID\"");
    EXPECT_EQ(ib->GetColumnReference("ID", "", true, " "), "\"ORDERS\".\"ID\"");
    EXPECT_EQ(ib->GetTableReference("", "dbo"), "[dbo].\"ORDERS\"");
    EXPECT_EQ(ib->GetAutoIncFieldName(), "ID");

    // The words are matched in upper case only, so "table" is unknown. PROC is a second spelling
    // of PROCEDURE.
    const std::pair<const char*, int> words[] = {
        {"TABLE", okTable},         {"PROCEDURE", okProcedure}, {"PROC", okProcedure}, {"INDEX", okIndex},
        {"TRIGGER", okTrigger},     {"FUNCTION", okFunction},   {"SEQUENCE", okSequence}, {"VIEW", okView},
        {"TYPE", okType},           {"table", okUnknown},       {"PACKAGE", okUnknown},   {"", okUnknown},
    };
    for (const auto& [word, kind] : words)
        EXPECT_EQ(TServerStoredObject::KindOfTypeWord(word), kind) << word;

    // Every "/*" first, then every "*/" of what is left.
    const std::pair<const char*, const char*> marks[] = {
        {"a/*b*/c/*/d*/", "abc/d"}, {"/*/", "/"}, {"*/*", "*"}, {"/**/", ""}, {"**//", "*/"},
        {"", ""},                   {"no marks * / here", "no marks * / here"},
    };
    for (const auto& [in, out] : marks) {
        // The function changes its argument in place, so it works on a copy and the input remains
        // for the failure message.
        QString text = in;
        TServerStoredObject::RemoveCommentMarkers(text);
        EXPECT_EQ(text, out) << in;
    }
    // A plain name has at most one owner before a dot. Both parts begin with a letter or an
    // underscore and go on with letters, digits, underscores or dollar signs, so "_a$1" passes
    // while "$A", "A." and "A.B.C" do not.
    const std::pair<const char*, bool> names[] = {
        {"A", true},    {"_a$1", true},  {"OWNER.T_1", true}, {"A.B.C", false}, {"1A", false}, {"A.", false},
        {".A", false},  {"", false},     {"A B", false},      {"$A", false},    {"A;", false}, {"A.$", false},
    };
    for (const auto& [name, plain] : names)
        EXPECT_EQ(IsPlainSqlIdentifier(name), plain) << name;
    // Only Latin letters count: a Cyrillic name is a word to Unicode but not a plain SQL name.
    EXPECT_FALSE(IsPlainSqlIdentifier(QString::fromUtf8("Имя")));
}

// ---------------------------------------------------------------- column definitions

namespace {

// A server of its own rows, to reach the rules that InterBase's rows do not.
class TRowsServer : public TServerStoredObject {
public:
    // No description is passed, so the object makes one of its own. The kind is a parameter
    // because the same rows give different texts on different servers.
    explicit TRowsServer(uint8_t kind) : TServerStoredObject(nullptr, true, kind)
    {
        // The order of the rows is part of the test, as the first one that fits a field wins. A
        // negative length is an upper bound: -36 takes fields of up to 36 characters, so SHORTTEXT
        // must come before NVARCHAR, which has the same type and subtype and takes any length. A
        // positive length, like the 5 of NUM, replaces the field's own, and the 3 of DEC does the
        // same for the decimals. The array is static, so it outlives the constructor.
        static const TTypeConversion rows[] = {
            {"VARCHAR2", 1, 4, 136, -36, -1, "GUID", 0, 0},
            {"SHORTTEXT", 1, 1, 33, -36, -1, "SHORT", 0, 0},
            {"NVARCHAR", 1, 1, 33, 0, -1, "VARYING", 1, 0},
            {"DEC", 8, 0, 0, 0, 3, "DEC", 0, 0},
            {"NUM", 2, 0, 12, 5, 0, "N", 0, 0},
        };
        // The count is taken from the array itself, so a new row needs no second change.
        SetTypeMap(rows, int(std::size(rows)));
        DefaultExpressions = {QStringLiteral("CURRENT_DATE"), QStringLiteral("CURRENT_USER")};
    }
    QString GetSqlTemplate(int id) const override
    {
        // Template 2 is the definition of one column. The three optional parts have comment marks
        // of their own, so any of them can drop out without the others; the closing comma stands
        // outside them. Other ids go to the base class.
        return id == 2 ? QStringLiteral("%FIELD_NAME %FIELD_TYPE/* %ADDITIONAL*//* DEFAULT %DEF_VALUE*//* %NULL_TOKEN*/,")
                       : TServerStoredObject::GetSqlTemplate(id);
    }
};

}  // namespace

TEST_F(ServerTexts, ColumnDefinitions)
{
    struct TColumnCase {
        TFieldSpec Field;
        const char* Expected;
    };
    // The subtype decides how a default is written. For an INT column, text that reads as a number
    // stays bare, such as 5 or -1.5e3, while "5,5" or "1) CHECK (1=1" becomes a quoted literal and
    // so cannot add to the statement. NUMERIC(10,2) gets '5' in quotes. The user marker becomes
    // USER, whereas the date and unique markers give no DEFAULT. An auto-increment field ignores
    // its default and is NOT NULL. With no size there are no brackets, even when decimals are
    // given.
    const TColumnCase cases[] = {
        {{"ID", 0, 15, 0, 0, false, "1"}, "\n \"ID\" INT  NOT NULL,"},
        {{"NAME", 1, 33, 20, 0, true}, "\n \"NAME\" VARCHAR(20)  NOT NULL,"},
        {{"NAME", 1, 33, 20}, "\n \"NAME\" VARCHAR(20)  ,"},
        {{"CODE", 1, 0, 5, 0, false, "A"}, "\n \"CODE\" CHAR(5) DEFAULT 'A' ,"},
        {{"N", 1, 34, 10, 0, false, "O'Brien"}, "\n \"N\" CHAR(10) DEFAULT 'O''Brien' ,"},
        {{"SUM", 0, 0, 10, 2, false, "5"}, "\n \"SUM\" NUMERIC(10,2) DEFAULT '5' ,"},
        {{"SUM", 0, 0, 10, 0}, "\n \"SUM\" NUMERIC(10)  ,"},
        {{"SUM", 0, 0, 0, 2}, "\n \"SUM\" NUMERIC  ,"},
        {{"BCD", 0, 16, 12, 4}, "\n \"BCD\" NUMERIC(12,4)  ,"},  // no row of its own: the type's default row
        {{"QTY", 0, 11, 0, 0, false, "5"}, "\n \"QTY\" INT DEFAULT 5 ,"},
        {{"QTY", 0, 11, 0, 0, false, "-1.5e3"}, "\n \"QTY\" INT DEFAULT -1.5e3 ,"},
        {{"QTY", 0, 11, 0, 0, false, "5,5"}, "\n \"QTY\" INT DEFAULT '5,5' ,"},
        {{"QTY", 0, 11, 0, 0, false, "1) CHECK (1=1"}, "\n \"QTY\" INT DEFAULT '1) CHECK (1=1' ,"},
        {{"TS", 4, 130, 0, 0, false, "CURRENT_TIMESTAMP"}, "\n \"TS\" TIMESTAMP DEFAULT CURRENT_TIMESTAMP ,"},
        {{"FLAG", 3, 0, 0, 0, false, "1"}, "\n \"FLAG\" SMALLINT DEFAULT '1' ,"},
        {{"D", 2, 65, 0, 0, false, "\t<дата>\t"}, "\n \"D\" TIMESTAMP  ,"},
        {{"C", 1, 33, 10, 0, false, "\t<дата>\t"}, "\n \"C\" VARCHAR(10)  ,"},
        {{"WHO", 1, 33, 30, 0, false, "\t<пользователь>\t"}, "\n \"WHO\" VARCHAR(30) DEFAULT USER ,"},
        {{"U", 0, 11, 0, 0, false, "\t<уник>\t"}, "\n \"U\" INT  ,"},
        {{"MEMO", 4, 133, 0, 0, false, "a'b"}, "\n \"MEMO\" BLOB SUB_TYPE TEXT DEFAULT 'a''b' ,"},
        {{"A\"B", 1, 33, 5}, "\n \"A\"\"B\" VARCHAR(5)  ,"},
    };
    // The field belongs to a description made for this one case and not to the one ib is bound to,
    // so the ORDERS indexes do not bear on it.
    for (const TColumnCase& c : cases) {
        TTblInfoBase scratch;
        const TTblField* f = AddField(scratch, c.Field);
        EXPECT_EQ(ib->BuildFieldDefinition(*f), U(c.Expected)) << c.Field.Name << ' ' << c.Expected;
    }

    // A key field of the primary index is required even when it allows nulls.
    TTblField* id = info->Fields.GetItem(0);
    // Subtype 11 makes ID an ordinary integer, so NOT NULL can now come from the primary index
    // alone.
    id->SubType = 11;
    EXPECT_EQ(ib->BuildFieldDefinition(*id), "\n \"ID\" INT  NOT NULL,");
    // A deferred default is left out of the column while the field allows nulls.
    ib->DeferredDefaultFields << "sum";
    // The names are compared without regard to case: "sum" defers the default of SUM. It is then
    // set by the separate statement of BuildSetDefaultSql.
    EXPECT_EQ(ib->BuildFieldDefinition(*info->Fields.GetItem(2)), "\n \"SUM\" NUMERIC(10,2)  ,");
}

TEST(ServerColumns, ConversionRowsAndTheirLengths)
{
    // Both objects have the same rows, so any difference between their texts comes from the server
    // kind.
    TRowsServer oracle(skOracle);
    TRowsServer mssql(skMssql);
    TTblInfoBase scratch;
    const TTblField* guid = AddField(scratch, {"G", 4, 136, 36, 0, false, "\t<дата>\t"});
    // For the same row and the same field of 36 characters, one kind writes the length and the
    // other leaves it out.
    EXPECT_EQ(oracle.GetFieldTypeText(*guid), "VARCHAR2(36)");
    EXPECT_EQ(mssql.GetFieldTypeText(*guid), "VARCHAR2");
    TInterbaseStoredObject ib(nullptr, true);
    // The InterBase object uses its own rows, and the field becomes char(36).
    EXPECT_EQ(ib.GetFieldTypeSql(*guid, "X", true), " CAST (NULL AS char(36)) AS \"X\"");
    // This kind adds ROWGUIDCOL and DEFAULT newid() of its own accord. The date marker in the
    // field's default shows in neither of the two definitions.
    EXPECT_EQ(mssql.BuildFieldDefinition(*guid), "\"G\" VARCHAR2 ROWGUIDCOL DEFAULT newid() NULL,");
    EXPECT_EQ(oracle.BuildFieldDefinition(*guid), "\"G\" VARCHAR2(36) NULL,");

    // A row for fields of up to 36 characters passes a longer one on.
    EXPECT_EQ(oracle.GetFieldTypeText(*AddField(scratch, {"T", 1, 33, 36})), "SHORTTEXT");
    // With 40 characters the bound of 36 is passed, and the search goes on to the next row with
    // the same type and subtype.
    TTblField* longText = AddField(scratch, {"T", 1, 33, 40});
    EXPECT_EQ(QString(oracle.FindTypeConversion(*longText).ServerType), "NVARCHAR");
    EXPECT_EQ(oracle.GetFieldTypeText(*longText), "NVARCHAR(40)");
    // Fixed decimals win over the field's; a fixed length over the field's.
    EXPECT_EQ(oracle.GetFieldTypeText(*AddField(scratch, {"D", 0, 0, 9, 1})), "DEC(9,3)");
    // The field's length is 2, the row's fixed length is 5, and the row wins.
    EXPECT_EQ(oracle.GetFieldTypeText(*AddField(scratch, {"S", 0, 12, 2})), "NUM(5)");
    // A date marker on a numeric field gives no DEFAULT, although the required field then has none
    // at all.
    EXPECT_EQ(oracle.BuildFieldDefinition(*AddField(scratch, {"DT", 0, 0, 9, 1, true, "\t<дата>\t"})),
              "\"DT\" DEC(9,3) NOT NULL,");

    // A type with no row at all.
    for (const TFieldSpec& s : {TFieldSpec{"X", 2, 65}, TFieldSpec{"Y", 7, 0}}) {
        // No row has type 2 or type 7, so there is not even a default row of the type to fall back
        // on.
        try {
            // The text is asked for directly and must raise an exception; an empty type would
            // otherwise end up in a column definition.
            oracle.GetFieldTypeText(*AddField(scratch, s));
            FAIL() << s.Name;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), U("Неопределённый для конвертации тип поля"));
        }
    }
}

TEST(ServerColumns, RowOfDefaultsNamesTheFirstFieldNotAutoIncremented)
{
    TRowsServer server(skOracle);
    TTblInfoBase info;
    // SetTblInfo refuses a description of another server kind, so the kind is set before the
    // binding.
    info.ServerType = skOracle;
    AddField(info, {"ID", 0, 15});
    // This object was made to own its description, so it takes a copy. The field added below is
    // not seen until SetTblInfo is called again.
    server.SetTblInfo(&info);
    // The only field is auto-increment and may not be named in the insert, so there is no
    // statement to give.
    EXPECT_EQ(server.BuildInsert("T", ""), QString());
    AddField(info, {"NAME", 1, 33, 10});
    server.SetTblInfo(&info);
    // A row of defaults has to name one column here, where the InterBase object writes DEFAULT
    // VALUES. The follow-up query is joined on after a semicolon.
    EXPECT_EQ(server.BuildInsert("T", "SELECT 1"), " INSERT INTO T ( \"NAME\" ) VALUES ( DEFAULT ) ;SELECT 1");
    EXPECT_EQ(server.CurrentEM.ProgressText, U("Вставка данных  в таблицу T"));
}

// ---------------------------------------------------------------- bad input

TEST_F(ServerTexts, NamesAndValuesThatWouldChangeTheStatementAreRefused)
{
    // True only for an Exception whose message begins as expected. A build that raises nothing and
    // one that raises another message both count as not refused. The start is enough to compare,
    // as the message may go on after it.
    auto refused = [](const std::function<void()>& build, const char* start) {
        try {
            build();
            return false;
        } catch (const Exception& e) {
            return e.Message().startsWith(U(start));
        }
    };
    // The lambdas reach info and ib through this, so they work on the objects that are current
    // when they are called and not on those of the moment the list was made. "$#" is refused
    // inside a value because it parts statements, and "%WHERE" because a placeholder inside a
    // replacement could itself be taken for a part of the template.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"Недопустимое имя таблицы 'ORD ERS'",
         [this] {
             info->TableName = "ORD ERS";
             ib->BuildCreateTableSql(info.get());
         }},
        {"Недопустимое имя таблицы 'X;Y'", [this] { ib->BuildDropTableSql("X;Y"); }},
        {"Недопустимое имя 'A')--' в тексте SQL", [this] { ib->BuildObjectExistsSql("A')--", okTrigger); }},
        {"Недопустимое имя 'IX ON T' в тексте SQL",
         [this] {
             info->Indexes.GetItem(1)->IndexName = "IX ON T";
             ib->BuildCreateIndexSql(info->Indexes.GetItem(1));
         }},
        {"Недопустимое имя 'NAME) --' в тексте SQL",
         [this] {
             // The key fields are a list parted by semicolons and are checked one by one, so the
             // message names the second alone.
             info->Indexes.GetItem(1)->KeyFields = "ID;NAME) --";
             ib->BuildCreateIndexSql(info->Indexes.GetItem(1));
         }},
        {"Недопустимое значение 'x$#DROP TABLE ORDERS'",
         [this] {
             // The default would stand inside quotes, and still the statement separator in it is
             // refused.
             info->Fields.GetItem(1)->DefaultValue = "x$#DROP TABLE ORDERS";
             ib->BuildCreateTableSql();
         }},
        {"Недопустимое значение 'A$#B'",
         [this] {
             // Quoting does not help a column name either: the separator is refused before the
             // name reaches the text.
             info->Fields.GetItem(1)->FieldName = "A$#B";
             ib->BuildCreateTableSql();
         }},
        {"Недопустимое значение '1 $# DROP TABLE T'", [this] { ib->MakeSelectSql("A", "T", "1 $# DROP TABLE T"); }},
        {"Замещающая строка не должна содержать шаблон", [this] { ib->MakeSelectSql("A", "T", "%WHERE"); }},
    };
    for (const auto& [start, build] : cases) {
        // Most cases that change something change the description, so both objects are made anew
        // and no case sees the bad name of an earlier one.
        info = MakeOrdersInfo();
        ib = std::make_unique<TInterbaseStoredObject>(info.get(), false);
        EXPECT_TRUE(refused(build, start)) << start;
    }

    // The own table's name is checked wherever it is written unquoted.
    info = MakeOrdersInfo(QString(), "BAD NAME");
    // Binding to a bad name raises nothing; the refusal comes when a statement is built. A name of
    // mixed case is quoted, but one with a space is refused.
    ib = std::make_unique<TInterbaseStoredObject>(info.get(), false);
    EXPECT_TRUE(refused([this] { ib->BuildCreateGenerator(1, ""); }, "Недопустимое имя таблицы 'BAD NAME'"));
    EXPECT_TRUE(refused([this] { ib->BuildFieldPropertiesSql(); }, "Недопустимое имя таблицы 'BAD NAME'"));
    EXPECT_TRUE(refused([this] { ib->MakeSelectSql("A", ""); }, "Недопустимое имя таблицы 'BAD NAME'"));
    // An owner prefix is a plain name.
    info = MakeOrdersInfo(QString(), "OWNER.ORDERS$1");
    // One dot is allowed, and the dollar sign may stand inside a part, so the whole name is
    // written without quotes.
    ib = std::make_unique<TInterbaseStoredObject>(info.get(), false);
    EXPECT_EQ(ib->BuildClearTableSql(), " DELETE FROM OWNER.ORDERS$1");
}

// ---------------------------------------------------------------- binding and factories

TEST(ServerObject, BindingToADescription)
{
    TTestRecordServices services;
    auto info = MakeOrdersInfo();
    {
        // Without a description the object makes an empty one of its own and gives it its server
        // kind. The checks below pin the values it starts with.
        TInterbaseStoredObject own(nullptr, true);
        ASSERT_NE(own.TblInfo(), nullptr);
        EXPECT_EQ(own.TblInfo()->ServerType, skInterbase);
        EXPECT_TRUE(own.GetTableName().isEmpty());
        EXPECT_TRUE(own.DatabaseAlias.isEmpty());
        EXPECT_TRUE(own.NullToken.isEmpty());
        EXPECT_EQ(own.NotNullToken, "NOT NULL");
        EXPECT_EQ(own.InitErrorMode, 1);
        EXPECT_EQ(own.InitAnswerMode, 0x20);
        EXPECT_EQ(own.InitProgressMode, 0x100);
        EXPECT_EQ(own.TempNamePrefixes[0], "ZZX");
        EXPECT_EQ(own.DefaultExpressions[1], "USER");

        // The object owns its description, so this call copies: the pointer differs from info, and
        // the working table name stays empty.
        own.SetTblInfo(info.get());
        EXPECT_NE(own.TblInfo(), info.get());
        EXPECT_TRUE(own.GetTableName().isEmpty());
        // Six fields remain in the copy after the source has lost one.
        info->Fields.Delete(0);  // the copy is the object's own
        EXPECT_EQ(own.TblInfo()->Fields.Count(), 6);
        // Without a working name the copy's physical name is created.
        EXPECT_TRUE(own.BuildCreateTableSql().startsWith("CREATE TABLE ORDERS ( \n \"ID\" INT  NOT NULL,"));
    }
    // Made with false, the object points to info itself and takes its working name from it.
    TInterbaseStoredObject ref(info.get(), false);
    EXPECT_EQ(ref.TblInfo(), info.get());
    EXPECT_EQ(ref.GetTableName(), "ORDERS");

    try {
        ref.SetTblInfo(nullptr);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), U("Не указан TblInfo"));
    }
    TTblInfoBase other;
    // The kind differs from that of ref, which is what the next call is refused for.
    other.ServerType = skMssql;
    other.TableName = "OTHER";
    try {
        ref.SetTblInfo(&other);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), U("TblInfo относится к другому серверу"));
    }
    // A refused SetTblInfo leaves the earlier binding as it was, the name included; the checks
    // have to come before any change.
    EXPECT_EQ(ref.TblInfo(), info.get());
    EXPECT_EQ(ref.GetTableName(), "ORDERS");
    // While it is built, an object takes what it is given.
    TInterbaseStoredObject built(&other, false);
    // The constructor does not compare the kinds: the same description that SetTblInfo refused is
    // taken here.
    EXPECT_EQ(built.GetTableName(), "OTHER");
}

TEST(ServerObject, FactoriesByDescriptionAndType)
{
    auto info = MakeOrdersInfo();
    // The alias, not the table name, is what the refusal further down shows.
    info->Alias = "ЗАКАЗЫ";
    // The factory passes the second argument on: with false the object is bound to info itself, as
    // the check of TblInfo confirms.
    auto object = CreateStoredObject(info.get(), false);
    EXPECT_NE(dynamic_cast<TInterbaseStoredObject*>(object.get()), nullptr);
    EXPECT_EQ(object->TblInfo(), info.get());
    // The temporary object lives to the end of the full expression, so the pointer got from it can
    // still be compared with null but must not be kept.
    EXPECT_NE(dynamic_cast<TInterbaseStoredObject*>(CreateStoredObjectByType(skInterbase, true, "").get()), nullptr);

    try {
        CreateStoredObject(nullptr, false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), U("Не указан TblInfo, невозможно определить тип сервера БД"));
    }
    // The description is still bound to the object made above; the factory looks at the kind when
    // it is called, and 5 is none it can serve.
    info->ServerType = 5;
    try {
        CreateStoredObject(info.get(), false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), U("База данных таблицы 'ЗАКАЗЫ' не относится к промышленным серверам"));
    }
    try {
        // No description is given here to take an alias from, and the message shows an empty name
        // between its quotes.
        CreateStoredObjectByType(6, false, "");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), U("База данных таблицы '' не относится к промышленным серверам"));
    }
}
