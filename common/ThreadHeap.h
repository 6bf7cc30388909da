#pragma once
// Large pages for the malloc heaps, and large pages of their own.
#include <cstddef>

// Marks the heap the calling thread's blocks come from for large pages,
// once per heap. Every thread but the first takes its blocks from heaps the
// C library maps 64 MB at a time and gives memory 4 KB page by page: a
// catalogue's read side by side touches tens of megabytes of them, and each
// page's first touch is a fault, costly on a virtual machine. Marked, they
// fault 2 MB at a time, as the slab chunks and file images do. Does nothing
// on the first thread (its heap grows by the program break) and under the
// address sanitizer (whose allocator is another).
void AdviseLargePagesForThreadHeap();

// The same for the first thread's heap, the program break's, as far as it
// reaches now with the room it keeps at its top (M_TOP_PAD): the
// descriptions, trees and texts a load makes there then fault 2 MB at a
// time. The heap grows past that as a mapping of its own, unmarked until the
// next call: RunInParallel calls it where a read side by side begins and
// ends, the start-up once. Marking more (keeping the heap from being cut
// back at its top) held the memory a load frees there and raised its peak.
void AdviseLargePagesForFirstHeap();

// One large page of memory of its own, aligned to its size and marked, past
// the malloc heaps: a block of that size from a heap leaves the parts cut
// off for the alignment in the heap, each holding a whole large page once
// the heap is marked. Throws std::bad_alloc when none can be mapped.
void* MapLargePage();
void UnmapLargePage(void* page);
constexpr std::size_t LargePageSize = std::size_t(2) << 20;
