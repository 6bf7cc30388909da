// The malloc heap of a thread marked for large pages: the mapping that holds
// the thread's blocks carries the mark afterwards on a helper thread (an
// arena's own heap); the first thread's heap (the program break's) is left
// unmarked.
#include "common/ThreadHeap.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QList>

#include <cstdint>
#include <cstdlib>
#include <thread>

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

} // namespace
