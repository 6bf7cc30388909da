#pragma once
// A connection's lane: calls of a Firebird server run on a thread of their
// connection's own (TServerLane::Run), the caller waiting: a server that does
// not answer at once must neither freeze the windows nor hold the program
// past what the user and the program's limit allow. A call still running
// after the show delay puts up the wait box (when the window library lends
// one), and from then on the server is asked on a separate attachment
// whether it is alive: one that answers keeps the call going however long it
// works. A call the user cancels, or one whose server has given no sign of
// life for the stop limit, is cancelled, and when the server does not answer
// that either, its connection is broken on the client's side; the caller
// then reads that the server does not answer, at the latest when the limit
// is spent. A call given up is left to return whenever the client library
// lets it: it owns everything it uses, so that it touches nothing of the
// caller's, and the caller goes on.
//
// What the user waits for on the windows' thread is one piece of work until
// that thread turns its event loop again (a box asks the user, or the work
// is done): a database whose server was given up in it is not waited for
// again in the same work, so that a second connection (attaching again, a
// kept attachment) does not spend the limit a second time, and after the
// user cancelled, a further call of the same work that does not answer at
// once is cancelled without the box coming back.
#include "platform/db/DbError.h"

#include <QString>

#include <functional>
#include <memory>

namespace ServerLane {

// Milliseconds a call runs before the wait box shows; the program's one
// limit: how long a call may go without a sign of life from its server
// before the caller gets control back (also the time an attachment is
// given).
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

// The calls made on this thread while it lives serve a write (a statement
// that changes rows): an attachment made for it, or a transaction begun
// for it, that the server leaves unanswered leaves the write undone, and
// that is what the user reads.
class TWriteScope {
public:
    explicit TWriteScope(bool write = true);
    ~TWriteScope();
    TWriteScope(const TWriteScope&) = delete;
    TWriteScope& operator=(const TWriteScope&) = delete;

private:
    bool m_was;
};

// Asks whether the server is alive: true when it answered within the
// time given. Runs on a thread of its own.
using TAliveProbe = std::function<bool(int timeoutMs)>;
// Breaks the call: the gentle way first (the server cancels it), then
// (hard) the client's connection. Runs on a thread of its own.
using TBreakCall = std::function<void(bool hard)>;

// The thread a connection's calls run on, one after the other.
class TServerLane {
public:
    TServerLane();
    // Lets its thread end once its last call has returned.
    ~TServerLane();
    TServerLane(const TServerLane&) = delete;
    TServerLane& operator=(const TServerLane&) = delete;

    // Runs the call there and waits for it as above. The call is the lane's
    // from here on and may outlive this wait: it must hold (by value, or
    // shared) everything it reads or writes, never a reference into the
    // caller's frame or into an object the caller may let go. The call's
    // exception comes back to the caller; a call taken as stopped raises the
    // error of kind ServerNotAnswering with NotAnsweringText. After one the
    // lane takes no more waited calls (the connection is broken).
    void Run(std::function<void()> call, const QString& database, TCallKind kind, const TAliveProbe& probe,
             const TBreakCall& breakCall);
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
