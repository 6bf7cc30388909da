#include "platform/WorkFolder.h"

#include "platform/FolderSteps.h"
#include "platform/NameWalk.h"
#include "platform/PlainFile.h"
#include "platform/SystemError.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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
    std::vector<QByteArray> entries;
    EntriesAt(folder, entries);
    std::vector<std::string> names;
    for (const QByteArray& name : entries)
        names.push_back(name.toStdString());
    return names;
}

// Removes the entry of the folder, a subfolder with all it holds. Folders
// are opened without following a link; a folder without its owner's rights
// gets them on itself only (on the folder held as it is, never through a
// link), never on anything a link names.
bool RemoveTreeAt(int parent, const QByteArray& name)
{
    struct stat st {};
    if (const int looked = StateAt(parent, name, st); looked != 0)
        return looked == -ENOENT;
    if (!S_ISDIR(st.st_mode)) {
        const int removed = RemoveAt(parent, name);
        return removed == 0 || removed == -ENOENT;
    }
    const bool owned = st.st_uid == ::geteuid();
    if (owned && (st.st_mode & S_IRWXU) != S_IRWXU) {
        const int path = ::openat(parent, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat opened {};
        if (path >= 0 && ::fstat(path, &opened) == 0 && S_ISDIR(opened.st_mode) && SameFile(opened, st))
            SetRights(path, (st.st_mode & 07777) | S_IRWXU);
        if (path >= 0)
            ::close(path);
    }
    const int folder = OpenFolderAt(parent, name);
    if (folder < 0) {
        // Put in place of the folder meanwhile: whatever stands there goes.
        if (folder == -ENOTDIR || folder == -ELOOP) {
            const int removed = RemoveAt(parent, name, TRemove::Whatever);
            return removed == 0 || removed == -ENOENT;
        }
        return false;
    }
    bool removed = true;
    for (const std::string& entry : EntryNames(folder))
        removed = RemoveTreeAt(folder, QByteArray::fromStdString(entry)) && removed;
    ::close(folder);
    const int gone = RemoveAt(parent, name, TRemove::Folder);
    return (gone == 0 || gone == -ENOENT) && removed;
}

// A folder on the path (one walked, no link on the way) whose entry
// another user could replace: one in a folder others may write without the
// sticky bit, or in another user's folder; empty when there is none.
QString SwappableFolderOf(const QByteArray& path)
{
    const uid_t self = ::geteuid();
    struct stat parent {};
    if (::lstat("/", &parent) != 0)
        return QStringLiteral("/");
    QByteArray at;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty())
            continue;
        const QByteArray folder = at.isEmpty() ? QByteArray("/") : at;
        at += '/' + part;
        struct stat st {};
        if (::lstat(at.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return QFile::decodeName(at);
        const bool ownerTrusted = parent.st_uid == 0 || parent.st_uid == self;
        const bool othersWrite = (parent.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        const bool sticky = (parent.st_mode & S_ISVTX) && (st.st_uid == 0 || st.st_uid == self);
        if (!ownerTrusted || (othersWrite && !sticky))
            return QFile::decodeName(folder);
        parent = st;
    }
    return QString();
}

}  // namespace

TWorkFolder::TWorkFolder()
{
    // The temporary folder walked once and held: the work folder is made,
    // opened and looked at in it.
    const QString root = QDir::tempPath();
    TNameWalk top;
    if (!top.Walk(QFile::encodeName(root) + '/', true, TWalkUse::Write)) {
        m_error = errno == ELinkRefused ? RefusedLinkText() : SystemErrorText(errno);
        return;
    }
    const QString prefix = QStringLiteral("%1%2-%3-")
                               .arg(QLatin1String(WorkFolderPrefix))
                               .arg(qint64(::getpid()))
                               .arg(std::max<qint64>(ProcessStart(::getpid()), 0));
    QByteArray name;
    const int made = MakeOwnFolderIn(top, QFile::encodeName(prefix), m_held, name);
    if (made != 0 && name.isEmpty()) {
        m_error = SystemErrorText(-made);
        return;
    }
    const QString path = QFile::decodeName(top.FolderPath() + (top.FolderPath().endsWith('/') ? "" : "/") + name);
    int error = -made;
    const int folder = error == 0 ? OpenFolderAt(m_held.Folder(), ".") : -1;
    if (error == 0 && folder < 0)
        error = -folder;
    if (folder >= 0) {
        // The lock file is made and locked under a name of its own and only
        // then takes the lock file's name: that name never stands for a
        // lock another may take while this run lives.
        const QByteArray unready = QByteArray(WorkFolderLockName) + ".new";
        const int lock = CreateAt(folder, unready, O_RDWR, 0600);
        m_lock = lock >= 0 ? lock : -1;
        int renamed = -1;
        if (lock < 0)
            error = -lock;
        else if (!LockWholeFile(m_lock))
            error = errno;
        else if ((renamed = RenameAt(folder, unready, folder, WorkFolderLockName)) != 0)
            error = -renamed;
        ::close(folder);
    }
    QString swappable;
    if (error == 0)
        swappable = SwappableFolderOf(m_held.FolderPath());
    if (error != 0 || !swappable.isEmpty()) {
        RemoveTreeAt(top.Folder(), name);
        if (m_lock >= 0)
            ::close(m_lock);
        m_lock = -1;
        m_held = TNameWalk();
        m_error = error != 0 ? SystemErrorText(error)
                             : QStringLiteral("временная папка \"%1\" лежит в папке \"%2\", которую может подменить "
                                              "другой пользователь")
                                   .arg(path, swappable);
        return;
    }
    m_path = QFile::decodeName(m_held.FolderPath());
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

int MakeOwnFolderIn(const TNameWalk& parent, const QByteArray& prefix, TNameWalk& folder, QByteArray& name)
{
    name.clear();
    int made = -EEXIST;
    QByteArray tried;
    for (int attempt = 0; attempt < 100 && made == -EEXIST; ++attempt) {
        static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        QByteArray tail(6, 'x');
        for (char& c : tail)
            c = letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
        tried = prefix + tail;
        made = MakeFolderAt(parent.Folder(), tried, 0700);
    }
    if (made != 0)
        return made;
    name = tried;
    // The folder made, held as it is: the user's own and closed to others.
    struct stat st {};
    if (!folder.WalkFrom(parent, name + '/', true, TWalkUse::Write))
        return -errno;
    if (::fstat(folder.Folder(), &st) != 0)
        return -errno;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return -EPERM;
    return 0;
}

bool RemoveFolderTreeAt(int parent, const QByteArray& name)
{
    return RemoveTreeAt(parent, name);
}

bool TWorkFolder::MakeFolder(const QString& name, TNameWalk& folder, QString& fault) const
{
    const QByteArray entry = QFile::encodeName(name);
    const int made = MakeFolderAt(Folder(), entry, 0700);
    if (made != 0 && made != -EEXIST) {
        fault = SystemErrorText(-made);
        return false;
    }
    // One made by this run's own hand: nothing another could have put there.
    struct stat st {};
    if (!folder.WalkFrom(m_held, entry + '/', false, TWalkUse::Write) || ::fstat(folder.Folder(), &st) != 0 ||
        st.st_uid != ::geteuid()) {
        fault = SystemErrorText(errno ? errno : EPERM);
        return false;
    }
    return true;
}

int OpenMadeFile(int folder, const QByteArray& entry, struct stat* st)
{
    struct stat own {};
    const int fd = OpenPlainFileAt(folder, entry, O_RDONLY, &own);
    if (fd < 0)
        return -1;
    if (own.st_uid != ::geteuid() || own.st_nlink != 1) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    if (st)
        *st = own;
    return fd;
}

namespace {

void CopyInto(int fd, TWholeFile& file)
{
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, chunk.data(), size_t(chunk.size()), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            file.Fail(errno);
        if (n == 0)
            break;
        file.Write(QByteArray(chunk.constData(), qsizetype(n)));
        at += n;
    }
    file.Commit();
}

}  // namespace

void PlaceMadeFile(int fd, const QString& target)
{
    TWholeFile file(target);
    CopyInto(fd, file);
}

void PlaceMadeFile(int fd, const TNameWalk& place, const QString& named)
{
    TWholeFile file(place, named, true);
    CopyInto(fd, file);
}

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
    return !walk.Found() || RemoveTreeAt(walk.Folder(), walk.Entry());
}


void RemoveEndedWorkFolders(const QString& root)
{
    const QString rootPath = root.isEmpty() ? QDir::tempPath() : root;
    TNameWalk top;
    if (!top.Walk(QFile::encodeName(rootPath) + '/', true, TWalkUse::Write))
        return;
    const int rootFolder = top.Folder();
    static const QRegularExpression workName(
        QStringLiteral("^%1(\\d+)-(\\d+)-[^/]+$").arg(QRegularExpression::escape(QLatin1String(WorkFolderPrefix))));
    for (const std::string& name : EntryNames(rootFolder)) {
        const QByteArray entry = QByteArray::fromStdString(name);
        const QRegularExpressionMatch m = workName.match(QFile::decodeName(entry));
        if (!m.hasMatch())
            continue;
        struct stat st {};
        if (StateAt(rootFolder, entry, st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const int folder = OpenFolderAt(rootFolder, entry);
        if (folder < 0)
            continue;
        const int lock = OpenPlainFileAt(folder, WorkFolderLockName, O_RDWR);
        bool ended = false;
        if (lock >= 0) {
            // Held until the folder is gone: another start-up keeps it meanwhile.
            ended = LockWholeFile(lock);
        } else {
            struct stat own {};
            ended = !Alive(m.captured(1).toLongLong(), m.captured(2).toLongLong()) && ::fstat(folder, &own) == 0 &&
                    std::time(nullptr) - own.st_mtim.tv_sec >= LocklessFolderAge;
        }
        ::close(folder);
        if (ended)
            RemoveTreeAt(rootFolder, entry);
        if (lock >= 0)
            ::close(lock);
    }
}
