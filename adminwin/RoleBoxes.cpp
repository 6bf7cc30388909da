/*
 * Ties role entries to combo box and list lines, on top of the item templates of ItemWidgets.h. A
 * line carries its TRoleItemPtr as data, so lookups compare the entry's RoleName and not the shown
 * text, which may differ from it.
 */
#include "adminwin/RoleBoxes.h"

#include "commonwin/ItemWidgets.h"

#include <QComboBox>
#include <QListWidget>
#include <QVariant>

TRoleItemPtr SelectRoleInComboBox(const QString& name, QComboBox* combo)
{
    return SelectItemInCombo<TRoleItemPtr>(
        combo, [&](const TRoleItem& item) { return item.Info.RoleName.compare(name, Qt::CaseInsensitive) == 0; });
}

QString ComboBoxRole(QComboBox* combo)
{
    const TRoleItemPtr item = SelectedComboItem<TRoleItemPtr>(combo);
    return item ? item->Info.RoleName : QString();
}

void RemoveRoleFromList(const QString& name, QListWidget* list)
{
    RemoveListItem<TRoleItemPtr>(
        list, [&](const TRoleItem& item) { return item.Info.RoleName.compare(name, Qt::CaseInsensitive) == 0; });
}

void AddComboRole(QComboBox* combo, const QString& text, const TRoleItemPtr& item)
{
    // Stored as TRoleItemPtr itself, the type by which ComboBoxRole() and SelectRoleInComboBox()
    // ask for it.
    combo->addItem(text, QVariant::fromValue(item));
}

void AddListRole(QListWidget* list, const QString& text, const TRoleItemPtr& item)
{
    AddListItem(list, text, item);
}
