#pragma once
// The rules of "Параметры запроса", the editor of a stored query's parameter
// and macro-parameter values given as plain values or as formulas over a
// table's record, without its window; and what the table-form editor asks
// of stored queries (lent to it at start-up).
#include <QString>
#include <QStringList>

#include <functional>

class TQueryInfo;

// The name of a parameter type code: -1 "неизвестный", 0 "числовой",
// 1 "символьный", 2 "дата", 3 "логический", 4 "целый"; any other
// "неизвестный".
QString QueryParamTypeName(int type);

// One row of the grid: the name column and the value column.
struct TParamRow {
    QString Name;
    QString Value;
    int Type = -1; // macro parameters: -1
};
// Parameters: an empty value shows as the text literal zero for a text
// parameter and as "0" for any other; macro parameters are named
// "Параметр N" when blank and show an empty value as the text literal zero.
std::vector<TParamRow> QueryParamRows(const TQueryInfo& info, bool macros);

// Whether the text reads as a plain value of the type (numbers and dates
// under the program's format settings; a date of day number 0 is none).
bool IsPlainParamValue(int type, const QString& text);

// A formula's compilation: true and its result type (0 number, 1 text,
// 2 date, 3 logical), or false after the compiler's own error box.
using TParamCompile = std::function<bool(const QString& text, int& resultType)>;

// Takes the values of the grid into the description in order; the first
// one that fits neither as a plain value nor as a formula of its type
// stops it (the values before it and itself are taken): its index, or -1.
int StoreQueryParamValues(TQueryInfo& info, bool macros, const QStringList& values, const TParamCompile& compile);
// "Значение параметра NAME не соответствует его типу."
QString RefusedParamText(const QString& name);

// The check button's verdict on one value.
struct TParamCheck {
    bool Checked = false; // an empty text: nothing done
    bool Fits = false;    // "Ошибок нет"
    bool Compiled = true; // false: the compiler showed its error
    QString Error;        // the wrong-type text
};
// Macros want text; a parameter its type with integers as numbers; a valid
// date literal needs no compiling.
TParamCheck CheckQueryParamValue(int type, bool macro, const QString& text, const TParamCompile& compile);

// The query's lines of the query chooser that the table-form and table
// editors offer as lookups: queries marked as usable for a lookup.
bool IsLookupQuery(const QString& fullName);

void RegisterTfQueryLookups();
void ReleaseTfQueryLookups();
