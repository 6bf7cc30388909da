#pragma once
// The program ends with its main window: the windows it opened (its
// document windows, the table forms beside it) close first, each through
// its own close query.
class QWidget;

// Closes the main window's document windows and every other window shown;
// false, the rest left open, as soon as one stays open.
bool CloseProgramWindows(QWidget* mainWindow);
