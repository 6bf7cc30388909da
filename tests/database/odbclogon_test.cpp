// The logon to a logical database on a server reached through ODBC, as MS
// SQL Server and Oracle are (a PostgreSQL server of the test's own through
// Debian's psqlODBC), and what its user reads when the server refuses him,
// does not answer, or is killed and started again under his transaction:
// the program's Russian words naming the database, the driver's English
// only in the details.
#include "AliasTestUtil.h"
#include "CfgTablesFixture.h"
#include "ChildAnswer.h"

#include "../platform/FbTestDatabase.h"
#include "../platform/PgServer.h"

#include "database/ServerError.h"
#include "platform/db/ServerLane.h"

#include <QRegularExpression>


namespace {

using namespace pgserver;

constexpr char kCaseVariable[] = "TALVEK_ODBC_LOGON_CASE";

// The words before the details hold no Latin letter, the database's and
// its alias's names aside.
bool MainTextRussian(const QString& shown)
{
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    return !shown.section(QStringLiteral("\n\nДетали:"), 0, 0)
                .remove(QStringLiteral("PGSRV_ENGINE"))
                .remove(QStringLiteral("PGSRV"))
                .contains(latin);
}

class OdbcLogon_ : public AliasFixture {
protected:
    static void SetUpTestSuite() { TSuiteServer::Start(); }
    static void TearDownTestSuite() { TSuiteServer::Stop(); }
    void SetUp() override
    {
        const bool child = !qEnvironmentVariableIsEmpty(kCaseVariable);
        if (!child)
            REQUIRE_PG_SERVER();
        AliasFixture::SetUp();
        m_handed = child ? TPgServer::HandedOn() : nullptr;
        Server = child ? m_handed.get() : TSuiteServer::Get();
        AddEngineAlias("PGSRV_ENGINE", "POSTGRESQL",
                       {"ODBC DSN=" + Server->DataSource(), "USER NAME=" + Server->User});
        WriteIni("[PGSRV]\nBdeAlias=PGSRV_ENGINE\nLP=1\nLogin=" + Server->User + "\n");
        AliasMan().LoadFromIni(IniPath());
        GivePassword(Server->Password);
    }
    void TearDown() override
    {
        if (!Server)
            return;
        AliasMan().Clear();
        TSession::Default().SetLoginDialog(m_savedLogin);
        AliasFixture::TearDown();
    }
    // What the user types in the login dialog.
    void GivePassword(const QString& password)
    {
        const QString user = Server->User;
        TLoginDialog saved =
            TSession::Default().SetLoginDialog([this, user, password](const QString&, QString& u, QString& p) {
                ++Logons;
                u = user;
                p = password;
                return true;
            });
        if (!m_loginSaved)
            m_savedLogin = std::move(saved);
        m_loginSaved = true;
    }
    bool LogOn() { return ConnectAlias(QStringLiteral("PGSRV"), true, true); }
    TDatabase& Main() { return *Info("PGSRV").Database; }

    TPgServer* Server = nullptr;
    TBoxRecorder Boxes;
    // No table catalogue: the driver's name is the server's kind.
    TTestDbmsCatalog Catalog{nullptr};
    int Logons = 0;

private:
    std::unique_ptr<TPgServer> m_handed;
    TLoginDialog m_savedLogin;
    bool m_loginSaved = false;
};

TEST_F(OdbcLogon_, TheLogonTakesTheRightPasswordAndRefusesAWrongOne)
{
    GivePassword(Server->Password + "x");
    EXPECT_FALSE(LogOn());
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    const QString shown = Boxes.Boxes[0].text;
    EXPECT_TRUE(shown.startsWith("Не установить связь с 'PGSRV_ENGINE'\nНе удалось подключиться к базе данных."
                                 "\n\nДетали:\n"))
        << shown.toStdString();
    EXPECT_TRUE(MainTextRussian(shown)) << shown.toStdString();
    EXPECT_FALSE(shown.contains(Server->Password)) << "the password is never shown";
    EXPECT_FALSE(Main().Connected());
    Boxes.Boxes.clear();
    GivePassword(Server->Password);
    EXPECT_TRUE(LogOn());
    EXPECT_TRUE(Boxes.Boxes.empty()) << Boxes.Boxes.front().text.toStdString();
    EXPECT_TRUE(Main().Connected());
}

// The server killed and started again under the user's transaction: its
// next statement is told lost, its commit that the transaction went with
// the connection, and the next transaction works on a new connection
// without a new logon.
TEST_F(OdbcLogon_, TheLogicalDatabaseAfterTheServerWasKilledAndStartedAgain)
{
    ASSERT_TRUE(LogOn());
    Main().Execute("DROP TABLE IF EXISTS GOODS");
    Main().Execute("CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))");
    Main().Execute("INSERT INTO GOODS VALUES (1, 'Болт')");
    const int logons = Logons;
    Main().StartTransaction();
    EXPECT_EQ(Main().Execute("UPDATE GOODS SET NAME = 'Шуруп' WHERE ID = 1"), 1);
    Server->Kill();
    QString error;
    ASSERT_TRUE(Server->Start(&error)) << error.toStdString();
    const struct {
        const char* Step;
        std::function<void()> Call;
        QString Words;
    } steps[] = {
        {"a statement", [&] { Main().Execute("UPDATE GOODS SET NAME = 'Винт' WHERE ID = 1"); },
         QStringLiteral("Соединение с сервером потеряно. База данных: PGSRV.")},
        {"the commit", [&] { Main().Commit(); },
         QStringLiteral("Соединение с сервером было потеряно: транзакция не завершена, её изменения не записаны. "
                        "База данных: PGSRV.")},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Step);
        try {
            s.Call();
            ADD_FAILURE() << "went through";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(EngineErrorUserText(e), s.Words) << e.what();
        }
    }
    Main().StartTransaction();
    EXPECT_EQ(Main().Execute("UPDATE GOODS SET NAME = 'Винт' WHERE ID = 1"), 1);
    Main().Commit();
    EXPECT_EQ(DatabaseScalar("PGSRV", "SELECT NAME FROM GOODS WHERE ID = 1").toString(), "Винт");
    EXPECT_EQ(Logons, logons) << "the logon the user gave is taken again; nothing is asked";
}

// The logon to a stopped server: given up at the limit, in a child with a
// bound on its time, told in the words that the server does not answer.
TEST_F(OdbcLogon_, ToAStoppedServerIsGivenUpAndTold)
{
    RunStallChild(*Server, QStringLiteral("OdbcLogon_.DISABLED_ToAStoppedServerInAChild"), kCaseVariable, "logon",
                  QStringLiteral("LOGON-CASE-DONE"));
}

TEST_F(OdbcLogon_, DISABLED_ToAStoppedServerInAChild)
{
    ServerLane::TLimitsScope limits(50, 2000);
    Server->Pause();
    EXPECT_FALSE(LogOn());
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    const QString shown = Boxes.Boxes[0].text;
    EXPECT_TRUE(shown.contains(ServerLane::NotAnsweringText("PGSRV", ServerLane::TCallKind::Attach)))
        << shown.toStdString();
    EXPECT_TRUE(MainTextRussian(shown)) << shown.toStdString();
    // The server goes on: the next logon goes through.
    UserReadTheError();
    Server->Continue();
    Boxes.Boxes.clear();
    EXPECT_TRUE(LogOn());
    EXPECT_TRUE(Boxes.Boxes.empty());
    EndChild(HasFailure(), "LOGON-CASE");
}

}  // namespace
