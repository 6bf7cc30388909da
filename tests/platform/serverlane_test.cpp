// A connection's lane with made-up calls: one that never answers is given
// up and left running, touching only what it holds, whenever it returns; a
// database given up is not waited for again in the same piece of work; the
// user's cancel; the words of a write. Each wait decides by the call's
// events, never by how long it took.
#include "platform/db/ServerLane.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

using namespace ServerLane;

// A call's own state, shared with the test: held until the test lets the
// call go on, and told when it has ended.
struct THeld {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Released = false;
    bool Broken = false;
    std::atomic<int> Breaks{0};
    int Written = 0;
    bool Ended = false;

    void Release()
    {
        {
            std::lock_guard guard(Lock);
            Released = true;
        }
        Changed.notify_all();
    }
    void Break()
    {
        ++Breaks;
        {
            std::lock_guard guard(Lock);
            Broken = true;
        }
        Changed.notify_all();
    }
    // The call's side: waits for the test (or a break, with breakable).
    bool WaitReleased(bool breakable)
    {
        std::unique_lock guard(Lock);
        Changed.wait(guard, [&] { return Released || (breakable && Broken); });
        return Released;
    }
    void End(int written)
    {
        {
            std::lock_guard guard(Lock);
            Written = written;
            Ended = true;
        }
        Changed.notify_all();
    }
    // The bound is only for a fault.
    bool WaitEnded()
    {
        std::unique_lock guard(Lock);
        return Changed.wait_for(guard, std::chrono::seconds(30), [&] { return Ended; });
    }
    bool WaitWritten(int written)
    {
        std::unique_lock guard(Lock);
        return Changed.wait_for(guard, std::chrono::seconds(30), [&] { return Written == written; });
    }
};

// Runs a call that waits for the test as its only use of what it holds,
// then writes it, from a frame of its own that is gone when it returns.
[[gnu::noinline]] void RunHeldCall(TServerLane& lane, const std::shared_ptr<THeld>& held, const TBreakCall& breakCall)
{
    char frame[256];
    std::memset(frame, 1, sizeof frame);
    lane.Run(
        [held, frame]() mutable {
            held->WaitReleased(false);
            frame[0] = 2;  // the call's own copy
            held->End(int(frame[0]) + int(frame[255]));
        },
        QStringLiteral("SRV"), TCallKind::Read, {}, breakCall);
}

// Another frame over the same stack, written all through.
[[gnu::noinline]] int Scribble()
{
    volatile char over[4096];
    for (size_t i = 0; i < sizeof over; ++i)
        over[i] = char(i);
    return over[100];
}

// The piece of work ends when the event loop turns.
void TurnEventLoop() { QCoreApplication::sendPostedEvents(); }

TEST(ServerLane_, ACallGivenUpTouchesOnlyWhatItHoldsWheneverItReturns)
{
    const TLimitsScope limits(0, 200);
    auto held = std::make_shared<THeld>();
    TServerLane lane;
    // The library never gives the call back, whatever is broken.
    const TBreakCall breakCall = [held](bool) { ++held->Breaks; };
    try {
        RunHeldCall(lane, held, breakCall);
        ADD_FAILURE() << "a call that never answers was waited for to its end";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Kind(), TDbErrorKind::ServerNotAnswering);
        EXPECT_EQ(e.Message(), QStringLiteral("Сервер не отвечает: база данных SRV. Данные не прочитаны."));
    }
    EXPECT_TRUE(lane.Abandoned());
    EXPECT_FALSE(held->Ended) << "given up while the call runs";
    // Nothing more is waited for on the lane.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    EXPECT_THROW(lane.Run([ran] { *ran = true; }, QStringLiteral("SRV"), TCallKind::Read, {}, breakCall),
                 EDatabaseError);
    EXPECT_FALSE(*ran);
    // The caller has gone on; its frame is another's now. The call returns
    // and writes what it holds.
    EXPECT_EQ(Scribble(), 100);
    held->Release();
    ASSERT_TRUE(held->WaitEnded());
    EXPECT_EQ(held->Written, 3);
    TurnEventLoop();
}

TEST(ServerLane_, ALaneLetGoWithACallGivenUpCostsOnlyItsThread)
{
    const TLimitsScope limits(0, 200);
    auto held = std::make_shared<THeld>();
    {
        auto lane = std::make_unique<TServerLane>();
        EXPECT_THROW(RunHeldCall(*lane, held, [](bool) {}), EDatabaseError);
        // What a broken connection lets go waits behind the call.
        lane->Post([held] { held->End(held->Written + 40); });
    }
    held->Release();
    // The posted call runs after the given-up one, on the same thread, which
    // then ends.
    EXPECT_TRUE(held->WaitWritten(43)) << held->Written;
    TurnEventLoop();
}

// A server that answers a break (the client library gives the call back
// with an error), one call after another.
struct TServer {
    std::shared_ptr<THeld> Held = std::make_shared<THeld>();
    std::shared_ptr<std::atomic<int>> Breaks = std::make_shared<std::atomic<int>>(0);

    std::function<void()> Call()
    {
        return [held = Held] {
            if (!held->WaitReleased(true))
                throw std::runtime_error("cancelled");
        };
    }
    TBreakCall Break()
    {
        return [held = Held, breaks = Breaks](bool) {
            ++*breaks;
            held->Break();
        };
    }
};

// A call that only says it ran.
std::function<void()> Marking(const std::shared_ptr<std::atomic<bool>>& ran)
{
    return [ran] { *ran = true; };
}

TEST(ServerLane_, ADatabaseGivenUpIsNotWaitedForAgainInTheSameWork)
{
    const TLimitsScope limits(0, 200);
    TServer server;
    {
        // The probe never answers: the server is taken as stopped.
        TServerLane first;
        EXPECT_THROW(first.Run(server.Call(), QStringLiteral("SRV"), TCallKind::Read, [](int) { return false; },
                               server.Break()),
                     EDatabaseError);
    }
    // A new connection (attaching again) in the same work: not waited for,
    // its call not even made; another database is.
    auto attached = std::make_shared<std::atomic<bool>>(false);
    auto other = std::make_shared<std::atomic<bool>>(false);
    TServerLane second;
    try {
        second.Run(Marking(attached), QStringLiteral("SRV"), TCallKind::Attach, {}, {});
        ADD_FAILURE() << "waited for the same database again";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Kind(), TDbErrorKind::ServerNotAnswering);
        EXPECT_EQ(e.Message(), QStringLiteral("Сервер не отвечает: база данных SRV. Подключение к базе данных не выполнено."));
    }
    EXPECT_FALSE(*attached);
    TServerLane third;
    third.Run(Marking(other), QStringLiteral("OTHER"), TCallKind::Read, {}, {});
    EXPECT_TRUE(*other);
    // Once the event loop has turned, it is the user's next piece of work.
    TurnEventLoop();
    TServerLane fourth;
    fourth.Run(Marking(attached), QStringLiteral("SRV"), TCallKind::Attach, {}, {});
    EXPECT_TRUE(*attached);
}

// The box as a user meets it: shown, and pressed at once.
class TPressingView : public IView {
public:
    void Show(const QString& text, const std::function<void()>& cancel) override
    {
        ++Shown;
        Texts << text;
        if (Press)
            cancel();
    }
    void Hide() override { ++Hidden; }
    void ProcessEvents() override {}

    bool Press = true;
    int Shown = 0;
    int Hidden = 0;
    QStringList Texts;
};

class TViewScope {
public:
    explicit TViewScope(IView* view) : m_was(View()) { SetView(view); }
    ~TViewScope() { SetView(m_was); }
    TViewScope(const TViewScope&) = delete;
    TViewScope& operator=(const TViewScope&) = delete;

private:
    IView* m_was;
};

TEST(ServerLane_, AfterTheUsersCancelTheBoxDoesNotComeBackInTheSameWork)
{
    // The limit is far beyond: only the cancel can end the calls.
    const TLimitsScope limits(0, 600000);
    TPressingView view;
    const TViewScope scope(&view);
    TServerLane lane;
    TServer server;
    try {
        lane.Run(server.Call(), QStringLiteral("SRV"), TCallKind::Read, [](int) { return true; }, server.Break());
        ADD_FAILURE() << "the cancel did not end the call";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Прервано пользователем: база данных SRV. Данные не прочитаны."));
        EXPECT_NE(e.Kind(), TDbErrorKind::ServerNotAnswering) << "the server answered: its connection goes on";
    }
    EXPECT_FALSE(lane.Abandoned());
    EXPECT_EQ(view.Shown, 1);
    EXPECT_EQ(view.Hidden, 1);
    // A further call of the same work that does not answer at once is
    // cancelled too, without the box.
    server.Held = std::make_shared<THeld>();
    EXPECT_THROW(lane.Run(server.Call(), QStringLiteral("SRV"), TCallKind::Rollback, [](int) { return true; },
                          server.Break()),
                 EDatabaseError);
    EXPECT_EQ(view.Shown, 1) << "the box came back";
    EXPECT_EQ(*server.Breaks, 2);
    // One that answers goes through.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    lane.Run(Marking(answered), QStringLiteral("SRV"), TCallKind::Rollback, {}, server.Break());
    EXPECT_TRUE(*answered);
    // The next work shows the box again.
    TurnEventLoop();
    server.Held = std::make_shared<THeld>();
    EXPECT_THROW(lane.Run(server.Call(), QStringLiteral("SRV"), TCallKind::Read, [](int) { return true; },
                          server.Break()),
                 EDatabaseError);
    EXPECT_EQ(view.Shown, 2);
    TurnEventLoop();
}

TEST(ServerLane_, WhatAWritesAttachmentOrReadLeavesUndoneIsTheWrite)
{
    const TLimitsScope limits(0, 200);
    struct TCase {
        TCallKind Kind;
        bool Write;
        const char* Told;
    };
    const TCase cases[] = {
        {TCallKind::Attach, false, "Подключение к базе данных не выполнено."},
        {TCallKind::Attach, true, "Изменения не записаны."},
        {TCallKind::Read, true, "Изменения не записаны."},
        {TCallKind::Read, false, "Данные не прочитаны."},
        {TCallKind::Commit, true, "Ответ на подтверждение транзакции не получен: записаны ли её изменения, пока не известно."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Told);
        auto held = std::make_shared<THeld>();
        TServerLane lane;
        const TWriteScope write(c.Write);
        try {
            lane.Run([held] { held->WaitReleased(false); }, QStringLiteral("SRV"), c.Kind, {}, {});
            ADD_FAILURE() << "a call that never answers was waited for to its end";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Сервер не отвечает: база данных SRV. ") + QString::fromUtf8(c.Told));
        }
        held->Release();
        TurnEventLoop();
    }
}

}  // namespace
