#pragma once
// Combos and lists whose entries carry a catalogue item (a shared pointer
// kept in the entry's data): finding, reading and removing an entry by the
// item it carries.
#include <QComboBox>
#include <QListWidget>
#include <QString>
#include <QVariant>

// Selects the first entry whose item matches and returns that item; with none,
// the combo is left without a selection.
template <class TItemPtr, class TMatch>
TItemPtr SelectItemInCombo(QComboBox* combo, TMatch matches)
{
    for (int i = 0; i < combo->count(); ++i) {
        const TItemPtr item = combo->itemData(i).template value<TItemPtr>();
        if (item && matches(*item)) {
            combo->setCurrentIndex(i);
            return item;
        }
    }
    combo->setCurrentIndex(-1);
    return nullptr;
}

// The item of the selected entry, null when nothing is selected.
template <class TItemPtr>
TItemPtr SelectedComboItem(QComboBox* combo)
{
    return combo->currentIndex() < 0 ? nullptr : combo->currentData().template value<TItemPtr>();
}

// Removes the first entry whose item matches.
template <class TItemPtr, class TMatch>
void RemoveListItem(QListWidget* list, TMatch matches)
{
    for (int i = 0; i < list->count(); ++i) {
        const TItemPtr item = list->item(i)->data(Qt::UserRole).template value<TItemPtr>();
        if (item && matches(*item)) {
            delete list->takeItem(i);
            return;
        }
    }
}

// Adds a line that carries the item, as the functions above read it.
template <class TItemPtr>
void AddListItem(QListWidget* list, const QString& text, const TItemPtr& item)
{
    auto* line = new QListWidgetItem(text, list);
    line->setData(Qt::UserRole, QVariant::fromValue(item));
}
