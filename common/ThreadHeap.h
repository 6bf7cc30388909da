#pragma once
// Large pages for the malloc heap of the calling thread.

// Marks the heap the calling thread's blocks come from for large pages,
// once per heap. Every thread but the first takes its blocks from heaps the
// C library maps 64 MB at a time and gives memory 4 KB page by page: a
// catalogue's read side by side touches tens of megabytes of them, and each
// page's first touch is a fault, costly on a virtual machine. Marked, they
// fault 2 MB at a time, as the slab chunks and file images do. Does nothing
// on the first thread (its heap grows by the program break) and under the
// address sanitizer (whose allocator is another).
void AdviseLargePagesForThreadHeap();
