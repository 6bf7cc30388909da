#include "platform/PlainFile.h"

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

int OpenPlainFile(const QByteArray& path, int flags, struct stat* st)
{
    // Looked at first, so that a device is not even opened (opening some
    // does something); then what was opened is looked at again.
    struct stat own {};
    const bool named = (flags & O_NOFOLLOW ? ::lstat(path.constData(), &own) : ::stat(path.constData(), &own)) == 0;
    if (named && !S_ISLNK(own.st_mode) && NoPlainFileError(own.st_mode) != 0) {
        errno = NoPlainFileError(own.st_mode);
        return -1;
    }
    const int fd = ::open(path.constData(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd == -1)
        return -1;
    int error = ::fstat(fd, &own) == 0 ? NoPlainFileError(own.st_mode) : errno;
    if (error == 0 && !(flags & O_NONBLOCK) && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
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
    case ESPIPE: return QStringLiteral("Это канал, а не файл.");
    case ENODEV: return QStringLiteral("Это устройство, а не файл.");
    default: return QString();
    }
}
