/*
 * Turns the stored printer fonts of a page setup into display text: each font block is copied into
 * a plain entry, and the entries are then formatted together.
 */
#include "masters/PrtInfoTexts.h"

#include "workbench/WorkbenchUtils.h"

TPrinterFontEntry FontEntry(const TPrnFontBlock& block)
{
    TPrinterFontEntry e;
    e.Size = block.Size;
    const TRepLogFont& f = block.LogFont;
    e.Height = f.Height;
    e.Width = f.Width;
    e.Escapement = f.Escapement;
    e.Orientation = f.Orientation;
    e.Weight = f.Weight;
    e.Italic = f.Italic;
    e.Underline = f.Underline;
    e.StrikeOut = f.StrikeOut;
    e.CharSet = f.CharSet;
    e.OutPrecision = f.OutPrecision;
    e.ClipPrecision = f.ClipPrecision;
    e.Quality = f.Quality;
    e.PitchAndFamily = f.PitchAndFamily;
    e.FaceName = f.Face();
    return e;
}

QString PrinterFonts(const TPrtInfo& info)
{
    TPrinterFonts fonts;
    // Reads PrnStoredFontCount items in stored order, so info.Fonts must hold at least that many.
    for (int i = 0; i < PrnStoredFontCount; ++i)
        fonts[static_cast<std::size_t>(i)] = FontEntry(info.Fonts.GetItem(i).Font);
    return TrimTrailingBlanks(PrinterFontsText(fonts));
}
