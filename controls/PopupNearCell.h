#pragma once
// Places a pop-up window next to a grid's current cell.
#include <QPoint>

class QAbstractItemView;

// Below the current cell, moved to stay on the grid's screen; without a grid
// (or a current cell) centred on the main window.
QPoint PopupPosNearCell(const QAbstractItemView* grid, int width, int height);
