#pragma once
// The program ends with its main window: the windows it opened (the modal
// ones running over it, its document windows, the table forms beside it)
// close first, each through its own close query.
class QWidget;

// Closes the modal windows, the topmost first, then the main window's
// document windows and every other window shown; false, the rest left open
// and the window that stayed brought forward, as soon as one stays open. A
// message box stays: it waits for the user's own answer.
bool CloseProgramWindows(QWidget* mainWindow);
