#include "database/TableFiles.h"

#include "common/MessageBox.h"
#include "platform/DataWriters.h"
#include "platform/FolderSteps.h"
#include "platform/Exception.h"
#include "platform/PlainFile.h"
#include "platform/StandardFault.h"
#include "platform/SystemError.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString SetRecordSuffix = QStringLiteral(".set");
const QString SetWorkSuffix = QStringLiteral(".new");

// The n-th name of the set's own beside an entry (its work name with
// ".new", its record with ".set"): the first as it is, the next ones where
// another user's entry holds the one before ("T.DB.new2", "T.DB.new3"...).
QByteArray OwnName(const QByteArray& entry, const QString& suffix, int n)
{
    return entry + QFile::encodeName(suffix) + (n <= 1 ? QByteArray() : QByteArray::number(n));
}

// The n of such a name of the entry (compared in any case where asked); 0
// for any other name.
int OwnNameNumber(const QString& name, const QString& entry, const QString& suffix,
                  Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    const QString head = entry + suffix;
    if (!name.startsWith(head, cs))
        return 0;
    const QString tail = name.mid(head.size());
    if (tail.isEmpty())
        return 1;
    bool ok = false;
    const int n = tail.toInt(&ok);
    return ok && n >= 2 && n <= 99 && QString::number(n) == tail ? n : 0;
}

QByteArray EntryOf(const QString& path)
{
    return QFile::encodeName(QFileInfo(path).fileName());
}

// An entry of the held folder as it is, a link not followed.
bool HasEntry(int folder, const QByteArray& entry)
{
    struct stat st {};
    return StateAt(folder, entry, st) == 0;
}

// A state that names the file of the id, for a removal of that very file.
struct stat StateOf(const TFileId& id)
{
    struct stat st {};
    st.st_dev = dev_t(id.Device);
    st.st_ino = ino_t(id.Inode);
    return st;
}

// Puts the file under the work name (its number `id`, held open by the
// caller) in place of the target, both entries of the held folder, in one
// step that keeps what it replaces under the work name, for the caller to
// remove. In a folder others may write, another hand may have put an entry
// of its own under the work name since it was looked at: then what went in
// place goes back, the old file stands, and the cause is told. Empty when
// done; `replaced` then names the file it replaced, kept under the work
// name (none when nothing was kept).
QString PutInPlace(int folder, const QByteArray& from, const QByteArray& to, const TFileId& id,
                   TFileId* replaced = nullptr)
{
    if (replaced)
        *replaced = TFileId();
    struct stat st {};
    const bool replacing = StateAt(folder, to, st) == 0;
    const unsigned how = replacing ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (const int renamed = RenameAt(folder, from, folder, to, how); renamed != 0) {
        if (renamed == -ENOENT || renamed == -EEXIST)
            return SwappedFileText();  // the work name emptied, or a target put there, meanwhile
        if (renamed != -EINVAL && renamed != -ENOSYS)
            return FileWriteFaultText(-renamed);
        // A file system that can do neither: renamed, then looked at.
        if (const int again = RenameAt(folder, from, folder, to); again != 0)
            return FileWriteFaultText(-again);
        return FileIdAt(folder, to) == id ? QString() : SwappedFileText();  // the old file is gone with its name
    }
    if (FileIdAt(folder, to) == id) {
        if (replaced && replacing)
            *replaced = TFileId{quint64(st.st_dev), quint64(st.st_ino)};
        return QString();
    }
    if (replacing)
        RenameAt(folder, from, folder, to, RENAME_EXCHANGE);
    else
        RenameAt(folder, to, folder, from, RENAME_NOREPLACE);
    return SwappedFileText();
}

// The held file's bytes written whole as the target, by its descriptor:
// its name may since hold another hand's entry.
void WriteHeldFile(int fd, const TNameWalk& table, const QString& target)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw EFileWrite(target, FileWriteFaultText(errno), errno);
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw EFileWrite(target, got < 0 ? FileWriteFaultText(errno) : SwappedFileText(), errno);
        done += got;
    }
    TNameWalk place;
    if (!place.Beside(table, EntryOf(target)))
        throw EFileWrite(target, FileWriteFaultText(errno), errno);
    TWholeFile file(place, target, true);
    file.Write(bytes);
    file.Commit();
}

QString OldSetGoneText(const QString& table)
{
    return QStringLiteral("Прежние файлы таблицы %1 удалены другим пользователем или программой, вернуть их "
                          "нельзя")
        .arg(table);
}

void SetStep(TTableFileSetStep step)
{
    if (TableFileSetStepHook)
        TableFileSetStepHook(step);
}

[[noreturn]] void SetFileDamaged(const QString& path, const QString& table)
{
    throw Exception(QStringLiteral("Файл %1 таблицы %2 поврежден").arg(path, table));
}

// The table's own name or a companion's: its base name and one of the
// set's extensions, whatever their case.
bool IsSetFileName(const QString& name, const QFileInfo& table, const QStringList& companions)
{
    const QFileInfo file(name);
    if (file.completeBaseName().compare(table.completeBaseName(), Qt::CaseInsensitive) != 0)
        return false;
    if (file.suffix().compare(table.suffix(), Qt::CaseInsensitive) == 0)
        return true;
    return std::any_of(companions.begin(), companions.end(), [&](const QString& companion) {
        return file.suffix().compare(companion, Qt::CaseInsensitive) == 0;
    });
}

[[noreturn]] void FinishFailed(const QString& table, const QString& cause)
{
    throw Exception(QStringLiteral("Не удалось завершить запись таблицы ") + table + QStringLiteral(":\n") + cause);
}

// A work name of a file of the set ("T.DB.new", "T.DB.new2").
bool IsSetWorkName(const QString& name, const QFileInfo& table, const QStringList& companions)
{
    const qsizetype at = name.lastIndexOf(SetWorkSuffix);
    return at > 0 && IsSetFileName(name.left(at), table, companions) &&
           OwnNameNumber(name, name.left(at), SetWorkSuffix) > 0;
}

// The fresh name a writer's work file took where the folder makes no
// nameless files (".~T.DB.new.0a1b2c3d"), of a file of the set.
bool IsSetWorkTempName(const QString& name, const QFileInfo& table, const QStringList& companions)
{
    const QString work = WorkNameOfTemp(name);
    return !work.isEmpty() && IsSetWorkName(work, table, companions);
}

// The held folder, locked for a set's writer or a finish; -1 when it
// cannot be opened (the set's files then could not be either).
int LockFolder(int folder, bool wait)
{
    const int fd = OpenFolderAt(folder, ".");
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    if (wait)
        SetStep(TTableFileSetStep::FinishWaits);
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    return fd;
}

void UnlockFolder(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Whether the record of a set's renames can have been made only by those
// who may write the table (its state, a link followed by the rule from the
// held folder): by the superuser or this user where there is no table yet.
bool RecordOfTheTablesWriters(const struct stat& record, const TNameWalk& place, const QByteArray& table)
{
    TNameWalk data;
    if (data.WalkFrom(place, table, true) && data.Found())
        return MadeByDataWriters(record, data.State());
    return S_ISREG(record.st_mode) && record.st_nlink == 1 && (record.st_uid == 0 || record.st_uid == ::geteuid());
}

// What stands under a work name that a record names, instead of the file
// its writer wrote there.
QString NotTheWritersFileText(const QString& path, const struct stat& found, uid_t writer)
{
    QString what;
    if (S_ISLNK(found.st_mode))
        what = QStringLiteral("ссылка");
    else if (S_ISDIR(found.st_mode))
        what = QStringLiteral("папка");
    else if (S_ISFIFO(found.st_mode))
        what = QStringLiteral("канал");
    else if (S_ISSOCK(found.st_mode))
        what = QStringLiteral("сокет");
    else if (!S_ISREG(found.st_mode))
        what = QStringLiteral("устройство");
    else if (found.st_uid != writer)
        what = QStringLiteral("файл другого пользователя");
    else if (found.st_nlink != 1)
        what = QStringLiteral("файл с другими именами");
    else
        what = QStringLiteral("другой файл");
    return QStringLiteral("под рабочим именем \"%1\" лежит %2, а не файл, записанный для таблицы.").arg(path, what);
}

}  // namespace

QString SetFailedText(const QString& table, const QString& file, const QString& cause)
{
    if (file == table)
        return QStringLiteral("Не удалось заменить файл ") + table + QStringLiteral(":\n") + cause;
    return QStringLiteral("Не удалось заменить файл %1 таблицы %2:\n%3").arg(file, table, cause);
}

// ---------------------------------------------------------------- names

void CheckTableFileName(const QString& name)
{
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(QChar(0)) || name == u".." ||
        name.contains(QLatin1String("..")) || name.contains(u':'))
        throw Exception(QStringLiteral("Недопустимое имя таблицы '%1': файл таблицы должен лежать в каталоге базы "
                                       "данных (имя без каталогов и \"..\")")
                            .arg(name));
}

QString FindFileAnyCase(const QString& path)
{
    if (QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QDir dir = info.absoluteDir();
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return info.path() == u"." && !path.startsWith(QLatin1String("./")) ? entry : info.path() + u'/' + entry;
    return path;
}

// ---------------------------------------------------------------- sets

void (*TableFileSetStepHook)(TTableFileSetStep step) = nullptr;

TTableFileSet::TTableFileSet(const QString& tablePath, const QStringList& companions)
    : m_table(tablePath), m_companions(companions)
{
}

TTableFileSet::TTableFileSet(const TNameWalk& table, const QString& tablePath, const QStringList& companions)
    : m_table(tablePath), m_companions(companions)
{
    if (!m_place.Beside(table, table.Entry()))
        throw EFileWrite(tablePath, FileWriteFaultText(errno), errno);
}

const TNameWalk& TTableFileSet::Place()
{
    // The table's folder, walked once for the write and held: every file of
    // the set is made, renamed and removed in it, whatever the path names
    // meanwhile. The table's own entry is never followed.
    if (m_place.Folder() < 0) {
        if (!m_place.Walk(QFile::encodeName(m_table), false, TWalkUse::Write) || m_place.Entry() == ".") {
            const int error = m_place.Entry() == "." ? EISDIR : errno;
            throw EFileWrite(m_table, FileWriteFaultText(error), error);
        }
    }
    return m_place;
}

void TTableFileSet::CloseHeld()
{
    for (auto& [target, held] : m_written)
        if (held.Fd >= 0) {
            ::close(held.Fd);
            held.Fd = -1;
        }
}

TTableFileSet::~TTableFileSet()
{
    // Unless a record names them for the next use to finish, the work files
    // this set named go, each only while its name still holds it: never
    // what another hand put there. Best effort: it may run while a fault
    // (memory running out) unwinds, and raises nothing; what stays goes at
    // the next use.
    try {
        if (!m_recorded)
            for (const auto& [target, held] : m_written) {
                const struct stat own = StateOf(held.Id);
                if (held.Id != TFileId() && !held.Work.isEmpty())
                    RemoveAt(m_place.Folder(), held.Work, TRemove::File, &own);
            }
    } catch (...) {
    }
    CloseHeld();
    Unlock();
}

void TTableFileSet::Lock()
{
    if (m_folder < 0)
        m_folder = LockFolder(Place().Folder(), false);
}

void TTableFileSet::Unlock()
{
    UnlockFolder(m_folder);
}

std::unique_ptr<TWholeFile> TTableFileSet::Open(const QString& target)
{
    const TNameWalk& folder = Place();
    if (std::find(m_targets.begin(), m_targets.end(), target) == m_targets.end())
        m_targets.push_back(target);
    const QByteArray entry = EntryOf(target);
    TNameWalk work;
    if (!work.Beside(folder, OwnName(entry, SetWorkSuffix, 1)))
        throw EFileWrite(target, FileWriteFaultText(errno), errno);
    auto file = std::make_unique<TWholeFile>(work, target, false);
    file->OtherWorkNames([entry](int n) { return n < 99 ? OwnName(entry, SetWorkSuffix, n + 1) : QByteArray(); });
    return file;
}

void TTableFileSet::CommitFile(TWholeFile& file)
{
    Lock();
    m_named = true;
    SetStep(TTableFileSetStep::FileWritten);
    // The target's entry, from the first work name the file was opened under.
    const QByteArray first = EntryOf(file.TargetPath());
    const QByteArray target = first.chopped(SetWorkSuffix.size());
    THeld& held = m_written[target];
    if (held.Fd >= 0)
        ::close(held.Fd);
    held = {};
    const int fd = file.HoldFile();
    if (fd < 0)
        file.Fail(errno);
    try {
        file.Commit();
    } catch (...) {
        ::close(fd);
        throw;
    }
    held = {EntryOf(file.TargetPath()), file.Id(), fd};
    m_notes << file.Notes();
}

bool TTableFileSet::PutBack(const QString& target, bool replacing, const TFileId& old)
{
    const int folder = m_place.Folder();
    const THeld& held = m_written[EntryOf(target)];
    const QByteArray from = held.Work;
    const QByteArray to = EntryOf(target);
    const TFileId mine = held.Id;
    if (!replacing)
        return RenameAt(folder, to, folder, from, RENAME_NOREPLACE) == 0 && FileIdAt(folder, from) == mine;
    // Only the very file replaced goes back: what another hand put under
    // the work name since would take the table's name.
    if (old == TFileId() || FileIdAt(folder, from) != old)
        return false;
    if (RenameAt(folder, from, folder, to, RENAME_EXCHANGE) != 0)
        return false;
    if (FileIdAt(folder, to) == old && FileIdAt(folder, from) == mine)
        return true;
    // Swapped between the look and the exchange: what went in place goes back.
    RenameAt(folder, from, folder, to, RENAME_EXCHANGE);
    return false;
}

void TTableFileSet::Tell()
{
    if (!m_notes.isEmpty())
        ShowWarningMessage(QStringLiteral("Таблица %1 записана.\n").arg(m_table) + m_notes.join(u'\n'));
    m_notes.clear();
}

void TTableFileSet::Commit()
{
    Lock();
    const int folder = m_place.Folder();
    std::stable_partition(m_targets.begin(), m_targets.end(),
                          [this](const QString& target) { return target == m_table; });
    SetStep(TTableFileSetStep::WorkFilesWritten);
    // A line a file: its work name, its name, and its number, by which the
    // next use knows the very file.
    QByteArray lines;
    for (const QString& target : m_targets) {
        const auto written = m_written.find(EntryOf(target));
        const QByteArray work =
            written == m_written.end() ? OwnName(EntryOf(target), SetWorkSuffix, 1) : written->second.Work;
        lines += work + '/' + EntryOf(target) + '/' +
                 QByteArray::number(written == m_written.end() ? 0 : written->second.Id.Inode) + '\n';
    }
    QByteArray record;
    TFileId recordId;
    try {
        // A name of the set's own, as the work files' are.
        const QByteArray table = EntryOf(m_table);
        TNameWalk place;
        if (!place.Beside(m_place, OwnName(table, SetRecordSuffix, 1)))
            throw EFileWrite(m_table, FileWriteFaultText(errno), errno);
        TWholeFile file(place, m_table, false);
        file.OtherWorkNames([table](int n) { return n < 99 ? OwnName(table, SetRecordSuffix, n + 1) : QByteArray(); });
        file.Write(lines);
        file.Commit();
        record = EntryOf(file.TargetPath());
        recordId = file.Id();
        m_notes << file.Notes();
    } catch (const EFileWrite& e) {
        throw Exception(SetFailedText(m_table, m_table, e.Cause()));
    }
    const struct stat recordState = StateOf(recordId);
    m_recorded = true;
    SetStep(TTableFileSetStep::RecordWritten);
    // The targets put in place so far, whether each replaced a file, and
    // the file it replaced (then kept under the work name until the set is
    // in place).
    struct TPlaced {
        QString Target;
        bool Replacing = false;
        TFileId Old;
    };
    std::vector<TPlaced> placed;
    for (size_t i = 0; i < m_targets.size(); ++i) {
        const QString& target = m_targets[i];
        // In a folder others may write, another hand may put its own entry
        // under the work name, or under the target once renamed: only this
        // very file goes in place, and the write is told failed otherwise.
        const auto written = m_written.find(EntryOf(target));
        const TFileId file = written == m_written.end() ? TFileId() : written->second.Id;
        const QByteArray work = written == m_written.end() ? QByteArray() : written->second.Work;
        QString cause;
        if (file == TFileId() || FileIdAt(folder, work) != file) {
            // Never put in place, by this write or by the next use's finish;
            // of what stands there, only the user's own goes.
            if (!work.isEmpty())
                RemoveWorkEntryAt(folder, work);
            cause = SwappedFileText();
        } else {
            SetStep(TTableFileSetStep::WorkNameChecked);
            const bool replacing = HasEntry(folder, EntryOf(target));
            TFileId old;
            cause = PutInPlace(folder, work, EntryOf(target), file, &old);
            if (cause.isEmpty())
                placed.push_back({target, replacing, old});
        }
        if (!cause.isEmpty()) {
            // The files of the set already in place go back, each seen under
            // its work name again: the old set stands, and the set is not
            // finished.
            bool back = true;
            for (auto p = placed.rbegin(); back && p != placed.rend(); ++p)
                back = PutBack(p->Target, p->Replacing, p->Old);
            if (back) {
                RemoveAt(folder, record, TRemove::File, &recordState);
                m_recorded = false;
                throw Exception(SetFailedText(m_table, target, cause));
            }
            // An old file another hand removed from its work name cannot go
            // back, and what stands there now never takes the table's name:
            // the new set, whole, is put in place instead, each file from the
            // one held. Else the record stays for the next use.
            const QString failed = SetFailedText(m_table, target, cause) + u'\n' + OldSetGoneText(m_table);
            try {
                for (const QString& t : m_targets) {
                    const THeld& held = m_written[EntryOf(t)];
                    if (FileIdAt(folder, EntryOf(t)) != held.Id)
                        WriteHeldFile(held.Fd, m_place, t);
                }
            } catch (const std::exception& e) {
                const auto* own = dynamic_cast<const Exception*>(&e);
                throw Exception(failed + QStringLiteral(", а новые поставить на место не удалось:\n") +
                                (own ? own->Message() : StandardFaultText(e)));
            }
            SyncAt(folder);
            RemoveAt(folder, record, TRemove::File, &recordState);
            m_recorded = false;
            SyncAt(folder);
            throw Exception(failed + QStringLiteral(": таблица оставлена с новыми файлами, записанными целиком."));
        }
        if (i == 0)
            SetStep(TTableFileSetStep::TableRenamed);
    }
    SetStep(TTableFileSetStep::AllRenamed);
    CloseHeld();
    // The files replaced, left under the work names: each the very file
    // the exchange took out of place.
    for (const TPlaced& p : placed)
        if (p.Replacing && p.Old != TFileId()) {
            const struct stat old = StateOf(p.Old);
            RemoveAt(folder, m_written[EntryOf(p.Target)].Work, TRemove::File, &old);
        }
    SyncAt(folder);
    RemoveAt(folder, record, TRemove::File, &recordState);
    SyncAt(folder);
    Unlock();
    Tell();
}

void FinishTableFileSet(const QString& tablePath, const QStringList& companions)
{
    // The table's folder, walked once and held: what is looked at and what
    // is renamed and removed are that folder's entries, whatever the path
    // names meanwhile. A folder the walk cannot reach holds nothing to finish;
    // a writer's own walk tells why.
    TNameWalk place;
    if (!place.Walk(QFile::encodeName(tablePath), false, TWalkUse::Write) || place.Entry() == ".")
        return;
    FinishTableFileSet(place, companions);
}

void FinishTableFileSet(const TNameWalk& place, const QStringList& companions)
{
    const QFileInfo table(QFile::decodeName(place.Entry()));
    // A file that goes with a table is no table of its own.
    if (place.Folder() < 0 || std::any_of(companions.begin(), companions.end(), [&](const QString& companion) {
            return table.suffix().compare(companion, Qt::CaseInsensitive) == 0;
        }))
        return;
    QString folder = QFile::decodeName(place.FolderPath());
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const int held = place.Folder();
    // A look at the folder: the records found as the table is (its exact
    // name first, else in any case; the next names a record takes where
    // another user's entry holds the first), and the work files of the set,
    // under their work names or the fresh names a writer takes where the
    // folder makes no nameless files. Whatever stands there is looked at,
    // folders and links too.
    const QString name = table.fileName();
    QStringList records;
    QStringList work;
    QStringList temps;
    auto look = [&] {
        std::vector<QByteArray> names;
        EntriesAt(held, names);
        QStringList entries;
        for (const QByteArray& entry : names)
            entries << QFile::decodeName(entry);
        entries.sort();
        records.clear();
        work.clear();
        temps.clear();
        for (const QString& entry : entries) {
            if (OwnNameNumber(entry, name, SetRecordSuffix, Qt::CaseInsensitive) > 0)
                records << entry;
            else if (IsSetWorkName(entry, table, companions))
                work << entry;
            else if (IsSetWorkTempName(entry, table, companions))
                temps << entry;
        }
        // The exact name first, then by number.
        std::stable_sort(records.begin(), records.end(), [&](const QString& a, const QString& b) {
            const bool exactA = a.startsWith(name + SetRecordSuffix), exactB = b.startsWith(name + SetRecordSuffix);
            if (exactA != exactB)
                return exactA;
            return OwnNameNumber(a, name, SetRecordSuffix, Qt::CaseInsensitive) <
                   OwnNameNumber(b, name, SetRecordSuffix, Qt::CaseInsensitive);
        });
    };
    look();
    if (records.isEmpty() && work.isEmpty() && temps.isEmpty())
        return;
    // Work files may be a writer's still putting its set in place: they are
    // looked at again once it is done, or was killed.
    int locked = LockFolder(held, true);
    const auto unlock = qScopeGuard([&locked] { UnlockFolder(locked); });
    look();
    // A writer's file under a fresh name goes once its writer is gone (a
    // living one holds it); only the user's own.
    for (const QString& entry : temps)
        RemoveEndedWorkTempAt(held, QFile::encodeName(entry));
    // Only a plain file is a record, and only one the table's writers alone
    // can have made is obeyed. Anything else under such a name (a link, a
    // pipe, a device, a folder, another's file) was put there by hand and is
    // never read, nor waited on: the user's own goes, the entry itself,
    // another user's stays; the set is finished as one without a record.
    QString record;
    QString tableName = name;
    int recordFile = -1;
    struct stat recordState {};
    for (const QString& candidate : records) {
        const QByteArray entry = QFile::encodeName(candidate);
        const QString candidateTable = candidate.left(name.size());
        struct stat st {};
        const int fd = OpenPlainFileAt(held, entry, O_RDONLY, &st);
        if (fd < 0) {
            if (errno != ENOENT && errno != ELOOP && NoPlainFileText(errno).isEmpty())
                FinishFailed(folder + candidateTable, QStringLiteral("\"%1\": ").arg(folder + candidate) +
                                                          SystemErrorText(errno) + QLatin1Char('.'));
            RemoveWorkEntryAt(held, entry);
            continue;
        }
        if (!RecordOfTheTablesWriters(st, place, QFile::encodeName(candidateTable))) {
            ::close(fd);
            RemoveWorkEntryAt(held, entry);
            continue;
        }
        record = candidate;
        tableName = candidateTable;
        recordFile = fd;
        recordState = st;
        break;
    }
    const QString shownTable = folder + tableName;
    if (record.isEmpty()) {
        // Killed before the record: the old set stands, and the work files
        // are all that is left of the write. Of what else stands under a
        // work name, the user's own goes too, a link itself; another user's
        // stays, and the next write takes another name.
        for (const QString& entry : work)
            RemoveWorkEntryAt(held, QFile::encodeName(entry));
        return;
    }
    const QString recordPath = folder + record;
    const QByteArray recordEntry = QFile::encodeName(record);
    // The record names the table's rename first, then its companions': each
    // work file beside its target.
    QFile file;
    if (!file.open(recordFile, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(recordFile);
        SetFileDamaged(recordPath, shownTable);
    }
    QList<QByteArray> lines = file.read(4096).split('\n');
    file.close();
    if (lines.size() < 2 || lines.size() > companions.size() + 2 || !lines.takeLast().isEmpty())
        SetFileDamaged(recordPath, shownTable);
    struct TRename {
        QByteArray From, To;  // entries of the held folder
        qulonglong Number = 0;  // the file's, where the record has it
        TFileId Old;  // the file the rename replaced, kept under the work name
    };
    std::vector<TRename> renames;
    QStringList targets;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> names = line.split('/');
        bool numbered = names.size() == 3;
        const qulonglong number = numbered ? names.at(2).toULongLong(&numbered) : 0;
        if (names.size() != 2 && !numbered)
            SetFileDamaged(recordPath, shownTable);
        const QString workName = QFile::decodeName(names.at(0));
        const QString target = QFile::decodeName(names.at(1));
        const bool named = renames.empty() ? target == tableName
                                           : IsSetFileName(target, QFileInfo(folder + tableName), companions) &&
                                                 !targets.contains(target, Qt::CaseInsensitive);
        if (!named || OwnNameNumber(workName, target, SetWorkSuffix) == 0)
            SetFileDamaged(recordPath, shownTable);
        targets << target;
        renames.push_back({names.at(0), names.at(1), number, {}});
    }
    const auto shown = [&folder](const QByteArray& entry) { return folder + QFile::decodeName(entry); };
    for (TRename& r : renames) {
        struct stat found {};
        if (const int looked = StateAt(held, r.From, found); looked != 0) {
            if (looked == -ENOENT)
                continue;  // renamed before the kill
            FinishFailed(shownTable, QStringLiteral("\"%1\": ").arg(shown(r.From)) + SystemErrorText(-looked) +
                                         QLatin1Char('.'));
        }
        // In place before the kill: what the work name holds is the file it
        // replaced, or what another hand put there since.
        struct stat placed {};
        if (r.Number != 0 && StateAt(held, r.To, placed) == 0 && S_ISREG(placed.st_mode) && placed.st_ino == r.Number)
            continue;
        // The writer's own file, held while it goes in place: anything else
        // put under its name is never taken for the table's.
        const int own = S_ISREG(found.st_mode) ? OpenPlainFileAt(held, r.From, O_RDONLY, &found) : -1;
        const int error = errno;
        if (own < 0 && S_ISREG(found.st_mode) && error == ENOENT)
            continue;
        if (own < 0 && S_ISREG(found.st_mode) && error != ELOOP && NoPlainFileText(error).isEmpty())
            FinishFailed(shownTable, QStringLiteral("\"%1\": ").arg(shown(r.From)) + SystemErrorText(error) +
                                         QLatin1Char('.'));
        if (own < 0 || found.st_nlink != 1 || found.st_uid != recordState.st_uid ||
            (r.Number != 0 && found.st_ino != r.Number)) {
            if (own >= 0)
                ::close(own);
            FinishFailed(shownTable, NotTheWritersFileText(shown(r.From), found, recordState.st_uid));
        }
        const QString cause =
            PutInPlace(held, r.From, r.To, TFileId{quint64(found.st_dev), quint64(found.st_ino)}, &r.Old);
        ::close(own);
        if (!cause.isEmpty())
            FinishFailed(shownTable, QStringLiteral("\"%1\": ").arg(shown(r.To)) + cause);
    }
    // The files replaced, left under the work names: each one this finish
    // took out of place goes; of anything else there, only the user's own.
    for (const TRename& r : renames) {
        if (r.Old != TFileId()) {
            const struct stat old = StateOf(r.Old);
            RemoveAt(held, r.From, TRemove::File, &old);
        } else {
            RemoveWorkEntryAt(held, r.From);
        }
    }
    SyncAt(held);
    if (const int removed = RemoveAt(held, recordEntry, TRemove::File, &recordState);
        removed != 0 && removed != -ENOENT)
        throw Exception(QStringLiteral("Не удалось удалить файл %1 таблицы %2").arg(recordPath, shownTable));
    SyncAt(held);
}
