#include "platform/FolderSteps.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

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

} // namespace

int CreateNewFileAt(int folder, const QByteArray& entry, int flags, mode_t mode)
{
    int fd = -1;
    do
        fd = ::openat(folder, entry.constData(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    while (fd == -1 && errno == EINTR);
    return fd;
}

int CreateNamelessFileAt(int folder, int flags, mode_t mode)
{
    int fd = -1;
    do
        fd = ::openat(folder, ".", flags | O_TMPFILE | O_CLOEXEC, mode);
    while (fd == -1 && errno == EINTR);
    return fd;
}

int NameFileAt(int fd, int folder, const QByteArray& entry)
{
    // The system's own link to the descriptor names the very file; the
    // system's folder of them is held as any other.
    int descriptors = -1;
    do
        descriptors = ::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
    while (descriptors == -1 && errno == EINTR);
    if (descriptors == -1)
        return errno;
    const QByteArray self = QByteArray::number(fd);
    const int error =
        Result(::linkat(descriptors, self.constData(), folder, entry.constData(), AT_SYMLINK_FOLLOW) == 0);
    ::close(descriptors);
    return error;
}

int RenameAt(int folder, const QByteArray& from, const QByteArray& to)
{
    return Result(::renameat(folder, from.constData(), folder, to.constData()) == 0);
}

int RenameToFreeNameAt(int folder, const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that cannot be asked not to replace: looked at first.
    struct stat st {};
    if (::fstatat(folder, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return RenameAt(folder, from, to);
}

int RemoveEntryAt(int folder, const QByteArray& entry)
{
    struct stat st {};
    if (::fstatat(folder, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    if (::unlinkat(folder, entry.constData(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT)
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
    return ::unlinkat(folder, entry.constData(), 0) == 0 || errno == ENOENT ? 0 : errno;
}

int SyncFolderAt(int folder)
{
    const int fd = ReadableFolder(folder);
    if (fd == -1)
        return errno;
    const int error = Result(::fsync(fd) == 0);
    ::close(fd);
    return error;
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
