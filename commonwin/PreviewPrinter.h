#pragma once
// The page recorder used in place of the printer (pages kept as pictures in
// printer pixels) and the preview surface that shows one recorded page.
#include <QList>
#include <QPoint>
#include <QPicture>
#include <QScrollArea>
#include <QSize>
#include <QSizeF>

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

// A scroll box showing one page of a recorder at a zoom in per cent of the
// page's real size.
class TKPreview : public QScrollArea {
    Q_OBJECT
public:
    TKPreview(QWidget* owner, TPreviewPrinter* recorder);

    void SetPreviewPage(int n);
    int GetPreviewPage() const { return m_page; }
    void SetZoom(int percent);
    int Zoom() const { return m_zoom; }
    void FitToWidth();
    void FitWholePage();

signals:
    void clicked();

private:
    friend class TKPreviewPage;
    double Scale() const;
    void Relayout();

    TPreviewPrinter* m_recorder;
    TKPreviewPage* m_surface;
    int m_page = 1;
    int m_zoom = 100;
};
