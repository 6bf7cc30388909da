// Measuring, distributing and drawing the heading cells of a built report.
#include "reports/XRHeader.h"
#include "reports/PrtInfo.h"
#include "reports/XReport.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int kMeasureFlags = 0x08;
// Goes into the measuring and the drawing flags alike, so a turned caption is measured the way it
// will be drawn.
constexpr int kTurned = 0x80;
constexpr int kCaptionFont = 1;
constexpr int kTurnedCaptionFont = 7;

// Vertical captions turn only on paper.
bool Turned(const TXRHeaderItem& item, const IHeaderCanvas& canvas)
{
    return item.Vertical && canvas.PrinterMode();
}

int CaptionFont(const TXRHeaderItem& item, const IHeaderCanvas& canvas)
{
    return Turned(item, canvas) ? kTurnedCaptionFont : kCaptionFont;
}

int DrawFlags(const TXRHeaderItem& item, const IHeaderCanvas& canvas)
{
    const int align = item.CaptionAlign == 0 ? 0x1A : item.CaptionAlign == 1 ? 0x1C : 0x19;
    return align | (Turned(item, canvas) ? kTurned : 0);
}

// The screen has fewer fonts than the printer.
int ScreenFontOf(int font)
{
    if (font > 14)
        return 0;
    return font > 6 ? 6 : font;
}

// Keeps a size within 16 bits, because Layout packs two of them into one 32-bit result: 70000
// becomes 65535, a negative size 0.
int32_t Clamp16(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, 0, 0xFFFF));
}

}  // namespace

TXRHeaderItem* TXRHeader::Root() const
{
    return RootLevel ? RootLevel->First() : nullptr;
}

void TXRHeader::Assign(const TXRHeader& source)
{
    HLineWidth = source.HLineWidth;
    VLineWidth = source.VLineWidth;
    if (Root() && source.Root())
        Root()->CopyFrom(*source.Root(), true, true);
    RepFontTableCopy(Fonts, source.Fonts);
}

void TXRHeader::Clear()
{
    if (TXRHeaderItem* root = Root(); root && root->SubLevel)
        root->SubLevel->Clear();
}

// Generates the finders that differ only in name and key type. The search starts in the level
// under the root, so the root itself is not a candidate.
#define XRHEADER_FIND(Name, Type)                                                 \
    TXRHeaderItem* TXRHeader::Name(const QString& name, Type value) const         \
    {                                                                             \
        const TXRHeaderItem* root = Root();                                       \
        return root && root->SubLevel ? root->SubLevel->Name(name, value) : nullptr; \
    }
XRHEADER_FIND(FindItemByKey, int32_t)
XRHEADER_FIND(FindItemByTextKey, const QString&)
XRHEADER_FIND(FindNextByKey, int32_t)
XRHEADER_FIND(FindNextByTextKey, const QString&)
#undef XRHEADER_FIND

TXRHeaderItem* TXRHeader::FindItem(const QString& name) const
{
    const TXRHeaderItem* root = Root();
    return root && root->SubLevel ? root->SubLevel->FindItem(name) : nullptr;
}

// A header that belongs to no report is drawn with its lines.
bool TXRHeader::HeaderLines() const
{
    return Report ? Report->GetPrtInfo().HeaderLines : true;
}

// Stores the caption's padded size and line count in the item's Layout. It also rewrites the
// caption itself: an empty one becomes spaces, and a wrapped one is replaced by its wrapped text.
void TXRHeader::MeasureCaption(TXRHeaderItem& item, IHeaderCanvas& canvas)
{
    auto& l = item.Layout;
    if (item.Caption.isEmpty()) {
        if (item.IsRoot()) {
            l[hlCaptionWidth] = l[hlCaptionHeight] = 0;
            l[hlLines] = 0;
            return;
        }
        // DrawItem skips the frame and rules of an item with an empty caption, so an unnamed cell
        // gets spaces to stay a visible box. The root alone may stay without a caption and take no
        // height.
        item.Caption = QString(10, QLatin1Char(' '));
    }
    canvas.SelectFont(CaptionFont(item, canvas));
    if (item.Wrap) {
        QString wrapped;
        canvas.WrapText(std::max(l[hlNeededWidth], 1), item.Caption, wrapped, true);
        item.Caption = wrapped;
    }
    int width = 0;
    int height = 0;
    l[hlLines] = canvas.MeasureText(item.Caption, kMeasureFlags | (Turned(item, canvas) ? kTurned : 0), &width,
                                    &height);
    if (canvas.PrinterMode()) {
        width += VLineWidth;
        height += HLineWidth + 2;
    } else {
        width += 2;
        height += 4;
    }
    l[hlCaptionWidth] = std::max(width, 0);
    l[hlCaptionHeight] = std::max(height, 0);
}

// Works from the leaves up, since a heading's needs depend on its children's. The needed width is
// the largest of the children's sum, the column's width and the caption's; the needed height is
// the caption plus the tallest child. Children of 40 and 60 under a caption of 120 give 120.
void TXRHeader::ComputeSizes(TXRHeaderItem& item, IHeaderCanvas& canvas)
{
    auto& l = item.Layout;
    int32_t total = 0;
    int32_t highest = 0;
    if (item.SubLevel)
        for (int i = 0; i < item.SubLevel->Count(); ++i) {
            TXRHeaderItem& sub = *item.SubLevel->GetItem(i);
            // Layout values of a hidden item are not refreshed here, so the later passes have to
            // skip hidden items by the same test.
            if (!sub.IsVisible())
                continue;
            ComputeSizes(sub, canvas);
            total += sub.Layout[hlNeededWidth];
            highest = std::max(highest, sub.Layout[hlNeededHeight]);
        }
    l[hlSubWidth] = total;
    l[hlSubHeight] = highest;
    l[hlNeededWidth] = total;
    if (TXRColumn* column = item.Column) {
        int64_t w = 0;
        if (column->Width != 0) {
            canvas.SelectFont(0);
            w = int64_t(canvas.CharWidth()) * std::max(column->Width, 0) + VLineWidth;
        } else {
            // Without a fixed width the widest entry decides. An entry packs a font in its low
            // byte and a number of characters in its high byte: 0x0A05 means 10 characters of font
            // 5. A zero entry after the first ends the list early.
            for (size_t i = 0; i < column->TextWidths.size(); ++i) {
                const uint16_t entry = column->TextWidths[i];
                int font = entry & 0xFF;
                if (!canvas.PrinterMode())
                    font = ScreenFontOf(font);
                canvas.SelectFont(font);
                w = std::max(w, int64_t(canvas.CharWidth()) * (entry >> 8) + VLineWidth);
                if (i + 1 < column->TextWidths.size() && column->TextWidths[i + 1] == 0)
                    break;
            }
        }
        l[hlNeededWidth] = std::max(l[hlNeededWidth], int32_t(std::min<int64_t>(w, INT32_MAX / 4)));
    }
    // Has to follow the width steps above: a wrapping caption is broken to the hlNeededWidth
    // reached so far, and only then may its own width raise that value.
    MeasureCaption(item, canvas);
    l[hlNeededWidth] = std::max(l[hlNeededWidth], l[hlCaptionWidth]);
    l[hlNeededHeight] = l[hlCaptionHeight] + highest;
}

// Works from the root down over the needs ComputeSizes stored, which must be up to date.
// extraWidth is added to the needed width, while height is a minimum that an item's own need can
// exceed.
void TXRHeader::Distribute(TXRHeaderItem& item, int32_t extraWidth, int32_t height)
{
    auto& l = item.Layout;
    l[hlFinalWidth] = l[hlNeededWidth] + extraWidth;
    l[hlFinalHeight] = std::max(height, l[hlNeededHeight]);
    // Spare height is shared between caption and children in proportion to the caption's part of
    // the need. With a caption of 20, a need of 50 and a final height of 80, the caption gets 30 *
    // 20 / 50 = 12 more, so the boxes are 32 and 48. A leaf's caption takes all of it.
    const int32_t extraHeight =
        l[hlNeededHeight] == 0
            ? 0
            : int32_t(int64_t(l[hlFinalHeight] - l[hlNeededHeight]) * l[hlCaptionHeight] / l[hlNeededHeight]);
    l[hlCaptionBox] = l[hlCaptionHeight] + extraHeight;
    l[hlSubBox] = l[hlFinalHeight] - l[hlCaptionHeight] - extraHeight;
    if (!item.SubLevel)
        return;
    int visible = 0;
    int32_t subWidth = 0;
    for (int i = 0; i < item.SubLevel->Count(); ++i)
        if (TXRHeaderItem* sub = item.SubLevel->GetItem(i); sub->IsVisible()) {
            ++visible;
            subWidth += sub->Layout[hlNeededWidth];
        }
    if (visible == 0)
        return;
    // The remainder goes out one unit at a time from the left, so the children's widths add up
    // exactly to the parent's: 11 spare over three children gives 4, 4 and 3.
    const int32_t spare = l[hlFinalWidth] - subWidth;
    const int32_t q = spare / visible;
    int32_t r = spare % visible;
    for (int i = 0; i < item.SubLevel->Count(); ++i) {
        TXRHeaderItem* sub = item.SubLevel->GetItem(i);
        if (!sub->IsVisible())
            continue;
        Distribute(*sub, q + (r > 0 ? 1 : 0), l[hlSubBox]);
        if (r > 0)
            --r;
    }
}

// Must run before painting, as the drawing methods read the sizes stored here. Returns the width
// in the low 16 bits and the height in the high ones: 300 by 40 gives 0x0028012C. The printer size
// includes the outer left and top rules, which Paint draws before the cells.
uint32_t TXRHeader::Layout(IHeaderCanvas& canvas)
{
    TXRHeaderItem* root = Root();
    if (!root)
        return 0;
    ComputeSizes(*root, canvas);
    Distribute(*root, 0, -1);
    int64_t width = root->Layout[hlFinalWidth];
    int64_t height = root->Layout[hlFinalHeight];
    if (canvas.PrinterMode()) {
        width += VLineWidth;
        height += HLineWidth;
    }
    return uint32_t(Clamp16(width)) | (uint32_t(Clamp16(height)) << 16);
}

void TXRHeader::DrawItem(TXRHeaderItem& item, IHeaderPainter& canvas, int x, int y)
{
    const auto& l = item.Layout;
    const bool printer = canvas.PrinterMode();
    if (!item.Caption.isEmpty()) {
        const QRect box = printer ? QRect(QPoint(x, y), QPoint(x + l[hlFinalWidth] - VLineWidth,
                                                             y + l[hlCaptionBox] - HLineWidth))
                                  : QRect(QPoint(x + 1, y + 1),
                                          QPoint(x + l[hlFinalWidth] - 1, y + l[hlCaptionBox] - 1));
        canvas.SelectFont(CaptionFont(item, canvas));
        canvas.DrawTextClipped(box, DrawFlags(item, canvas), item.Caption, l[hlLines], Clip);
        if (printer) {
            // A cell rules only its bottom and right edges; its left and top edges are the
            // neighbours' rules or the outer ones from Paint. A rule whose own position lies
            // outside Clip is left out.
            if (HeaderLines()) {
                const int left = std::max(x, Clip.left());
                const int right = std::min(x + l[hlFinalWidth] - VLineWidth, Clip.right());
                const int top = std::max(y, Clip.top());
                const int bottom = y + l[hlCaptionBox] - HLineWidth;
                if (bottom >= Clip.top() && bottom <= Clip.bottom() && left < right)
                    canvas.Rule(left, bottom, right + VLineWidth - left, HLineWidth);
                if (right >= Clip.left() && right <= Clip.right() && top < bottom)
                    canvas.Rule(right, top, VLineWidth, bottom + HLineWidth - top);
            }
        } else {
            canvas.RaisedFrame(x, y, x + l[hlFinalWidth] - 1, y + l[hlCaptionBox] - 1);
        }
        y += l[hlCaptionBox];
    }
    if (!item.SubLevel)
        return;
    for (int i = 0; i < item.SubLevel->Count(); ++i) {
        TXRHeaderItem* sub = item.SubLevel->GetItem(i);
        if (!sub->IsVisible())
            continue;
        DrawItem(*sub, canvas, x, y);
        x += sub->Layout[hlFinalWidth];
    }
}

int TXRHeader::DrawFixedHeadings(IHeaderPainter& canvas, int left, int bottom, int columnCount)
{
    TXRColumns* columns = RootLevel ? RootLevel->Columns() : nullptr;
    const bool screen = !canvas.PrinterMode();
    const int top = Root() ? bottom - Root()->Layout[hlFinalHeight] : bottom;
    for (int i = 0; columns && i < columnCount && i < columns->Count(); ++i) {
        TXRColumn* column = columns->GetItem(i);
        if (!column->IsFixed() || column->IsHidden() || !column->HeaderItem)
            continue;
        TXRHeaderItem* cell = column->HeaderItem;
        // Climbs while the cell is its parent's first child, so a shared heading is drawn, with
        // its whole subtree, from its first column only. With A over B and C, column B draws A; C
        // is not first and draws just itself over that.
        for (TXRHeaderItem* parent = cell->GetParent();
             parent && !parent->IsRoot() && parent->FirstSubItem() == cell; parent = cell->GetParent())
            cell = parent;
        const int width = std::max(column->GetPrintWidth(), 0) + VLineWidth;
        if (screen)  // what the heading does not cover goes: it stood over other columns
            canvas.FillBackground(QRect(left, top, width, bottom - top));
        DrawItem(*cell, canvas, left, bottom - cell->Layout[hlFinalHeight]);
        left += width;
    }
    return left;
}

void TXRHeader::Paint(IHeaderPainter& canvas, int x, int right, int columnCount, int y)
{
    TXRHeaderItem* root = Root();
    if (!root)
        return;
    Clip = canvas.ClipRect();
    if (!canvas.PrinterMode()) {
        canvas.SetButtonFaceBackground(true);
        DrawItem(*root, canvas, x, y);
        // Scrolled, the window keeps the fixed columns at its left edge over
        // the others: their headings go over the others' too.
        if (columnCount > 0)
            DrawFixedHeadings(canvas, Clip.left(), y + root->Layout[hlFinalHeight], columnCount);
        canvas.SetButtonFaceBackground(false);
        return;
    }
    const int32_t rootWidth = root->Layout[hlFinalWidth];
    const int32_t rootHeight = root->Layout[hlFinalHeight];
    const int top = std::max(Clip.top(), y);
    const int bottom = std::min(y + rootHeight + HLineWidth, Clip.bottom());
    if (right <= 0)
        right = x + rootWidth + VLineWidth;
    right = std::min(right, Clip.right());
    int left = std::max(Clip.left(), x);
    if (HeaderLines()) {
        if (x >= Clip.left() && x <= Clip.right() && top < bottom)
            canvas.Rule(x, top, VLineWidth, bottom - top);
        if (y >= Clip.top() && y <= Clip.bottom() && left < right)
            canvas.Rule(left, y, right - left, HLineWidth);
    }
    // The header starts left of the clip, so the fixed columns' headings are repeated at the left
    // edge and the rest is confined to the space after them.
    if (x < Clip.left()) {
        canvas.Rule(left, y, VLineWidth, rootHeight + HLineWidth);
        left = DrawFixedHeadings(canvas, left + VLineWidth, y + rootHeight + HLineWidth, columnCount);
    }
    canvas.RestrictTo(QRect(QPoint(left, y), QPoint(right, Clip.bottom())));
    // The headings beyond the limit are not drawn at all: clipped away, their
    // texts would still be on the page for a reader to find.
    const QRect clip = Clip;
    // The -1 is there because a QRect built from two points includes both corners, while right is
    // used as an exclusive limit. The narrowed Clip serves this one DrawItem and is put back after
    // it.
    Clip = Clip & QRect(QPoint(left, Clip.top()), QPoint(right - 1, Clip.bottom()));
    DrawItem(*root, canvas, x + VLineWidth, y + HLineWidth);
    Clip = clip;
    canvas.RestrictTo(QRect());
}
