// The malloc heap of a thread marked for large pages: the mapping that holds
// the thread's blocks carries the mark afterwards on a helper thread (an
// arena's own heap); the first thread's heap (the program break's) is left
// unmarked by that, and marked as it stands by a call of its own and where a
// read side by side ends.
#include "common/ThreadHeap.h"

#include "common/Parallel.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QList>

#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool OtherAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool OtherAllocator = true;
#else
constexpr bool OtherAllocator = false;
#endif
#else
constexpr bool OtherAllocator = false;
#endif

// Whether the mapping holding address is marked for large pages ("hg").
bool MarkedForLargePages(const void* address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return false;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        if (dash > 0 && space > dash && line.left(dash).toULongLong(nullptr, 16) != 0) {
            const std::uintptr_t from = line.left(dash).toULongLong(nullptr, 16);
            const std::uintptr_t to = line.mid(dash + 1, space - dash - 1).toULongLong(nullptr, 16);
            inside = at >= from && at < to;
        } else if (inside && line.startsWith("VmFlags:")) {
            return line.split(' ').contains("hg");
        }
    }
    return false;
}

TEST(ThreadHeapTest, AHelperThreadsHeapIsMarkedTheFirstThreadsIsNot)
{
    if (OtherAllocator)
        GTEST_SKIP() << "the sanitizer's allocator has heaps of its own";
    bool helperMarked = false;
    std::thread helper([&] {
        void* block = std::malloc(64);
        AdviseLargePagesForThreadHeap();
        helperMarked = MarkedForLargePages(block);
        std::free(block);
    });
    helper.join();
    EXPECT_TRUE(helperMarked);

    void* block = std::malloc(64);
    const bool before = MarkedForLargePages(block);
    AdviseLargePagesForThreadHeap();
    EXPECT_EQ(MarkedForLargePages(block), before);
    std::free(block);
}

TEST(ThreadHeapTest, TheFirstThreadsHeapIsMarkedAsItStandsAndAgainAfterAReadSideBySide)
{
    if (OtherAllocator)
        GTEST_SKIP() << "the sanitizer's allocator has heaps of its own";
    void* before = std::malloc(64);
    AdviseLargePagesForFirstHeap();
    EXPECT_TRUE(MarkedForLargePages(before));
    // A part on the calling thread grows the heap well past its room: the
    // growth is marked once the read is over.
    std::vector<void*> grown;
    RunInParallel(1, [&](int) {
        for (int i = 0; i < 2000; ++i)
            grown.push_back(std::malloc(16 * 1024));
    });
    EXPECT_TRUE(MarkedForLargePages(grown.front()));
    EXPECT_TRUE(MarkedForLargePages(grown.back()));
    for (void* block : grown)
        std::free(block);
    std::free(before);
}

TEST(ThreadHeapTest, ALargePageOfItsOwnIsAlignedMarkedAndGivenBack)
{
    void* page = MapLargePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(page) % LargePageSize, 0u);
    auto* bytes = static_cast<unsigned char*>(page);
    bytes[0] = 1;
    bytes[LargePageSize - 1] = 2;
    EXPECT_TRUE(MarkedForLargePages(page));
    EXPECT_TRUE(MarkedForLargePages(bytes + LargePageSize - 1));
    UnmapLargePage(page);
    EXPECT_FALSE(MarkedForLargePages(page));
}

} // namespace
