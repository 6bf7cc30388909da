/*
 * Turns numbered message ids into Russian texts, fills in their arguments and wraps the result in
 * the exception raised for a table. The path is one way: an id gives a template, the template
 * takes its arguments, and the exception's constructor puts the table heading above the text. The
 * static factories differ in how they build the text but all end in that constructor, so whether a
 * heading appears is decided in one place. The heading is itself one of the templates. Engine
 * failures take a path of their own, which only flattens a list of messages into lines.
 */
#include "dataset/XTableError.h"

#include "platform/db/DbError.h"

// A new id needs a case here besides its enum value, or its errors carry nothing but the heading.
// The places are filled by position, so reordering the "%s" of a text means reordering the
// argument lists passed for that id.
QString XTableString(int id)
{
    switch (id) {
    case XTS_NoTableAlias: return QStringLiteral("Не задан псевдоним таблицы");
    case XTS_NoTableInfo: return QStringLiteral("Нет описания таблицы '%s'");
    case XTS_BadTableInfo: return QStringLiteral("Ошибка в описании таблицы '%s'");
    case XTS_DatabaseError: return QStringLiteral("Ошибка базы данных:\n%s");
    case XTS_NoWorkTable:
        return QStringLiteral("Невозможно создать временную таблицу по описанию '%s'.\nСообщение:\n%s");
    case XTS_NoIndex: return QStringLiteral("Невозможно установить индекс '%s':\n%s");
    case XTS_NoTableField: return QStringLiteral("В описании таблицы нет поля '%s'");
    case XTS_NoFieldAlias: return QStringLiteral("Нет поля с псевдонимом '%s'");
    case XTS_BadTableDescription: return QStringLiteral("Неправильное описание таблицы или табличной формы!\n");
    case XTS_BadExpressionType: return QStringLiteral("Неверный тип выражения:\n'%s'");
    case XTS_NoFieldForPlace:
        return QStringLiteral("Нет поля таблицы, соответствующего\nэлементу массива с именем '%s'");
    case XTS_RangeMessage: return QStringLiteral("Значение должно входить в диапазон:\nот  %s  до  %s");
    case XTS_DuplicateValue: return QStringLiteral("Такое значение поля уже есть в таблице");
    case XTS_ValueRequired: return QStringLiteral("Поле должно быть заполнено!");
    case XTS_NotInValueList: return QStringLiteral("Недопустимое значение поля");
    case XTS_ReadOnlyTable:
        return QStringLiteral("Таблица '%s' открыта только для чтения.\nРедактирование таблицы запрещено.");
    case XTS_NoPrimaryKey:
        return QStringLiteral("Таблица '%s' не содержит первичного ключа.\nРедактирование и удаление запрещено.");
    case XTS_RestrictError: return QStringLiteral("Ошибка ограничения по ключу.\n%s");
    case XTS_RestrictNoField: return QStringLiteral("Ошибка ограничения по ключу.\nНет поля '%s'");
    case XTS_BadDefault: return QStringLiteral("Ошибочное значение по умолчанию '%s' для поля %s");
    case XTS_NotWorkTable: return QStringLiteral("Таблица не открыта как временная");
    case XTS_TableExists: return QStringLiteral("Таблица '%s' уже есть в базе");
    case XTS_FieldRequired: return QStringLiteral("Поле \"%s\" должно быть заполнено!");
    // The line break at the end separates heading and text. FormatTableErrorText searches for the
    // whole string, break included, to see whether a text is already headed.
    case XTS_TableHeading: return QStringLiteral("Таблица:  %s\n");
    case XTS_RecordGone:
        return QStringLiteral("Ошибка обновления данных: запись была удалена на сервере\n"
                              "или были изменены значения ключевых полей");
    case XTS_NoVisibleRow:
        return QStringLiteral("В табличной форме нет ни одной видимой строки.\n"
                              "Печатную форму для строки сформировать нельзя");
    case XTS_RowNotVisible:
        return QStringLiteral("Ошибка обновления данных перед печатью:\n"
                              "текущая строка таблицы перестала быть видимой");
    case XTS_RecordDeletedTyping:
        return QStringLiteral("Запись была удалена другим пользователем: введённые изменения не записаны, "
                              "запись убрана из таблицы.");
    case XTS_RecordNotOnServer: return QStringLiteral("Запись не обнаружена на сервере. Удалить запись ?");
    case XTS_ModifyCaption: return QStringLiteral("Ошибка при модификации данных");
    case XTS_ModifyError: return QStringLiteral("Ошибка при модификации данных в таблице '%s'");
    case XTS_BlobWriteError: return QStringLiteral("Ошибка при модификации BLOB-полей в таблице '%s'");
    case XTS_FieldsMismatch: return QStringLiteral("Несоответствие структуры полей в описании и физической таблице '%s'");
    case XTS_LookupKeyCount:
        return QStringLiteral("Ошибка создания Lookup-поля '%s'.\nОбнаружено несоответствие между ключевыми полями "
                              "основной таблицы и справочника");
    case XTS_LookupNoTable:
        return QStringLiteral("Ошибка создания Lookup-поля '%s'.\nНе обнаружено описание таблицы справочника '%s'.");
    case XTS_LookupNoMainKey: return QStringLiteral("Ошибка создания Lookup-поля '%s'.\nВ основной таблице нет ключевого поля: '%s'");
    case XTS_LookupNoRefKey:
        return QStringLiteral("Ошибка создания Lookup-поля '%s'.\nВ таблице справочника '%s' нет ключевого поля: '%s'");
    case XTS_LookupNoResult:
        return QStringLiteral("Ошибка создания Lookup-поля '%s'.\nВ справочной таблице '%s'\nотсутствует в поле результата '%s'");
    case XTS_LookupKeyType:
        return QStringLiteral("Ошибка создания Lookup-поля '%s'.\nНесоответствие между типами поля '%s' основной таблицы\n"
                              "и поля '%s' справочника.");
    case XTS_FormulaError: return QStringLiteral("Ошибка вычисления формулы:\n'%s'\n%s");
    case XTS_TotalsSqlError: return QStringLiteral("Ошибка при подсчете итогов через SQL запрос.\n");
    default: return QString();
    }
}

// Fills the first "%s" only. A text with two places, such as XTS_NoWorkTable, would keep its
// second one literally and needs XTableStringArgs.
QString XTableStringFmt(int id, const QString& argument)
{
    return XTableStringArgs(id, {argument});
}

// Works from left to right with a moving start position. For "a %s b %s" with the arguments "%s"
// and "x", the first place is at 2, the search goes on from 4 and finds the second at 7, which
// gives "a %s b x".
QString XTableStringArgs(int id, const QStringList& arguments)
{
    QString text = XTableString(id);
    qsizetype from = 0;
    for (const QString& argument : arguments) {
        const qsizetype at = text.indexOf(QLatin1String("%s"), from);
        // With more arguments than places, the surplus ones are dropped without notice.
        if (at < 0)
            break;
        text.replace(at, 2, argument);
        from = at + argument.size();  // the argument is not scanned again
    }
    return text;
}

// A line is compared only with the one directly before it, after trimming: "A", " A ", "B", "A"
// become the three lines A, B, A.
QString EngineErrorText(const QStringList& messages)
{
    QString text;
    QString last;
    // A flag marks the start because an empty text cannot: an empty first message still counts as
    // a line, so a following "A" is put after a line break.
    bool first = true;
    for (const QString& message : messages) {
        const QString line = message.trimmed();
        if (first) {
            text = line;
            first = false;
        } else if (line != last) {
            text += u'\n' + line;
        }
        // Set for the first line too, so that a second message equal to the first is dropped.
        last = line;
    }
    return text;
}

// The trimming in the list overload also removes a carriage return left at the end of a line by
// the split at line feeds.
QString EngineErrorText(const EDatabaseError& error)
{
    // The status vector reaches us as the lines of the message.
    return EngineErrorText(error.Message().split(u'\n'));
}

QString FormatTableErrorText(const QString& table, const QString& text)
{
    if (table.isEmpty())
        return text;
    const QString heading = XTableStringFmt(XTS_TableHeading, table);
    // The heading is looked for anywhere in the text, not only at its start, so a text that was
    // wrapped in between is not headed twice for the same table. The heading of a different table
    // does not count: the new one is then put above it.
    if (text.toUpper().contains(heading.toUpper()))
        return text;
    return heading + text;
}

// The heading is joined before the base class is built, so the stored message is already complete.
// The code stays 0 unless Code or CodeArgs sets it.
EXTableError::EXTableError(const QString& table, const QString& text)
    : Exception(FormatTableErrorText(table, text))
{
}

// Suits texts without places: no argument is filled in here, so a "%s" in the text would be shown
// as it is.
EXTableError EXTableError::Res(const QString& table, int id)
{
    return EXTableError(table, XTableString(id));
}

// The argument is put into the text before the heading is added, so a "%s" within the table name
// is not mistaken for a place.
EXTableError EXTableError::ResFmt(const QString& table, const QString& argument, int id)
{
    return EXTableError(table, XTableStringFmt(id, argument));
}

// The empty table name is what switches the heading off in FormatTableErrorText.
EXTableError EXTableError::ResFmtPlain(int id, const QString& argument)
{
    return EXTableError(QString(), XTableStringFmt(id, argument));
}

// The arguments must follow the order of the places in the text, as nothing checks their number or
// meaning.
EXTableError EXTableError::ResFmtArgs(const QString& table, const QStringList& arguments, int id)
{
    return EXTableError(table, XTableStringArgs(id, arguments));
}

// Shares its name with the getter; the parameters tell the two apart. The code is kept in the
// field only and does not appear in the message, so a handler has to ask for it.
EXTableError EXTableError::Code(const QString& table, const QString& argument, int code, int id)
{
    EXTableError error = ResFmt(table, argument, id);
    error.m_code = code;
    return error;
}

EXTableError EXTableError::CodeArgs(const QString& table, const QStringList& arguments, int code, int id)
{
    // The message is finished first and the code set afterwards, since the constructor takes no
    // code.
    EXTableError error = ResFmtArgs(table, arguments, id);
    error.m_code = code;
    return error;
}
