/*
 * Keeps combo rows and list lines in step with the data behind them. TCodeTextList treats a row
 * number as an index into its table, so FillComboBox has to run first and the rows must keep the
 * table's order. The two move functions exchange the data, then the lines through ExchangeLines.
 */
#include "commonwin/MiscWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>

#include <algorithm>

void TCodeTextList::FillComboBox(QComboBox* combo) const
{
    combo->clear();
    for (const TCodeText* e = m_table; e && e->Text; ++e)
        combo->addItem(QString::fromUtf8(e->Text));
}

void TCodeTextList::SelectCode(QComboBox* combo, qint32 code) const
{
    int index = 0;
    for (const TCodeText* e = m_table; e && e->Text; ++e, ++index)
        if (e->Code == code) {
            combo->setCurrentIndex(index);
            return;
        }
    combo->setCurrentIndex(-1);
}

qint32 TCodeTextList::GetSelectedCode(const QComboBox* combo) const
{
    const int selected = combo->currentIndex();
    if (selected < 0)
        return -1;
    // Walks from the start rather than indexing, so a row beyond the table's closing null text
    // ends in -1.
    int index = 0;
    for (const TCodeText* e = m_table; e && e->Text; ++e, ++index)
        if (index == selected)
            return e->Code;
    return -1;
}

namespace {
void ExchangeLines(QListWidget* list, int from, int to)
{
    if (!list || from == to || from < 0 || to < 0 || from >= list->count() || to >= list->count())
        return;
    list->setUpdatesEnabled(false);
    const int lo = std::min(from, to), hi = std::max(from, to);
    QListWidgetItem* high = list->takeItem(hi);
    QListWidgetItem* low = list->takeItem(lo);
    list->insertItem(lo, high);
    list->insertItem(hi, low);
    list->setUpdatesEnabled(true);
    list->setCurrentRow(to);
}
}  // namespace

void MoveCollectionItem(const std::function<void(int, int)>& exchangeItems, QListWidget* list, int from, int to)
{
    if (exchangeItems && from != to)
        exchangeItems(from, to);
    ExchangeLines(list, from, to);
}

void MoveListItem(QList<void*>* objects, QListWidget* list, int from, int to)
{
    if (objects && list && from >= 0 && to >= 0 && from < list->count() && to < list->count()) {
        void* a = list->item(from)->data(Qt::UserRole).value<void*>();
        void* b = list->item(to)->data(Qt::UserRole).value<void*>();
        // Looked up by pointer, so the collection may be ordered differently from the lines.
        const int ia = int(objects->indexOf(a)), ib = int(objects->indexOf(b));
        if (ia >= 0 && ib >= 0)
            objects->swapItemsAt(ia, ib);
    }
    ExchangeLines(list, from, to);
}

void SetCheckedSilently(QCheckBox* box, bool checked)
{
    // Blocks the box's signals until return, then restores their earlier blocking state.
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}
