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

// The start of a fresh name: hidden, and no name a user gives his files.
constexpr char FreshPrefix[] = ".~";

// A fresh name beside the entry: ".~<entry>.<8 hex digits>".
QByteArray FreshName(const QByteArray& entry)
{
    return FreshPrefix + entry +
           QStringLiteral(".%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0')).toLatin1();
}

// A folder step's answer (0 or -errno) as a cause: 0 or the error number.
int Cause(int result)
{
    return result < 0 ? -result : 0;
}

bool OwnEntry(const struct stat& st)
{
    return st.st_uid == ::geteuid();
}

}  // namespace

int RemoveWorkEntryAt(int folder, const QByteArray& entry, struct stat* other)
{
    struct stat st {};
    if (const int looked = StateAt(folder, entry, st); looked != 0)
        return looked == -ENOENT || looked == -ENOTDIR ? 0 : -looked;
    if (!OwnEntry(st)) {
        // Another user's: never removed, whatever it is.
        if (other)
            *other = st;
        return EEXIST;
    }
    const int removed = RemoveAt(folder, entry, TRemove::Whatever, &st);
    return removed == -ENOENT ? 0 : removed == -ESTALE ? EEXIST : Cause(removed);
}

TFileId FileIdAt(int folder, const QByteArray& entry)
{
    struct stat st {};
    return StateAt(folder, entry, st) == 0 ? IdOf(st) : TFileId();
}

QString OthersEntryText(const QString& path, const struct stat& st)
{
    QString what = QStringLiteral("файл");
    if (S_ISLNK(st.st_mode))
        what = QStringLiteral("ссылка");
    else if (S_ISDIR(st.st_mode))
        what = QStringLiteral("папка");
    else if (!S_ISREG(st.st_mode))
        what = S_ISFIFO(st.st_mode) ? QStringLiteral("канал") : QStringLiteral("устройство");
    return QStringLiteral("Под рабочим именем \"%1\" лежит %2 пользователя %3; чужое программа не удаляет.")
        .arg(Native(path), what, UserNameOf(st.st_uid));
}

namespace {

int ClearEntry(int folder, const QByteArray& entry)
{
    return RemoveWorkEntryAt(folder, entry);
}

// The user's own copies a killed writer of the entry left under fresh
// names go: a plain file of his whose writer is gone.
void RemoveEndedCopies(int folder, const QByteArray& entry)
{
    std::vector<QByteArray> names;
    if (EntriesAt(folder, names) != 0)
        return;
    const QString work = QFile::decodeName(entry);
    for (const QByteArray& name : names)
        if (name.startsWith(FreshPrefix) && IsWorkTempOf(QFile::decodeName(name), work))
            RemoveEndedWorkTempAt(folder, name);
}

// The target walked to the entry the file goes under, every link on the
// way judged; refused before anything is written.
// Why a target walked to (or not) may not be written; empty when it may.
QString TargetFault(const TNameWalk& walk, bool walked)
{
    if (!walked)
        return FileWriteFaultText(errno);
    if (walk.Found() && !S_ISREG(walk.State().st_mode))
        return NotPlainFileText(walk.State().st_mode);
    if (walk.Found() && ::faccessat(walk.Folder(), walk.Entry().constData(), W_OK,
                                    walk.SystemLink() ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return QStringLiteral("Нет права на запись в этот файл.");
    return QString();
}

// The target walked to the entry the file goes under, every link on the
// way judged; refused before anything is written.
TNameWalk WalkTarget(const QString& path)
{
    if (path.isEmpty())
        throw Exception(QStringLiteral("Не указано имя файла для записи."));
    TNameWalk walk;
    const QString cause = path.endsWith(QLatin1Char('/'))
                              ? FileWriteFaultText(ENOENT)
                              : TargetFault(walk, walk.Walk(QFile::encodeName(path), true, TWalkUse::Write));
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

TNameWalk WalkToWrite(const QString& path)
{
    return WalkTarget(path);
}

TNameWalk WalkToWriteFrom(const TNameWalk& folder, const QByteArray& entry, const QString& path)
{
    TNameWalk walk;
    const QString cause = TargetFault(walk, walk.WalkFrom(folder, entry, true, TWalkUse::Write));
    if (!cause.isEmpty())
        throw EFileWrite(path, cause);
    return walk;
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

TWholeFile::TWholeFile(const QString& path) : m_path(path), m_named(path), m_replace(true)
{
    m_place = WalkTarget(path);
    m_namedEntry = m_place.Entry();
    const struct stat& target = m_place.State();
    RemoveEndedCopies(m_place.Folder(), m_place.Entry());
    OpenWork(m_place.Found() && S_ISREG(target.st_mode) ? int(target.st_mode & 0777) : -1);
}

TWholeFile::TWholeFile(const QString& path, const QString& named) : m_path(path), m_named(named)
{
    // The work name itself is never followed: the user's own entry there
    // goes at Commit, another's stays.
    if (!m_place.Walk(QFile::encodeName(path), false, TWalkUse::Write))
        Fail(errno);
    if (QFileInfo(named).absoluteFilePath() == QFileInfo(path).absoluteFilePath())
        m_namedEntry = m_place.Entry();
    RemoveEndedCopies(m_place.Folder(), m_place.Entry());
    OpenWork(NamedRights());
}

TWholeFile::TWholeFile(const TNameWalk& place, const QString& named, bool replace)
    : m_named(named), m_replace(replace)
{
    if (!m_place.Beside(place, place.Entry()))
        Fail(errno);
    m_path = QFile::decodeName(m_place.Path());
    // The file it is to become stands in the same folder.
    m_namedEntry = replace ? m_place.Entry() : QFile::encodeName(QFileInfo(named).fileName());
    const struct stat& target = m_place.State();
    if (replace && m_place.Found() && !S_ISREG(target.st_mode) && !S_ISLNK(target.st_mode))
        Fail(NotPlainFileText(target.st_mode));
    RemoveEndedCopies(m_place.Folder(), m_place.Entry());
    OpenWork(replace ? (m_place.Found() && S_ISREG(target.st_mode) ? int(target.st_mode & 0777) : -1)
                     : NamedRights());
}

bool TWholeFile::WalkToNamed(TNameWalk& named) const
{
    // The file it becomes, its links followed by the rule: from the held
    // folder when it stands there, else by its own name.
    if (!m_namedEntry.isEmpty())
        return named.WalkFrom(m_place, m_namedEntry, true) && named.Found();
    return named.Walk(QFile::encodeName(m_named), true) && named.Found();
}

int TWholeFile::NamedRights() const
{
    TNameWalk named;
    if (!WalkToNamed(named) || !S_ISREG(named.State().st_mode))
        return -1;
    return int(named.State().st_mode & 0777);
}

void TWholeFile::OtherWorkNames(std::function<QByteArray(int n)> name)
{
    m_otherName = std::move(name);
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
    int fd = NamelessWorkFiles ? CreateAt(folder, ".", O_TMPFILE | O_RDWR, mode) : -EOPNOTSUPP;
    if (fd >= 0) {
        // Held while it lives, once it takes a fresh name too: a later
        // write removes it only once its writer is gone.
        ::flock(fd, LOCK_EX | LOCK_NB);
    } else if (fd == -EOPNOTSUPP || fd == -EISDIR || fd == -EINVAL) {
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            const QByteArray name = FreshName(m_place.Entry());
            fd = CreateAt(folder, name, O_RDWR, mode);
            if (fd < 0) {
                if (fd != -EEXIST)
                    break;
                continue;
            }
            // Held while it lives: a finish removes it only once its writer
            // is gone. A finish that took it before the lock removes it, and
            // a fresh name is taken. (A file system without such locks
            // leaves it unheld.)
            struct stat own {}, named {};
            const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            if (taken || ::fstat(fd, &own) != 0 || StateAt(folder, name, named) != 0 || !SameFile(own, named)) {
                ::close(fd);
                fd = -EEXIST;
                continue;
            }
            m_workTemp = name;
        }
    }
    if (fd < 0)
        Fail(-fd);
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
        if (StateAt(m_place.Folder(), m_place.Entry(), target) != 0)
            return;
    } else {
        TNameWalk named;
        if (!WalkToNamed(named))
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
    if (::fstat(fd, &own) == 0 && own.st_gid != target.st_gid && SetGroup(fd, target.st_gid) != 0)
        rights &= ~mode_t(0070);
    SetRights(fd, rights);
}

void TWholeFile::ReplaceTarget()
{
    // A nameless file gets a fresh name first, linked by its descriptor;
    // then it is renamed over the entry in one step, whatever stands there
    // (a link replaced, never written through).
    const int folder = m_place.Folder();
    for (int attempt = 0; m_workTemp.isEmpty(); ++attempt) {
        const QByteArray name = FreshName(m_place.Entry());
        if (const int linked = LinkAt(m_work->handle(), folder, name); linked == 0)
            m_workTemp = name;
        else if (linked != -EEXIST || attempt == 100)
            Fail(-linked);
    }
    if (const int renamed = RenameAt(folder, m_workTemp, folder, m_place.Entry()); renamed != 0) {
        const int error = -renamed;
        struct stat there {}, held {};
        // A sticky folder keeps another user's file under the name from
        // anyone but him: that is the cause, not the folder's rights.
        if ((error == EPERM || error == EACCES) && ::fstat(folder, &held) == 0 && (held.st_mode & S_ISVTX) &&
            StateAt(folder, m_place.Entry(), there) == 0 && there.st_uid != ::geteuid() && held.st_uid != ::geteuid())
            Fail(QStringLiteral("Под этим именем лежит %1 пользователя %2, а в папке с битом sticky заменить чужой "
                                "файл может только его владелец.")
                     .arg(S_ISLNK(there.st_mode) ? QStringLiteral("ссылка") : QStringLiteral("файл"),
                          UserNameOf(there.st_uid)));
        Fail(error);
    }
    m_workTemp.clear();
    if (FileIdAt(folder, m_place.Entry()) != m_id)
        Fail(SwappedFileText());
}

void TWholeFile::PlaceWork()
{
    // The file is linked by its descriptor, never by a name that may
    // meanwhile hold another's: the work name gets this very file. Where
    // the file system makes no links, the fresh name goes in place instead,
    // and the work name is looked at once it is done. Nothing standing
    // under the name is replaced: the user's own entry there goes first (a
    // link itself, never what it names), another user's stays, and the
    // file takes another name where the writer has one, else the write
    // fails naming whose it is.
    bool linked = true;
    for (int attempt = 0, other = 0;; ++attempt) {
        const int folder = m_place.Folder();
        const QByteArray target = m_place.Entry();
        int placed = linked ? LinkAt(m_work->handle(), folder, target)
                            : RenameAt(folder, m_workTemp, folder, target, RENAME_NOREPLACE);
        if (placed != 0 && placed != -EEXIST && linked && !m_workTemp.isEmpty()) {
            linked = false;
            placed = RenameAt(folder, m_workTemp, folder, target, RENAME_NOREPLACE);
        }
        if (placed == 0)
            break;
        if (placed != -EEXIST || attempt == 16)
            Fail(-placed);
        struct stat there {};
        const int cleared = RemoveWorkEntryAt(folder, target, &there);
        if (cleared == EEXIST && !OwnEntry(there)) {
            const QString taken = OthersEntryText(m_path, there);
            const QByteArray next = m_otherName ? m_otherName(++other) : QByteArray();
            TNameWalk moved;
            if (next.isEmpty())
                Fail(taken);
            if (!moved.Beside(m_place, next))
                Fail(errno);
            m_place = std::move(moved);
            m_path = QFile::decodeName(m_place.Path());
            m_notes << taken + QStringLiteral(" Файл записан под рабочим именем \"%1\".").arg(Native(m_path));
            continue;
        }
        if (cleared != 0 && cleared != EEXIST)
            Fail(WorkEntryFaultText(m_path, cleared));
    }
    const int folder = m_place.Folder();
    if (!linked && FileIdAt(folder, m_place.Entry()) != m_id) {
        // Whatever the fresh name held went under the work name: the user's
        // own goes, another's stays.
        m_workTemp.clear();
        ClearEntry(folder, m_place.Entry());
        Fail(SwappedFileText());
    }
    if (!m_workTemp.isEmpty() && linked) {
        struct stat own {};
        if (::fstat(m_work->handle(), &own) == 0)
            RemoveAt(folder, m_workTemp, TRemove::File, &own);
    }
    m_workTemp.clear();
}

void TWholeFile::DropWork()
{
    // Only the very file written goes from its fresh name.
    struct stat own {};
    const bool held = m_work && ::fstat(m_work->handle(), &own) == 0;
    m_work.reset();
    if (!m_workTemp.isEmpty() && m_place.Folder() >= 0 && held)
        RemoveAt(m_place.Folder(), m_workTemp, TRemove::File, &own);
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
    SyncAt(m_place.Folder());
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
    // Walked once: whatever stood under the name goes and the file is made
    // new in the folder the walk holds.
    TNameWalk walk;
    if (!walk.Walk(QFile::encodeName(path), false, TWalkUse::Write))
        throw EFileWrite(path, FileWriteFaultText(errno), errno);
    if (walk.Entry() == ".")
        throw EFileWrite(path, NoPlainFileText(EISDIR), EISDIR);
    const int folder = walk.Folder();
    int fd = -EEXIST;
    for (int attempt = 0; attempt < 4 && fd == -EEXIST; ++attempt) {
        struct stat other {};
        if (const int error = RemoveWorkEntryAt(folder, walk.Entry(), &other); error != 0)
            throw EFileWrite(path, error == EEXIST && !OwnEntry(other) ? OthersEntryText(path, other)
                                                                       : WorkEntryFaultText(path, error),
                             error);
        fd = CreateAt(folder, walk.Entry(), O_WRONLY, mode_t(rights & 0777));
    }
    if (fd < 0)
        throw EFileWrite(path, FileWriteFaultText(-fd), -fd);
    struct stat made {};
    ::fstat(fd, &made);
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        RemoveAt(folder, walk.Entry(), TRemove::File, &made);
        throw EFileWrite(path, FileWriteFaultText(SystemErrorOfText(file.errorString())));
    }
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const int error = errno ? errno : SystemErrorOfText(file.errorString());
        file.close();
        RemoveAt(folder, walk.Entry(), TRemove::File, &made);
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
    const qsizetype prefix = qsizetype(sizeof FreshPrefix) - 1;
    if (name.size() != prefix + workName.size() + 9 || !name.startsWith(QLatin1String(FreshPrefix)) ||
        QStringView(name).mid(prefix, workName.size()) != workName || name.at(prefix + workName.size()) != u'.')
        return false;
    return std::all_of(name.begin() + prefix + workName.size() + 1, name.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

QString WorkNameOfTemp(const QString& name)
{
    const qsizetype prefix = qsizetype(sizeof FreshPrefix) - 1;
    if (name.size() <= prefix + 9)
        return QString();
    const QString work = name.mid(prefix, name.size() - prefix - 9);
    return IsWorkTempOf(name, work) ? work : QString();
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
    if (const int looked = StateAt(folder, entry, st); looked != 0)
        return looked == -ENOENT || looked == -ENOTDIR ? 0 : -looked;
    // Another user's entry is his, whatever its name.
    if (!OwnEntry(st))
        return 0;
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
    struct stat opened {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0) {
        const int removed = RemoveAt(folder, entry, TRemove::File, &opened);
        error = removed == -ENOENT || removed == -ESTALE ? 0 : Cause(removed);
    }
    ::close(fd);
    return error;
}
