/*
 * Rewrites a statement text in one left-to-right pass into a separate buffer, so table names
 * already put in are not scanned for macros again.
 */
#include "database/SqlNames.h"

void PutTableNameMacro(QString& text, const QString& macro, const QString& table)
{
    const QString key = u'%' + macro;
    QString out;
    out.reserve(text.size() + 16);
    bool inLiteral = false;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'\'') {
            // A doubled quote inside a literal flips this twice, so the state after it is still
            // right.
            inLiteral = !inLiteral;
            out += c;
            ++i;
            continue;
        }
        if (c != u'%' || !QStringView(text).mid(i).startsWith(key)) {
            out += c;
            ++i;
            continue;
        }
        qsizetype end = i + key.size();
        while (end < text.size() && IsPlainSqlNameChar(text[end]))
            ++end;
        const QString suffix = text.mid(i + key.size(), end - i - key.size());
        // "%TABLE_NAME_TO" is a macro of its own.
        if (suffix == u"_TO") {
            out += QStringView(text).mid(i, end - i);
            i = end;
            continue;
        }
        // With table ORDERS and macro TABLE_NAME, "%TABLE_NAME_GEN" leaves the suffix "_GEN" and
        // gives ORDERS_GEN.
        const QString name = table + suffix;
        if (inLiteral) {
            QString literal = name;
            out += literal.replace(u'\'', QStringLiteral("''"));
        } else {
            out += SqlIdentifier(name);
        }
        i = end;
    }
    text = out;
}
