#pragma once
// SQL text that procedures hand to the server: "%name%" references to the
// procedure's properties and variables, and the test that tells SQL text
// from the alias of a stored query.
#include <QString>

class TClsObject;

// The text with every "%name%" replaced by the value of the owner program's
// property or variable of that name; "%%" is one percent sign. A value put
// inside a quoted literal has its quote characters doubled; outside quotes
// only a number, a date, a logical value or a list of plain names may stand,
// anything else fails naming the variable.
QString SubstituteSqlVariables(const QString& text, TClsObject* program);

// Whether one of the statement keywords occurs anywhere in the text.
bool IsSqlStatementText(const QString& text);
// Whether the text's first word is a statement keyword: what RunSQL runs.
bool StartsWithSqlStatement(const QString& text);
