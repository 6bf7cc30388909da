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
    if (FolderStepHook)
        FolderStepHook(step, entry);
}

int Result(bool ok)
{
    return ok ? 0 : errno;
}

// The folder itself opened for reading: a held folder may be open only as a path.
int ReadableFolder(int folder)
{
    int fd = -1;
    do
        fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd == -1 && errno == EINTR);
    return fd;
}

}  // namespace

int CreateAt(int folder, const QByteArray& entry, int flags, mode_t mode)
{
    Before(TFolderStep::Create, entry);
    const bool nameless = (flags & O_TMPFILE) == O_TMPFILE;
    const int how = nameless ? flags | O_CLOEXEC : flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = -1;
    do
        fd = ::openat(folder, entry.constData(), how, mode);
    while (fd == -1 && errno == EINTR);
    return fd;
}

int MakeFolderAt(int folder, const QByteArray& entry, mode_t mode)
{
    Before(TFolderStep::Create, entry);
    return ::mkdirat(folder, entry.constData(), mode);
}

int LinkFileAt(int fd, int folder, const QByteArray& entry)
{
    Before(TFolderStep::Link, entry);
    // The descriptor's own name in /proc is the system's: the file itself,
    // whatever its names are now.
    return ::linkat(AT_FDCWD, ("/proc/self/fd/" + QByteArray::number(fd)).constData(), folder, entry.constData(),
                    AT_SYMLINK_FOLLOW);
}

int RenameAt(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to, unsigned how)
{
    Before(how & RENAME_EXCHANGE ? TFolderStep::Exchange : TFolderStep::Rename, to);
    return ::renameat2(fromFolder, from.constData(), toFolder, to.constData(), how);
}

int RemoveAt(int folder, const QByteArray& entry, int flags)
{
    Before(TFolderStep::Remove, entry);
    return ::unlinkat(folder, entry.constData(), flags);
}

int SyncFolderAt(int folder)
{
    Before(TFolderStep::Sync, ".");
    const int fd = ReadableFolder(folder);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

int RightsOf(int fd, mode_t mode)
{
    Before(TFolderStep::Rights, QByteArray());
    return ::fchmod(fd, mode);
}

QList<QByteArray> EntriesOf(int folder)
{
    const std::vector<QByteArray> names = EntriesAt(folder);
    return QList<QByteArray>(names.begin(), names.end());
}

mode_t UserMask()
{
    try {
        const QByteArray status = ReadPlainFileHead(QStringLiteral("/proc/self/status"), 4096);
        const qsizetype at = status.indexOf("\nUmask:");
        if (at >= 0) {
            bool ok = false;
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
    if (!walk.Walk(QFile::encodeName(path), false, TWalkUse::Write))
        return errno;
    if (!walk.Found() || walk.Entry() == ".")
        return walk.Found() ? EISDIR : ENOENT;
    return 0;
}

int RemoveFileNamed(const QString& path)
{
    TNameWalk walk;
    if (const int error = WalkToEntry(walk, path); error != 0)
        return error;
    if (S_ISDIR(walk.State().st_mode))
        return EISDIR;
    return RemoveAt(walk.Folder(), walk.Entry()) == 0 ? 0 : errno;
}

int RenameFileNamed(const QString& from, const QString& to, bool noReplace)
{
    TNameWalk source, target;
    if (const int error = WalkToEntry(source, from); error != 0)
        return error;
    if (!target.Walk(QFile::encodeName(to), false, TWalkUse::Write))
        return errno;
    if (target.Entry() == ".")
        return EISDIR;
    if (RenameAt(source.Folder(), source.Entry(), target.Folder(), target.Entry(), noReplace ? RENAME_NOREPLACE : 0) == 0)
        return 0;
    return errno;
}

int CreateNewFileAt(int folder, const QByteArray& entry, int flags, mode_t mode)
{
    return CreateAt(folder, entry, flags, mode);
}

int CreateNamelessFileAt(int folder, int flags, mode_t mode)
{
    return CreateAt(folder, ".", flags | O_TMPFILE, mode);
}

int NameFileAt(int fd, int folder, const QByteArray& entry)
{
    return Result(LinkFileAt(fd, folder, entry) == 0);
}

int RenameToFreeNameAt(int folder, const QByteArray& from, const QByteArray& to)
{
    if (RenameAt(folder, from, folder, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that cannot be asked not to replace: looked at first.
    struct stat st {};
    if (::fstatat(folder, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return Result(RenameAt(folder, from, folder, to) == 0);
}

int RemoveEntryAt(int folder, const QByteArray& entry)
{
    struct stat st {};
    if (::fstatat(folder, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    if (RemoveAt(folder, entry, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT)
        return 0;
    return errno == EEXIST ? ENOTEMPTY : errno;
}

int RemoveFileIfSameAt(int folder, const QByteArray& entry, const struct stat& made)
{
    struct stat st {};
    if (::fstatat(folder, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!SameFile(st, made))
        return ESTALE;
    return RemoveAt(folder, entry) == 0 || errno == ENOENT ? 0 : errno;
}

int StateAt(int folder, const QByteArray& entry, struct stat& st)
{
    return Result(::fstatat(folder, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0);
}

bool MayChangeFolder(int folder)
{
    return ::faccessat(folder, ".", W_OK | X_OK, 0) == 0;
}

bool MayReadAt(int folder, const QByteArray& entry)
{
    return ::faccessat(folder, entry.constData(), R_OK, AT_SYMLINK_NOFOLLOW) == 0;
}

std::vector<QByteArray> EntriesAt(int folder)
{
    std::vector<QByteArray> names;
    const int fd = ReadableFolder(folder);
    if (fd == -1)
        return names;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}
