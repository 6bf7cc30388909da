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
// Where the fill applies, so that it never costs the loads their speed:
// - Memory the program fills itself before anything reads it (file images,
//   runs of blocks read ahead, blocks about to be written) is taken past the
//   fill: with mmap, from the slab of Slab.h, or as UnfilledBytes below.
//   Filling it first would only touch every page twice.
// - A released block that goes back to the system whole (at least
//   MappedBlockSize: the allocator maps every such block on its own) is not
//   filled: once unmapped nothing can read it, and the fill would only
//   fault its pages in to throw them away.
// - Every other block is filled when new and when released.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

// The allocator under the global operators. Allocate returns nullptr when
// out of memory; UsableSize gives the bytes of a block in use.
struct TMemoryManager {
    void* (*Allocate)(std::size_t size) = nullptr;
    void (*Release)(void* block) = nullptr;
    std::size_t (*UsableSize)(void* block) = nullptr;
};

// Bytes the program fills itself, taken past the fill.
struct TFreeBytes {
    void operator()(void* block) const noexcept { std::free(block); }
};
using TUnfilledBytes = std::unique_ptr<unsigned char[], TFreeBytes>;
// size bytes (at least one) as they come from the system allocator; throws
// std::bad_alloc when out of memory.
TUnfilledBytes UnfilledBytes(std::size_t size);

// Released blocks from this size on are not filled (see above): glibc
// maps every block at least its largest mapping threshold on its own.
constexpr std::size_t MappedBlockSize = std::size_t(32) << 20;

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
