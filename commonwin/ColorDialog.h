#pragma once
// The colour dialog on screen, and the colour numbers the program keeps
// (red in the low byte, then green and blue) as Qt colours.
#include <QColor>
#include <QtGlobal>

QColor ColorFromNumber(quint32 colour);
quint32 ColorNumber(const QColor& colour);

// Qt's colour dialog over the active window, opened at colour; true when a
// colour was chosen. Qt's dialog always shows its custom-colour part, so
// fullOpen changes nothing here.
bool ChooseColorOnScreen(quint32& colour, bool fullOpen);
