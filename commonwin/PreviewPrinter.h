#pragma once
// The page recorder used in place of the printer (pages kept as pictures in
// printer pixels) and the preview surface that shows one recorded page. A
// long printout need not record every page before the first is shown: it
// tells how many there are and draws each when it is looked at.
#include <QList>
#include <QPoint>
#include <QPicture>
#include <QScrollArea>
#include <QSize>
#include <QSizeF>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

class QPainter;

class TPreviewPrinter {
public:
    TPreviewPrinter() = default;
    ~TPreviewPrinter();
    TPreviewPrinter(const TPreviewPrinter&) = delete;
    TPreviewPrinter& operator=(const TPreviewPrinter&) = delete;

    // The page as the printer has it: printable pixels, millimetres and
    // resolution, so that recorded pages match the printout.
    void SetPageMetrics(QSize pixels, QSizeF millimetres, int dpiX, int dpiY);
    QSize PagePixels() const { return m_pixels; }
    QSizeF PageMillimetres() const { return m_mm; }
    int DpiX() const { return m_dpiX; }
    int DpiY() const { return m_dpiY; }
    // The whole sheet in printer pixels and where the printable area starts
    // on it; without them the sheet is the printable area.
    void SetPhysicalPage(QSize pixels, QPoint offset);
    QSize PhysicalPixels() const { return m_physical.isEmpty() ? m_pixels : m_physical; }
    QPoint PhysicalOffset() const { return m_physical.isEmpty() ? QPoint() : m_offset; }

    // In screen pixels at ppi pixels per inch; a page that cannot be
    // measured raises.
    int LeftMargin(int ppi) const;
    int TopMargin(int ppi) const;
    int PrintableWidth(int ppi) const;
    int PrintableHeight(int ppi) const;
    int PageWidth(int ppi) const;
    int PageHeight(int ppi) const;

    // 0 empty, 1 recording, 2 recorded (or drawn on demand).
    int State() const { return m_painter ? 1 : (m_pages.isEmpty() && !m_draw ? 0 : 2); }
    // Forgets the recorded pages, and the pages drawn on demand.
    void Reset();

    // Null outside a document.
    QPainter* Canvas() const { return m_painter.get(); }
    void BeginDoc();
    void NewPage();
    void EndDoc();
    // Pages drawn on demand in place of recorded ones: count pages, page n
    // (1-based) drawn by draw on a fresh canvas when it is first asked for;
    // the last few drawn are kept, so that paging back and forth and
    // repainting draw nothing again.
    using TDrawPage = std::function<void(int, QPainter&)>;
    void SetPageSource(int count, TDrawPage draw);
    int PageCount() const { return m_draw ? m_count : int(m_pages.size()); }
    // 1-based; an empty picture outside the pages.
    QPicture Page(int n);

private:
    void StartPage();
    void FinishPage();
    static constexpr size_t kKeptPages = 4;

    QSize m_pixels{4960, 7016};
    QSize m_physical;
    QPoint m_offset;
    QSizeF m_mm{210, 297};
    int m_dpiX = 600;
    int m_dpiY = 600;
    QList<QPicture> m_pages;
    int m_count = 0;
    TDrawPage m_draw;
    // The pages drawn on demand, the latest last.
    std::deque<std::pair<int, QPicture>> m_drawn;
    std::unique_ptr<QPicture> m_current;
    std::unique_ptr<QPainter> m_painter;
};

class TKPreviewPage;

// A scroll box showing one page of a recorder as a white sheet with a
// shadow and the recorded printable area on it, at a zoom in per cent of
// the sheet's real size or fitted to the visible area; the fit is kept on
// every resize.
class TKPreview : public QScrollArea {
    Q_OBJECT
public:
    TKPreview(QWidget* owner, TPreviewPrinter* recorder);

    enum TMode { WholePage = 0, PageWidth = 1, PageHeight = 2, FixedZoom = 3, LayingOut = 4 };

    void SetPreviewPage(int n);
    int GetPreviewPage() const { return m_page; }
    // Each answers the zoom it comes to.
    int ZoomTo(int percent);
    int FitPage();
    int FitWidth();
    int FitHeight();
    int Zoom() const { return m_zoom; }
    int Mode() const { return m_mode; }
    // Where the sheet stands in the page panel.
    QRect SheetRect() const;
    QSize PanelSize() const;

    // The names the text preview uses.
    void SetZoom(int percent) { ZoomTo(std::max(1, percent)); }
    void FitToWidth() { FitWidth(); }
    void FitWholePage() { FitPage(); }

signals:
    void clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TKPreviewPage;
    void Relayout();
    void SetPanel(int width, int height);
    int Ppi() const;
    QSize Visible() const;

    static constexpr int kShadow = 3;
    static constexpr int kMargin = 20;
    TPreviewPrinter* m_recorder;
    TKPreviewPage* m_surface;
    int m_page = 1;
    int m_zoom = 100;
    int m_mode = FixedZoom;
    int m_offsetX = kMargin;
    int m_offsetY = kMargin;
};
