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

void SyncFolderAt(int folder)
{
    Before(TFolderStep::Sync, ".");
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

int RightsOf(int fd, mode_t mode)
{
    Before(TFolderStep::Rights, QByteArray());
    return ::fchmod(fd, mode);
}

QList<QByteArray> EntriesOf(int folder)
{
    QList<QByteArray> names;
    const int own = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0)
        return names;
    DIR* dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    return names;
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
