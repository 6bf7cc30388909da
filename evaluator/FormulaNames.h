#pragma once
// Names as formulas write them.
#include <QString>

// A word of the formulas' language (true, iif, если, empty, min ...), in any
// letter case: a name that never reaches the scopes.
bool IsFormulaKeyword(const QString& name);

// A field of the data set filed under the alias (a data-set scope's entry)
// as a formula names it: bare, or as key, point and name when the bare name
// is a word of the language or an identifier looked up before the fields
// (VAL, IF ...).
QString FieldInFormula(const QString& alias, const QString& field);
