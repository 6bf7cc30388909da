/*
 * Keeps the catalogue entry itself in each combo line's data, so that a line can be found by alias
 * and its entry handed back directly.
 */
#include "reportswin/ReportBoxes.h"

#include <QComboBox>
#include <QVariant>

void AddComboReport(QComboBox* combo, const QString& text, const TXRItemPtr& item)
{
    combo->addItem(text, QVariant::fromValue(item));
}

TXRItemPtr SelectReportInComboBox(const QString& alias, QComboBox* combo)
{
    for (int i = 0; i < combo->count(); ++i) {
        const TXRItemPtr item = combo->itemData(i).value<TXRItemPtr>();
        // Lines without an entry give null and are skipped; of several equal aliases the first
        // wins.
        if (item && item->Alias == alias) {
            combo->setCurrentIndex(i);
            return item;
        }
    }
    combo->setCurrentIndex(-1);
    return nullptr;
}

QString ComboBoxReportAlias(QComboBox* combo)
{
    if (combo->currentIndex() < 0)
        return QString();
    const TXRItemPtr item = combo->currentData().value<TXRItemPtr>();
    return item ? item->Alias : QString();
}
