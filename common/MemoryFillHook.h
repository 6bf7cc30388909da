#pragma once
// Include in exactly one source file of a program (its main.cpp): it defines
// the program's global allocation operators over the memory manager of
// MemoryFill.h, and InstallMemoryFillHook(), which main() calls first thing.
// A second inclusion in the same program fails to link, as it should.
#include "common/MemoryFill.h"
#include "common/ThreadHeap.h"

#include <malloc.h>

void InstallMemoryFillHook()
{
    // A catalogue's load makes hundreds of thousands of small blocks on
    // several threads. Grown 128 KB at a time, the arenas cost thousands of
    // mprotect and brk calls, each a TLB flush on every processor the process
    // runs on; grown 32 MB at a time they cost address space only, as pages
    // are given memory when first written.
    mallopt(M_TOP_PAD, 32 << 20);
    AdviseLargePagesForFirstHeap();
    EnableMemoryFill();
}

// The global allocation operators of the whole process.
void* operator new(std::size_t size) { return MemoryFillNew(size); }
void* operator new[](std::size_t size) { return MemoryFillNew(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return MemoryFillNew(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return MemoryFillNew(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept { MemoryFillDelete(block); }
void operator delete[](void* block) noexcept { MemoryFillDelete(block); }
void operator delete(void* block, std::size_t) noexcept { MemoryFillDelete(block); }
void operator delete[](void* block, std::size_t) noexcept { MemoryFillDelete(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { MemoryFillDelete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { MemoryFillDelete(block); }

void* operator new(std::size_t size, std::align_val_t align) { return MemoryFillNewAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return MemoryFillNewAligned(size, align); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    try {
        return MemoryFillNewAligned(size, align);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    try {
        return MemoryFillNewAligned(size, align);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block, std::align_val_t) noexcept { MemoryFillDeleteAligned(block); }
void operator delete[](void* block, std::align_val_t) noexcept { MemoryFillDeleteAligned(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { MemoryFillDeleteAligned(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { MemoryFillDeleteAligned(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { MemoryFillDeleteAligned(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { MemoryFillDeleteAligned(block); }
