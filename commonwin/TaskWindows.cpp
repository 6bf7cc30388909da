#include "commonwin/TaskWindows.h"

#include <QApplication>

TTaskWindowList DisableTaskWindows(const QList<QWidget*>& except)
{
    TTaskWindowList disabled;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops) {
        if (except.contains(w) || !w->isVisible() || !w->isEnabled())
            continue;
        if (w->windowType() == Qt::Desktop || w->windowType() == Qt::ToolTip)
            continue;
        QWidget* focus = w->focusWidget();
        w->setEnabled(false);
        disabled.append(TTaskWindow{w, focus});
    }
    return disabled;
}

void RestoreWindowFocus(QWidget* holder, QWidget* focus)
{
    // Only a control still inside and able to take it. Meanwhile the window
    // may have given its first control the focus (on its activation, as the
    // box closed): the user's place comes first.
    if (!holder || !focus || (focus != holder && !holder->isAncestorOf(focus)) || !focus->isEnabled())
        return;
    focus->setFocus(Qt::OtherFocusReason);
}

void EnableTaskWindows(TTaskWindowList& windows)
{
    for (const TTaskWindow& w : windows)
        if (w.Window)
            w.Window->setEnabled(true);
    for (const TTaskWindow& w : windows)
        RestoreWindowFocus(w.Window, w.Focus);
    windows.clear();
}
