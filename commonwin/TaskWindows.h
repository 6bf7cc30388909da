#pragma once
// Disabling every top-level window of the program while one window (a wait
// window, a file dialog) must be the only one the user can reach, and
// putting back exactly the windows that were disabled here.
#include <QList>
#include <QPointer>
#include <QWidget>

using TTaskWindowList = QList<QPointer<QWidget>>;

// Disables every visible, enabled top-level window except those in except;
// returns the windows it disabled.
TTaskWindowList DisableTaskWindows(const QList<QWidget*>& except = {});
// Enables the recorded windows again (those still alive) and empties the list.
void EnableTaskWindows(TTaskWindowList& windows);
