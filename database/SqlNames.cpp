#include "database/SqlNames.h"

#include <QStringBuilder>

namespace {

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// A letter or "_", then letters, digits, "_" and "$"; once more after one ".".
bool IsPlainSqlIdentifier(const QString& name)
{
    bool start = true;
    bool dotSeen = false;
    for (const QChar qc : name) {
        const char16_t c = qc.unicode();
        if (start) {
            if (!IsLetter(c))
                return false;
            start = false;
        } else if (c == u'.') {
            if (dotSeen)
                return false;
            dotSeen = true;
            start = true;
        } else if (!IsLetter(c) && !IsDigit(c) && c != u'$') {
            return false;
        }
    }
    return !start;
}

QString QuotedSqlName(const QString& name)
{
    if (!name.contains(u'"'))
        return u'"' % name % u'"';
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
