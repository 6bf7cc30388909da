#pragma once
// The CSV export of a table form's rows: the columns offered (the shown
// fields of the table's description), ticked and renamed for the header
// line, the column settings kept per table in "CONFIG.DAT" below
// "_CSV_EXPORT", and the run that writes every row. The dialog is a thin
// view over this state.
#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TConfigBase;
class TDataSet;
class TTblField;
class TXTable;

// The row a refused value stands in, for the user to find it: "запись " and
// its number and, for a table with a key, the key's values.
QString ExportRowName(TDataSet& table, int row);

struct TCsvExportRow {
    // The name in the header line; the physical name at first.
    QString Caption;
    QString PhysicalName;
    QString TypeText;
    TTblField* Field = nullptr;
    bool Checked = true;
};

// What the system's locale gives a CSV file.
struct TCsvLocale {
    QChar Separator = u',';
    QChar DecimalSeparator = u'.';
    // In the program's format letters ("dd.mm.yyyy").
    QString DateFormat;
};
// There is no list separator here: ";" when the decimal separator is ",",
// else ","; the short date format of the locale.
TCsvLocale CsvLocaleOf(const QLocale& locale);

// The type column: the type's name cut to 10 characters, "/" and the
// subtype's name when it has one.
QString CsvFieldTypeText(int fieldType, int subType);

class TCsvExport {
public:
    static QString PartName() { return QStringLiteral("_CSV_EXPORT"); }

    // Rows of the description's shown fields; raises "Ошибка при обработке
    // поля " + name for a name without description field.
    void Prepare(TXTable* dataSet);
    TXTable* DataSet() const { return m_dataSet; }

    // ---- settings; each action opens and closes the store
    // The table's part (empty name) or the named setting's collection;
    // negative when absent. `tablePart` gets the table's part.
    int OpenSettings(TConfigBase& base, const QString& name, bool create, int* tablePart = nullptr) const;
    // The names of the table's settings in stored order.
    QStringList SettingNames() const;
    QString DefaultSettingName() const;
    void WriteDefaultSettingName(const QString& name) const;
    // Ticks and captions as the setting keeps them; a setting that is gone
    // ticks every row and gives every row its physical name.
    void ApplySetting(const QString& name);
    // Refuses a header name holding "," (it would split when read back).
    void SaveSetting(const QString& name) const;
    // Deletes the collection; the stored default is emptied when it named it.
    void DeleteSetting(const QString& name) const;

    int CheckedCount() const;
    void SetAllChecked(bool checked);

    // ---- the run
    // Asked before an existing file is replaced; false stops the run.
    std::function<bool(const QString& path)> ConfirmReplace;
    // Writes every record's ticked columns; false when the user kept the
    // existing file. Errors come with "Не удалось выполнить экспорт в CSV\n"
    // in front, and the file is left as it was.
    bool Export(const TCsvLocale& locale);
    // The data set's load-all flag as it was when the dialog opened.
    void RestoreLoadAllFields();

    std::vector<TCsvExportRow> Rows;
    QString SettingsKey;
    QString FileName;
    bool IncludeCaptions = false;
    // The store of the settings; a test puts its own file here.
    QString SettingsFile;
    // The part the tables' settings lie under (the DBF export keeps its
    // field sets the same way under "_DBF_EXPORT").
    QString SettingsPart = PartName();

private:
    TXTable* m_dataSet = nullptr;
    bool m_savedLoadAll = true;
};

// The settings key of a physical table name: no owner, no file extension.
QString CsvSettingsKey(const QString& physicalName, const QString& tableName);
