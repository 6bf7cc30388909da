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

// What an export set on a sheet besides its cells and column widths; the
// rest of the sheet's page setup stays as the workbook had it.
struct TSheetSettingsSet {
    bool Margins[4] = {false, false, false, false};  // left, right, top, bottom
    bool Orientation = false;
    bool PrintGridlines = false;
    bool Header = false;  // its left and centre parts
    bool Footer = false;
    bool DefaultRowHeight = false;
    bool RowBreaks = false;  // breaks added to those the sheet has
};

// The sheet part of a workbook cleared and refilled by a written one: the
// cells, merges, links and conditional formats of the cleared area are the
// written part's; the widths it sets replace those of their columns; the
// settings it made replace the workbook's own. Everything else of the old
// part (pictures, drawings, notes, the rest of the page setup, the view)
// stays. The ids of the relationships that only dropped links used are
// added to droppedRelations.
QByteArray RefillSheetPart(const QByteArray& old, const QByteArray& written, const TSheetSettingsSet& set,
                           QStringList& droppedRelations);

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

// The formula with its references to the renamed sheets (old name, new
// name; names compared without letter case, as the spreadsheet does) naming
// them anew. References into other books and texts stay as they are.
QString RenameSheetsInFormula(const QString& formula, const QList<QPair<QString, QString>>& renames);
