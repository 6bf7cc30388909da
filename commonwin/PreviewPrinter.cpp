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
    if (m_painter)
        m_painter->end();
}

void TPreviewPrinter::SetPageMetrics(QSize pixels, QSizeF millimetres, int dpiX, int dpiY)
{
    m_pixels = pixels;
    m_mm = millimetres;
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
}

void TPreviewPrinter::StartPage()
{
    m_current = std::make_unique<QPicture>();
    m_current->setBoundingRect(QRect(QPoint(0, 0), m_pixels));
    m_painter = std::make_unique<QPainter>(m_current.get());
}

void TPreviewPrinter::FinishPage()
{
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

const QPicture& TPreviewPrinter::Page(int n) const
{
    static const QPicture empty;
    if (n < 1 || n > m_pages.size())
        return empty;
    return m_pages.at(n - 1);
}

// ---------------------------------------------------------------------------

class TKPreviewPage : public QWidget {
public:
    explicit TKPreviewPage(TKPreview* view) : QWidget(view), m_view(view) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().dark());
        const double s = m_view->Scale();
        const QSize px = m_view->m_recorder->PagePixels();
        const QRectF page(kMargin, kMargin, px.width() * s, px.height() * s);
        p.fillRect(page.translated(4, 4), Qt::black);
        p.fillRect(page, Qt::white);
        // Played onto an image of the page: the picture's own clipping
        // does not mix with the widget's.
        QImage image(page.size().toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter ip(&image);
            ip.setRenderHint(QPainter::TextAntialiasing);
            ip.scale(s, s);
            ip.drawPicture(0, 0, m_view->m_recorder->Page(m_view->m_page));
        }
        p.drawImage(page.topLeft(), image);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            emit m_view->clicked();
    }

public:
    static constexpr int kMargin = 12;

private:
    TKPreview* m_view;
};

TKPreview::TKPreview(QWidget* owner, TPreviewPrinter* recorder)
    : QScrollArea(owner), m_recorder(recorder), m_surface(new TKPreviewPage(this))
{
    setObjectName(QStringLiteral("Preview"));
    setWidget(m_surface);
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    Relayout();
}

double TKPreview::Scale() const
{
    const double screenDpi = logicalDpiX() > 0 ? logicalDpiX() : 96.0;
    return m_zoom / 100.0 * screenDpi / m_recorder->DpiX();
}

void TKPreview::Relayout()
{
    const double s = Scale();
    const QSize px = m_recorder->PagePixels();
    m_surface->resize(int(std::ceil(px.width() * s)) + 2 * TKPreviewPage::kMargin + 4,
                      int(std::ceil(px.height() * s)) + 2 * TKPreviewPage::kMargin + 4);
    m_surface->update();
}

void TKPreview::SetPreviewPage(int n)
{
    m_page = n;
    verticalScrollBar()->setValue(0);
    m_surface->update();
}

void TKPreview::SetZoom(int percent)
{
    m_zoom = std::max(1, percent);
    Relayout();
}

void TKPreview::FitToWidth()
{
    const double screenDpi = logicalDpiX() > 0 ? logicalDpiX() : 96.0;
    const double pageAt100 = m_recorder->PagePixels().width() * screenDpi / m_recorder->DpiX();
    const int avail = viewport()->width() - 2 * TKPreviewPage::kMargin - 4 - verticalScrollBar()->sizeHint().width();
    if (pageAt100 > 0)
        SetZoom(int(avail * 100.0 / pageAt100));
}

void TKPreview::FitWholePage()
{
    const double screenDpi = logicalDpiX() > 0 ? logicalDpiX() : 96.0;
    const QSize px = m_recorder->PagePixels();
    const double w100 = px.width() * screenDpi / m_recorder->DpiX();
    const double h100 = px.height() * screenDpi / m_recorder->DpiX();
    const int availW = viewport()->width() - 2 * TKPreviewPage::kMargin - 4;
    const int availH = viewport()->height() - 2 * TKPreviewPage::kMargin - 4;
    if (w100 > 0 && h100 > 0)
        SetZoom(int(std::min(availW * 100.0 / w100, availH * 100.0 / h100)));
}
