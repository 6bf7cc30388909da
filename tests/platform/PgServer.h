#pragma once
// A server of another kind than Firebird reached through ODBC, as MS SQL
// Server and Oracle are: a PostgreSQL server of the test's own
// (scripts/pgserver: Debian's postgresql on 127.0.0.1, a free port, a
// temporary folder), through Debian's psqlODBC driver, unixODBC and Qt's
// ODBC driver. A test stops it (SIGSTOP: a hung machine, a cut network),
// lets it go on, kills it and starts it again.
#include "../ChildAnswer.h"

#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace pgserver {

// The driver's library, where Debian's odbc-postgresql puts it.
inline QString DriverLibrary()
{
    for (const QFileInfo& arch : QDir(QStringLiteral("/usr/lib")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = arch.filePath() + QStringLiteral("/odbc/psqlodbcw.so");
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

inline QString Script()
{
    const QString source = qEnvironmentVariable("TALVEK_SOURCE_DIR");
    return source.isEmpty() ? QString() : source + QStringLiteral("/scripts/pgserver");
}

// Why no such server can be had here; empty when it can (scripts/test
// installs the packages, so only a program run by hand elsewhere skips).
inline QString Missing()
{
    if (Script().isEmpty())
        return QStringLiteral("TALVEK_SOURCE_DIR does not name the source folder, whose scripts/pgserver starts the "
                              "server");
    if (QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
        return QStringLiteral("no PostgreSQL server is installed (the package postgresql)");
    if (DriverLibrary().isEmpty())
        return QStringLiteral("no PostgreSQL ODBC driver is installed (the package odbc-postgresql)");
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        return QStringLiteral("Qt's ODBC driver is not installed (the package libqt6sql6-odbc)");
    return {};
}

class TPgServer {
public:
    // A server of its own once started, stopped with the object. Its folder
    // lies right under the system's temporary one: the server's user (not
    // the tests' own, when they run as root) must reach it.
    TPgServer()
        : m_own(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/talvek-pg-XXXXXX"))),
          m_folder(m_own->path())
    {
    }
    // The server a parent started, as THandOn gave it: left running.
    static std::unique_ptr<TPgServer> HandedOn()
    {
        auto server = std::unique_ptr<TPgServer>(new TPgServer(qEnvironmentVariable("TALVEK_TEST_PG_FOLDER")));
        server->Port = qEnvironmentVariable("TALVEK_TEST_PG_PORT");
        server->User = qEnvironmentVariable("TALVEK_TEST_PG_USER");
        server->Password = qEnvironmentVariable("TALVEK_TEST_PG_PASSWORD");
        return server;
    }
    // To the children this process starts while it lives (the process's
    // own environment is left as it was).
    class THandOn {
    public:
        explicit THandOn(const TPgServer& server)
        {
            qputenv("TALVEK_TEST_PG_FOLDER", server.m_folder.toUtf8());
            qputenv("TALVEK_TEST_PG_PORT", server.Port.toUtf8());
            qputenv("TALVEK_TEST_PG_USER", server.User.toUtf8());
            qputenv("TALVEK_TEST_PG_PASSWORD", server.Password.toUtf8());
        }
        ~THandOn()
        {
            for (const char* name : {"TALVEK_TEST_PG_FOLDER", "TALVEK_TEST_PG_PORT", "TALVEK_TEST_PG_USER",
                                     "TALVEK_TEST_PG_PASSWORD"})
                qunsetenv(name);
        }
        THandOn(const THandOn&) = delete;
        THandOn& operator=(const THandOn&) = delete;
    };
    ~TPgServer()
    {
        if (m_own)
            QProcess::execute(Script(), {QStringLiteral("stop"), m_folder});
    }
    TPgServer(const TPgServer&) = delete;
    TPgServer& operator=(const TPgServer&) = delete;

    // False, with the script's words, when it did not come up.
    bool Start(QString* error = nullptr)
    {
        QProcess script;
        QStringList arguments{QStringLiteral("start"), m_folder};
        // A server of its own stops with this process, however it ends.
        if (m_own)
            arguments << QString::number(QCoreApplication::applicationPid());
        script.start(Script(), arguments);
        if (!script.waitForFinished(120000) || script.exitCode() != 0) {
            if (error)
                *error = QString::fromUtf8(script.readAllStandardError());
            return false;
        }
        for (const QString& line : QString::fromUtf8(script.readAllStandardOutput()).split(u'\n')) {
            const QString value = line.section(u'=', 1);
            if (line.startsWith(QStringLiteral("TALVEK_TEST_PG_PORT=")))
                Port = value;
            else if (line.startsWith(QStringLiteral("TALVEK_TEST_PG_USER=")))
                User = value;
            else if (line.startsWith(QStringLiteral("TALVEK_TEST_PG_PASSWORD=")))
                Password = value;
        }
        return !Port.isEmpty();
    }
    // The server and every process of it: STOP, CONT, KILL.
    void Signal(const char* signal) const
    {
        QProcess::execute(Script(), {QStringLiteral("signal"), QString::fromLatin1(signal), m_folder});
    }
    // Stopped, it answers nothing and refuses nothing; continued, it goes on
    // where it was; killed, its connections end at once.
    void Pause() const { Signal("STOP"); }
    void Continue() const { Signal("CONT"); }
    void Kill() const { Signal("KILL"); }

    const QString& Folder() const { return m_folder; }
    // The connection string of an alias's "ODBC DSN".
    QString DataSource() const
    {
        return QStringLiteral("DRIVER=%1;SERVER=127.0.0.1;PORT=%2;DATABASE=postgres").arg(DriverLibrary(), Port);
    }
    // An engine alias of a driver that goes through ODBC, with the logon.
    TDbAlias Alias(const QString& name) const
    {
        return {name, QStringLiteral("POSTGRESQL"),
                {QStringLiteral("ODBC DSN=") + DataSource(), QStringLiteral("USER NAME=") + User,
                 QStringLiteral("PASSWORD=") + Password}};
    }

    QString Port;
    QString User;
    QString Password;

private:
    explicit TPgServer(QString folder) : m_folder(std::move(folder)) {}

    std::unique_ptr<QTemporaryDir> m_own;
    QString m_folder;
};

// One server for the cases of a part of a test program: started before its
// first case, stopped after its last (a suite's SetUpTestSuite and
// TearDownTestSuite). A child that a case starts takes its parent's
// (TPgServer::HandedOn) and starts none.
class TSuiteServer {
public:
    static void Start()
    {
        if (!Missing().isEmpty() || Server() || !qEnvironmentVariableIsEmpty("TALVEK_TEST_PG_FOLDER"))
            return;
        auto server = std::make_unique<TPgServer>();
        if (server->Start(&Error()))
            Server() = std::move(server);
    }
    static void Stop() { Server().reset(); }
    // Null where it did not start (StartError says why).
    static TPgServer* Get() { return Server().get(); }
    static QString StartError() { return Error(); }

private:
    static std::unique_ptr<TPgServer>& Server()
    {
        static std::unique_ptr<TPgServer> server;
        return server;
    }
    static QString& Error()
    {
        static QString error;
        return error;
    }
};

// A case that needs the part's server: skipped where none can be had,
// failed where one could and did not start.
#define REQUIRE_PG_SERVER()                                                                              \
    do {                                                                                                 \
        if (const QString missing = pgserver::Missing(); !missing.isEmpty())                             \
            GTEST_SKIP() << missing.toStdString();                                                       \
        ASSERT_NE(pgserver::TSuiteServer::Get(), nullptr)                                                \
            << "the server did not start: " << pgserver::TSuiteServer::StartError().toStdString();       \
    } while (0)

// A child ends here, saying "WORD-DONE" or "WORD-FAILED": nothing it still
// holds is let go on a server that does not answer.
[[noreturn]] inline void EndChild(bool failed, const char* word)
{
    std::printf("%s-%s\n", word, failed ? "FAILED" : "DONE");
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(failed ? 1 : 0);
}

// Runs the program's own case `filter` in a child, the scenario in the
// variable, with a bound on its time: the test program never waits on a
// stopped server, which is let go on after the child whatever it did. The
// child says `done` when it passed.
// The error the user reads after a call given up comes in a box, whose
// event loop turns: what the program does next is a new piece of work,
// which waits for the server again.
inline void UserReadTheError() { QCoreApplication::sendPostedEvents(); }

inline void RunStallChild(const TPgServer& server, const QString& filter, const char* variable, const char* scenario,
                          const QString& done)
{
    // The child's own checks decide; the bound only keeps a hung child
    // from holding the suite.
    constexpr int kChildBoundMs = 180000;
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    {
        const TPgServer::THandOn handOn(server);
        StartOwnCase(child, filter, variable, QString::fromLatin1(scenario));
    }
    const bool ended = child.waitForFinished(kChildBoundMs);
    server.Continue();
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    const QString output = QString::fromUtf8(child.readAll());
    ASSERT_TRUE(ended) << scenario << ": the child did not end within its bound\n" << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(done)) << output.toStdString();
}

}  // namespace pgserver
