#pragma once
// The one action of each command of the program's registry: every menu,
// tool panel, context menu and window key shows that same action, so a
// change of the command's state reaches all of them at once. The action
// lives as long as the command.
#include <QString>

class QAbstractButton;
class QAction;
class QKeyEvent;
class QWidget;

// Null for a command that is not registered.
QAction* CommandAction(const QString& id);
// Adds the command's action to a menu, a tool panel or a window (for its
// key); null, adding nothing, for a command that is not registered.
QAction* AddCommand(QWidget* place, const QString& id);
// A push button of a command panel: its caption stays its own, its
// enabled and visible state follow the command, as does its tool tip while
// the command states a hint; a click runs the command.
void BindCommandButton(QAbstractButton* button, const QString& id);
// Runs a command as its places do: an error is shown, an abort says nothing.
void RunCommandShowingErrors(const QString& id);

// Whether the key is one the focused widget's window runs a command by: the
// shortcut of an enabled, shown action or shortcut object that Qt would
// trigger there (its own, of a widget around it, of the window or of the
// window's menu bar). A text editor inside leaves such a key to the window
// rather than take it as a text command of its own.
bool IsWindowCommandKey(const QWidget* focus, const QKeyEvent& key);
// Whether the key belongs to a shown command of the window that is switched
// off now: the key does nothing, and an editor does not take it as text
// either (Ctrl+X of a closed export is no cut).
bool IsIdleWindowCommandKey(const QWidget* focus, const QKeyEvent& key);
