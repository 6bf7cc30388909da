/*
 * Converts between kept colours, with red in the low byte, and screen colours, with red in the
 * third.
 */
#include "tableforms/TfColors.h"

int TfSystemColorIndex(TTfColor color)
{
    return (color & TfSystemColor) == TfSystemColor ? int(color & 0xFFu) : -1;
}

uint32_t TfColorToArgb(TTfColor color, const std::function<uint32_t(int index)>& system)
{
    const int index = TfSystemColorIndex(color);
    if (index >= 0)
        return system ? system(index) : 0xFF000000u;
    // Red and blue change places: navy 0x800000 has red 0 and blue 0x80, which gives 0xFF000080.
    const uint32_t red = color & 0xFFu;
    const uint32_t green = (color >> 8) & 0xFFu;
    const uint32_t blue = (color >> 16) & 0xFFu;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

bool TfColorFromDigits(const QString& text, TTfColor& color)
{
    if (text.isEmpty())
        return false;
    // Checked digit by digit because toULongLong would also take a sign or surrounding spaces.
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    // A number past the colour range is no colour either.
    if (!ok || value > 0xFFFFFFFFull)
        return false;
    color = TTfColor(value);
    return true;
}

TTfColor TfColorFromArgb(uint32_t argb)
{
    // The alpha byte is dropped, so the result is never taken for a system colour.
    const uint32_t red = (argb >> 16) & 0xFFu;
    const uint32_t green = (argb >> 8) & 0xFFu;
    const uint32_t blue = argb & 0xFFu;
    return red | (green << 8) | (blue << 16);
}
