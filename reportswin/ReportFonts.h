#pragma once
// Report fonts as drawn: a stored font description made a font, the fonts
// of a report font table made and put on a painter, and the font dialog
// over a font block.
#include "common/Service.h"
#include "reports/PrtInfo.h"
#include "reports/RUtils.h"

#include <QFont>

#include <memory>

class QPainter;
class QWidget;

// The face, weight, styles and size of a font block as a font; the pixel
// height of the description wins over the points when it is set.
QFont FontFromBlock(const TPrnFontBlock& block, bool usePixelHeight = false);
QFont FontFromLogFont(const TRepLogFont& logFont);

// The font of a font table entry.
class TRepFont : public QFont {
public:
    explicit TRepFont(const QFont& font) : QFont(font) {}
};

// Makes a font for every entry; answers the font of the last entry of type 0.
std::shared_ptr<TRepFont> RepFontTableCreateFonts(TRepFontTable& table);
// Puts the first font of the type on the painter; true when the painter had
// another font before. A type not in the table is the internal error.
bool RepFontTableSelect(TRepFontTable& table, QPainter& painter, int fontType);

// The font dialog: starts from the font and answers true with the chosen
// one; printerFonts when the printer's fonts are asked for. The QFontDialog
// is lent at start-up and serves when none is; tests lend their own.
class IFontDialog : public IHook<bool, QWidget* /*owner*/, QFont& /*font*/, bool /*printerFonts*/> {
public:
    static QString ServiceName() { return QStringLiteral("Выбор шрифта"); }
};
IFontDialog& QFontDialogChoice();
// The font dialog over a font block; true with the block changed on OK.
bool ChoosePrnFont(QWidget* owner, bool printerFonts, TPrnFontBlock& block);
