#pragma once
// The filter text of a data set: an expression of the data-set filter
// syntax (comparisons of fields and constants joined by AND, OR and NOT,
// read by TExprParser) tested record by record on the client while the data
// set is filtered.
//
// A field compared with a constant takes the constant in its own type: a
// date field reads '31.12.2024' in the short date format, a number field
// reads '5' or 5, a text field reads 5 as the text "5". A comparison with
// NULL by "=" or "<>" asks whether the value is null; any other comparison
// with a null value is neither true nor false, and a record passes only when
// the whole expression is true (as the same condition does on a server).
// Values compare as the server compares them (FilterValues.h): numbers
// exactly (two fields, unless both hold whole numbers, as doubles), texts in
// the order of the column's character set and collation, moments to the
// millisecond. A constant a field cannot hold (a character outside its code
// page, a date beyond the server's years) does not apply.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TDataSet;
class TRecordTest;

// The test of the text over the data set's fields. A text that does not
// read, or that names a field the data set has not, compares values that
// cannot be compared, or stands a value where a condition belongs, raises
// EDatabaseError; a data set without fields yet is checked for syntax only.
std::shared_ptr<TRecordTest> CompileFilterText(const TDataSet& dataSet, const QString& text);

// The text becomes the data set's filter text; a text it cannot apply
// raises and leaves the data set as it was.
void SetDataSetFilter(TDataSet& dataSet, const QString& text);

// The filter text as an SQL condition over the server's columns. columnOf
// writes a field's column as the statement names its columns, or gives
// nothing when the field is none of them; without it a field is its bound
// field's name in double quotes (a bare USER or ORDER would be a word of
// SQL), preceded by the alias and "." when an alias is given. Every
// constant is written from the value it reads as, to every digit the column
// holds, never as typed.
// Empty for an empty text, when a field is none of the server's columns,
// when the server would compare otherwise than the rows are compared
// (texts of a collation the program does not reproduce), and when the
// condition nests deeper or runs longer than the engine takes
// (ConditionNestingBound): the client alone filters then.
QString FilterTextToSql(const TDataSet& dataSet, const QString& text, const QString& alias,
                        const std::function<QString(const QString& fieldName)>& columnOf = {});

// The names of the fields the text names, as written; none for a text that
// does not read.
QStringList FilterTextFieldNames(const QString& text);
