#pragma once
// The error of everything that works on a described table: its message is
// headed by the table's name, once, so that an error raised again with the
// text of another table error keeps a single heading.
#include "platform/Exception.h"

#include <QString>
#include <QStringList>

// String resources of table errors.
enum : int {
    XTS_NoTableAlias = 10010,      // "Не задан псевдоним таблицы"
    XTS_NoTableInfo = 10011,       // "Нет описания таблицы '%s'"
    XTS_BadTableInfo = 10013,      // "Ошибка в описании таблицы '%s'"
    XTS_DatabaseError = 10014,     // "Ошибка базы данных:\n%s"
    XTS_NoWorkTable = 10016,       // work table not created: description, message
    XTS_NoIndex = 10019,           // sort order by name: index, message
    XTS_NoTableField = 10021,      // "В описании таблицы нет поля '%s'"
    XTS_NoFieldAlias = 10022,      // "Нет поля с псевдонимом '%s'"
    XTS_BadTableDescription = 10012, // "Неправильное описание таблицы или табличной формы!\n"
    XTS_BadExpressionType = 10038, // "Неверный тип выражения:\n'%s'"
    XTS_NoFieldForPlace = 10045,   // no field for an element of the array of common places
    XTS_RangeMessage = 11011,      // "Значение должно входить в диапазон:\nот  %s  до  %s"
    XTS_DuplicateValue = 11012,    // "Такое значение поля уже есть в таблице"
    XTS_ValueRequired = 11014,     // "Поле должно быть заполнено!"
    XTS_NotInValueList = 11017,    // "Недопустимое значение поля"
    XTS_ReadOnlyTable = 50036,     // read-only: editing refused
    XTS_NoPrimaryKey = 50038,      // no primary key: editing and deleting refused
    XTS_RestrictError = 10032,     // key restriction: message
    XTS_RestrictNoField = 10034,   // key restriction: field
    XTS_BadDefault = 10036,        // default text, field name
    XTS_NotWorkTable = 10041,      // "Таблица не открыта как временная"
    XTS_TableExists = 10047,       // "Таблица '%s' уже есть в базе"
    XTS_FieldRequired = 11015,     // Поле "%s" должно быть заполнено!
    XTS_TableHeading = 11030,      // "Таблица:  %s\n"
    XTS_RecordGone = 16010,        // the record is no longer on the server
    XTS_NoVisibleRow = 16011,      // a print form asked of a table form without rows
    XTS_RowNotVisible = 16012,     // the current row left the table before printing
    XTS_RecordDeletedTyping = 16013, // an edit of a row another user deleted ends
    XTS_RecordNotOnServer = 50012, // "Запись не обнаружена на сервере. Удалить запись ?"
    XTS_ModifyCaption = 50016,     // "Ошибка при модификации данных"
    XTS_ModifyError = 50019,       // "Ошибка при модификации данных в таблице '%s'"
    XTS_FieldsMismatch = 50022,    // "Несоответствие структуры полей в описании и физической таблице '%s'"
    XTS_LookupKeyCount = 50028,    // lookup column: column
    XTS_LookupNoTable = 50029,     // lookup column: column, reference table
    XTS_LookupNoMainKey = 50030,   // lookup column: column, main key
    XTS_LookupNoRefKey = 50031,    // lookup column: column, reference table, reference key
    XTS_LookupNoResult = 50032,    // lookup column: column, reference table, result field
    XTS_LookupKeyType = 50033,     // lookup column: column, main key, reference key
    XTS_FormulaError = 15032,      // "Ошибка вычисления формулы:\n'%s'\n%s"
    XTS_BlobWriteError = 50037,    // "Ошибка при модификации BLOB-полей в таблице '%s'"
    XTS_TotalsSqlError = 50026,    // "Ошибка при подсчете итогов через SQL запрос.\n"
};

// The text of a table-error string; empty for an unknown id.
QString XTableString(int id);
// The string formatted with one text argument in place of its "%s".
QString XTableStringFmt(int id, const QString& argument);
// The string with its "%s" places filled in order; an argument is never
// scanned again, a place without argument stays as it is.
QString XTableStringArgs(int id, const QStringList& arguments);

// The engine's text of a failure: its message and the messages of its error
// stack, one a line, each trimmed, a line equal to the one before left out.
// Empty for no failure.
QString EngineErrorText(const QStringList& messages);
QString EngineErrorText(const class EDatabaseError& error);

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
    // Heading + the string resource with its argument list.
    static EXTableError ResFmtArgs(const QString& table, const QStringList& arguments, int id);
    // As ResFmt and ResFmtArgs, with the code set.
    static EXTableError Code(const QString& table, const QString& argument, int code, int id);
    static EXTableError CodeArgs(const QString& table, const QStringList& arguments, int code, int id);

private:
    int m_code = 0;
};
