#include "common/Slab.h"

#include "common/ThreadHeap.h"

#include "platform/KeptObjects.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

namespace {

constexpr std::size_t ChunkSize = LargePageSize;
constexpr std::size_t ChunkHead = 64;
constexpr std::size_t Largest = ChunkSize / 8;

// At the start of every chunk: its objects not yet freed, plus one while a
// thread still takes objects from it.
struct TChunk {
    std::atomic<long> Live;
};

std::atomic<long> g_mapped{0};

// Takes count off the chunk's objects; the last one out unmaps it.
void Drop(TChunk* chunk, long count = 1)
{
    if (chunk->Live.fetch_sub(count, std::memory_order_acq_rel) == count) {
        UnmapLargePage(chunk);
        g_mapped.fetch_sub(1, std::memory_order_relaxed);
    }
}

TChunk* MapChunk()
{
    // Aligned to its size: an object finds its chunk by masking its address.
    auto* chunk = new (MapLargePage()) TChunk{};
    chunk->Live.store(1, std::memory_order_relaxed);
    g_mapped.fetch_add(1, std::memory_order_relaxed);
    return chunk;
}

// One chunk is filled at a time, by every thread: a chunk per thread would
// leave a large page part empty per thread for as long as its objects live.
// Each thread takes a small batch of it at a time and makes its objects
// there without a lock: threads reading a catalogue side by side would
// otherwise queue at the lock for every object.
// Released at shut-down: it lets go of its chunk, which goes back to the
// system once the objects made there are freed.
struct TCursor {
    std::mutex Lock;
    TChunk* Chunk = nullptr;
    char* Next = nullptr;
    char* End = nullptr;

    ~TCursor()
    {
        if (Chunk)
            Drop(Chunk);
    }
};

constinit TKept<TCursor> g_cursor;

TCursor& Cursor()
{
    return g_cursor.Get();
}

constexpr std::size_t BatchSize = 64 * 1024;

// A thread's batch. Counted is what the batch added to its chunk's count
// ahead: one for each object it may still make, and one that holds the
// chunk while the batch lasts; what is left goes back when the batch ends.
struct TBatch {
    TChunk* Chunk = nullptr;
    char* Next = nullptr;
    char* End = nullptr;
    long Counted = 0;

    ~TBatch() { Leave(); }
    void Leave()
    {
        if (Chunk)
            Drop(Chunk, Counted);
        Chunk = nullptr;
        Next = End = nullptr;
        Counted = 0;
    }
    void Refill(std::size_t size)
    {
        Leave();
        const std::size_t want = std::max(size, BatchSize);
        TCursor& c = Cursor();
        std::lock_guard guard(c.Lock);
        if (!c.Chunk || std::size_t(c.End - c.Next) < want) {
            TChunk* chunk = MapChunk();
            if (c.Chunk)
                Drop(c.Chunk);
            c.Chunk = chunk;
            c.Next = reinterpret_cast<char*>(chunk) + ChunkHead;
            c.End = reinterpret_cast<char*>(chunk) + ChunkSize;
        }
        Counted = long(want / 16) + 1;
        c.Chunk->Live.fetch_add(Counted, std::memory_order_relaxed);
        Chunk = c.Chunk;
        Next = c.Next;
        End = c.Next + want;
        c.Next += want;
    }
};

thread_local TBatch t_batch;

} // namespace

void* TSlabAllocated::operator new(std::size_t size)
{
    size = (size + 15) & ~std::size_t(15);
    if (size > Largest)
        throw std::bad_alloc();  // not made for large objects
    TBatch& b = t_batch;
    if (!b.Chunk || std::size_t(b.End - b.Next) < size)
        b.Refill(size);
    --b.Counted;  // counted ahead
    void* block = b.Next;
    b.Next += size;
    return block;
}

void TSlabAllocated::operator delete(void* block) noexcept
{
    if (block)
        Drop(reinterpret_cast<TChunk*>(reinterpret_cast<std::uintptr_t>(block) & ~(ChunkSize - 1)));
}

long SlabChunksMapped()
{
    return g_mapped.load(std::memory_order_relaxed);
}
