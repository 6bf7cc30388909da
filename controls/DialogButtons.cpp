/*
 * Spreads two buttons across a panel, changing only their x.
 */
#include "controls/DialogButtons.h"

#include <QWidget>

void CentreDialogButtons(const QWidget* panel, QWidget* okButton, QWidget* cancelButton)
{
    const int bevel = 1;
    const int pw = panel->width();
    // Panel 300, buttons 75 each: 148 / 3 gives 49, putting cancel at 175.
    const int okLeft = (pw - okButton->width() - cancelButton->width() - 2 * bevel) / 3;
    okButton->move(okLeft, okButton->y());
    cancelButton->move(pw - okLeft - cancelButton->width() - bevel, cancelButton->y());
}
