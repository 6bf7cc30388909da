#pragma once
// Formulas over a table, the value formulas of stored queries, queries
// loaded with saved parameter values, and the rewriting of filter texts
// into SQL conditions: small services of the table-form windows.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

#include "queries/QueryResultField.h"
#include "tables/TblEdit.h" // FormatFieldCaptionSuffix
#include "tables/TblInfo.h"

class TDataSet;
class TEvIds;
class TQueryInfo;
class TQueryMan;
class TQueryParam;
class TTblInfoBase;
class TXTable;

// The formula's value as text for the requested kind (0, 4, 5 number, 1
// text, 2 date, 3 logical); "0" for an empty formula. With a table its
// fields are known, and the extra scope too (which stays the caller's).
// A failure, or a result of another type, raises EConvertError with an
// empty message.
QString EvalFormula(const QString& formula, int kind, TXTable* table, TEvIds* scope);
// A parameter with a value text takes the text's value; one whose text
// cannot be evaluated is emptied.
void EvalQueryParam(TQueryParam& param, TXTable* table, TEvIds* scope);
// Parameters that hold formulas (a date that is no date, a logical or
// integer that is neither "0" nor a non-zero integer, always the other
// kinds) take their values; every macro parameter is evaluated as text, its
// errors passed on.
void EvalQueryValues(TQueryInfo& info, TXTable* table, TEvIds* scope);
// The named query from the catalogue with the parameter values of the
// settings (line pairs: name, value) and the macro values by position (the
// second line of each pair); a query that cannot be loaded leaves an empty
// description in the holder.
void LoadQueryInfoWithSettings(std::unique_ptr<TQueryInfo>& holder, const QString& name,
                               const QString& paramSettings, TQueryMan& catalogue, const QString& macroSettings);
// The values a lookup field keeps for its query: line pairs of a name and a
// value per parameter (an empty or "0" value as "0", a blank for a text
// parameter) or per macro-parameter (named by its description; an empty or
// "0" value as a blank).
QString QueryParamsText(const TQueryInfo& info, bool macros);
// A query result field's type as one letter: 0 "N", 1 "C", 2 "D", 3 "L",
// 4 "I", 5 "M", 6 "P", any other "*".
QString QueryFieldTypeLetter(int type);
// One line per result field, the field its object: its name, with details
// "NAME - [N, caption]" (", caption" only when there is one).
using TQueryFieldLines = TObjectLines<TQueryResultField>;
void FillQueryFieldList(TQueryFieldLines& list, const TQueryInfo& info, bool details);

// The keys table forms reserve, one a line, and the purposes of those a
// shortcut chosen for a user command is told about ("key=what for").
const QString& ReservedTfKeys();
const QString& TfKeyPurposes();


// "A = NULL" becomes "A IS NULL ", "B <> NULL" "B IS NOT NULL ". A NULL
// inside a quoted literal, or with no comparison before it, stays.
QString RewriteNullComparisons(const QString& text);
// The filter with the prefix and "." before every field name (an
// identifier only; anything else raises), NULL comparisons rewritten. The
// parser's error on a bad filter passes on.
QString QualifyFilterFields(TDataSet* dataSet, const QString& filter, int options, const QString& prefix);

// Where a pop-up window of the size goes: below the grid's current cell
// (screen coordinates) starting at its left edge, left of the cell when the
// screen ends too soon on the right, right of it when it would start off
// the screen's left, above the cell when the screen ends too soon below.
// Without a cell: centred on the main window's client area.
QPoint PopupPosNearCell(const QRect* cell, const QSize& size, const QRect& screen, const QRect& mainClient);

// Lends the query value formulas and the filter translation.
void RegisterTfQueryUtils();
void ReleaseTfQueryUtils();
