#pragma once
// The dialogs that ask for an accounting month, a quarter or a year.
#include <QString>

class QPoint;
class QRect;
class QSize;
class QWidget;

// The dialogs; true when confirmed. Errors are shown and give false, except
// an unknown period parameter, which raises before any dialog.
bool AskMonth(QString& month, QWidget* control);
bool AskQuarter(QString& firstMonth, QString& lastMonth, QWidget* control);
bool AskYear(QString& firstMonth, QString& lastMonth, QWidget* control);

// The dialog's place: below the control (above it when it would leave the
// screen), its left edges aligned, kept on the screen.
void PositionDialogNear(QWidget* dialog, QWidget* control);
// The same on numbers: the dialog's top-left for a dialog of the size under
// a control at the rectangle, on a screen of the available rectangle.
QPoint DialogPlaceNear(const QSize& dialog, const QRect& control, const QRect& screen);
