#include "common/ThreadHeap.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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
    constexpr std::uintptr_t LargePage = std::uintptr_t(2) << 20;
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
    if (!(head & NonMainArena)) {
        // The first thread's heap grows by the program break, a new mapping
        // each time: marked from its lowest block seen up to the break.
        static std::atomic<std::uintptr_t> low{0};
        std::uintptr_t from = low.load(std::memory_order_relaxed);
        if (from == 0 || address < from) {
            from = address & ~(LargePage - 1);
            low.store(from, std::memory_order_relaxed);
        }
        const auto brk = reinterpret_cast<std::uintptr_t>(::sbrk(0));
        if (brk > from && brk != advised) {
            advised = brk;
            ::madvise(reinterpret_cast<void*>(from), brk - from, MADV_HUGEPAGE);
        }
        return;
    }
    const std::uintptr_t heap = address & ~(HeapMax - 1);
    if (heap == advised)
        return;
    advised = heap;
    ::madvise(reinterpret_cast<void*>(heap), HeapMax, MADV_HUGEPAGE);
#endif
}
