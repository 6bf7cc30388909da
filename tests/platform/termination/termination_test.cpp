// SIGTERM ends a program that holds a Firebird connection with a started
// transaction and sits in a modal window: in order, within seconds, with an
// exit status that says it was terminated, and nothing half done left behind.
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Termination.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

const char* const DatabaseVariable = "TALVEK_TERMINATION_DB";
const char* const MomentVariable = "TALVEK_TERMINATION_MOMENT";

std::unique_ptr<TDatabase> Open(const QString& path, const QString& name)
{
    TSession::Default().AddAlias({name, QStringLiteral("INTRBASE"),
                                  {QStringLiteral("SERVER NAME=") + path, QStringLiteral("USER NAME=SYSDBA")}});
    auto db = std::make_unique<TDatabase>();
    db->DatabaseName = name;
    db->AliasName = name;
    db->Open();
    return db;
}

// Runs a disabled test of this program as the child, on the database.
void StartChild(QProcess& child, const QString& path, const char* test, const QString& moment = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(DatabaseVariable), path);
    env.insert(QString::fromLatin1(MomentVariable), moment);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // An exception that escapes the child ends it as it would end the
    // program, not as a failed test.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_catch_exceptions=0"),
                 QStringLiteral("--gtest_filter=Termination.") + test});
}

// What the child printed until the line (or its end, or 30 s).
QByteArray ReadUntil(QProcess& child, const char* line)
{
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains(line) && clock.elapsed() < 30000 && child.state() == QProcess::Running) {
        child.waitForReadyRead(20);
        out += child.readAllStandardOutput();
    }
    return out;
}

QString Name(TDatabase& db, int id)
{
    TQuery q;
    q.DatabaseName = db.DatabaseName;
    q.SetSQL(QStringLiteral("SELECT NAME FROM T WHERE ID = %1").arg(id));
    q.Open();
    return q.Fields(0)->AsString();
}

}  // namespace

// The child: the program's way of living, a connection with work under way
// and a modal window, until the signal comes.
TEST(Termination, DISABLED_Child)
{
    const QString path = qEnvironmentVariable(DatabaseVariable);
    ASSERT_FALSE(path.isEmpty());
    TTerminationWatch watch;
    int status = 0;
    {
        auto db = Open(path, QStringLiteral("CHILD"));
        db->Execute("UPDATE T SET NAME = 'committed' WHERE ID = 2");
        db->StartTransaction();
        db->Execute("UPDATE T SET NAME = 'half done' WHERE ID = 1");
        QDialog window;
        QTimer::singleShot(0, [] {
            std::puts("ready");
            std::fflush(stdout);
        });
        window.exec();
        // Whatever the program would still do, no modal loop runs again.
        QDialog another;
        status = another.exec() == -1 ? 0 : 1;
        std::printf("left the windows; in a transaction: %d\n", int(db->InTransaction()));
        std::fflush(stdout);
    }
    std::exit(TTerminationWatch::ExitStatus(status));
}

TEST(Termination, SigtermEndsAProgramInAModalWindowAndRollsBack)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/term.fdb");
    CreateFirebirdDatabase(path);
    {
        auto db = Open(path, QStringLiteral("PARENT"));
        db->Execute("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
        db->Execute("INSERT INTO T VALUES (1, 'n1')");
        db->Execute("INSERT INTO T VALUES (2, 'n2')");
    }  // the child's engine must have the file to itself

    QProcess child;
    StartChild(child, path, "DISABLED_Child");
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out = ReadUntil(child, "ready");
    ASSERT_TRUE(out.contains("ready")) << out.toStdString() << child.readAllStandardError().toStdString();

    ::kill(pid_t(child.processId()), SIGTERM);
    // Ends by itself; the bound only keeps a hung child from holding the run.
    const bool ended = child.waitForFinished(30000);
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    out += child.readAllStandardOutput();
    ASSERT_TRUE(ended) << "SIGTERM left the program running";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "ended by its own hand, not by the signal";
    EXPECT_EQ(child.exitCode(), 128 + SIGTERM) << out.toStdString();
    EXPECT_TRUE(out.contains("left the windows; in a transaction: 0")) << out.toStdString();

    // What was committed stays, what was under way is gone, the row is free.
    auto db = Open(path, QStringLiteral("PARENT"));
    EXPECT_EQ(Name(*db, 2), "committed");
    EXPECT_EQ(Name(*db, 1), "n1");
    EXPECT_EQ(db->Execute("UPDATE T SET NAME = 'free' WHERE ID = 1"), 1);
    db.reset();
    TSession::Default().DeleteAlias(QStringLiteral("PARENT"));
    TSession::Default().DeleteAlias(QStringLiteral("CHILD"));
    DropFirebirdDatabase(path);
}

namespace {

void Say(const char* text)
{
    std::puts(text);
    std::fflush(stdout);
}

// The program's last steps after the signal: what is under way is left,
// the windows end.
int LiveInAWindow(TDatabase* db)
{
    QDialog window;
    QTimer::singleShot(0, [] { Say("in the window"); });
    window.exec();
    std::printf("left the windows; in a transaction: %d\n", int(db && db->InTransaction()));
    std::fflush(stdout);
    return 0;
}

}  // namespace

// The child for the moments the signal may come: before any connection,
// while connecting (the engine's first attachment installs its own
// handlers), and while the main thread waits in a long statement.
TEST(Termination, DISABLED_Moment)
{
    const QString path = qEnvironmentVariable(DatabaseVariable);
    const QString moment = qEnvironmentVariable(MomentVariable);
    ASSERT_FALSE(path.isEmpty());
    TTerminationWatch watch;
    int status = 0;
    if (moment == "start-up") {
        Say("starting");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    try {
        if (moment == "connection") {
            Say("connecting");
            // Connections come and go for a while, the first one loading the engine.
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; clock.elapsed() < 3000; ++i)
                Open(path, QStringLiteral("C%1").arg(i));
        }
        auto db = Open(path, QStringLiteral("CHILD"));
        db->StartTransaction();
        db->Execute("UPDATE T SET NAME = 'half done' WHERE ID = 1");
        if (moment == "statement") {
            Say("running");
            try {
                db->Execute("EXECUTE BLOCK AS DECLARE I BIGINT = 0; BEGIN WHILE (I < 100000000000) DO I = I + 1; END");
                Say("the statement ran to its end");
            } catch (const std::exception&) {
                Say("the statement was cancelled");
            }
        }
        status = LiveInAWindow(db.get());
    } catch (const std::exception&) {
        // A program that is ending connects no more; its windows still end in order.
        Say("no connection");
        status = LiveInAWindow(nullptr);
    }
    std::exit(TTerminationWatch::ExitStatus(status));
}

// SIGTERM at start-up, while connecting and during a long statement: the
// program ends within seconds with 128 + SIGTERM, by its own hand, and what
// it had under way is rolled back.
TEST(Termination, SigtermAtEveryMomentEndsTheProgramInOrder)
{
    struct TMoment {
        const char* Name;
        const char* Ready;  // the child's line after which the signal comes
        int DelayMs;
    };
    for (const TMoment& m : {TMoment{"start-up", "starting", 50}, TMoment{"connection", "connecting", 0},
                             TMoment{"statement", "running", 500}}) {
        SCOPED_TRACE(m.Name);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/moment.fdb");
        CreateFirebirdDatabase(path);
        {
            auto db = Open(path, QStringLiteral("PARENT"));
            db->Execute("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
            db->Execute("INSERT INTO T VALUES (1, 'n1')");
        }
        QProcess child;
        StartChild(child, path, "DISABLED_Moment", QString::fromLatin1(m.Name));
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray out = ReadUntil(child, m.Ready);
        ASSERT_TRUE(out.contains(m.Ready)) << out.toStdString() << child.readAllStandardError().toStdString();
        if (m.DelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m.DelayMs));

        ::kill(pid_t(child.processId()), SIGTERM);
        // The statement runs for hours unless cancelled: ending at all is
        // the proof, the bound only keeps a hung child from holding the run.
        const bool ended = child.waitForFinished(30000);
        if (!ended) {
            child.kill();
            child.waitForFinished(5000);
        }
        out += child.readAllStandardOutput();
        const QByteArray err = child.readAllStandardError();
        ASSERT_TRUE(ended) << "SIGTERM left the program running\n" << out.toStdString() << err.toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "ended by its own hand, not by a crash";
        EXPECT_EQ(child.exitCode(), 128 + SIGTERM) << out.toStdString() << err.toStdString();
        EXPECT_FALSE(err.contains("connection shutdown")) << err.toStdString();
        EXPECT_FALSE(out.contains("ran to its end")) << out.toStdString();

        auto db = Open(path, QStringLiteral("PARENT"));
        EXPECT_EQ(Name(*db, 1), "n1") << "what was under way is rolled back";
        EXPECT_EQ(db->Execute("UPDATE T SET NAME = 'free' WHERE ID = 1"), 1);
        db.reset();
        TSession::Default().DeleteAlias(QStringLiteral("PARENT"));
        DropFirebirdDatabase(path);
    }
}

// The child of the first attachment: the engine is loaded by it, and the
// signal may come at any moment of it.
TEST(Termination, DISABLED_FirstAttachment)
{
    const QString path = qEnvironmentVariable(DatabaseVariable);
    ASSERT_FALSE(path.isEmpty());
    TTerminationWatch watch;
    int status = 0;
    Say("attaching");
    try {
        auto db = Open(path, QStringLiteral("CHILD"));
        db->StartTransaction();
        db->Execute("UPDATE T SET NAME = 'half done' WHERE ID = 1");
        status = LiveInAWindow(db.get());
    } catch (const std::exception&) {
        status = LiveInAWindow(nullptr);
    }
    std::exit(TTerminationWatch::ExitStatus(status));
}

// SIGTERM spread over the first second of a program whose first attachment
// loads the engine: every run ends by its own hand with 128 + SIGTERM, never
// by a crash, and nothing it began stays. TALVEK_TERMINATION_SIGNALS sets
// the number of runs (20 by default), TALVEK_TERMINATION_WINDOW_MS the time
// they are spread over (1000 ms by default; the attachment itself takes
// about the first 150).
TEST(Termination, SigtermDuringTheFirstAttachmentNeverCrashes)
{
    const int runs = qEnvironmentVariableIsSet("TALVEK_TERMINATION_SIGNALS")
                         ? qEnvironmentVariableIntValue("TALVEK_TERMINATION_SIGNALS")
                         : 20;
    const int windowMs = qEnvironmentVariableIsSet("TALVEK_TERMINATION_WINDOW_MS")
                             ? qEnvironmentVariableIntValue("TALVEK_TERMINATION_WINDOW_MS")
                             : 1000;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/first.fdb");
    CreateFirebirdDatabase(path);
    {
        auto db = Open(path, QStringLiteral("PARENT"));
        db->Execute("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
        db->Execute("INSERT INTO T VALUES (1, 'n1')");
    }
    TSession::Default().DeleteAlias(QStringLiteral("PARENT"));
    int crashes = 0;
    for (int i = 0; i < runs; ++i) {
        const int delayUs = runs > 1 ? int(qint64(i) * windowMs * 1000 / (runs - 1)) : 0;
        SCOPED_TRACE(testing::Message() << "run " << i << ", signal after " << delayUs << " us");
        QProcess child;
        StartChild(child, path, "DISABLED_FirstAttachment");
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray out = ReadUntil(child, "attaching");
        ASSERT_TRUE(out.contains("attaching")) << out.toStdString() << child.readAllStandardError().toStdString();
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        ::kill(pid_t(child.processId()), SIGTERM);
        const bool ended = child.waitForFinished(30000);
        if (!ended) {
            child.kill();
            child.waitForFinished(5000);
        }
        out += child.readAllStandardOutput();
        const QByteArray err = child.readAllStandardError();
        EXPECT_TRUE(ended) << "SIGTERM left the program running\n" << out.toStdString() << err.toStdString();
        if (child.exitStatus() != QProcess::NormalExit)
            ++crashes;
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "ended by its own hand, not by a crash\n"
                                                           << err.toStdString();
        EXPECT_EQ(child.exitCode(), 128 + SIGTERM) << out.toStdString() << err.toStdString();
    }
    std::printf("%d of %d runs crashed\n", crashes, runs);
    auto db = Open(path, QStringLiteral("PARENT"));
    EXPECT_EQ(Name(*db, 1), "n1") << "what was under way is rolled back";
    db.reset();
    TSession::Default().DeleteAlias(QStringLiteral("PARENT"));
    DropFirebirdDatabase(path);
}
