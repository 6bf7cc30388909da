// A pop-up next to a grid's current cell, offscreen: below the cell, and
// left of it for a cell in the last screen column.
#include "controls/PopupNearCell.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTableWidget>

namespace {

TEST(PopupNearCell, BelowTheCellOrLeftOfItAtTheScreensEdge)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QTableWidget grid(3, 3);
    grid.setGeometry(screen.x() + screen.width() - 400, screen.y() + 100, 400, 200);
    grid.show();
    QApplication::processEvents();

    grid.setCurrentCell(1, 0);
    QRect cell = grid.visualRect(grid.currentIndex());
    cell.moveTopLeft(grid.viewport()->mapToGlobal(cell.topLeft()));
    EXPECT_EQ(PopupPosNearCell(&grid, 100, 50), QPoint(cell.x(), cell.y() + cell.height()));

    grid.setColumnWidth(2, 400);
    grid.setCurrentCell(1, 2);
    grid.scrollTo(grid.currentIndex());
    QApplication::processEvents();
    cell = grid.visualRect(grid.currentIndex());
    cell.moveTopLeft(grid.viewport()->mapToGlobal(cell.topLeft()));
    ASSERT_GT(cell.x() + cell.width() + 300, screen.x() + screen.width());
    EXPECT_EQ(PopupPosNearCell(&grid, 300, 50).x(), cell.x() - 300);
}

}  // namespace
