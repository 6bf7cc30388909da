#pragma once
// A Firebird server reached through the network for the tests: the suite's
// own (scripts/fbserver, started by scripts/test and named in
// TALVEK_TEST_FB_SERVER; without it the cases skip) or one of a test's own,
// which the test kills, stops and starts again; and the wait box counted.
#include "platform/db/ServerLane.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

namespace fbown {

struct TServerAddress {
    QString Server;  // "host/port"
    QString User;
    QString Password;
};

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

}  // namespace fbown
