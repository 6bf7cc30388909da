#include "tableforms/TfHyperlink.h"

#include "configbase/TfInfoBase.h"

bool TfCardLink(const TTfColumn& column, const std::function<QString(const QString& alias)>& valueOf,
                TTfCardLink& link)
{
    link = {};
    if (column.ColumnKind != 2 || !column.HyperlinkToCard || column.HyperlinkForm.isEmpty())
        return false;
    const QStringList own = column.KeyFields.split(u';', Qt::SkipEmptyParts);
    const QStringList card = column.LookupKeyFields.split(u';', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < own.size() && i < card.size() && i < 4; ++i) {
        link.KeyFields << card[i].trimmed();
        link.KeyValues << valueOf(own[i].trimmed());
    }
    return !link.KeyValues.isEmpty();
}
