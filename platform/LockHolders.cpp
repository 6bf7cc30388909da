/*
 * Finds the users behind a byte lock by reading the descriptor information of the other processes
 * in /proc. LockHolders builds the file's key once, and LocksByte matches it and the byte against
 * each line. Whatever cannot be opened is passed over, so an empty result does not prove that the
 * byte is free.
 */
#include "platform/LockHolders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Whether a "lock:" line of a descriptor's information names an open file
// description's lock on that byte of that file ("lock:\t1: OFDLCK ADVISORY
// READ -1 fe:00:1234 START END").
bool LocksByte(const QByteArray& line, const QByteArray& file, off_t at)
{
    if (!line.startsWith("lock:") || !line.contains("OFDLCK"))
        return false;
    const QList<QByteArray> words = line.simplified().split(' ');
    const auto it = std::find(words.begin(), words.end(), file);
    if (it == words.end() || it + 2 >= words.end())
        return false;
    bool startOk = false, endOk = false;
    const qlonglong start = (it + 1)->toLongLong(&startOk);
    // "EOF" becomes -1, a range without an upper end: "0 EOF" covers byte 5, "0 4" does not, as
    // both ends are inclusive.
    const qlonglong end = *(it + 2) == "EOF" ? -1 : (it + 2)->toLongLong(&endOk);
    return startOk && start <= at && (end == -1 || (endOk && at <= end));
}

} // namespace

std::vector<uid_t> LockHolders(int fd, off_t at)
{
    std::vector<uid_t> users;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return users;
    // The key must match the kernel's spelling: device numbers in hexadecimal with at least two
    // digits, the inode in decimal. Device 254:0 with inode 1234 gives "fe:00:1234".
    const QByteArray file = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(qulonglong(st.st_ino));
    const QString self = QString::number(::getpid());
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : processes) {
        bool number = false;
        pid.toInt(&number);
        if (!number || pid == self)
            continue;
        const QString folder = QStringLiteral("/proc/") + pid + QStringLiteral("/fdinfo");
        const QStringList descriptors = QDir(folder).entryList(QDir::Files);
        bool holds = false;
        for (const QString& d : descriptors) {
            QFile info(folder + QLatin1Char('/') + d);
            if (!info.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : info.readAll().split('\n'))
                holds = holds || LocksByte(line, file, at);
            if (holds)
                break;
        }
        // The owner of the process's folder in /proc stands for its user. A process that has ended
        // since then fails the stat and adds nobody.
        struct stat process {};
        if (holds && ::stat(QFile::encodeName(QStringLiteral("/proc/") + pid).constData(), &process) == 0 &&
            std::find(users.begin(), users.end(), process.st_uid) == users.end())
            users.push_back(process.st_uid);
    }
    return users;
}
