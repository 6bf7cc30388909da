#include "platform/MemoryLeft.h"

#include <QFile>
#include <QList>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// A small file of the system's, read whole; empty when it cannot be.
QByteArray SystemFile(const char* path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The number after a "Name:" line of /proc/meminfo, in bytes; -1 when none.
qint64 MemInfoValue(const QByteArray& info, const char* name)
{
    const qsizetype at = info.indexOf(name);
    if (at < 0)
        return -1;
    const qsizetype end = info.indexOf('\n', at);
    QByteArray value = info.mid(at + qsizetype(std::strlen(name)), end < 0 ? -1 : end - at - qsizetype(std::strlen(name)));
    value = value.trimmed();
    const bool kilobytes = value.endsWith("kB");
    if (kilobytes)
        value.chop(2);
    bool ok = false;
    const qint64 number = value.trimmed().toLongLong(&ok);
    return ok ? (kilobytes ? number * 1024 : number) : -1;
}

// A number of a control group's file; -1 for "max" or none.
qint64 GroupValue(const QByteArray& folder, const char* name)
{
    bool ok = false;
    const qint64 value = SystemFile((folder + '/' + name).constData()).trimmed().toLongLong(&ok);
    return ok ? value : -1;
}

}  // namespace

qint64 MemoryLeft()
{
    qint64 left = std::numeric_limits<qint64>::max();
    const auto atMost = [&left](qint64 value) { left = std::min(left, std::max<qint64>(value, 0)); };
    // What the machine can give.
    const QByteArray info = SystemFile("/proc/meminfo");
    if (const qint64 available = MemInfoValue(info, "MemAvailable:"); available >= 0)
        atMost(available + std::max<qint64>(MemInfoValue(info, "SwapFree:"), 0));
    // What the process may still take: a malloc past its bounds fails.
    const QList<QByteArray> statm = SystemFile("/proc/self/statm").split(' ');
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    const auto bound = [&](int resource, int field) {
        rlimit limit{};
        if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && statm.size() > field)
            atMost(qint64(std::min<rlim_t>(limit.rlim_cur, rlim_t(std::numeric_limits<qint64>::max()))) -
                   statm[field].toLongLong() * page);
    };
    bound(RLIMIT_AS, 0);    // the whole address space
    bound(RLIMIT_DATA, 5);  // data and stack
    // The control group's bound (a container's, a service's).
    for (const QByteArray& line : SystemFile("/proc/self/cgroup").split('\n'))
        if (line.startsWith("0::")) {
            const QByteArray folder = "/sys/fs/cgroup" + line.mid(3).trimmed();
            const qint64 max = GroupValue(folder, "memory.max");
            const qint64 current = GroupValue(folder, "memory.current");
            if (max >= 0 && current >= 0)
                atMost(max - current);
        }
    return left;
}
