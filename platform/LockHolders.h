#pragma once
// Who holds a lock on a file: the system tells no owner of a lock of an open
// file description (its process is "-1"), but each process's descriptors
// list the locks on their files. Only what this process may look at is
// seen: its own user's processes, every one for the superuser.
#include <sys/types.h>

#include <vector>

// The users of the other processes that hold a lock of an open file
// description on the byte `at` of the file open at fd, each once; empty
// when none is seen.
std::vector<uid_t> LockHolders(int fd, off_t at);
