#pragma once
// A connection's lane: calls of a Firebird server run on a thread of their
// connection's own (TServerLane::Run), the caller waiting: a server that does not answer at once must neither freeze
// the windows nor hold the program past what the user and the program's
// limits allow. A call still running after the show delay puts up the wait
// box (when the window library lends one), and from then on the server is
// asked on a separate attachment whether it is alive: one that answers keeps
// the call going however long it works, one that leaves the question
// unanswered past the stop limit is taken as stopped. The call is then
// cancelled, and when the server does not answer that either, its
// connection is broken on the client's side; the caller reads that the
// server does not answer.
#include "platform/db/DbError.h"

#include <QString>

#include <functional>
#include <memory>

namespace ServerLane {

// Milliseconds a call runs before the wait box shows; how long the server
// may leave the question whether it is alive unanswered (also the time an
// attachment is given).
int ShowDelayMs();
int StopLimitMs();

// Other limits while it lives (tests, which cannot wait the real ones out).
class TLimitsScope {
public:
    TLimitsScope(int showDelayMs, int stopLimitMs);
    ~TLimitsScope();
    TLimitsScope(const TLimitsScope&) = delete;
    TLimitsScope& operator=(const TLimitsScope&) = delete;

private:
    int m_show;
    int m_stop;
};

// The wait box of the window library: shown while a call waits, its cancel
// (a button, Esc) ends the call. Called on the thread that runs the windows.
class IView {
public:
    virtual ~IView() = default;
    virtual void Show(const QString& text, const std::function<void()>& cancel) = 0;
    virtual void Hide() = 0;
    // Lets the windows paint and the box take the user's keys and clicks.
    virtual void ProcessEvents() = 0;
};
// Start-up lends it; none: calls wait without a box (automatic runs).
void SetView(IView* view);
IView* View();

// What a call was doing, for the words the user reads when it ends unanswered.
enum class TCallKind { Attach, Read, Write, Commit, Rollback, Detach };
QString NotAnsweringText(const QString& database, TCallKind kind);

// Asks whether the server is alive: true when it answered within the
// stop limit. Runs on a thread of its own.
using TAliveProbe = std::function<bool(int timeoutMs)>;
// Breaks the call: the gentle way first (the server cancels it), then
// (hard) the client's connection.
using TBreakCall = std::function<void(bool hard)>;

// The thread a connection's calls run on, one after the other.
class TServerLane {
public:
    TServerLane();
    // Lets its thread end once its last call has returned.
    ~TServerLane();
    TServerLane(const TServerLane&) = delete;
    TServerLane& operator=(const TServerLane&) = delete;

    // Runs the call there and waits for it as above. The call's exception
    // comes back to the caller; a call taken as stopped raises the error of
    // kind ServerNotAnswering with NotAnsweringText. After one the lane takes
    // no more waited calls (the connection is broken).
    void Run(const std::function<void()>& call, const QString& database, TCallKind kind,
             const TAliveProbe& probe, const TBreakCall& breakCall);
    // Runs the call there later, not waited for (letting go of what a
    // broken connection holds).
    void Post(std::function<void()> call);
    // Whether a call was left running unanswered.
    bool Abandoned() const;

    struct TState;

private:
    std::shared_ptr<TState> m_state;
};

}  // namespace ServerLane
