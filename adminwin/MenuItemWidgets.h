#pragma once
// Menu items on screen: the picture of an item, and exchanging two lines of
// a list box whose lines carry items.
#include "admin/MenuAdmin.h"

#include <QImage>

class QListWidget;

// The picture built from GlyphData; a null image without one (or with data
// that is no picture, which is reported on the error output).
QImage MenuItemGlyph(const TCustMenuItem& item);
// A null picture drops it and its data (NumGlyphs becomes 0); another one is
// stored as a BMP file.
void SetMenuItemGlyph(TCustMenuItem& item, const QImage& picture);
// Exchanges the items of two lines of the list box (see SwapItems) and
// their texts; the target line becomes current.
void MoveMenuListItem(TCustMenuItems& items, QListWidget* list, int sourceLine, int targetLine);
