/*
 * Keeps pages as pictures in printer pixels, recorded ahead or drawn on demand by a callback, and
 * shows one at a time as a sheet in a scroll area. Recording runs through BeginDoc, NewPage and
 * EndDoc, and Page hands out pictures from either source. The layout methods turn the recorder's
 * measures into a panel size and two offsets, from which SheetRect derives the rectangle that
 * paintEvent scales the page into. The view holds a plain pointer to the recorder, which must
 * outlive it. Page metrics belong before the recording, since each picture takes its extent from
 * them.
 */
#include "commonwin/PreviewPrinter.h"

#include "platform/Exception.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>

#include <cmath>

TPreviewPrinter::~TPreviewPrinter()
{
    // The painter has to end while the picture it draws on still exists.
    if (m_painter)
        m_painter->end();
}

void TPreviewPrinter::SetPageMetrics(QSize pixels, QSizeF millimetres, int dpiX, int dpiY)
{
    m_pixels = pixels;
    m_mm = millimetres;
    // The margin and size methods below do not read the resolution: they scale by the ratio of
    // millimetres to pixels.
    m_dpiX = dpiX > 0 ? dpiX : 600;
    m_dpiY = dpiY > 0 ? dpiY : 600;
}

void TPreviewPrinter::SetPhysicalPage(QSize pixels, QPoint offset)
{
    m_physical = pixels;
    m_offset = offset;
}

namespace {

// a * b / c rounded; -1 for a zero divisor or a result out of range.
int Scaled(int64_t a, int64_t b, int64_t c)
{
    if (c == 0)
        return -1;
    const int64_t product = a * b;
    // Adding half the divisor away from zero makes the truncating division round: 7 / 2 becomes (7
    // + 1) / 2 = 4, and -7 / 2 becomes (-7 - 1) / 2 = -4.
    const int64_t half = (c < 0 ? -c : c) / 2;
    const int64_t result = ((product < 0) != (c < 0) ? product - half : product + half) / c;
    return result > INT32_MAX || result < INT32_MIN ? -1 : int(result);
}

int Checked(int value, const char* message)
{
    if (value == -1)
        throw Exception(QString::fromUtf8(message));
    return value;
}

}  // namespace

// Printer pixels to screen pixels go through millimetres: pixels x mm x ppi / (pixels x 25.4).
int TPreviewPrinter::LeftMargin(int ppi) const
{
    // The factors 10 and 254 stand for 25.4 mm per inch in whole numbers. An offset of 118 pixels,
    // with 4720 pixels over 200 mm at 96 ppi, gives 118 * 960 * 200 / (4720 * 254) = 18.9, so 19.
    // A zero pixel width makes the divisor zero and raises.
    return Checked(Scaled(int64_t(PhysicalOffset().x()) * 10 * ppi, qRound(m_mm.width()), int64_t(m_pixels.width()) * 254),
                   "Не удалось вычислить отступ слева");
}

int TPreviewPrinter::TopMargin(int ppi) const
{
    return Checked(Scaled(int64_t(PhysicalOffset().y()) * 10 * ppi, qRound(m_mm.height()), int64_t(m_pixels.height()) * 254),
                   "Не удалось вычислить отступ сверху");
}

int TPreviewPrinter::PrintableWidth(int ppi) const
{
    // The divisor is the constant 254 here, so an empty size would pass as 0 unless tested first.
    // 210 mm at 96 ppi gives 210 * 960 / 254 = 794.
    return Checked(m_mm.width() <= 0 ? -1 : Scaled(qRound(m_mm.width()), int64_t(ppi) * 10, 254),
                   "Не удалось вычислить ширину области печати");
}

int TPreviewPrinter::PrintableHeight(int ppi) const
{
    return Checked(m_mm.height() <= 0 ? -1 : Scaled(qRound(m_mm.height()), int64_t(ppi) * 10, 254),
                   "Не удалось вычислить высоту области печати");
}

int TPreviewPrinter::PageWidth(int ppi) const
{
    // Millimetres and pixels of the printable area give the scale, which is then applied to the
    // whole sheet.
    return Checked(Scaled(int64_t(PhysicalPixels().width()) * 10 * ppi, qRound(m_mm.width()), int64_t(m_pixels.width()) * 254),
                   "Не удалось вычислить ширину страницы");
}

int TPreviewPrinter::PageHeight(int ppi) const
{
    return Checked(Scaled(int64_t(PhysicalPixels().height()) * 10 * ppi, qRound(m_mm.height()), int64_t(m_pixels.height()) * 254),
                   "Не удалось вычислить высоту страницы");
}

void TPreviewPrinter::Reset()
{
    if (m_painter)
        m_painter->end();
    m_painter.reset();
    m_current.reset();
    m_pages.clear();
    m_draw = nullptr;
    m_count = 0;
    m_drawn.clear();
}

void TPreviewPrinter::StartPage()
{
    m_current = std::make_unique<QPicture>();
    // The extent is set before painting and again in FinishPage, so that the picture covers the
    // whole printable page however little is drawn on it.
    m_current->setBoundingRect(QRect(QPoint(0, 0), m_pixels));
    m_painter = std::make_unique<QPainter>(m_current.get());
}

void TPreviewPrinter::FinishPage()
{
    // With no page open this does nothing, which lets BeginDoc, NewPage and EndDoc call it in any
    // state.
    if (!m_painter)
        return;
    m_painter->end();
    m_painter.reset();
    m_current->setBoundingRect(QRect(QPoint(0, 0), m_pixels));
    m_pages.append(*m_current);
    m_current.reset();
}

void TPreviewPrinter::BeginDoc()
{
    // A page still open is closed first, then dropped with the rest of the old document.
    FinishPage();
    m_pages.clear();
    StartPage();
}

void TPreviewPrinter::NewPage()
{
    FinishPage();
    StartPage();
}

void TPreviewPrinter::EndDoc()
{
    FinishPage();
}

void TPreviewPrinter::SetPageSource(int count, TDrawPage draw)
{
    // Reset also clears the kept drawings, which belong to the previous callback and would
    // otherwise be returned for the same page numbers.
    Reset();
    m_count = std::max(count, 0);
    m_draw = std::move(draw);
}

QPicture TPreviewPrinter::Page(int n)
{
    if (n < 1 || n > PageCount())
        return QPicture();
    if (!m_draw)
        return m_pages.at(n - 1);
    for (auto it = m_drawn.begin(); it != m_drawn.end(); ++it)
        if (it->first == n) {
            // Looked at again: kept longest.
            std::rotate(it, it + 1, m_drawn.end());
            return m_drawn.back().second;
        }
    QPicture picture;
    picture.setBoundingRect(QRect(QPoint(0, 0), m_pixels));
    {
        // The inner scope ends the painter before the picture is stored and returned. If the
        // callback throws, nothing is kept and the next request draws again.
        QPainter canvas(&picture);
        m_draw(n, canvas);
    }
    picture.setBoundingRect(QRect(QPoint(0, 0), m_pixels));
    if (m_drawn.size() >= kKeptPages)
        m_drawn.pop_front();
    m_drawn.emplace_back(n, picture);
    return picture;
}

// ---------------------------------------------------------------------------

class TKPreviewPage : public QWidget {
public:
    explicit TKPreviewPage(TKPreview* view) : QWidget(view), m_view(view) {}

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            emit m_view->clicked();
    }

private:
    TKPreview* m_view;
};

void TKPreviewPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().dark());
    const QRect sheet = m_view->SheetRect();
    const int s = TKPreview::kShadow;
    // QRect's right and bottom are the last pixels inside, so one is added to make R and B
    // exclusive edges.
    const int L = sheet.left(), T = sheet.top(), R = sheet.right() + 1, B = sheet.bottom() + 1;
    p.setPen(Qt::black);
    p.drawRect(L - 1, T - 1, R - L + 1, B - T + 1);
    p.fillRect(L, T, R - L, B - T, Qt::white);
    // With a shadow of 3 this draws two lines on each side, just beyond the black frame and
    // shifted by one pixel from the sheet's corner.
    for (int i = 1; i < s; ++i) {
        p.drawLine(L + s - 2, B + i, R + s - 2, B + i);
        p.drawLine(R + i, T + s - 2, R + i, B + s);
    }
    TPreviewPrinter& recorder = *m_view->m_recorder;
    const int ppi = m_view->Ppi();
    QRect area;
    try {
        // The scale comes from the sheet as laid out, not from the zoom number, so the margins
        // follow its actual rounded size: a sheet 397 pixels wide against 794 at full size halves
        // them.
        const double sx = double(R - L) / recorder.PageWidth(ppi);
        const double sy = double(B - T) / recorder.PageHeight(ppi);
        const int left = recorder.LeftMargin(ppi);
        const int top = recorder.TopMargin(ppi);
        area = QRect(QPoint(L + qRound(left * sx), T + qRound(top * sy)),
                     QPoint(L + qRound((left + recorder.PrintableWidth(ppi)) * sx) - 1,
                            T + qRound((top + recorder.PrintableHeight(ppi)) * sy) - 1));
    } catch (const Exception&) {
        return;  // a page that cannot be measured shows empty
    }
    if (area.isEmpty())
        return;
    // Played onto an image of the area: the picture's own clipping does not
    // mix with the widget's.
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter ip(&image);
        ip.setRenderHint(QPainter::TextAntialiasing);
        const QSize px = recorder.PagePixels();
        if (px.width() > 0 && px.height() > 0)
            ip.scale(double(area.width()) / px.width(), double(area.height()) / px.height());
        ip.drawPicture(0, 0, recorder.Page(m_view->m_page));
    }
    p.drawImage(area.topLeft(), image);
}

TKPreview::TKPreview(QWidget* owner, TPreviewPrinter* recorder)
    : QScrollArea(owner), m_recorder(recorder), m_surface(new TKPreviewPage(this))
{
    setObjectName(QStringLiteral("Preview"));
    setWidget(m_surface);
    setWidgetResizable(false);
    setBackgroundRole(QPalette::Dark);
    m_surface->resize(10, 10);
}

int TKPreview::Ppi() const
{
    return logicalDpiX() > 0 ? logicalDpiX() : 96;
}

QSize TKPreview::Visible() const
{
    // The size without scroll bars, so that a bar appearing or going does not change the measure a
    // layout starts from.
    return maximumViewportSize();
}

void TKPreview::SetPanel(int width, int height)
{
    m_surface->resize(std::max(width, 1), std::max(height, 1));
    // Two zooms may both end at the window's size; the resize then changes nothing and the moved
    // sheet would not be repainted.
    m_surface->update();
}

QSize TKPreview::PanelSize() const
{
    return m_surface->size();
}

QRect TKPreview::SheetRect() const
{
    const int L = kShadow + m_offsetX;
    const int T = kShadow + m_offsetY;
    // The offsets are applied on both sides, which keeps the sheet centred in the panel.
    return QRect(QPoint(L, T), QPoint(m_surface->width() - L - 1, m_surface->height() - T - 1));
}

int TKPreview::ZoomTo(int percent)
{
    // Resizing the panel can toggle scroll bars and re-enter through resizeEvent; Relayout ignores
    // this mode, and the real one is set at the end.
    m_mode = LayingOut;
    m_zoom = percent;
    m_offsetX = m_offsetY = kMargin;
    const QSize visible = Visible();
    int pw = 0, ph = 0;
    // An unmeasurable page leaves zero sizes, and the panel then just fills the window.
    try {
        pw = m_recorder->PageWidth(Ppi());
        ph = m_recorder->PageHeight(Ppi());
    } catch (const Exception&) {
    }
    int w = pw * percent / 100 + (m_offsetX + kShadow) * 2;
    // The spare width is split between the sides: a sheet 794 wide at 50 per cent needs 397 + 46 =
    // 443, so in a window of 800 the offset grows from 20 to 198.
    if (w < visible.width()) {
        m_offsetX += (visible.width() - w) / 2;
        w = visible.width();
    }
    int h = ph * percent / 100 + (m_offsetY + kShadow) * 2;
    if (h < visible.height()) {
        m_offsetY += (visible.height() - h) / 2;
        h = visible.height();
    }
    SetPanel(w, h);
    m_mode = FixedZoom;
    return m_zoom;
}

int TKPreview::FitHeight()
{
    m_mode = LayingOut;
    m_offsetX = m_offsetY = kMargin;
    const QSize visible = Visible();
    const QSize sheet = m_recorder->PhysicalPixels();
    const int b = kMargin + kShadow;
    // The borders stay fixed and only the height between them is scaled: a 4960 x 7016 sheet in a
    // window 600 high gets 554 * 4960 / 7016 = 391, plus 46 for the borders.
    int w = sheet.height() > 0 ? int(int64_t(sheet.width()) * (visible.height() - 2 * b) / sheet.height()) + 2 * b : 0;
    if (w < visible.width()) {
        m_offsetX = (visible.width() - w) / 2 + kMargin;
        w = visible.width();
    }
    SetPanel(w, visible.height());
    int ph = 0;
    try {
        ph = m_recorder->PageHeight(Ppi());
    } catch (const Exception&) {
    }
    // Compares whole panels, borders included: 600 * 100 / (1123 + 46) gives 51. The divisor is
    // kept above zero.
    m_zoom = visible.height() * 100 / std::max(1, ph + (m_offsetY + kShadow) * 2);
    m_mode = PageHeight;
    return m_zoom;
}

int TKPreview::FitWidth()
{
    m_mode = LayingOut;
    m_offsetX = m_offsetY = kMargin;
    QSize visible = Visible();
    const QSize sheet = m_recorder->PhysicalPixels();
    const int b = kMargin + kShadow;
    // A sheet taller than the window brings the vertical scroll bar: the width left beside it is fitted,
    // or a horizontal bar would follow for nothing.
    if (sheet.width() > 0 && int64_t(sheet.height()) * (visible.width() - 2 * b) / sheet.width() + 2 * b > visible.height())
        visible.rwidth() -= verticalScrollBar()->sizeHint().width();
    int h = sheet.width() > 0 ? int(int64_t(sheet.height()) * (visible.width() - 2 * b) / sheet.width()) + 2 * b : 0;
    if (h < visible.height()) {
        m_offsetY = (visible.height() - h) / 2 + kMargin;
        h = visible.height();
    }
    SetPanel(visible.width(), h);
    int pw = 0;
    try {
        pw = m_recorder->PageWidth(Ppi());
    } catch (const Exception&) {
    }
    m_zoom = visible.width() * 100 / std::max(1, pw + (m_offsetX + kShadow) * 2);
    m_mode = PageWidth;
    return m_zoom;
}

int TKPreview::FitPage()
{
    const QSize visible = Visible();
    const QSize sheet = m_recorder->PhysicalPixels();
    // W / H >= PW / PH: the window is wider than the sheet, its height decides.
    if (int64_t(visible.width()) * sheet.height() >= int64_t(sheet.width()) * visible.height())
        FitHeight();
    else
        FitWidth();
    // Replaces the mode set by the chosen fit, so that a later resize compares the proportions
    // afresh.
    m_mode = WholePage;
    return m_zoom;
}

void TKPreview::Relayout()
{
    switch (m_mode) {
    case WholePage: FitPage(); break;
    case PageWidth: FitWidth(); break;
    case PageHeight: FitHeight(); break;
    // The same zoom is laid out again to centre the sheet in the new window size.
    case FixedZoom: ZoomTo(m_zoom); break;
    default: break;  // a layout in progress resizes the panel: no second one
    }
}

void TKPreview::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    Relayout();
}

void TKPreview::SetPreviewPage(int n)
{
    // A number outside the pages leaves the current page and scroll position alone.
    if (n < 1 || n > m_recorder->PageCount())
        return;
    m_page = n;
    // A page drawn on demand is drawn here, not in the middle of a paint.
    m_recorder->Page(n);
    verticalScrollBar()->setValue(0);
    m_surface->update();
}
