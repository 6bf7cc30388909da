#pragma once
// The rollback journal of a save: written and flushed before the file is
// touched, deleted once the file is flushed; found whole at opening, it ends
// the save that a crash or a kill stopped.
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/stat.h>

namespace Dat {

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size);
QByteArray JournalPath(const QByteArray& path);
// A journal is applied to the file, or read in its place, only when none
// but those who may write the file can have made it or changed it since: a
// plain file of one name, whose owner may write the file (its owner, the
// superuser, or a member of its group or anyone else as its rights allow;
// a member as the system judged the process that made it, by the
// journal's mark, else by the system's lists), and that no one else may
// write beyond those the file lets write it (MadeByDataWriters). dat is the
// file's state. Anything else under the journal's name is never read:
// whoever may create files in the folder could have put it there.
bool JournalTrusted(const struct stat& journal, const struct stat& dat);

enum class TJournalFile { Missing, NoJournal, Untrusted, Unreadable, Opened };
// The journal beside the file (dat: its state), opened for reading (never
// through a link, never waiting on a pipe) only when it is a plain file the
// file's writers alone can have made; -1 else, with why in `found` (errno
// for Unreadable). Every reader of a journal opens it here.
// Reached in the folder the store holds (`folder`): the journal's entry there.
int OpenJournalToRead(int folder, const QByteArray& journalPath, const struct stat& dat, TJournalFile& found,
                      struct stat* journal = nullptr);
// The same, read whole into `journal`; Unreadable also when it cannot be
// read (errno says why).
// `id`: the state of the journal read, which alone its ending removes.
TJournalFile ReadJournal(int folder, const QByteArray& journalPath, const struct stat& dat, std::vector<uint8_t>& journal,
                         struct stat* id = nullptr);

enum class TJournalState { None, Hot, Unreadable, Untrusted };
// Hot when the journal still guards a save (its header checks out); None
// when it is missing, cleared after its save, or no plain file (a link, a
// folder: that is no journal, and is never read); Untrusted when another
// than the file's writers can have made it and its header would guard a
// save (only the header is looked at; one that guards nothing is None).
TJournalState JournalState(int folder, const QByteArray& journalPath, const struct stat& dat);
// Hot, or there but unreadable; the file beside looked at by its name
// (for tests and tools, which walk the name).
bool HotJournal(const QByteArray& journalPath);
// Ends a journal whose save is over or undone (`journal`: the state of the
// journal made or read, fd open on it when given): deleted, or its header
// cleared when it cannot be deleted. Only that very journal: whatever
// another hand put under the name meanwhile is left as it is (true: the
// journal itself is gone). False when neither works.
bool ClearJournal(int folder, const QByteArray& journalPath, const struct stat& dat, const struct stat& journal,
                  int fd = -1);

enum class TJournalEnd { Nothing, Done, RolledBack, Foreign, Failed };

// Ends a journal found beside the file (fd locked by us). A journal
// belongs to the file when the file's block size is the journal's, its size
// lies between the sizes before and after the save, and every block the
// save overwrote holds its old or its new contents: then it is rolled back,
// or found done. forceBack rolls back whatever the file holds. Given
// `before` (the file's bytes, read under a readers' lock), the roll-back is
// made there and the file is not written. The bytes come from ReadJournal,
// or from the save's own memory.
TJournalEnd EndJournal(int fd, const QByteArray& path, const std::vector<uint8_t>& journal, bool forceBack,
                       std::vector<uint8_t>* before = nullptr);

enum class TRecovery {
    Nothing,
    Ended,
    KeptRolledBack,
    KeptDone,
    SetAside,
    ForeignKept,
    Untrusted,
    Unreadable,
    Failed
};
// Ends the journal beside the file, if any; the caller holds the contents
// lock exclusively on fd, open for writing. A journal of another file is
// renamed to aside and the file left alone (ForeignKept when this user may
// not move it); one that another than the file's writers can have made is
// left where it lies, unread. The file rolled back or found saved, with a
// journal this user may neither delete nor clear: KeptRolledBack or
// KeptDone, errno saying why it stays.
TRecovery RecoverFrom(int folder, int fd, const QByteArray& path, QByteArray& aside);

} // namespace Dat
