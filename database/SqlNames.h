#pragma once
// How statements name things. Table names taken from metadata go into SQL
// text as they are when they are plain identifiers (optionally
// "OWNER.NAME"); anything else is double-quoted. Columns are named exactly as
// their description spells them, the way their table was created.
#include <QString>

QString SqlIdentifier(const QString& name);
bool IsPlainSqlIdentifier(const QString& name);

// The name in double quotes, its own double quotes doubled: the engine takes
// it letter for letter.
QString QuotedSqlName(const QString& name);

// A column (or another name that must keep its case) as every statement
// writes it: a plain upper-case name stays bare, being the engine's own form
// of a bare name; any other is quoted, so that "Id" is never read as ID.
QString SqlColumnName(const QString& name);
