/*
 * Finds the first UTF-16 unit that XML cannot hold and reports it in an exception.
 */
#include "platform/XmlChars.h"

#include "platform/Exception.h"

qsizetype XmlUnheldAt(QStringView text)
{
    for (qsizetype i = 0; i < text.size();) {
        const int units = XmlCharacterAt(text, i);
        if (units == 0)
            return i;
        i += units;
    }
    return -1;
}

QString NotInXmlText(const QString& text, qsizetype at)
{
    // Both values go into one arg call, so a "%2" within the text itself is not replaced.
    return QStringLiteral("'%1' содержит знак U+%2, которого не может быть в документе XML")
        .arg(text, QStringLiteral("%1").arg(text.at(at).unicode(), 4, 16, QLatin1Char('0')).toUpper());
}

void CheckXmlHolds(QStringView text)
{
    if (const qsizetype at = XmlUnheldAt(text); at >= 0)
        throw Exception(NotInXmlText(text.toString(), at));
}
