#pragma once
// A data set's filter expression as an SQL condition: every field name
// prefixed with the table alias, texts written again as SQL literals and
// numbers checked to be numbers, so that nothing of the filter text
// reaches the server unparsed.
#include <QString>

// Errors of the expression raise the parser's error; an empty text gives
// an empty condition.
QString FilterTextToSql(const QString& expression, const QString& alias);

void RegisterFilterTextToSql();
void ReleaseFilterTextToSql();
