#pragma once
// The table-form grid's column layout without the grid: which description
// columns get a grid column, their display widths, the user's saved places,
// the column commands "HIDE" and "RESET" on the description, the
// temporary title sort and the completion of short dates.
#include <QString>
#include <QStringList>

#include <vector>

class TOrders;
class TTfColumn;
class TTfColumns;

// "kfg_DefColWidth" as used: 1 to 49, a missing or unreadable parameter and
// a negative one give 50; 0 means no limit.
int TfDefaultColumnWidth(bool read, int value);
// Reads it from the configuration database.
int ReadTfDefaultColumnWidth();

// The display width in characters a column gets: the description's width
// when 1 or more; else the default when the field's own exceeds it; -1 to
// keep the field's own.
int TfColumnDisplayChars(int descriptionWidth, int defaultWidth, int fieldChars);

// A grid column's formats from its description column: a number field
// shows "main;negative;zero" and edits in the edit format (else the main
// format without its thousands commas); other fields take the edit format
// as their mask, and a date the main format as its display and, without an
// edit format, a day mask with four year digits when the short date format
// has them.
struct TTfColumnFormats {
    QString DisplayFormat;
    QString EditFormat;
    QString EditMask;
};
TTfColumnFormats TfColumnFormats(const TTfColumn& column, bool numberField, bool dateField,
                                 const QString& shortDateFormat);

// Whether a description column gets a grid column (its field exists in the
// data set: hasField).
bool TfColumnShown(const TTfColumn& column, bool choiceOnly, bool hasField);

// The order of built columns by their saved positions (-1 none): a column
// takes its position unless an earlier one took it; the others fill the
// free positions in order; the result lists built-column indexes in grid
// order, those that found no position last in their own order.
std::vector<int> TfPlaceColumns(const std::vector<int>& savedPositions);

// "HIDE": the column hidden by the user, without its grid column.
void TfHideColumn(TTfColumn& column);
// "RESET": every hidden, widened or moved column as the description has
// it; true when anything changed.
bool TfResetColumns(TTfColumns& columns);

// The title marks' sort text ("A;B DESC") as the data set's order: an empty
// text drops "_TEMPSORT" and brings back the order before it; another text
// becomes the "_TEMPSORT" order, the order in force remembered first.
void ApplyTitleSort(TOrders& orders, const QString& sortText);

// A short date typed into a date cell ("1.2") as its full display text;
// other texts as they are.
QString CompleteDateText(const QString& text);
