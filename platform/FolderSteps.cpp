/*
 * Carries out single file system steps relative to folder descriptors and, on top of them, a few
 * operations that start from a path. The path functions first walk to the folder with TNameWalk,
 * then hand its descriptor and the entry name to the step functions. Each step that changes
 * something passes through Before, which runs the hook, and system call results go through Told,
 * which turns errno into a negative return value and puts the caller's errno back. Errors are
 * therefore read from the return value, not from errno.
 */
#include "platform/FolderSteps.h"

#include "platform/PlainFile.h"

#include <QFile>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

void (*FolderStepHook)(TFolderStep step, const QByteArray& entry) = nullptr;

namespace {

void Before(TFolderStep step, const QByteArray& entry)
{
    if (FolderStepHook) {
        // The hook's own calls leave the step's errno alone.
        const int saved = errno;
        FolderStepHook(step, entry);
        errno = saved;
    }
}

// A call's answer in the one convention: 0 or its value, else -errno, errno
// left as it was before.
int Told(int result, int saved)
{
    // The error number has to be taken before errno is restored, or the caller would be told its
    // own old errno.
    const int told = result < 0 ? -errno : result;
    errno = saved;
    return told;
}

// The folder itself opened for reading: a held folder may be open only as a path.
int ReadableFolder(int folder)
{
    // An O_PATH descriptor can be neither synced nor listed, so "." is opened through it. The new
    // descriptor has a read position of its own, and the caller must close it.
    int fd = -1;
    do
        fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd == -1 && errno == EINTR);
    return fd;
}

QByteArray DescriptorPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

}  // namespace

int CreateAt(int folder, const QByteArray& entry, int flags, mode_t mode)
{
    const int saved = errno;
    Before(TFolderStep::Create, entry);
    // O_TMPFILE includes the O_DIRECTORY bit, so all its bits are compared; a plain test for
    // nonzero would also match O_DIRECTORY alone.
    const bool nameless = (flags & O_TMPFILE) == O_TMPFILE;
    // O_EXCL is not added to a nameless file: together with O_TMPFILE it would forbid giving the
    // file a name later, as LinkAt does.
    const int how = nameless ? flags | O_CLOEXEC : flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = -1;
    do
        fd = ::openat(folder, entry.constData(), how, mode);
    while (fd == -1 && errno == EINTR);
    return Told(fd, saved);
}

int MakeFolderAt(int folder, const QByteArray& entry, mode_t mode)
{
    const int saved = errno;
    Before(TFolderStep::Create, entry);
    return Told(::mkdirat(folder, entry.constData(), mode), saved);
}

int LinkAt(int fd, int folder, const QByteArray& entry)
{
    const int saved = errno;
    Before(TFolderStep::Link, entry);
    // The descriptor's own name in /proc is the system's: the file itself,
    // whatever its names are now.
    return Told(::linkat(AT_FDCWD, ("/proc/self/fd/" + QByteArray::number(fd)).constData(), folder, entry.constData(),
                         AT_SYMLINK_FOLLOW),
                saved);
}

int RenameAt(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to, unsigned how)
{
    const int saved = errno;
    Before(how & RENAME_EXCHANGE ? TFolderStep::Exchange : TFolderStep::Rename, to);
    int result = ::renameat2(fromFolder, from.constData(), toFolder, to.constData(), how);
    // Only a pure no-replace request has this fallback. An exchange cannot be made from a plain
    // rename, so its error goes back to the caller.
    if (result != 0 && how == RENAME_NOREPLACE && (errno == EINVAL || errno == ENOSYS)) {
        // A file system that cannot be asked not to replace: looked at first.
        struct stat st {};
        if (::fstatat(toFolder, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            errno = saved;
            return -EEXIST;
        }
        result = ::renameat2(fromFolder, from.constData(), toFolder, to.constData(), 0);
    }
    return Told(result, saved);
}

int RemoveAt(int folder, const QByteArray& entry, TRemove what, const struct stat* only)
{
    const int saved = errno;
    // Seen before the look: whatever another hand puts there from now on is
    // looked at.
    Before(TFolderStep::Remove, entry);
    // For TRemove::Whatever this is provisional: the flag is chosen again below, once the look has
    // told whether the entry is a folder.
    int flags = what == TRemove::Folder ? AT_REMOVEDIR : 0;
    if (what == TRemove::Whatever || only) {
        struct stat st {};
        if (::fstatat(folder, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return Told(-1, saved);
        if (only && !SameFile(st, *only)) {
            errno = saved;
            return -ESTALE;
        }
        if (what == TRemove::Whatever)
            flags = S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0;
    }
    const int result = ::unlinkat(folder, entry.constData(), flags);
    // A folder with entries is told one way, whatever the file system says.
    if (result != 0 && errno == EEXIST && flags == AT_REMOVEDIR)
        errno = ENOTEMPTY;
    return Told(result, saved);
}

int SyncAt(int folder)
{
    const int saved = errno;
    Before(TFolderStep::Sync, ".");
    const int fd = ReadableFolder(folder);
    if (fd < 0)
        return Told(-1, saved);
    const int result = ::fsync(fd);
    // The result is taken before close, which may change errno itself.
    const int told = Told(result, saved);
    ::close(fd);
    return told;
}

int SetRights(int fd, mode_t mode)
{
    const int saved = errno;
    Before(TFolderStep::Rights, QByteArray());
    int result = ::fchmod(fd, mode);
    if (result != 0 && errno == EBADF) {
        // Held as a path (O_PATH): changed by the descriptor's own name,
        // which is the file itself; a link held so is never followed.
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return Told(-1, saved);
        if (S_ISLNK(st.st_mode)) {
            errno = saved;
            return -ELOOP;
        }
        result = ::chmod(DescriptorPath(fd).constData(), mode);
    }
    return Told(result, saved);
}

int SetGroup(int fd, gid_t group)
{
    const int saved = errno;
    Before(TFolderStep::Rights, QByteArray());
    // An owner of -1 tells fchown to leave the owner as it is.
    return Told(::fchown(fd, uid_t(-1), group), saved);
}

int StateAt(int folder, const QByteArray& entry, struct stat& st)
{
    const int saved = errno;
    return Told(::fstatat(folder, entry.constData(), &st, AT_SYMLINK_NOFOLLOW), saved);
}

int AccessAt(int folder, const QByteArray& entry, int mode)
{
    const int saved = errno;
    // "." is the folder itself and cannot be a link, so it needs no flag against following.
    return Told(::faccessat(folder, entry.constData(), mode, entry == "." ? 0 : AT_SYMLINK_NOFOLLOW), saved);
}

int EntriesAt(int folder, std::vector<QByteArray>& names)
{
    const int saved = errno;
    names.clear();
    const int fd = ReadableFolder(folder);
    if (fd == -1)
        return Told(-1, saved);
    // On success the DIR owns the descriptor and closedir closes it; only after a failure is it
    // closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int told = Told(-1, saved);
        ::close(fd);
        return told;
    }
    // readdir returns null both at the end and on an error, and errno alone tells them apart, so
    // it has to start from 0.
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const int error = errno;
    ::closedir(dir);
    errno = saved;
    // A clean end gives 0. After an error, names still holds the entries read before it.
    return -error;
}

int OpenFolderAt(int folder, const QByteArray& entry)
{
    const int saved = errno;
    int fd = -1;
    do
        fd = ::openat(folder, entry.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (fd == -1 && errno == EINTR);
    return Told(fd, saved);
}

mode_t UserMask()
{
    try {
        // umask(2) can tell the mask only by setting a new one, which would touch every thread of
        // the process; the status file is read without changing anything.
        const QByteArray status = ReadPlainFileHead(QStringLiteral("/proc/self/status"), 4096);
        const qsizetype at = status.indexOf("\nUmask:");
        if (at >= 0) {
            bool ok = false;
            // The 7 skips the line break and "Umask:". With the match at 100 and the next break at
            // 112, 112 - 100 - 7 = 5 characters are taken, a tab and "0022", read as octal.
            const mode_t mask = mode_t(status.mid(at + 7, status.indexOf('\n', at + 1) - at - 7).trimmed().toUInt(&ok, 8));
            if (ok)
                return mask & 0777;
        }
    } catch (const Exception&) {
    }
    return 022;
}

int WalkToEntry(TNameWalk& walk, const QString& path)
{
    const int saved = errno;
    if (!walk.Walk(QFile::encodeName(path), false, TWalkUse::Write))
        return Told(-1, saved);
    // An entry of "." means the path names a folder itself, with no entry to rename or remove. On
    // -ENOENT for a missing entry the walk still holds the parent, where MakeOwnFolder then makes
    // the folder.
    if (!walk.Found() || walk.Entry() == ".")
        return walk.Found() ? -EISDIR : -ENOENT;
    return 0;
}

int RemoveFileNamed(const QString& path)
{
    TNameWalk walk;
    if (const int error = WalkToEntry(walk, path); error != 0)
        return error;
    // Should a folder take the name after this look, RemoveAt still fails on it, since it is asked
    // for a file and unlinkat then removes no folder.
    if (S_ISDIR(walk.State().st_mode))
        return -EISDIR;
    return RemoveAt(walk.Folder(), walk.Entry());
}

int RenameFileNamed(const QString& from, const QString& to, bool noReplace)
{
    const int saved = errno;
    TNameWalk source, target;
    if (const int error = WalkToEntry(source, from); error != 0)
        return error;
    // Unlike the source, the target may be missing, so it is walked directly and not through
    // WalkToEntry, which would answer -ENOENT.
    if (!target.Walk(QFile::encodeName(to), false, TWalkUse::Write))
        return Told(-1, saved);
    if (target.Entry() == ".")
        return -EISDIR;
    return RenameAt(source.Folder(), source.Entry(), target.Folder(), target.Entry(), noReplace ? RENAME_NOREPLACE : 0);
}

// Works from the end of the path upwards by recursion. For "a/b/c" with only "a" present, the call
// for "a/b/c" calls itself for "a/b", which finds "a" and makes "b"; then "c" is made in it.
int MakeFolderPath(const QString& path, mode_t mode)
{
    const int saved = errno;
    QByteArray name = QFile::encodeName(path);
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    if (name.isEmpty())
        return -ENOENT;
    TNameWalk there;
    if (there.Walk(name + '/', true, TWalkUse::Write))
        return 0;
    // Only a missing part is a reason to make folders; any other failure of the walk is returned
    // as it is.
    if (errno != ENOENT)
        return Told(-1, saved);
    const qsizetype slash = name.lastIndexOf('/');
    // "a" has the parent ".", "/a" has "/", and "a/b" has "a".
    const QByteArray parent = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : name.left(slash);
    const QByteArray entry = name.mid(slash + 1);
    // This also ends the recursion: "." and "/" are their own parents here, so without this test a
    // failed walk to either would recurse forever.
    if (entry.isEmpty() || entry == "." || entry == "..")
        return -ENOENT;
    if (const int made = MakeFolderPath(QFile::decodeName(parent), mode); made != 0)
        return made;
    TNameWalk above;
    if (!above.Walk(parent.endsWith('/') ? parent : parent + '/', true, TWalkUse::Write))
        return Told(-1, saved);
    const int made = MakeFolderAt(above.Folder(), entry, mode);
    // Another process may have made the entry since the walk above; that counts as done.
    return made == -EEXIST ? 0 : made;
}

int MakeOwnFolder(const QString& path)
{
    TNameWalk walk;
    if (const int found = WalkToEntry(walk, path); found != 0 && found != -ENOENT)
        return found;
    if (!walk.Found()) {
        const int made = MakeFolderAt(walk.Folder(), walk.Entry(), 0700);
        // A name taken in the meantime is no failure yet: the open and the checks below judge what
        // stands there.
        if (made != 0 && made != -EEXIST)
            return made;
    }
    const int folder = OpenFolderAt(walk.Folder(), walk.Entry());
    if (folder < 0)
        return folder;
    // Owner and rights are read from the open descriptor, and changed through it, so the check and
    // the change concern the same folder.
    struct stat st {};
    int result = ::fstat(folder, &st) == 0 ? 0 : -errno;
    if (result == 0 && st.st_uid != ::geteuid())
        result = -EPERM;
    // Rights are only taken away: 0755 becomes 0700, 0550 becomes 0500, and 0500 is left alone.
    if (result == 0 && (st.st_mode & 077) != 0)
        result = SetRights(folder, st.st_mode & 0700);
    ::close(folder);
    return result;
}
