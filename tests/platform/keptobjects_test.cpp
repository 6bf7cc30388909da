// Objects kept for the run: made once on first use, released at shut-down
// the last made first, made anew when asked for after that.
#include "platform/KeptObjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> g_events;

struct TFirst {
    TFirst() { g_events.push_back("make first"); }
    ~TFirst() { g_events.push_back("free first"); }
};
constinit TKept<TFirst> g_first;

// Asks for the first one while it is made: the first is made before it.
struct TSecond {
    TSecond()
    {
        g_first.Get();
        g_events.push_back("make second");
    }
    ~TSecond() { g_events.push_back("free second"); }
};
constinit TKept<TSecond> g_second;

std::atomic<int> g_counted{0};
struct TCounted {
    TCounted() { ++g_counted; }
    ~TCounted() { --g_counted; }
};
constinit TKept<TCounted> g_counted_kept;

TEST(KeptObjects, ReleasedTheLastMadeFirstAndMadeAnewAfter)
{
    ReleaseKeptObjects();
    g_events.clear();
    ASSERT_EQ(g_first.Find(), nullptr);

    TSecond& second = g_second.Get();
    EXPECT_EQ(&g_second.Get(), &second);  // once
    EXPECT_EQ(KeptObjectCount(), 2);
    ReleaseKeptObjects();
    EXPECT_EQ(KeptObjectCount(), 0);
    EXPECT_EQ(g_first.Find(), nullptr);
    EXPECT_EQ(g_second.Find(), nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"make first", "make second", "free second", "free first"}));

    g_events.clear();
    g_first.Get();
    EXPECT_EQ(KeptObjectCount(), 1);
    ReleaseKeptObjects();
    EXPECT_EQ(g_events, (std::vector<std::string>{"make first", "free first"}));
}

TEST(KeptObjects, ThreadsAskingAtOnceShareOneObject)
{
    ReleaseKeptObjects();
    std::vector<std::thread> threads;
    std::vector<TCounted*> seen(8);
    std::atomic<bool> go{false};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            while (!go) {
            }
            seen[t] = &g_counted_kept.Get();
        });
    go = true;
    for (std::thread& t : threads)
        t.join();
    for (TCounted* p : seen)
        EXPECT_EQ(p, seen[0]);
    // A loser's object is freed at once; the winner's at the release.
    EXPECT_EQ(g_counted, 1);
    EXPECT_EQ(KeptObjectCount(), 1);
    ReleaseKeptObjects();
    EXPECT_EQ(g_counted, 0);
}

} // namespace
