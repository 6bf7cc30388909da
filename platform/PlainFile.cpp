#include "platform/PlainFile.h"

#include "platform/FolderSteps.h"
#include "platform/MemoryLeft.h"
#include "platform/NameWalk.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <unistd.h>

int NoPlainFileError(unsigned mode)
{
    if (S_ISREG(mode))
        return 0;
    if (S_ISDIR(mode))
        return EISDIR;
    if (S_ISFIFO(mode))
        return ESPIPE;
    return ENODEV;
}

bool NoPlainFileAt(const QByteArray& path)
{
    TNameWalk walk;
    return walk.Walk(path, false) && walk.Found() && NoPlainFileError(walk.State().st_mode) != 0;
}

namespace {

// What was opened is looked at: anything but a plain file is closed again.
int KeepPlainFile(int fd, int flags, struct stat* st)
{
    struct stat own {};
    int error = ::fstat(fd, &own) == 0 ? NoPlainFileError(own.st_mode) : errno;
    if (error == 0 && !(flags & O_NONBLOCK) && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error == 0 && (flags & O_TRUNC) && ::ftruncate(fd, 0) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    if (st)
        *st = own;
    return fd;
}

// A pipe nobody reads, opened for writing, or a device without its driver,
// put there since it was looked at.
int NoDriverError(int folder, const QByteArray& entry)
{
    struct stat own {};
    return ::fstatat(folder, entry.constData(), &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISFIFO(own.st_mode) ? ESPIPE
                                                                                                         : ENODEV;
}

int OpeningFlags(int flags)
{
    return (flags & ~(O_TRUNC | O_NOFOLLOW | O_CREAT | O_EXCL)) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
}

// The entry opened as it stands (`how`: the opening's flags); with O_CREAT
// in `flags`, one that is not there is made new through the folder's steps
// (never over what another hand puts there meanwhile, which is opened in
// its turn). -1 with errno.
int OpenEntry(int folder, const QByteArray& entry, int how, int flags, mode_t mode)
{
    for (int attempt = 0;; ++attempt) {
        int fd = -1;
        do
            fd = ::openat(folder, entry.constData(), how, mode);
        while (fd == -1 && errno == EINTR);
        if (fd != -1 || errno != ENOENT || !(flags & O_CREAT))
            return fd;
        const int made = CreateAt(folder, entry, how & ~(O_NONBLOCK | O_NOCTTY | O_NOFOLLOW), mode);
        if (made >= 0)
            return made;
        if (made != -EEXIST || attempt == 4) {
            errno = -made;
            return -1;
        }
    }
}

} // namespace

int OpenPlainFile(const QByteArray& path, int flags, struct stat* st, mode_t mode)
{
    const bool follow = !(flags & O_NOFOLLOW);
    const int opening = OpeningFlags(flags);
    for (int attempt = 0;; ++attempt) {
        // Every link on the way judged; the entry looked at as the walk
        // found it (never opened), so that a device is not even opened
        // (opening some does something); then what was opened is looked at
        // again.
        TNameWalk walk;
        const bool writes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
        if (!walk.Walk(path, follow, writes ? TWalkUse::Write : TWalkUse::Read))
            return -1;
        const struct stat& own = walk.State();
        if (walk.Found() && !S_ISLNK(own.st_mode) && NoPlainFileError(own.st_mode) != 0) {
            errno = NoPlainFileError(own.st_mode);
            return -1;
        }
        const int fd = OpenEntry(walk.Folder(), walk.Entry(), opening | walk.NoFollow(), flags, mode);
        if (fd == -1) {
            // A link put under the name since the walk: walked again, and judged.
            if (errno == ELOOP && follow && attempt < 8)
                continue;
            if (errno == ENXIO)
                errno = NoDriverError(walk.Folder(), walk.Entry());
            return -1;
        }
        return KeepPlainFile(fd, flags, st);
    }
}

int OpenPlainFileAt(int folder, const QByteArray& entry, int flags, struct stat* st, mode_t mode)
{
    struct stat own {};
    if (::fstatat(folder, entry.constData(), &own, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(own.st_mode) &&
        NoPlainFileError(own.st_mode) != 0) {
        errno = NoPlainFileError(own.st_mode);
        return -1;
    }
    const int fd = OpenEntry(folder, entry, OpeningFlags(flags) | O_NOFOLLOW, flags, mode);
    if (fd == -1) {
        if (errno == ENXIO)
            errno = NoDriverError(folder, entry);
        return -1;
    }
    return KeepPlainFile(fd, flags, st);
}

QString NoPlainFileText(int error)
{
    switch (error) {
    case EISDIR: return QStringLiteral("Это папка, а не файл.");
    case ESPIPE: return QStringLiteral("Это канал, а не файл.");
    // A socket is told as a device.
    case ENODEV: return QStringLiteral("Это устройство, а не файл.");
    default: return QString();
    }
}

QString NotPlainFileText(unsigned mode)
{
    return NoPlainFileText(NoPlainFileError(mode));
}

ENotPlainFile::ENotPlainFile(const QString& path, const QString& cause)
    : Exception(path + QStringLiteral(": ") + cause), m_cause(cause)
{
}

int OpenPlainFileOrRaise(const QString& path, int flags, unsigned mode)
{
    const int fd = OpenPlainFile(QFile::encodeName(path), flags, nullptr, mode_t(mode));
    if (fd == -1) {
        const QString cause = errno == ELinkRefused ? RefusedLinkText() : NoPlainFileText(errno);
        if (!cause.isEmpty())
            throw ENotPlainFile(path, cause);
    }
    return fd;
}

int CreateNewFile(const QByteArray& path, int flags, mode_t mode)
{
    TNameWalk walk;
    if (!walk.Walk(path, false, TWalkUse::Write))
        return -1;
    const int fd = CreateAt(walk.Folder(), walk.Entry(), flags, mode);
    if (fd < 0)
        errno = -fd;
    return fd < 0 ? -1 : fd;
}

int CreateNamelessFile(const QByteArray& folder, int flags, mode_t mode)
{
    // The folder itself held: its name walked as a folder's.
    TNameWalk walk;
    if (!walk.Walk(folder.endsWith('/') ? folder : folder + '/', true, TWalkUse::Write))
        return -1;
    const int fd = CreateAt(walk.Folder(), ".", flags | O_TMPFILE, mode);
    if (fd < 0)
        errno = -fd;
    return fd < 0 ? -1 : fd;
}

// ---- reading

namespace {

// A size in the user's words: kilobytes below a megabyte, else megabytes.
QString SizeText(qint64 bytes)
{
    constexpr qint64 Mb = qint64(1) << 20;
    if (bytes < Mb)
        return QStringLiteral("%1 КБ").arg(std::max<qint64>((bytes + 1023) / 1024, 1));
    return QStringLiteral("%1 МБ").arg(bytes / Mb);
}

// A read the system refused: its own words, English, go to the log.
[[noreturn]] void RaiseSystemFault(const QString& path, int error)
{
    if (NoPlainFileText(error).isEmpty() && error != ELinkRefused && strerrorname_np(error))
        qWarning("%s: %s", qUtf8Printable(path), strerrordesc_np(error));
    throw EFileRead(path, FileReadFaultText(error), error);
}

// The file opened for reading; raises for what cannot be.
int OpenForReading(const QString& path, struct stat& st)
{
    if (path.isEmpty())
        throw EFileRead(path, QStringLiteral("Не указано имя файла."), ENOENT);
    const int fd = OpenPlainFile(QFile::encodeName(path), O_RDONLY, &st);
    if (fd == -1)
        RaiseSystemFault(path, errno);
    return fd;
}

// Reads up to `count` bytes of the descriptor into a buffer of that size;
// raises for a failed read or memory that is not there.
QByteArray ReadUpTo(int fd, const QString& path, qint64 count)
{
    QByteArray bytes;
    try {
        bytes.resize(qsizetype(count));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        throw EFileRead(path, FileReadFaultText(ENOMEM), ENOMEM);
    }
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(std::min<qint64>(count - done, qint64(1) << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            RaiseSystemFault(path, error);
        }
        if (n == 0)
            break;
        done += n;
    }
    ::close(fd);
    bytes.truncate(qsizetype(done));
    return bytes;
}

QByteArray ReadOpened(int fd, const struct stat& st, const QString& path, qint64 bound);

} // namespace

EFileRead::EFileRead(const QString& path, const QString& cause, int error)
    : Exception(FileReadFailedText(path, cause)), m_path(path), m_cause(cause), m_error(error)
{
}

QString FileReadFailedText(const QString& path, const QString& cause)
{
    return QStringLiteral("Не удалось прочитать файл \"%1\":\n%2").arg(QDir::toNativeSeparators(path), cause);
}

QString FileReadFaultText(int error)
{
    if (const QString noPlainFile = NoPlainFileText(error); !noPlainFile.isEmpty())
        return noPlainFile;
    switch (error) {
    case ELinkRefused: return RefusedLinkText();
    case EACCES:
    case EPERM: return QStringLiteral("Нет права на чтение этого файла.");
    case ENOMEM: return QStringLiteral("Недостаточно памяти.");
    default: {
        const QString text = SystemErrorText(error);
        return text.isEmpty() ? QStringLiteral("Ошибка чтения.") : text + QLatin1Char('.');
    }
    }
}

QByteArray ReadPlainFileBytes(const QString& path, qint64 bound)
{
    struct stat st {};
    return ReadOpened(OpenForReading(path, st), st, path, bound);
}

QByteArray ReadPlainFileBytesAt(int folder, const QByteArray& entry, const QString& shown, qint64 bound)
{
    struct stat st {};
    const int fd = OpenPlainFileAt(folder, entry, O_RDONLY, &st);
    if (fd == -1)
        RaiseSystemFault(shown, errno);
    return ReadOpened(fd, st, shown, bound);
}

QByteArray ReadOpenedFileBytes(int fd, const QString& shown, qint64 bound)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        RaiseSystemFault(shown, error);
    }
    return ReadOpened(fd, st, shown, bound);
}

namespace {

// The bytes of the file opened as fd (its state st), whole, within the
// bound and half of the memory left; raises EFileRead naming the path.
QByteArray ReadOpened(int fd, const struct stat& st, const QString& path, qint64 bound)
{
    const qint64 size = std::max<qint64>(st.st_size, 0);
    // Held whole, with what the reader makes of it: no more than half of
    // what the process may still be given.
    QString cause;
    int error = 0;
    if (size > bound) {
        cause = QStringLiteral("Файл слишком велик: %1, а читается не больше %2.").arg(SizeText(size), SizeText(bound));
        error = EFBIG;
    } else if (const qint64 left = MemoryLeft() / 2; size > left) {
        cause = QStringLiteral("Файл слишком велик: %1, а памяти программе сейчас не отвести больше %2.")
                    .arg(SizeText(size), SizeText(left));
        error = ENOMEM;
    }
    if (error != 0) {
        ::close(fd);
        throw EFileRead(path, cause, error);
    }
    return ReadUpTo(fd, path, size);
}

}  // namespace

QByteArray ReadPlainFileHead(const QString& path, qint64 count)
{
    struct stat st {};
    const int fd = OpenForReading(path, st);
    // A file whose size is known is read no further than that size; one of
    // size 0, which the system makes as it is read, up to the count.
    const qint64 size = std::max<qint64>(st.st_size, 0);
    return ReadUpTo(fd, path, size > 0 ? std::min(count, size) : std::max<qint64>(count, 0));
}
