#pragma once
// SIGTERM (a desktop session's log-out, a service manager, a harness) ends
// the program in order: open transactions are rolled back, every event loop,
// modal windows' included, is left, and the program's exit status says it was
// terminated (128 + SIGTERM). The signal handler only writes to a pipe that
// the event loop watches. The embedded Firebird engine installs handlers of
// its own when it is loaded, so each new connection installs ours again.
#include <QObject>

#include <signal.h>

class QSocketNotifier;

class TTerminationWatch : public QObject {
    Q_OBJECT
public:
    // One at a time, made in the thread of the event loop.
    TTerminationWatch();
    ~TTerminationWatch() override;

    // Whether SIGTERM has arrived.
    static bool Requested();
    // 128 + SIGTERM after it arrived, else the given status.
    static int ExitStatus(int otherwise);
    // Puts our handler back over another one (the engine's).
    static void Reinstall();

private:
    void Terminate();

    QSocketNotifier* m_notifier = nullptr;
};

// Around a call that may load the engine (an attachment, a new database):
// SIGTERM waits until the call ends or fails, and only then, our handler
// put back over the one the engine installs, reaches the program. The
// engine's handler never sees it, so its own shutdown never races ours.
class TEngineCall {
public:
    TEngineCall();
    ~TEngineCall();
    TEngineCall(const TEngineCall&) = delete;
    TEngineCall& operator=(const TEngineCall&) = delete;

private:
    sigset_t m_mask;
};
