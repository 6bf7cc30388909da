/*
 * Keeps a field pointer or a table entry as the data of each combo item, so that the chosen item
 * leads back to its object, and items are found by field name or alias and not by their shown
 * text.
 */
#include "tableswin/TableCombos.h"
#include "commonwin/ItemWidgets.h"

#include <QComboBox>
#include <QVariant>

Q_DECLARE_METATYPE(TTblField*)
Q_DECLARE_METATYPE(TTblItemPtr)

void AddComboField(QComboBox* combo, const QString& text, TTblField* field)
{
    combo->addItem(text, QVariant::fromValue(field));
}

TTblField* SelectComboField(QComboBox* combo, const QString& fieldName)
{
    return SelectItemInCombo<TTblField*>(combo, [&](const TTblField& f) { return f.FieldName == fieldName; });
}

QString GetComboField(QComboBox* combo, TTblField** field)
{
    TTblField* chosen = SelectedComboItem<TTblField*>(combo);
    if (field)
        *field = chosen;
    // A null choice gives an empty name, and *field is then null as well.
    return chosen ? chosen->FieldName : QString();
}

void AddComboTable(QComboBox* combo, const QString& text, const TTblItemPtr& item)
{
    combo->addItem(text, QVariant::fromValue(item));
}

TTblItemPtr SelectComboTable(QComboBox* combo, const QString& alias)
{
    return SelectItemInCombo<TTblItemPtr>(combo, [&](const TTblItem& item) { return item.TblInfo->Alias == alias; });
}

QString GetComboTableAlias(QComboBox* combo)
{
    const TTblItemPtr item = SelectedComboItem<TTblItemPtr>(combo);
    return item ? item->TblInfo->Alias : QString();
}
