/*
 * Takes over a grid's cell drawing by placing its own delegate on the grid and its frozen view.
 * For each cell the delegate asks DrawColumnCell, which judges the cell's state, lets Look settle
 * the colours and draws fill and text; a false answer sends the cell back to TXGridDelegate.
 * Attach also gives the data set's model a callback that answers role queries from Look. Both
 * hooks hold the painter's address, so the destructor removes them from whatever still exists.
 */
#include "controls/TfCellPainter.h"

#include "commonwin/AppContext.h"
#include "controls/DBGrid.h"
#include "dataset/DataSetModel.h"

#include <QPainter>
#include <QPalette>

namespace {

// The grid's delegate while a painter draws its cells: editing stays the
// grid's.
class TTfCellDelegate : public TXGridDelegate {
public:
    TTfCellDelegate(TXCustomDBGrid* grid, TTfCellPainter* painter) : TXGridDelegate(grid), m_grid(grid), m_painter(painter)
    {
    }
    TTfCellPainter* Painter() const { return m_painter; }

protected:
    void PaintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!m_painter->DrawColumnCell(m_grid, painter, option, index))
            TXGridDelegate::PaintCell(painter, option, index);
    }

private:
    TXCustomDBGrid* m_grid;
    TTfCellPainter* m_painter;
};

// Either option is enough to go on, and the data set must be open before the selected rows are
// asked.
bool RowBookmarked(TXCustomDBGrid* grid, const QModelIndex& index)
{
    TDataSet* ds = grid->DataSet();
    if (!(grid->Options() & (dgMultiSelect | dgRowSelect)) || !ds || !ds->Active())
        return false;
    return grid->SelectedRows().RowSelected(index.row());
}

}  // namespace

// The lambda turns a system colour's index into a palette colour; an index without a case of its
// own gets the window colour.
QColor TfScreenColor(TTfColor color, const QPalette& palette)
{
    return QColor::fromRgba(TfColorToArgb(color, [&palette](int index) -> uint32_t {
        switch (index) {
        case 5: return palette.color(QPalette::Base).rgba();
        case 8: return palette.color(QPalette::Text).rgba();
        case 14: return palette.color(QPalette::HighlightedText).rgba();
        case 15: return palette.color(QPalette::Button).rgba();
        default: return palette.color(QPalette::Window).rgba();
        }
    }));
}

TTfCellPainter::~TTfCellPainter()
{
    // The QPointers turn null when the model or the grid is destroyed first, so nothing already
    // gone is touched.
    if (m_model)
        m_model->CellLook = nullptr;
    auto* own = m_grid ? dynamic_cast<TTfCellDelegate*>(m_grid->itemDelegate()) : nullptr;
    // Another painter may have been attached to the grid since; its delegate must stay.
    if (own && own->Painter() == this) {
        // setItemDelegate neither owns nor deletes a delegate, and the frozen view shares the
        // grid's. Both views therefore switch to the new one before the old is deleted.
        m_grid->setItemDelegate(new TXGridDelegate(m_grid));
        if (m_grid->FrozenView())
            m_grid->FrozenView()->setItemDelegate(m_grid->itemDelegate());
        delete own;
    }
}

void TTfCellPainter::Attach(TXCustomDBGrid* grid)
{
    m_grid = grid;
    auto* current = dynamic_cast<TTfCellDelegate*>(grid->itemDelegate());
    // Attaching again to the same grid keeps the delegate and renews only the model's callback
    // below.
    if (!current || current->Painter() != this) {
        QAbstractItemDelegate* old = grid->itemDelegate();
        grid->setItemDelegate(new TTfCellDelegate(grid, this));
        if (grid->FrozenView())
            grid->FrozenView()->setItemDelegate(grid->itemDelegate());
        delete old;
    }
    // The old model's callback captured the earlier data set, so it is cleared before the new
    // model is looked up.
    if (m_model)
        m_model->CellLook = nullptr;
    TDataSet* ds = grid->DataSet();
    m_model = ds ? TDataSetModel::Of(ds) : nullptr;
    if (m_model)
        m_model->CellLook = [this, ds](int row, int column, int role) {
            // A model column past the last field goes in as a null field, so Fields() is not asked
            // for an index it lacks.
            return Look.RoleValue(ds, row, column < ds->FieldCount() ? ds->Fields(column) : nullptr, role);
        };
}

bool TTfCellPainter::DrawColumnCell(TXCustomDBGrid* grid, QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    TXColumn* column = index.column() < grid->Columns().Count() ? grid->Columns().Items(index.column()) : nullptr;
    const TField* field = column ? column->GetField() : nullptr;
    // True without drawing: a column with no field stays unpainted, as the delegate then skips the
    // grid's drawing too.
    if (!field)
        return true;
    TDataSet* ds = grid->DataSet();
    const bool current = index.data(TDataSetModel::CurrentRowRole).toBool();
    TTfCellState state;
    state.GridFocused = grid->HasGridFocus();
    state.FocusedCell = index == grid->currentIndex();
    state.SelectedCell = option.state & QStyle::State_Selected;
    state.AlwaysShowSelection = grid->Options() & dgAlwaysShowSelection;
    state.RowBookmarked = RowBookmarked(grid, index);
    if (!IsColouredCell(state) || !ds || !ds->Active())
        return false;

    const QPalette& palette = option.palette;
    TTfCellColors colors;
    // Set before Look.Colour, which receives these colours by reference and has the last word.
    if (grid->HighlightCurrentRow && current) {
        colors.Brush = TfColorFromArgb(grid->CurrentRowColor.rgba());
        colors.Font = TfColorFromArgb(grid->CurrentRowFontColor.rgba());
    }
    Look.Colour(ds, index.row(), field, column->GetReadOnly(), colors);

    // The same painter goes on to other cells, so the font, pen and clip set below must not
    // outlast this one.
    painter->save();
    painter->fillRect(option.rect, TfScreenColor(colors.Brush, palette));
    QFont font = option.font;
    if (column->HyperLink && grid->HotCell() == QPoint(index.column(), index.row()))
        font.setUnderline(true);
    painter->setFont(font);
    painter->setPen(TfScreenColor(colors.Font, palette));
    QString text = index.data(Qt::DisplayRole).toString();
    const QRect& r = option.rect;
    const QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance(text);
    int x = r.left() + 2;
    // A value wider than its cell is not cut where the edge falls (a number
    // would read as another one): it shows as many characters as fit from
    // its start, and "..." marks the rest, as the program's lists do.
    if (const int room = r.width() - 2 - 4; width > room && !text.isEmpty()) {
        // A cell 60 wide has room for 54 pixels. Cut text keeps the left position whatever the
        // column's alignment, so that its start is what shows.
        text = text.left(EllipsisFitCount(metrics, room, text)) + QStringLiteral("...");
        width = metrics.horizontalAdvance(text);
    } else if (column->GetAlignment() == taCenter) {
        x = r.left() + (r.width() - width) / 2;
    } else if (column->GetAlignment() == taRightJustify) {
        // QRect::right() is one less than the true edge, hence the + 1. For a cell at 100, 60
        // wide, and a text of 30, x is 159 + 1 - 4 - 30 = 126, which leaves 4 pixels free at the
        // right.
        x = r.right() + 1 - 4 - width;
    }
    painter->setClipRect(r);
    painter->drawText(QRect(x, r.top(), std::max(width, 1) + 1, r.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      text);
    painter->restore();
    return true;
}
