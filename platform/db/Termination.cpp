#include "platform/db/Termination.h"

#include "platform/db/Database.h"
#include "platform/db/FbConnection.h"
#include "platform/db/OdbcConnection.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <ibase.h>
#include <semaphore.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_installed{false};
volatile std::sig_atomic_t g_requested = 0;
// Wakes the thread that cancels running statements: the main thread may be
// waiting in one, far from its event loop.
sem_t g_wake;
std::atomic<bool> g_stopCanceller{false};
std::thread* g_canceller = nullptr;  // not ended by exit(): its object outlives it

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
    ::sem_post(&g_wake);
}

// The engine's shutdown on a signal (its handler runs beside ours from the
// first attachment on) would cut the connections under the program's feet
// and race its exit: refused when the signal is our termination.
int RefuseSignalShutdown(const int reason, const int, void*)
{
    return reason == fb_shutrsn_signal && g_requested ? 1 : 0;
}

void RefuseEngineShutdownOnce()
{
    static const bool done = [] {
        ISC_STATUS_ARRAY status = {};
        fb_shutdown_callback(status, RefuseSignalShutdown, fb_shut_confirmation, nullptr);
        return true;
    }();
    (void)done;
}

sigset_t TerminationSignal()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    return set;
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
    RefuseEngineShutdownOnce();
    ::sem_init(&g_wake, 0, 0);
    g_stopCanceller = false;
    // The signal goes to the thread that handles it, never to this one.
    const sigset_t set = TerminationSignal();
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &set, &before);
    g_canceller = new std::thread([] {
        while (true) {
            if (::sem_wait(&g_wake) != 0 && errno == EINTR)
                continue;
            if (g_stopCanceller)
                return;
            TFbConnection::CancelRunningStatements();
            TOdbcConnection::CancelRunningStatements();
        }
    });
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    InstallHandler();
    g_installed = true;
}

TTerminationWatch::~TTerminationWatch()
{
    if (!g_installed)
        return;
    g_installed = false;
    std::signal(SIGTERM, SIG_DFL);
    g_stopCanceller = true;
    ::sem_post(&g_wake);
    g_canceller->join();
    delete g_canceller;
    g_canceller = nullptr;
    ::sem_destroy(&g_wake);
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

TEngineCall::TEngineCall()
{
    // The engine's threads, started by the call, inherit the mask: they
    // never take the signal either.
    const sigset_t set = TerminationSignal();
    ::pthread_sigmask(SIG_BLOCK, &set, &m_mask);
}

TEngineCall::~TEngineCall()
{
    TTerminationWatch::Reinstall();
    ::pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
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
