/*
 * Shows a table of records in a scrolling window and prints it on paper in pages and column
 * fragments. The view at the end turns Qt events into calls on TBrowsew, which puts the data
 * source on the saved position, lets the engine act and saves the position again. The engine keeps
 * the laid out rows and, for changes on screen, mostly asks the viewport to update; the real
 * drawing happens when Paint runs through PaintAll. Printing needs a fixed order: SetPrinterPage,
 * SetPrintArea, LayoutPage, then PrintColumns for the fragments of that page. Screen and paper
 * share PaintRow and PaintCell, steered by the efPrint flag and by the clip, FirstColumn and
 * XOffset set beforehand.
 */
#include "reportswin/Browsew.h"

#include "platform/Exception.h"
#include "reportswin/ReportFonts.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPrinter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

#include <cstring>

namespace {

QColor WindowColour()
{
    return QApplication::palette().color(QPalette::Base);
}

QColor HighlightColour()
{
    return QApplication::palette().color(QPalette::Highlight);
}

}  // namespace

// ---- the engine's window side

TBrowseWinEngine::TBrowseWinEngine(TBrowsew& owner, int32_t keySize, int32_t userDataSize)
    : TBrowseEngine(owner, keySize, userDataSize), m_browse(owner)
{
}

void TBrowseWinEngine::InvalidateAll()
{
    if (auto* view = qobject_cast<QAbstractScrollArea*>(Window))
        view->viewport()->update();
}

void TBrowseWinEngine::InvalidateFrom(int y)
{
    // Height counts from Top, so with Top 20, Height 300 and y 100 the strip is 221 high and
    // reaches just past the bottom at 320.
    if (auto* view = qobject_cast<QAbstractScrollArea*>(Window))
        view->viewport()->update(0, y, Width, std::max(Height - y + Top, 0) + 1);
}

void TBrowseWinEngine::ScrollContent(int dy)
{
    auto* view = qobject_cast<QAbstractScrollArea*>(Window);
    if (!view)
        return;
    // The scrolled area starts below whatever stands fixed above the rows, so the heading stays in
    // place while the rows move. Qt repaints the strip uncovered by the shift.
    const int32_t rowsTop = Top + FixedHeaderInFlow(false);
    view->viewport()->scroll(0, dy, QRect(0, rowsTop, Width, Height - (rowsTop - Top)));
}

QRect TBrowseWinEngine::CellRect(int row, const TBrowseColumn& cell) const
{
    const TRowSlot& slot = Rows[static_cast<size_t>(row)];
    return QRect(QPoint(XOffset + cell.X - VLineWidth, slot.Top),
                 QPoint(XOffset + cell.X + cell.Width, slot.Top + slot.Height + HLineWidth));
}

// Schedules a repaint and draws nothing itself; the mode can be ignored because the later paint
// reads the focus and cursor state afresh. PaintCurrentCellNow is the counterpart that draws at
// once.
void TBrowseWinEngine::PaintCurrentCell(int row, int mode)
{
    (void)mode;
    auto* view = qobject_cast<QAbstractScrollArea*>(Window);
    if (!view || row < 0 || row >= RowCount())
        return;
    if (const TBrowseColumn* cell = Rows[static_cast<size_t>(row)].Layout->CellOf(CurrentColumn))
        view->viewport()->update(CellRect(row, *cell));
}

void TBrowseWinEngine::SetVScrollBar(bool enabled, int maximum, int page, int position)
{
    auto* view = qobject_cast<QAbstractScrollArea*>(Window);
    if (!view)
        return;
    QScrollBar* bar = view->verticalScrollBar();
    // Moving the slider from code can emit actionTriggered as well. Unblocked, the view would take
    // that for a scroll by the user and send it back to the engine.
    const QSignalBlocker block(bar);
    bar->setEnabled(enabled);
    bar->setRange(0, enabled ? std::max(maximum - page + 1, 0) : 0);
    bar->setPageStep(std::max(page, 1));
    bar->setValue(position);
    bar->setSliderPosition(position);
}

void TBrowseWinEngine::SetHScrollBar(int maximum, int page, int position)
{
    auto* view = qobject_cast<QAbstractScrollArea*>(Window);
    if (!view)
        return;
    QScrollBar* bar = view->horizontalScrollBar();
    const QSignalBlocker block(bar);
    bar->setRange(0, std::max(maximum - page + 1, 0));
    bar->setPageStep(std::max(page, 1));
    bar->setValue(position);
    bar->setSliderPosition(position);
}

bool TBrowseWinEngine::FitWindow(int width, int height)
{
    if (!Window || width <= 0 || height <= 0)
        return false;
    auto* view = qobject_cast<QAbstractScrollArea*>(Window);
    // What the view is larger than its viewport goes to scroll bars and frame. Adding it back
    // gives the viewport the asked size: a view 420 wide with a viewport of 400 becomes 320 wide
    // for a request of 300.
    const QSize frame = view ? view->size() - view->viewport()->size() : QSize();
    Window->setGeometry(0, 0, width + frame.width(), height + frame.height());
    return true;
}

void TBrowseWinEngine::PaintAll()
{
    TRCanvas& canvas = m_browse.Canvas();
    QPainter* dc = canvas.GetDC();
    if (!dc)
        return;
    dc->save();
    dc->setPen(QPen(WindowColour(), VPadding));
    dc->drawRect(0, 0, Width, Top + Height);
    dc->restore();
    // A heading in the flow of the rows is left to PaintRow, which draws it above the row that
    // carries it. This stands before the test for efEmpty, so an empty table still shows its fixed
    // heading.
    if (!(Flags & efPrint) && !Owner.HeaderInFlow(false))
        PaintHeader(Top + FixedHeader);
    if (Flags & efEmpty)
        return;
    for (int i = 0; i < RowCount(); ++i)
        PaintRow(i, Rows[static_cast<size_t>(i)].Layout->Count() - 1);
    // Drawn after the rows, so that no cell background covers the lines.
    PaintHorizontalLines(ColumnCount - 1);
}

// Takes the bottom edge of the heading as y and works upwards: the area starts FixedHeader above
// it, the titles fill HeaderHeight, and the number cells take the rest down to y. The numbers come
// first because they find the right edge that DrawHeader is given.
void TBrowseWinEngine::PaintHeader(int y)
{
    const int32_t areaTop = y - FixedHeader;
    if (y < ClipTop || areaTop > ClipBottom || FixedHeader <= 0)
        return;
    const int32_t numbersTop = areaTop + HeaderHeight;
    const int last = (Flags & efPrint) ? m_browse.m_fragmentLast : ColumnCount - 1;
    int32_t right = 0;
    if (NumbersHeight > 0) {
        const bool repeated = RepeatedShown();
        const int32_t covered = RepeatedEdge();
        bool firstCell = true;
        // False once the cell no longer fits the clip.
        auto number = [&](const TBrowseColumn& cell, int32_t left, bool lastCell) {
            // With repeated columns a number cell must fit whole, right line included; otherwise
            // it is enough that its left line starts inside the clip. For ClipRight 400, a cell at
            // 380 of width 50 is refused in the first case and drawn, cut off, in the second.
            if (repeated ? left + cell.Width + VLineWidth > ClipRight : left - VLineWidth >= ClipRight)
                return false;
            TBrowseCellInfo info;
            info.DC = m_browse.Canvas().GetDC();
            info.Left = left;
            info.Right = left + cell.Width;
            info.Top = numbersTop;
            info.Bottom = y;
            info.FirstCell = firstCell;
            info.LastCell = lastCell;
            info.UserData = cell.UserData.data();
            info.UserDataSize = UserDataSize;
            Owner.DrawNumberCell(info);
            right = info.Right + VLineWidth;
            firstCell = false;
            return true;
        };
        bool fits = true;
        if (repeated)
            for (size_t i = 0; i < RepeatedColumns.size() && fits; ++i)
                fits = number(RepeatedColumns[i], RepeatedColumns[i].X, false);
        for (int c = FirstColumn; fits && c <= last && c < ColumnCount; ++c) {
            const TBrowseColumn& cell = *MainLayout->Cells[static_cast<size_t>(c)];
            // A number cell that starts under the repeated columns is left out whole, whereas
            // PaintRow still shows the visible part of such a cell.
            if (XOffset + cell.X < covered)
                continue;  // under the repeated columns
            fits = number(cell, XOffset + cell.X, c == last);
        }
    }
    // On paper a heading ends with its fragment's last column: the next
    // fragment prints the columns after it, and their headings with them.
    if ((Flags & efPrint) && ColumnCount > 0)
        right = XOffset + ColumnRight(std::clamp(last, 0, ColumnCount - 1)) + VLineWidth;
    // On screen without repeated columns the right edge is passed as 0. With them it is the edge
    // of the last number cell drawn, and it stays 0 when there is no number row.
    if (HeaderHeight > 0)
        Owner.DrawHeader(XOffset, areaTop, FirstColumn, RepeatedColumns.empty() && !(Flags & efPrint) ? 0 : right);
}

// Draws the cells up to and including lastCell, an index into the row's own layout and not a
// column number. The screen passes the last cell, PrintColumns the one in which its fragment ends.
void TBrowseWinEngine::PaintRow(int row, int lastCell)
{
    const TRowSlot& slot = Rows[static_cast<size_t>(row)];
    if (slot.Top > ClipBottom || slot.Top + slot.Height + HLineWidth < ClipTop)
        return;
    if (slot.HeaderAbove && (Flags & efPrint ? FixedHeader > 0 : Owner.HeaderInFlow(false)))
        PaintHeader(slot.Top);
    // Bit 1 asks for the line left of a cell, bit 2 for the one right of it. On paper with
    // vertical lines, three cells of a plain row get 3, 2, 2, and those of a merged row with lines
    // get 1, 0, 2, which leaves just the outer border.
    int bits = 2;
    if (Flags & efNoVerticalLines)
        bits = 0;
    else if (Flags & efPrint)
        bits = slot.Merged ? (slot.NoLines ? 0 : 1) : 3;
    bool first = true;
    if (RepeatedShown()) {
        // A row with a layout of its own has no text for the repeated columns; they are painted
        // there as blank cells with their lines.
        const bool noText = slot.Layout != MainLayout;
        for (const TBrowseColumn& cell : RepeatedColumns) {
            PaintCell(row, cell, cell.X, first ? bits : bits & ~1, noText, false);
            first = false;
        }
    }
    const int32_t covered = RepeatedEdge();
    const int count = std::min(lastCell + 1, slot.Layout->Count());
    for (int i = 0; i < count; ++i) {
        const TBrowseColumn& cell = *slot.Layout->Cells[static_cast<size_t>(i)];
        // A cell spanning several columns stays as long as its last one is in view, even if it
        // begins left of FirstColumn.
        if (cell.LastColumn < FirstColumn)
            continue;  // cut off at the left
        const int32_t x = XOffset + cell.X;
        if (x - VLineWidth >= ClipRight)
            break;  // the rest lies right of the clip
        const int32_t end = x + cell.Width + VLineWidth;
        if (end <= covered)
            continue;  // under the repeated columns
        // Neighbours share a line, so just the first cell drawn in the row may keep the left one;
        // the others rely on the right line of the cell before.
        int cellBits = first ? bits : bits & ~1;
        if (slot.Merged && i == count - 1)
            cellBits |= 2;
        // A spanning cell is selected when the cursor stands in any of its columns: one over
        // columns 2 to 4 lights up for CurrentColumn 3.
        const bool selected = (Flags & efCurrentRow) && row == CurrentRow && CurrentColumn >= cell.FirstColumn &&
                              CurrentColumn <= cell.LastColumn;
        PaintCellRightOf(covered, row, cell, x, cellBits, false, selected);
        first = false;
    }
}

// On paper PrintColumns decides this for each fragment. On screen the repeated columns appear once
// the table is scrolled sideways; at FirstColumn 0 they stand in their normal place and would be
// painted twice.
bool TBrowseWinEngine::RepeatedShown() const
{
    if (Flags & efPrint)
        return m_browse.m_repeatedShown;
    return FirstColumn > 0 && !RepeatedColumns.empty();
}

int32_t TBrowseWinEngine::RepeatedEdge() const
{
    // Without repeated columns the edge lies left of every possible position, so the callers'
    // comparisons need no separate case.
    return RepeatedShown() ? RepeatedWidth : INT32_MIN;
}

void TBrowseWinEngine::PaintCellRightOf(int32_t covered, int row, const TBrowseColumn& cell, int x, int lineBits,
                                        bool noText, bool selected)
{
    if (x >= covered) {  // its left line is the repeated columns' right one
        PaintCell(row, cell, x, lineBits, noText, selected);
        return;
    }
    // A cell reaching under the repeated columns shows only its part right of them.
    QPainter* dc = m_browse.Canvas().GetDC();
    const TRowSlot& slot = Rows[static_cast<size_t>(row)];
    dc->save();
    dc->setClipRect(QRect(covered, slot.Top, x + cell.Width + VLineWidth - covered, slot.Height + HLineWidth),
                    Qt::IntersectClip);
    PaintCell(row, cell, x, lineBits, noText, selected);
    dc->restore();
}

// Works from the outside in: background or focus frame, then the vertical lines asked for by
// lineBits, then the inner rectangle handed to the owner's DrawCell. With noText it stops after
// the lines.
void TBrowseWinEngine::PaintCell(int row, const TBrowseColumn& cell, int x, int lineBits, bool noText, bool selected)
{
    TRCanvas& canvas = m_browse.Canvas();
    QPainter* dc = canvas.GetDC();
    const TRowSlot& slot = Rows[static_cast<size_t>(row)];
    int32_t left = x;
    int32_t right = x + cell.Width - HPadding;
    int32_t top = slot.Top;
    int32_t bottom = slot.Top + slot.Height - VPadding;
    const bool focused = (Flags & efFocused) != 0;
    if (Flags & efPrint) {
        dc->setBrush(Qt::black);
    } else {
        // The frame as four strips: a stroked rectangle costs a painter state
        // and a path for each of some hundred cells a repaint.
        const int pen = std::max(VPadding, 1);
        const QColor& frame = selected && focused ? m_highlightColour : m_windowColour;
        const int w = right - left, h = bottom - top;
        if (w > 0 && h > 0 && !(selected && focused)) {
            // The frame in the window colour: the cell's inside is the
            // source's to paint, so one fill serves, and none where the
            // window has just filled the area with that colour.
            if (!m_backgroundFilled)
                dc->fillRect(left, top, w, h, frame);
        } else if (w > 0 && h > 0) {
            dc->fillRect(left, top, w, std::min(pen, h), frame);
            dc->fillRect(left, std::max(bottom - pen, top), w, std::min(pen, h), frame);
            // The side strips run between the top and bottom ones: a frame 20 high with pen 2
            // leaves 16. The minimum and maximum calls keep the strips inside cells smaller than
            // the pen.
            const int side = std::max(h - 2 * pen, 0);
            dc->fillRect(left, top + pen, std::min(pen, w), side, frame);
            dc->fillRect(std::max(right - pen, left), top + pen, std::min(pen, w), side, frame);
        }
        if (selected && focused) {
            const QPen text = dc->pen();
            const QBrush brush = dc->brush();
            // The dotted rectangle lies just inside the frame. drawRect with a pen of 1 covers one
            // pixel more than its width, hence the extra 1: from left 10 to right 110 with pen 2
            // it covers 12 to 107, and the frame's right strip starts at 108. Pen and brush are
            // put back for the drawing that follows.
            dc->setPen(QPen(Qt::black, 1, Qt::DotLine));
            dc->setBrush(Qt::NoBrush);
            dc->drawRect(left + pen, top + pen, right - left - 2 * pen - 1, bottom - top - 2 * pen - 1);
            dc->setPen(text);
            dc->setBrush(brush);
        }
        // Compared first to spare a change of painter state for cell after cell.
        if (dc->brush() != m_ruleBrush)
            dc->setBrush(m_ruleBrush);
    }
    // The rules are longer than the row by HLineWidth, so they run through the horizontal line
    // below and meet the next row's without a gap.
    if (lineBits & 1)
        canvas.Rule(left - VLineWidth, top, VLineWidth, slot.Height + HLineWidth);
    if (lineBits & 2)
        canvas.Rule(x + cell.Width, top, VLineWidth, slot.Height + HLineWidth);
    // HPadding is already off the right edge, so this leaves inclusive bounds. A cell at 10 of
    // width 100 with HPadding 3 gives 13 to 106, which are 94 pixels, the same as InnerWidth
    // below.
    left += HPadding;
    top += VPadding;
    right -= 1;
    bottom -= 1;
    if (noText)
        return;
    TBrowseCellInfo info;
    info.Window = Window;
    info.DC = dc;
    info.Selected = selected;
    info.Focused = focused;
    // Content can be null; the size is then 0, so DrawCell must look at one of them before
    // reading.
    info.Content = CellContent(row, cell);
    info.ContentSize = info.Content ? cell.ContentSize : 0;
    info.Left = left;
    info.Top = top;
    info.Right = right;
    info.Bottom = bottom;
    // Null stands for the main layout, so the owner sees a layout just for rows that deviate from
    // it.
    info.Layout = slot.Layout == MainLayout ? nullptr : slot.Layout;
    info.FirstRow = (slot.Flags & efAtBeginning) != 0;
    info.LastRow = (slot.Flags & efAtEnd) != 0;
    info.Key = RowKey(row);
    info.KeySize = KeySize;
    info.DrawBottomLine = !slot.NoLines;
    info.FirstCell = cell.FirstColumn == FirstColumn;
    info.LastCell = cell.LastColumn >= ColumnCount - 1;
    info.InnerWidth = cell.Width - 2 * HPadding;
    info.InnerX = x + HPadding;
    info.UserData = cell.UserData.data();
    info.UserDataSize = UserDataSize;
    Owner.DrawCell(info, slot.Layout->Special, slot.RowByte);
}

// Draws the cursor cell straight to the painter, so it needs the canvas to hold one, as it does
// during Paint. Line bits of 0 leave the rules to PaintRow, and a cell wholly under the repeated
// columns is skipped.
void TBrowseWinEngine::PaintCurrentCellNow(int row, int mode)
{
    if (row < 0 || row >= RowCount())
        return;
    const TRowSlot& slot = Rows[static_cast<size_t>(row)];
    const TBrowseColumn* cell = slot.Layout->CellOf(CurrentColumn);
    if (!cell)
        return;
    const int32_t covered = RepeatedEdge();
    const int x = XOffset + cell->X;
    if (x + cell->Width + VLineWidth > covered)
        PaintCellRightOf(covered, row, *cell, x, 0, false, mode == 1);
}

void TBrowseWinEngine::PaintHorizontalLines(int lastColumn)
{
    if (ColumnCount == 0 || lastColumn < 0)
        return;
    const int32_t left = std::max(XOffset, ClipLeft);
    const int32_t right = std::min(XOffset + ColumnRight(std::min(lastColumn, ColumnCount - 1)) + VLineWidth, ClipRight);
    if (right <= left)
        return;
    // On paper no line is drawn here; the owner is told the extent of the lines, already cut to
    // the clip.
    if (Flags & efPrint) {
        Owner.LinesExtent(XOffset, left, right);
        return;
    }
    TRCanvas& canvas = m_browse.Canvas();
    QPainter* dc = canvas.GetDC();
    dc->save();
    for (const TRowSlot& slot : Rows) {
        if (slot.NoLines)
            continue;
        const int32_t y = slot.Top + slot.Height;
        for (int k = 0; k < HLineWidth; ++k) {
            // The middle pixel row is grey and the others white: for HLineWidth 3 that is white,
            // grey, white, and for 1 just the grey one.
            dc->setBrush(k == HLineWidth / 2 ? QColor(Qt::lightGray) : QColor(Qt::white));
            canvas.Rule(left, y + k, right - left, 1);
        }
    }
    dc->restore();
}

// ---- TBrowsew

TPrinterMetrics TPrinterMetrics::Of(QPaintDevice& device)
{
    TPrinterMetrics m;
    m.HorzRes = device.width();
    m.VertRes = device.height();
    m.HorzSize = device.widthMM();
    m.VertSize = device.heightMM();
    // A device that is no printer counts as printable to its edges, with offsets left as they are.
    // For a QPrinter the paper is larger than the page, and the offsets tell where the printable
    // area begins on it.
    m.PhysicalWidth = m.HorzRes;
    m.PhysicalHeight = m.VertRes;
    if (auto* printer = dynamic_cast<QPrinter*>(&device)) {
        const QRectF paper = printer->paperRect(QPrinter::DevicePixel);
        const QRectF page = printer->pageRect(QPrinter::DevicePixel);
        m.PhysicalWidth = qRound(paper.width());
        m.PhysicalHeight = qRound(paper.height());
        m.PhysicalOffsetX = qRound(page.left() - paper.left());
        m.PhysicalOffsetY = qRound(page.top() - paper.top());
    }
    return m;
}

TBrowsew::TBrowsew(int32_t keySize, int32_t userDataSize, QPaintDevice* surface)
    : m_canvas(surface), m_engine(std::make_unique<TBrowseWinEngine>(*this, keySize, userDataSize))
{
}

TBrowsew::~TBrowsew() = default;

// Detaches while the engine still exists and may be called twice. Afterwards methods that work
// through the engine, such as Paint or Resize, must not be called.
void TBrowsew::DestroyEngine()
{
    if (!m_engine)
        return;
    Detach();
    m_engine.reset();
}

TLineLayout* TBrowsew::NewLineLayout()
{
    return m_engine->NewLineLayout();
}

TBrowseColumn* TBrowsew::AddColumn(TLineLayout* layout, int32_t contentSize, const void* userData, int32_t firstColumn,
                                   int32_t lastColumn, bool repeated)
{
    TBrowseColumn* cell = m_engine->AddColumn(layout, contentSize, userData, firstColumn, lastColumn);
    // The repeated columns hold a copy of the cell, so later changes through the returned pointer
    // do not reach it. Columns of a special layout are not repeated, whatever the argument says.
    if (!layout && repeated)
        m_engine->RepeatedColumns.push_back(*cell);
    return cell;
}

void TBrowsew::SetCellMargins(int vertical, int horizontal)
{
    m_engine->VPadding = vertical;
    m_engine->HPadding = horizontal;
}

int TBrowsew::GetCellMargins() const
{
    // Packs both into one number, the horizontal margin in the high byte: 3 horizontal and 2
    // vertical give 770. Values above 255 lose their upper bits.
    return (m_engine->HPadding & 0xFF) * 256 + (m_engine->VPadding & 0xFF);
}

void TBrowsew::SetLineWidths(int horizontal, int vertical)
{
    m_engine->HLineWidth = horizontal;
    m_engine->VLineWidth = vertical;
}

int TBrowsew::GetLineWidths() const
{
    // Here the vertical lines' width takes the high byte, so 2 vertical and 1 horizontal give 513.
    return (m_engine->VLineWidth & 0xFF) * 256 + (m_engine->HLineWidth & 0xFF);
}

// Replaces the whole font set: type 0 takes the font as given, types 1 and 6 a bold copy.
// ScreenFont keeps its old value if the fonts cannot be created. The rows are not laid out again
// here; ChooseScreenFont calls Relayout for that.
void TBrowsew::SetScreenFont(const TRepLogFont& logFont)
{
    m_canvas.ClearFonts();
    m_canvas.AddFont(0, logFont);
    TRepLogFont bold = logFont;
    bold.Weight = 700;
    m_canvas.AddFont(1, bold);
    m_canvas.AddFont(6, bold);
    if (const auto font = m_canvas.CreateFonts())
        ScreenFont = *font;
    m_engine->Flags |= efFontsChanged;
}

void TBrowsew::ChooseScreenFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, ScreenFont, Window, QString(), QFontDialog::ScalableFonts);
    if (!ok)
        return;
    TRepLogFont lf;
    lf.SetFace(font.family());
    // A font set in points reports no pixel size and is converted at 96 dots per inch: 9 points
    // become 12 pixels, stored as -12.
    lf.Height = -(font.pixelSize() > 0 ? font.pixelSize() : MulDiv(font.pointSize(), 96, 72));
    lf.Weight = font.bold() ? 700 : 400;
    lf.Italic = font.italic();
    lf.Underline = font.underline();
    SetScreenFont(lf);
    Relayout();
}

void TBrowsew::Relayout()
{
    if (!Window)
        return;
    m_engine->Flags &= ~(efAtBeginning | efAtEnd);
    m_engine->Resize(m_engine->Width, m_engine->Height);
    m_engine->InvalidateAll();
}

// Selection and position are saved before the window changes, so the next layout can take them up.
// Printing passes null to cut the table loose from its window.
void TBrowsew::SetWindow(QWidget* window)
{
    Attach();
    if (!IsEmpty()) {
        MarkSelected();
        SavePosition();
    }
    Window = window;
    m_engine->Window = window;
    m_engine->Flags &= ~(efAtBeginning | efAtEnd);
}

void TBrowsew::Resize(int width, int height)
{
    const bool empty = m_engine->Flags & efEmpty;
    if (!empty)
        RestorePosition();
    m_engine->Resize(width, height);
    // Tested afresh and not taken from the variable above, since the layout may have changed
    // whether there are rows.
    if (!(m_engine->Flags & efEmpty))
        SavePosition();
}

void TBrowsew::Paint(QPainter& painter, bool backgroundFilled)
{
    TBrowseWinEngine& e = *m_engine;
    // True promises that the area already has the window colour, which lets PaintCell leave out
    // its own fill. A wrong promise would leave unselected cells on a foreign background.
    e.m_backgroundFilled = backgroundFilled;
    m_canvas.SetDC(&painter);
    m_canvas.SelectFont(0);
    e.m_windowColour = WindowColour();
    e.m_highlightColour = HighlightColour();
    const QRect client = Window ? Window->rect() : QRect(0, 0, e.Width, e.Top + e.Height);
    const QRect clip = painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect() & client : client;
    e.ClipLeft = clip.left();
    e.ClipTop = clip.top();
    // QRect's right and bottom are the last pixels inside, while the engine wants the first ones
    // outside: a clip 400 wide from 0 has right 399 and gives 400.
    e.ClipRight = clip.right() + 1;
    e.ClipBottom = clip.bottom() + 1;
    e.PaintAll();
    if (e.Flags & efCurrentRow)
        e.PaintCurrentCellNow(e.CurrentRow, 1);
    // The painter belongs to the caller and ends with the paint event, so the canvas must let go
    // of it here.
    m_canvas.ReleaseDC();
}

// Offers a key to the owner's KeyAction, with the data source on the cursor row and the position
// saved beforehand. Bit 1 of the flags tells that there is a current row, bit 4 that the table is
// empty. Returns false if the owner did not take the key.
bool TBrowsew::DispatchKey(TKeyActionRec& rec)
{
    TBrowseWinEngine& e = *m_engine;
    const bool empty = e.Flags & efEmpty;
    if (empty)
        rec.Flags |= 4;
    if (e.Flags & efCurrentRow) {
        rec.Flags |= 1;
        if (!IsSelected())
            e.SeekRow(e.CurrentRow, true);
    }
    if (!empty)
        SavePosition();
    KeyAction(rec);
    switch (rec.Result) {
    // Results 0 and unhandled undo any move the owner made in the data source. Result 1 does not:
    // Refresh saves the position as the owner left it, so the owner can use it to lead the cursor
    // elsewhere. RefreshRow restores the old position itself.
    case 0:
        if (!empty)
            RestorePosition();
        return true;
    case 1: Refresh(); return true;
    case 2: RefreshRow(); return true;
    default:
        if (!empty)
            RestorePosition();
        return false;
    }
}

// The owner comes first, and the engine handles the key just when the owner declined it. The owner
// receives the low 16 bits of the key code, the engine the whole code.
bool TBrowsew::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    TKeyActionRec rec;
    rec.Key = static_cast<uint16_t>(key & 0xFFFF);
    rec.CurrentColumn = m_engine->CurrentColumn;
    if (DispatchKey(rec))
        return true;
    // Read after the dispatch, because the owner's action may have emptied or filled the table.
    const bool empty = m_engine->Flags & efEmpty;
    if (!empty)
        RestorePosition();
    const bool handled = m_engine->HandleKey(key, modifiers);
    if (!(m_engine->Flags & efEmpty))
        SavePosition();
    return handled;
}

void TBrowsew::Click(int x, int y)
{
    if (m_engine->Flags & efEmpty)
        return;
    RestorePosition();
    m_engine->ClickAt(x, y);
    SavePosition();
}

void TBrowsew::Activate()
{
    if (!(m_engine->Flags & efCurrentRow))
        return;
    TKeyActionRec rec;
    // A double click travels the same way as a key: key 1 with flag 2, to which DispatchKey adds 1
    // for the current row. The result is ignored.
    rec.Key = 1;
    rec.Flags = 2;
    rec.CurrentColumn = m_engine->CurrentColumn;
    DispatchKey(rec);
}

void TBrowsew::HScroll(int code, int position)
{
    m_engine->HScroll(code, position);
}

void TBrowsew::VScroll(int code, int position)
{
    if (m_engine->Flags & efEmpty)
        return;
    RestorePosition();
    m_engine->VScroll(code, position);
    SavePosition();
}

// Gaining the focus saves the data source's position, losing it puts the saved one back. The
// cursor cell is then repainted, since PaintCell highlights it only while efFocused is set.
void TBrowsew::SetFocused(bool focused)
{
    const bool empty = m_engine->Flags & efEmpty;
    if (!empty) {
        if (focused)
            SavePosition();
        else
            RestorePosition();
    }
    if (focused)
        m_engine->Flags |= efFocused;
    else
        m_engine->Flags &= ~efFocused;
    if (m_engine->Flags & efCurrentRow)
        m_engine->PaintCurrentCell(m_engine->CurrentRow, focused ? 1 : 2);
}

void TBrowsew::Refresh()
{
    TBrowseWinEngine& e = *m_engine;
    if (!(e.Flags & efEmpty)) {
        MarkSelected();
        SavePosition();
    }
    // Ends met by the earlier rows may no longer hold for the refilled ones, so both marks go
    // before Fill. The scroll bar and first column follow it because they depend on the new rows.
    e.Flags &= ~(efAtBeginning | efAtEnd);
    e.Fill(-1);
    e.UpdateVScrollBar();
    e.AdjustFirstColumn(true);
    e.InvalidateAll();
}

void TBrowsew::RefreshRow()
{
    if (m_engine->Flags & efEmpty)
        return;
    RestorePosition();
    m_engine->RefreshCursorRow();
    SavePosition();
}

// Expects the data source to stand on the wanted record already. A negative column leaves the
// cursor's column alone, and nothing is repainted here.
void TBrowsew::GotoRecord(int column)
{
    TBrowseWinEngine& e = *m_engine;
    if (!AcceptRecord()) {
        // An accepted record before it keeps the cursor near; else the first.
        SavePosition();
        if (!e.StepOne(-1))
            e.SeekFirst();
    }
    if (!(e.Flags & efEmpty)) {
        MarkSelected();
        SavePosition();
    }
    if (column >= 0)
        e.CurrentColumn = column;
}

int TBrowsew::GetCurrentColumn() const
{
    return m_engine->CurrentColumn;
}

// Returns the full size even when less was copied, so a call with a null buffer asks for the size.
// With 16 bytes stored, a length of 8 copies 8 and returns 16; a negative length copies all. A
// column out of range gives -1.
int TBrowsew::GetCellData(int column, void* buffer, int length)
{
    TBrowseWinEngine& e = *m_engine;
    if (column < 0 || column >= e.ColumnCount)
        return -1;
    const TLineLayout* layout = e.MainLayout;
    if ((e.Flags & efCurrentRow) && e.CurrentRow >= 0 && e.CurrentRow < e.RowCount())
        layout = e.Rows[static_cast<size_t>(e.CurrentRow)].Layout;
    // The current row's layout is asked first, as a cell there may span several columns; a column
    // it lacks falls back to the main layout.
    const TBrowseColumn* cell = layout->CellOf(column);
    if (!cell)
        cell = e.MainLayout->CellOf(column);
    const int n = length < 0 ? e.UserDataSize : std::min(length, e.UserDataSize);
    if (cell && buffer && n > 0)
        std::memcpy(buffer, cell->UserData.data(), static_cast<size_t>(n));
    return e.UserDataSize;
}

// ---- printing

void TBrowsew::SetPrinterPage(QPainter& dc, const TPrtInfo& settings)
{
    SetPrinterPage(dc, settings, TPrinterMetrics::Of(*dc.device()));
}

void TBrowsew::SetPrinterPage(QPainter& dc, const TPrtInfo& settings, const TPrinterMetrics& m)
{
    TBrowseWinEngine& e = *m_engine;
    e.Flags |= efPrint;
    if (!settings.VerticalLines)
        e.Flags |= efNoVerticalLines;
    m_canvas.SetDC(&dc, &settings);
    SetWindow(nullptr);
    GoFirst();
    SavePosition();
    auto margin = [](int32_t res, int32_t mm, int32_t size, const char* message) {
        // MulDiv reports a zero divisor or an overflow as -1, which here means a device without a
        // usable size in millimetres.
        const int32_t value = MulDiv(res, mm, size);
        if (value == -1)
            throw Exception(QString::fromUtf8(message));
        return value;
    };
    int32_t left = margin(m.HorzRes, settings.LeftMargin, m.HorzSize, "Не удалось вычислить размер отсутпа слева");
    int32_t right = margin(m.HorzRes, settings.RightMargin, m.HorzSize, "Не удалось вычислить размер отсутпа справа");
    int32_t top = margin(m.VertRes, settings.TopMargin, m.VertSize, "Не удалось вычислить размер отсутпа сверху");
    int32_t bottom = margin(m.VertRes, settings.BottomMargin, m.VertSize, "Не удалось вычислить размер отсутпа снизу");
    // Margins are meant from the paper's edge, but drawing starts at the printable area. With 4800
    // dots on 200 mm, a margin of 10 mm is 240 dots; an unprintable border of 100 leaves 140. A
    // margin smaller than the border becomes 0.
    left = std::max(left - m.PhysicalOffsetX, 0);
    right = std::max(right - (m.PhysicalWidth - m.HorzRes - m.PhysicalOffsetX), 0);
    top = std::max(top - m.PhysicalOffsetY, 0);
    bottom = std::max(bottom - (m.PhysicalHeight - m.VertRes - m.PhysicalOffsetY), 0);
    PageX = left;
    PageY = top;
    PageWidth = std::max(m.HorzRes - left - right, 0);
    // Keeps room for the line under the last row, which PrintColumns adds to its clip again.
    PageHeight = std::max(m.VertRes - top - bottom - e.HLineWidth, 0);
    Gap = m.VertSize > 0 ? MulDiv(m.VertRes, 4, m.VertSize) : 0;
}

// Needs the page set by SetPrinterPage. Top includes the upper margin, while the left one is left
// out of the engine's coordinates and added by PrintColumns as a shift of the painter.
void TBrowsew::SetPrintArea(int heightAbove)
{
    TBrowseWinEngine& e = *m_engine;
    e.Width = PageWidth;
    e.Height = std::max(PageHeight - heightAbove, 0);
    e.Top = heightAbove + PageY;
    e.LayoutColumns();
}

// With rows at -1 it fills the page and returns the number of rows in that argument; with 1 or
// more it lays out up to that many again and leaves the argument as it was. The result is the
// height of the rows, 0 for an empty table.
int TBrowsew::LayoutPage(int& rows, bool headerFlag)
{
    TBrowseWinEngine& e = *m_engine;
    if (e.CheckEmpty()) {
        rows = 0;
        return 0;
    }
    m_canvas.SelectFont(0);
    RestorePosition();
    e.ClearRows();
    // The end met by the page laid out before says nothing about this one.
    e.Flags &= ~(efAtBeginning | efAtEnd);
    NextFragmentColumn = 1;
    if (rows == -1) {
        e.InsertRow(0, headerFlag);
        bool full = false;
        while (!e.Rows.empty()) {
            if (e.Flags & efReachesBottom) {
                full = true;
                break;
            }
            if (!e.AddRow(1))
                break;
            // The row just added wants a page of its own, so it is taken off again and the page
            // ends early.
            if (StartsPage()) {
                e.RemoveRow(-1);
                break;
            }
        }
        // A cut row moves to the next page unless it is the sole one: a row taller than the page
        // must be printed cut, or the printing would never get past it.
        if ((e.Flags & efLastRowCut) && e.RowCount() > 1) {
            e.RemoveRow(-1);
            e.SeekRow(-1, true);
            full = true;
        }
        // Applies to a full page only, not to one ended by the data. If ten rows fit and the last
        // group starts at index 7, rows 7 to 9 are removed and seven remain. The search stops at
        // index 1, so a group filling the page from its top is split and the page is not left
        // empty.
        if (full && KeepGroups && e.RowCount() > 1) {
            e.SeekRow(-1, true);
            if (!StartsGroup()) {
                int start = -1;
                for (int i = e.RowCount() - 2; i >= 1; --i) {
                    e.SeekRow(i, true);
                    if (StartsGroup()) {
                        start = i;
                        break;
                    }
                }
                if (start > 0) {
                    while (e.RowCount() > start)
                        e.RemoveRow(-1);
                } 
                e.SeekRow(-1, true);
            }
        }
        rows = e.RowCount();
    } else if (rows >= 1) {
        e.InsertRow(0, headerFlag);
        for (int i = 1; i < rows; ++i)
            if (!e.AddRow(1, headerFlag))
                break;
    }
    e.ShrinkPool();
    SavePosition();
    return e.RowsHeight;
}

// Prints one fragment of the page's columns and returns the next fragment's first column, counted
// from 1. It returns 1 after the last fragment and 0 for a column out of range; -1 continues where
// the last call ended. A call that just measures moves that mark too.
int TBrowsew::PrintColumns(int firstColumn, bool measureOnly, int& count)
{
    TBrowseWinEngine& e = *m_engine;
    if (firstColumn == -1)
        firstColumn = NextFragmentColumn;
    if (firstColumn < 1 || firstColumn > e.ColumnCount)
        return 0;
    const int first = firstColumn - 1;
    const bool repeated = first > 0 && !e.RepeatedColumns.empty();
    const int32_t available = e.Width - (repeated ? e.RepeatedWidth : 0);
    int n = 0;
    if (count <= 0) {
        const int32_t start = e.MainLayout->Cells[static_cast<size_t>(first)]->X;
        // The first column is taken even if it is wider than the page, so each fragment makes
        // progress. With 500 available and columns ending at 200, 400 and 600, two fit, and the
        // return value is 3.
        while (first + n < e.ColumnCount && (n == 0 || e.ColumnRight(first + n) - start <= available))
            ++n;
        count = n;
    } else {
        n = std::min(count, e.ColumnCount - first);
    }
    const int last = first + n - 1;
    if (!measureOnly) {
        QPainter* dc = m_canvas.GetDC();
        m_fragmentFirst = first;
        m_fragmentLast = last;
        m_repeatedShown = repeated;
        e.FirstColumn = first;
        // Moves the fragment's first column to the left edge or behind the repeated ones. With
        // those 120 wide, X 400 and lines of 1, the offset is -279 and the column lands at 121,
        // its left line at 120.
        e.XOffset = (repeated ? e.RepeatedWidth : 0) - e.MainLayout->Cells[static_cast<size_t>(first)]->X + e.VLineWidth;
        dc->save();
        dc->translate(PageX, 0);
        e.ClipLeft = 0;
        e.ClipTop = e.Top;
        e.ClipRight = e.Width;
        e.ClipBottom = e.Top + e.Height + e.HLineWidth;
        const QRect area(0, e.Top, e.Width, e.Height + e.HLineWidth);
        dc->setClipRect(area, Qt::IntersectClip);
        // The heading's cells clip themselves to the canvas's rectangle on paper.
        m_canvas.SetClipRect(area);
        for (int row = 0; row < e.RowCount(); ++row) {
            const TLineLayout& layout = *e.Rows[static_cast<size_t>(row)].Layout;
            // Finds the cell that covers the fragment's last column, which in a row of spanning
            // cells has another index than the column. Without such a cell the whole row is
            // offered and the clip cuts it.
            int lastCell = layout.Count() - 1;
            for (int i = 0; i < layout.Count(); ++i)
                if (last >= layout.Cells[static_cast<size_t>(i)]->FirstColumn &&
                    last <= layout.Cells[static_cast<size_t>(i)]->LastColumn)
                    lastCell = i;
            e.PaintRow(row, lastCell);
        }
        e.PaintHorizontalLines(last);
        dc->restore();
        m_repeatedShown = false;
    }
    NextFragmentColumn = last >= e.ColumnCount - 1 ? 1 : last + 2;
    return NextFragmentColumn;
}

// Changes the painter alone; the page geometry from SetPrinterPage stays in force.
void TBrowsew::SetPreviewContext(QPainter& dc, const TPrtInfo& settings)
{
    m_canvas.SetDC(&dc, &settings);
}

// ---- the window

TBrowseView::TBrowseView(TBrowsew& browse, QWidget* parent) : QAbstractScrollArea(parent), m_browse(browse)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt then does not erase the viewport, which avoids flicker but obliges paintEvent to fill the
    // whole exposed area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Bars that came and went would change the viewport's size and so start a new layout from
    // within the one that set them.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto bind = [this](QScrollBar* bar, bool vertical) {
        connect(bar, &QScrollBar::actionTriggered, this, [this, bar, vertical](int action) {
            int code = -1;
            switch (action) {
            case QAbstractSlider::SliderSingleStepSub: code = 0; break;
            case QAbstractSlider::SliderSingleStepAdd: code = 1; break;
            case QAbstractSlider::SliderPageStepSub: code = 2; break;
            case QAbstractSlider::SliderPageStepAdd: code = 3; break;
            case QAbstractSlider::SliderMove: code = 4; break;
            default: return;
            }
            // During this signal the slider position is already the new one and the value still
            // the old, so the target must be read before the slider is put back. Qt takes over the
            // slider position as value afterwards, which by then is the one the engine chose.
            const int position = bar->sliderPosition();
            const int before = bar->value();
            bar->setSliderPosition(before);  // the engine sets where it stands
            if (vertical)
                m_browse.VScroll(code, position);
            else
                m_browse.HScroll(code, position);
        });
    };
    bind(verticalScrollBar(), true);
    bind(horizontalScrollBar(), false);
    m_browse.SetWindow(this);
}

void TBrowseView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_browse.Resize(viewport()->width(), viewport()->height());
}

void TBrowseView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    // Paint reads this clip back from the painter to skip rows and cells outside the exposed area.
    painter.setClipRegion(event->region());
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    painter.setBackground(palette().color(QPalette::Base));
    // The cells use the application's base colour, the fill above the view's own. If a palette set
    // on the view makes them differ, the cells have to fill their background themselves.
    m_browse.Paint(painter, palette().color(QPalette::Base) == WindowColour());
}

void TBrowseView::keyPressEvent(QKeyEvent* event)
{
    // A key nobody took goes on to Qt, which may scroll or pass it to the parent.
    if (!m_browse.KeyDown(event->key(), event->modifiers()))
        QAbstractScrollArea::keyPressEvent(event);
}

void TBrowseView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_browse.Click(qRound(event->position().x()), qRound(event->position().y()));
}

void TBrowseView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends a normal press before the double click, so Click has already moved the cursor to
    // this cell.
    if (event->button() == Qt::LeftButton)
        m_browse.Activate();
}

void TBrowseView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    m_browse.SetFocused(true);
}

void TBrowseView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_browse.SetFocused(false);
}
