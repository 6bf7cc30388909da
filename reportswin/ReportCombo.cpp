/*
 * Fills a combo with report texts, each line carrying its alias as data, by which lines are
 * selected and read.
 */
#include "reportswin/ReportCombo.h"

#include <QComboBox>

void FillReportCombo(QComboBox* combo, TReportMan& reports, bool all)
{
    TXRItemList list;
    reports.FillList(list, all);
    combo->clear();
    for (const TXRListEntry& entry : list)
        combo->addItem(entry.Text, entry.Item->Alias);
    combo->model()->sort(0);
    // A combo selects its first added line by itself, so the selection is cleared last.
    combo->setCurrentIndex(-1);
}

bool SelectInList(const QString& alias, QComboBox* combo)
{
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toString() == alias) {
            combo->setCurrentIndex(i);
            return true;
        }
    combo->setCurrentIndex(-1);
    return false;
}

QString SelectedAlias(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? QString() : combo->itemData(combo->currentIndex()).toString();
}
