#pragma once
// A Firebird server reached through the network for the tests: the suite's
// own (scripts/fbserver, started by scripts/test and named in
// TALVEK_TEST_FB_SERVER; without it the cases skip) or one of a test's own,
// which the test kills, stops and starts again; a case run in a child on
// it; and the wait box counted.
#include "ChildAnswer.h"
#include "platform/FbTestDatabase.h"
#include "platform/db/ServerLane.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <signal.h>

namespace fbown {

using TServerAddress = TFbServerPlace;

inline TServerAddress SharedServer()
{
    return {qEnvironmentVariable("TALVEK_TEST_FB_SERVER"), qEnvironmentVariable("TALVEK_TEST_FB_USER"),
            qEnvironmentVariable("TALVEK_TEST_FB_PASSWORD")};
}

#define REQUIRE_TEST_SERVER()                                                                               \
    do {                                                                                                    \
        if (SharedServer().Server.isEmpty())                                                                \
            GTEST_SKIP() << "TALVEK_TEST_FB_SERVER is not set: no Firebird server to reach (scripts/test " \
                            "starts one)";                                                                  \
    } while (0)

// A server of the test's own, started and stopped by the suite's script:
// the shared one stays up for the other tests while this one is killed.
class TOwnServer {
public:
    TServerAddress Address;

    // Starts it, or starts it again on its port, users and databases.
    void Start()
    {
        ASSERT_FALSE(Script().isEmpty()) << "TALVEK_SOURCE_DIR names the source folder, whose scripts/fbserver "
                                            "starts the server";
        QProcess script;
        script.start(Script(), {QStringLiteral("start"), m_dir.path()});
        ASSERT_TRUE(script.waitForFinished(60000));
        ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
        for (const QString& line : QString::fromUtf8(script.readAllStandardOutput()).split(u'\n')) {
            const QString value = line.section(u'=', 1);
            if (line.startsWith(QStringLiteral("TALVEK_TEST_FB_SERVER=")))
                Address.Server = value;
            else if (line.startsWith(QStringLiteral("TALVEK_TEST_FB_USER=")))
                Address.User = value;
            else if (line.startsWith(QStringLiteral("TALVEK_TEST_FB_PASSWORD=")))
                Address.Password = value;
        }
        ASSERT_FALSE(Address.Server.isEmpty());
    }
    // The server's process ends at once, as a crash or a pulled cable ends it
    // for its clients.
    void Kill() const { Signal(SIGKILL); }
    // Stopped, it answers nothing and refuses nothing, as a hung machine or
    // a cut network looks; continued, it goes on where it was.
    void Pause() const { Signal(SIGSTOP); }
    void Continue() const { Signal(SIGCONT); }
    QString Folder() const { return m_dir.path(); }
    pid_t Pid() const
    {
        QFile pid(m_dir.filePath(QStringLiteral("pid")));
        return pid.open(QIODevice::ReadOnly) ? pid_t(pid.readAll().trimmed().toLong()) : 0;
    }
    void Signal(int signal) const
    {
        const pid_t id = Pid();
        ASSERT_GT(id, 0);
        ASSERT_EQ(::kill(id, signal), 0);
    }
    ~TOwnServer()
    {
        // A stopped server is let go on first, to end.
        if (const pid_t id = Pid(); id > 0)
            ::kill(id, SIGCONT);
        if (!Script().isEmpty())
            QProcess::execute(Script(), {QStringLiteral("stop"), m_dir.path()});
    }

private:
    static QString Script()
    {
        const QString source = qEnvironmentVariable("TALVEK_SOURCE_DIR");
        return source.isEmpty() ? QString() : source + QStringLiteral("/scripts/fbserver");
    }

    QTemporaryDir m_dir;
};

// The wait box lent to the data-access layer, counting how often it came
// up, while it lives.
class TCountedWaitBox : public ServerLane::IView {
public:
    TCountedWaitBox() : m_box(ServerLane::View()) { ServerLane::SetView(this); }
    ~TCountedWaitBox() override { ServerLane::SetView(m_box); }
    TCountedWaitBox(const TCountedWaitBox&) = delete;
    TCountedWaitBox& operator=(const TCountedWaitBox&) = delete;

    void Show(const QString& text, const std::function<void()>& cancel) override
    {
        ++Shown;
        Texts << text;
        if (m_box)
            m_box->Show(text, cancel);
    }
    void Hide() override
    {
        ++Hidden;
        if (m_box)
            m_box->Hide();
    }
    void ProcessEvents() override
    {
        if (m_box)
            m_box->ProcessEvents();
    }

    int Shown = 0;
    int Hidden = 0;
    QStringList Texts;

private:
    ServerLane::IView* m_box;
};

// The own server as the parent hands it to its child, through the
// environment, and as the child reads it.
inline void HandOn(const TOwnServer& own)
{
    qputenv("TALVEK_OWN_FB_SERVER", own.Address.Server.toUtf8());
    qputenv("TALVEK_OWN_FB_USER", own.Address.User.toUtf8());
    qputenv("TALVEK_OWN_FB_PASSWORD", own.Address.Password.toUtf8());
    qputenv("TALVEK_OWN_FB_PID", QByteArray::number(own.Pid()));
    qputenv("TALVEK_OWN_FB_FOLDER", own.Folder().toUtf8());
}
inline TServerAddress HandedOn()
{
    return {qEnvironmentVariable("TALVEK_OWN_FB_SERVER"), qEnvironmentVariable("TALVEK_OWN_FB_USER"),
            qEnvironmentVariable("TALVEK_OWN_FB_PASSWORD")};
}
// In the child its case's variable names, the server a database of the
// case goes on; elsewhere none.
inline const TFbServerPlace* HandedOnPlace(const char* caseVariable)
{
    static const TServerAddress handed = HandedOn();
    return qEnvironmentVariableIsEmpty(caseVariable) ? nullptr : &handed;
}
inline pid_t HandedOnPid() { return pid_t(qEnvironmentVariableIntValue("TALVEK_OWN_FB_PID")); }
inline QString HandedOnFolder() { return qEnvironmentVariable("TALVEK_OWN_FB_FOLDER"); }

// Runs the test program's case childCase in a child, the scenario in its
// variable, on the own server; the server is let go on after it, whatever
// the child did. The child's own checks decide (EndChild); the bound only
// keeps a hung child from holding the suite.
inline void RunChild(const TOwnServer& own, const QString& childCase, const char* variable, const QString& scenario)
{
    HandOn(own);
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    StartOwnCase(child, childCase, variable, scenario);
    const bool ended = child.waitForFinished(180000);
    own.Continue();
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    const QString output = QString::fromUtf8(child.readAll());
    ASSERT_TRUE(ended) << scenario.toStdString() << ": the child did not end within its bound\n"
                       << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("STALL-CASE-DONE"))) << output.toStdString();
}

// The child ends here: nothing it still holds is let go on a server that
// does not answer.
[[noreturn]] inline void EndChild(bool failed)
{
    std::printf("%s\n", failed ? "STALL-CASE-FAILED" : "STALL-CASE-DONE");
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(failed ? 1 : 0);
}

}  // namespace fbown
