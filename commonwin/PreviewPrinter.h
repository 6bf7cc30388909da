#pragma once
// The page recorder used in place of the printer (pages kept as pictures in
// printer pixels) and the preview surface that shows one recorded page.
#include <QList>
#include <QPoint>
#include <QPicture>
#include <QScrollArea>
#include <QSize>
#include <QSizeF>

#include <algorithm>

#include <memory>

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

    // 0 empty, 1 recording, 2 recorded.
    int State() const { return m_painter ? 1 : (m_pages.isEmpty() ? 0 : 2); }
    // Forgets the recorded pages.
    void Reset();

    // Null outside a document.
    QPainter* Canvas() const { return m_painter.get(); }
    void BeginDoc();
    void NewPage();
    void EndDoc();
    int PageCount() const { return int(m_pages.size()); }
    // 1-based.
    const QPicture& Page(int n) const;

private:
    void StartPage();
    void FinishPage();

    QSize m_pixels{4960, 7016};
    QSize m_physical;
    QPoint m_offset;
    QSizeF m_mm{210, 297};
    int m_dpiX = 600;
    int m_dpiY = 600;
    QList<QPicture> m_pages;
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
