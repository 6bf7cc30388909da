#include "commonwin/ProgramEnd.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

bool CloseProgramWindows(QWidget* mainWindow)
{
    if (!mainWindow)
        return true;
    for (QMdiArea* area : mainWindow->findChildren<QMdiArea*>()) {
        area->closeAllSubWindows();
        for (QMdiSubWindow* child : area->subWindowList())
            if (child->isVisible())
                return false;
    }
    // A closing window may close or open others: each is looked at once,
    // as it is then.
    QList<QPointer<QWidget>> windows;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != mainWindow && (top->windowType() == Qt::Window || top->windowType() == Qt::Dialog))
            windows << top;
    for (const QPointer<QWidget>& window : windows)
        if (window && window->isVisible() && !window->close())
            return false;
    return true;
}
