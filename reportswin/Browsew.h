#pragma once
// The browse window object: owns the engine and the text canvas, defines the
// columns and line layouts, forwards a window's events and the printout's
// page requests to the engine, and paints frames, rules and the highlight.
// A data source derives from it. TBrowseView is the thin scroll-area widget
// that shows it.
#include "reports/BrowseEngine.h"
#include "reports/PrtInfo.h"
#include "reportswin/RCanvas.h"

#include <QAbstractScrollArea>
#include <QBrush>
#include <QColor>
#include <QFont>

#include <memory>

class TBrowsew;
class QPrinter;

// The engine with the window's side: repaints, scroll bars, painting.
class TBrowseWinEngine : public TBrowseEngine {
public:
    TBrowseWinEngine(TBrowsew& owner, int32_t keySize, int32_t userDataSize);

    void PaintAll();
    void PaintRow(int row, int lastCell);
    void PaintCurrentCellNow(int row, int mode);
    void PaintHorizontalLines(int lastColumn);
    // The cell's rectangle in the window (left, top, right, bottom inclusive).
    QRect CellRect(int row, const TBrowseColumn& cell) const;

    QWidget* Window = nullptr;

    void InvalidateAll() override;
    void InvalidateFrom(int y) override;
    void ScrollContent(int dy) override;
    void PaintCurrentCell(int row, int mode) override;
    void SetVScrollBar(bool enabled, int maximum, int page, int position) override;
    void SetHScrollBar(int maximum, int page, int position) override;
    bool FitWindow(int width, int height) override;

private:
    friend class TBrowsew;
    void PaintHeader(int y);
    void PaintCell(int row, const TBrowseColumn& cell, int x, int lineBits, bool noText, bool selected);
    void PaintCellRightOf(int32_t covered, int row, const TBrowseColumn& cell, int x, int lineBits, bool noText,
                          bool selected);
    // The repeated columns stand at the left: on screen when scrolled, in
    // print on the fragments after the first.
    bool RepeatedShown() const;
    // Where the main columns show from: the repeated columns' end, or
    // anywhere when they are not shown.
    int32_t RepeatedEdge() const;
    TBrowsew& m_browse;
    // Taken once a paint, not once a cell.
    QColor m_windowColour = Qt::white;
    QColor m_highlightColour = Qt::darkBlue;
    // The window filled the painted area with its colour before this paint.
    bool m_backgroundFilled = false;
    const QBrush m_ruleBrush{Qt::lightGray};
};

// Device measures of a printer page in the printer's pixels (and millimetres).
struct TPrinterMetrics {
    int32_t HorzRes = 0, VertRes = 0, HorzSize = 0, VertSize = 0;
    int32_t PhysicalWidth = 0, PhysicalHeight = 0, PhysicalOffsetX = 0, PhysicalOffsetY = 0;
    static TPrinterMetrics Of(QPaintDevice& device);
};

class TBrowsew : public TBrowseSource {
public:
    TBrowsew(int32_t keySize, int32_t userDataSize, QPaintDevice* surface = nullptr);
    ~TBrowsew() override;

    TBrowseEngine& BrowseEngine() { return *m_engine; }
    TBrowseWinEngine& Engine() { return *m_engine; }
    TRCanvas& Canvas() { return m_canvas; }
    void DestroyEngine();

    TLineLayout* NewLineLayout();
    // userData: user-data-size bytes copied, or none.
    TBrowseColumn* AddColumn(TLineLayout* layout, int32_t contentSize, const void* userData, int32_t firstColumn = 0,
                             int32_t lastColumn = 0, bool repeated = false);
    void SetCellMargins(int vertical, int horizontal);
    int GetCellMargins() const;
    void SetLineWidths(int horizontal, int vertical);
    int GetLineWidths() const;
    void SetScreenFont(const TRepLogFont& logFont);
    void ChooseScreenFont();
    void Relayout();

    // The base attaches the window; a source may add its own.
    void SetWindow(QWidget* window) override;

    // Window events.
    void Resize(int width, int height);
    // backgroundFilled: the painted area already stands in the window colour.
    void Paint(QPainter& painter, bool backgroundFilled = false);
    bool KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void Click(int x, int y);
    void Activate();
    void HScroll(int code, int position);
    void VScroll(int code, int position);
    void SetFocused(bool focused);
    bool DispatchKey(TKeyActionRec& rec);

    void Refresh();
    void RefreshRow();
    void GotoRecord(int column);
    int GetCurrentColumn() const;
    // The user data of the cell covering the column in the current row.
    int GetCellData(int column, void* buffer, int length);

    // Printing.
    void SetPrinterPage(QPainter& dc, const TPrtInfo& settings);
    void SetPrinterPage(QPainter& dc, const TPrtInfo& settings, const TPrinterMetrics& metrics);
    void SetPrintArea(int heightAbove);
    int LayoutPage(int& rows, bool headerFlag);
    int PrintColumns(int firstColumn, bool measureOnly, int& count);
    void SetPreviewContext(QPainter& dc, const TPrtInfo& settings);
    void EndPrinting() {}

    QWidget* Window = nullptr;
    int32_t NextFragmentColumn = 1;
    int32_t PageWidth = 0, PageHeight = 0, PageX = 0, PageY = 0;
    int32_t Gap = 0;
    QFont ScreenFont;
    bool KeepGroups = false;

private:
    friend class TBrowseWinEngine;
    TRCanvas m_canvas;
    std::unique_ptr<TBrowseWinEngine> m_engine;
    // The main columns of the fragment being printed.
    int m_fragmentFirst = 0;
    int m_fragmentLast = -1;
    bool m_repeatedShown = false;
};

// The window of a browse: sizes, paints, keys, clicks, scroll bars and focus
// go to its browse object.
class TBrowseView : public QAbstractScrollArea {
public:
    explicit TBrowseView(TBrowsew& browse, QWidget* parent = nullptr);
    TBrowsew& Browse() { return m_browse; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }  // Tab moves the column

private:
    TBrowsew& m_browse;
};
