#include "exchange/DbfExport.h"

#include "common/Service.h"
#include "configbase/TblInfoBase.h"
#include "database/ConfigDB.h"
#include "database/DbfTable.h"
#include "database/FieldNames.h"
#include "database/FileStoredObject.h"
#include "platform/Exception.h"
#include "tables/DataSetTools.h"
#include "tables/SavePos.h"
#include "tables/XTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>

QString TDbfNameCheck::Refusal() const
{
    return Valid ? QStringLiteral("Расширение файла должно быть .DBF") : QStringLiteral("Неправильное имя файла");
}

TDbfNameCheck CheckNewDbfName(const QString& text)
{
    TDbfNameCheck check;
    QString name = text.trimmed();
    const QFileInfo info(name);
    if (!name.isEmpty() && info.suffix().isEmpty() && !name.endsWith(u'.'))
        name += QStringLiteral(".dbf");
    check.Name = name;
    const QString file = QFileInfo(name).fileName();
    static const QString forbidden = QStringLiteral("<>:\"|?*");
    check.Valid = !file.isEmpty() && file != QLatin1String(".dbf") &&
                  std::none_of(file.begin(), file.end(), [](QChar c) { return forbidden.contains(c) || c < u' '; });
    check.DbfExtension = QFileInfo(name).suffix().toLower() == QLatin1String("dbf");
    return check;
}

// ---- mapping

void TDbfMapping::Compute(const QStringList& fileFields, const QStringList& sourceFields)
{
    m_mapped = MatchFieldNames(fileFields, sourceFields, m_dst, m_src);
}

int TDbfMapping::SourcesUsed() const
{
    return int(std::count_if(m_src.begin(), m_src.end(), [](int n) { return n > 0; }));
}

void TDbfMapping::Unmap(int fileField)
{
    int& source = m_dst.at(size_t(fileField));
    if (source < 0)
        return;
    --m_src.at(size_t(source));
    source = -1;
    --m_mapped;
}

void TDbfMapping::Select(int fileField, int sourceField)
{
    const int was = SourceOf(fileField);
    Unmap(fileField);
    if (was == sourceField)
        return;
    m_dst.at(size_t(fileField)) = sourceField;
    ++m_src.at(size_t(sourceField));
    ++m_mapped;
}

// ---- the export

void TDbfExport::Prepare(TXTable* dataSet)
{
    Fields.SettingsPart = PartName();
    Fields.Prepare(dataSet);
    ProposedName = Fields.SettingsKey + QStringLiteral(".dbf");
    FileFields.clear();
    Mapping.Compute({}, SourceNames());
}

QStringList TDbfExport::SourceNames() const
{
    QStringList names;
    for (const TCsvExportRow& row : Fields.Rows)
        names << row.PhysicalName;
    return names;
}

void TDbfExport::LoadFileFields(const QString& path)
{
    if (!QFileInfo(path).isFile())
        throw Exception(QStringLiteral("Файл '") + path + QStringLiteral("'  не существует."));
    FileFields = ReadFileTableFieldNames(path);
    Mapping.Compute(FileFields, SourceNames());
}

QStringList TDbfExport::NewFileNames(QStringList* notes) const
{
    TTblInfoBase info;
    for (const TCsvExportRow& row : Fields.Rows) {
        if (!row.Checked)
            continue;
        TTblField* f = info.Fields.Add();
        if (row.Field)
            f->Assign(*row.Field);
        f->FieldName = row.Caption;
    }
    ShortenDbfFieldNames(info, notes);
    QStringList names;
    for (int i = 0; i < info.Fields.Count(); ++i)
        names << info.Fields.GetItem(i)->FieldName;
    return names;
}

namespace {

// Every field of the table is copied: a data set that reads some of them
// only is re-read with all; the window puts the switch back when it closes.
void ReadAllFields(TXTable& table)
{
    if (!table.LoadAllFields) {
        table.LoadAllFields = true;
        table.Requery();
    }
}

TField* SourceField(const TCsvExportRow& row)
{
    if (!row.Field || !row.Field->DataField)
        throw Exception(QStringLiteral("Ошибка при обработке поля ") + row.PhysicalName);
    return row.Field->DataField;
}

void CopyRows(TXTable& table, TDBFTable& dbf, const std::vector<std::pair<QString, TField*>>& pairs)
{
    for (table.First(); !table.Eof(); table.Next()) {
        dbf.Append();
        for (const auto& [name, field] : pairs)
            dbf.SetFieldValue(name, *field);
        dbf.Post();
    }
}

}  // namespace

void TDbfExport::WriteEvent() const
{
    if (IConfigOperator* op = TService<IConfigOperator>::Find())
        op->WriteEvent(QStringLiteral("Выгрузка в DBF"),
                       QStringLiteral("Табличная форма ") + (FormName.isEmpty() ? QStringLiteral("неизвестна") : FormName));
}

QString TDbfExport::ExportNew(const QString& path)
{
    TXTable& table = *DataSet();
    TLocal_DisableControls controls(&table);
    TLocal_SavePos position(&table);
    ReadAllFields(table);
    const QStringList names = NewFileNames(nullptr);
    std::vector<std::pair<QString, TField*>> pairs;
    TDBFTable dbf;
    const QFileInfo target(path);
    dbf.Folder = target.absolutePath() + u'/';
    dbf.TableName = target.fileName();
    dbf.WrittenWhole = true;
    int n = 0;
    for (const TCsvExportRow& row : Fields.Rows) {
        if (!row.Checked)
            continue;
        TField* field = SourceField(row);
        dbf.AddField(*field, names.at(n++));
        pairs.emplace_back(names.at(n - 1), field);
    }
    if (pairs.empty())
        throw Exception(QStringLiteral("Не выбрано ни одного поля для выгрузки"));
    dbf.CreateTable();
    try {
        CopyRows(table, dbf, pairs);
        dbf.CloseTable();
    } catch (...) {
        dbf.CloseTable();
        throw;
    }
    WriteEvent();
    return {};
}

QString TDbfExport::ExportExisting(const QString& path, bool emptyFirst)
{
    TXTable& table = *DataSet();
    TLocal_DisableControls controls(&table);
    TLocal_SavePos position(&table);
    ReadAllFields(table);
    if (!QFileInfo(path).isFile())
        throw Exception(QStringLiteral("Нет такого файла"));
    std::vector<std::pair<QString, TField*>> pairs;
    for (int i = 0; i < FileFields.size(); ++i)
        if (const int source = Mapping.SourceOf(i); source >= 0)
            pairs.emplace_back(FileFields[i], SourceField(Fields.Rows.at(size_t(source))));
    if (pairs.empty())
        throw Exception(QStringLiteral("Не задано соответствие полей"));
    // The work goes into a copy beside the file: emptied and filled, or
    // left alone, but never half of it.
    const QFileInfo target(path);
    QTemporaryFile work(target.absolutePath() + QStringLiteral("/~dbfXXXXXX.dbf"));
    if (!work.open())
        throw Exception(QStringLiteral("Не удалось создать рабочую копию файла ") + path);
    work.close();
    QFile::remove(work.fileName());
    // The memo file goes with the table: its blocks are what the rows point at.
    const auto memoOf = [](const QString& table) {
        const QFileInfo info(table);
        return info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".dbt");
    };
    const QString memo = FindFileAnyCase(memoOf(path));
    const bool hasMemo = QFileInfo(memo).isFile();
    const QString workMemo = memoOf(work.fileName());
    const auto dropWork = [&] {
        QFile::remove(work.fileName());
        if (hasMemo)
            QFile::remove(workMemo);
    };
    if (!QFile::copy(path, work.fileName()) || (hasMemo && !QFile::copy(memo, workMemo))) {
        dropWork();
        throw Exception(QStringLiteral("Не удалось создать рабочую копию файла ") + path);
    }
    {
        TDBFTable dbf;
        dbf.Folder = target.absolutePath() + u'/';
        dbf.TableName = QFileInfo(work.fileName()).fileName();
        try {
            dbf.OpenTable(!emptyFirst);
            CopyRows(table, dbf, pairs);
            dbf.CloseTable();
        } catch (...) {
            dbf.CloseTable();
            dropWork();
            throw;
        }
    }
    // Two files cannot be replaced in one step: the memo file goes first,
    // the table that points into it right after.
    if (hasMemo && std::rename(QFile::encodeName(workMemo).constData(), QFile::encodeName(memo).constData()) != 0) {
        dropWork();
        throw Exception(QStringLiteral("Не удалось заменить файл ") + memo);
    }
    if (std::rename(QFile::encodeName(work.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        dropWork();
        throw Exception(QStringLiteral("Не удалось заменить файл ") + path);
    }
    WriteEvent();
    return {};
}
