#pragma once
// The memory-fill hook: once installed, every block that operator new hands
// out and every block that operator delete takes back is filled with bytes
// 0x80, so that a read of uninitialised or freed memory shows as 0x80808080
// instead of passing unnoticed.
//
// The global allocation operators live in "common/MemoryFillHook.h", which
// only the program's main.cpp includes (so test programs and fuzzers keep
// the library's operators); main() then calls InstallMemoryFillHook() first
// thing, before any framework object is created.
//
// Memory the program fills itself before anything reads it (file images,
// buffers read into) is taken with malloc or mmap, past the fill: filling
// it first would only touch every page twice.
#include <cstddef>
#include <new>

// The allocator under the global operators. Allocate returns nullptr when
// out of memory; UsableSize gives the bytes of a block in use.
struct TMemoryManager {
    void* (*Allocate)(std::size_t size) = nullptr;
    void (*Release)(void* block) = nullptr;
    std::size_t (*UsableSize)(void* block) = nullptr;
};

// Fills size / 4 whole 32-bit words of the block with bytes 0x80; the last
// one to three bytes stay as they are.
void FillDebugPattern(void* block, long long size);

TMemoryManager GetMemoryManager();
void SetMemoryManager(const TMemoryManager& manager);

// Wraps the current manager: a new block is filled over the requested size,
// a released block over its whole usable size before the kept release runs.
// A second call changes nothing. Reached through InstallMemoryFillHook().
void EnableMemoryFill();
bool IsMemoryFillHookInstalled();

// What the global operators of MemoryFillHook.h call.
void* MemoryFillNew(std::size_t size);
void* MemoryFillNewAligned(std::size_t size, std::align_val_t align);
void MemoryFillDelete(void* block) noexcept;
void MemoryFillDeleteAligned(void* block) noexcept;
