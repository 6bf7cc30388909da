#pragma once
// Formulas over the fields of a data set: check formulas of fields,
// restriction and filter formulas of reference books, parameter values of
// stored queries. An evaluator keeps one data-set scope however often it
// is asked.
#include <QString>

class TDataSet;
class TEvaluate;

// The evaluator's own formula over the data set, its fields known under
// the scope name (the table's name when empty). An evaluation error is
// shown and answered false; false as well without an evaluator or formula.
bool EvaluateForDataSet(TEvaluate* evaluator, TDataSet* dataSet, const QString& scopeName);
// 0 when not evaluated, 1 for a result that is not a number, else the
// integer of the number's text.
int EvaluateAsInteger(TEvaluate& evaluator, TDataSet* dataSet, const QString& scopeName);
// 0 for an empty formula, -1 for a failure or a result that is not a
// number (told in a message box), else the integer.
int EvaluateFormulaToInteger(const QString& formula, TDataSet* dataSet, const QString& scopeName);
// The value of a query parameter of the kind (0 and 4 numeric, 1 text,
// 2 date, 3 logical) as text; "0" for an empty formula. A failure or a
// result of another type raises EConvertError.
QString EvalFieldParamText(const QString& formula, int kind, TDataSet* dataSet);

// The lender of the data-set formula service to the table data set.
void RegisterDataSetFormulas();
void ReleaseDataSetFormulas();
