#pragma once
// What the machine can still give the process, for readers that hold a
// user's file whole in memory and refuse one larger than that.
#include <QtGlobal>

// The memory the process may still be given: the machine's available
// memory, its address-space and data bounds and its control group's bound,
// whichever is least.
qint64 MemoryLeft();
