#pragma once
// The OK and cancel buttons of an input dialog whose help button is
// hidden: centred in their panel, a third of the free room on either side.
class QWidget;

void CentreDialogButtons(const QWidget* panel, QWidget* okButton, QWidget* cancelButton);
