#pragma once
// The error of everything that works on a described table: its message is
// headed by the table's name, once, so that an error raised again with the
// text of another table error keeps a single heading.
#include "platform/Exception.h"

#include <QString>

// String resources of table errors.
enum : int {
    XTS_NoTableAlias = 10010,      // "Не задан псевдоним таблицы"
    XTS_NoTableInfo = 10011,       // "Нет описания таблицы '%s'"
    XTS_BadTableInfo = 10013,      // "Ошибка в описании таблицы '%s'"
    XTS_DatabaseError = 10014,     // "Ошибка базы данных:\n%s"
    XTS_NoTableField = 10021,      // "В описании таблицы нет поля '%s'"
    XTS_NoFieldAlias = 10022,      // "Нет поля с псевдонимом '%s'"
    XTS_TableHeading = 11030,      // "Таблица:  %s\n"
};

// The text of a table-error string; empty for an unknown id.
QString XTableString(int id);
// The string formatted with one text argument in place of its "%s".
QString XTableStringFmt(int id, const QString& argument);

// The heading "Таблица:  NAME\n" followed by the text; the text alone for an
// empty table name or when it already holds the heading (upper case compared).
QString FormatTableErrorText(const QString& table, const QString& text);

class EXTableError : public Exception {
public:
    // Heading + text.
    EXTableError(const QString& table, const QString& text);
    int Code() const { return m_code; }

    // Heading + the string resource.
    static EXTableError Res(const QString& table, int id);
    // Heading + the string resource with one argument.
    static EXTableError ResFmt(const QString& table, const QString& argument, int id);
    // The string resource with one argument, without heading.
    static EXTableError ResFmtPlain(int id, const QString& argument);

private:
    int m_code = 0;
};
