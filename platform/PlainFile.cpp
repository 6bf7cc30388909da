#include "platform/PlainFile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString NotPlainFileText(unsigned mode)
{
    if (S_ISREG(mode))
        return QString();
    if (S_ISDIR(mode))
        return QStringLiteral("Это папка, а не файл.");
    return QStringLiteral("Это устройство, а не файл.");
}

ENotPlainFile::ENotPlainFile(const QString& path, const QString& cause)
    : Exception(path + QStringLiteral(": ") + cause), m_cause(cause)
{
}

int OpenPlainFile(const QString& path, int flags, unsigned mode)
{
    const QByteArray name = QFile::encodeName(path);
    // Not blocked by a pipe, and a terminal never becomes ours.
    const int opening = (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = -1;
    do
        fd = ::open(name.constData(), opening, mode_t(mode));
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A folder opened for writing, a pipe nobody reads opened so, a
        // device without its driver: refused by the system, told as what
        // they are.
        if (errno == EISDIR)
            throw ENotPlainFile(path, NotPlainFileText(S_IFDIR));
        if (errno == ENXIO || errno == ENODEV)
            throw ENotPlainFile(path, NotPlainFileText(S_IFCHR));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ENotPlainFile(path, NotPlainFileText(st.st_mode));
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 ||
        ((flags & O_TRUNC) != 0 && ::ftruncate(fd, 0) != 0)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}
