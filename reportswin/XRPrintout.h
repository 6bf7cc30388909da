#pragma once
// The printout of a built report: counts its pages and horizontal
// fragments, places the title, the footers, the page header and the
// page-number line around the rows the report view lays out, and prints a
// range of sheets to the printer or shows them in the preview. Counting,
// printing and the preview draw through the same view on the same canvas.
// The preview draws a sheet only when it is looked at: the count says how
// many there are, and a long report shows its first page at once.
#include "reports/XRPrintPlan.h"
#include "reportswin/BandCanvas.h"

#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class TPreviewPrinter;
class TXRBrowse;

class TXRPrintoutXRepImpl : public TCustomXRPrintout {
public:
    explicit TXRPrintoutXRepImpl(TXReport& report);
    ~TXRPrintoutXRepImpl() override;

    void Prepare(int32_t& pages, int32_t& fragments) override;
    int32_t PageToIndex(int32_t page, int32_t fragment) override;
    void Print(QWidget* owner, bool preview, int32_t first, int32_t last) override;

    TXRBrowse& View() { return *m_view; }
    TXReport& Report() { return *m_report; }
    // Created on the first preview or count; while the preview is shown its
    // pages are drawn when they are asked for.
    TPreviewPrinter* PreviewPrinter() const { return m_previewPrinter.get(); }
    const TXRPageLayouts& PageLayouts() const { return m_layouts; }
    int32_t TitleSeparated() const { return m_titleSeparated; }

    // The printer's device for a print run; the system's printer by default.
    std::function<std::unique_ptr<QPrinter>(const TPrtInfo&)> MakePrinter;
    // Shows the recorded pages; the preview window by default.
    std::function<void(TXRPrintoutXRepImpl&)> ShowPreview;
    // The last print was cancelled when its destination was asked.
    bool PrintCancelled() const override { return m_cancelled; }

private:
    enum TState : uint32_t {
        sBody = 1, sTitle = 2, sFooter = 4, sEnd = 8, sCounting = 16, sSilent = 32, sPreview = 64,
    };
    bool Has(uint32_t s) const { return (m_state & s) != 0; }
    void Set(uint32_t s, bool on) { m_state = on ? (m_state | s) : (m_state & ~s); }

    void SetupPage(QPainter& dc);
    void OutputPageIndex(int32_t index, int32_t& rows, int32_t& columns);
    void DrawSheet();
    void SetPageNumberText(int32_t page, int32_t fragment);
    void PrintPageNumber(int32_t page, int32_t fragment);
    void SelectBandFont(int fontType);
    void RecordsPrinted();
    bool HasMore() const;
    void Finish();
    // The settings measured for a run, with the width of the rules when
    // lines; a refusal ends the run and passes on.
    void PrepareSettings(bool lines);
    // The preview's recorder, made when missing, its page as the settings say.
    TPreviewPrinter& MeasuredPreviewPrinter();
    // The sheet of a page index with the rows and columns counting found.
    void OutputLaidOut(int32_t index);
    // Lays out the page indexes from index up to before end without drawing;
    // answers the index reached (less at the report's end).
    int32_t SkipSilently(int32_t index, int32_t end);
    // The title on a sheet of its own.
    void DrawSeparatedTitle();
    void PrintRun(QWidget* owner, int32_t first, int32_t last);
    void StartPreview(int32_t first, int32_t last);
    // Sheet n (0-based) of the preview range drawn on dc: on from the sheet
    // drawn last, or laid out again from the start for a sheet before it.
    void DrawPreviewSheet(int32_t sheet, QPainter& dc);
    void RestartPreview(QPainter& dc);
    void EndPreview();

    std::unique_ptr<TXRBrowse> m_view;
    TXReport* m_report;
    std::unique_ptr<TPreviewPrinter> m_previewPrinter;
    TRBandCanvas m_bandCanvas;
    uint32_t m_state = 0;
    int32_t m_lastIndex = -1;
    int32_t m_page = 0;
    int32_t m_fragment = 0;
    int32_t m_numberHeight = 0;
    int32_t m_startColumn = 1;
    int32_t m_nextStartColumn = 1;
    TXRBookmark m_pageStart;
    TXRBandHeights m_bands;
    int32_t m_y = 0;
    int32_t m_titleSeparated = 0;
    int32_t m_pages = 0;
    int32_t m_fragments = 0;
    bool m_footerDeferred = false;
    bool m_cancelled = false;
    TXRPageLayouts m_layouts;
    // The preview range's first sheet index; whether its first sheet is the
    // separated title; the next page index its run lays out (-1: the run
    // starts again, as after a count or a print from the preview).
    int32_t m_previewFirst = 0;
    bool m_previewTitle = false;
    int32_t m_previewNext = -1;
};

// What callers make: the report engine's own printout, or the engine
// bridge's for an engine template.
class TXRPrintout : public TCustomXRPrintout {
public:
    explicit TXRPrintout(TXReport& report);
    void Prepare(int32_t& pages, int32_t& fragments) override { m_impl->Prepare(pages, fragments); }
    int32_t PageToIndex(int32_t page, int32_t fragment) override { return m_impl->PageToIndex(page, fragment); }
    void Print(QWidget* owner, bool preview, int32_t first, int32_t last) override
    {
        m_impl->Print(owner, preview, first, last);
    }
    bool PrintCancelled() const override { return m_impl->PrintCancelled(); }
    TCustomXRPrintout& Impl() { return *m_impl; }

private:
    std::unique_ptr<TCustomXRPrintout> m_impl;
};
