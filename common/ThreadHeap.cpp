#include "common/ThreadHeap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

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
