#include "platform/PlainFile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Why a file of this kind is not taken; 0 for a plain file.
int NoPlainFileError(mode_t mode)
{
    if (S_ISREG(mode))
        return 0;
    if (S_ISDIR(mode))
        return EISDIR;
    if (S_ISFIFO(mode) || S_ISSOCK(mode))
        return ESPIPE;
    return ENODEV;
}

} // namespace

int OpenPlainFile(const QByteArray& path, int flags, struct stat* st, mode_t mode)
{
    // Looked at first, so that a device is not even opened (opening some
    // does something); then what was opened is looked at again.
    struct stat own {};
    const bool named = (flags & O_NOFOLLOW ? ::lstat(path.constData(), &own) : ::stat(path.constData(), &own)) == 0;
    if (named && !S_ISLNK(own.st_mode) && NoPlainFileError(own.st_mode) != 0) {
        errno = NoPlainFileError(own.st_mode);
        return -1;
    }
    const int opening = (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = -1;
    do
        fd = ::open(path.constData(), opening, mode);
    while (fd == -1 && errno == EINTR);
    if (fd == -1) {
        // A pipe nobody reads, opened for writing, or a device without its
        // driver, put there since it was looked at.
        if (errno == ENXIO)
            errno = ::stat(path.constData(), &own) == 0 && S_ISFIFO(own.st_mode) ? ESPIPE : ENODEV;
        return -1;
    }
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

QString NoPlainFileText(int error)
{
    switch (error) {
    case EISDIR: return QStringLiteral("Это папка, а не файл.");
    // A pipe or a socket is told as a device, as every writer tells it.
    case ESPIPE:
    case ENODEV: return QStringLiteral("Это устройство, а не файл.");
    default: return QString();
    }
}

QString NotPlainFileText(unsigned mode)
{
    return NoPlainFileText(NoPlainFileError(mode_t(mode)));
}

ENotPlainFile::ENotPlainFile(const QString& path, const QString& cause)
    : Exception(path + QStringLiteral(": ") + cause), m_cause(cause)
{
}

int OpenPlainFileOrRaise(const QString& path, int flags, unsigned mode)
{
    const int fd = OpenPlainFile(QFile::encodeName(path), flags, nullptr, mode_t(mode));
    if (fd == -1) {
        const QString cause = NoPlainFileText(errno);
        if (!cause.isEmpty())
            throw ENotPlainFile(path, cause);
    }
    return fd;
}
