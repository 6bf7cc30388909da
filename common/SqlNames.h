#pragma once
// How statements name things. Tables and columns follow one rule: a plain
// upper-case name stays bare, being the engine's own form of a bare name;
// any other is quoted and so taken letter for letter. A table is thus the
// one its description spells, the way the table was created: "Goods" is
// never read as GOODS, nor "abc" as ABC.
#include <QChar>
#include <QString>

// A table (optionally "OWNER.NAME", each part by the rule); a name that is
// no plain identifier is quoted whole.
QString SqlIdentifier(const QString& name);
bool IsPlainSqlIdentifier(const QString& name);
// A plain identifier without owner in double quotes: "Goods_BU".
bool IsQuotedPlainSqlName(const QString& name);

// The name in double quotes, its own double quotes doubled: the engine takes
// it letter for letter.
QString QuotedSqlName(const QString& name);

// A name as a text the user wrote it names a column, quoted (USER, ORDER
// or CURRENT_DATE bare would be words of SQL): a plain name as the engine
// reads it bare, in capitals; any other letter for letter.
QString QuotedWrittenName(const QString& name);

// A column (or another name that must keep its case) as every statement
// writes it: a plain upper-case name stays bare, being the engine's own form
// of a bare name; any other is quoted, so that "Id" is never read as ID.
QString SqlColumnName(const QString& name);

// A letter, a digit, "_" or "$": a character of a plain name.
bool IsPlainSqlNameChar(QChar c);
