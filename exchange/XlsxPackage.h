#pragma once
// An .xlsx package read and changed in memory part by part. Parts left
// alone keep their bytes, compressed ones included, so that a sheet put
// into an existing workbook changes nothing else of it.
#include "exchange/XlsxEdits.h"
#include "platform/Exception.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// A part that is damaged, or that inflates past what an archive of its
// size can hold.
class EXlsxDamaged : public Exception {
public:
    using Exception::Exception;
};

class TXlsxPackage {
public:
    // Raises Exception when the bytes are no zip archive or claim a part
    // larger than ZipPartBound; EXlsxDamaged when two of its parts have one
    // name or a part claims more than the archive can hold. The file's name
    // is the one the messages give.
    explicit TXlsxPackage(QByteArray bytes, const QString& fileName = QString());
    ~TXlsxPackage();
    TXlsxPackage(const TXlsxPackage&) = delete;
    TXlsxPackage& operator=(const TXlsxPackage&) = delete;

    bool Has(const QString& part) const;
    // The names of the parts, in the archive's order.
    QStringList Parts() const;
    // Raises Exception when the part is missing, EXlsxDamaged when it
    // cannot be read or is larger than the archive's size allows.
    QByteArray Read(const QString& part) const;
    // Adds the part or replaces its contents.
    void Put(const QString& part, const QByteArray& data);
    void Remove(const QString& part);
    // The archive with the changes.
    QByteArray Finish();
    // The refusal of a part that is missing or cannot be read as its kind.
    EXlsxDamaged Damaged(const QString& part) const;
    // The refusals of a part larger than an archive of its size can hold,
    // and of one larger than memory allows (ZipPartBound).
    EXlsxDamaged TooLarge(const QString& part) const;
    Exception OverBound(const QString& part, qint64 bound) const;

private:
    // The refusal of a change the archive does not take.
    Exception NotWritten(const QString& cause) const;

    struct TData;
    std::unique_ptr<TData> d;
};

// A relationship of a part; its target made a part name, empty for an
// external one.
struct TXlsxRelation {
    QString Id, Type, Target;
};

// The relationships part of a part.
QString XlsxRelsPart(const QString& part);

// The relationships of a part, none when it has no relationships part.
// Raises EXlsxDamaged when that cannot be read.
std::vector<TXlsxRelation> XlsxRelations(const TXlsxPackage& package, const QString& part);

// The content types without the override of a part.
QString WithoutContentOverride(const QString& types, const QString& part);

// The names of the sheets of a workbook, in their order. Raises Exception
// "Файл ... не является книгой Excel (xlsx)" when the bytes are none.
QStringList XlsxSheetNames(const QByteArray& workbook, const QString& fileName);

// The sheets of a workbook package in their order, each with its part (empty
// when the workbook names none); the workbook's own part into workbookPart.
// Raises Exception as XlsxSheetNames does.
struct TXlsxSheetPart {
    QString Name;
    QString Part;
};
std::vector<TXlsxSheetPart> XlsxSheetParts(TXlsxPackage& package, const QString& fileName,
                                           QString* workbookPart = nullptr);

// The workbook with the sheets of another, which this program wrote, put
// into it by name: a sheet of the same name (letter case counts) is
// cleared and refilled (RefillSheetPart, with what the export set on it by
// name in settings), any other is added after the last sheet. The new
// sheets' cell formats join the workbook's own; every other part stays as
// it was. Raises Exception when either is no workbook or a name clashes
// with a sheet whose name differs only in letter case.
QByteArray SpliceXlsxSheets(const QByteArray& workbook, const QByteArray& written, const QString& fileName,
                            const QHash<QString, TSheetSettingsSet>& settings = {}, const QString& select = QString());
// The same with the written workbook as a package, its sheet parts read
// where they are (put in and not yet packed). With select, the workbook
// opens on that sheet (SelectXlsxSheet).
QByteArray SpliceXlsxSheets(const QByteArray& workbook, TXlsxPackage& written, const QString& fileName,
                            const QHash<QString, TSheetSettingsSet>& settings = {}, const QString& select = QString());

// What the library leaves out of a sheet part it wrote, put in: with
// rows, they write the cells into the cell data the library left room for;
// with a default column width (the attribute's text) the sheet gets it.
QByteArray MendWrittenSheet(QByteArrayView part, const std::function<void(QByteArray& out)>& rows,
                            const QByteArray& defaultColumnWidth);

// Refuses, before anything is written, an existing workbook that may not
// be written into: one that is open in a spreadsheet program (its lock
// file lies beside it) or read-only. Raises Exception.
void CheckWorkbookWritable(const QString& path);
