#include "platform/WorkFolder.h"

#include "platform/FolderSteps.h"
#include "platform/NameWalk.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A folder without a lock file is left this long after its last change:
// it may be a folder made this moment whose lock is not yet in place.
constexpr time_t LocklessFolderAge = 24 * 60 * 60;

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

// A write lock on the whole file, held by this open file (not the process):
// taken without waiting; false when another holds it.
bool LockWholeFile(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

std::vector<std::string> EntryNames(int folder)
{
    std::vector<std::string> names;
    for (const QByteArray& name : EntriesOf(folder))
        names.push_back(name.toStdString());
    return names;
}

// Removes the entry of the folder, a subfolder with all it holds. Folders
// are opened without following a link; a folder without its owner's rights
// gets them on itself only (on the folder opened so, or by a change that
// refuses a link), never on anything a link names.
bool RemoveEntryAt(int parent, const char* name)
{
    struct stat st {};
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return RemoveAt(parent, name) == 0 || errno == ENOENT;
    constexpr int openFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    const bool owned = st.st_uid == ::geteuid();
    if (owned && (st.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmodat(parent, name, (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
    const int folder = ::openat(parent, name, openFlags);
    if (folder < 0) {
        // Put in place of the folder meanwhile: whatever stands there goes.
        if (errno == ENOTDIR || errno == ELOOP)
            return RemoveAt(parent, name) == 0 || errno == ENOENT;
        return false;
    }
    bool removed = true;
    for (const std::string& entry : EntryNames(folder))
        removed = RemoveEntryAt(folder, entry.c_str()) && removed;
    ::close(folder);
    return (RemoveAt(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT) && removed;
}

}  // namespace

TWorkFolder::TWorkFolder()
{
    QByteArray name = QFile::encodeName(QDir(QDir::tempPath())
                                            .filePath(QStringLiteral("%1%2-%3-XXXXXX")
                                                          .arg(QLatin1String(WorkFolderPrefix))
                                                          .arg(qint64(::getpid()))
                                                          .arg(std::max<qint64>(ProcessStart(::getpid()), 0))));
    if (!::mkdtemp(name.data())) {
        m_error = SystemErrorText(errno);
        return;
    }
    const QString made = QFile::decodeName(name);
    int error = 0;
    const int folder = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        error = errno;
    } else {
        // The lock file is made and locked under a name of its own and only
        // then takes the lock file's name: that name never stands for a
        // lock another may take while this run lives.
        const QByteArray unready = QByteArray(WorkFolderLockName) + ".new";
        m_lock = CreateAt(folder, unready, O_RDWR, 0600);
        if (m_lock < 0 || !LockWholeFile(m_lock) || RenameAt(folder, unready, folder, WorkFolderLockName) != 0)
            error = errno;
        ::close(folder);
    }
    if (error) {
        RemoveFolderTree(made);
        if (m_lock >= 0)
            ::close(m_lock);
        m_lock = -1;
        m_error = SystemErrorText(error);
        return;
    }
    m_path = made;
}

TWorkFolder::~TWorkFolder()
{
    // Removed under the lock: a start-up of another run keeps the folder
    // until it is gone. Best effort: it may run while a fault (memory
    // running out) unwinds, and raises nothing; what stays goes at a later
    // start-up.
    try {
        if (!m_path.isEmpty())
            RemoveFolderTree(m_path);
    } catch (...) {
    }
    if (m_lock >= 0)
        ::close(m_lock);
}

QString TWorkFolder::filePath(const QString& name) const { return QDir(m_path).filePath(name); }

bool RemoveFolderTree(const QString& path)
{
    if (path.trimmed().isEmpty())
        return false;
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        QDir(info.absoluteFilePath()).isRoot())
        return false;
    // The folder that holds it walked once, links judged as for a write,
    // and everything removed from there.
    TNameWalk walk;
    if (!walk.Walk(QFile::encodeName(info.absoluteFilePath()), false, TWalkUse::Write))
        return false;
    return !walk.Found() || RemoveEntryAt(walk.Folder(), walk.Entry().constData());
}


void RemoveEndedWorkFolders(const QString& root)
{
    const QString rootPath = root.isEmpty() ? QDir::tempPath() : root;
    const int rootFolder = ::open(QFile::encodeName(rootPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFolder < 0)
        return;
    static const QRegularExpression workName(
        QStringLiteral("^%1(\\d+)-(\\d+)-[^/]+$").arg(QRegularExpression::escape(QLatin1String(WorkFolderPrefix))));
    for (const std::string& entry : EntryNames(rootFolder)) {
        const QRegularExpressionMatch m = workName.match(QFile::decodeName(entry.c_str()));
        if (!m.hasMatch())
            continue;
        struct stat st {};
        if (::fstatat(rootFolder, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        const int folder = ::openat(rootFolder, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0)
            continue;
        const int lock =
            ::openat(folder, WorkFolderLockName, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        struct stat lockStat {};
        const bool lockFile = lock >= 0 && ::fstat(lock, &lockStat) == 0 && S_ISREG(lockStat.st_mode);
        bool ended = false;
        if (lockFile) {
            // Held until the folder is gone: another start-up keeps it meanwhile.
            ended = LockWholeFile(lock);
        } else {
            struct stat own {};
            ended = !Alive(m.captured(1).toLongLong(), m.captured(2).toLongLong()) && ::fstat(folder, &own) == 0 &&
                    std::time(nullptr) - own.st_mtim.tv_sec >= LocklessFolderAge;
        }
        ::close(folder);
        if (ended)
            RemoveEntryAt(rootFolder, entry.c_str());
        if (lock >= 0)
            ::close(lock);
    }
    ::close(rootFolder);
}
