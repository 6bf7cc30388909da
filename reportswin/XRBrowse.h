#pragma once
// The view of a built report in the browse engine: its visible columns are
// the main layout, each total line a layout whose cells span columns, each
// record a row of wrapped cells with rules, fonts and alignment; the heading
// tree is laid out and painted above the columns. The same object serves the
// window, the printed page and the preview.
#include "common/Service.h"
#include "reports/CellFlags.h"
#include "reports/XRHeader.h"
#include "reports/XReport.h"
#include "reportswin/Browsew.h"

#include <QBrush>
#include <QImage>

#include <memory>
#include <vector>

class QWidget;

// The heading's canvas: the report text canvas, measured and drawn on.
class THeaderCanvas : public IHeaderPainter {
public:
    explicit THeaderCanvas(TRCanvas& canvas) : m_canvas(canvas) {}
    bool PrinterMode() const override { return m_canvas.PrinterMode(); }
    void SelectFont(int fontType) override { m_canvas.SelectFont(fontType); }
    int CharWidth() override { return m_canvas.CharWidth(); }
    int WrapText(int width, const QString& text, QString& out, bool keepLongWords) override
    {
        return m_canvas.WrapText(width, text, out, keepLongWords);
    }
    int MeasureText(const QString& text, int flags, int* width, int* height) override
    {
        return m_canvas.MeasureText(text, flags, width, height);
    }
    QRect ClipRect() override { return m_canvas.GetClipRect(); }
    void DrawTextClipped(const QRect& rect, int flags, const QString& text, int lines, const QRect& clip) override;
    void Rule(int x, int y, int width, int height) override;
    void FillBackground(const QRect& rect) override;
    void RaisedFrame(int left, int top, int right, int bottom) override;
    void SetButtonFaceBackground(bool on) override;
    void RestrictTo(const QRect& rect) override;

private:
    TRCanvas& m_canvas;
    bool m_buttonFace = false;
    QBrush m_savedBackground;
    bool m_restricted = false;
};

// The search window "Поиск": starts from the last text and answers false
// when cancelled; wholeReport when "весь отчет" is chosen.
class IReportFindRequest : public IHook<bool, QWidget* /*owner*/, QString& /*text*/, bool& /*wholeReport*/> {
public:
    static QString ServiceName() { return QStringLiteral("Окно поиска в отчете"); }
};

class TXRBrowse : public TBrowsew {
public:
    TXRBrowse(TXReport& report, QPaintDevice* surface = nullptr);
    ~TXRBrowse() override;

    // The view's own report over the records of the one given.
    TXReport& Report() { return *m_report; }

    void SetShowHeadings(bool on);
    void SetShowNumbers(bool on);
    bool GetShowHeadings() const { return m_headings; }
    bool GetShowNumbers() const { return m_numbers; }
    // Asks for the text with ask, else searches again; answers whether found.
    bool Find(QWidget* owner, bool ask);
    const QString& SearchText() const { return m_searchText; }
    int32_t ThinLine = 1;
    int32_t ThickLine = 2;

    // The data source's operations.
    TLineLayout* GetRowLayout(uint8_t& merged, uint8_t& noLines, uint8_t& headerAbove, uint8_t& rowByte) override;
    const void* GetRowKey() override;
    const void* GetCellText(TBrowseCellInfo& info) override;
    int GetHeaderHeight() override;
    int GetNumbersHeight() override;
    int GetColumnWidth(TBrowseCellInfo& info) override;
    int GetRowHeight(TBrowseCellInfo& info) override;
    void BeginPage() override;
    void DrawHeader(int xOffset, int top, int firstColumn, int repeatedWidth) override;
    void DrawNumberCell(TBrowseCellInfo& info) override;
    void DrawCell(TBrowseCellInfo& info, bool specialLine, uint8_t rowByte) override;
    bool Step(int n) override;
    void MarkSelected() override;
    void GotoSelected() override;
    bool IsSelected() override;
    void LoadRecord() override;
    bool IsEmpty() override;
    void RefreshRecord() override;
    void SavePosition() override;
    void RestorePosition() override;
    void GoFirst() override;
    void GoLast() override;
    int32_t GetScrollPosition(int pageRows, int cursorRow) override;
    bool ScrollTo(int pageRows, int position) override;
    void CreateFonts() override;
    void SetWindow(QWidget* window) override;
    void ColumnPlaced(TBrowseCellInfo& info) override;
    void LinesExtent(int xOffset, int left, int right) override;
    bool StartsPage() override;
    bool StartsGroup() override;

private:
    TCellFlags RecordFlags() const;
    bool Printing() { return Canvas().PrinterMode(); }
    int FontTypeOf(bool totalLine, const TCellFlags& flags, bool emptyTotalText);
    // Column heading mode of the settings after a switch.
    void FollowHeadingMode();

    // Texts are measured between paintings on a picture of the screen's resolution.
    QImage m_measure{1, 1, QImage::Format_ARGB32_Premultiplied};
    std::unique_ptr<TXReport> m_report;
    THeaderCanvas m_headerCanvas;
    bool m_headings = true;
    bool m_numbers = true;
    bool m_headerLines = true;
    bool m_horizontalLines = false;
    // No page laid out since the last attach; after it, heading mode 2
    // lays out the pages without their headings.
    bool m_firstPage = true;
    bool m_pageHeadings = true;
    TXRBookmark m_saved;
    TXRBookmark m_selected;
    std::vector<uint8_t> m_cell;
    int32_t m_rowHeight = 0;
    uint16_t m_recordFlags = 0;
    uint8_t m_key[8] = {};
    QString m_searchText;
    uint32_t m_headerSize = 0;
    bool m_headerLaidOut = false;
};
