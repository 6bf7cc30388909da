#pragma once
// Objects made by the hundred thousand and freed together (the items of
// descriptions read from a catalogue) taken from large chunks of their own:
// one allocator call and one page fault per large page instead of one per
// object and per 4 KB page. A chunk goes back to the system once the last
// of its objects is freed. Members are set by the constructors, so the
// memory fill of new blocks is of no use to these objects.
#include <cstddef>

class TSlabAllocated {
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;
};

// Chunks of this process now mapped (for tests).
long SlabChunksMapped();
