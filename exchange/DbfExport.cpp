/*
 * Copies the ticked rows of a TCsvExport list, or the fields mapped onto an existing file's
 * columns, into a DBF table. ExportNew and ExportExisting both turn their choice into pairs of
 * column name and source field and hand them to WriteDbfRows, which copies every record or
 * abandons the table. The field pointers are borrowed from the source data set, so copying only
 * has to move its cursor. ExportExisting relies on LoadFileFields having filled the file's names
 * and the mapping for the same path.
 */
#include "exchange/DbfExport.h"

#include "common/Service.h"
#include "configbase/TblInfoBase.h"
#include "database/ConfigDB.h"
#include "database/DbfField.h"
#include "database/DbfTable.h"
#include "database/FieldNames.h"
#include "database/FileStoredObject.h"
#include "platform/Exception.h"
#include "platform/WholeFile.h"
#include "tables/DataSetTools.h"
#include "tables/SavePos.h"
#include "tables/XTable.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

QString TDbfNameCheck::Refusal() const
{
    // Meaningful only when Accepted is false: a valid name can then have failed on its extension
    // alone.
    return Valid ? QStringLiteral("Расширение файла должно быть .DBF") : QStringLiteral("Неправильное имя файла");
}

TDbfNameCheck CheckNewDbfName(const QString& text)
{
    TDbfNameCheck check;
    QString name = text.trimmed();
    const QFileInfo info(name);
    // "sales" becomes "sales.dbf", while "sales." and "sales.txt" stay as typed and fail the
    // extension test below.
    if (!name.isEmpty() && info.suffix().isEmpty() && !name.endsWith(u'.'))
        name += QStringLiteral(".dbf");
    check.Name = name;
    // Only the last path component is tested for forbidden characters, so the colon of a drive
    // letter does no harm.
    const QString file = QFileInfo(name).fileName();
    static const QString forbidden = QStringLiteral("<>:\"|?*");
    // A bare ".dbf" has the suffix "dbf" and would pass the extension test, so it is refused here
    // as having no name.
    check.Valid = !file.isEmpty() && file != QLatin1String(".dbf") &&
                  std::none_of(file.begin(), file.end(), [](QChar c) { return forbidden.contains(c) || c < u' '; });
    check.DbfExtension = QFileInfo(name).suffix().toLower() == QLatin1String("dbf");
    return check;
}

// ---- mapping

void TDbfMapping::Compute(const QStringList& fileFields, const QStringList& sourceFields)
{
    // Three members stay in step from here on: m_dst holds a source index or a negative number per
    // file field, m_src counts how often each source is taken, and m_mapped counts the file fields
    // that have a source.
    m_mapped = MatchFieldNames(fileFields, sourceFields, m_dst, m_src);
}

int TDbfMapping::SourcesUsed() const
{
    // Can be lower than Mapped: one source feeding two file fields counts once here and twice
    // there.
    return int(std::count_if(m_src.begin(), m_src.end(), [](int n) { return n > 0; }));
}

void TDbfMapping::Unmap(int fileField)
{
    int& source = m_dst.at(size_t(fileField));
    if (source < 0)
        return;
    // The counter has to go down before the next line overwrites the index it is found by.
    --m_src.at(size_t(source));
    source = -1;
    --m_mapped;
}

void TDbfMapping::Select(int fileField, int sourceField)
{
    // Read before Unmap clears it. With file field 0 mapped to source 2, Select(0, 2) leaves it
    // unmapped, while Select(0, 3) moves it: source 2 counts one less, source 3 one more, and the
    // mapped total stays the same.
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
    // Keeps this export's field sets apart from the CSV settings of the same table.
    Fields.SettingsPart = PartName();
    Fields.Prepare(dataSet);
    ProposedName = Fields.SettingsKey + QStringLiteral(".dbf");
    FileFields.clear();
    // The answers are filed by physical name alone, and another data set may use the same names.
    m_holdsDates.clear();
    Mapping.Compute({}, SourceNames());
}

namespace {

// Whether a date column holds every value of the field: no row has a time
// of day.
bool DatesHoldAll(const TDataSet& data, const TField* field)
{
    for (int i = 0, n = data.ViewRowCount(); i < n; ++i) {
        const QVariant& v = data.ViewCell(i, field);
        // Null cells and values of other types do not count against a date column, and neither
        // does a time of exactly midnight.
        if (!v.isNull() && v.typeId() == QMetaType::QDateTime && v.toDateTime().time() != QTime(0, 0))
            return false;
    }
    return true;
}

}  // namespace

QList<char> TDbfExport::OfferedTypes(const TCsvExportRow& row) const
{
    if (!row.Field || !row.Field->DataField)
        return {};
    const TField* field = row.Field->DataField;
    QList<char> letters = DbfLettersOfFieldType(field->DataType());
    // A date-time goes into a date column only when no row has a time of
    // day; the rows are read once for the field.
    if (letters.contains('D') && field->DataType() == ftDateTime && DataSet()) {
        // The answer is kept until the next Prepare, so rows changed in between are not looked at
        // again.
        const auto known = m_holdsDates.constFind(row.PhysicalName);
        const bool dates = known != m_holdsDates.cend() ? *known : DatesHoldAll(*DataSet(), field);
        m_holdsDates.insert(row.PhysicalName, dates);
        if (!dates)
            letters.removeAll('D');
    }
    return letters;
}

char TDbfExport::ChosenType(const TCsvExportRow& row) const
{
    const QList<char> offered = OfferedTypes(row);
    // A row without a stored choice gives a zero letter here. It, or a choice no longer offered,
    // falls back to the first type; with nothing offered the result is zero.
    const char chosen = m_types.value(row.PhysicalName);
    return offered.contains(chosen) ? chosen : offered.value(0);
}

void TDbfExport::ChooseType(const TCsvExportRow& row, char letter)
{
    const QList<char> offered = OfferedTypes(row);
    if (!offered.contains(letter))
        return;
    // Only departures from the first type are stored. With N and F offered, choosing F adds an
    // entry and choosing N removes it. The test above has already ruled out an empty list.
    if (letter == offered.first())
        m_types.remove(row.PhysicalName);
    else
        m_types.insert(row.PhysicalName, letter);
}

QString DbfTypeText(char letter)
{
    switch (letter) {
    case 'C': return QStringLiteral("Строка (C)");
    case 'N': return QStringLiteral("Число (N)");
    case 'F': return QStringLiteral("Число (F)");
    case 'D': return QStringLiteral("Дата (D)");
    case 'L': return QStringLiteral("Логическое (L)");
    case 'M': return QStringLiteral("Мемо (M)");
    default: return QString();
    }
}

// Unticked rows are included, so a position in this list is also an index into Fields.Rows, which
// ExportExisting relies on.
QStringList TDbfExport::SourceNames() const
{
    QStringList names;
    for (const TCsvExportRow& row : Fields.Rows)
        names << row.PhysicalName;
    return names;
}

void TDbfExport::LoadFileFields(const QString& path)
{
    // A folder or a device is named as what it is, not as missing.
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile())
        CheckPlainFileTarget(path);
    if (!QFileInfo(path).isFile())
        throw Exception(QStringLiteral("Файл '") + path + QStringLiteral("'  не существует."));
    FileFields = ReadFileTableFieldNames(path);
    Mapping.Compute(FileFields, SourceNames());
}

QStringList TDbfExport::NewFileNames(QStringList* notes) const
{
    // A scratch description: names are replaced and shortened in it, and the table's own fields
    // keep theirs.
    TTblInfoBase info;
    for (const TCsvExportRow& row : Fields.Rows) {
        if (!row.Checked)
            continue;
        TTblField* f = info.Fields.Add();
        if (row.Field)
            f->Assign(*row.Field);
        // Set after Assign so that the caption wins over a copied name.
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

void CopyRows(TDataSet& table, TDBFTable& dbf, const TDbfColumnSources& pairs)
{
    int row = 0;
    for (table.First(); !table.Eof(); table.Next()) {
        ++row;
        dbf.Append();
        try {
            for (const auto& [name, field] : pairs)
                dbf.SetFieldValue(name, *field);
        } catch (const EDbfFieldError& e) {
            // Only the reason is extended by the row; the field stays as reported, and other
            // exceptions pass unchanged.
            throw EDbfFieldError(e.Field, e.Reason + QStringLiteral("; ") + ExportRowName(table, row));
        }
        dbf.Post();
    }
}

}  // namespace

void WriteDbfRows(const QString& path, TDataSet& source, const TDbfColumnSources& columns, bool existing,
                  bool emptyFirst, const QList<char>& letters)
{
    TDBFTable dbf;
    const QFileInfo target(path);
    dbf.Folder = target.absolutePath() + u'/';
    dbf.TableName = target.fileName();
    // Made aside, or worked on a copy made aside (with its memo file):
    // closing puts the file in place, abandoning drops the copy.
    dbf.WrittenWhole = true;
    if (existing) {
        // The flag goes in negated: true for adding to the file's records, false for emptying it.
        dbf.OpenTable(!emptyFirst);
    } else {
        for (size_t i = 0; i < columns.size(); ++i) {
            const auto& [name, field] = columns[i];
            // Letter i belongs to column i. Past the end of the list the value is zero, so an
            // empty list lets every column take its type from the field.
            if (const char letter = letters.value(qsizetype(i)))
                dbf.AddField(*field, name, letter);
            else
                dbf.AddField(*field, name);
        }
        dbf.CreateTable();
    }
    try {
        CopyRows(source, dbf, columns);
    } catch (...) {
        // Catches everything, faults of the standard library included, and passes the original
        // exception on.
        dbf.AbandonTable();
        throw;
    }
    // Outside the try block and after the last row, because closing is what puts the file in
    // place.
    dbf.CloseTable();
}

void TDbfExport::WriteEvent() const
{
    // Without a registered operator service the export goes unrecorded but still succeeds.
    if (IConfigOperator* op = TService<IConfigOperator>::Find())
        op->WriteEvent(QStringLiteral("Выгрузка в DBF"),
                       QStringLiteral("Табличная форма ") + (FormName.isEmpty() ? QStringLiteral("неизвестна") : FormName));
}

QString TDbfExport::ExportNew(const QString& path)
{
    TXTable& table = *DataSet();
    TLocal_DisableControls controls(&table);
    TLocal_SavePos position(&table);
    // Precedes SourceField and ChosenType, which work on the data fields and rows as the requery
    // leaves them.
    ReadAllFields(table);
    const QStringList names = NewFileNames(nullptr);
    TDbfColumnSources pairs;
    QList<char> letters;
    int n = 0;
    for (const TCsvExportRow& row : Fields.Rows) {
        if (!row.Checked)
            continue;
        // The counter moves for ticked rows only, matching NewFileNames. With A and C ticked and B
        // not, names holds two entries, and C takes names[1] although it is row 2.
        pairs.emplace_back(names.at(n++), SourceField(row));
        letters << ChosenType(row);
    }
    // Checked before WriteDbfRows, so an empty choice creates no file.
    if (pairs.empty())
        throw Exception(QStringLiteral("Не выбрано ни одного поля для выгрузки"));
    WriteDbfRows(path, table, pairs, false, false, letters);
    WriteEvent();
    return {};
}

QString TDbfExport::ExportExisting(const QString& path, bool emptyFirst)
{
    TXTable& table = *DataSet();
    TLocal_DisableControls controls(&table);
    TLocal_SavePos position(&table);
    ReadAllFields(table);
    // Runs before the existence test, which then sees the folder as this call leaves it.
    FinishDbfTableFiles(path);
    if (!QFileInfo(path).isFile())
        throw Exception(QStringLiteral("Нет такого файла"));
    TDbfColumnSources pairs;
    // File fields without a source are left out of the pairs, so no value is set for them; one
    // source may appear in several pairs.
    for (int i = 0; i < FileFields.size(); ++i)
        if (const int source = Mapping.SourceOf(i); source >= 0)
            pairs.emplace_back(FileFields[i], SourceField(Fields.Rows.at(size_t(source))));
    if (pairs.empty())
        throw Exception(QStringLiteral("Не задано соответствие полей"));
    WriteDbfRows(path, table, pairs, true, emptyFirst);
    WriteEvent();
    return {};
}
