#pragma once
// SQL templates: comments removed, macros ("%NAME") substituted with the
// rule that an empty value removes the optional section "/* ... */" around
// it, and the kind and name of the object a CREATE statement makes.
#include <QString>

QString StripSqlComments(const QString& text);
// Raises "Замещающая строка не должна содержать шаблон" when the value holds
// the macro itself; the text is then unchanged.
void SubstituteSqlMacro(QString& text, const QString& value, const QString& name);
QString GetCreatedObjectType(const QString& sql);
QString GetCreatedObjectName(const QString& sql);
// "name=value", both trimmed; without "=" the whole trimmed text is both.
void SplitNameValue(const QString& text, QString& name, QString& value);
// A number from the millisecond clock, never the same as the last one given.
QString MakeTickCountId();
