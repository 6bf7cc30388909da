/*
 * Routes allocation through three atomic function pointers, which start out as malloc, free and
 * malloc_usable_size. Enabling the fill saves that table and puts in its place wrappers that write
 * the pattern around calls to the saved functions. Aligned blocks bypass the table for
 * posix_memalign and free, and read the installed flag themselves to decide on the fill.
 */
#include "common/MemoryFill.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

void FillDebugPattern(void* block, long long size)
{
    if (!block || size <= 0)
        return;
    const std::uint32_t pattern = 0x80808080u;
    auto* p = static_cast<unsigned char*>(block);
    // Whole words only: a size of 10 fills bytes 0 to 7 and leaves bytes 8 and 9.
    for (long long i = 0; i < size / 4; ++i)
        std::memcpy(p + i * 4, &pattern, 4);
}

namespace {

void* PlainAllocate(std::size_t size)
{
    return std::malloc(size);
}

void PlainRelease(void* block)
{
    std::free(block);
}

std::size_t PlainUsableSize(void* block)
{
    return malloc_usable_size(block);
}

// The current table. Set at start-up, before other threads exist; atomics
// keep a late change from tearing a pointer all the same.
std::atomic<void* (*)(std::size_t)> g_allocate{&PlainAllocate};
std::atomic<void (*)(void*)> g_release{&PlainRelease};
std::atomic<std::size_t (*)(void*)> g_usableSize{&PlainUsableSize};

// The table found when the hook was installed.
TMemoryManager g_kept;
std::atomic<bool> g_installed{false};

void* FillingAllocate(std::size_t size)
{
    void* block = g_kept.Allocate(size);
    // A failed allocation arrives here as null, which the fill ignores, so MemoryFillNew still
    // sees it and turns to the new-handler.
    FillDebugPattern(block, static_cast<long long>(size));
    return block;
}

void FillingRelease(void* block)
{
    if (block) {
        // Size and fill must come before the release, after which the block is no longer ours to
        // touch.
        const std::size_t size = g_kept.UsableSize(block);
        if (size < MappedBlockSize)
            FillDebugPattern(block, static_cast<long long>(size));
    }
    g_kept.Release(block);
}

} // namespace

void* MemoryFillNew(std::size_t size)
{
    // malloc(0) may return null, which the loop below would take for lack of memory.
    if (size == 0)
        size = 1;
    for (;;) {
        if (void* p = g_allocate.load(std::memory_order_acquire)(size))
            return p;
        // The handler may free memory, so the allocation is tried again after each call; the loop
        // ends with a block, with no handler set, or with an exception from the handler.
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void* MemoryFillNewAligned(std::size_t size, std::align_val_t align)
{
    if (size == 0)
        size = 1;
    std::size_t a = static_cast<std::size_t>(align);
    // posix_memalign refuses an alignment smaller than a pointer: with 8-byte pointers, 4 is
    // raised to 8.
    if (a < sizeof(void*))
        a = sizeof(void*);
    for (;;) {
        void* p = nullptr;
        if (posix_memalign(&p, a, size) == 0) {
            if (g_installed.load(std::memory_order_acquire))
                FillDebugPattern(p, static_cast<long long>(size));
            return p;
        }
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void MemoryFillDelete(void* block) noexcept
{
    if (block)
        g_release.load(std::memory_order_acquire)(block);
}

void MemoryFillDeleteAligned(void* block) noexcept
{
    if (!block)
        return;
    const std::size_t size = malloc_usable_size(block);
    if (g_installed.load(std::memory_order_acquire) && size < MappedBlockSize)
        FillDebugPattern(block, static_cast<long long>(size));
    std::free(block);
}

TUnfilledBytes UnfilledBytes(std::size_t size)
{
    TUnfilledBytes bytes(static_cast<unsigned char*>(std::malloc(size ? size : 1)));
    if (!bytes)
        throw std::bad_alloc();
    return bytes;
}

TMemoryManager GetMemoryManager()
{
    TMemoryManager m;
    m.Allocate = g_allocate.load(std::memory_order_acquire);
    m.Release = g_release.load(std::memory_order_acquire);
    m.UsableSize = g_usableSize.load(std::memory_order_acquire);
    return m;
}

void SetMemoryManager(const TMemoryManager& manager)
{
    // Allocate is stored last, so a thread that loads the new one also sees the release and size
    // functions stored before it.
    g_usableSize.store(manager.UsableSize, std::memory_order_release);
    g_release.store(manager.Release, std::memory_order_release);
    g_allocate.store(manager.Allocate, std::memory_order_release);
}

void EnableMemoryFill()
{
    // A second pass would save the wrappers as the kept table, and they would then call themselves
    // without end.
    if (g_installed.exchange(true))
        return;
    g_kept = GetMemoryManager();
    TMemoryManager hooked = g_kept;
    hooked.Allocate = &FillingAllocate;
    hooked.Release = &FillingRelease;
    SetMemoryManager(hooked);
}

bool IsMemoryFillHookInstalled()
{
    return g_installed.load(std::memory_order_acquire);
}

