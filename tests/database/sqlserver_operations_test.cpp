// The operations of the MS SQL Server and Oracle server objects against a
// recording connection: which statements they send, in which order, and
// what they make of the canned answers.
#include "TestXTable.h"
#include "database/Depend.h"
#include "database/FieldNames.h"
#include "database/MssqlStoredObject.h"
#include "database/OracleStoredObject.h"

#include "database/AliasMan.h"
#include "platform/db/Database.h"

#include "ServerTestInfo.h"
#include "platform/RecordingSqlDriver.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// A logical database of a driver that reaches the recording connection.
class RecordedServer : public ::testing::Test {
protected:
    // Registers the alias in the default session, opens a database on it and keeps that open for
    // the rest of the test. What the opening sent is moved into ConnectSent, so the log is empty
    // on return and a test's first Sent() holds nothing but its own statements.
    void Connect(const QString& alias, const QString& driver)
    {
        TSession::Default().AddAlias({alias, driver, {QStringLiteral("ODBC DSN=recorded")}});
        auto db = std::make_unique<TDatabase>();
        db->DatabaseName = alias;
        db->AliasName = alias;
        db->Open();
        m_databases.push_back(std::move(db));
        m_aliases << alias;
        ConnectSent = Sent();
    }
    // The databases go first, while the aliases they were opened by still exist. The session and
    // AliasMan() outlive the fixture, so whatever a test put there would otherwise be seen by the
    // next one.
    void TearDown() override
    {
        m_databases.clear();
        for (const QString& alias : m_aliases)
            TSession::Default().DeleteAlias(alias);
        AliasMan().Clear();
    }
    // Statements sent since the last call.
    QStringList Sent()
    {
        // Copying and then clearing makes every call consuming: a second call in a row returns an
        // empty list, so a test that needs the statements more than once keeps them in a local
        // variable.
        QStringList sent = recorder.Log;
        recorder.Log.clear();
        return sent;
    }

    // Members are destroyed in reverse order of declaration, so the services and the recorder
    // outlive the databases below, even if TearDown has not emptied the list.
    TTestRecordServices services;
    TRecordingSqlDriver recorder;
    QStringList ConnectSent;  // by the last connection as it opened

private:
    std::vector<std::unique_ptr<TDatabase>> m_databases;
    QStringList m_aliases;
};

// The shared ORDERS description with its server type replaced. Tests hand its raw pointer to a
// server object, so they hold the result in a variable declared before that object, which is then
// destroyed later.
std::unique_ptr<TTblInfoBase> Orders(uint8_t server, const QString& alias)
{
    auto info = MakeOrdersInfo(alias);
    info->ServerType = server;
    return info;
}

}  // namespace

// The conditions name their columns in double quotes: a connection to MS
// SQL Server reads them as names whatever its data source's setting.
TEST_F(RecordedServer, AConnectionSetsWhatItsServerNeedsForQuotedNames)
{
    // The whole list is compared, so an extra statement at opening fails the test as much as a
    // missing one; for ORACLE nothing at all may be sent.
    const std::pair<const char*, QStringList> cases[] = {{"MSSQL", {"SET QUOTED_IDENTIFIER ON"}}, {"ORACLE", {}}};
    for (const auto& [driver, expected] : cases) {
        Connect(QStringLiteral("DB_") + driver, driver);
        EXPECT_EQ(ConnectSent, expected) << driver;
    }
}

TEST_F(RecordedServer, MssqlDropsIndexesThenKeyOnRequest)
{
    Connect("MSDB", "MSSQL");
    auto info = Orders(skMssql, "MSDB");
    TMssqlStoredObject ms(info.get(), false);
    ms.SetInitModes(0x400);
    // One key row and two plain indexes, whose key columns are null. This answer serves all three
    // DropAllIndexes calls below, as each of them reads the catalogue anew.
    recorder.Answer("from sysindexes", {"NAME", "IsPK", "type"},
                    {{"PK_ORDERS", 1, "K"}, {"IX_A", QVariant(), QVariant()}, {"IX_B", QVariant(), QVariant()}});

    // Three statements: the catalogue query and one drop for each plain index. PK_ORDERS is passed
    // over because the argument is false.
    EXPECT_TRUE(ms.DropAllIndexes(false));
    QStringList sent = Sent();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_TRUE(sent[0].contains("object_id(N'[ORDERS]')"));
    EXPECT_EQ(sent.mid(1), QStringList({"DROP INDEX ORDERS.IX_A", "DROP INDEX ORDERS.IX_B"}));

    EXPECT_TRUE(ms.DropAllIndexes(true));
    sent = Sent();
    // One more than before, for the key. Its statement comes right after the catalogue query, in
    // the place its row has in the answer.
    ASSERT_EQ(sent.size(), 4);
    // The choice between constraint and index is left to the server: one batch looks for the
    // constraint and drops it, or else drops an index of the same name.
    EXPECT_TRUE(sent[1].startsWith("IF Exists(select * from sysobjects where parent_obj = object_id(N'ORDERS')"));
    EXPECT_TRUE(sent[1].contains("ALTER TABLE  ORDERS DROP CONSTRAINT PK_ORDERS  ELSE  DROP INDEX ORDERS.PK_ORDERS"));

    // A drop that fails with no one to ask ends the loop and the answer.
    recorder.Fail("DROP INDEX ORDERS.IX_A");
    EXPECT_FALSE(ms.DropAllIndexes(false));
    // A failing statement is still logged, so IX_A appears here, while the missing IX_B shows that
    // the loop stopped.
    EXPECT_EQ(Sent().mid(1), QStringList({"DROP INDEX ORDERS.IX_A"}));
    // The modes are back to the initial ones afterwards.
    EXPECT_EQ(ms.AnswerMode, ms.InitAnswerMode);
}

TEST_F(RecordedServer, OracleDropsKeyThenItsIndexAndPassesOverKeysUnasked)
{
    Connect("ORADB", "ORACLE");
    auto info = Orders(skOracle, "ORADB");
    TOracleStoredObject ora(info.get(), false, QString());
    ora.SetInitModes(0x400);
    // The three kinds of row: an index behind the primary key (P), a plain one with nulls, and one
    // behind a unique constraint (U).
    recorder.Answer("FROM USER_INDEXES", {"INDEX_NAME", "CONSTRAINT_TYPE", "CONSTRAINT_NAME"},
                    {{"SYS_C001", "P", "PK_ORDERS"}, {"IX_A", QVariant(), QVariant()}, {"IX_U", "U", "UQ_A"}});
    EXPECT_TRUE(ora.DropAllIndexes(false));
    QStringList sent = Sent();
    // The (+) makes this an outer join: without it an index that has no constraint, such as IX_A,
    // would not be in the result.
    EXPECT_TRUE(sent.value(0).contains("WHERE I.TABLE_NAME = 'ORDERS' AND I.INDEX_NAME = C.INDEX_NAME(+)"));
    // Only the P row is left out without the request; IX_U is handled like a plain index although
    // it carries a constraint name.
    EXPECT_EQ(sent.mid(1), QStringList({"DROP INDEX IX_A", "DROP INDEX IX_U"}));

    // The key's own index usually went with it: its failure is not counted.
    recorder.Fail("DROP INDEX SYS_C001");
    EXPECT_TRUE(ora.DropAllIndexes(true));
    // The constraint is dropped by its own name, PK_ORDERS, and the index by another, SYS_C001.
    // After the failure on SYS_C001 the other two drops still follow, unlike the MS SQL Server
    // case above.
    EXPECT_EQ(Sent().mid(1), QStringList({"ALTER TABLE \"ORDERS\" DROP CONSTRAINT PK_ORDERS", "DROP INDEX SYS_C001",
                                          "DROP INDEX IX_A", "DROP INDEX IX_U"}));
}

TEST_F(RecordedServer, OracleRenameMovesSequenceAndTrigger)
{
    Connect("ORADB", "ORACLE");
    auto info = Orders(skOracle, "ORADB");
    TOracleStoredObject ora(info.get(), false, QString());
    ora.SetInitModes(0x400);
    // The patterns are regular expressions, hence the escaped parentheses. These answers say that
    // the table has a sequence and a trigger, and that the sequence's next value is 42.
    recorder.Answer("OBJECT_NAME=upper\\('ORDERS_SEQ'\\) AND OBJECT_TYPE='SEQUENCE'", {"OBJECT_NAME"}, {{"ORDERS_SEQ"}});
    recorder.Answer("OBJECT_NAME='ORDERS_ATRG' AND OBJECT_TYPE='TRIGGER'", {"OBJECT_NAME"}, {{"ORDERS_ATRG"}});
    recorder.Answer("SELECT ORDERS_SEQ.NEXTVAL FROM SYS.DUAL", {"NEXTVAL"}, {{42}});

    EXPECT_TRUE(ora.RenameTable("ORDERS2"));
    const QStringList sent = Sent();
    // The anchor keeps the statements that change something and leaves out the catalogue lookups
    // and the NEXTVAL query.
    const QStringList changes = sent.filter(QRegularExpression("^(DROP|RENAME|CREATE)"));
    // Sequence and trigger are dropped under the old name and made again under names built from
    // the new one. The 42 has to be read before the first drop, as it becomes START WITH and the
    // numbering goes on from there.
    EXPECT_EQ(changes, QStringList({
                           "DROP SEQUENCE ORDERS_SEQ",
                           "DROP TRIGGER \"ORDERS_ATRG\"",
                           "RENAME \"ORDERS\" TO \"ORDERS2\"",
                           "DROP SEQUENCE ORDERS2_SEQ",  // the re-creation drops first, silently
                           "CREATE SEQUENCE ORDERS2_SEQ INCREMENT BY 1 START WITH 42 MINVALUE 1",
                           "CREATE OR REPLACE TRIGGER \"ORDERS2_ATRG\" BEFORE INSERT ON \"ORDERS2\"  REFERENCING OLD "
                           "AS OLD NEW AS NEW FOR EACH ROW BEGIN SELECT ORDERS2_SEQ.NEXTVAL INTO :NEW.ID FROM "
                           "SYS.DUAL; END;",
                       }));
    // The rename takes place on the server; the object itself still answers with the old table
    // name.
    EXPECT_EQ(ora.GetTableName(), "ORDERS");
}

TEST_F(RecordedServer, OracleRenameRefusalsAndAFailedRenamePutsTheSequenceBack)
{
    Connect("ORADB", "ORACLE");
    auto info = Orders(skOracle, "ORADB");
    TOracleStoredObject ora(info.get(), false, QString());
    ora.SetInitModes(0x04 | 0x20 | 0x400);  // silent: refusals answer false
    // First refusal: a table with the new name already exists. The lookup comes before any change,
    // so nothing has to be undone.
    recorder.Answer("OBJECT_NAME='TAKEN' AND OBJECT_TYPE='TABLE'", {"OBJECT_NAME"}, {{"TAKEN"}});
    EXPECT_FALSE(ora.RenameTable("TAKEN"));
    EXPECT_TRUE(Sent().filter(QRegularExpression("^(DROP|RENAME|CREATE)")).isEmpty());

    recorder.Answer("OBJECT_NAME=upper\\('ORDERS_SEQ'\\) AND OBJECT_TYPE='SEQUENCE'", {"OBJECT_NAME"}, {{"ORDERS_SEQ"}});
    // Second refusal: the table name NEW is free, but the sequence would have to become NEW_SEQ,
    // which is taken. This too is found out before ORDERS_SEQ is dropped.
    recorder.Answer("OBJECT_NAME=upper\\('NEW_SEQ'\\) AND OBJECT_TYPE='SEQUENCE'", {"OBJECT_NAME"}, {{"NEW_SEQ"}});
    EXPECT_FALSE(ora.RenameTable("NEW"));
    EXPECT_TRUE(Sent().filter(QRegularExpression("^(DROP|RENAME|CREATE)")).isEmpty());

    recorder.Answer("SELECT ORDERS_SEQ.NEXTVAL FROM SYS.DUAL", {"NEXTVAL"}, {{42}});
    // The anchor limits the failure to the RENAME statement itself, so the sequence is already
    // gone when the error comes.
    recorder.Fail("^RENAME");
    EXPECT_FALSE(ora.RenameTable("ORDERS3"));
    // The sequence returns under its old name, starting with the 42 read before the drop. The
    // second DROP SEQUENCE belongs to the re-creation, which drops first here as well. The trigger
    // lookup has no answer in this test, so no trigger statement appears.
    EXPECT_EQ(Sent().filter(QRegularExpression("^(DROP|RENAME|CREATE)")),
              QStringList({"DROP SEQUENCE ORDERS_SEQ", "RENAME \"ORDERS\" TO \"ORDERS3\"", "DROP SEQUENCE ORDERS_SEQ",
                           "CREATE SEQUENCE ORDERS_SEQ INCREMENT BY 1 START WITH 42 MINVALUE 1"}));
}

TEST_F(RecordedServer, OracleSchemaOwnerComesFromTheLogicalDatabaseAtConstruction)
{
    QTemporaryDir dir;
    const QString ini = dir.path() + "/vevedoro.ini";
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Sections are named after the aliases connected below. The owner in BAD contains a quote on
    // purpose, for the last Oracle check.
    f.write("[ORADB]\nOwnerBase=SCOTT\n[OTHER]\nOwnerBase=BLAKE\n[BAD]\nOwnerBase=A'B\n");
    // Closing writes out the buffered text; LoadFromIni opens the file by its path and could
    // otherwise find it empty.
    f.close();
    AliasMan().LoadFromIni(ini);
    Connect("ORADB", "ORACLE");
    Connect("OTHER", "ORACLE");
    Connect("BAD", "ORACLE");
    Connect("MSDB", "MSSQL");

    auto made = CreateStoredObjectForAlias("ORADB", true, false);
    // A borrowed pointer: made stays the owner and has to live as long as ora is used.
    auto* ora = dynamic_cast<TOracleStoredObject*>(made.get());
    ASSERT_NE(ora, nullptr);
    EXPECT_EQ(ora->SchemaOwner, "SCOTT");
    ora->WorkTableName = "ORDERS";
    EXPECT_TRUE(ora->BuildColumnListSql().contains("WHERE c.owner = 'SCOTT' AND c.table_name = 'ORDERS'"));
    // Bound to another database later, it keeps its owner.
    ora->SetDatabaseName("OTHER");
    EXPECT_EQ(ora->SchemaOwner, "SCOTT");
    // Without an alias at construction the owner stays empty.
    TOracleStoredObject bare(nullptr, false, QString());
    bare.SetDatabaseName("ORADB");
    EXPECT_TRUE(bare.SchemaOwner.isEmpty());
    // An owner that would break the literal is refused.
    TOracleStoredObject bad(nullptr, false, "BAD");
    bad.WorkTableName = "ORDERS";
    // The owner is taken over as it stands and the exception comes only when a statement is built:
    // in a literal, 'A'B' would end after the A.
    EXPECT_EQ(bad.SchemaOwner, "A'B");
    EXPECT_THROW(bad.BuildFieldPropertiesSql(), Exception);

    // The temporary object lives until the end of this statement, long enough for the cast and the
    // comparison.
    EXPECT_NE(dynamic_cast<TMssqlStoredObject*>(CreateStoredObjectForAlias("MSDB", true, false).get()), nullptr);
}

// ---------------------------------------------------------------- dependencies

namespace {

TStoredObjectEntry Entry(const QString& text, const QString& create)
{
    return {text, create, -1};
}

QStringList Texts(const std::vector<TStoredObjectEntry>& list)
{
    QStringList texts;
    for (const TStoredObjectEntry& e : list)
        texts << e.Text;
    return texts;
}

}  // namespace

TEST(Depend, CyclesAndWeights)
{
    // Builds an item from its name and the names it refers to; the temporary pointer passes
    // straight into Add.
    auto item = [](const char* name, QStringList refs) {
        auto i = std::make_unique<TDependItem>(name);
        i->Refs = refs;
        return i;
    };
    TDepend chain;
    chain.Add(item("A", {"B"}));
    chain.Add(item("B", {"C"}));  // C is no item
    ASSERT_TRUE(chain.Order());
    // A reference to a name that is no item adds no weight: B gets 0, and A, which refers to B,
    // gets 1. The lower weight comes first, so the order of adding is reversed.
    ASSERT_EQ(chain.Ordered.size(), 2u);
    EXPECT_EQ(chain.Ordered[0]->GetName(), "B");
    EXPECT_EQ(chain.Ordered[0]->Weight, 0);
    EXPECT_EQ(chain.Ordered[1]->Weight, 1);

    TDepend mutual;
    mutual.Add(item("A", {"B"}));
    mutual.Add(item("B", {"A"}));
    EXPECT_FALSE(mutual.Order());
    // With a cycle there is no partial result: Ordered stays empty.
    EXPECT_TRUE(mutual.Ordered.empty());

    TDepend self;
    self.Add(item("A", {"A"}));
    // CheckCycles can be called without Order. An item referring to itself already counts as a
    // cycle, with start and end both at item 0.
    EXPECT_FALSE(self.CheckCycles());
    EXPECT_EQ(self.CycleStart, 0);
    EXPECT_EQ(self.CycleEnd, 0);

    // Items referring to nothing keep their places, before the others.
    TDepend free;
    free.Add(item("X", {}));
    free.Add(item("Y", {}));
    free.Add(item("Z", {"X"}));
    ASSERT_TRUE(free.Order());
    EXPECT_EQ(free.Ordered[0]->GetName(), "X");
    EXPECT_EQ(free.Ordered[1]->GetName(), "Y");
    EXPECT_EQ(free.Ordered[2]->GetName(), "Z");
}

TEST_F(RecordedServer, OracleOrdersDependentTypesFirst)
{
    Connect("ORADB", "ORACLE");
    TOracleStoredObject ora(nullptr, false, "ORADB");
    // A is a table of B, and B holds a C. The procedure and the entry without a create text are
    // there to show what happens to entries that are no types.
    std::vector<TStoredObjectEntry> list = {
        Entry("proc", "CREATE PROCEDURE P AS BEGIN NULL; END;"),
        Entry("c", "CREATE TYPE C AS OBJECT (X NUMBER)"),
        Entry("b", "create or replace type b as object (y c)"),
        Entry("a", "CREATE TYPE A AS TABLE OF B"),
        Entry("plain", ""),
    };
    // The letter case of the rows differs from that of the entries on purpose: names have to match
    // regardless of case.
    recorder.Answer("FROM USER_DEPENDENCIES", {"NAME", "REFERENCED_NAME", "REFERENCED_TYPE"},
                    {{"a", "B", "TYPE"}, {"B", "c", "TYPE"}});
    EXPECT_TRUE(ora.OrderDependentTypes(list));
    // The two types that refer to another one move to the front, a ahead of the b it refers to.
    // The type c refers to nothing and keeps its place between proc and plain.
    EXPECT_EQ(Texts(list), QStringList({"a", "b", "proc", "c", "plain"}));
    const QStringList sent = Sent();
    ASSERT_EQ(sent.size(), 1);
    // The three types are asked for in one query, in capitals and in list order; proc and plain
    // are not in it.
    EXPECT_EQ(sent[0], "SELECT NAME, REFERENCED_NAME,REFERENCED_TYPE\nFROM USER_DEPENDENCIES\nWHERE "
                       "REFERENCED_TYPE='TYPE' and NAME IN ('C',\n'B',\n'A')\n\n");

    // A cycle leaves the list as it was, and the answer is still true.
    recorder.Answer("NAME IN \\('X',\n'Y'\\)", {"NAME", "REFERENCED_NAME", "REFERENCED_TYPE"},
                {{"X", "Y", "TYPE"}, {"Y", "X", "TYPE"}});
    std::vector<TStoredObjectEntry> cycle = {Entry("x", "CREATE TYPE X AS OBJECT (A Y)"),
                                             Entry("y", "CREATE TYPE Y AS OBJECT (B X)")};
    EXPECT_TRUE(ora.OrderDependentTypes(cycle));
    EXPECT_EQ(Texts(cycle), QStringList({"x", "y"}));
    EXPECT_EQ(Sent().size(), 1);

    // No type in the batch: no query at all.
    std::vector<TStoredObjectEntry> none = {Entry("p", "CREATE PROCEDURE P AS BEGIN NULL; END;")};
    EXPECT_TRUE(ora.OrderDependentTypes(none));
    EXPECT_TRUE(Sent().isEmpty());

    // The other servers keep no such order.
    TMssqlStoredObject ms(nullptr, false);
    // True above also covers a list left unchanged, so false is what tells a caller that this
    // server does no ordering.
    EXPECT_FALSE(ms.OrderDependentTypes(list));
}

TEST_F(RecordedServer, OracleRecompilesInPassesAndReportsWhatStaysInvalid)
{
    Connect("ORADB", "ORACLE");
    TOracleStoredObject ora(nullptr, false, "ORADB");
    QStringList report;
    ora.RecompileInvalidObjects(report);
    EXPECT_TRUE(report.isEmpty());
    // With no canned answer the catalogue query yields no rows, and the report is left empty.
    EXPECT_EQ(Sent().size(), 1);  // one pass, nothing to compile

    // The canned catalogue names the same two objects however often it is asked, as if compiling
    // never helped. The $ is escaped because it is an anchor in a regular expression.
    recorder.Answer("from user_objects where OBJECT_NAME NOT LIKE 'BIN\\$%'", {"OBJECT_NAME", "OBJECT_TYPE"},
                    {{"PKG", "PACKAGE BODY"}, {"V_X", "VIEW"}});
    recorder.Fail("^ALTER VIEW");
    ora.RecompileInvalidObjects(report);
    // The report goes by the catalogue, not by the outcome of the statements: PKG compiled without
    // an error and is still listed. All names share one line.
    EXPECT_EQ(report, QStringList({"Невалидные объекты: PKG, V_X"}));
    const QStringList sent = Sent();
    // Two passes over both objects. The failing ALTER VIEW neither ends a pass nor keeps the
    // second one from trying the view again.
    EXPECT_EQ(sent.filter("COMPILE"),
              QStringList({"ALTER PACKAGE BODY \"PKG\" COMPILE", "ALTER VIEW \"V_X\" COMPILE",
                           "ALTER PACKAGE BODY \"PKG\" COMPILE", "ALTER VIEW \"V_X\" COMPILE"}));
}

TEST_F(RecordedServer, OracleValidityOfACreatedObject)
{
    Connect("ORADB", "ORACLE");
    TOracleStoredObject ora(nullptr, false, "ORADB");
    // Valid needs an object that exists and none that is invalid. The row with 0 and 0 shows that
    // a zero count of invalid ones is not enough.
    struct TCase {
        const char* Answer;  // count of objects, count of invalid ones
        int Count, Invalid;
        bool Valid;
    } cases[] = {
        {"valid", 1, 0, true},
        {"invalid", 1, 1, false},
        {"missing", 0, 0, false},  // an object that is not there is not valid
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Answer);
        // The same pattern gets a different answer in each round, so the one from the round before
        // is removed first.
        recorder.Clear();
        recorder.Answer("from user_objects", {"CNT", "INVALID"}, {{c.Count, c.Invalid}});
        EXPECT_EQ(ora.IsObjectValid("create or replace procedure scott.p_calc as begin null; end;"), c.Valid);
        const QStringList sent = Sent();
        ASSERT_EQ(sent.size(), 1);
        // The name goes bound, in the catalogue's capitals and without its owner.
        EXPECT_TRUE(sent[0].contains("OBJECT_NAME='P_CALC' AND uo.OBJECT_TYPE='PROCEDURE'")) << sent[0].toStdString();
    }
}

TEST_F(RecordedServer, FieldNamesOfAnMssqlTableComeFromItsServerObject)
{
    Connect("MSNAMES", "MSSQL");
    recorder.Answer("FROM syscolumns", {"name"}, {{"ID"}, {"NAME"}});
    // The old entry shows that the list is replaced and not appended to.
    QStringList names{"stale"};
    GetTableColumnNames("MSNAMES", "ORDERS", names, false);
    EXPECT_EQ(names, QStringList({"ID", "NAME"}));
    const QStringList sent = Sent();
    ASSERT_FALSE(sent.isEmpty());
    // Only the last statement is looked at, so others may come before the column query.
    EXPECT_TRUE(sent.last().contains("object_id('ORDERS')")) << sent.last().toStdString();

    // With the kind skipped the table's own columns are read by a query.
    recorder.Answer("SELECT \\* FROM ORDERS", {"ID", "NAME", "SUM"}, {});
    // The answer has no rows: the names come from the columns of the result, so an empty table
    // gives them too. SUM, missing from the first answer, shows which source was read.
    GetTableColumnNames("MSNAMES", "ORDERS", names, true);
    EXPECT_EQ(names, QStringList({"ID", "NAME", "SUM"}));
    EXPECT_THROW(GetTableColumnNames("MSNAMES", "ORDERS; DROP TABLE X", names, true), Exception);
}
