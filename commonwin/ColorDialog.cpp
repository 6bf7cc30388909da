/*
 * Converts between packed colour numbers and QColor, and lets the user pick one.
 */
#include "commonwin/ColorDialog.h"

#include <QApplication>
#include <QColorDialog>

QColor ColorFromNumber(quint32 colour)
{
    // For example 0xFF8000 gives red 0, green 128, blue 255; bits above the low 24 are dropped.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

quint32 ColorNumber(const QColor& colour)
{
    return quint32(colour.red()) | (quint32(colour.green()) << 8) | (quint32(colour.blue()) << 16);
}

bool ChooseColorOnScreen(quint32& colour, bool /*fullOpen*/)
{
    const QColor chosen = QColorDialog::getColor(ColorFromNumber(colour), QApplication::activeWindow());
    // Cancelling yields an invalid colour, and the caller's number stays unchanged.
    if (!chosen.isValid())
        return false;
    colour = ColorNumber(chosen);
    return true;
}
