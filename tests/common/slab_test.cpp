// Objects taken from shared chunks: each its own bytes, aligned, made and
// freed on any thread, and every chunk given back once its objects are gone
// (but the one being filled).
#include "common/Slab.h"
#include "platform/KeptObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

template <std::size_t N>
struct TItem : TSlabAllocated {
    explicit TItem(int tag) { std::memset(Bytes, tag & 0xFF, N); }
    virtual ~TItem() = default;
    unsigned char Bytes[N];
};

template <std::size_t N>
using TItems = std::vector<std::unique_ptr<TItem<N>>>;

template <std::size_t N>
void Make(TItems<N>& items, int count, int tag)
{
    for (int i = 0; i < count; ++i)
        items.push_back(std::make_unique<TItem<N>>(tag + i));
}

template <std::size_t N>
bool Intact(const TItems<N>& items, int tag)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        const unsigned char want = static_cast<unsigned char>((tag + int(i)) & 0xFF);
        if (reinterpret_cast<std::uintptr_t>(items[i].get()) % 16 != 0)
            return false;
        for (unsigned char b : items[i]->Bytes)
            if (b != want)
                return false;
    }
    return true;
}

TEST(SlabTest, ObjectsOfManyThreadsKeepTheirBytesAndEveryChunkGoesBack)
{
    const long before = SlabChunksMapped();
    // Sizes that fill chunks unevenly; more than one chunk per thread.
    TItems<24> small[4];
    TItems<750> large[4];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            Make(small[t], 30000, 7 * t);
            Make(large[t], 6000, 11 * t);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_GT(SlabChunksMapped(), before + 4);
    for (int t = 0; t < 4; ++t) {
        EXPECT_TRUE(Intact(small[t], 7 * t)) << t;
        EXPECT_TRUE(Intact(large[t], 11 * t)) << t;
    }
    // Freed here, on another thread than the one that made them, in an
    // order of their own; chunks go back only when they are empty.
    for (int t = 0; t < 4; ++t)
        small[t].clear();
    for (int t = 0; t < 4; ++t)
        EXPECT_TRUE(Intact(large[t], 11 * t)) << t;
    for (int t = 0; t < 4; ++t)
        large[t].clear();
    // Every chunk but the one being filled.
    EXPECT_LE(SlabChunksMapped(), std::max(before, 1L));

    // The chunk being filled stays while objects are taken from it.
    TItems<750> here;
    Make(here, 10, 3);
    EXPECT_TRUE(Intact(here, 3));
    here.clear();
    Make(here, 10, 5);
    EXPECT_TRUE(Intact(here, 5));
}

// At shut-down the chunk being filled goes back too, once its objects are
// gone; objects made after that take a chunk anew.
TEST(SlabTest, TheChunkBeingFilledGoesBackAtShutDown)
{
    // Made and freed on a thread that ends, so that no batch of it holds a
    // chunk; more than one chunk's worth, so that the chunk being filled
    // is one no other thread's batch holds.
    std::thread([] {
        TItems<750> items;
        Make(items, 6000, 1);
    }).join();
    const long filled = SlabChunksMapped();
    ASSERT_GE(filled, 1);
    ReleaseKeptObjects();
    EXPECT_EQ(SlabChunksMapped(), filled - 1);

    std::thread([] {
        TItems<24> items;
        Make(items, 100, 9);
        EXPECT_TRUE(Intact(items, 9));
    }).join();
    EXPECT_EQ(SlabChunksMapped(), filled);
    ReleaseKeptObjects();
    EXPECT_EQ(SlabChunksMapped(), filled - 1);
}

} // namespace
