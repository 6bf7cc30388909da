// The two kinds of path stores: INI files (read and written) and the
// password-protected Paradox table of older installations (read only).
#include "database/DatFilePath.h"
#include "platform/SystemError.h"
#include "database/ParadoxTable.h"

#include "common/MessageBox.h"
#include "platform/FileKind.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/PlainFile.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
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
    auto fail = [](int code) {
        throw Exception(QStringLiteral("%1 (%2)").arg(SystemErrorText(code)).arg(code));
    };
    const QString backup = path + QStringLiteral(".bak");
    CheckWriteTarget(path, TFileKind::Configuration);
    if (list.GetCount() == 0) {
        // No lines: the store goes to ".bak", a name of the store's own
        // (rename() replaces an older one in one step; a folder left there
        // goes first).
        if (QFileInfo::exists(path)) {
            ClearWorkName(backup, backup);
            if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) != 0)
                fail(errno);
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
    if (QFileInfo::exists(path)) {
        const QByteArray bytes = ReadPlainFileBytes(path);
        // A name of the store's own: whatever stands there is replaced,
        // never written through.
        TWholeFile file(backup, backup);
        file.Write(bytes);
        file.Commit();
    }
    ini.UpdateFile();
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
