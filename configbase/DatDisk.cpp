/*
 * Wraps the system calls that change a data file and the entries beside it. The changing steps ask
 * Allowed first and touch the disk only when it agrees; Exists and ReadWhole change nothing and
 * skip it. Steps on contents use an open descriptor, while steps on names use the folder's
 * descriptor and the entry EntryOf cuts from the path. Folder helpers answer 0 or -errno, which
 * Done turns into a bool and errno, so a caller must save errno before its next system call.
 */
#include "configbase/DatDisk.h"

#include "platform/MemoryLeft.h"
#include "platform/FolderSteps.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Dat {

bool Allowed(TDatDiskOp op, const QByteArray& path)
{
    IDatDiskHook* hook = TService<IDatDiskHook>::Find();
    if (!hook)
        return true;
    // The hook answers with an errno value: 0 lets the step run, anything else becomes the step's
    // own failure.
    const int err = hook->Call(op, QFile::decodeName(path));
    if (err == 0)
        return true;
    errno = err;
    return false;
}

bool WriteAll(int fd, const QByteArray& path, const void* buffer, size_t size, int64_t offset)
{
    // Asked once per call, however many pwrite calls the loop below needs.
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
        // pwrite may take less than asked: after 1000 of 4096 bytes, the next round writes 3096 at
        // offset + 1000.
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
    // "a.dat" gives ".", "/a.dat" gives "/", "/d/a.dat" gives "/d".
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray EntryOf(const QByteArray& path)
{
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole path.
    return path.mid(path.lastIndexOf('/') + 1);
}

namespace {

// A folder step's answer (0 or -errno) as the store tells it: false with errno.
bool Done(int result)
{
    if (result < 0)
        errno = -result;
    return result >= 0;
}

// Whatever stands under a name of the store's own goes; nothing there is as good.
int RemoveFree(int folder, const QByteArray& entry)
{
    const int result = RemoveAt(folder, entry, TRemove::Whatever);
    // A missing entry counts as success, since the name is free either way.
    return result == -ENOENT || result == -ENOTDIR ? 0 : result;
}

} // namespace

bool FlushFolder(int folder, const QByteArray& path)
{
    return Allowed(TDatDiskOp::FlushFolder, FolderOf(path)) && Done(SyncAt(folder));
}

bool TruncateFile(int fd, const QByteArray& path, int64_t size)
{
    return Allowed(TDatDiskOp::Truncate, path) && ::ftruncate(fd, off_t(size)) == 0;
}

bool RemoveFile(int folder, const QByteArray& path)
{
    return Allowed(TDatDiskOp::Remove, path) && Done(RemoveFree(folder, EntryOf(path)));
}

bool RemoveOwnFile(int folder, const QByteArray& path, const struct stat& made)
{
    if (!Allowed(TDatDiskOp::Remove, path))
        return false;
    const int result = RemoveAt(folder, EntryOf(path), TRemove::File, &made);
    return Done(result == -ESTALE || result == -ENOENT ? 0 : result);
}

bool RenameFile(int folder, const QByteArray& from, const QByteArray& to)
{
    return Allowed(TDatDiskOp::Rename, to) && Done(RenameAt(folder, EntryOf(from), folder, EntryOf(to)));
}

bool RenameToFreeName(int folder, const QByteArray& from, const QByteArray& to)
{
    // RENAME_NOREPLACE makes the check and the rename one step, so an entry created after a
    // caller's Exists is not overwritten.
    return Allowed(TDatDiskOp::Rename, to) && Done(RenameAt(folder, EntryOf(from), folder, EntryOf(to), RENAME_NOREPLACE));
}

bool NameFile(int fd, int folder, const QByteArray& path, TDatDiskOp op)
{
    return Allowed(op, path) && Done(LinkAt(fd, folder, EntryOf(path)));
}

bool Exists(int folder, const QByteArray& path)
{
    struct stat st;
    return StateAt(folder, EntryOf(path), st) == 0;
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
        // Too large a file and a failed allocation both end as ENOMEM; a failed fstat keeps its
        // own errno.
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
