#pragma once
// Pop-up menus from the keyboard. The window system turns the Menu key into
// a context-menu event for the focused control at its focus point; Shift+F10
// opens the same pop-up the same way, and so does F10 in an input field.
#include <functional>

class QKeyEvent;
class QMenu;
class QMenuBar;
class QWidget;

enum class TPopupKey { None, F10, ShiftF10 };

// F10 alone or with Shift (the keypad's mark aside); None for any other key.
TPopupKey KeyboardPopupKey(const QKeyEvent& key);

// Sends the control a keyboard context-menu event at its focus point (the
// current cell of a grid, the caret of an edit), as the Menu key does; true
// when the control took it.
bool OpenKeyboardPopup(QWidget* control);

// A window's own menu bar on F10: its first menu shown opens; false when the
// bar shows none.
bool OpenWindowMenu(QMenuBar* bar);
// The window's answer to F10 and Shift+F10 pressed in one of its controls:
// Shift+F10 opens the control's pop-up, as the Menu key does, and so does F10
// in an edit field (a cell editor, a filter); elsewhere F10 opens the bar's
// menu. False for any other key, which stays the window's.
bool AnswerMenuKey(QWidget* window, QMenuBar* bar, QKeyEvent& key);
// The menu of the bar, closed without a choice (Esc), gives the keyboard
// back to the control back() names rather than leaving the bar selected.
void KeyboardBackFromWindowMenu(QMenuBar* bar, QMenu* menu, std::function<QWidget*()> back);
