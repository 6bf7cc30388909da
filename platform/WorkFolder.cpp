#include "platform/WorkFolder.h"

#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process's start in clock ticks after boot (field 22 of its stat
// line); 0 when it cannot be read, -1 when there is no such process.
qint64 ProcessStart(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QFile::exists(QStringLiteral("/proc/self/stat")) ? -1 : 0;
    const QByteArray line = stat.readAll();
    // The command name may hold blanks and brackets: the fields after it
    // begin behind the last one, with the third field.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
    return fields.size() > 19 ? fields[19].toLongLong() : 0;
}

bool Alive(qint64 pid, qint64 start)
{
    if (pid <= 0)
        return false;
    const qint64 now = ProcessStart(pid);
    if (now < 0)
        return false;
    // Without a start time to compare, any process of the id counts.
    if (start == 0 || now == 0)
        return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
    return now == start;
}

}  // namespace

TWorkFolder::TWorkFolder()
    : QTemporaryDir(QDir(QDir::tempPath())
                        .filePath(QStringLiteral("%1%2-%3-XXXXXX")
                                      .arg(QLatin1String(WorkFolderPrefix))
                                      .arg(qint64(::getpid()))
                                      .arg(std::max<qint64>(ProcessStart(::getpid()), 0))))
{
}

QString TWorkFolder::FaultText() const
{
    return QtFaultText(errorString(), 0, QStringLiteral("папка не создаётся"));
}

void RemoveEndedWorkFolders(const QString& root)
{
    const QDir folder(root.isEmpty() ? QDir::tempPath() : root);
    static const QRegularExpression name(QStringLiteral("^%1(\\d+)-(\\d+)-[^/]+$").arg(QLatin1String(WorkFolderPrefix)));
    const QStringList found = folder.entryList({QLatin1String(WorkFolderPrefix) + u'*'},
                                               QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& entry : found) {
        const QRegularExpressionMatch m = name.match(entry);
        if (!m.hasMatch())
            continue;
        const QString path = folder.filePath(entry);
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (Alive(m.captured(1).toLongLong(), m.captured(2).toLongLong()))
            continue;
        QDir(path).removeRecursively();
    }
}
