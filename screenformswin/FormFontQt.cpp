/*
 * Turns a form element's stored font into a QFont and its packed colour into a QColor.
 */
#include "screenformswin/FormFontQt.h"

QFont ToQFont(const TFormFont& f)
{
    QFont font(f.Name);
    // Qt takes only positive point sizes; otherwise the default size stays.
    if (f.Size > 0)
        font.setPointSize(f.Size);
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.StrikeOut);
    return font;
}

QColor ToQColor(const TFormFont& f)
{
    // For example, 0x00FF0000 gives red 0, green 0 and blue 255.
    return QColor(f.Color & 0xFF, (f.Color >> 8) & 0xFF, (f.Color >> 16) & 0xFF);
}
