#include "common/ThreadHeap.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define TALVEK_OTHER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALVEK_OTHER_ALLOCATOR 1
#endif
#endif

void AdviseLargePagesForThreadHeap()
{
#if !defined(TALVEK_OTHER_ALLOCATOR) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // glibc's heaps of the other arenas: aligned to their greatest size, so a
    // block's heap starts at its address rounded down to it.
    constexpr std::uintptr_t HeapMax = std::uintptr_t(2) * 4 * 1024 * 1024 * sizeof(long);
    // The size word before a block carries this bit when the block is not
    // from the first thread's arena.
    constexpr std::size_t NonMainArena = 4;
    thread_local std::uintptr_t advised = 0;
    void* probe = std::malloc(1);
    if (!probe)
        return;
    const auto address = reinterpret_cast<std::uintptr_t>(probe);
    std::size_t head = 0;
    std::memcpy(&head, reinterpret_cast<const void*>(address - sizeof head), sizeof head);
    std::free(probe);
    // The first thread's heap stays as it is: it outlives the read, and
    // rounded up to large pages it held megabytes the peak cannot spare.
    if (!(head & NonMainArena))
        return;
    const std::uintptr_t heap = address & ~(HeapMax - 1);
    if (heap == advised)
        return;
    advised = heap;
    ::madvise(reinterpret_cast<void*>(heap), HeapMax, MADV_HUGEPAGE);
#endif
}

namespace {

// Where the program break's heap begins, from the process's own map; 0 when
// the map cannot be read.
std::uintptr_t FirstHeapStart()
{
    std::uintptr_t start = 0;
    if (std::FILE* maps = std::fopen("/proc/self/maps", "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, maps))
            if (std::strstr(line, "[heap]")) {
                start = std::strtoull(line, nullptr, 16);
                break;
            }
        std::fclose(maps);
    }
    return start;
}

} // namespace

void AdviseLargePagesForFirstHeap()
{
#if !defined(TALVEK_OTHER_ALLOCATOR) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // The heap's start stays where it is for the whole run, once it exists;
    // reads side by side may ask at once.
    static std::atomic<std::uintptr_t> known{0};
    std::uintptr_t start = known.load(std::memory_order_relaxed);
    if (start == 0) {
        start = FirstHeapStart();
        known.store(start, std::memory_order_relaxed);
    }
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    if (start != 0 && end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

void* MapLargePage()
{
    // Twice the size, cut down to one aligned page.
    void* p = ::mmap(nullptr, 2 * LargePageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (start + LargePageSize - 1) & ~(LargePageSize - 1);
    if (aligned > start)
        ::munmap(p, aligned - start);
    if (aligned + LargePageSize < start + 2 * LargePageSize)
        ::munmap(reinterpret_cast<void*>(aligned + LargePageSize), start + 2 * LargePageSize - aligned - LargePageSize);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(aligned), LargePageSize, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void UnmapLargePage(void* page)
{
    if (page)
        ::munmap(page, LargePageSize);
}
