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

namespace {

const char* const DatabaseVariable = "TALVEK_TERMINATION_DB";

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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(DatabaseVariable), path);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=Termination.DISABLED_Child")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains("ready") && clock.elapsed() < 30000 && child.state() == QProcess::Running) {
        child.waitForReadyRead(500);
        out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("ready")) << out.toStdString() << child.readAllStandardError().toStdString();

    clock.restart();
    ::kill(pid_t(child.processId()), SIGTERM);
    const bool ended = child.waitForFinished(5000);
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    out += child.readAllStandardOutput();
    ASSERT_TRUE(ended) << "SIGTERM left the program running";
    EXPECT_LT(clock.elapsed(), 5000);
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
