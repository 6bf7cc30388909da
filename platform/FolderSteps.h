#pragma once
// The steps a writer takes in a folder it walked to and holds open: each is
// made relative to that folder's descriptor, never by a path walked anew,
// so that a folder on the path swapped meanwhile for another's link changes
// nothing outside the folder the walk found. Every writer that creates,
// links, renames, exchanges, removes, syncs or changes rights goes through
// these; a test sees each step before it is taken.
#include "platform/NameWalk.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

enum class TFolderStep { Create, Link, Rename, Exchange, Remove, Sync, Rights };

// Called before every step; none by default. A test swaps a folder there.
extern void (*FolderStepHook)(TFolderStep step, const QByteArray& entry);

// A file made new in the folder (O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC
// added), or a nameless one when `entry` is "." and O_TMPFILE is given.
int CreateAt(int folder, const QByteArray& entry, int flags, mode_t mode);
// A folder made new in the folder.
int MakeFolderAt(int folder, const QByteArray& entry, mode_t mode);
// The open file given the entry in the folder, by its descriptor.
int LinkFileAt(int fd, int folder, const QByteArray& entry);
// renameat2 within held folders; `how` as renameat2's (0, RENAME_NOREPLACE,
// RENAME_EXCHANGE).
int RenameAt(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to, unsigned how = 0);
// The entry removed, a folder (AT_REMOVEDIR) only when asked.
int RemoveAt(int folder, const QByteArray& entry, int flags = 0);
// The held folder's entries to disk: 0 or the cause.
int SyncFolderAt(int folder);
// The open file's rights.
int RightsOf(int fd, mode_t mode);

// The names a held folder lists ("." and ".." left out).
QList<QByteArray> EntriesOf(int folder);

// The user's mask for new files, as the system keeps it for the process.
mode_t UserMask();

// The entry of the folder that holds the path, walked for a write with its
// last step not followed: 0, or the cause (ENOENT when nothing stands there).
// The walk's folder is held in `walk`.
int WalkToEntry(TNameWalk& walk, const QString& path);

// A plain file removed by its name, walked once, through the folder the
// walk holds; a link itself, never what it names; a folder is refused
// (EISDIR). 0, ENOENT when there is none, or the cause.
int RemoveFileNamed(const QString& path);
// A file renamed, both folders walked once and held; `noReplace` refuses a
// taken target (EEXIST). 0 or the cause.
int RenameFileNamed(const QString& from, const QString& to, bool noReplace = false);

// The same steps told as 0 or the system's error number, for the DAT store.
// A file made new under the entry; -1 with errno, EEXIST when the name is taken.
int CreateNewFileAt(int folder, const QByteArray& entry, int flags, mode_t mode);
// A file without a name in the folder (O_TMPFILE); -1 with errno where the
// file system makes none.
int CreateNamelessFileAt(int folder, int flags, mode_t mode);
// Gives the file open at fd (one made nameless, or another name of it) the
// entry, which must be free (EEXIST).
int NameFileAt(int fd, int folder, const QByteArray& entry);
// The entry `from` takes the name `to` onto a name nothing holds; EEXIST when
// something stands there, which is never replaced.
int RenameToFreeNameAt(int folder, const QByteArray& from, const QByteArray& to);
// Whatever stands under the entry goes: a link itself, never what it names,
// a folder only when empty (ENOTEMPTY). 0 also when nothing is there.
int RemoveEntryAt(int folder, const QByteArray& entry);
// Removes the entry only while it holds the very file `made` (its device and
// number): a file another hand put under the name meanwhile stays. 0 when
// it went or nothing is there; ESTALE when another file holds the name.
int RemoveFileIfSameAt(int folder, const QByteArray& entry, const struct stat& made);
// The entry itself, never followed.
int StateAt(int folder, const QByteArray& entry, struct stat& st);
// Whether this process may create and remove entries in the folder.
bool MayChangeFolder(int folder);
// Whether this process may read the entry (never followed).
bool MayReadAt(int folder, const QByteArray& entry);
// The names the folder holds, "." and ".." aside; empty when it cannot be read.
std::vector<QByteArray> EntriesAt(int folder);
// Whether two states are of one file.
inline bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
