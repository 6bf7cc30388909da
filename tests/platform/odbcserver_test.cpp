// A server reached through ODBC (as MS SQL Server and Oracle are), here a
// PostgreSQL server of the test's own through Debian's psqlODBC: the
// connection's calls on its own thread, and the server stopped (SIGSTOP)
// under each kind of call, killed and started again, and busy longer than
// the limit while it answers. Each stall runs in a child of its own with a
// bound on its time: the test program never waits on the stopped server,
// which is let go on after the child whatever it did.
#include "PgServer.h"

#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/ServerLane.h"

#include <QRegularExpression>

#include <gtest/gtest.h>


namespace {

using namespace pgserver;
using ServerLane::TCallKind;

constexpr char kCaseVariable[] = "TALVEK_ODBC_STALL_CASE";
const QString kChildCase = QStringLiteral("OdbcServerStalledChild_.DISABLED_Runs");

const QString kDatabase = QStringLiteral("PGSRV");
const QString kEngineAlias = QStringLiteral("PGSRV_ENGINE");

QString NotAnswering(TCallKind kind) { return ServerLane::NotAnsweringText(kDatabase, kind); }

// What the user reads of a server's trouble, the database's name aside,
// holds no Latin letter: none of the driver's English.
bool RussianOnly(const QString& words)
{
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    return !QString(words).remove(kDatabase).contains(latin);
}

// The logical database PGSRV on the server, with the goods table.
class OdbcDatabase {
public:
    explicit OdbcDatabase(const TPgServer& server)
    {
        TSession::Default().AddAlias(server.Alias(kEngineAlias));
        Db.DatabaseName = kDatabase;
        Db.AliasName = kEngineAlias;
    }
    ~OdbcDatabase()
    {
        try {
            Db.Close();
        } catch (const std::exception&) {
        }
        TSession::Default().DeleteAlias(kEngineAlias);
    }
    void MakeGoods()
    {
        Db.Open();
        Db.Execute(QStringLiteral("DROP TABLE IF EXISTS GOODS"));
        Db.Execute(QStringLiteral("CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), QTY INTEGER)"));
        Db.Execute(QStringLiteral("INSERT INTO GOODS VALUES (1, 'Болт', 10)"));
        Db.Execute(QStringLiteral("INSERT INTO GOODS VALUES (2, 'Гайка', 20)"));
    }
    static QVariant Scalar(const QString& sql)
    {
        TQuery q;
        q.DatabaseName = kDatabase;
        q.SetSQL(sql);
        q.Open();
        return q.Eof() ? QVariant() : q.Fields(0)->Value();
    }
    static int Update(const QString& sql, const QString& name)
    {
        TQuery q;
        q.DatabaseName = kDatabase;
        q.SetSQL(sql);
        q.ParamByName(QStringLiteral("NAME"))->SetValue(name);
        q.ExecSQL();
        return q.RowsAffected();
    }

    TDatabase Db;
};

class OdbcServer_ : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TSuiteServer::Start(); }
    static void TearDownTestSuite() { TSuiteServer::Stop(); }
    void SetUp() override { REQUIRE_PG_SERVER(); }
    static TPgServer& Server() { return *TSuiteServer::Get(); }
};

TEST_F(OdbcServer_, ReadsWritesAndEndsTransactionsThroughTheDriver)
{
    OdbcDatabase pg(Server());
    pg.MakeGoods();
    EXPECT_TRUE(pg.Db.Connected());
    // A read with a parameter, Cyrillic both ways.
    TQuery q;
    q.DatabaseName = kDatabase;
    q.SetSQL(QStringLiteral("SELECT ID, NAME, QTY FROM GOODS WHERE NAME <> :NAME ORDER BY ID"));
    q.ParamByName(QStringLiteral("NAME"))->SetValue(QStringLiteral("Гайка"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("Болт"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("qty"))->AsInteger(), 10);
    q.Close();
    // A write outside a transaction is there at once; one in a transaction
    // only once it is committed, and a rolled back one never.
    EXPECT_EQ(OdbcDatabase::Update(QStringLiteral("UPDATE GOODS SET NAME = :NAME WHERE ID = 1"), QStringLiteral("Шуруп")), 1);
    EXPECT_EQ(OdbcDatabase::Scalar(QStringLiteral("SELECT NAME FROM GOODS WHERE ID = 1")).toString(), "Шуруп");
    pg.Db.StartTransaction();
    EXPECT_EQ(OdbcDatabase::Update(QStringLiteral("UPDATE GOODS SET NAME = :NAME WHERE ID = 2"), QStringLiteral("Винт")), 1);
    pg.Db.Rollback();
    EXPECT_EQ(OdbcDatabase::Scalar(QStringLiteral("SELECT NAME FROM GOODS WHERE ID = 2")).toString(), "Гайка");
    pg.Db.StartTransaction();
    EXPECT_EQ(pg.Db.Execute(QStringLiteral("UPDATE GOODS SET QTY = QTY + 1")), 2);
    pg.Db.Commit();
    EXPECT_EQ(OdbcDatabase::Scalar(QStringLiteral("SELECT SUM(QTY) FROM GOODS")).toInt(), 32);
    // The engine's refusal comes back as an error of the call, and the
    // connection goes on.
    try {
        pg.Db.Execute(QStringLiteral("INSERT INTO GOODS VALUES (1, 'Болт', 1)"));
        ADD_FAILURE() << "a second row of the same key";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Kind(), TDbErrorKind::ServerNotAnswering) << e.what();
        EXPECT_FALSE(BreaksConnection(e.Kind())) << e.what();
    }
    EXPECT_TRUE(pg.Db.Connected());
    EXPECT_EQ(OdbcDatabase::Scalar(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toInt(), 2);
}

TEST_F(OdbcServer_, ARefusedLogonIsToldInRussianNamingTheDatabase)
{
    TDbAlias alias = Server().Alias(kEngineAlias);
    SetParamValue(alias.Params, QStringLiteral("PASSWORD"), QStringLiteral("not-the-password"));
    TSession::Default().AddAlias(alias);
    TDatabase db;
    db.DatabaseName = kDatabase;
    db.AliasName = kEngineAlias;
    try {
        db.Open();
        ADD_FAILURE() << "a logon with a wrong password";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Kind(), TDbErrorKind::ConnectFailed) << e.what();
        EXPECT_EQ(e.Message().section(u'\n', 0, 0), QStringLiteral("Не удалось подключиться к базе данных PGSRV"));
        EXPECT_EQ(e.Database(), kDatabase);
    }
    EXPECT_FALSE(db.Connected());
    TSession::Default().DeleteAlias(kEngineAlias);
}

// The stalls, each in a child of its own.
class OdbcServerStalled_ : public OdbcServer_ {
protected:
    void RunChild(const char* scenario)
    {
        RunStallChild(Server(), kChildCase, kCaseVariable, scenario, QStringLiteral("STALL-CASE-DONE"));
        // A server killed and started again by the child has the same port.
        QString error;
        if (QString(scenario) == u"restart")
            EXPECT_TRUE(Server().Start(&error)) << error.toStdString();
    }
};

TEST_F(OdbcServerStalled_, UnderARead) { RunChild("read"); }
TEST_F(OdbcServerStalled_, UnderAWrite) { RunChild("write"); }
TEST_F(OdbcServerStalled_, UnderACommit) { RunChild("commit"); }
TEST_F(OdbcServerStalled_, UnderALogon) { RunChild("logon"); }
TEST_F(OdbcServerStalled_, KilledAndStartedAgain) { RunChild("restart"); }
// A server that answers keeps a call going past the stop limit.
TEST_F(OdbcServerStalled_, AnsweringKeepsALongCallGoing) { RunChild("busy"); }

class OdbcServerStalledChild_ : public ::testing::Test {
protected:
    void SetUp() override
    {
        Scenario = qEnvironmentVariable(kCaseVariable);
        if (Scenario.isEmpty())
            GTEST_SKIP() << "run by OdbcServerStalled_ in a child of its own";
        Server = TPgServer::HandedOn();
    }
    [[noreturn]] void End() { EndChild(HasFailure(), "STALL-CASE"); }
    // The call fails with the words that the server does not answer.
    template <class F>
    void ExpectNotAnswering(F call, TCallKind kind)
    {
        try {
            call();
            ADD_FAILURE() << "the call went through on a stopped server";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Kind(), TDbErrorKind::ServerNotAnswering) << e.what();
            EXPECT_EQ(e.Message(), NotAnswering(kind));
            EXPECT_EQ(ServerTroubleWords(e), NotAnswering(kind));
            EXPECT_EQ(e.Database(), kDatabase);
        }
        UserReadTheError();
    }
    // Once the server goes on, the row's lock says the stopped
    // connection's transaction is over: this write waits for it.
    static void WaitForTheStoppedTransaction(OdbcDatabase& pg)
    {
        EXPECT_EQ(pg.Db.Execute(QStringLiteral("UPDATE GOODS SET QTY = QTY + 1 WHERE ID = 1")), 1);
    }

    QString Scenario;
    std::unique_ptr<TPgServer> Server;
};

TEST_F(OdbcServerStalledChild_, DISABLED_Runs)
{
    OdbcDatabase pg(*Server);
    pg.MakeGoods();
    // The server is taken as stopped after two seconds unanswered; a busy
    // one answers the question well within that.
    ServerLane::TLimitsScope limits(50, Scenario == u"busy" ? 4000 : 2000);
    if (Scenario == u"read") {
        TQuery q;
        q.DatabaseName = kDatabase;
        q.SetSQL(QStringLiteral("SELECT NAME FROM GOODS ORDER BY ID"));
        Server->Pause();
        ExpectNotAnswering([&] { q.Open(); }, TCallKind::Read);
        EXPECT_FALSE(pg.Db.Connected()) << "the connection is known broken at once";
        // The server goes on: the next read connects again.
        Server->Continue();
        q.Open();
        EXPECT_EQ(q.RecordCount(), 2);
        EXPECT_TRUE(pg.Db.Connected());
    } else if (Scenario == u"write") {
        pg.Db.StartTransaction();
        Server->Pause();
        ExpectNotAnswering(
            [&] { OdbcDatabase::Update(QStringLiteral("UPDATE GOODS SET NAME = :NAME WHERE ID = 1"), QStringLiteral("Шуруп")); },
            TCallKind::Write);
        Server->Continue();
        // The transaction went with the connection: said once, then the
        // next use connects again.
        try {
            pg.Db.StartTransaction();
            ADD_FAILURE() << "the lost transaction was not told";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Kind(), TDbErrorKind::TransactionLost) << e.what();
            EXPECT_TRUE(RussianOnly(ServerTroubleWords(e))) << e.what();
        }
        WaitForTheStoppedTransaction(pg);
        // Told not written, and not written.
        EXPECT_EQ(OdbcDatabase::Scalar(QStringLiteral("SELECT NAME FROM GOODS WHERE ID = 1")).toString(), "Болт");
    } else if (Scenario == u"commit") {
        pg.Db.StartTransaction();
        EXPECT_EQ(OdbcDatabase::Update(QStringLiteral("UPDATE GOODS SET NAME = :NAME WHERE ID = 1"), QStringLiteral("Шуруп")), 1);
        Server->Pause();
        ExpectNotAnswering([&] { pg.Db.Commit(); }, TCallKind::Commit);
        // The commit was sent: its outcome is not known, and the user is
        // not told it was not written.
        EXPECT_FALSE(NotAnswering(TCallKind::Commit).contains(QStringLiteral("не записаны")));
        EXPECT_FALSE(pg.Db.InTransaction());
        Server->Continue();
        // The server went on with the commit it had: the change is there.
        WaitForTheStoppedTransaction(pg);
        EXPECT_EQ(OdbcDatabase::Scalar(QStringLiteral("SELECT NAME FROM GOODS WHERE ID = 1")).toString(), "Шуруп");
    } else if (Scenario == u"logon") {
        pg.Db.Close();
        Server->Pause();
        ExpectNotAnswering([&] { pg.Db.Open(); }, TCallKind::Attach);
        EXPECT_FALSE(pg.Db.Connected());
        Server->Continue();
        pg.Db.Open();
        EXPECT_EQ(OdbcDatabase::Scalar(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toInt(), 2);
    } else if (Scenario == u"restart") {
        TQuery q;
        q.DatabaseName = kDatabase;
        q.SetSQL(QStringLiteral("SELECT NAME FROM GOODS ORDER BY ID"));
        q.Open();
        q.Close();
        pg.Db.StartTransaction();
        EXPECT_EQ(OdbcDatabase::Update(QStringLiteral("UPDATE GOODS SET NAME = :NAME WHERE ID = 1"), QStringLiteral("Шуруп")), 1);
        Server->Kill();
        QString error;
        ASSERT_TRUE(Server->Start(&error)) << error.toStdString();
        // The held transaction's next statement finds the connection lost;
        // the next use says the transaction went with it; the one after
        // that works on a new connection. The words are Russian, the
        // database named, the driver's English only in the details.
        try {
            OdbcDatabase::Update(QStringLiteral("UPDATE GOODS SET NAME = :NAME WHERE ID = 2"), QStringLiteral("Винт"));
            ADD_FAILURE() << "a write on a connection whose server was killed";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Kind(), TDbErrorKind::ConnectionLost) << e.what();
            EXPECT_EQ(ServerTroubleWords(e), QStringLiteral("Соединение с сервером потеряно. База данных: PGSRV."));
        }
        EXPECT_FALSE(pg.Db.Connected());
        try {
            pg.Db.Commit();
            ADD_FAILURE() << "the commit of a lost transaction";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(RussianOnly(ServerTroubleWords(e))) << e.what();
            EXPECT_FALSE(ServerTroubleWords(e).isEmpty()) << e.what();
        }
        // A read alone connects again without a word.
        q.Open();
        EXPECT_EQ(q.RecordCount(), 2);
        EXPECT_EQ(q.Fields(0)->AsString(), "Болт") << "the killed server's transaction is gone";
        q.Close();
        pg.Db.StartTransaction();
        EXPECT_EQ(OdbcDatabase::Update(QStringLiteral("UPDATE GOODS SET NAME = :NAME WHERE ID = 2"), QStringLiteral("Винт")), 1);
        pg.Db.Commit();
        EXPECT_EQ(OdbcDatabase::Scalar(QStringLiteral("SELECT NAME FROM GOODS WHERE ID = 2")).toString(), "Винт");
        // A server that is down refuses the logon in the program's words.
        pg.Db.Close();
        Server->Kill();
        try {
            pg.Db.Open();
            ADD_FAILURE() << "a logon to a server that is down";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message().section(u'\n', 0, 0), QStringLiteral("Не удалось подключиться к базе данных PGSRV"));
        }
    } else if (Scenario == u"busy") {
        // The server works on one statement past the stop limit, answering
        // every question whether it lives meanwhile.
        EXPECT_EQ(OdbcDatabase::Scalar(QStringLiteral("SELECT COUNT(*) FROM GOODS, pg_sleep(6)")).toInt(), 2);
        EXPECT_TRUE(pg.Db.Connected());
    } else {
        ADD_FAILURE() << "no case " << Scenario.toStdString();
    }
    End();
}

}  // namespace
