#include "database/SqlNames.h"

#include <QRegularExpression>

bool IsPlainSqlIdentifier(const QString& name)
{
    static const QRegularExpression plain(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    return plain.match(name).hasMatch();
}

QString SqlIdentifier(const QString& name)
{
    if (IsPlainSqlIdentifier(name))
        return name;
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}
