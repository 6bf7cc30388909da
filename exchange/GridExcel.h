#pragma once
// The export of what a grid shows into a workbook: an optional title row,
// an optional row of column captions and one row per record, in blocks of
// 500 rows; number formats by field type, widths from the grid's pixels,
// borders and the yellow caption row. The workbook is kept in memory, saved
// as .xlsx when a file is named and then shown by the desktop's
// spreadsheet program. Also the file rules of the export dialog.
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TField;
class TOleSheet;

// One grid column as the export sees it.
struct TGridExcelColumn {
    TField* Field = nullptr;
    QString Title;
    int Width = 0;  // pixels; 0 or 1: a hidden column
    // The cell's text when the grid shows something else than the field's
    // own text; empty: the field's text.
    std::function<QString(TField*)> TextOf;
    // The column's number or date format in the grid, or empty.
    QString DisplayFormat;
};

// What the grid's owner hands over.
struct TGridExcelSource {
    std::vector<TGridExcelColumn> Columns;
    TDataSet* DataSet = nullptr;
    // "Табличная форма " or "Запросная форма " and the form's name; no
    // event is written without a name.
    QString SourceKind = QStringLiteral("Табличная форма ");
    QString SourceName;
};

// What the dialog settled.
struct TGridExcelChoice {
    QString FileName;  // empty: a workbook that is shown, not saved
    // An existing file of that name is replaced by a new workbook, not
    // written into.
    bool ReplaceFile = false;
    QString SheetName = QStringLiteral("Страница 1");
    int Row = 1;
    int Column = 1;
    QString Title;  // written when not empty
    bool ColumnHeads = true;
};

// Told the number of records written before each full block after the
// first; false stops the export.
using TGridExcelProgress = std::function<bool(int written)>;
// Told once every record is in the sheet, before the borders are drawn.
using TGridExcelRowsDone = std::function<void()>;

// Fills the active sheet; false when the progress callback stopped it.
// Raises Exception when the output leaves the sheet.
bool WriteGridSheet(const TGridExcelSource& source, const TGridExcelChoice& choice, TOleSheet& sheet,
                    const TGridExcelProgress& progress = {}, const TGridExcelRowsDone& rowsDone = {});

// The whole export: the sheet written, the workbook saved under the file
// name (a relative name in the configuration's folder) and shown. An
// existing workbook gets the sheet of the chosen name (letter case counts)
// cleared and refilled, or a new sheet after its last; its other sheets
// stay as they are. One that is no workbook, is open elsewhere or is
// read-only is refused before anything is written. The audit event
// "Выгрузка в Excel" is written only after the file was saved. The data set
// is back on its record after a finished export. Returns the workbook, or
// none when cancelled; raises Exception on errors.
std::unique_ptr<TOleSheet> ExportGridToExcel(const TGridExcelSource& source, const TGridExcelChoice& choice,
                                             const TGridExcelProgress& progress = {}, bool show = true,
                                             const TGridExcelRowsDone& rowsDone = {});

// ---- the dialog's file rules

// The text with ".xlsx" (version 12 or later) or ".xls" appended unless it
// ends in one of them (case ignored).
QString EnsureExcelExtension(const QString& text, int version);
// The part of the text before its first digit; all of it without one.
QString SheetNamePrefix(const QString& text);
// The sheet box's text for a workbook whose first sheet has this name: the
// prefix and " 1" when the name holds a digit, else the current text.
QString ProposedSheetName(const QString& firstSheet, const QString& current);
// The name as typed, without a leading and a trailing double quote.
QString StripFileQuotes(const QString& name);
// A bare name goes into the export folder when one is set; a name that is
// still relative goes after the current folder. Network and absolute names
// stay as they are.
QString PlaceExportFile(const QString& name, const QString& exportDir, const QString& currentDir);
// A name that holds no drive, no network prefix and is not absolute.
bool IsRelativeFileName(const QString& name);

// What the dialog does with a file of the chosen name that already exists,
// by the "cfg_ExcExpMode" value (3: the user chose one of 0 to 2, -1
// cancelled): written into, renumbered, replaced, or left as it is.
enum class TExistingExcelFile { Use, Renumber, Replace, Keep };
TExistingExcelFile ExistingExcelFileAction(int mode);
// The file of a workbook name: a relative one in the configuration's folder.
QString ExcelFilePath(const QString& name);

// The "cfg_ExcExpMode" declaration (default "0"), made at start-up.
void DeclareExcelExportParams();
void ReleaseExcelExportParams();
