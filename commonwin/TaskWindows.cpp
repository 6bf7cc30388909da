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
        w->setEnabled(false);
        disabled.append(w);
    }
    return disabled;
}

void EnableTaskWindows(TTaskWindowList& windows)
{
    for (const QPointer<QWidget>& w : windows)
        if (w)
            w->setEnabled(true);
    windows.clear();
}
