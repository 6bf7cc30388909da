#include "database/SqlNames.h"

#include <QRegularExpression>

bool IsPlainSqlIdentifier(const QString& name)
{
    static const QRegularExpression plain(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    return plain.match(name).hasMatch();
}

QString QuotedSqlName(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString SqlIdentifier(const QString& name)
{
    return IsPlainSqlIdentifier(name) ? name : QuotedSqlName(name);
}

QString SqlColumnName(const QString& name)
{
    if (IsPlainSqlIdentifier(name) && !name.contains(u'.') && name == name.toUpper())
        return name;
    return QuotedSqlName(name);
}
