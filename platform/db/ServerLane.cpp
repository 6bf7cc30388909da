// A connection's lane: the thread its server calls run on, one after the
// other, and the wait for each call on the windows' thread (the show delay,
// the wait box, the question whether the server lives, the cancel and the
// break), which ends in the call's answer or in the words that the server
// does not answer; and the piece of work on the windows' thread that
// remembers a database given up or cancelled until the event loop turns.
#include "platform/db/ServerLane.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <csignal>
#include <pthread.h>

namespace ServerLane {

namespace {

std::atomic<int> g_showDelayMs{1000};
std::atomic<int> g_stopLimitMs{30000};
std::atomic<IView*> g_view{nullptr};

// Of the limit, the end is kept for breaking the call: the server has the
// gentle share to end it when asked, then the client library the hard
// share to give it back once its connection is broken, so that the caller
// has control when the limit is spent.
int GentleMs(int limit) { return qMin(500, limit / 10); }
int HardMs(int limit) { return qMin(2000, limit / 5); }

// A call's end, shared with the thread it runs on.
struct TDone {
    std::mutex Lock;
    std::condition_variable Ended;
    bool Finished = false;
    std::exception_ptr Error;

    void Finish(std::exception_ptr error)
    {
        {
            std::lock_guard guard(Lock);
            Error = std::move(error);
            Finished = true;
        }
        Ended.notify_all();
    }
    bool WaitFor(int ms)
    {
        std::unique_lock guard(Lock);
        return Ended.wait_for(guard, std::chrono::milliseconds(ms), [this] { return Finished; });
    }
};

// The answer of one question whether the server is alive.
struct TProbe {
    std::atomic<int> State{0};  // 0 asking, 1 answered, 2 refused
};

// A thread that never takes SIGTERM: the program's own handler decides about it.
template <typename F>
void StartThread(F body)
{
    sigset_t set, before;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &set, &before);
    std::thread(std::move(body)).detach();
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

bool OnWindowThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

thread_local bool t_write = false;

// What a call of the kind left undone.
QString Undone(TCallKind kind)
{
    switch (kind) {
    case TCallKind::Attach: return QStringLiteral("Подключение к базе данных не выполнено.");
    case TCallKind::Read: return QStringLiteral("Данные не прочитаны.");
    case TCallKind::Write: return QStringLiteral("Изменения не записаны.");
    // Sent, the commit may have been done all the same.
    case TCallKind::Commit:
        return QStringLiteral("Ответ на подтверждение транзакции не получен: записаны ли её изменения, пока не известно.");
    case TCallKind::Rollback: return QStringLiteral("Изменения транзакции не записаны.");
    case TCallKind::Detach: return QStringLiteral("Незавершённые изменения не записаны.");
    }
    return QString();
}

// The kind the user is told of: an attachment or a read made for a write
// leaves the write undone.
TCallKind ToldKind(TCallKind kind)
{
    return t_write && (kind == TCallKind::Attach || kind == TCallKind::Read) ? TCallKind::Write : kind;
}

// ---------------------------------------------------------------- the work

// What the piece of work of the windows' thread learnt of its databases.
enum class TMark { GivenUp, Cancelled };

class TWork : public QObject {
public:
    static TWork& Get()
    {
        static QPointer<TWork> work;
        if (!work)
            work = new TWork(QCoreApplication::instance());
        return *work;
    }

    // A wait of the windows' thread on a lane begins and ends; at the end
    // of the outermost the work is over once the event loop turns.
    void Enter() { ++m_waiting; }
    void Leave()
    {
        if (--m_waiting > 0 || m_marks.isEmpty() || m_markerPosted)
            return;
        m_markerPosted = true;
        QCoreApplication::postEvent(this, new QEvent(kMarker));
    }
    void Mark(const QString& database, TMark mark)
    {
        // Bounded all the same, for a thread whose event loop never turns.
        m_marks.insert(database, {mark, QDeadlineTimer(qMax(StopLimitMs(), 1000))});
    }
    bool Has(const QString& database, TMark mark) const
    {
        const auto it = m_marks.constFind(database);
        return it != m_marks.cend() && it->Mark == mark && !it->Lapses.hasExpired();
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != kMarker)
            return QObject::event(event);
        m_markerPosted = false;
        // Turned inside a wait: the work goes on, and that wait posts
        // another when it ends.
        if (m_waiting == 0)
            m_marks.clear();
        return true;
    }

private:
    explicit TWork(QObject* parent) : QObject(parent) {}

    static inline const QEvent::Type kMarker = QEvent::Type(QEvent::registerEventType());
    struct TEntry {
        TMark Mark;
        QDeadlineTimer Lapses;
    };
    QHash<QString, TEntry> m_marks;
    int m_waiting = 0;
    bool m_markerPosted = false;
};

}  // namespace

int ShowDelayMs() { return g_showDelayMs.load(); }
int StopLimitMs() { return g_stopLimitMs.load(); }

TLimitsScope::TLimitsScope(int showDelayMs, int stopLimitMs)
    : m_show(g_showDelayMs.exchange(showDelayMs)), m_stop(g_stopLimitMs.exchange(stopLimitMs))
{
}

TLimitsScope::~TLimitsScope()
{
    g_showDelayMs = m_show;
    g_stopLimitMs = m_stop;
}

void SetView(IView* view) { g_view = view; }
IView* View() { return g_view.load(); }

TWriteScope::TWriteScope(bool write) : m_was(t_write) { t_write = m_was || write; }
TWriteScope::~TWriteScope() { t_write = m_was; }

QString NotAnsweringText(const QString& database, TCallKind kind)
{
    return QStringLiteral("Сервер не отвечает: база данных %1. %2").arg(database, Undone(kind));
}

struct TServerLane::TState {
    std::mutex Lock;
    std::condition_variable Wake;
    std::deque<std::function<void()>> Calls;
    bool Stop = false;
    std::atomic<bool> Abandoned{false};
};

TServerLane::TServerLane() : m_state(std::make_shared<TState>())
{
    StartThread([state = m_state] {
        while (true) {
            std::function<void()> call;
            {
                std::unique_lock guard(state->Lock);
                state->Wake.wait(guard, [&] { return state->Stop || !state->Calls.empty(); });
                if (state->Calls.empty())
                    return;
                call = std::move(state->Calls.front());
                state->Calls.pop_front();
            }
            call();
        }
    });
}

TServerLane::~TServerLane()
{
    {
        std::lock_guard guard(m_state->Lock);
        m_state->Stop = true;
    }
    m_state->Wake.notify_all();
}

void TServerLane::Post(std::function<void()> call)
{
    {
        std::lock_guard guard(m_state->Lock);
        m_state->Calls.push_back(std::move(call));
    }
    m_state->Wake.notify_all();
}

bool TServerLane::Abandoned() const { return m_state->Abandoned; }

void TServerLane::Run(std::function<void()> call, const QString& database, TCallKind kind, const TAliveProbe& probe,
                      const TBreakCall& breakCall)
{
    const TCallKind told = ToldKind(kind);
    const QString text = NotAnsweringText(database, told);
    if (Abandoned())
        throw EDatabaseError(text, TDbErrorKind::ServerNotAnswering);
    const bool onWindows = OnWindowThread();
    TWork* work = onWindows ? &TWork::Get() : nullptr;
    // Given up in this work already: not waited for a second time.
    if (work && work->Has(database, TMark::GivenUp))
        throw EDatabaseError(text, TDbErrorKind::ServerNotAnswering);
    // The user cancelled in this work: what does not answer at once is
    // cancelled too, without the box.
    const bool cancelledBefore = work && work->Has(database, TMark::Cancelled);

    auto done = std::make_shared<TDone>();
    Post([call = std::move(call), done]() mutable {
        std::exception_ptr error;
        try {
            call();
        } catch (...) {
            error = std::current_exception();
        }
        // What the call holds goes here, before its end is told.
        call = nullptr;
        done->Finish(error);
    });
    auto result = [&] {
        if (done->Error)
            std::rethrow_exception(done->Error);
    };
    if (work)
        work->Enter();
    struct TLeave {
        TWork* Work;
        ~TLeave()
        {
            if (Work)
                Work->Leave();
        }
    } leave{work};
    const int limit = StopLimitMs();
    QDeadlineTimer lastSign = QDeadlineTimer::current();
    if (done->WaitFor(qMin(ShowDelayMs(), limit)))
        return result();

    IView* view = onWindows && !cancelledBefore ? View() : nullptr;
    bool cancelled = cancelledBefore;
    struct THide {
        IView* View;
        ~THide()
        {
            if (View)
                View->Hide();
        }
    } hide{view};
    if (view)
        view->Show(QStringLiteral("Сервер не отвечает… База данных: %1").arg(database), [&cancelled] { cancelled = true; });

    enum class TStage { Waiting, Gentle, Hard } stage = TStage::Waiting;
    bool byUser = false;
    QDeadlineTimer stageEnds;
    std::shared_ptr<TProbe> asking;
    QDeadlineTimer nextQuestion(0);
    // The time from the last sign of life after which the call is broken:
    // what is left of the limit then is the break's.
    const qint64 silence = limit - (breakCall ? GentleMs(limit) + HardMs(limit) : 0);
    auto silentFor = [&] { return QDeadlineTimer::current().deadline() - lastSign.deadline(); };
    auto mark = [&](TMark what) {
        if (work)
            work->Mark(database, what);
    };
    auto abandon = [&] {
        // The call is left to return whenever it does; nothing more goes
        // through this lane.
        m_state->Abandoned = true;
        mark(TMark::GivenUp);
        throw EDatabaseError(text, TDbErrorKind::ServerNotAnswering);
    };
    auto breakIt = [&](bool hard) {
        // Off this thread: the client library may take its time.
        StartThread([breakCall, hard] {
            try {
                breakCall(hard);
            } catch (...) {
            }
        });
    };
    while (true) {
        if (view)
            view->ProcessEvents();
        if (done->WaitFor(view ? 20 : 50))
            break;
        if (stage == TStage::Waiting) {
            bool stopped = cancelled || silentFor() >= silence;
            byUser = cancelled;
            // Nothing to ask while an attachment is being made: the call
            // itself is the question.
            if (!stopped && probe) {
                if (!asking && nextQuestion.hasExpired()) {
                    asking = std::make_shared<TProbe>();
                    const int timeout = int(qMax<qint64>(1, silence - silentFor()));
                    StartThread([probe, answer = asking, timeout] {
                        bool alive = false;
                        try {
                            alive = probe(timeout);
                        } catch (...) {
                        }
                        answer->State = alive ? 1 : 2;
                    });
                } else if (asking) {
                    const int state = asking->State;
                    if (state == 1) {
                        asking.reset();
                        lastSign = QDeadlineTimer::current();
                        nextQuestion = QDeadlineTimer(qBound(50, limit / 3, 5000));
                    } else if (state == 2) {
                        stopped = true;
                    }
                }
            }
            if (stopped) {
                if (!breakCall)
                    abandon();
                stage = TStage::Gentle;
                stageEnds = QDeadlineTimer(qMax(1, GentleMs(limit)));
                breakIt(false);
            }
        } else if (stage == TStage::Gentle && stageEnds.hasExpired()) {
            stage = TStage::Hard;
            stageEnds = QDeadlineTimer(qMax(1, HardMs(limit)));
            breakIt(true);
        } else if (stage == TStage::Hard && stageEnds.hasExpired()) {
            abandon();
        }
    }
    if (stage == TStage::Gentle && byUser && done->Error) {
        // The server answered the user's cancel: it lives, its connection
        // goes on.
        mark(TMark::Cancelled);
        throw EDatabaseError(QStringLiteral("Прервано пользователем: база данных %1. %2").arg(database, Undone(told)));
    }
    if (stage != TStage::Waiting && done->Error) {
        mark(TMark::GivenUp);
        throw EDatabaseError(text, TDbErrorKind::ServerNotAnswering);
    }
    result();
}

}  // namespace ServerLane
