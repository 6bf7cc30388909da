// The two kinds of path stores: INI files (read and written) and the
// password-protected Paradox table of older installations (read only).
#include "database/DatFilePath.h"
#include "platform/SystemError.h"
#include "database/ParadoxTable.h"

#include "common/MessageBox.h"
#include "platform/FileKind.h"
#include "platform/FolderSteps.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/PlainFile.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>

namespace {

const QString NameSection = QStringLiteral("NAME");
const QString PathSection = QStringLiteral("PATH");

bool IsBlankIdent(const QString& ident)
{
    for (QChar c : ident)
        if (c.unicode() > 32)
            return false;
    return true;
}

// Relative lines of a path store stay in the configuration's installation
// folder; a store that the configuration places elsewhere by an absolute
// path is the configuration folder of its own lines.
QString StoreRoot(const QString& path, const TDatFileDescList& list)
{
    const QString root = ConfigurationRoot(DatFolder());
    if (IsAbsoluteSysPath(list.SourcePath) && !IsInsideFolder(path, root, QString()))
        return ConfigurationRoot(DatPathFolder(path));
    return root;
}

} // namespace

// --- INI ------------------------------------------------------------------

QString TDatFileStorageIni::CreateStorage(const QString& name)
{
    return name + QStringLiteral(".INI");
}

void TDatFileStorageIni::ReadPathStore(const QString& path, TDatFileDescList& list)
{
    const TMemIniFile ini(path);
    const QString folder = DatPathFolder(path);
    const QString root = StoreRoot(path, list);
    for (const QString& key : ini.ReadSection(NameSection)) {
        const QString written = ini.ReadString(PathSection, key, QString());
        TDatFileDesc d;
        d.Set(key, written, ini.ReadString(NameSection, key, QString()), folder);
        CheckDescPath(d, written, root);
        list.AddCopy(d);
    }
}

void TDatFileStorageIni::WritePathStore(const QString& path, TDatFileDescList& list)
{
    // The store itself, its links judged once for the write (the user's own
    // link leads to the store it names): its ".bak" and the new store go
    // beside it, every step in the folder the walk holds, whatever the path
    // names meanwhile.
    TNameWalk store;
    if (!store.Walk(QFile::encodeName(path), true, TWalkUse::Write))
        throw EFileWrite(path, FileWriteFaultText(errno), errno);
    if (store.Entry() == "." || (store.Found() && !S_ISREG(store.State().st_mode)))
        throw EFileWrite(path, store.Entry() == "." ? NoPlainFileText(EISDIR) : NotPlainFileText(store.State().st_mode));
    const int folder = store.Folder();
    const QString named = QFile::decodeName(store.Path());
    const QByteArray backupEntry = store.Entry() + ".bak";
    const QString backup = named + QStringLiteral(".bak");
    // The old store as the held folder has it: judged for its kind, kept as ".bak".
    QByteArray old;
    bool exists = false;
    if (store.Found()) {
        const int fd = OpenPlainFileAt(folder, store.Entry(), O_RDONLY);
        if (fd < 0)
            throw EFileWrite(path, errno == ENOENT ? SwappedFileText() : FileReadFaultText(errno), errno);
        QFile file;
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            throw EFileWrite(path, FileReadFaultText(EIO), EIO);
        }
        old = file.readAll();
        exists = true;
        RefuseWriteOverKind(path, FileKindOfBytes(old, true), TFileKind::Configuration);
    }
    // The backup's names: ".bak", or where another user's entry holds it,
    // ".bak2", ".bak3"...: his is never removed.
    const auto backupName = [&](int n) { return n <= 1 ? backupEntry : backupEntry + QByteArray::number(n); };
    if (list.GetCount() == 0) {
        // No lines: the store goes to ".bak", a name of the store's own
        // (the user's own older one, or whatever else of his stands there,
        // goes first, a link itself).
        if (exists) {
            QStringList notes;
            for (int n = 1;; ++n) {
                struct stat other {};
                const QByteArray entry = backupName(n);
                const QString shown = named + QStringLiteral(".bak") + (n <= 1 ? QString() : QString::number(n));
                const int error = RemoveWorkEntryAt(folder, entry, &other);
                if (error == EEXIST && other.st_uid != ::geteuid() && n < 99) {
                    notes << OthersEntryText(shown, other);
                    continue;
                }
                if (error != 0)
                    throw EFileWrite(path, error == EEXIST ? OthersEntryText(shown, other) : WorkEntryFaultText(shown, error),
                                     error);
                if (const int renamed = RenameAt(folder, store.Entry(), folder, entry, RENAME_NOREPLACE); renamed != 0)
                    throw EFileWrite(path, FileWriteFaultText(-renamed), -renamed);
                if (!notes.isEmpty())
                    ShowWarningMessage(notes.join(u'\n') +
                                       QStringLiteral("\nПрежний файл путей сохранен как \"%1\".").arg(shown));
                break;
            }
            SyncAt(folder);
        }
        return;
    }
    // The new store is made in memory, the old one kept as ".bak", then the
    // new one replaces it in one step: a failure at any point leaves a whole
    // store under the name, the old one or the new.
    TMemIniFile ini(path);
    ini.Clear();
    for (const auto& d : list.Items) {
        if (IsBlankIdent(d->Ident))
            continue;
        ini.WriteString(NameSection, d->Ident, d->MasterName);
        ini.WriteString(PathSection, d->Ident, d->SourcePath);
    }
    const QByteArray bytes = ini.FileBytes();
    if (exists) {
        // A name of the store's own: whatever stands there is replaced,
        // never written through.
        TNameWalk place;
        if (!place.Beside(store, backupEntry))
            throw EFileWrite(backup, FileWriteFaultText(errno), errno);
        TWholeFile file(place, backup, false);
        file.OtherWorkNames([&](int n) { return n < 99 ? backupName(n + 1) : QByteArray(); });
        file.Write(old);
        file.Commit();
        if (!file.Notes().isEmpty())
            ShowWarningMessage(file.Notes().join(u'\n'));
    }
    TWholeFile file(store, path, true);
    file.Write(bytes);
    file.Commit();
}

// --- Paradox table --------------------------------------------------------

QString TDatFileStorageDb::CreateStorage(const QString&)
{
    throw Exception(QStringLiteral("Создание DB-файлов в этой версии не поддерживается"));
}

void TDatFileStorageDb::WritePathStore(const QString&, TDatFileDescList&)
{
    throw Exception(QStringLiteral("Пути к dat-файлам доступны только для чтения"));
}

void TDatFileStorageDb::ReadPathStore(const QString& path, TDatFileDescList& list)
{
    TParadoxPasswordScope password(PathTablePassword);
    std::unique_ptr<TParadoxTable> table = OpenPathTable(path);
    if (!table)
        return;
    const QString folder = DatPathFolder(path);
    const QString root = StoreRoot(path, list);
    for (const QStringList& row : table->Rows) {
        const QString written = table->Value(row, QStringLiteral("MASTER_FILE"));
        TDatFileDesc d;
        d.Set(table->Value(row, QStringLiteral("MASTER_ID")), written, table->Value(row, QStringLiteral("MASTER_NAME")),
              folder);
        CheckDescPath(d, written, root);
        list.AddCopy(d);
    }
}

std::unique_ptr<TParadoxTable> OpenPathTable(const QString& path)
{
    const QString found = FindExistingPath(path, DatFolder());
    if (found.isEmpty())
        return nullptr;
    std::unique_ptr<TParadoxTable> table;
    try {
        table = std::make_unique<TParadoxTable>(found);
        if (!EnsureDescriptionColumn(found, *table))
            return nullptr;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Не могу открыть таблицу ") + e.Message() +
                        QStringLiteral("\nРабота программы невозможна"));
    }
    return table;
}

bool EnsureDescriptionColumn(const QString& path, TParadoxTable& table)
{
    QString text = QStringLiteral("Ошибка открытия файла ") + path;
    try {
        if (table.FieldIndex(QStringLiteral("DESCRIPTION")) < 0) {
            text = QStringLiteral("Ошибка реструктуризации файла ") + path;
            AddParadoxAlphaField(path, QStringLiteral("DESCRIPTION"), 255);
            table = TParadoxTable(path);
        }
        return true;
    } catch (const Exception& e) {
        ShowMessageBox(text + QStringLiteral("\n") + e.Message(), QStringLiteral("Ошибка"), MB_OK);
        return false;
    }
}
