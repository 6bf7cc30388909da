#pragma once
// The steps a writer takes in a folder it walked to and holds open: each is
// made relative to that folder's descriptor, never by a path walked anew,
// so that a folder on the path swapped meanwhile for another's link changes
// nothing outside the folder the walk found. Every writer that creates,
// links, renames, exchanges, removes, syncs or changes rights goes through
// these, and only these make such steps (scripts/check-layers keeps it so);
// a test sees each step before it is taken.
//
// One function a step, one convention throughout, as the system's calls on
// a held folder: 0 (a descriptor, for a file made) when done, else the
// negative error number (-ENOENT, -EEXIST...). errno is left as it was.
#include "platform/NameWalk.h"

#include <QByteArray>
#include <QString>

#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

enum class TFolderStep { Create, Link, Rename, Exchange, Remove, Sync, Rights };

// Called before every step; none by default. A test swaps a folder there.
extern void (*FolderStepHook)(TFolderStep step, const QByteArray& entry);

// A file made new under the entry, never over anything that stands there
// nor through a link (O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC added): its
// descriptor, or -EEXIST when the name is taken. With O_TMPFILE in `flags`
// and the entry ".", a file without a name (-EOPNOTSUPP, -EISDIR or -EINVAL
// where the file system makes none).
int CreateAt(int folder, const QByteArray& entry, int flags, mode_t mode);
// A folder made new under the entry (-EEXIST when the name is taken).
int MakeFolderAt(int folder, const QByteArray& entry, mode_t mode);
// The open file (one made nameless, or another name of it) given the
// entry, which must be free (-EEXIST).
int LinkAt(int fd, int folder, const QByteArray& entry);
// renameat2 within held folders; `how` as renameat2's (0, RENAME_NOREPLACE,
// RENAME_EXCHANGE). Where the file system cannot be asked not to replace,
// the target is looked at first (-EEXIST when something stands there).
int RenameAt(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to, unsigned how = 0);

// What RemoveAt takes away: a name that is no folder, an empty folder, or
// whatever stands there (a link itself, never what it names; a folder only
// when empty, -ENOTEMPTY else).
enum class TRemove { File, Folder, Whatever };
// The entry removed. With `only`, only while it holds that very file (its
// device and number): a file another hand put under the name meanwhile
// stays (-ESTALE). -ENOENT when nothing stands there.
int RemoveAt(int folder, const QByteArray& entry, TRemove what = TRemove::File, const struct stat* only = nullptr);
// The held folder's entries to disk.
int SyncAt(int folder);
// The rights of an open file or folder (one held as a path included).
int SetRights(int fd, mode_t mode);
// The group of an open file; only one the process is in can be given.
int SetGroup(int fd, gid_t group);

// Looks, no steps. The entry's state, never followed ("." the folder itself).
int StateAt(int folder, const QByteArray& entry, struct stat& st);
// Whether this process may use the entry so (R_OK, W_OK, X_OK as access(2)),
// the entry never followed; "." asks of the folder itself.
int AccessAt(int folder, const QByteArray& entry, int mode);
// The names the held folder lists, "." and ".." left out.
int EntriesAt(int folder, std::vector<QByteArray>& names);
// The folder under the entry opened to be read, never through a link
// ("." the held folder itself, which may be held only as a path): its
// descriptor, or -ENOTDIR, -ELOOP for anything else there.
int OpenFolderAt(int folder, const QByteArray& entry);

// Whether two states are of one file.
inline bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The user's mask for new files, as the system keeps it for the process.
mode_t UserMask();

// The entry of the folder that holds the path, walked for a write with its
// last step not followed: 0, or -ENOENT when nothing stands there, -EISDIR
// for a folder's own name, or the walk's. The walk's folder is held in `walk`.
int WalkToEntry(TNameWalk& walk, const QString& path);

// A plain file removed by its name, walked once, through the folder the
// walk holds; a link itself, never what it names; a folder is refused
// (-EISDIR). -ENOENT when there is none.
int RemoveFileNamed(const QString& path);
// A file renamed, both folders walked once and held; `noReplace` refuses a
// taken target (-EEXIST).
int RenameFileNamed(const QString& from, const QString& to, bool noReplace = false);
// The folder of the path and those above it that are missing made (with
// the rights given, less the user's mask), each in the folder the walk to
// it holds, links on the way judged as for a write. 0 also when it is there.
int MakeFolderPath(const QString& path, mode_t mode = 0777);
// The folder under the path the user's own and closed to others (0700):
// made so when missing, its rights narrowed when it is his; a link there,
// anything else or another user's folder is refused (-ELOOP, -ENOTDIR,
// -EPERM). Its parent walked once, every step made there.
int MakeOwnFolder(const QString& path);
