#pragma once
// The DBF export of a table form's rows: into a new file made from the
// chosen fields under their names (field sets kept per table like the CSV
// export's, under "_DBF_EXPORT"), or into an existing file whose fields are
// matched to the source fields. Both are written whole: a new file replaces
// an old one only when complete, and an existing file is emptied and
// filled on a copy that takes its place at the end.
#include "exchange/CsvExport.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class TDataSet;
class TField;
class TXTable;

// A file column and the source field it takes.
using TDbfColumnSources = std::vector<std::pair<QString, TField*>>;
// Every row of the source into a new file of these columns (their types
// the fields', or for a new file the letters given, one per column), or,
// with existing set, into the existing file, emptied first when asked. The
// file takes the rows whole or keeps its old bytes: an error of the source
// or of the disk leaves it as it was.
void WriteDbfRows(const QString& path, TDataSet& source, const TDbfColumnSources& columns, bool existing,
                  bool emptyFirst = false, const QList<char>& letters = {});
// "Дата (D)", "Строка (C)": a column type as the export dialog offers it.
QString DbfTypeText(char letter);

// A new file's name as typed: the extension added when missing, and whether
// it may be taken.
struct TDbfNameCheck {
    QString Name;
    bool Valid = false;         // a file name at all
    bool DbfExtension = false;  // ".dbf" in any case
    bool Accepted() const { return Valid && DbfExtension; }
    // "Расширение файла должно быть .DBF" or "Неправильное имя файла".
    QString Refusal() const;
};
TDbfNameCheck CheckNewDbfName(const QString& text);

// Which source field each file field takes (by position), and how often
// each source field is taken.
class TDbfMapping {
public:
    void Compute(const QStringList& fileFields, const QStringList& sourceFields);
    void Reset(int sourceCount) { Compute({}, QStringList(sourceCount, QString())); }
    int SourceOf(int fileField) const { return m_dst.at(size_t(fileField)); }
    int CountOf(int sourceField) const { return m_src.at(size_t(sourceField)); }
    int Mapped() const { return m_mapped; }
    int SourcesUsed() const;
    int FileCount() const { return int(m_dst.size()); }
    // Double click on a source field with a file field selected: undoes the
    // file field's mapping, and maps it to the source unless that was it.
    void Select(int fileField, int sourceField);
    void Unmap(int fileField);
    const std::vector<int>& Map() const { return m_dst; }

private:
    std::vector<int> m_dst;
    std::vector<int> m_src;
    int m_mapped = 0;
};

class TDbfExport {
public:
    static QString PartName() { return QStringLiteral("_DBF_EXPORT"); }

    // The entries of the description's shown fields; the proposed name is
    // the server's name of the table with ".dbf".
    void Prepare(TXTable* dataSet);
    TXTable* DataSet() const { return Fields.DataSet(); }

    // Entries and field sets (the CSV export's store under PartName()).
    TCsvExport Fields;
    QString ProposedName;
    // The form named in the audit event; "неизвестна" when none.
    QString FormName;

    // The column types that hold every value of the row's field in a new
    // file, the fitting one first (none: the field cannot be written), and
    // the one chosen. A date-time with a time of day in any row is offered
    // no date column.
    QList<char> OfferedTypes(const TCsvExportRow& row) const;
    char ChosenType(const TCsvExportRow& row) const;
    // Takes a type offered for the row; another is not taken.
    void ChooseType(const TCsvExportRow& row, char letter);

    // ---- an existing file
    QStringList FileFields;
    TDbfMapping Mapping;
    // The file's field names and the mapping by equal names.
    void LoadFileFields(const QString& path);
    QStringList SourceNames() const;

    // ---- the runs (the data set's position and all-fields switch are kept)
    // The names the checked fields get in the file: at most 10 characters,
    // unique; each shortening noted.
    QStringList NewFileNames(QStringList* notes) const;
    // A new file of the checked fields, written aside and put in place
    // whole. Returns the copy's summary: empty when done.
    QString ExportNew(const QString& path);
    // The mapped fields into an existing file, emptied first when asked;
    // the file is replaced only after every row went in.
    QString ExportExisting(const QString& path, bool emptyFirst);

private:
    void WriteEvent() const;
    // By physical name, the types chosen other than the field's own.
    QHash<QString, char> m_types;
    // By physical name, whether a date-time field has no time of day in any
    // row; read once per export.
    mutable QHash<QString, bool> m_holdsDates;
};
