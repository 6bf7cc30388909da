/*
 * Decides through IsPlainSqlIdentifier whether a name may stand bare in a statement, and leaves
 * the quoting itself to QuotedSqlName, which the other writing functions call.
 */
#include "common/SqlNames.h"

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
    // An empty name and one that ends with its dot still wait for a first letter here, so both are
    // refused: "A.B" passes, "A." does not.
    return !start;
}

bool IsQuotedPlainSqlName(const QString& name)
{
    if (name.size() < 3 || !name.startsWith(u'"') || !name.endsWith(u'"'))
        return false;
    const QString inner = name.mid(1, name.size() - 2);
    return IsPlainSqlIdentifier(inner) && !inner.contains(u'.');
}

QString QuotedSqlName(const QString& name)
{
    if (!name.contains(u'"'))
        return u'"' % name % u'"';
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString QuotedWrittenName(const QString& name)
{
    // A dotted name does not count as plain here: A.b is quoted as one name with its case kept,
    // while goods becomes "GOODS".
    const bool plain = IsPlainSqlIdentifier(name) && !name.contains(u'.');
    return QuotedSqlName(plain ? name.toUpper() : name);
}

QString SqlColumnName(const QString& name)
{
    // Comparing the name with its own upper case is what leaves ID bare and sends Id to be quoted.
    if (IsPlainSqlIdentifier(name) && !name.contains(u'.') && name == name.toUpper())
        return name;
    return QuotedSqlName(name);
}

QString SqlIdentifier(const QString& name)
{
    if (!IsPlainSqlIdentifier(name))
        return QuotedSqlName(name);
    const qsizetype dot = name.indexOf(u'.');
    if (dot < 0)
        return SqlColumnName(name);
    // Each side of the dot is judged alone: OWNER.Goods gives OWNER."Goods".
    return SqlColumnName(name.left(dot)) + u'.' + SqlColumnName(name.mid(dot + 1));
}

bool IsPlainSqlNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return IsLetter(u) || IsDigit(u) || u == u'$';
}
