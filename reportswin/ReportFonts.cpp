/*
 * Turns stored font descriptions into QFont objects and back. FontFromLogFont is the base: block
 * fonts and the fonts of a report font table start from it, and FontFromBlock may then put a size
 * in points over the pixel height. ChoosePrnFont also goes the other way, passing a block through
 * the font dialog and writing the answer into it.
 */
#include "reportswin/ReportFonts.h"

#include <QFontDialog>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <cstdlib>

namespace {

bool DefaultFontDialog(QWidget* owner, QFont& font, bool /*printerFonts*/)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, owner);
    if (ok)
        font = chosen;
    return ok;
}

} // namespace

QFont FontFromLogFont(const TRepLogFont& lf)
{
    QFont font(lf.Face());
    // The sign of Height is dropped, so -16 and 16 both give 16 pixels; 0 leaves Qt's default
    // size.
    if (lf.Height != 0)
        font.setPixelSize(std::abs(lf.Height));
    // QFont takes weights from 1 to 1000; a stored weight of 0 or less gives the normal one.
    font.setWeight(lf.Weight > 0 ? QFont::Weight(std::clamp<int32_t>(lf.Weight, 1, 1000)) : QFont::Normal);
    font.setItalic(lf.Italic != 0);
    font.setUnderline(lf.Underline != 0);
    font.setStrikeOut(lf.StrikeOut != 0);
    return font;
}

QFont FontFromBlock(const TPrnFontBlock& block, bool usePixelHeight)
{
    QFont font = FontFromLogFont(block.LogFont);
    // Setting points replaces the pixel size set above; a block without a size gets 8 points.
    if (!usePixelHeight || block.LogFont.Height == 0)
        font.setPointSize(block.Size > 0 ? block.Size : 8);
    return font;
}

std::shared_ptr<TRepFont> RepFontTableCreateFonts(TRepFontTable& table)
{
    std::shared_ptr<TRepFont> dataFont;
    for (int i = 0; i < table.Count; ++i) {
        TRepFontEntry& entry = table.Entries[static_cast<size_t>(i)];
        entry.Font = std::make_shared<TRepFont>(FontFromLogFont(entry.LogFont));
        if (entry.Type == pftData)
            dataFont = entry.Font;
    }
    return dataFont;
}

bool RepFontTableSelect(TRepFontTable& table, QPainter& painter, int fontType)
{
    for (int i = 0; i < table.Count; ++i) {
        TRepFontEntry& entry = table.Entries[static_cast<size_t>(i)];
        if (entry.Type != fontType)
            continue;
        // An entry whose font was not made yet still works: the font is built here from its
        // description.
        const QFont font = entry.Font ? QFont(*entry.Font) : FontFromLogFont(entry.LogFont);
        const bool changed = !(painter.font() == font);
        painter.setFont(font);
        return changed;
    }
    ReportInternalError(RepFontTableModule(), 58);
    return false;
}

IFontDialog& QFontDialogChoice()
{
    // One object for the whole run, so that registering and unregistering name the same address.
    static TFunctionHook<IFontDialog> dialog(DefaultFontDialog);
    return dialog;
}

bool ChoosePrnFont(QWidget* owner, bool printerFonts, TPrnFontBlock& block)
{
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const int dpi = screen ? qRound(screen->logicalDotsPerInchY()) : 96;
    // Points become pixels with a minus sign: 12 points at 96 dpi give -(12 * 96 / 72) = -16.
    block.LogFont.Height = -MulDiv(block.Size, dpi, 72);
    QFont font = FontFromBlock(block);
    IFontDialog* dialog = TService<IFontDialog>::Find();
    const bool ok = (dialog ? *dialog : QFontDialogChoice()).Call(owner, font, printerFonts);
    if (!ok)
        return false;
    TRepLogFont& lf = block.LogFont;
    lf.SetFace(font.family());  // first: a face that cannot be stored leaves the size as it was
    block.Size = font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF());
    lf.Weight = font.weight();
    lf.Italic = font.italic() ? 1 : 0;
    lf.Underline = font.underline() ? 1 : 0;
    lf.StrikeOut = font.strikeOut() ? 1 : 0;
    lf.Height = -MulDiv(block.Size, dpi, 72);
    return true;
}
