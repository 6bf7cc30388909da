#pragma once
// The cell painter of table-form grids: a grid hands it every data cell; it
// fills the cell with the colours TTfCellLook decides (read-only columns,
// row colours, negative numbers, the owner's callbacks) and writes the
// cell's text. Cells it does not colour keep the grid's own drawing.
#include "tableforms/TfCellLook.h"

#include <QColor>
#include <QPointer>
#include <QModelIndex>
#include <QStyleOptionViewItem>

#include "controls/DBGrid.h"

class QPainter;
class QPalette;
class TDataSetModel;
class TXColumn;

// A kept colour on the screen, system colours from the palette.
QColor TfScreenColor(TTfColor color, const QPalette& palette);

class TTfCellPainter {
public:
    TTfCellPainter() = default;
    ~TTfCellPainter();
    TTfCellPainter(const TTfCellPainter&) = delete;
    TTfCellPainter& operator=(const TTfCellPainter&) = delete;

    TTfCellLook Look;

    // Empties the callbacks and forgets the settings read.
    void Init() { Look.Init(); }
    // Makes this painter the grid's cell drawing and the data set model's
    // cell look (row colours, red negatives); again after the grid's data
    // set changed.
    void Attach(TXCustomDBGrid* grid);
    // Draws one data cell; false when the cell is left to the grid.
    bool DrawColumnCell(TXCustomDBGrid* grid, QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index);

private:
    // The grid drawn and the model looked at, handed back when the painter
    // goes first.
    QPointer<TXCustomDBGrid> m_grid;
    QPointer<TDataSetModel> m_model;
};
