#pragma once
// SQL templates: comments removed, macros ("%NAME") substituted with the
// rule that an empty value removes the optional section "/* ... */" around
// it, and the kind and name of the object a CREATE statement makes.
#include <QString>
#include <QStringList>

QString StripSqlComments(const QString& text);
// Raises "Замещающая строка не должна содержать шаблон" when the value holds
// the macro itself; the text is then unchanged.
void SubstituteSqlMacro(QString& text, const QString& value, const QString& name);
// The same for a statement being built: the value's place is marked in the
// text and the value kept in values, so that later macros, optional sections
// and comment markers are looked for in the template alone, never inside a
// value (a literal above all). PutSqlValues then gives the statement.
void MarkSqlMacro(QString& text, const QString& value, const QString& name, QStringList& values);
QString PutSqlValues(const QString& text, const QStringList& values);
// Where `what` first stands in text from `from` on outside quoted sections
// ('...' or "..."); -1 when nowhere.
qsizetype IndexOutsideQuotes(const QString& text, QStringView what, qsizetype from = 0);
QString GetCreatedObjectType(const QString& sql);
QString GetCreatedObjectName(const QString& sql);
// "name=value", both trimmed; without "=" the whole trimmed text is both.
void SplitNameValue(const QString& text, QString& name, QString& value);
// A number from the millisecond clock, never the same as the last one given.
QString MakeTickCountId();
