// The server's wait box over a call through ODBC (a PostgreSQL server of the
// test's own through psqlODBC, as MS SQL Server and Oracle are reached): the
// user's Esc ends the call to a stopped server, and «Прервать» cancels the
// statement of a server that answers, whose connection goes on. Each case
// runs in a child with a bound on its time; the stop limit is far away, so
// only the user ends the call.
#include "../UserKeys.h"
#include "../platform/PgServer.h"

#include "commonwin/FrmWait.h"
#include "commonwin/ServerWaitBox.h"
#include "commonwin/WaitBox.h"
#include "platform/db/DataSet.h"
#include "platform/db/ServerLane.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>


namespace {

using namespace pgserver;

constexpr char kCaseVariable[] = "TALVEK_ODBC_BOX_CASE";
const QString kChildCase = QStringLiteral("OdbcWaitBoxChild_.DISABLED_Runs");

class OdbcWaitBox_ : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TSuiteServer::Start(); }
    static void TearDownTestSuite() { TSuiteServer::Stop(); }
    void SetUp() override { REQUIRE_PG_SERVER(); }
    static void RunChild(const char* scenario)
    {
        RunStallChild(*TSuiteServer::Get(), kChildCase, kCaseVariable, scenario, QStringLiteral("BOX-CASE-DONE"));
    }
};

TEST_F(OdbcWaitBox_, EscAtTheBoxEndsACallToAStoppedServerUnderAWindowManager) { RunChild("esc"); }
TEST_F(OdbcWaitBox_, AbortAtTheBoxCancelsTheStatementOfAServerThatAnswersUnderAWindowManager) { RunChild("abort"); }

class OdbcWaitBoxChild_ : public ::testing::Test {
protected:
    void SetUp() override
    {
        Scenario = qEnvironmentVariable(kCaseVariable);
        if (Scenario.isEmpty())
            GTEST_SKIP() << "run by OdbcWaitBox_ in a child of its own";
        Server = TPgServer::HandedOn();
        TSession::Default().AddAlias(Server->Alias(QStringLiteral("PGSRV_ENGINE")));
        Db.DatabaseName = QStringLiteral("PGSRV");
        Db.AliasName = QStringLiteral("PGSRV_ENGINE");
        RegisterServerWaitBox();
    }
    [[noreturn]] void End() { EndChild(HasFailure(), "BOX-CASE"); }
    static TfrmWait* ShownBox() { return ShownServerWaitBox(); }

    QString Scenario;
    std::unique_ptr<TPgServer> Server;
    TDatabase Db;
};

TEST_F(OdbcWaitBoxChild_, DISABLED_Runs)
{
    Db.Open();
    // The window the user works in, which the box stands over.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Окно"));
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(WaitUntilSettled(&window));
    const bool esc = Scenario == u"esc";
    TQuery q;
    q.DatabaseName = QStringLiteral("PGSRV");
    q.SetSQL(esc ? QStringLiteral("SELECT 1") : QStringLiteral("SELECT 1 FROM pg_sleep(600)"));
    // Prepared while the box waits its usual delay: the box that comes up
    // is the one over the statement's run.
    q.Prepare();
    // The box at once; the limit out of reach.
    ServerLane::TLimitsScope limits(0, 600000);
    // The user answers the box once it is there, as he sees it.
    bool answered = false;
    QString caption;
    QString button;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TfrmWait* box = ShownBox();
        if (answered || !box)
            return;
        answered = true;
        caption = box->Lcaption->text();
        button = box->BitBtn1->text();
        // The box is a window of its own in front and holds the keyboard.
        EXPECT_TRUE(WaitUntilSettled(box->window()));
        if (esc) {
            EXPECT_TRUE(QApplication::focusWidget() == box || box->isAncestorOf(QApplication::focusWidget()))
                << "the keyboard is not the box's";
            PressUserKey(Qt::Key_Escape);
        } else {
            ClickUser(box->BitBtn1, box->BitBtn1->rect().center());
        }
    });
    watch.start(10);
    if (esc)
        Server->Pause();
    const int generation = Db.OpenGeneration();
    try {
        q.Open();
        ADD_FAILURE() << "the call went through";
    } catch (const EDatabaseError& e) {
        if (esc) {
            EXPECT_EQ(e.Kind(), TDbErrorKind::ServerNotAnswering) << e.what();
            EXPECT_EQ(e.Message(), QStringLiteral("Сервер не отвечает: база данных PGSRV. Данные не прочитаны."));
        } else {
            EXPECT_EQ(e.Message(), QStringLiteral("Прервано пользователем: база данных PGSRV. Данные не прочитаны."));
        }
    }
    watch.stop();
    UserReadTheError();
    EXPECT_TRUE(answered) << "the wait box came up";
    EXPECT_EQ(caption, QStringLiteral("Сервер не отвечает… База данных: PGSRV"));
    EXPECT_EQ(button, QStringLiteral("Прервать"));
    EXPECT_EQ(ShownBox(), nullptr) << "the box is gone with the call";
    if (esc) {
        EXPECT_FALSE(Db.Connected()) << "given up, the connection is broken";
        // The server goes on: the next read connects again.
        Server->Continue();
        q.SetSQL(QStringLiteral("SELECT 2"));
        q.Open();
        EXPECT_EQ(q.Fields(0)->AsInteger(), 2);
        EXPECT_NE(Db.OpenGeneration(), generation);
    } else {
        // The server answered the cancel: the same connection goes on.
        EXPECT_TRUE(Db.Connected());
        q.SetSQL(QStringLiteral("SELECT 2"));
        q.Open();
        EXPECT_EQ(q.Fields(0)->AsInteger(), 2);
        EXPECT_EQ(Db.OpenGeneration(), generation);
    }
    ReleaseServerWaitBox();
    End();
}

}  // namespace
