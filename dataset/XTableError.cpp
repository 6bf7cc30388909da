#include "dataset/XTableError.h"

QString XTableString(int id)
{
    switch (id) {
    case XTS_NoTableAlias: return QStringLiteral("Не задан псевдоним таблицы");
    case XTS_NoTableInfo: return QStringLiteral("Нет описания таблицы '%s'");
    case XTS_BadTableInfo: return QStringLiteral("Ошибка в описании таблицы '%s'");
    case XTS_DatabaseError: return QStringLiteral("Ошибка базы данных:\n%s");
    case XTS_NoTableField: return QStringLiteral("В описании таблицы нет поля '%s'");
    case XTS_NoFieldAlias: return QStringLiteral("Нет поля с псевдонимом '%s'");
    case XTS_TableHeading: return QStringLiteral("Таблица:  %s\n");
    default: return QString();
    }
}

QString XTableStringFmt(int id, const QString& argument)
{
    QString text = XTableString(id);
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, argument);  // the argument is not scanned again
    return text;
}

QString FormatTableErrorText(const QString& table, const QString& text)
{
    if (table.isEmpty())
        return text;
    const QString heading = XTableStringFmt(XTS_TableHeading, table);
    if (text.toUpper().contains(heading.toUpper()))
        return text;
    return heading + text;
}

EXTableError::EXTableError(const QString& table, const QString& text)
    : Exception(FormatTableErrorText(table, text))
{
}

EXTableError EXTableError::Res(const QString& table, int id)
{
    return EXTableError(table, XTableString(id));
}

EXTableError EXTableError::ResFmt(const QString& table, const QString& argument, int id)
{
    return EXTableError(table, XTableStringFmt(id, argument));
}

EXTableError EXTableError::ResFmtPlain(int id, const QString& argument)
{
    return EXTableError(QString(), XTableStringFmt(id, argument));
}
