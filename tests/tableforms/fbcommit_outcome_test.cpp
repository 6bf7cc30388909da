// What a write is told when its server stops or dies at the very moment of
// its commit: the commit is held (SIGSTOP) right before its prepare or its
// commit goes to the server, from the hook the data layer calls there. The
// user reads that the outcome is not known yet; once the server goes on or
// is started again, the next attachment finds out what it holds and says
// so, a record waits for it before it is posted again, and nothing is
// written twice. Each case runs in a child of its own on a server of the
// test's own, with a bound on the child's time.
#include "FbServerFixture.h"

#include "platform/db/CommitOutcome.h"
#include "platform/db/FbStatement.h"
#include "platform/db/ServerLane.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

namespace {

using namespace fbserver;

constexpr char kCaseVariable[] = "TALVEK_OUTCOME_CASE";
const QString kChildCase = QStringLiteral("FbCommitOutcomeChild_.DISABLED_Runs");

class FbCommitOutcome_ : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (SharedServer().Server.isEmpty())
            GTEST_SKIP() << "TALVEK_TEST_FB_SERVER is not set: no Firebird server (scripts/test starts one)";
        Own.Start();
    }
    void RunChild(const char* scenario, QString* output = nullptr)
    {
        fbown::RunChild(Own, kChildCase, kCaseVariable, QString::fromLatin1(scenario), output);
    }
    TOwnServer Own;
};

// The user's own transaction on the logical database, its commit held:
// after the commit was sent the server goes on (it commits) or dies (the
// prepared transaction waits in limbo, and is committed as asked); held
// before the prepare the server dies (nothing written) or goes on.
TEST_F(FbCommitOutcome_, AHeldCommitGoesOn) { RunChild("commit-continue"); }
TEST_F(FbCommitOutcome_, AHeldCommitsServerIsStartedAgain) { RunChild("commit-restart"); }
TEST_F(FbCommitOutcome_, AHeldPreparesServerIsStartedAgain) { RunChild("prepare-restart"); }
TEST_F(FbCommitOutcome_, AHeldPrepareGoesOn) { RunChild("prepare-continue"); }
// A form's new row and its edit, their commit held.
TEST_F(FbCommitOutcome_, AFormsNewRowIsPostedAgain) { RunChild("insert-again"); }
TEST_F(FbCommitOutcome_, AFormsNewRowIsEnteredAgain) { RunChild("insert-reentered"); }
TEST_F(FbCommitOutcome_, AFormsNewRowNotWrittenIsEnteredAgain) { RunChild("insert-not-written"); }
TEST_F(FbCommitOutcome_, AFormsEditIsPostedAgain) { RunChild("edit-again"); }
// A commit of an earlier run of the program, held after its prepare, then
// the server and the program gone: the next run's first attachment to the
// database commits it and says so.
TEST_F(FbCommitOutcome_, AnEarlierRunsPreparedCommitIsMadeAtTheNextAttachment)
{
    QString left;
    RunChild("orphan-left", &left);
    const qsizetype at = left.indexOf(QStringLiteral("DATABASE="));
    ASSERT_GE(at, 0) << left.toStdString();
    Own.Start();
    ASSERT_FALSE(HasFatalFailure());
    qputenv("TALVEK_OUTCOME_DATABASE", left.mid(at + 9).section(u'\n', 0, 0).trimmed().toUtf8());
    RunChild("orphan-found");
}
// The logical database's own connection after the server was killed and
// started again.
TEST_F(FbCommitOutcome_, TheLogicalDatabasesTransactionAfterARestart) { RunChild("restart"); }

class FbCommitOutcomeChild_ : public FbServer_ {
protected:
    void SetUp() override
    {
        Scenario = qEnvironmentVariable(kCaseVariable);
        if (Scenario.isEmpty())
            GTEST_SKIP() << "run by FbCommitOutcome_ in a child of its own";
        Pid = HandedOnPid();
        AliasFixture::SetUp();
        Connect(HandedOn());
        FbCommitOutcome::SetTeller([this](const QString& text) { Told << text; });
        TSession::Default().SetLoginDialog([this](const QString&, QString& u, QString& p) {
            ++Logons;
            u = HandedOn().User;
            p = HandedOn().Password;
            return true;
        });
    }
    [[noreturn]] void End() { EndChild(HasFailure()); }
    // The server held the first time the commit comes to that stage.
    void HoldAt(FbCommitOutcome::TStage stage)
    {
        m_hook = std::make_unique<FbCommitOutcome::THookScope>([this, stage, held = false](FbCommitOutcome::TStage s) mutable {
            if (s != stage || held)
                return;
            held = true;
            ASSERT_EQ(::kill(Pid, SIGSTOP), 0);
        });
    }
    // What the user does next comes once the windows' event loop turned
    // (he read the box): the work that gave the server up is over.
    static void NextWork() { QCoreApplication::processEvents(); }
    void GoOn()
    {
        m_hook.reset();
        ASSERT_EQ(::kill(Pid, SIGCONT), 0);
        NextWork();
    }
    void Kill()
    {
        m_hook.reset();
        ASSERT_EQ(::kill(Pid, SIGKILL), 0);
        // Gone once its port refuses.
        for (QDeadlineTimer bound(60000); !bound.hasExpired();) {
            TFbConnection::TOptions o;
            o.Path = HandedOn().Server + QStringLiteral(":/none.fdb");
            try {
                TFbConnection probe(o);
            } catch (const EDatabaseError& e) {
                if (e.Kind() == TDbErrorKind::ServerUnreachable)
                    return;
            }
        }
        ADD_FAILURE() << "the killed server still answers";
    }
    // Killed and started again on its port, users and databases.
    void Restart()
    {
        if (::kill(Pid, 0) == 0)
            Kill();
        QProcess script;
        script.start(qEnvironmentVariable("TALVEK_SOURCE_DIR") + QStringLiteral("/scripts/fbserver"),
                     {QStringLiteral("start"), HandedOnFolder()});
        ASSERT_TRUE(script.waitForFinished(60000));
        ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
        QFile file(HandedOnFolder() + QStringLiteral("/pid"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        Pid = pid_t(file.readAll().trimmed().toLong());
        NextWork();
    }
    // The commit's outcome, asked until the server can say (its old
    // attachment may still be going when it goes on); the bound is a
    // fault's.
    FbCommitOutcome::TOutcome Settled(quint64 id)
    {
        const QDeadlineTimer bound(60000);
        FbCommitOutcome::TOutcome outcome = FbCommitOutcome::Outcome(id);
        while (outcome == FbCommitOutcome::TOutcome::Unknown && !bound.hasExpired()) {
            NextWork();
            outcome = FbCommitOutcome::Resolve(id);
        }
        return outcome;
    }
    // Commits the user's transaction holding a change, held where asked;
    // the serial of the outcome to find out.
    quint64 CommitHeld(FbCommitOutcome::TStage stage)
    {
        Main().StartTransaction();
        Main().Execute("UPDATE GOODS SET NAME = 'Шуруп' WHERE ID = 1");
        HoldAt(stage);
        try {
            Main().Commit();
            ADD_FAILURE() << "a commit held at the server was answered";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Kind(), TDbErrorKind::OutcomeUnknown) << e.what();
            EXPECT_EQ(EngineErrorUserText(e), Unknown);
            EXPECT_NE(e.PendingCommit(), 0u);
            return e.PendingCommit();
        }
        return 0;
    }
    QString NameOnServer() { return Scalar("FBSRV", "SELECT NAME FROM GOODS WHERE ID = 1").toString(); }
    int RowsNamed(const char* name)
    {
        return Scalar("FBSRV", QStringLiteral("SELECT COUNT(*) FROM GOODS WHERE NAME = '%1'").arg(QString::fromUtf8(name)))
            .toInt();
    }
    // A new row the server keys, as the description does not say.
    void KeyGoodsByTheServer()
    {
        Main().Execute("CREATE GENERATOR G_GOODS");
        Main().Execute("SET GENERATOR G_GOODS TO 100");
        Main().Execute("CREATE TRIGGER GOODS_BI FOR GOODS BEFORE INSERT AS BEGIN "
                       "IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G_GOODS, 1); END");
    }
    // The post's box answered «Повторить» while it says the outcome is not
    // known yet (bounded as a fault's), else as given.
    void RetryWhileUnknown()
    {
        auto bound = std::make_shared<QDeadlineTimer>(60000);
        errors.BeforeAnswer = [this, bound](int showing) {
            NextWork();  // the box turns the event loop
            if (errors.Messages[showing].contains(QStringLiteral("пока не известно")) && !bound->hasExpired())
                errors.Answers.push_front(esAnswerRetry);
        };
    }

    const QString Unknown = QStringLiteral("Сервер не ответил на подтверждение транзакции: база данных FBSRV. "
                                           "Записаны ли её изменения, пока не известно: это будет выяснено, когда "
                                           "сервер ответит.");
    const QString Written =
        QStringLiteral("Сервер ответил на подтверждение транзакции: база данных FBSRV. Изменения записаны.");
    const QString NotWritten =
        QStringLiteral("Сервер ответил на подтверждение транзакции: база данных FBSRV. Изменения не записаны.");
    QString Scenario;
    pid_t Pid = 0;
    int Logons = 0;
    QStringList Told;

private:
    std::unique_ptr<FbCommitOutcome::THookScope> m_hook;
};

TEST_F(FbCommitOutcomeChild_, DISABLED_Runs)
{
    ASSERT_TRUE(LogOn());
    MakeGoods();
    // The server is taken as stopped after two seconds unanswered.
    ServerLane::TLimitsScope limits(50, 2000);
    using FbCommitOutcome::TOutcome;
    using FbCommitOutcome::TStage;
    if (Scenario.startsWith(u"commit-") || Scenario.startsWith(u"prepare-")) {
        const bool afterPrepare = Scenario.startsWith(u"commit-");
        const quint64 id = CommitHeld(afterPrepare ? TStage::Commit : TStage::Prepare);
        ASSERT_NE(id, 0u);
        EXPECT_TRUE(Told.isEmpty()) << Told.join(u'\n').toStdString();
        if (Scenario.endsWith(u"-continue"))
            GoOn();
        else
            Restart();
        // A prepare the server never took leaves nothing; any other was
        // committed, by the server or on the next attachment.
        const bool written = afterPrepare || Scenario == u"prepare-continue";
        if (Scenario == u"prepare-restart") {
            // Found out by the logical database's next use.
            EXPECT_EQ(NameOnServer(), "Болт");
            EXPECT_EQ(FbCommitOutcome::Outcome(id), TOutcome::NotWritten);
        }
        EXPECT_EQ(Settled(id), written ? TOutcome::Written : TOutcome::NotWritten);
        EXPECT_EQ(Told, QStringList{written ? Written : NotWritten}) << "told once, as it is";
        EXPECT_EQ(NameOnServer(), written ? "Шуруп" : "Болт");
        // The logical database goes on with the same logon.
        Main().StartTransaction();
        Main().Execute("UPDATE GOODS SET QTY = 12 WHERE ID = 1");
        EXPECT_NO_THROW(Main().Commit());
        EXPECT_EQ(Scalar("FBSRV", "SELECT QTY FROM GOODS WHERE ID = 1").toInt(), 12);
    } else if (Scenario.startsWith(u"insert-")) {
        KeyGoodsByTheServer();
        TXTable t;
        OpenForm(t);
        t.Append();
        t.FieldByName("NAME")->SetValue(QStringLiteral("Винт"));
        t.FieldByName("QTY")->SetValue(5);
        const bool notWritten = Scenario == u"insert-not-written";
        HoldAt(notWritten ? TStage::Prepare : TStage::Commit);
        errors.Answers = {esAnswerCancel};
        EXPECT_THROW(t.Post(), EAbort);
        ASSERT_EQ(errors.Messages.size(), 1);
        EXPECT_TRUE(errors.Messages[0].endsWith(Unknown)) << errors.Messages[0].toStdString();
        EXPECT_EQ(t.State(), dsInsert) << "the row stays as typed";
        EXPECT_EQ(t.FieldByName("NAME")->AsString(), "Винт");
        if (notWritten)
            Restart();
        else
            GoOn();
        errors.Messages.clear();
        RetryWhileUnknown();
        if (Scenario == u"insert-again") {
            // Posted again: the post waits for the outcome, and the row it
            // wrote is the row.
            EXPECT_NO_THROW(t.Post()) << errors.Messages.join(u'\n').toStdString();
            EXPECT_EQ(t.State(), dsBrowse);
            EXPECT_EQ(Told, QStringList{"Таблица GOODS.\n" + Written});
            EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 101) << "the key the server gave";
        } else {
            // Given up and typed again: the row written before is told of
            // and the new one is not written over it; one told not written
            // is written now, once.
            t.Cancel();
            t.Append();
            t.FieldByName("NAME")->SetValue(QStringLiteral("Винт"));
            t.FieldByName("QTY")->SetValue(5);
            if (notWritten) {
                EXPECT_NO_THROW(t.Post()) << errors.Messages.join(u'\n').toStdString();
                EXPECT_EQ(Told, QStringList{"Таблица GOODS.\n" + NotWritten});
            } else {
                EXPECT_THROW(t.Post(), EAbort);
                EXPECT_EQ(Told, QStringList{"Таблица GOODS.\n" + Written});
                EXPECT_EQ(t.State(), dsInsert) << "the user decides";
                t.Cancel();
            }
        }
        EXPECT_EQ(RowsNamed("Винт"), 1) << "one row for the one the user meant";
    } else if (Scenario == u"edit-again") {
        TXTable t;
        OpenForm(t);
        ASSERT_TRUE(t.Locate("ID", {1}));
        t.Edit();
        t.FieldByName("NAME")->SetValue(QStringLiteral("Шуруп"));
        HoldAt(TStage::Commit);
        errors.Answers = {esAnswerCancel};
        EXPECT_THROW(t.Post(), EAbort);
        EXPECT_EQ(t.State(), dsEdit);
        GoOn();
        errors.Messages.clear();
        RetryWhileUnknown();
        // The outcome first; what the user typed since goes over what the
        // server holds now, his own earlier change no conflict.
        t.FieldByName("QTY")->SetValue(11);
        EXPECT_NO_THROW(t.Post()) << errors.Messages.join(u'\n').toStdString();
        EXPECT_EQ(Told, QStringList{"Таблица GOODS.\n" + Written});
        EXPECT_EQ(Scalar("FBSRV", "SELECT NAME || '/' || QTY FROM GOODS WHERE ID = 1").toString(), "Шуруп/11");
        errors.Messages.clear();
        t.Edit();
        t.FieldByName("NAME")->SetValue(QStringLiteral("Гвоздь"));
        EXPECT_NO_THROW(t.Post()) << errors.Messages.join(u'\n').toStdString();
        EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join(u'\n').toStdString();
        EXPECT_EQ(NameOnServer(), "Гвоздь");
    } else if (Scenario == u"orphan-left") {
        // Nothing finds it out in this run: the server dies held, and the
        // program ends at once.
        ASSERT_NE(CommitHeld(TStage::Commit), 0u);
        ASSERT_EQ(::kill(Pid, SIGKILL), 0);
        std::printf("DATABASE=%s\n", qPrintable(ParamValue(Main().ConnectParams(), QStringLiteral("SERVER NAME"))));
    } else if (Scenario == u"orphan-found") {
        {
            // Until then its row is held from everyone, in words of ours.
            TFbConnection::TOptions o;
            o.Path = qEnvironmentVariable("TALVEK_OUTCOME_DATABASE");
            o.UserName = HandedOn().User;
            o.Password = HandedOn().Password;
            TFbConnection raw(o);
            TFbWork work(raw, TFbTransactionMode{});
            TFbStatement read(raw, work.Transaction(), QStringLiteral("SELECT NAME FROM GOODS WHERE ID = 1"));
            QVariant name;
            try {
                read.Open(work, {}, [&name] { return &name; });
                ADD_FAILURE() << "read a row held in limbo: " << name.toString().toStdString();
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(e.Kind(), TDbErrorKind::LockConflict) << e.what();
            }
        }
        TSession::Default().AddAlias({QStringLiteral("ORPHAN_ENGINE"), QStringLiteral("INTRBASE"),
                                      {QStringLiteral("SERVER NAME=") + qEnvironmentVariable("TALVEK_OUTCOME_DATABASE"),
                                       QStringLiteral("USER NAME=") + HandedOn().User}});
        TDatabase earlier;
        earlier.DatabaseName = QStringLiteral("ORPHAN");
        earlier.AliasName = QStringLiteral("ORPHAN_ENGINE");
        earlier.Params = {QStringLiteral("PASSWORD=") + HandedOn().Password};
        earlier.Open();
        EXPECT_EQ(Told, QStringList{"Транзакция прошлого сеанса работы, ответ на подтверждение которой не был получен, "
                                    "подтверждена: база данных ORPHAN. Изменения записаны."});
        EXPECT_EQ(Scalar("ORPHAN", "SELECT NAME FROM GOODS WHERE ID = 1").toString(), "Шуруп");
        earlier.Close();
        TSession::Default().DeleteAlias(QStringLiteral("ORPHAN_ENGINE"));
        // The earlier run ended without its clean-up: its database and
        // folder go here.
        const QString path = qEnvironmentVariable("TALVEK_OUTCOME_DATABASE");
        EXPECT_NO_THROW(DropFirebirdDatabase(path, HandedOn().User, HandedOn().Password));
        QFileInfo(path.section(u':', 1)).dir().removeRecursively();
    } else if (Scenario == u"restart") {
        // Its first use after the restart attaches again: a transaction
        // begins, is written and committed.
        Main().Execute("UPDATE GOODS SET QTY = 1 WHERE ID = 1");
        Restart();
        const int logons = Logons;
        try {
            Main().StartTransaction();
            Main().Execute("UPDATE GOODS SET QTY = 13 WHERE ID = 1");
            Main().Commit();
        } catch (const EDatabaseError& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(Scalar("FBSRV", "SELECT QTY FROM GOODS WHERE ID = 1").toInt(), 13);
        EXPECT_EQ(Logons, logons) << "nothing asked of the user";
        // A commit held across a kill says the transaction went.
        Main().StartTransaction();
        Main().Execute("UPDATE GOODS SET QTY = 14 WHERE ID = 1");
        Restart();
        try {
            Main().Commit();
            ADD_FAILURE() << "committed across a restart";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Kind(), TDbErrorKind::TransactionLost) << e.what();
            EXPECT_EQ(EngineErrorUserText(e), "Соединение с сервером было потеряно: транзакция не завершена, её "
                                              "изменения не записаны. База данных: FBSRV.");
        }
        EXPECT_EQ(Scalar("FBSRV", "SELECT QTY FROM GOODS WHERE ID = 1").toInt(), 13);
        // While the server is down each transaction start says so; the
        // first once it is back begins.
        Kill();
        for (int i = 0; i < 2; ++i) {
            try {
                Main().StartTransaction();
                ADD_FAILURE() << "a transaction began on a server that is down";
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(e.Kind(), TDbErrorKind::ServerUnreachable) << e.what();
                EXPECT_EQ(EngineErrorWords(e), "Не удалось подключиться к серверу базы данных FBSRV.");
            }
        }
        Restart();
        EXPECT_NO_THROW(Main().StartTransaction());
        Main().Execute("UPDATE GOODS SET QTY = 15 WHERE ID = 1");
        EXPECT_NO_THROW(Main().Commit());
        EXPECT_EQ(Scalar("FBSRV", "SELECT QTY FROM GOODS WHERE ID = 1").toInt(), 15);
        EXPECT_EQ(Logons, logons) << "nothing asked of the user";
    } else {
        ADD_FAILURE() << "no case " << Scenario.toStdString();
    }
    End();
}

}  // namespace
