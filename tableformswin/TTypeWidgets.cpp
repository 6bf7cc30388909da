/*
 * Stores shared catalogue entries as the data of combo and list lines, so that a line is found,
 * read or removed by the type name inside its entry, whatever text it shows.
 */
#include "tableformswin/TTypeWidgets.h"
#include "commonwin/ItemWidgets.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>
#include <QPixmap>
#include <QVariant>

TTTypeItemPtr SelectTypeInCombo(const QString& name, QComboBox* combo)
{
    return SelectItemInCombo<TTTypeItemPtr>(combo, [&](const TTTypeItem& item) { return item.Info.Name == name; });
}

QString GetTypeFromCombo(QComboBox* combo)
{
    const TTTypeItemPtr item = SelectedComboItem<TTTypeItemPtr>(combo);
    return item ? item->Info.Name : QString();
}

void RemoveTypeFromList(const QString& name, QListWidget* list)
{
    RemoveListItem<TTTypeItemPtr>(list, [&](const TTTypeItem& item) { return item.Info.Name == name; });
}

void AddComboTType(QComboBox* combo, const QString& text, const TTTypeItemPtr& item)
{
    combo->addItem(text, QVariant::fromValue(item));
}

void AddListTType(QListWidget* list, const QString& text, const TTTypeItemPtr& item)
{
    AddListItem(list, text, item);
}

// The button keeps its former icon unless the type is known, the tool exists, its glyph is not
// empty and the bytes load as a picture.
void SetReeButtonGlyph(QAbstractButton* button, const QString& buttonId)
{
    TTTypeMan& man = GlobalTTypeMan();
    if (!button || !man.FindItem(QStringLiteral("REE")))
        return;
    TTTypeInfo info;
    man.LoadTTypeInfo(QStringLiteral("REE"), info);
    const TTfToolItem* tool = info.ToolBar.FindItem(buttonId);
    if (!tool || tool->Glyph.isEmpty())
        return;
    QPixmap picture;
    if (picture.loadFromData(tool->Glyph))
        button->setIcon(picture);
}
