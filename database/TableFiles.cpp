#include "database/TableFiles.h"

#include "platform/Exception.h"
#include "platform/PlainFile.h"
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

QString SetWorkPath(const QString& target)
{
    return target + QStringLiteral(".new");
}

// Entries as they are, links not followed.
bool HasEntry(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool IsPlainEntry(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RenameEntry(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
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

// The fresh name a writer's work file took where the folder makes no
// nameless files ("T.DB.new.0a1b2c3d"), of a file of the set.
bool IsSetWorkTempName(const QString& name, const QFileInfo& table, const QStringList& companions)
{
    const QString work = name.left(name.size() - 9);
    return IsWorkTempOf(name, work) && work.endsWith(QLatin1String(".new")) &&
           IsSetFileName(work.chopped(4), table, companions);
}

// The folder of the path, locked for a set's writer or a finish; -1 when
// the folder cannot be opened (the set's files then could not be either).
int LockFolder(const QString& path, bool wait)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

TTableFileSet::~TTableFileSet()
{
    // Unless a record names them for the next use to finish, the work files
    // go: whatever stands under their names once this set named its own, so
    // never another writer's before that. Best effort: it may run while a
    // fault (memory running out) unwinds, and raises nothing; what stays
    // goes at the next use.
    try {
        if (!m_recorded && m_named)
            for (const QString& target : m_targets)
                RemoveWorkEntry(SetWorkPath(target));
    } catch (...) {
    }
    Unlock();
}

void TTableFileSet::Lock()
{
    if (m_folder < 0)
        m_folder = LockFolder(m_table, false);
}

void TTableFileSet::Unlock()
{
    UnlockFolder(m_folder);
}

std::unique_ptr<TWholeFile> TTableFileSet::Open(const QString& target)
{
    if (std::find(m_targets.begin(), m_targets.end(), target) == m_targets.end())
        m_targets.push_back(target);
    return std::make_unique<TWholeFile>(SetWorkPath(target), target);
}

void TTableFileSet::CommitFile(TWholeFile& file)
{
    Lock();
    m_named = true;
    SetStep(TTableFileSetStep::FileWritten);
    file.Commit();
    m_written[file.TargetPath()] = file.Id();
}

void TTableFileSet::Commit()
{
    Lock();
    std::stable_partition(m_targets.begin(), m_targets.end(),
                          [this](const QString& target) { return target == m_table; });
    SetStep(TTableFileSetStep::WorkFilesWritten);
    const QString record = m_table + SetRecordSuffix;
    QByteArray lines;
    for (const QString& target : m_targets)
        lines += QFile::encodeName(QFileInfo(SetWorkPath(target)).fileName()) + '/' +
                 QFile::encodeName(QFileInfo(target).fileName()) + '\n';
    try {
        // A name of the set's own, as the work files' are.
        TWholeFile file(record, m_table);
        file.Write(lines);
        file.Commit();
    } catch (const EFileWrite& e) {
        throw Exception(SetFailedText(m_table, m_table, e.Cause()));
    }
    m_recorded = true;
    SetStep(TTableFileSetStep::RecordWritten);
    for (size_t i = 0; i < m_targets.size(); ++i) {
        const QString& target = m_targets[i];
        const QString work = SetWorkPath(target);
        // In a folder others may write, another hand may put its own entry
        // under the work name, or under the target once renamed: only this
        // very file goes in place, and the write is told failed otherwise.
        const auto written = m_written.find(work);
        const TFileId file = written == m_written.end() ? TFileId() : written->second;
        QString cause;
        if (file == TFileId() || FileIdOf(work) != file) {
            // Never put in place, by this write or by the next use's finish.
            RemoveWorkEntry(work);
            cause = SwappedFileText();
        } else {
            SetStep(TTableFileSetStep::WorkNameChecked);
            if (!RenameEntry(work, target))
                cause = FileWriteFaultText(errno);
            else if (FileIdOf(target) != file)
                cause = SwappedFileText();
        }
        if (!cause.isEmpty()) {
            if (i == 0) {
                // The old set stands, or the table is what another hand put
                // there: the set is not finished.
                QFile::remove(record);
                m_recorded = false;
            }
            // Else the record stays for the next use to finish.
            throw Exception(SetFailedText(m_table, target, cause));
        }
        if (i == 0)
            SetStep(TTableFileSetStep::TableRenamed);
    }
    SetStep(TTableFileSetStep::AllRenamed);
    SyncFolder(m_table);
    QFile::remove(record);
    SyncFolder(m_table);
    Unlock();
}

void FinishTableFileSet(const QString& tablePath, const QStringList& companions)
{
    const QFileInfo table(tablePath);
    // A file that goes with a table is no table of its own.
    if (std::any_of(companions.begin(), companions.end(), [&](const QString& companion) {
            return table.suffix().compare(companion, Qt::CaseInsensitive) == 0;
        }))
        return;
    const QString folder = table.path() + u'/';
    // A look at the folder: the record found as the table is (its exact
    // name first, else in any case), and the work files of the set, under
    // their work names or the fresh names a writer takes where the folder
    // makes no nameless files. Whatever stands there is looked at, folders
    // and links too.
    const QString wanted = table.fileName() + SetRecordSuffix;
    QString record;
    QStringList work;
    QStringList temps;
    auto look = [&] {
        const QStringList entries = QDir(table.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                 QDir::NoDotAndDotDot);
        record = entries.contains(wanted) ? wanted : QString();
        work.clear();
        temps.clear();
        for (const QString& entry : entries) {
            if (record.isEmpty() && entry.compare(wanted, Qt::CaseInsensitive) == 0)
                record = entry;
            if (entry.endsWith(QLatin1String(".new")) && IsSetFileName(entry.chopped(4), table, companions))
                work << entry;
            else if (IsSetWorkTempName(entry, table, companions))
                temps << entry;
        }
    };
    look();
    if (record.isEmpty() && work.isEmpty() && temps.isEmpty())
        return;
    // Work files may be a writer's still putting its set in place: they are
    // looked at again once it is done, or was killed.
    int locked = LockFolder(tablePath, true);
    const auto unlock = qScopeGuard([&locked] { UnlockFolder(locked); });
    look();
    const QString tableName = record.isEmpty() ? table.fileName() : record.chopped(SetRecordSuffix.size());
    const QString shownTable = folder + tableName;
    // A writer's file under a fresh name goes once its writer is gone (a
    // living one holds it); a link there goes itself.
    for (const QString& entry : temps)
        RemoveEndedWorkTemp(folder + entry);
    // Only a plain file is a record. Anything else under its name (a link,
    // a pipe, a device, a folder) was put there by hand and is never read,
    // nor waited on: it goes, the entry itself, and the set is finished as
    // one without a record. What may not be removed stays for the next
    // write to refuse.
    const QString recordPath = folder + record;
    int recordFile = -1;
    if (!record.isEmpty()) {
        recordFile = OpenPlainFile(QFile::encodeName(recordPath), O_RDONLY | O_NOFOLLOW);
        if (recordFile < 0) {
            if (errno != ENOENT && errno != ELOOP && NoPlainFileText(errno).isEmpty())
                FinishFailed(shownTable, SystemErrorText(errno) + QLatin1Char('.'));
            RemoveWorkEntry(recordPath);
            record.clear();
        }
    }
    if (record.isEmpty()) {
        // Killed before the record: the old set stands, and the work files
        // are all that is left of the write. Whatever else stands under a
        // work name goes too, a link itself; what stays (another user's
        // link in a sticky folder, a folder with entries) makes the next
        // write refuse.
        for (const QString& entry : work)
            RemoveWorkEntry(folder + entry);
        return;
    }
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
    std::vector<std::pair<QString, QString>> renames;
    QStringList targets;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> names = line.split('/');
        if (names.size() != 2)
            SetFileDamaged(recordPath, shownTable);
        const QString work = QFile::decodeName(names.at(0));
        const QString target = QFile::decodeName(names.at(1));
        const bool named = renames.empty() ? target == tableName
                                           : IsSetFileName(target, QFileInfo(folder + tableName), companions) &&
                                                 !targets.contains(target, Qt::CaseInsensitive);
        if (!named || work != SetWorkPath(target))
            SetFileDamaged(recordPath, shownTable);
        targets << target;
        renames.emplace_back(folder + work, folder + target);
    }
    for (const auto& [from, to] : renames) {
        if (!HasEntry(from))
            continue;  // renamed before the kill
        if (!IsPlainEntry(from))
            SetFileDamaged(from, shownTable);
        if (!RenameEntry(from, to))
            FinishFailed(shownTable, FileWriteFaultText(errno));
    }
    SyncFolder(recordPath);
    if (!QFile::remove(recordPath))
        throw Exception(QStringLiteral("Не удалось удалить файл %1 таблицы %2").arg(recordPath, shownTable));
    SyncFolder(recordPath);
}
