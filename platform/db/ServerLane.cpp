// A connection's lane: the thread its server calls run on, one after the
// other, and the wait for each call on the windows' thread (the show delay,
// the wait box, the question whether the server lives, the cancel and the
// break), which ends in the call's answer or in the words that the server
// does not answer.
#include "platform/db/ServerLane.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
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

// After the gentle cancel the server has this long to end the call before
// the connection is broken; after that the client library this long to
// give the call back.
constexpr int kGentleMs = 500;
constexpr int kHardMs = 5000;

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

namespace {

// What a call of the kind left undone.
QString Undone(TCallKind kind)
{
    switch (kind) {
    case TCallKind::Attach: return QStringLiteral("Подключение к базе данных не выполнено.");
    case TCallKind::Read: return QStringLiteral("Данные не прочитаны.");
    case TCallKind::Write: return QStringLiteral("Изменения не записаны.");
    case TCallKind::Commit: return QStringLiteral("Транзакция не подтверждена: её изменения не записаны.");
    case TCallKind::Rollback: return QStringLiteral("Изменения транзакции не записаны.");
    case TCallKind::Detach: return QStringLiteral("Незавершённые изменения не записаны.");
    }
    return QString();
}

}  // namespace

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

void TServerLane::Run(const std::function<void()>& call, const QString& database, TCallKind kind, const TAliveProbe& probe,
                const TBreakCall& breakCall)
{
    const QString text = NotAnsweringText(database, kind);
    if (Abandoned())
        throw EDatabaseError(text, TDbErrorKind::ServerNotAnswering);
    auto done = std::make_shared<TDone>();
    Post([&call, done] {
        std::exception_ptr error;
        try {
            call();
        } catch (...) {
            error = std::current_exception();
        }
        done->Finish(error);
    });
    auto result = [&] {
        if (done->Error)
            std::rethrow_exception(done->Error);
    };
    if (done->WaitFor(ShowDelayMs()))
        return result();

    IView* view = OnWindowThread() ? View() : nullptr;
    bool cancelled = false;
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
    QDeadlineTimer askingEnds;
    QDeadlineTimer nextQuestion(0);
    // Nothing to ask while an attachment is being made: the call itself
    // has the stop limit.
    const QDeadlineTimer callEnds(probe ? QDeadlineTimer(QDeadlineTimer::Forever)
                                        : QDeadlineTimer(qMax(0, StopLimitMs() - ShowDelayMs())));
    auto abandon = [&] {
        // The call is left to return whenever it does; nothing more goes
        // through this lane.
        m_state->Abandoned = true;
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
            bool stopped = cancelled || callEnds.hasExpired();
            byUser = cancelled;
            if (!stopped && probe) {
                if (!asking && nextQuestion.hasExpired()) {
                    asking = std::make_shared<TProbe>();
                    const int limit = StopLimitMs();
                    askingEnds = QDeadlineTimer(limit);
                    StartThread([probe, answer = asking, limit] {
                        bool alive = false;
                        try {
                            alive = probe(limit);
                        } catch (...) {
                        }
                        answer->State = alive ? 1 : 2;
                    });
                } else if (asking) {
                    const int state = asking->State;
                    if (state == 1) {
                        asking.reset();
                        nextQuestion = QDeadlineTimer(qBound(50, StopLimitMs() / 3, 5000));
                    } else if (state == 2 || askingEnds.hasExpired()) {
                        stopped = true;
                    }
                }
            }
            if (stopped) {
                if (!breakCall)
                    abandon();
                stage = TStage::Gentle;
                stageEnds = QDeadlineTimer(kGentleMs);
                breakIt(false);
            }
        } else if (stage == TStage::Gentle && stageEnds.hasExpired()) {
            stage = TStage::Hard;
            stageEnds = QDeadlineTimer(kHardMs);
            breakIt(true);
        } else if (stage == TStage::Hard && stageEnds.hasExpired()) {
            abandon();
        }
    }
    if (stage == TStage::Gentle && byUser && done->Error) {
        // The server answered the user's cancel: it lives, its connection
        // goes on.
        throw EDatabaseError(QStringLiteral("Прервано пользователем: база данных %1. %2").arg(database, Undone(kind)),
                             TDbErrorKind::CancelledByUser, {}, 0, {}, {}, database);
    }
    if (stage != TStage::Waiting && done->Error)
        throw EDatabaseError(text, TDbErrorKind::ServerNotAnswering);
    result();
}

}  // namespace ServerLane
