// The two kinds of path stores: INI files (read and written) and the
// password-protected Paradox table of older installations (read only).
#include "database/DatFilePath.h"
#include "platform/SystemError.h"
#include "database/ParadoxTable.h"

#include "common/MessageBox.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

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

} // namespace

// --- INI ------------------------------------------------------------------

QString TDatFileStorageIni::CreateStorage(const QString& name)
{
    return name + QStringLiteral(".INI");
}

void TDatFileStorageIni::ReadPathStore(const QString& path, TDatFileDescList& list)
{
    const TIniFile ini(path);
    const QString folder = DatPathFolder(path);
    for (const QString& key : ini.ReadSection(NameSection)) {
        TDatFileDesc* d = list.AddCopy(TDatFileDesc());
        d->Set(key, ini.ReadString(PathSection, key, QString()), ini.ReadString(NameSection, key, QString()), folder);
    }
}

void TDatFileStorageIni::WritePathStore(const QString& path, TDatFileDescList& list)
{
    if (QFileInfo::exists(path)) {
        const QByteArray from = QFile::encodeName(path);
        const QByteArray to = QFile::encodeName(path + QStringLiteral(".bak"));
        // rename() replaces an older ".bak" in one step.
        if (std::rename(from.constData(), to.constData()) != 0) {
            const int code = errno;
            throw Exception(QStringLiteral("%1 (%2)").arg(SystemErrorText(code)).arg(code));
        }
    }
    if (list.GetCount() == 0)
        return;
    TIniFile ini(path);
    for (const auto& d : list.Items) {
        if (IsBlankIdent(d->Ident))
            continue;
        ini.WriteString(NameSection, d->Ident, d->MasterName);
        ini.WriteString(PathSection, d->Ident, d->SourcePath);
    }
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
    for (const QStringList& row : table->Rows) {
        TDatFileDesc* d = list.AddCopy(TDatFileDesc());
        d->Set(table->Value(row, QStringLiteral("MASTER_ID")), table->Value(row, QStringLiteral("MASTER_FILE")),
               table->Value(row, QStringLiteral("MASTER_NAME")), folder);
    }
}

std::unique_ptr<TParadoxTable> OpenPathTable(const QString& path)
{
    const QString found = FindExistingPath(path, DatFolder);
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
