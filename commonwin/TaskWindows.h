#pragma once
// Disabling every top-level window of the program while one window (a wait
// window, a file dialog, a message box) must be the only one the user can
// reach, and putting back exactly the windows that were disabled here, each
// with its keyboard focus where it was.
#include <QList>
#include <QPointer>
#include <QWidget>

// A window (or a part of one) disabled here and the control inside that had
// its focus then: disabling takes the focus from the controls.
struct TTaskWindow {
    QPointer<QWidget> Window;
    QPointer<QWidget> Focus;
};
using TTaskWindowList = QList<TTaskWindow>;

// Disables every visible, enabled top-level window except those in except;
// returns the windows it disabled.
TTaskWindowList DisableTaskWindows(const QList<QWidget*>& except = {});
// Enables the recorded windows again (those still alive), gives each its
// focused control back, and empties the list.
void EnableTaskWindows(TTaskWindowList& windows);
// A control kept before its window or a part of it (the holder) was
// disabled gets the focus back, once it can take it again.
void RestoreWindowFocus(QWidget* holder, QWidget* focus);
