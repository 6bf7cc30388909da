#include "common/MemoryFillHook.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

// A platform manager that forwards to malloc and, for one watched block,
// copies what the block holds at the moment its release runs.
void* g_watch = nullptr;
unsigned char g_seen[256];
std::size_t g_seenSize = 0;
int g_allocations = 0;
int g_releases = 0;

void* WatchAllocate(std::size_t size)
{
    ++g_allocations;
    return std::malloc(size);
}

void WatchRelease(void* block)
{
    ++g_releases;
    if (block && block == g_watch) {
        g_seenSize = std::min(malloc_usable_size(block), sizeof g_seen);
        std::memcpy(g_seen, block, g_seenSize);
        g_watch = nullptr;
    }
    std::free(block);
}

std::size_t WatchUsableSize(void* block)
{
    return malloc_usable_size(block);
}

class MemoryFillTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(IsMemoryFillHookInstalled());
        SetMemoryManager(TMemoryManager{&WatchAllocate, &WatchRelease, &WatchUsableSize});
        InstallMemoryFillHook();
    }
};

bool AllBytes(const void* p, std::size_t n, unsigned char value)
{
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i)
        if (b[i] != value)
            return false;
    return true;
}

} // namespace

TEST_F(MemoryFillTest, NewBlocksHoldThePattern)
{
    const int before = g_allocations;
    for (std::size_t size : {1u, 3u, 10u, 64u, 1000u}) {
        auto* p = new unsigned char[size];
        EXPECT_TRUE(AllBytes(p, size / 4 * 4, 0x80)) << size;
        delete[] p;
    }
    EXPECT_EQ(g_allocations - before, 5);  // the kept allocator did the work

    auto* ints = new int[3];
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<unsigned>(ints[i]), 0x80808080u);
    delete[] ints;

    std::vector<std::uint32_t> v;
    v.reserve(8);  // library containers allocate through the same operators
    EXPECT_TRUE(AllBytes(v.data(), 8 * sizeof(std::uint32_t), 0x80));

    struct alignas(64) TWide {
        unsigned char bytes[128];
    };
    auto* wide = static_cast<TWide*>(::operator new(sizeof(TWide), std::align_val_t(64)));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 64, 0u);
    EXPECT_TRUE(AllBytes(wide, sizeof(TWide), 0x80));
    ::operator delete(wide, std::align_val_t(64));
}

TEST_F(MemoryFillTest, ReleasedBlocksAreFilledBeforeTheKeptRelease)
{
    const int before = g_releases;
    auto* p = new unsigned char[100];
    std::memset(p, 0x11, 100);
    g_watch = p;
    delete[] p;
    EXPECT_EQ(g_releases - before, 1);
    ASSERT_GE(g_seenSize, 100u);
    // The whole usable block, in whole words.
    EXPECT_TRUE(AllBytes(g_seen, g_seenSize / 4 * 4, 0x80));

    std::string* s = new std::string(200, 'x');
    void* text = s->data();
    g_watch = text;
    delete s;
    EXPECT_EQ(g_watch, nullptr);
    EXPECT_TRUE(AllBytes(g_seen, 200, 0x80));

    delete static_cast<int*>(nullptr);  // nothing to release
}

// A block that goes back to the system whole is unmapped at its release:
// nothing can read it after, so it is given back as it is, without its
// pages being touched once more. A block just below stays filled.
TEST_F(MemoryFillTest, BlocksGivenBackToTheSystemWholeAreReleasedUnfilled)
{
    const struct { std::size_t size; bool filled; } cases[] = {
        {MappedBlockSize - 4096, true}, {MappedBlockSize, false}, {MappedBlockSize + 12345, false}};
    for (const auto& c : cases) {
        auto* p = new unsigned char[c.size];
        std::memset(p, 0x11, 256);
        g_watch = p;
        delete[] p;
        ASSERT_EQ(g_watch, nullptr) << c.size;
        EXPECT_EQ(AllBytes(g_seen, 256, 0x80), c.filled) << c.size;
        EXPECT_EQ(AllBytes(g_seen, 256, 0x11), !c.filled) << c.size;
    }
    auto* wide = static_cast<unsigned char*>(::operator new(MappedBlockSize, std::align_val_t(64)));
    EXPECT_TRUE(AllBytes(wide, 4096, 0x80));  // new, it is filled all the same
    ::operator delete(wide, std::align_val_t(64));
}

TEST_F(MemoryFillTest, SecondInstallWrapsNothingTwice)
{
    const TMemoryManager first = GetMemoryManager();
    InstallMemoryFillHook();
    const TMemoryManager second = GetMemoryManager();
    EXPECT_EQ(first.Allocate, second.Allocate);
    EXPECT_EQ(first.Release, second.Release);
    EXPECT_NE(first.Allocate, &WatchAllocate);
    EXPECT_EQ(first.UsableSize, &WatchUsableSize);
    EXPECT_TRUE(IsMemoryFillHookInstalled());

    const int before = g_allocations;
    delete new int(5);
    EXPECT_EQ(g_allocations - before, 1);
}

TEST(MemoryFill, DebugPatternFillsWholeWords)
{
    const struct { long long size; int filled; } cases[] = {{7, 4}, {8, 8}, {3, 0}, {0, 0}, {-4, 0}};
    for (const auto& c : cases) {
        unsigned char block[12];
        std::memset(block, 0x11, sizeof block);
        FillDebugPattern(block, c.size);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(block[i], i < c.filled ? 0x80 : 0x11) << "size " << c.size << " byte " << i;
    }
    FillDebugPattern(nullptr, 16);  // nothing happens
}
