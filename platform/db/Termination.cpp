#include "platform/db/Termination.h"

#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_installed{false};
volatile std::sig_atomic_t g_requested = 0;

extern "C" void OnTerminate(int)
{
    // A second signal while the first is still being handled ends the
    // program at once, as it would without us.
    if (g_requested) {
        std::signal(SIGTERM, SIG_DFL);
        std::raise(SIGTERM);
        return;
    }
    g_requested = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

void InstallHandler()
{
    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

TTerminationWatch::TTerminationWatch()
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TTerminationWatch::Terminate);
    g_requested = 0;
    InstallHandler();
    g_installed = true;
}

TTerminationWatch::~TTerminationWatch()
{
    if (!g_installed)
        return;
    g_installed = false;
    std::signal(SIGTERM, SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

bool TTerminationWatch::Requested() { return g_requested != 0; }

int TTerminationWatch::ExitStatus(int otherwise) { return Requested() ? 128 + SIGTERM : otherwise; }

void TTerminationWatch::Reinstall()
{
    if (g_installed)
        InstallHandler();
}

void TTerminationWatch::Terminate()
{
    char buf[16];
    while (::read(g_pipe[0], buf, sizeof buf) > 0) {
    }
    // Nothing half done stays on the server.
    TSession& session = TSession::Default();
    for (int i = 0; i < session.DatabaseCount(); ++i) {
        try {
            session.Databases(i)->Rollback();
        } catch (...) {
            // A connection already gone has nothing left to roll back.
        }
    }
    // Every running event loop ends, modal ones included, and none starts again.
    QCoreApplication::exit(128 + SIGTERM);
}
