#pragma once
// The steps of a write in a folder held open (the folder a TNameWalk found,
// or one of the program's own): every creation, naming, rename, removal and
// sync goes by the folder's descriptor and a bare name in it, never by a
// path walked anew, so that a folder on the way swapped for a link meanwhile
// changes nothing outside the folder that was walked. Names are entries of
// that folder (no "/"); the last step is never followed. Each returns 0 or
// the system's error number unless told otherwise.
#include <QByteArray>

#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

// A file made new under the entry (O_CREAT | O_EXCL | O_NOFOLLOW |
// O_CLOEXEC added to `flags`); -1 with errno, EEXIST when the name is taken.
int CreateNewFileAt(int folder, const QByteArray& entry, int flags, mode_t mode);
// A file without a name in the folder (O_TMPFILE); -1 with errno where the
// file system makes none.
int CreateNamelessFileAt(int folder, int flags, mode_t mode);
// Gives the file open at fd (one made nameless, or another name of it) the
// entry, which must be free (EEXIST).
int NameFileAt(int fd, int folder, const QByteArray& entry);
// The entry `from` takes the name `to`, in place of what stands there.
int RenameAt(int folder, const QByteArray& from, const QByteArray& to);
// The same onto a name nothing holds; EEXIST when something stands there,
// which is never replaced.
int RenameToFreeNameAt(int folder, const QByteArray& from, const QByteArray& to);
// Whatever stands under the entry goes: a link itself, never what it names,
// a folder only when empty (ENOTEMPTY). 0 also when nothing is there.
int RemoveEntryAt(int folder, const QByteArray& entry);
// Removes the entry only while it holds the very file `made` (its device and
// number): a file another hand put under the name meanwhile stays. 0 when
// it went or nothing is there; ESTALE when another file holds the name.
int RemoveFileIfSameAt(int folder, const QByteArray& entry, const struct stat& made);
// The folder's entries reach the disk.
int SyncFolderAt(int folder);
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
