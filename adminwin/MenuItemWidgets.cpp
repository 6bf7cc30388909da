/*
 * Turns a menu item's stored picture bytes into an image and back, and exchanges two list lines in
 * step with the item collection. A line finds its item through the pointer kept under
 * Qt::UserRole, so text and pointer have to move together.
 */
#include "adminwin/MenuItemWidgets.h"

#include <QBuffer>
#include <QListWidget>
#include <QVariant>

#include <iostream>

QImage MenuItemGlyph(const TCustMenuItem& item)
{
    QImage picture;
    if (!item.GlyphData.isEmpty() && !picture.loadFromData(item.GlyphData)) {
        std::cerr << QStringLiteral("Не удалось прочитать картинку пункта меню %1").arg(item.Code).toStdString()
                  << std::endl;
        return QImage();
    }
    return picture;
}

void SetMenuItemGlyph(TCustMenuItem& item, const QImage& picture)
{
    if (picture.isNull()) {
        item.GlyphData.clear();
        item.NumGlyphs = 0;
        return;
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    item.GlyphData = data;
}

void MoveMenuListItem(TCustMenuItems& items, QListWidget* list, int sourceLine, int targetLine)
{
    QListWidgetItem* source = list->item(sourceLine);
    QListWidgetItem* target = list->item(targetLine);
    // QListWidget::item() gives null for a row outside the list, so a move past either end (row
    // -1, for instance) changes nothing.
    if (!source || !target || sourceLine == targetLine)
        return;
    auto* a = source->data(Qt::UserRole).value<TCustMenuItem*>();
    auto* b = target->data(Qt::UserRole).value<TCustMenuItem*>();
    if (!a || !b)
        return;
    items.SwapItems(a, b);
    const QString text = source->text();
    source->setText(target->text());
    target->setText(text);
    // With the old pointers left in place, each line would show one item's text and carry the
    // other item.
    source->setData(Qt::UserRole, QVariant::fromValue(b));
    target->setData(Qt::UserRole, QVariant::fromValue(a));
    list->setCurrentRow(targetLine);
}
