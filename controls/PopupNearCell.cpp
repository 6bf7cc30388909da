/*
 * Works out where a pop-up goes: it gathers the current cell's rectangle, the bounds of the grid's
 * screen and the main window's area, all in global coordinates, and leaves the arithmetic to the
 * PopupPosNearCell overload that takes rectangles.
 */
#include "controls/PopupNearCell.h"

#include "queries/TfQueryUtils.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMainWindow>
#include <QScreen>

namespace {

QRect MainClientArea()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w)) {
            const QWidget* client = main->centralWidget() ? main->centralWidget() : main;
            return QRect(client->mapToGlobal(QPoint(0, 0)), client->size());
        }
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

QPoint PopupPosNearCell(const QAbstractItemView* grid, int width, int height)
{
    const QSize size(width, height);
    const QModelIndex current = grid ? grid->currentIndex() : QModelIndex();
    if (!current.isValid())
        return PopupPosNearCell(nullptr, size, QRect(), MainClientArea());
    const QRect local = grid->visualRect(current);
    // visualRect answers in viewport coordinates, so the corner is mapped through the viewport;
    // mapping through the grid would be off by its headers and frame.
    const QRect cell(grid->viewport()->mapToGlobal(local.topLeft()), local.size());
    const QScreen* screen = grid->screen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1 << 20, 1 << 20);
    return PopupPosNearCell(&cell, size, area, MainClientArea());
}
