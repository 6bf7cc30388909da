#pragma once
// Locks on a DAT file, taken by open file description on two bytes far past
// any DAT file's end. Descriptions of one process would lock each other out:
// a process opens a file once, whatever number of stores use it.
// - the writer's byte, held exclusively by a writer from opening to closing:
//   one writer at a time;
// - the contents byte, held shared by a process while one of its stores
//   reads the file itself (from opening until what it reads is all in
//   memory, and again whenever it goes back to the disk) and exclusively by
//   a writer while its save reaches the file (journal, blocks, flush): a
//   reader never sees a save half-done, a save waits for the readers that
//   are reading, and a store merely kept open keeps no save out;
// - the turn byte, held by a save from asking for the contents lock until
//   it lets go of it (taken when free, never waited for), and passed by readers on their way in: a save waits
//   only for the readers that came before it.

#include <sys/types.h>

#include <functional>
#include <vector>

namespace Dat {

// The writer's lock (fd open for writing). False when another writer holds
// it; a file system without locks is written unlocked.
bool Lock(int fd);
void Unlock(int fd);

enum class TLockKind { Shared, Exclusive, None };
// Takes (or drops, with None) the lock on the contents byte, waiting up to
// waitMs for a conflicting holder to let go. False when the wait ran out;
// a file system without locks counts as locked.
bool LockContents(int fd, TLockKind kind, int waitMs);

// The contents lock for a save (Exclusive), asking keepWaiting between the
// tries whether to go on; false when the wait ran out or it said no.
bool LockContentsForSave(int fd, int waitMs, const std::function<bool()>& keepWaiting);

// How long a reader waits for a save in progress, and a save for readers.
constexpr int ContentsWaitMs = 10000;

// The users whose processes read the file (hold the contents lock), as far
// as the system lets this process see them.
std::vector<uid_t> ContentsReaders(int fd);

} // namespace Dat
