// A server that stops answering (SIGSTOP: a hung machine, a cut network)
// under the program's calls, and one killed and started again under an open
// form. Each case runs in a child of its own, on a server of the test's own,
// with a bound on the child's time: the test program never waits on the
// stopped server, which is let go on and ended whatever the child did.
#include "../ChildAnswer.h"
#include "../tableforms/FbServerFixture.h"

#include "commonwin/FrmWait.h"
#include "commonwin/ServerWaitBox.h"
#include "commonwin/WaitBox.h"
#include "platform/db/ServerLane.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace fbserver;

constexpr char kCaseVariable[] = "TALVEK_STALL_CASE";
const QString kChildCase = QStringLiteral("FbServerStalledChild_.DISABLED_Runs");

class FbServerStalled_ : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (SharedServer().Server.isEmpty())
            GTEST_SKIP() << "TALVEK_TEST_FB_SERVER is not set: no Firebird server (scripts/test starts one)";
        Own.Start();
    }
    void RunChild(const char* scenario) { fbown::RunChild(Own, kChildCase, kCaseVariable, QString::fromLatin1(scenario)); }
    TOwnServer Own;
};

// The server stopped under each kind of call; the box's Esc; the server
// killed and started again.
TEST_F(FbServerStalled_, UnderAPost) { RunChild("post"); }
TEST_F(FbServerStalled_, UnderAPostOnAnAttachmentOfItsOwn) { RunChild("own"); }
TEST_F(FbServerStalled_, UnderARead) { RunChild("read"); }
TEST_F(FbServerStalled_, UnderTheTotals) { RunChild("totals"); }
TEST_F(FbServerStalled_, UnderAFormsOpening) { RunChild("open"); }
TEST_F(FbServerStalled_, UnderALogon) { RunChild("logon"); }
TEST_F(FbServerStalled_, UnderAPostEndedByTheWaitBoxsEsc) { RunChild("esc"); }
TEST_F(FbServerStalled_, KilledAndStartedAgainUnderAnOpenForm) { RunChild("restart"); }
// A server that answers keeps a call going past the stop limit.
TEST_F(FbServerStalled_, AnsweringKeepsALongCallGoing) { RunChild("busy"); }

// The child: the database, the logon and the form on the server the parent
// started, then the case its environment names.
class FbServerStalledChild_ : public FbServer_ {
protected:
    void SetUp() override
    {
        Scenario = qEnvironmentVariable(kCaseVariable);
        if (Scenario.isEmpty())
            GTEST_SKIP() << "run by FbServerStalled_ in a child of its own";
        Pid = HandedOnPid();
        AliasFixture::SetUp();
        Connect(HandedOn());
        TSession::Default().SetLoginDialog([this](const QString&, QString& u, QString& p) {
            ++Logons;
            u = HandedOn().User;
            p = HandedOn().Password;
            return true;
        });
    }
    [[noreturn]] void End() { EndChild(HasFailure()); }
    void Pause() const { ASSERT_EQ(::kill(Pid, SIGSTOP), 0); }
    static QString NotAnswering(const char* lost)
    {
        return QStringLiteral("Сервер не отвечает: база данных FBSRV. ") + QString::fromUtf8(lost);
    }
    QString WriteError(const QString& words) const
    {
        return QStringLiteral("Ошибка при модификации данных в таблице 'GOODS'\nТаблица GOODS\n") + words;
    }
    // In the user's transaction the form writes on the logical database's
    // connection, attached and holding what was written before; else on a
    // connection of its own, attached for each piece of work.
    void EditRow(TXTable& t, const char* name, bool inTransaction)
    {
        if (inTransaction)
            Main().StartTransaction();
        OpenForm(t);
        ASSERT_TRUE(t.Locate("ID", {1}));
        t.Edit();
        t.FieldByName("NAME")->SetValue(QString::fromUtf8(name));
    }

    QString Scenario;
    pid_t Pid = 0;
    int Logons = 0;
};

TEST_F(FbServerStalledChild_, DISABLED_Runs)
{
    ASSERT_TRUE(LogOn());
    MakeGoods();
    // The box shows at once; the server is taken as stopped after two
    // seconds unanswered (the Esc case waits for the user alone: only the
    // Esc can end its call before the child's bound).
    ServerLane::TLimitsScope limits(50, Scenario == u"esc" ? 600000 : Scenario == u"busy" ? 4000 : 2000);
    if (Scenario == u"post" || Scenario == u"own") {
        // In the user's transaction, or on an attachment of the post's own
        // (taken up again, asked first whether it lives): either way the
        // limit is spent once, the box comes up once, and the user reads
        // that the change was not written.
        TCountedWaitBox counted;
        TXTable t;
        EditRow(t, "Шуруп", Scenario == u"post");
        Pause();
        errors.Answers = {esAnswerCancel};
        EXPECT_THROW(t.Post(), EAbort);
        EXPECT_EQ(errors.Messages, QStringList{WriteError(NotAnswering("Изменения не записаны."))});
        EXPECT_EQ(t.State(), dsEdit) << "the edit stays";
        EXPECT_EQ(t.FieldByName("NAME")->AsString(), "Шуруп");
        EXPECT_EQ(counted.Shown, 1) << counted.Texts.join(u'\n').toStdString();
    } else if (Scenario == u"read" || Scenario == u"totals") {
        const QString sql = Scenario == u"read" ? QStringLiteral("SELECT NAME FROM GOODS ORDER BY ID")
                                                : QStringLiteral("SELECT SUM(QTY), COUNT(*) FROM GOODS");
        TQuery q;
        q.DatabaseName = QStringLiteral("FBSRV");
        q.SetSQL(QStringList{sql});
        Pause();
        try {
            q.Open();
            ADD_FAILURE() << "read from a stopped server";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Kind(), TDbErrorKind::ServerNotAnswering) << e.what();
            EXPECT_EQ(e.Message(), NotAnswering("Данные не прочитаны."));
            EXPECT_EQ(EngineErrorUserText(e), NotAnswering("Данные не прочитаны."));
        }
        EXPECT_FALSE(Main().Connected()) << "the connection is known broken at once";
    } else if (Scenario == u"open" || Scenario == u"logon") {
        Main().Close();
        Pause();
        if (Scenario == u"open") {
            TXTable t;
            QString told;
            t.OnOpenServerError = [&told](TXTable*, const std::exception& error, int& answer) {
                if (const auto* server = dynamic_cast<const EServerError*>(&error))
                    told = server->Message() + u'\n' + EngineErrorUserText(*server);
                answer = esAnswerNone;
            };
            EXPECT_ANY_THROW(OpenForm(t));
            EXPECT_TRUE(told.contains(NotAnswering("Подключение к базе данных не выполнено."))) << told.toStdString();
            EXPECT_FALSE(told.contains(QStringLiteral("TMP"))) << "no internal name: " << told.toStdString();
        } else {
            EXPECT_FALSE(LogOn());
            ASSERT_EQ(Boxes.Boxes.size(), 1u);
            EXPECT_TRUE(Boxes.Boxes[0].text.contains(NotAnswering("Подключение к базе данных не выполнено.")))
                << Boxes.Boxes[0].text.toStdString();
        }
    } else if (Scenario == u"esc") {
        RegisterWaitWindow();
        RegisterServerWaitBox();
        TXTable t;
        EditRow(t, "Шуруп", true);
        // Esc goes to the box once it is there; the box shows once.
        TCountedWaitBox counted;
        bool escSent = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            TfrmWait* box = ShownServerWaitBox();
            if (escSent || !box)
                return;
            EXPECT_TRUE(box->Lcaption->text().contains(QStringLiteral("Сервер не отвечает… База данных: FBSRV")))
                << box->Lcaption->text().toStdString();
            EXPECT_EQ(box->BitBtn1->text(), "Прервать");
            EXPECT_TRUE(box->BitBtn1->isVisible());
            escSent = true;
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &esc);
        });
        watch.start(10);
        Pause();
        errors.Answers = {esAnswerCancel};
        // The limit is ten minutes: the call ends by the Esc.
        EXPECT_THROW(t.Post(), EAbort);
        ASSERT_TRUE(escSent) << "the wait box came up and took the Esc";
        EXPECT_EQ(counted.Shown, 1) << "the box came back for the same post";
        EXPECT_EQ(errors.Messages, QStringList{WriteError(NotAnswering("Изменения не записаны."))});
        EXPECT_EQ(t.FieldByName("NAME")->AsString(), "Шуруп");
        EXPECT_EQ(ShownServerWaitBox(), nullptr) << "the box is gone with the call";
        ReleaseServerWaitBox();
    } else if (Scenario == u"restart") {
        const QString folder = HandedOnFolder();
        TXTable t;
        EditRow(t, "Шуруп", true);
        ASSERT_EQ(::kill(Pid, SIGKILL), 0);
        QProcess script;
        script.start(qEnvironmentVariable("TALVEK_SOURCE_DIR") + QStringLiteral("/scripts/fbserver"),
                     {QStringLiteral("start"), folder});
        ASSERT_TRUE(script.waitForFinished(60000));
        ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
        const int logons = Logons;
        // The pending edit: its first try finds the connection lost, the
        // second that the user's transaction went with it; the third writes
        // it on a new connection.
        errors.Answers = {esAnswerRetry, esAnswerRetry};
        EXPECT_NO_THROW(t.Post());
        EXPECT_EQ(errors.Messages,
                  (QStringList{WriteError(QStringLiteral("Соединение с сервером потеряно. База данных: FBSRV.")),
                               WriteError(QStringLiteral("Соединение с сервером было потеряно: транзакция не завершена, "
                                                         "её изменения не записаны. База данных: FBSRV."))}));
        EXPECT_EQ(t.State(), dsBrowse);
        // The refresh shows the rows, the new name among them.
        t.Requery();
        EXPECT_EQ(t.RecordCount(), 2);
        ASSERT_TRUE(t.Locate("ID", {1}));
        EXPECT_EQ(t.FieldByName("NAME")->AsString(), "Шуруп");
        // The logical database's own transactions work again.
        errors.Messages.clear();
        try {
            Main().StartTransaction();
            Main().Execute("UPDATE GOODS SET QTY = 11 WHERE ID = 1");
            Main().Commit();
        } catch (const EDatabaseError& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(Scalar("FBSRV", "SELECT NAME || '/' || QTY FROM GOODS WHERE ID = 1").toString(), "Шуруп/11");
        EXPECT_EQ(Logons, logons) << "the logon the user gave is taken again; nothing is asked";
    } else if (Scenario == u"busy") {
        // The server works on one statement for longer than the stop limit
        // (its own clock, read anew on each turn, says when to end), while
        // it answers every question whether it is alive.
        const QVariant turns = Scalar(
            "FBSRV", "EXECUTE BLOCK RETURNS (N INTEGER) AS DECLARE T TIMESTAMP; BEGIN T = CAST('NOW' AS TIMESTAMP); "
                     "N = 0; WHILE (DATEDIFF(MILLISECOND FROM T TO CAST('NOW' AS TIMESTAMP)) < 7000) DO N = N + 1; "
                     "SUSPEND; END");
        EXPECT_GT(turns.toLongLong(), 0);
        EXPECT_TRUE(Main().Connected());
        EXPECT_EQ(Scalar("FBSRV", "SELECT COUNT(*) FROM GOODS").toInt(), 2);
    } else {
        ADD_FAILURE() << "no case " << Scenario.toStdString();
    }
    End();
}

}  // namespace
