#pragma once
// The plain arithmetic of a report printout: page indexes of (page,
// fragment), the page-number line's text, the layouts counting found per
// page index, where the bands of a sheet stand, and the range a user asks
// to print checked against the counted pages.
#include "reports/XReport.h"

#include <QString>

#include <cstdint>
#include <vector>

// Sheets count from 0 in printing order; a title on a page of its own is
// sheet 0 (titleSeparated 1).
int32_t XRPageToIndex(int32_t page, int32_t fragment, int32_t titleSeparated, int32_t fragments);

// "стр. 2 / 4", or with fragments "стр. 2-3 / (4-3)".
QString XRPageNumberText(int32_t page, int32_t fragment, int32_t pages, int32_t fragments);

// Rows of the page in the high 16 bits, columns of the fragment in the low.
class TXRPageLayouts {
public:
    void Clear() { m_items.clear(); }
    // The list grows with empty entries up to the index.
    void Set(int32_t index, int32_t rows, int32_t columns);
    bool Has(int32_t index) const { return index >= 0 && size_t(index) < m_items.size(); }
    int32_t Rows(int32_t index) const { return Has(index) ? int32_t(m_items[size_t(index)] >> 16) : 0; }
    int32_t Columns(int32_t index) const { return Has(index) ? int32_t(m_items[size_t(index)] & 0xFFFF) : 0; }
    int32_t Count() const { return int32_t(m_items.size()); }

private:
    std::vector<uint32_t> m_items;
};

// The four bands by their heights (0: off) and the report's options.
struct TXRBandHeights {
    int32_t Title = 0;
    int32_t ReportFooter = 0;
    int32_t PageHeader = 0;
    int32_t PageFooter = 0;
};

// Where the parts of one sheet are drawn, from the page's top (page y).
// A negative top: the part is not on the sheet.
struct TXRSheetPlacement {
    int32_t PageNumberTop = -1;
    int32_t PageHeaderTop = -1;
    int32_t TitleTop = -1;
    int32_t ReportFooterTop = -1;
    int32_t PageFooterTop = -1;
};

struct TXRSheetPosition {
    int32_t Page = 1;
    int32_t Pages = 1;
    bool TitleHere = false;
    bool FooterHere = false;
    // Height used above the free space: page-number line, bands, rows.
    int32_t Used = 0;
};

// The page-number line's height (0: none), the view's gap and page height.
TXRSheetPlacement PlaceSheetBands(const TXRBandHeights& bands, TXROptions options, int32_t numberHeight,
                                  int32_t gap, int32_t pageHeight, const TXRSheetPosition& sheet);

// What a user typed in the print range, forced into the counted pages and
// fragments; false when it runs backwards.
struct TXRPrintRange {
    int32_t PageFrom = 1, FragmentFrom = 1, PageTo = 1, FragmentTo = 1;
    bool Clamp(int32_t pages, int32_t fragments);
};

class QWidget;

// A printout of a built report: counts it, turns (page, fragment) into page
// indexes and prints a range of them to the printer or into the preview.
// The report engine's own lives with the windows; an engine template's
// comes from the engine bridge.
class TCustomXRPrintout {
public:
    explicit TCustomXRPrintout(TPrtInfo& settings) : m_settings(settings) {}
    virtual ~TCustomXRPrintout() = default;
    TCustomXRPrintout(const TCustomXRPrintout&) = delete;
    TCustomXRPrintout& operator=(const TCustomXRPrintout&) = delete;

    virtual void Prepare(int32_t& pages, int32_t& fragments) = 0;
    virtual int32_t PageToIndex(int32_t page, int32_t fragment) = 0;
    virtual void Print(QWidget* owner, bool preview, int32_t first, int32_t last) = 0;
    // The user cancelled the last print before anything was printed.
    virtual bool PrintCancelled() const { return false; }
    TPrtInfo& Settings() const { return m_settings; }

protected:
    TPrtInfo& m_settings;
};
