/*
 * Turns a table form's shown fields into rows that can be ticked and renamed, and writes the
 * ticked ones, record by record, to a delimited text file. Prepare comes first: it fills Rows, the
 * settings key and the proposed file name, which the settings methods and Export then read. A
 * table's ticks and captions are kept as three comma-joined strings per named setting, beside a
 * separate entry for the default setting's name. Export may switch the data set to loading all
 * fields and leaves it so; RestoreLoadAllFields puts back the flag Prepare saved.
 */
#include "exchange/CsvExport.h"

#include "common/SysUtils.h"
#include "common/TextUtils.h"
#include "configbase/ConfigBase.h"
#include "configbase/TfLayout.h"
#include "exchange/CsvExp.h"
#include "platform/Exception.h"
#include "tableforms/FieldTypeNames.h"
#include "tables/DataSetTools.h"
#include "tables/SavePos.h"
#include "tables/XTable.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

#include <QFileInfo>

#include <memory>

namespace {

const QString kInfo = QStringLiteral("Info");
const QString kFailed = QStringLiteral("Не удалось выполнить экспорт в CSV\n");

QString FieldError(const QString& name)
{
    return QStringLiteral("Ошибка при обработке поля ") + name;
}

// A value the file cannot take, named by its column: "Ошибка при обработке
// поля <caption> (<reason>)".
[[noreturn]] void RefuseValue(const QString& caption, const QString& reason)
{
    throw Exception(FieldError(caption) + QStringLiteral(" (") + reason + u')');
}

// Qt's date letters in the program's: months are "m" there, and "/" and
// ":" stand for the program's separators unless quoted.
QString ProgramDateFormat(const QString& qtFormat)
{
    QString result;
    bool quoted = false;
    for (const QChar c : qtFormat) {
        // The quote itself is copied as well, so quoted text passes through unchanged; a doubled
        // quote flips the state twice and has no effect on it.
        if (c == u'\'')
            quoted = !quoted;
        // "dd/MM/yyyy" becomes dd"/"mm"/"yyyy: the slashes are quoted to stay literal, and the
        // month letters are lowered.
        if (!quoted && (c == u'/' || c == u':'))
            result += u'"' + QString(c) + u'"';
        else
            result += !quoted && c == u'M' ? QChar(u'm') : c;
    }
    return result;
}

// The first match wins. The index is written only on a hit, so the caller sets its own value for a
// miss beforehand.
bool ContainsNoCase(const QStringList& list, const QString& name, int* index = nullptr)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(name, Qt::CaseInsensitive) == 0) {
            if (index)
                *index = i;
            return true;
        }
    return false;
}

}  // namespace

QString ExportRowName(TDataSet& table, int row)
{
    QString name = QStringLiteral("запись ") + QString::number(row);
    auto* described = dynamic_cast<TXTable*>(&table);
    if (!described)
        return name;
    // The name grows key by key, so when reading a later key throws, the values already appended
    // stay in it.
    try {
        for (const QString& key : described->GetKeyFields())
            if (const TField* field = described->FindField(key))
                name += QStringLiteral(", ") + key + QStringLiteral(" = ") + field->AsString();
    } catch (const std::exception&) {
        // No key: the number alone.
    }
    return name;
}

TCsvLocale CsvLocaleOf(const QLocale& locale)
{
    TCsvLocale result;
    const QString point = locale.decimalPoint();
    result.DecimalSeparator = point.isEmpty() ? QChar(u'.') : point.at(0);
    // The two separators must differ: with "," for both, the number 1,5 would read back as two
    // columns.
    result.Separator = result.DecimalSeparator == u',' ? QChar(u';') : QChar(u',');
    // A month written by name ("5 мар 2024", the C locale's) is no date to a
    // reader of the file: the program's own short date then, as the grid shows.
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    // The test for "MMM" also catches the full month name "MMMM"; an empty format takes the same
    // fallback.
    result.DateFormat = format.isEmpty() || format.contains(QLatin1String("MMM"))
                            ? FormatSettings().ShortDateFormat
                            : ProgramDateFormat(format);
    return result;
}

QString CsvFieldTypeText(int fieldType, int subType)
{
    // Only the type name is cut to 10 characters; the subtype is appended in full.
    QString text = GetFieldTypeName(fieldType).left(10);
    const QString sub = GetFieldSubtypeName(subType);
    if (!sub.isEmpty())
        text += u'/' + sub;
    return text;
}

QString CsvSettingsKey(const QString& physicalName, const QString& tableName)
{
    QString name = physicalName.trimmed();
    if (name.isEmpty())
        return tableName;
    // A file table is named by its file; a server table may carry its owner.
    const QFileInfo file(name);
    // A suffix alone does not prove a file, since "dbo.Orders" has one too: a slash or a db or dbf
    // extension is needed as well. "C:/data/orders.dbf" gives "orders".
    if (!file.suffix().isEmpty() && (name.contains(u'/') || name.contains(u'\\') ||
                                     file.suffix().compare(QLatin1String("db"), Qt::CaseInsensitive) == 0 ||
                                     file.suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0))
        return file.completeBaseName();
    // The text after the last dot counts, so "srv.dbo.Orders" gives "Orders".
    const int dot = int(name.lastIndexOf(u'.'));
    return dot < 0 ? name : name.mid(dot + 1);
}

void TCsvExport::Prepare(TXTable* dataSet)
{
    m_dataSet = dataSet;
    // Has to be read before an export turns the flag on, because RestoreLoadAllFields writes this
    // copy back.
    m_savedLoadAll = dataSet->LoadAllFields;
    Rows.clear();
    const TTblInfoBase* info = dataSet->GetTblInfo();
    TFieldLines list;
    // A full description fills the list itself; for a plain one the Show flag of each field
    // decides here.
    if (const auto* full = dynamic_cast<const TTblInfo*>(info)) {
        full->FillFieldList(list, false);
    } else {
        for (const auto& holder : info->Fields)
            if (holder->Show)
                list.Add(holder->FieldName, holder.get());
    }
    for (int i = 0; i < list.Count(); ++i) {
        TTblField* field = list.Objects[size_t(i)];
        if (!field)
            throw Exception(FieldError(list.Lines[i]));
        if (IsColourMask(*field))
            continue;
        TCsvExportRow row;
        row.Caption = row.PhysicalName = list.Lines[i];
        row.TypeText = CsvFieldTypeText(field->FieldType, field->SubType);
        // The row borrows the field from the table's description and does not own it, so Rows may
        // be used only while that description lives.
        row.Field = field;
        Rows.push_back(row);
    }
    SettingsKey = CsvSettingsKey(dataSet->GetPhysicalName(), info->TableName);
    FileName = SettingsKey + QStringLiteral(".csv");
    // A file set before Prepare is kept.
    if (SettingsFile.isEmpty())
        SettingsFile = GetConfigDatName();
}

// Walks three levels: the export's part, the table's part under SettingsKey, then the named
// collection. With create set, missing levels are made on the way. A store that cannot be opened
// throws, while an absent level gives a negative result.
int TCsvExport::OpenSettings(TConfigBase& base, const QString& name, bool create, int* tablePart) const
{
    const QString file = SettingsFile.isEmpty() ? GetConfigDatName() : SettingsFile;
    if (!base.Open(file, false, QString(), 0))
        throw Exception(QStringLiteral("Невозможно открыть файл ") + file);
    int part = base.OpenPath(-1, SettingsPart, false, create);
    // This return leaves tablePart untouched, so callers set it to a negative value first, as
    // DeleteSetting does.
    if (part < 0)
        return -1;
    part = base.OpenPart(part, SettingsKey, create);
    if (tablePart)
        *tablePart = part;
    if (part < 0 || name.isEmpty())
        return part;
    return base.OpenCollection(part, name, create);
}

QStringList TCsvExport::SettingNames() const
{
    TConfigBase base;
    const int part = OpenSettings(base, QString(), false);
    QStringList names;
    if (part < 0)
        return names;
    TCfgSearchRec rec;
    QString name;
    // Parts are skipped, which keeps the part holding the default's name out of the list of
    // settings.
    for (bool found = base.FindFirst(part, name, rec); found; found = base.FindNext(part, name, rec))
        if (rec.IsCollection && !rec.IsPart)
            names << name;
    return names;
}

QString TCsvExport::DefaultSettingName() const
{
    TConfigBase base;
    const int part = OpenSettings(base, QString(), false);
    if (part < 0)
        return {};
    const int info = base.OpenPart(part, kInfo, false);
    // A missing level at any depth ends in an empty name, not in an error.
    const int collection = info < 0 ? -1 : base.OpenCollection(info, kInfo, false);
    QString name;
    if (collection >= 0)
        base.ReadString(collection, 0, name);
    return name;
}

void TCsvExport::WriteDefaultSettingName(const QString& name) const
{
    TConfigBase base;
    const int part = OpenSettings(base, QString(), true);
    const int info = base.OpenPart(part, kInfo, true);
    base.WriteString(base.OpenCollection(info, kInfo, true), 0, name);
}

void TCsvExport::ApplySetting(const QString& name)
{
    QString texts[3];
    {
        TConfigBase base;
        const int collection = OpenSettings(base, name, false);
        if (collection >= 0)
            for (int i = 0; i < 3; ++i)
                base.ReadString(collection, i, texts[i]);
    }
    QStringList unticked, changed, captions;
    SplitText(texts[0], unticked, QStringLiteral(","));
    SplitText(texts[1], changed, QStringLiteral(","));
    SplitText(texts[2], captions, QStringLiteral(","));
    // With the stored lines "PRICE", "NAME,CITY" and "Title,Town", PRICE is unticked, NAME gets
    // "Title" and CITY gets "Town". Stored names without a row are ignored.
    for (TCsvExportRow& row : Rows) {
        row.Checked = !ContainsNoCase(unticked, row.PhysicalName);
        int at = -1;
        // The second and third lines pair up by position; a name without a partner in the captions
        // falls back to the physical name.
        row.Caption = ContainsNoCase(changed, row.PhysicalName, &at) && at < captions.size() ? captions[at]
                                                                                           : row.PhysicalName;
    }
}

void TCsvExport::SaveSetting(const QString& name) const
{
    QStringList unticked, changed, captions;
    for (const TCsvExportRow& row : Rows) {
        // Storing the unticked names rather than the ticked ones makes a field added to the table
        // later come up ticked.
        if (!row.Checked)
            unticked << row.PhysicalName;
        // A caption differing only in case counts as unchanged and is not stored.
        if (row.Caption.compare(row.PhysicalName, Qt::CaseInsensitive) != 0) {
            if (row.Caption.contains(u','))
                throw Exception(QStringLiteral("Название поля \"%1\" не может содержать запятую").arg(row.Caption));
            changed << row.PhysicalName;
            captions << row.Caption;
        }
    }
    // The store is opened only after every caption passed the comma test, so a refusal leaves the
    // stored setting as it was.
    TConfigBase base;
    const int collection = OpenSettings(base, name, true);
    base.WriteString(collection, 0, unticked.join(u','));
    base.WriteString(collection, 1, changed.join(u','));
    base.WriteString(collection, 2, captions.join(u','));
}

void TCsvExport::DeleteSetting(const QString& name) const
{
    bool wasDefault = false;
    {
        // This object ends with the block, before the default-name methods open the same file
        // through their own.
        TConfigBase base;
        int part = -1;
        OpenSettings(base, QString(), false, &part);
        if (part >= 0)
            base.DeleteCollection(part, name);
    }
    // An unset default reads as an empty name, so an empty argument must not count as a match.
    wasDefault = !name.isEmpty() && DefaultSettingName() == name;
    if (wasDefault)
        WriteDefaultSettingName(QString());
}

int TCsvExport::CheckedCount() const
{
    int count = 0;
    for (const TCsvExportRow& row : Rows)
        count += row.Checked ? 1 : 0;
    return count;
}

void TCsvExport::SetAllChecked(bool checked)
{
    for (TCsvExportRow& row : Rows)
        row.Checked = checked;
}

bool TCsvExport::Export(const TCsvLocale& locale)
{
    TXTable* table = m_dataSet;
    // Both guards are destroyed on every way out, the early return and the exceptions included.
    TLocal_DisableControls controls(table);
    TLocal_SavePos position(table);
    // The query is repeated only when the flag really changes, so a second export does not read
    // the table again.
    if (!m_savedLoadAll && !table->LoadAllFields) {
        table->LoadAllFields = true;
        table->Requery();
    }
    // Asked before the writer exists, so a "no" leaves the file untouched. Without a callback an
    // existing file is replaced unasked.
    if (QFileInfo::exists(FileName) && ConfirmReplace && !ConfirmReplace(FileName))
        return false;
    try {
        // These pointers lead into Rows, which must not grow or shrink until the run ends.
        std::vector<const TCsvExportRow*> ticked;
        for (const TCsvExportRow& row : Rows)
            if (row.Checked)
                ticked.push_back(&row);
        TCSVExp writer(FileName, locale.Separator, locale.DecimalSeparator, locale.DateFormat, int(ticked.size()));
        if (IncludeCaptions) {
            for (const TCsvExportRow* row : ticked)
                try {
                    writer.Write(row->Caption);
                } catch (const EConvertError& e) {
                    RefuseValue(row->Caption, e.Message());
                }
            writer.EndLine();
        }
        // A field without its data-set field fails at the first record: an
        // empty data set writes its header alone.
        std::vector<const TField*> fields;
        table->First();
        if (!table->Eof())
            for (const TCsvExportRow* row : ticked) {
                if (!row->Field || !row->Field->DataField)
                    throw Exception(FieldError(row->Caption));
                // Filled in the order of ticked, so index i names the same column in both lists
                // when a value is refused.
                fields.push_back(row->Field->DataField);
            }
        for (int record = 1; !table->Eof(); table->Next(), ++record) {
            for (size_t i = 0; i < fields.size(); ++i)
                try {
                    writer.Write(*fields[i]);
                } catch (const EConvertError& e) {
                    // The user reads, for instance, the caption followed by "(reason; запись 3, ID
                    // = 17)".
                    RefuseValue(ticked[i]->Caption, e.Message() + QStringLiteral("; ") + ExportRowName(*table, record));
                }
            writer.EndLine();
        }
        // Reached only after the last record; an exception destroys the writer without this call.
        writer.Close();
    } catch (const Exception& e) {
        // Refusals thrown above by RefuseValue end here too, and so get the prefix once.
        throw Exception(kFailed + e.Message());
    }
    return true;
}

void TCsvExport::RestoreLoadAllFields()
{
    // Does nothing before Prepare. Only the flag is set back; the data set is not queried again.
    if (m_dataSet)
        m_dataSet->LoadAllFields = m_savedLoadAll;
}
