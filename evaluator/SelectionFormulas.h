#pragma once
// Texts of print forms and templates that mix SQL with formulas: markers
// "<{formula}>" (the result as an SQL literal) and "<[formula]>" (the
// result's display text), selection texts that become a SELECT, parameter
// lists and key restrictions filled from formulas.
#include <QString>
#include <QStringList>

class TEvaluate;
class TParams;
class TRestrictInfo;
class TTblInfo;

// The text with every marker replaced by its formula's result. In an SQL
// context a "<[...]>" result must be a number or a plain name: any other
// display text is refused, being no SQL.
QString ExpandFormulaMarkers(const QString& text, TEvaluate& evaluator, bool sqlContext = false);
// "Select * From <table>" with the condition and order of a selection text:
// ";" and an SQL condition, or "¦" and items (connector, field alias,
// operator, value in fours, then "ORDER BY" and field names). Connectors,
// operators, values and order items outside their fixed forms are refused.
QString BuildSelectFromCondText(const QString& text, const TTblInfo& info, TEvaluate& evaluator);
// Parameter values from "¦name¦value¦name¦value..."; a value is a "<{...}>"
// marker or a text read by the parameter's type.
void BindParamsFromText(const QString& text, TParams& params, TEvaluate& evaluator);
// The key values of the restriction from pairs (key field name, formula);
// the caller applies the restriction again.
void ApplyRestrictionFormulas(const QStringList& pairs, TRestrictInfo& restriction, TEvaluate& evaluator);
