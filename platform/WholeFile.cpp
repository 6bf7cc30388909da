#include "platform/WholeFile.h"

#include "platform/FolderSteps.h"
#include "platform/PlainFile.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

TFileId IdOf(const struct stat& st)
{
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

TFileId IdOfDescriptor(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? IdOf(st) : TFileId();
}

// The rights of the plain file a path names, a link followed; -1 when
// there is none.
int PlainFileRights(const QString& path)
{
    TNameWalk walk;
    if (!walk.Walk(QFile::encodeName(path), true) || !walk.Found() || !S_ISREG(walk.State().st_mode))
        return -1;
    return int(walk.State().st_mode & 0777);
}

// A fresh name beside the entry: "<entry>.<8 hex digits>".
QByteArray FreshName(const QByteArray& entry)
{
    return entry + QStringLiteral(".%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0')).toLatin1();
}

}  // namespace

int RemoveWorkEntryAt(int folder, const QByteArray& entry)
{
    return RemoveEntryAt(folder, entry);
}

TFileId FileIdAt(int folder, const QByteArray& entry)
{
    struct stat st {};
    return ::fstatat(folder, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? IdOf(st) : TFileId();
}

namespace {

int ClearEntry(int folder, const QByteArray& entry)
{
    return RemoveWorkEntryAt(folder, entry);
}

// The target walked to the entry the file goes under, every link on the
// way judged; refused before anything is written.
TNameWalk WalkTarget(const QString& path)
{
    if (path.isEmpty())
        throw Exception(QStringLiteral("Не указано имя файла для записи."));
    TNameWalk walk;
    QString cause;
    if (path.endsWith(QLatin1Char('/')))
        cause = FileWriteFaultText(ENOENT);
    else if (!walk.Walk(QFile::encodeName(path), true, TWalkUse::Write))
        cause = FileWriteFaultText(errno);
    else if (walk.Found() && !S_ISREG(walk.State().st_mode))
        cause = NotPlainFileText(walk.State().st_mode);
    else if (walk.Found() && ::faccessat(walk.Folder(), walk.Entry().constData(), W_OK, walk.SystemLink() ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        cause = QStringLiteral("Нет права на запись в этот файл.");
    if (!cause.isEmpty())
        throw EFileWrite(path, cause);
    return walk;
}

}  // namespace

bool NamelessWorkFiles = true;

TFileId FileIdOf(const QString& path, bool followLink)
{
    TNameWalk walk;
    return walk.Walk(QFile::encodeName(path), followLink) && walk.Found() ? IdOf(walk.State()) : TFileId();
}

QString SwappedFileText()
{
    return QStringLiteral("Во время записи файл был подменён: под его именем лежит другой файл.");
}

QString FileWriteFaultText(int error)
{
    if (const QString noPlainFile = NoPlainFileText(error); !noPlainFile.isEmpty())
        return noPlainFile;
    switch (error) {
    case ELinkRefused: return RefusedLinkText();
    case ENOSPC:
    case EDQUOT: return QStringLiteral("Нет места на диске.");
    case EFBIG: return QStringLiteral("Файл слишком велик.");
    case EACCES:
    case EPERM: return QStringLiteral("Нет права на запись в эту папку.");
    case EROFS: return QStringLiteral("Диск доступен только для чтения.");
    case ENOENT: return QStringLiteral("Папка не найдена.");
    case ENOTDIR: return QStringLiteral("Часть пути не является папкой.");
    default: {
        const QString text = SystemErrorText(error);
        return text.isEmpty() ? QStringLiteral("Ошибка записи.") : text + QLatin1Char('.');
    }
    }
}

int LikelyWriteError(const QString& folder)
{
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) == 0 && disk.f_bavail == 0)
        return ENOSPC;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return EFBIG;
    return 0;
}

QString FileWriteFailedText(const QString& path, const QString& cause)
{
    return QStringLiteral("Не удалось записать файл \"%1\":\n%2").arg(Native(path), cause);
}

EFileWrite::EFileWrite(const QString& path, const QString& cause, int error)
    : Exception(FileWriteFailedText(path, cause)), m_cause(cause), m_error(error)
{
}

void CheckPlainFileTarget(const QString& path)
{
    WalkTarget(path);
}

int RemoveWorkEntry(const QString& path)
{
    // The last step of the name is never followed.
    TNameWalk walk;
    if (!walk.Walk(QFile::encodeName(path), false, TWalkUse::Write))
        return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    return walk.Found() ? ClearEntry(walk.Folder(), walk.Entry()) : 0;
}

QString WorkEntryFaultText(const QString& path, int error)
{
    const QString name = Native(path);
    if (error == ENOTEMPTY)
        return QStringLiteral("Под рабочим именем \"%1\" лежит папка с файлами.").arg(name);
    if (error == EPERM || error == EACCES)
        return QStringLiteral("Под рабочим именем \"%1\" лежит чужой файл или ссылка, удалить их нет права.")
            .arg(name);
    return QStringLiteral("Не удалось освободить рабочее имя \"%1\": %2").arg(name, FileWriteFaultText(error));
}

void ClearWorkName(const QString& path, const QString& named)
{
    const int error = RemoveWorkEntry(path);
    if (error != 0)
        throw EFileWrite(named, WorkEntryFaultText(path, error));
}

TWholeFile::TWholeFile(const QString& path) : m_path(path), m_named(path), m_replace(true)
{
    m_place = WalkTarget(path);
    const struct stat& target = m_place.State();
    OpenWork(m_place.Found() && S_ISREG(target.st_mode) ? int(target.st_mode & 0777) : -1);
}

TWholeFile::TWholeFile(const QString& path, const QString& named) : m_path(path), m_named(named)
{
    // The work name itself is never followed: whatever stands there goes at Commit.
    if (!m_place.Walk(QFile::encodeName(path), false, TWalkUse::Write))
        Fail(errno);
    OpenWork(PlainFileRights(m_named));
}

TWholeFile::TWholeFile(const TNameWalk& place, const QString& named, bool replace)
    : m_named(named), m_replace(replace)
{
    if (!m_place.Beside(place, place.Entry()))
        Fail(errno);
    m_path = QFile::decodeName(m_place.Path());
    const struct stat& target = m_place.State();
    if (replace && m_place.Found() && !S_ISREG(target.st_mode) && !S_ISLNK(target.st_mode))
        Fail(NotPlainFileText(target.st_mode));
    OpenWork(replace ? (m_place.Found() && S_ISREG(target.st_mode) ? int(target.st_mode & 0777) : -1)
                     : PlainFileRights(m_named));
}

TWholeFile::~TWholeFile()
{
    // Best effort: a destructor may run while a fault (memory running out)
    // unwinds, and must raise nothing.
    try {
        DropWork();
    } catch (...) {
    }
}

void TWholeFile::OpenWork(int rights)
{
    // Made new in the held folder: nothing standing under the name is
    // opened, and the file has no name until it is whole. Never more open
    // to others than the file it becomes; its owner writes it meanwhile
    // (libraries open it again by name).
    const int folder = m_place.Folder();
    const mode_t mode = rights < 0 ? 0666 : mode_t(rights) | 0600;
    errno = EOPNOTSUPP;  // where nameless files are not wanted, as where they cannot be made
    int fd = NamelessWorkFiles ? CreateAt(folder, ".", O_TMPFILE | O_RDWR, mode) : -1;
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            const QByteArray name = FreshName(m_place.Entry());
            fd = CreateAt(folder, name, O_RDWR, mode);
            if (fd < 0) {
                if (errno != EEXIST)
                    break;
                continue;
            }
            // Held while it lives: a finish removes it only once its writer
            // is gone. A finish that took it before the lock removes it, and
            // a fresh name is taken. (A file system without such locks
            // leaves it unheld.)
            struct stat own {}, named {};
            const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            if (taken || ::fstat(fd, &own) != 0 || ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                own.st_ino != named.st_ino || own.st_dev != named.st_dev) {
                ::close(fd);
                fd = -1;
                errno = EEXIST;
                continue;
            }
            m_workTemp = name;
        }
    }
    if (fd < 0)
        Fail(errno);
    m_id = IdOfDescriptor(fd);
    m_work = std::make_unique<QFile>();
    if (!m_work->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        Fail(SystemErrorOfText(m_work->errorString()));
    }
}

void TWholeFile::KeepRights()
{
    // The rights and the group of the file it replaces (a table shared by a
    // group stays so, a private one private), as they are now: the group's
    // rights never go to another group.
    struct stat target {}, own {};
    const int fd = m_work->handle();
    if (m_replace) {
        if (::fstatat(m_place.Folder(), m_place.Entry().constData(), &target, AT_SYMLINK_NOFOLLOW) != 0)
            return;
    } else {
        TNameWalk named;
        if (!named.Walk(QFile::encodeName(m_named), true) || !named.Found())
            return;
        target = named.State();
    }
    if (!S_ISREG(target.st_mode))
        return;
    // Another user's file lends its rights only as far as the user's mask
    // lets: a file of his open to all never opens the user's new one.
    mode_t rights = target.st_mode & 0777;
    if (target.st_uid != ::geteuid())
        rights &= ~UserMask();
    if (::fstat(fd, &own) == 0 && own.st_gid != target.st_gid && ::fchown(fd, uid_t(-1), target.st_gid) != 0)
        rights &= ~mode_t(0070);
    RightsOf(fd, rights);
}

void TWholeFile::ReplaceTarget()
{
    // A nameless file gets a fresh name first, linked by its descriptor;
    // then it is renamed over the entry in one step, whatever stands there
    // (a link replaced, never written through).
    const int folder = m_place.Folder();
    for (int attempt = 0; m_workTemp.isEmpty(); ++attempt) {
        const QByteArray name = FreshName(m_place.Entry());
        if (LinkFileAt(m_work->handle(), folder, name) == 0)
            m_workTemp = name;
        else if (errno != EEXIST || attempt == 100)
            Fail(errno);
    }
    if (RenameAt(folder, m_workTemp, folder, m_place.Entry()) != 0) {
        const int error = errno;
        struct stat there {}, held {};
        // A sticky folder keeps another user's file under the name from
        // anyone but him: that is the cause, not the folder's rights.
        if ((error == EPERM || error == EACCES) && ::fstat(folder, &held) == 0 && (held.st_mode & S_ISVTX) &&
            ::fstatat(folder, m_place.Entry().constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            there.st_uid != ::geteuid() && held.st_uid != ::geteuid())
            Fail(QStringLiteral("Под этим именем лежит %1 пользователя %2, а в папке с битом sticky заменить чужой "
                                "файл может только его владелец.")
                     .arg(S_ISLNK(there.st_mode) ? QStringLiteral("ссылка") : QStringLiteral("файл"),
                          UserNameOf(there.st_uid)));
        Fail(error);
    }
    m_workTemp.clear();
    struct stat placed {};
    if (::fstatat(folder, m_place.Entry().constData(), &placed, AT_SYMLINK_NOFOLLOW) != 0 || IdOf(placed) != m_id)
        Fail(SwappedFileText());
}

void TWholeFile::PlaceWork()
{
    const int folder = m_place.Folder();
    const QByteArray target = m_place.Entry();
    // The file is linked by its descriptor, never by a name that may
    // meanwhile hold another's: the work name gets this very file. Where
    // the file system makes no links, the fresh name goes in place instead,
    // and the work name is looked at once it is done.
    bool linked = true;
    // Another entry may be put under the name between its removal and the
    // link: it is removed again, never written through.
    for (int attempt = 0;; ++attempt) {
        if (const int error = ClearEntry(folder, target); error != 0)
            Fail(WorkEntryFaultText(m_path, error));
        int placed = linked ? LinkFileAt(m_work->handle(), folder, target) : RenameAt(folder, m_workTemp, folder, target);
        if (placed != 0 && linked && errno != EEXIST && !m_workTemp.isEmpty()) {
            linked = false;
            placed = RenameAt(folder, m_workTemp, folder, target);
        }
        if (placed == 0)
            break;
        if (errno != EEXIST || attempt == 3)
            Fail(errno);
    }
    struct stat st {};
    if (!linked && (::fstatat(folder, target.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || IdOf(st) != m_id)) {
        // Whatever the fresh name held went under the work name: it goes.
        m_workTemp.clear();
        ClearEntry(folder, target);
        Fail(SwappedFileText());
    }
    if (!m_workTemp.isEmpty() && linked)
        RemoveAt(folder, m_workTemp);
    m_workTemp.clear();
}

void TWholeFile::DropWork()
{
    m_work.reset();
    if (!m_workTemp.isEmpty() && m_place.Folder() >= 0)
        RemoveAt(m_place.Folder(), m_workTemp);
    m_workTemp.clear();
}

QFileDevice& TWholeFile::File() const
{
    return *m_work;
}

QIODevice& TWholeFile::Device()
{
    return File();
}

int TWholeFile::HoldFile() const
{
    return ::fcntl(File().handle(), F_DUPFD_CLOEXEC, 0);
}

QString TWholeFile::LibraryPath() const
{
    return QStringLiteral("/proc/self/fd/%1").arg(File().handle());
}

void TWholeFile::Write(const QByteArray& bytes)
{
    m_buffer += bytes;
    if (m_buffer.size() >= 1 << 16)
        Flush();
}

void TWholeFile::Flush()
{
    errno = 0;
    if (!m_buffer.isEmpty() && File().write(m_buffer) != m_buffer.size())
        Fail(errno ? errno : SystemErrorOfText(File().errorString()));
    m_buffer.clear();
}

void TWholeFile::Commit()
{
    Flush();
    if (File().error() != QFileDevice::NoError)
        FailWithDevice();
    if (::fsync(m_work->handle()) != 0 && errno != EINVAL)
        Fail(errno);
    KeepRights();
    if (m_replace)
        ReplaceTarget();
    else
        PlaceWork();
    m_work.reset();
    SyncFolderAt(m_place.Folder());
}

void TWholeFile::FailWithDevice()
{
    Fail(File().error() == QFileDevice::ResourceError ? ENOSPC : SystemErrorOfText(File().errorString()));
}

void TWholeFile::Fail(int error)
{
    m_error = error;
    // A cause Qt names only in its own words: ours for the user, Qt's to the log.
    const QFileDevice* file = m_work.get();
    if (error == 0 && file && !file->errorString().isEmpty())
        Fail(DeviceFaultText(*file, 0, QStringLiteral("Ошибка записи")) + QLatin1Char('.'));
    Fail(FileWriteFaultText(error));
}

void TWholeFile::Fail(const QString& cause)
{
    DropWork();
    throw EFileWrite(m_named, cause, m_error);
}

void WriteFileWhole(const QString& path, const QByteArray& bytes)
{
    TWholeFile file(path);
    file.Write(bytes);
    file.Commit();
}

void WriteWorkFile(const QString& path, const QByteArray& bytes, unsigned rights)
{
    ClearWorkName(path, path);
    const int fd = CreateNewFile(QFile::encodeName(path), O_WRONLY, mode_t(rights & 0777));
    if (fd < 0)
        throw EFileWrite(path, FileWriteFaultText(errno));
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        RemoveWorkEntry(path);
        throw EFileWrite(path, FileWriteFaultText(SystemErrorOfText(file.errorString())));
    }
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const int error = errno ? errno : SystemErrorOfText(file.errorString());
        file.close();
        RemoveWorkEntry(path);
        throw EFileWrite(path, FileWriteFaultText(error));
    }
    file.close();
}

void WriteFileWholeBy(const QString& path, const std::function<void(TWholeFile& file)>& write)
{
    TWholeFile file(path);
    write(file);
    file.Commit();
}

bool IsWorkTempOf(const QString& name, const QString& workName)
{
    if (name.size() != workName.size() + 9 || !name.startsWith(workName) || name.at(workName.size()) != u'.')
        return false;
    return std::all_of(name.begin() + workName.size() + 1, name.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

int RemoveEndedWorkTemp(const QString& path)
{
    TNameWalk walk;
    if (!walk.Walk(QFile::encodeName(path), false, TWalkUse::Write))
        return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    return RemoveEndedWorkTempAt(walk.Folder(), walk.Entry());
}

int RemoveEndedWorkTempAt(int folder, const QByteArray& entry)
{
    struct stat st {};
    if (::fstatat(folder, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    if (!S_ISREG(st.st_mode))
        return ClearEntry(folder, entry);
    // Opened as it stands: no link followed, no wait on a pipe. A file this
    // user may not open stays: whether its writer lives cannot be told.
    const int fd = OpenPlainFileAt(folder, entry, O_RDONLY);
    if (fd < 0) {
        if (errno == ELOOP || !NoPlainFileText(errno).isEmpty())
            return ClearEntry(folder, entry);  // put there since it was looked at
        return errno == ENOENT ? 0 : errno;
    }
    int error = 0;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        error = ClearEntry(folder, entry);
    ::close(fd);
    return error;
}
