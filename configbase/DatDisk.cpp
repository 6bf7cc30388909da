#include "configbase/DatDisk.h"

#include "platform/MemoryLeft.h"
#include "platform/WholeFile.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <new>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Dat {

bool Allowed(TDatDiskOp op, const QByteArray& path)
{
    IDatDiskHook* hook = TService<IDatDiskHook>::Find();
    if (!hook)
        return true;
    const int err = hook->Call(op, QFile::decodeName(path));
    if (err == 0)
        return true;
    errno = err;
    return false;
}

bool WriteAll(int fd, const QByteArray& path, const void* buffer, size_t size, int64_t offset)
{
    if (!Allowed(TDatDiskOp::Write, path))
        return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pwrite(fd, static_cast<const char*>(buffer) + done, size - done, off_t(offset + int64_t(done)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool FlushFile(int fd, const QByteArray& path)
{
    return Allowed(TDatDiskOp::Flush, path) && ::fdatasync(fd) == 0;
}

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// A file's creation, renaming or deletion lasts only once its folder is
// flushed too.
bool FlushFolder(const QByteArray& path)
{
    const QByteArray folder = FolderOf(path);
    if (!Allowed(TDatDiskOp::FlushFolder, folder))
        return false;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd == -1)
        return false;
    const bool ok = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

bool TruncateFile(int fd, const QByteArray& path, int64_t size)
{
    return Allowed(TDatDiskOp::Truncate, path) && ::ftruncate(fd, off_t(size)) == 0;
}

bool RemoveFile(const QByteArray& path)
{
    if (!Allowed(TDatDiskOp::Remove, path))
        return false;
    const int error = RemoveWorkEntry(QFile::decodeName(path));
    errno = error;
    return error == 0;
}

bool RenameFile(const QByteArray& from, const QByteArray& to)
{
    return Allowed(TDatDiskOp::Rename, to) && ::rename(from.constData(), to.constData()) == 0;
}

bool RenameToFreeName(const QByteArray& from, const QByteArray& to)
{
    if (!Allowed(TDatDiskOp::Rename, to))
        return false;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot be asked not to replace: looked at first.
    if (Exists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

bool Exists(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

bool ReadWhole(int fd, std::vector<uint8_t>& out)
{
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && st.st_size >= 0;
    // Held whole, beside the file it is applied to: no more than half of
    // what the machine can still give.
    if (ok) {
        try {
            ok = st.st_size <= INT32_MAX && st.st_size <= MemoryLeft() / 2;
            if (ok)
                out.resize(size_t(st.st_size));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        if (!ok)
            errno = ENOMEM;
    }
    if (ok) {
        size_t done = 0;
        while (ok && done < out.size()) {
            const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                out.resize(done);  // shorter than it was: what is there is what counts
                break;
            }
            done += size_t(n);
        }
    }
    return ok;
}

} // namespace Dat
