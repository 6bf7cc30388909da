#pragma once
// Parameter values of a stored query used as a reference book: kept with
// the reference setting as texts, formulas among them evaluated over the
// data set being edited.
#include <QString>

class TDataSet;
class TQueryInfo;

// Each parameter whose kept value is a formula (kinds 0, 1 and above 4
// always; a date that does not read as one; a logical or integer "0") takes
// its value; then every macro parameter as text. A value that cannot be
// evaluated stays as it was.
void EvalQueryParams(TQueryInfo& info, TDataSet* dataSet);
// Loads the query of the alias into the description, then sets the
// parameters named in the line pairs of paramText and the macro parameters
// by position from the second lines of the pairs of macroText.
void FillQueryParamsFromTexts(TQueryInfo& info, const QString& alias, const QString& paramText,
                              const QString& macroText);
// The parameters named in the line pairs of paramText take the second
// lines; the macro parameters take, by position, the second lines of the
// pairs of macroText.
void ApplyQuerySettings(TQueryInfo& info, const QString& paramText, const QString& macroText);
