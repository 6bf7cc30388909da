#include "commonwin/ProgramEnd.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace {

// The window that keeps the program is the one the user sees next.
bool StaysInFront(QWidget* window)
{
    window->raise();
    window->activateWindow();
    return false;
}

// Each modal window stands over those below it, whose runs wait for it to
// end: the topmost is asked first. One seen twice came back after its close.
bool CloseModalWindows(QWidget* mainWindow)
{
    QList<QPointer<QWidget>> asked;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == mainWindow || asked.contains(modal) || qobject_cast<QMessageBox*>(modal) || !modal->close())
            return StaysInFront(modal);
        asked << modal;
    }
    return true;
}

}  // namespace

bool CloseProgramWindows(QWidget* mainWindow)
{
    if (!mainWindow)
        return true;
    if (!CloseModalWindows(mainWindow))
        return false;
    for (QMdiArea* area : mainWindow->findChildren<QMdiArea*>()) {
        area->closeAllSubWindows();
        for (QMdiSubWindow* child : area->subWindowList())
            if (child->isVisible()) {
                area->setActiveSubWindow(child);
                return false;
            }
    }
    // A closing window may close or open others: each is looked at once,
    // as it is then.
    QList<QPointer<QWidget>> windows;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != mainWindow && (top->windowType() == Qt::Window || top->windowType() == Qt::Dialog))
            windows << top;
    for (const QPointer<QWidget>& window : windows)
        if (window && window->isVisible() && !window->close())
            return window ? StaysInFront(window) : false;
    return true;
}
