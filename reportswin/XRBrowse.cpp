/*
 * Feeds a report to the browse engine as rows and cells, and draws them on screen or on a printed
 * page. The constructor copies the report, then adds its visible columns and a cell layout for
 * each total line. For a row, LoadRecord takes the line flags and clears the height, GetCellText
 * wraps the texts and raises the height, and GetRowKey packs flags and height into bytes that
 * GetRowHeight and DrawCell unpack. That order matters, because the height is gathered cell by
 * cell. Heading state is shared by the page, header and number methods.
 */
#include "reportswin/XRBrowse.h"

#include "common/MiscUtils.h"
#include "common/WaitBox.h"
#include "reports/PrtInfo.h"
#include "reports/RUtils.h"
#include "reports/XRGroups.h"
#include "reports/XRView.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

QColor ButtonFace()
{
    return QApplication::palette().color(QPalette::Button);
}

QColor ButtonHighlight()
{
    return QApplication::palette().color(QPalette::Light);
}

// The low byte becomes the first flag byte and the high byte the second: 0x0102 gives {0x02,
// 0x01}.
TCellFlags FlagsOf(uint16_t attrs)
{
    return {uint8_t(attrs & 0xFF), uint8_t(attrs >> 8)};
}

// The user data holds a pointer's value, not the object. T is not checked: where info.Layout is
// set the pointer is a TXRTotalItem, otherwise a TXRColumn, so callers must test Layout before
// choosing T. The result is also null for a total span that has no item.
template <class T>
T* UserPointer(const TBrowseCellInfo& info)
{
    if (!info.UserData || info.UserDataSize < int(sizeof(void*)))
        return nullptr;
    T* p = nullptr;
    std::memcpy(&p, info.UserData, sizeof(p));
    return p;
}

// Whether the row above the one being drawn was a total line: shared by all
// report views, as cells of one row come one after another.
struct TRowAboveTracker {
    // INT_MAX makes the very first cell drawn count as the start of a row, since its left edge
    // cannot be greater.
    int LastLeft = INT_MAX;
    bool RowAboveTotal = true;
    bool CurrentRowTotal = false;
};
TRowAboveTracker& RowAbove()
{
    static TRowAboveTracker tracker;
    return tracker;
}

}  // namespace

// ---- THeaderCanvas

void THeaderCanvas::DrawTextClipped(const QRect& rect, int flags, const QString& text, int lines, const QRect& clip)
{
    m_canvas.DrawTextClipped(rect, flags, text, lines, clip);
}

// The painter's own background is saved only on a change of state. A second call with on set would
// otherwise save the button face as the background to restore. Without a painter the state stays
// as it was.
void THeaderCanvas::SetButtonFaceBackground(bool on)
{
    // The canvas fills a text's box with the painter's background.
    QPainter* dc = m_canvas.GetDC();
    if (!dc || on == m_buttonFace)
        return;
    m_buttonFace = on;
    if (on) {
        m_savedBackground = dc->background();
        dc->setBackground(ButtonFace());
    } else {
        dc->setBackground(m_savedBackground);
    }
}

void THeaderCanvas::FillBackground(const QRect& rect)
{
    if (QPainter* dc = m_canvas.GetDC(); dc && !rect.isEmpty())
        dc->fillRect(rect, dc->background());
}

void THeaderCanvas::Rule(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    if (QPainter* dc = m_canvas.GetDC())
        dc->fillRect(x, y, width, height, Qt::black);
}

// Right and bottom are the last pixels inside the frame, hence the + 1: left 10 and right 19 give
// a width of 10. The black edges are drawn after the light ones and so own the upper right and
// lower left corners.
void THeaderCanvas::RaisedFrame(int left, int top, int right, int bottom)
{
    QPainter* dc = m_canvas.GetDC();
    if (!dc || right < left || bottom < top)
        return;
    dc->fillRect(left, top, 1, bottom - top + 1, ButtonHighlight());
    dc->fillRect(left, top, right - left + 1, 1, ButtonHighlight());
    dc->fillRect(right, top, 1, bottom - top + 1, Qt::black);
    dc->fillRect(left, bottom, right - left + 1, 1, Qt::black);
}

// A new restriction replaces the former one, it does not nest in it. Restoring also brings back
// the pen, font and background that were current at the save, so changes made to them in between
// are lost. A null rectangle just lifts the restriction.
void THeaderCanvas::RestrictTo(const QRect& rect)
{
    QPainter* dc = m_canvas.GetDC();
    if (!dc)
        return;
    if (m_restricted) {
        dc->restore();
        m_restricted = false;
    }
    if (!rect.isNull()) {
        dc->save();
        dc->setClipRect(rect, Qt::IntersectClip);
        m_restricted = true;
    }
}

// ---- TXRBrowse

TXRBrowse::TXRBrowse(TXReport& report, QPaintDevice* surface)
    : TBrowsew(8, int32_t(sizeof(void*)), surface), m_headerCanvas(Canvas())
{
    // With no surface given, the canvas works on m_measure, so that text can still be measured.
    if (!surface)
        Canvas().SetSurface(&m_measure);
    report.PrepareLayout();
    m_report = std::make_unique<TXReport>(report);
    TPrtInfo& settings = m_report->GetPrtInfo();
    KeepGroups = settings.KeepGroups;
    HeaderMode = uint8_t(m_report->GetHeaderMode());
    // Groups are kept together in header mode 1 alone, whatever the settings say.
    if (HeaderMode != 1)
        KeepGroups = false;
    Canvas().SetFontTable(m_report->ReportHeader().Fonts);

    std::vector<TXRColumn*> visible;
    // Starting from the empty cell's size leaves m_cell large enough for a blank cell even if the
    // report has no visible columns.
    int32_t largest = kEmptyCellContent;
    TXRColumns& columns = m_report->Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        TXRColumn* column = columns.GetItem(i);
        if (column->IsHidden())
            continue;
        // This list matches the columns given to AddColumn in content and order; the spans of the
        // total lines are worked out against it, so hidden columns take no part in them.
        visible.push_back(column);
        const int32_t size = ReportContentSize(column->ContentWidth);
        largest = std::max(largest, size);
        // The user data is the pointer itself, of the size given to the base constructor, and
        // UserPointer reads it back. The null layout marks a data column, which later code uses to
        // tell data cells from total cells.
        AddColumn(nullptr, size, &column, 0, 0, column->IsFixed());
    }
    const auto& lines = m_report->TotalLineIndex();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        TXRTotalLine* line = *it;
        TLineLayout* layout = NewLineLayout();
        // GetRowLayout hands this layout back when the current record is this total line.
        line->ViewLayout = layout;
        for (const TTotalCellSpan& span : TotalLineSpans(*line, visible)) {
            // A stretch of columns without an item still gets a cell, with a null pointer as its
            // user data; GetCellText returns it blank.
            const int32_t size = span.Item ? ReportContentSize(span.Item->ContentWidth) : kEmptyCellContent;
            largest = std::max(largest, size);
            TXRTotalItem* item = span.Item;
            AddColumn(layout, size, &item, span.First, span.Last);
        }
    }
    // One buffer serves all cells, so what GetCellText returns holds only until its next call.
    m_cell.assign(size_t(largest), 0);
}

TXRBrowse::~TXRBrowse()
{
    // The order counts: the engine goes while the members of this class still exist, which is no
    // longer so in the base destructor. The canvas then lets go of its painter before its surface,
    // which may be m_measure, is detached.
    DestroyEngine();
    Canvas().ReleaseDC();
    Canvas().SetSurface(nullptr);
}

TCellFlags TXRBrowse::RecordFlags() const
{
    return FlagsOf(m_recordFlags);
}

// Mode 2 survives only while the numbers are shown. Switching them off turns 2 into 0, and
// switching them on again gives 1, not 2. The next page counts as the first again, even if the
// setter that called this changed nothing.
void TXRBrowse::FollowHeadingMode()
{
    TPrtInfo& settings = m_report->GetPrtInfo();
    if (!(m_numbers && settings.HeadingMode == 2))
        settings.HeadingMode = m_numbers ? 1 : 0;
    m_firstPage = true;
}

void TXRBrowse::SetShowHeadings(bool on)
{
    if (on != m_headings) {
        m_headings = on;
        // Headings and numbers are not both off after a setter: hiding the headings brings the
        // numbers back, before the new layout is made. SetShowNumbers keeps the same rule from its
        // side.
        if (!on)
            m_numbers = true;
        Relayout();
    }
    FollowHeadingMode();
}

void TXRBrowse::SetShowNumbers(bool on)
{
    if (!on && !m_headings)
        on = true;
    if (on != m_numbers) {
        m_numbers = on;
        Relayout();
    }
    FollowHeadingMode();
}

// A null result means a data row, drawn with the plain columns.
TLineLayout* TXRBrowse::GetRowLayout(uint8_t& merged, uint8_t& noLines, uint8_t& headerAbove, uint8_t& rowByte)
{
    const TCellFlags flags = RecordFlags();
    merged = HasCellFlag(flags, cfMerged) ? 1 : 0;
    noLines = HasCellFlag(flags, cfNoLines) ? 1 : 0;
    headerAbove = HasCellFlag(flags, cfHeaderAbove) ? 1 : 0;
    rowByte = m_report->BoldLine;
    return m_report->CurrentTotalLine ? m_report->CurrentTotalLine->ViewLayout : nullptr;
}

// Flags lie in bytes 0 and 1, the height in bytes 4 to 7; GetRowHeight and DrawCell read the same
// offsets, so change them together. Clearing the rest makes rows of equal flags and height give
// equal bytes. Take the key after the row's cells went through GetCellText, or the height is
// incomplete.
const void* TXRBrowse::GetRowKey()
{
    std::memset(m_key, 0, sizeof(m_key));
    std::memcpy(m_key, &m_recordFlags, 2);
    std::memcpy(m_key + 4, &m_rowHeight, 4);
    return m_key;
}

// On screen there are two fonts, totals and data, and the bold, italic and underline flags have no
// effect; in print they select the style. GetCellText measures with this choice and DrawCell draws
// with it, so a change here affects both wrapping and drawing.
int TXRBrowse::FontTypeOf(bool totalLine, const TCellFlags& flags, bool emptyTotalText)
{
    const bool bold = HasCellFlag(flags, cfBold);
    const bool italic = HasCellFlag(flags, cfItalic);
    const bool underline = HasCellFlag(flags, cfUnderline);
    const bool totalBand = m_report->BoldLine != 0;
    if (!Printing()) {
        if (totalLine)
            return pftTotals;
        return totalBand ? pftTotals : pftData;
    }
    if (totalLine && emptyTotalText)
        return pftTotals;
    return GetStyledFontType(bold, italic, underline, totalLine || totalBand ? 0 : 1);
}

const void* TXRBrowse::GetCellText(TBrowseCellInfo& info)
{
    const int32_t size = std::min<int32_t>(info.ContentSize > 0 ? info.ContentSize : kEmptyCellContent,
                                           int32_t(m_cell.size()));
    uint8_t alignment = 0;
    TCellFlags flags{};
    QString text;
    // Stays true when the cell has no item or column, which then gives a blank cell.
    bool empty = true;
    const bool totalLine = info.Layout != nullptr;
    if (totalLine) {
        if (TXRTotalItem* item = UserPointer<TXRTotalItem>(info)) {
            alignment = uint8_t(item->GetAlignment());
            flags = FlagsOf(item->Cell.Attrs);
            ParseCellFlags(flags, item->Name);
            empty = item->Cell.Empty;
            text = item->Cell.Text;
            // A single space keeps such an item off the blank path below, which would drop its
            // flags. It also makes the item count for one line of row height.
            if (HasCellFlag(flags, cfFormatGiven) && text.isEmpty()) {
                text = QStringLiteral(" ");
                empty = false;
            }
        }
    } else if (TXRColumn* column = UserPointer<TXRColumn>(info)) {
        alignment = uint8_t(column->GetAlignment());
        flags = FlagsOf(column->Cell.Attrs);
        empty = column->Cell.Empty;
        text = column->Cell.Text;
    }
    // Blank cells are not measured. If a row has no others, m_rowHeight stays 0 and GetRowHeight
    // falls back to one line of the data font.
    if (empty) {
        PutCellContent(m_cell.data(), size, 0, TCellFlags{}, QString());
        return m_cell.data();
    }
    // The joined flags serve the font choice alone. The cell stores its own flags, and DrawCell
    // joins the row's to them again from the key.
    const TCellFlags joined = JoinCellFlags(flags, RecordFlags());
    TRCanvas& canvas = Canvas();
    canvas.SelectFont(FontTypeOf(totalLine, joined, false));
    QString wrapped;
    // The measured height of the wrapped lines: their count times the line height.
    const int lines = canvas.WrapText(std::max(info.InnerWidth, 1), text, wrapped, false);
    // Three lines of 16 make 48, and an interval of 1.5 raises that to 72; fractions are cut off.
    // An interval of zero or less is ignored.
    int height = std::max(lines, 1) * canvas.LineHeight();
    const double interval = m_report->GetPrtInfo().LineInterval;
    if (interval != 1.0 && interval > 0)
        height = int(interval * height);
    // The tallest cell decides the row, counted since LoadRecord set this to 0.
    m_rowHeight = std::max(m_rowHeight, height);
    PutCellContent(m_cell.data(), size, alignment, flags, wrapped);
    return m_cell.data();
}

int TXRBrowse::GetHeaderHeight()
{
    // The column widths come from the heading's layout: it is laid out also
    // when it is not shown.
    m_headerSize = m_report->ReportHeader().Layout(m_headerCanvas);
    m_headerLaidOut = true;
    // The upper 16 bits hold the height: 0x00300200 gives 48.
    return m_headings && m_pageHeadings ? int(m_headerSize >> 16) : 0;
}

int TXRBrowse::GetNumbersHeight()
{
    if (!m_numbers)
        return 0;
    Canvas().SelectFont(pftColumnHeads);
    // One and a half lines in whole pixels: a line height of 15 gives 22.
    return Canvas().LineHeight() * 3 / 2;
}

int TXRBrowse::GetColumnWidth(TBrowseCellInfo& info)
{
    // Print widths are not ready before the heading is laid out, so a width asked for early
    // triggers that layout.
    if (!m_headerLaidOut)
        GetHeaderHeight();
    const TXRColumn* column = UserPointer<TXRColumn>(info);
    if (!column)
        return 0;
    const int padding = (GetCellMargins() >> 8) & 0xFF;
    // The print width includes the padding on both sides: 100 with a padding of 4 leaves 92 for
    // the text. The margins hold the vertical padding in the low byte and the horizontal one in
    // the next.
    return std::max(column->GetPrintWidth() - 2 * padding, 0);
}

int TXRBrowse::GetRowHeight(TBrowseCellInfo& info)
{
    int32_t keyHeight = 0;
    uint16_t keyFlags = 0;
    if (info.Key && info.KeySize >= 8) {
        std::memcpy(&keyFlags, info.Key, 2);
        std::memcpy(&keyHeight, info.Key + 4, 4);
    }
    int lineHeight = 0;
    // Zero means that no cell of the row had text, or that the key was too short to hold a height.
    if (keyHeight == 0) {
        Canvas().SelectFont(pftData);
        lineHeight = Canvas().LineHeight();
    }
    return ReportRowHeight(keyHeight, lineHeight, FlagsOf(keyFlags), ThinLine, ThickLine, GetCellMargins() & 0xFF);
}

// In mode 2 a print shows the column headings on its first page and drops them from the second on;
// GetHeaderHeight and DrawHeader both follow m_pageHeadings, so the space goes with the drawing.
// SetWindow turns them on again.
void TXRBrowse::BeginPage()
{
    // The first page is passed once it is laid out, drawn or not: a range
    // printed alone or a preview sheet laid out again from the start heads
    // its pages as the whole print does.
    if (Printing() && !m_firstPage && m_report->GetPrtInfo().HeadingMode == 2)
        m_pageHeadings = false;
    m_firstPage = false;
}

void TXRBrowse::DrawHeader(int xOffset, int top, int firstColumn, int repeatedWidth)
{
    if (m_headings && m_pageHeadings)
        m_report->ReportHeader().Paint(m_headerCanvas, xOffset, repeatedWidth, firstColumn, top);
}

void TXRBrowse::DrawNumberCell(TBrowseCellInfo& info)
{
    if (!m_numbers)
        return;
    const TXRColumn* column = UserPointer<TXRColumn>(info);
    if (!column)
        return;
    const QString text =
        column->OfficialNumber.isEmpty() ? QString::number(column->PrintNumber) : column->OfficialNumber;
    TRCanvas& canvas = Canvas();
    QPainter* dc = canvas.GetDC();
    if (!dc)
        return;
    canvas.SelectFont(pftColumnHeads);
    // Right and bottom lie one pixel outside the cell here, unlike in DrawCell, where they belong
    // to it.
    const QRect rect(QPoint(info.Left, info.Top), QPoint(info.Right - 1, info.Bottom - 1));
    if (Printing()) {
        canvas.DrawText(rect, rtCenter | rtVCenter, text, 1);
        if (m_headerLines) {
            const TXRHeader& header = m_report->ReportHeader();
            const int h = header.HLineWidth;
            const int v = header.VLineWidth;
            // A cell draws the rule on its right, so the left edge of the table is left to column
            // number 1. With Left 100, Right 160 and v 2, the right rule covers 160 and 161, and
            // the horizontal rules run from 98 to 161 to close the corners.
            if (column->PrintNumber == 1)
                dc->fillRect(info.Left - v, info.Top, v, info.Bottom - info.Top + h, Qt::black);
            dc->fillRect(info.Right, info.Top, v, info.Bottom - info.Top + h, Qt::black);
            // The strip needs a top rule of its own when no heading is printed.
            if (!m_headings)
                dc->fillRect(info.Left - v, info.Top - h, info.Right - info.Left + 2 * v, h, Qt::black);
            dc->fillRect(info.Left - v, info.Bottom, info.Right - info.Left + 2 * v, h, Qt::black);
        }
        return;
    }
    const QBrush savedBackground = dc->background();
    dc->fillRect(rect, ButtonFace());
    dc->setBackground(ButtonFace());
    canvas.DrawText(rect, rtCenter | rtVCenter, text, 1);
    dc->setBackground(savedBackground);
    m_headerCanvas.RaisedFrame(info.Left, info.Top, info.Right - 1, info.Bottom - 1);
}

void TXRBrowse::DrawCell(TBrowseCellInfo& info, bool specialLine, uint8_t rowByte)
{
    (void)specialLine;
    (void)rowByte;
    TRowAboveTracker& above = RowAbove();
    const bool totalLine = info.Layout != nullptr;
    // A left edge that has not moved right means a new row: after 0, 80, 160 the next 0 starts
    // one. Equality counts too, for rows of a single cell. The old row's kind must be taken over
    // before the next line overwrites it. The first row passes as lying under a total, which
    // spares it the line on top.
    if (info.Left <= above.LastLeft)
        above.RowAboveTotal = info.FirstRow ? true : above.CurrentRowTotal;
    above.CurrentRowTotal = totalLine;
    above.LastLeft = info.Left;

    TRCanvas& canvas = Canvas();
    QPainter* dc = canvas.GetDC();
    if (!dc)
        return;
    const TCellContent content = ReadCellContent(info.Content, info.ContentSize);
    uint16_t keyFlags = 0;
    if (info.Key && info.KeySize >= 2)
        std::memcpy(&keyFlags, info.Key, 2);
    const TCellFlags flags = JoinCellFlags(content.Flags, FlagsOf(keyFlags));
    const bool printing = Printing();
    const int vPadding = GetCellMargins() & 0xFF;
    const int hPadding = (GetCellMargins() >> 8) & 0xFF;
    const TCellRules rules = CellRules(flags, info.FirstRow, info.LastRow, totalLine, info.DrawBottomLine, printing);

    // The selection is marked only while the view has the focus, and not in print.
    const bool highlighted = info.Selected && info.Focused && !printing;
    QRect text(QPoint(info.Left, info.Top), QPoint(info.Right, info.Bottom));
    // The text gives way to the rules at top and bottom, so that centring happens in the space
    // left between them.
    text.setTop(text.top() + RuleExtra(rules.Top, ThinLine, ThickLine, vPadding));
    text.setBottom(text.bottom() - RuleExtra(rules.Bottom, ThinLine, ThickLine, vPadding));
    const QPen savedPen = dc->pen();
    const QBrush savedBackground = dc->background();
    if (highlighted) {
        const QPalette palette = QApplication::palette();
        dc->fillRect(QRect(QPoint(info.Left, info.Top), QPoint(info.Right, info.Bottom)),
                     palette.color(QPalette::Highlight));
        dc->setPen(palette.color(QPalette::HighlightedText));
        dc->setBackground(palette.color(QPalette::Highlight));
    }
    if (!content.Text.isEmpty()) {
        canvas.SelectFont(FontTypeOf(totalLine, flags, content.Text.isEmpty()));
        // Alignment 1 is right and 2 is centre; other values fall to the left.
        const int align = content.Alignment == 1 ? rtRight : content.Alignment == 2 ? rtCenter : 0;
        canvas.DrawText(text, align | rtVCenter | rtWideIndent, content.Text, CountTextLines(content.Text));
    }
    if (highlighted) {
        dc->setPen(savedPen);
        dc->setBackground(savedBackground);
    }

    // Rules, in the cell widened by the paddings; the painter keeps them
    // within the painted area.
    const int h = std::max<int>(GetLineWidths() & 0xFF, 0);
    // Grid line widths are packed like the margins: horizontal lines in the low byte, vertical
    // ones in the next.
    const int v = std::max<int>((GetLineWidths() >> 8) & 0xFF, 0);
    const QRect outer(QPoint(info.Left - hPadding, info.Top - vPadding),
                      QPoint(info.Right + hPadding, info.Bottom + vPadding));
    const int topWidth = rules.Top == rkThin ? ThinLine : rules.Top == rkThick ? ThickLine : 0;
    const int bottomWidth = rules.Bottom == rkThin ? ThinLine : rules.Bottom == rkThick ? ThickLine : 0;
    if (topWidth > 0 && !HasCellFlag(flags, cfHeaderAbove))
        dc->fillRect(outer.left(), outer.top() - h, outer.width(), topWidth, Qt::black);
    if (bottomWidth > 0) {
        // With the outer bottom at 99, h 1 and a rule of 2, y is 98 and the rule covers 98 and 99.
        // Without cfFormatGiven it moves down by h, to 99 and 100.
        int y = outer.bottom() + h - bottomWidth;
        if (!HasCellFlag(flags, cfFormatGiven))
            y += h;
        dc->fillRect(outer.left(), y, outer.width(), bottomWidth, Qt::black);
    }
    if (HasCellFlag(flags, cfSideRules) && v > 0) {
        dc->fillRect(outer.left(), outer.top(), v, outer.height(), Qt::black);
        // QRect's right() is the last pixel inside, hence the + 1: right 199 and v 2 cover 198 and
        // 199.
        dc->fillRect(outer.right() + 1 - v, outer.top(), v, outer.height(), Qt::black);
    }
    // Drawn only between two data rows: neither this row nor the one above may be a total.
    if (m_horizontalLines && !totalLine && !above.RowAboveTotal)
        dc->fillRect(outer.left(), outer.top(), outer.width(), 1, Qt::black);
}

bool TXRBrowse::Step(int n)
{
    return m_report->MoveBy(n) != 0;
}

void TXRBrowse::MarkSelected()
{
    m_report->GetBookmark(m_selected);
}

void TXRBrowse::GotoSelected()
{
    m_report->GotoBookmark(m_selected);
}

bool TXRBrowse::IsSelected()
{
    return m_report->IsAtBookmark(m_selected);
}

void TXRBrowse::LoadRecord()
{
    m_report->ReadRecord();
    // Must be cleared for each record, or a low row would inherit the height of a taller one
    // before it.
    m_rowHeight = 0;
    m_recordFlags = m_report->LineAttrs;
}

bool TXRBrowse::IsEmpty()
{
    return m_report->IsEmpty();
}

// Takes the flags anew without reading the record again; the height gathered so far stays.
void TXRBrowse::RefreshRecord()
{
    m_recordFlags = m_report->LineAttrs;
}

// This bookmark is separate from the one MarkSelected keeps, so saving the position does not move
// the selection.
void TXRBrowse::SavePosition()
{
    m_report->GetBookmark(m_saved);
}

void TXRBrowse::RestorePosition()
{
    m_report->GotoBookmark(m_saved);
}

void TXRBrowse::GoFirst()
{
    m_report->First();
}

void TXRBrowse::GoLast()
{
    m_report->Last();
}

int32_t TXRBrowse::GetScrollPosition(int pageRows, int cursorRow)
{
    return ReportScrollPosition(m_report->RecordCount(), pageRows, m_report->RecordIndex(), cursorRow);
}

bool TXRBrowse::ScrollTo(int pageRows, int position)
{
    // The target is counted from the first record, so the move has to start there. A target of
    // zero or less stays on it.
    m_report->First();
    const int32_t target = ReportScrollTarget(m_report->RecordCount(), pageRows, position);
    if (target > 0)
        m_report->MoveBy(target);
    return true;
}

void TXRBrowse::CreateFonts()
{
    TPrtInfo& settings = m_report->GetPrtInfo();
    TRCanvas& canvas = Canvas();
    // A window gets one screen font; without one, the whole set of print fonts is loaded.
    if (Window) {
        TRepLogFont logFont = settings.ScreenFont.LogFont;
        int dpi = 96;
        if (QPainter* dc = canvas.GetDC(); dc && dc->device())
            dpi = dc->device()->logicalDpiY();
        else if (Window)
            dpi = Window->logicalDpiY();
        // Points become pixels, negative because a log font's height then means the character
        // height: 12 points at 96 dpi give -16. Without a size the height from the settings
        // stands, and 10 points are used if that is zero as well.
        if (settings.ScreenFont.Size > 0)
            logFont.Height = -MulDiv(settings.ScreenFont.Size, dpi, 72);
        if (logFont.Face().isEmpty())
            logFont.SetFace(QStringLiteral("Arial"));
        if (logFont.Height == 0)
            logFont.Height = -MulDiv(10, dpi, 72);
        SetScreenFont(logFont);
        return;
    }
    // Emptied first, so that a repeated call does not add the fonts a second time.
    canvas.ClearFonts();
    for (int i = 0; i < PrnFontCount; ++i) {
        const TPrnFont& font = settings.Fonts.GetItem(i);
        canvas.AddFont(font.Type, font.Font.LogFont);
    }
    canvas.CreateFonts();
}

void TXRBrowse::SetWindow(QWidget* window)
{
    TPrtInfo& settings = m_report->GetPrtInfo();
    m_numbers = settings.HeadingMode != 0;
    m_headings = true;
    m_firstPage = true;
    m_pageHeadings = true;
    m_headerLines = settings.HeaderLines;
    m_horizontalLines = settings.HorizontalLines;
    // Set before CreateFonts, which chooses between screen and print fonts by it.
    Window = window;
    CreateFonts();
    TBrowsew::SetWindow(window);
}

void TXRBrowse::ColumnPlaced(TBrowseCellInfo& info)
{
    // The user data of a total cell is a TXRTotalItem and must not be read as a column.
    if (info.Layout)
        return;
    if (TXRColumn* column = UserPointer<TXRColumn>(info)) {
        column->InnerX = info.InnerX;
        column->InnerWidth = info.InnerWidth;
    }
}

void TXRBrowse::LinesExtent(int xOffset, int left, int right)
{
    m_report->LinesXOffset = xOffset;
    m_report->LinesLeft = left;
    m_report->LinesRight = right;
}

bool TXRBrowse::StartsPage()
{
    return HasCellFlag(RecordFlags(), cfPageStart);
}

bool TXRBrowse::StartsGroup()
{
    return HasCellFlag(RecordFlags(), cfGroupStart);
}

bool TXRBrowse::Find(QWidget* owner, bool ask)
{
    bool wholeReport = true;
    const bool fromDialog = ask;
    if (ask) {
        QString text = m_searchText;
        // Cancelling keeps the former search text and shows no message; the result then tells
        // whether there is a text to go on with.
        if (!TService<IReportFindRequest>::Get().Call(owner, text, wholeReport))
            return !m_searchText.trimmed().isEmpty();
        m_searchText = text;
    }
    const void* start = nullptr;
    // A repeated search, or one not meant for the whole report, starts from the current cell;
    // otherwise start stays null. The saved record has to be read again before its cell data is
    // asked for.
    if ((!wholeReport || !ask) && !m_report->IsEmpty()) {
        RestorePosition();
        m_report->ReadRecord();
        void* data = nullptr;
        // Accepted only if a full pointer came back; a shorter result leaves start null.
        if (GetCellData(GetCurrentColumn(), &data, int(sizeof(data))) >= int(sizeof(data)))
            start = data;
    }
    const QString pattern = ReportFindPattern(m_searchText);
    if (pattern.isEmpty())
        return false;
    if (!m_report->IsEmpty()) {
        TWaitCursor wait;
        const int column = FindInReport(*m_report, pattern, start);
        if (column >= 0) {
            GotoRecord(column);
            Refresh();
            return true;
        }
    }
    // A search from the dialog reports that the text was not found, a repeated one that there are
    // no more places with it.
    if (fromDialog)
        ShowInfoBox(QStringLiteral("Текст \"") + m_searchText + QStringLiteral("\"\nНЕ НАЙДЕН"));
    else
        ShowInfoBox(QStringLiteral("Больше нет позиций с текстом:\n\"") + m_searchText + QStringLiteral("\""));
    return false;
}
