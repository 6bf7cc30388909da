#pragma once
// Who may write a data file, and whether a file that tells the program what
// to do with it (a save's journal, a table set's record of renames) can have
// been made only by them. Whoever may create files in a shared folder may
// put any file under such a name: only one its writers alone can have made
// is obeyed.
#include <sys/stat.h>
#include <sys/types.h>

// The mark of a file that a member of the data's group made while writing
// the data as one: the set-group-ID bit with the group's execute bit. The
// system keeps it only when a member of the file's group (as it judges the
// process: a group given to the process alone counts) or the superuser sets
// it, strips it from a new file of anyone else, and drops it at any later
// write by another than the superuser. A marked file of the data's group is
// therefore a member's, even where the system's lists do not name the user.
inline constexpr mode_t GroupWriterMark = S_ISGID | S_IXGRP;

// Whether the user may write the data (its state): the superuser, its owner
// (who may change its rights), else a member of its group or anyone else as
// its rights allow. `member` when the user is known to be one; else the
// system's lists of groups decide, or this process's own groups for its own
// user.
bool UserMayWriteData(uid_t user, const struct stat& data, bool member = false);

// Whether the file (its state `made`) can have been made and changed since
// only by those who may write the data: a plain file of one name (a second
// name could be another's link to a file of a writer's), whose owner may
// write the data (a member of its group by the file's mark where it carries
// one), and that no one else may write beyond those the data lets write it.
bool MadeByDataWriters(const struct stat& made, const struct stat& data);

// Gives a new file of this process (fd, not yet under its name) the data's
// sharing: the data's group where this process may give it, and the data's
// rights to read and write whatever the user's mask (the group's dropped when
// the group could not be given), so that the data's other writers may end
// or clear it. False with errno when the rights could not be set.
bool ShareAsData(int fd, const struct stat& data);

// Marks a file of this process (fd) as a member's of the data's group when
// this process writes the data as one (neither its owner nor the superuser);
// nothing else. Called once the file is written: any later write drops the
// mark.
void MarkAsGroupWriter(int fd, const struct stat& data);
