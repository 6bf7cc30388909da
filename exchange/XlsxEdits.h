#pragma once
// An existing workbook changed part by part as a spreadsheet program
// changes it when an export writes into it: a sheet cleared from A1 to its
// last cell and refilled keeps what does not belong to its cells, a sheet
// renamed takes the formulas that name it along, and the workbook opens on
// the sheet the export wrote.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QXmlStreamReader;
class TXlsxPackage;

// Why the reader refused a part's XML, in the user's words (the reader's own
// English goes to the log).
QString XmlFaultText(const QXmlStreamReader& reader);

// What an export set on a sheet besides its cells and column widths; the
// rest of the sheet's page setup stays as the workbook had it.
struct TSheetSettingsSet {
    bool Margins[4] = {false, false, false, false};  // left, right, top, bottom
    bool Orientation = false;
    bool PrintGridlines = false;
    bool Header = false;  // its left and centre parts
    bool Footer = false;
    bool DefaultRowHeight = false;
    // Every column of the sheet, those with their own settings included.
    bool DefaultColumnWidth = false;
    bool RowBreaks = false;  // breaks added to those the sheet has
};

// The sheet part of a workbook cleared and refilled by a written one: the
// cells, merges, links and conditional formats of the cleared area are the
// written part's; the widths it sets replace those of their columns, and
// its default column width, when the export set one, that of every other
// column the old part sets; the settings it made replace the workbook's
// own. Everything else of the old part (pictures, drawings, the rest of
// the page setup, the view) stays; notes and tables are
// ClearSheetAttachments' own. The ids of the relationships that only
// dropped links used are added to droppedRelations. The written part's
// formats go in moved by styleOffset, as MoveSheetStyles moves them.
QByteArray RefillSheetPart(const QByteArray& old, const QByteArray& written, const TSheetSettingsSet& set,
                           QStringList& droppedRelations, int styleOffset = 0);

// A written sheet for a workbook whose own cell formats come first: the
// formats of its cells and rows moved by the offset, and not selected (the
// sheet the workbook opens on is chosen last).
QByteArray MoveSheetStyles(QByteArrayView sheet, int offset);

// The columns of a table renamed (old name, new name); the table by the
// name formulas give it.
struct TTableColumns {
    QString Table;
    QList<QPair<QString, QString>> Columns;
};

// What hangs on a refilled sheet brought in line with its cleared cells
// (A1 to the last cell of oldSheet), in the package and in sheet, the
// part RefillSheetPart made: the notes of those cells go, with their
// threads of comments and their shapes in the sheet's VML drawing; a part
// left with none goes with its content type (types) and relationship
// (added to droppedRelations), the drawing too when it holds nothing else.
// A table over them stays with its range and filter; its header cells
// hold its columns' names, texts as they stand, other values as their
// text, empty ones "Column" and their number, made unique; the columns
// renamed are added to renames. Raises EXlsxDamaged for a note, thread,
// drawing or table part that cannot be read; the package is then to be
// dropped.
void ClearSheetAttachments(TXlsxPackage& package, const QString& sheetPart, const QByteArray& oldSheet,
                           QByteArray& sheet, QString& types, QStringList& droppedRelations,
                           QList<TTableColumns>& renames);

// The formula with its references to renamed table columns naming them
// anew (tables and columns compared without letter case).
QString RenameTableColumnsInFormula(const QString& formula, const QList<TTableColumns>& renames);

// The workbook with every formula that refers to a renamed table column
// naming it anew.
QByteArray RenameXlsxTableColumns(const QByteArray& workbook, const QList<TTableColumns>& renames,
                                  const QString& fileName);

// A relationships part without the relationships of these ids.
QByteArray WithoutRelations(const QByteArray& rels, const QStringList& ids);

// The workbook with sheets renamed (old name, new name): the sheet list,
// the document properties and every formula, defined name and chart series
// that refers to one. Raises Exception when the bytes are no workbook.
QByteArray RenameXlsxSheets(const QByteArray& workbook, const QList<QPair<QString, QString>>& renames,
                            const QString& fileName);

// The workbook opening on the named sheet: the active tab of its views
// and the only sheet selected. Unchanged when it has no such sheet.
QByteArray SelectXlsxSheet(const QByteArray& workbook, const QString& sheet, const QString& fileName);
// The same in a package; false when nothing changed.
bool SelectXlsxSheetIn(TXlsxPackage& package, const QString& sheet, const QString& fileName);

// The formula with its references to the renamed sheets (old name, new
// name; names compared without letter case, as the spreadsheet does) naming
// them anew. References into other books and texts stay as they are.
QString RenameSheetsInFormula(const QString& formula, const QList<QPair<QString, QString>>& renames);
