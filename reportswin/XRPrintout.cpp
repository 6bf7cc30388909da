/*
 * Lays a report out sheet by sheet through one state machine, OutputPageIndex, which counting,
 * printing and the preview all drive. Prepare runs it silently and records rows and columns per
 * page index in m_layouts, with m_pages, m_fragments and m_titleSeparated; PrintRun and
 * DrawPreviewSheet replay those records and draw. A run starts in SetupPage and moves forward
 * only, since each step continues from the report's cursor and the m_state flags. PrintRun does
 * not count, so Prepare must come first; StartPreview counts when m_layouts is empty. Page indexes
 * leave out a separated title, so sheet numbers run m_titleSeparated ahead of them.
 */
#include "reportswin/XRPrintout.h"

#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "commonwin/PreviewPrinter.h"
#include "commonwin/PrintFileWhole.h"
#include "commonwin/Progress.h"
#include "reports/FRWrapper.h"
#include "reports/PrtInfo.h"
#include "reports/XRInfo.h"
#include "reportswin/XRBrowse.h"
#include "reportswin/XRPrintWindows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QFile>
#include <QPrinter>

#include <algorithm>
#include <new>

namespace {

// The page as the printer settings measured it, the same for counting, the
// preview and the printer: sheets counted are the sheets printed.
TPrinterMetrics SettingsMetrics(const TPrtInfo& s)
{
    TPrinterMetrics m;
    m.HorzRes = s.PrintableWidth;
    m.VertRes = s.PrintableHeight;
    m.HorzSize = s.PrintableWidthMm;
    m.VertSize = s.PrintableHeightMm;
    m.PhysicalWidth = s.PhysicalWidth;
    m.PhysicalHeight = s.PhysicalHeight;
    m.PhysicalOffsetX = s.PhysicalOffsetX;
    m.PhysicalOffsetY = s.PhysicalOffsetY;
    return m;
}

std::unique_ptr<QPrinter> SystemPrinter(const TPrtInfo& settings)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The printer the settings chose: their own, or the one that stood in.
    const QString name = settings.DeviceName.isEmpty() ? settings.PrinterName : settings.DeviceName;
    // With no printer system registered the QPrinter stays on its default device.
    if (IPrinterSystem* system = TService<IPrinterSystem>::Find())
        system->OpenDevice(name, *printer);
    printer->setPageOrientation(settings.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // A copy count of zero or less in the settings becomes one.
    printer->setCopyCount(std::max(settings.Copies, 1));
    // Puts the painter's origin at the corner of the printable area, which is the area
    // PrintableWidth and PrintableHeight measure.
    printer->setFullPage(false);
    return printer;
}

// The preview's sheets in the printer's pixels, as the settings measured them.
void SetPreviewPage(TPreviewPrinter& preview, const TPrtInfo& s)
{
    // Resolution from pixels and millimetres: 4800 pixels over 203 mm give 4800 * 25.4 / 203 =
    // 600.6, rounded to 601. A size of zero or less gives 0 instead of a division by zero.
    const auto dpi = [](int32_t pixels, int32_t mm) { return mm > 0 ? qRound(pixels * 25.4 / mm) : 0; };
    preview.SetPageMetrics(QSize(s.PrintableWidth, s.PrintableHeight), QSizeF(s.PrintableWidthMm, s.PrintableHeightMm),
                           dpi(s.PrintableWidth, s.PrintableWidthMm), dpi(s.PrintableHeight, s.PrintableHeightMm));
    preview.SetPhysicalPage(QSize(s.PhysicalWidth, s.PhysicalHeight), QPoint(s.PhysicalOffsetX, s.PhysicalOffsetY));
}

// 0.3 mm in device pixels; a printer that tells no size cannot be ruled
// (nor its cell margins divided out).
int32_t LineWidth(const TPrinterMetrics& m)
{
    // 4800 pixels over 203 mm give 4800 * 3 / 2030, a line of 7 pixels. MulDiv answers -1 for a
    // zero divisor, which the next test catches.
    const int32_t line = MulDiv(m.HorzRes, 3, 10 * int64_t(m.HorzSize));
    if (line == -1 || m.VertSize <= 0 || m.HorzRes <= 0 || m.VertRes <= 0)
        throw Exception(QStringLiteral("Не удалось вычислить толщину контурных линий"));
    return line;
}

const QString kTooLarge = QStringLiteral("\nВозможно отчет слишком большой.");

// Ends a document after an error that is told already: a file that cannot
// take its name then is left out, the first error stands.
template <class F>
void EndAfterError(F& endDocument)
{
    try {
        endDocument();
    } catch (const std::exception&) {
    }
}

}  // namespace

// ---- TXRPrintoutXRepImpl

TXRPrintoutXRepImpl::TXRPrintoutXRepImpl(TXReport& report)
    : TCustomXRPrintout(report.GetPrtInfo()), m_view(std::make_unique<TXRBrowse>(report)),
      m_report(&m_view->Report()), m_bandCanvas(m_view->Canvas())
{
    // m_report and m_bandCanvas are initialized from m_view, so m_view must stay declared before
    // them in the class.
    MakePrinter = SystemPrinter;
    // The form is modal: exec returns when the window closes, and only then does Print go on to
    // EndPreview. A replacement has to block in the same way, or the preview is ended while still
    // on show.
    ShowPreview = [](TXRPrintoutXRepImpl& printout) {
        TXRPreviewForm form(QApplication::activeWindow(), printout.PreviewPrinter());
        form.setWindowTitle(QStringLiteral("Отчет:  ") + printout.Report().Title);
        form.Printout = &printout;
        form.setWindowState(Qt::WindowMaximized);
        form.exec();
    };
}

TXRPrintoutXRepImpl::~TXRPrintoutXRepImpl()
{
    // The report would otherwise keep a pointer into this object. A canvas set by someone else
    // meanwhile is left alone. m_report is still valid here, because m_view is destroyed after
    // this body.
    if (m_report->Canvas == &m_bandCanvas)
        m_report->Canvas = nullptr;
}

void TXRPrintoutXRepImpl::SelectBandFont(int fontType)
{
    // Bands are drawn through the band canvas but measured and drawn with the view canvas's font,
    // so both are switched together.
    m_bandCanvas.FontType = fontType;
    m_view->Canvas().SelectFont(fontType);
}

void TXRPrintoutXRepImpl::SetupPage(QPainter& dc)
{
    // Keeps how the run works (counting, silent, preview) and clears where it stands (body, title,
    // footer, end). m_pages, m_fragments and m_titleSeparated are left alone too: a printing run
    // needs them from the count.
    m_state &= sCounting | sSilent | sPreview;
    m_footerDeferred = false;
    // -1 makes the next OutputPageIndex start from the report's first record, whatever index it is
    // given.
    m_lastIndex = -1;
    m_startColumn = m_nextStartColumn = 1;

    const TPrinterMetrics metrics = SettingsMetrics(m_settings);
    const int32_t line = LineWidth(metrics);
    m_view->SetLineWidths(line, line);
    m_report->ReportHeader().HLineWidth = line;
    m_report->ReportHeader().VLineWidth = line;
    m_view->ThickLine = line;
    // Half the thick line, but at least one pixel: 7 gives 3, and 1 gives 1 instead of vanishing.
    m_view->ThinLine = std::max(line / 2, 1);
    // A tenth of a millimetre in whole pixels: 4800 / (10 * 203) gives 2. LineWidth has already
    // refused sizes that would make these divisors zero.
    m_view->SetCellMargins(metrics.VertRes / (10 * metrics.VertSize), metrics.HorzRes / (10 * metrics.HorzSize));
    m_view->SetPrinterPage(dc, m_settings, metrics);
    m_report->Canvas = &m_bandCanvas;
    m_report->BandWidth = m_view->PageWidth;

    // Zero means no page-number line, and the layout then reserves no space for it.
    m_numberHeight = 0;
    if (!(m_report->Options & XROption(xoNoPageNumber))) {
        m_view->Canvas().SelectFont(pftPageTitle);
        m_numberHeight = m_view->Canvas().LineHeight();
    }
    // Bands need both handlers. Dropping the options here keeps the heights at zero, which the
    // layout takes as no band. The change is made in the report's own Options, so it outlasts this
    // run.
    if (!m_report->OnMeasureBand || !m_report->OnDrawBand)
        m_report->Options &= TXROptions(~(XROption(xoTitleBand) | XROption(xoFooterBand) |
                                          XROption(xoPageHeaderBand) | XROption(xoPageFooterBand)));
    // Clears the heights of an earlier run, so a band switched off since then takes no space.
    m_bands = {};
    struct {
        TXROption Option;
        TXRBandType Band;
        int Font;
        int32_t* Height;
    } const bands[] = {
        {xoTitleBand, 0, pftReportHeader, &m_bands.Title},
        {xoFooterBand, 1, pftReportFooter, &m_bands.ReportFooter},
        {xoPageHeaderBand, 2, pftPageTitle, &m_bands.PageHeader},
        {xoPageFooterBand, 3, pftPageFooter, &m_bands.PageFooter},
    };
    for (const auto& b : bands) {
        if (!(m_report->Options & XROption(b.Option)))
            continue;
        // The font is selected before OnMeasureBand, because the handler's height depends on it;
        // DrawSheet selects the same font before drawing.
        SelectBandFont(b.Font);
        int height = 0;
        m_report->OnMeasureBand(*m_report, b.Band, height);
        *b.Height = std::max(height, 0);
    }
    // Takes the page footer's strip off the height once, so rows and the report footer are fitted
    // above it. A height of 6800 with a gap of 20 and a footer of 200 leaves 6580.
    if (m_report->Options & XROption(xoPageFooterBand))
        m_view->PageHeight = std::max(m_view->PageHeight - m_view->Gap - m_bands.PageFooter, 0);
}

void TXRPrintoutXRepImpl::OutputPageIndex(int32_t index, int32_t& rows, int32_t& columns)
{
    TXRBrowse& view = *m_view;
    TXReport& report = *m_report;
    const int32_t gap = view.Gap;
    const bool counting = Has(sCounting);
    // Where a page's content starts: under the page-number line and a gap, or at 0 without that
    // line.
    const auto top = [&] { return m_numberHeight > 0 ? m_numberHeight + gap : 0; };
    const auto layOut = [&] {
        Set(sBody, true);
        view.BeginPage();
        view.SetPrintArea(m_y);
        report.GetBookmark(m_pageStart);
        // While counting, -1 leaves the number of rows to LayoutPage, and Prepare records the
        // result. Other runs pass the recorded number, so they break pages at the same rows.
        if (counting)
            rows = -1;
        // The flag is true from the second page of rows on. With a separated title the first such
        // page has m_page 2, and 2 - 1 - 1 is still 0.
        m_y += view.LayoutPage(rows, m_page - m_titleSeparated - 1 > 0);
    };
    // Moves the state on only for a new index; the same index again repeats the same page and
    // columns. A new index takes one of three ways: start of the run, next fragment of the same
    // rows, or next page of rows. So a report two pages long and two fragments wide goes page 1
    // left, page 1 right, page 2 left, page 2 right.
    if (index != m_lastIndex) {
        if (m_lastIndex < 0) {
            report.First();
            m_page = m_titleSeparated + 1;
            m_fragment = 1;
            if (counting)
                m_pages = m_fragments = 1;
            m_y = top();
            const bool titleFirst = m_bands.Title > 0 && m_titleSeparated == 0 &&
                                    (report.Options & XROption(xoTitleBeforeHeader));
            bool headerPlaced = false;
            if (m_bands.PageHeader > 0 && !titleFirst) {
                m_y += m_bands.PageHeader + gap;
                headerPlaced = true;
            }
            if (m_bands.Title > 0 && m_titleSeparated == 0) {
                const int32_t t = m_y + m_bands.Title + gap;
                // With a page height of 6600 the limit is 4400, so a title of 4500 gets its own
                // sheet. This is decided only while counting; later runs find m_titleSeparated set
                // and skip the block, which keeps their indexes in step with the recorded layouts.
                if (counting && t > (view.PageHeight / 3) * 2) {
                    // Too tall to share a page with rows: a page of its own.
                    m_titleSeparated = 1;
                    // Sheet 1 now belongs to the title, so the first rows are on page 2.
                    m_page = 2;
                    if (m_bands.PageHeader > 0 && !headerPlaced)
                        m_y += m_bands.PageHeader + gap;
                } else {
                    Set(sTitle, true);
                    m_y = t;
                }
            }
            layOut();
            m_startColumn = 1;
        } else if (m_nextStartColumn > 1) {
            ++m_fragment;
            if (counting)
                m_fragments = std::max(m_fragments, m_fragment);
            // The title and the report footer belong to a page's first fragment only. The rows and
            // m_y stay as laid out, and only the start column moves right.
            Set(sTitle | sFooter, false);
            m_startColumn = m_nextStartColumn;
        } else {
            ++m_page;
            m_fragment = 1;
            if (counting)
                m_pages = m_page;
            m_y = top();
            if (m_bands.PageHeader > 0)
                m_y += m_bands.PageHeader + gap;
            m_startColumn = 1;
            // The cursor stands on the last row of the previous page, so one step reaches the
            // first row of this one.
            if (!report.IsLastRecord() && !report.IsEmpty()) {
                report.MoveBy(1);
                view.SavePosition();
                // The second page of rows (after the title's own sheet
                // too): no title, and the headings as the mode asks.
                if (m_page == m_titleSeparated + 2) {
                    Set(sTitle, false);
                    view.BeginPage();
                    // Without the title the rows may start higher than on the first page. Later
                    // pages start at the same m_y, so the area is not set again for them.
                    view.SetPrintArea(m_y);
                    Set(sBody, true);
                }
                report.GetBookmark(m_pageStart);
                if (counting)
                    rows = -1;
                m_y += view.LayoutPage(rows, m_page - m_titleSeparated - 1 > 0);
                Set(sBody, true);
            } else {
                // No rows are left, so this sheet exists only for a report footer that did not go
                // on the page before.
                Set(sBody | sTitle, false);
            }
        }
        // Decided on the first fragment, when the page's rows are known; the fragments to its
        // right keep the sEnd set here.
        if (m_fragment == 1 && (report.IsLastRecord() || report.IsEmpty())) {
            if (m_bands.ReportFooter <= 0) {
                Set(sEnd, true);
            } else if (counting) {
                // With a height of 6580, m_y at 6300, a gap of 20 and a footer of 300, the sum is
                // 6620, so the footer moves to the next sheet.
                if (m_footerDeferred || (!(report.Options & XROption(xoFooterSeparatePage)) &&
                                         m_y + gap + m_bands.ReportFooter <= view.PageHeight)) {
                    Set(sFooter | sEnd, true);
                }
                // The next page then takes the footer without asking whether it fits. Otherwise a
                // footer taller than the page, or one that wants its own page, would never set
                // sEnd and counting would not end.
                m_footerDeferred = true;
            } else if (m_page == m_pages) {
                // Outside counting the footer goes on the last page the count found, so there is
                // no second decision that could differ.
                Set(sFooter | sEnd, true);
            }
        }
        m_lastIndex = index;
    }

    if (Has(sBody)) {
        // An answer above 1 means columns are left over, and the next index becomes another
        // fragment of this page.
        m_nextStartColumn = view.PrintColumns(m_startColumn, Has(sSilent), columns);
        if (!Has(sSilent)) {
            // Set before the handlers run, so they can read the number of the page they are called
            // for.
            SetPageNumberText(m_page, m_fragment);
            if (m_fragment == 1 && report.OnPageBegin)
                report.OnPageBegin(report);
            if (report.OnFrgmBegin)
                report.OnFrgmBegin(report);
            if (report.OnRecordPrinted)
                RecordsPrinted();
        }
    } else {
        // A sheet without rows has no further fragments; a leftover column here would keep HasMore
        // true.
        m_nextStartColumn = 1;
    }
    if (!Has(sSilent))
        DrawSheet();
    m_pages = std::max(m_pages, m_page);
}

void TXRPrintoutXRepImpl::RecordsPrinted()
{
    // Goes back to the page's first row and reports each row up to the current one. The cursor
    // must end where it began, because the next page is reached by moving one row on from it.
    TXReport& report = *m_report;
    TXRBookmark here;
    report.GetBookmark(here);
    report.GotoBookmark(m_pageStart);
    for (;;) {
        report.ReadRecord();
        report.OnRecordPrinted(report);
        if (report.IsAtBookmark(here) || report.MoveBy(1) == 0)
            break;
    }
    report.GotoBookmark(here);
}

void TXRPrintoutXRepImpl::DrawSheet()
{
    TXRBrowse& view = *m_view;
    TXReport& report = *m_report;
    TXRSheetPosition sheet;
    sheet.Page = m_page;
    sheet.Pages = m_pages;
    sheet.TitleHere = Has(sTitle);
    sheet.FooterHere = Has(sFooter);
    sheet.Used = m_y;
    const TXRSheetPlacement place =
        PlaceSheetBands(m_bands, report.Options, m_numberHeight, view.Gap, view.PageHeight, sheet);
    // Without a printed number line the text is still set, for band handlers that read
    // PageNumberText.
    if (place.PageNumberTop >= 0)
        PrintPageNumber(m_page, m_fragment);
    else
        SetPageNumberText(m_page, m_fragment);
    const auto draw = [&](TXRBandType band, int font, int32_t top) {
        SelectBandFont(font);
        report.OnDrawBand(report, band, view.PageX, view.PageY + top);
    };
    if (place.PageHeaderTop >= 0)
        draw(2, pftPageTitle, place.PageHeaderTop);
    if (place.TitleTop >= 0)
        draw(0, pftReportHeader, place.TitleTop);
    if (place.ReportFooterTop >= 0)
        draw(1, pftReportFooter, place.ReportFooterTop);
    if (place.PageFooterTop >= 0) {
        QPainter* dc = view.Canvas().GetDC();
        const int32_t top = view.PageY + place.PageFooterTop;
        // The footer is clipped to its strip, so a handler that draws too much cannot run over the
        // rows. Restoring the painter keeps the clip off whatever is drawn next.
        dc->save();
        dc->setClipRect(QRect(view.PageX, top, view.PageWidth, m_bands.PageFooter), Qt::IntersectClip);
        draw(3, pftPageFooter, place.PageFooterTop);
        dc->restore();
    }
    if (m_fragment == 1 && report.OnPageEnd)
        report.OnPageEnd(report);
    if (report.OnFrgmEnd)
        report.OnFrgmEnd(report);
}

void TXRPrintoutXRepImpl::SetPageNumberText(int32_t page, int32_t fragment)
{
    m_report->PageNumber = page;
    m_report->FragmentNumber = fragment;
    m_report->PageNumberText = XRPageNumberText(page, fragment, m_pages, m_fragments);
}

void TXRPrintoutXRepImpl::PrintPageNumber(int32_t page, int32_t fragment)
{
    SetPageNumberText(page, fragment);
    TXRBrowse& view = *m_view;
    view.Canvas().SelectFont(pftPageTitle);
    view.Canvas().DrawText(QRect(view.PageX, view.PageY, view.PageWidth, m_numberHeight), rtCenter,
                           m_report->PageNumberText, -1);
}

bool TXRPrintoutXRepImpl::HasMore() const
{
    // sEnd is set on the first fragment of the last page, so the run goes on while columns are
    // left. It is false after SetupPage, so even an empty report gives one sheet.
    return !(Has(sEnd) && m_nextStartColumn <= 1);
}

void TXRPrintoutXRepImpl::Finish()
{
    // Every run ends here, failed ones included: counting leaves state 3, printing 4 and the
    // preview 5, and all return to 2.
    m_view->EndPrinting();
    m_report->SetState(2);
}

void TXRPrintoutXRepImpl::PrepareSettings(bool lines)
{
    try {
        m_settings.Prepare();
        // Called only for its exception; the width is dropped. Prepare passes false because its
        // SetupPage makes the same check under its own handler.
        if (lines)
            LineWidth(SettingsMetrics(m_settings));
    } catch (...) {
        Finish();
        throw;
    }
}

TPreviewPrinter& TXRPrintoutXRepImpl::MeasuredPreviewPrinter()
{
    if (!m_previewPrinter)
        m_previewPrinter = std::make_unique<TPreviewPrinter>();
    // Measured anew on each call, since the settings may have changed since the recorder was made.
    SetPreviewPage(*m_previewPrinter, m_settings);
    return *m_previewPrinter;
}

void TXRPrintoutXRepImpl::Prepare(int32_t& pages, int32_t& fragments)
{
    // Counting moves the cursor and layout state the preview shares, so its run cannot be
    // continued.
    m_previewNext = -1;
    m_report->SetState(3);
    m_view->KeepGroups = m_settings.KeepGroups;
    PrepareSettings(false);
    // Counted on the preview's page: nothing reaches a printer.
    MeasuredPreviewPrinter().BeginDoc();
    m_settings.SetPreviewFlag();
    Set(sPreview, true);
    try {
        SetupPage(*m_previewPrinter->Canvas());
    } catch (...) {
        Set(sPreview, false);
        m_previewPrinter->Reset();
        Finish();
        throw;
    }
    Set(sPreview, false);
    // Has to follow SetupPage, which measures the title, and precede the loop, where
    // OutputPageIndex may still raise it to 1 for a tall title.
    m_titleSeparated = m_bands.Title > 0 && (m_report->Options & XROption(xoTitleSeparated)) ? 1 : 0;
    m_layouts.Clear();
    Set(sCounting | sSilent, true);
    try {
        for (int32_t i = 0; HasMore(); ++i) {
            int32_t rows = 0;
            int32_t columns = 0;
            OutputPageIndex(i, rows, columns);
            m_layouts.Set(i, rows, columns);
        }
    } catch (...) {
        Set(sCounting | sSilent, false);
        m_previewPrinter->Reset();
        Finish();
        throw;
    }
    m_previewPrinter->Reset();
    Set(sCounting | sSilent, false);
    Finish();
    // The callers' values are written only when the count succeeds.
    pages = m_pages;
    fragments = m_fragments;
    m_report->FragmentNumber = m_fragments;
}

int32_t TXRPrintoutXRepImpl::PageToIndex(int32_t page, int32_t fragment)
{
    // Relies on the last Prepare; before a count both m_titleSeparated and m_fragments are 0.
    return XRPageToIndex(page, fragment, m_titleSeparated, m_fragments);
}

void TXRPrintoutXRepImpl::Print(QWidget* owner, bool preview, int32_t first, int32_t last)
{
    m_cancelled = false;
    // The range is inclusive and 0-based, so 3 to 7 is five sheets. An empty one does nothing,
    // with m_cancelled already cleared.
    if (last - first + 1 <= 0)
        return;
    if (!preview) {
        PrintRun(owner, first, last);
        return;
    }
    {
        // The hourglass while the preview is made ready, put back however it ends.
        const TWaitCursor cursor;
        StartPreview(first, last);
    }
    QString message;
    try {
        if (ShowPreview)
            ShowPreview(*this);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what()) + kTooLarge;
    } catch (...) {
        message = QStringLiteral("Неизвестная ошибка.") + kTooLarge;
    }
    // Reached whether the window closed or threw. The message waits until the report is out of its
    // preview state.
    EndPreview();
    if (!message.isEmpty())
        ShowMessageBox(message, QStringLiteral("Ошибка предпросмотра"), MB_ICONHAND);
}

void TXRPrintoutXRepImpl::OutputLaidOut(int32_t index)
{
    // Copies, because OutputPageIndex takes references; the recorded layouts stay as counted.
    int32_t rows = m_layouts.Rows(index);
    int32_t columns = m_layouts.Columns(index);
    OutputPageIndex(index, rows, columns);
}

int32_t TXRPrintoutXRepImpl::SkipSilently(int32_t index, int32_t end)
{
    // Passes through the same steps as drawing, so page, column and cursor end up as if the sheets
    // had been printed. From 0 to 3 it lays out indexes 0, 1 and 2 and answers 3.
    Set(sSilent, true);
    for (; index < end && HasMore(); ++index)
        OutputLaidOut(index);
    Set(sSilent, false);
    return index;
}

void TXRPrintoutXRepImpl::DrawSeparatedTitle()
{
    // Leaves m_lastIndex alone, so the next OutputPageIndex still starts the rows from the first
    // record.
    TXRBrowse& view = *m_view;
    int32_t y0 = view.PageY;
    if (m_numberHeight > 0) {
        PrintPageNumber(1, 1);
        y0 += m_numberHeight + view.Gap;
    } else {
        SetPageNumberText(1, 1);
    }
    SelectBandFont(pftReportHeader);
    m_report->OnDrawBand(*m_report, 0, view.PageX, y0);
}

void TXRPrintoutXRepImpl::StartPreview(int32_t first, int32_t last)
{
    TXReport& report = *m_report;
    report.SetState(5);
    PrepareSettings(true);  // refused before anything is drawn
    if (m_layouts.Count() == 0) {
        // The sheets are those counting finds.
        int32_t pages = 0, fragments = 0;
        Prepare(pages, fragments);
        // Prepare ended through Finish, which put the report in state 2.
        report.SetState(5);
    }
    TPreviewPrinter& recorder = MeasuredPreviewPrinter();
    m_previewFirst = first;
    m_previewTitle = first == 0 && m_titleSeparated > 0;
    m_previewNext = -1;
    // With a separated title, 9 page indexes and a range of 2 to 20, 1 + 9 - 2 gives 8 sheets. A
    // range starting past the end gives 0. Print has refused empty ranges, so the upper bound is
    // at least 1.
    const int32_t sheets = std::clamp(m_titleSeparated + m_layouts.Count() - first, 0, last - first + 1);
    recorder.SetPageSource(sheets, [this](int page, QPainter& dc) { DrawPreviewSheet(page - 1, dc); });
    if (report.OnStartPrinting)
        report.OnStartPrinting(report);
}

void TXRPrintoutXRepImpl::RestartPreview(QPainter& dc)
{
    // Set again because a print started from the preview leaves the report in state 2.
    m_report->SetState(5);
    m_settings.SetPreviewFlag();
    Set(sPreview, true);
    SetupPage(dc);
    m_previewNext = 0;
}

void TXRPrintoutXRepImpl::DrawPreviewSheet(int32_t sheet, QPainter& dc)
{
    // Far from the sheet drawn last the rows before it are laid out again.
    const TWaitCursor cursor;
    try {
        const int32_t sheetIndex = m_previewFirst + sheet;
        if (m_previewTitle && sheetIndex == 0) {
            RestartPreview(dc);
            DrawSeparatedTitle();
            return;
        }
        // With a range from 2 and a separated title, sheet 3 is index 2 + 3 - 1 = 4. If
        // m_previewNext is 2, indexes 2 and 3 are laid out silently and 4 is drawn. Asking for 4
        // once more restarts from 0, since m_previewNext is then 5.
        const int32_t index = sheetIndex - m_titleSeparated;
        if (m_previewNext < 0 || index < m_previewNext)
            RestartPreview(dc);
        else
            m_view->SetPreviewContext(dc, m_settings);
        m_previewNext = SkipSilently(m_previewNext, index);
        if (m_previewNext != index || !HasMore())
            return;  // past the end the count found: a blank sheet
        OutputLaidOut(index);
        ++m_previewNext;
    } catch (const std::bad_alloc&) {
        // A failed sheet leaves the run partway, so the next one starts again. The silent flag is
        // cleared because an exception inside SkipSilently leaves it set, and later sheets would
        // not be drawn.
        m_previewNext = -1;
        Set(sSilent, false);
        ShowMessageBox(QStringLiteral("Недостаточно памяти") + kTooLarge, QStringLiteral("Ошибка печати"), MB_ICONHAND);
    } catch (const std::exception& e) {
        m_previewNext = -1;
        Set(sSilent, false);
        ShowMessageBox(QString::fromUtf8(e.what()), QStringLiteral("Ошибка печати"), MB_ICONHAND);
    }
}

void TXRPrintoutXRepImpl::EndPreview()
{
    // StartPreview has made the recorder by now, so it is not null.
    m_previewPrinter->Reset();
    m_previewNext = -1;
    Set(sPreview | sSilent, false);
    Finish();
    if (m_report->OnStopPrinting)
        m_report->OnStopPrinting(*m_report);
}

void TXRPrintoutXRepImpl::PrintRun(QWidget* owner, int32_t first, int32_t last)
{
    TXReport& report = *m_report;
    // The preview's run, if one is shown, starts again after this one.
    m_previewNext = -1;
    Set(sPreview, false);
    // The order of these four matters: they are destroyed in reverse, so the painter ends before
    // the file and the printer it draws on are gone.
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<TPrintFileWhole> printFile;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<TProgressDialog> progress;
    report.SetState(4);
    PrepareSettings(true);  // refused before the printer is touched
    try {
        printer = MakePrinter(m_settings);
        printer->setDocName(report.Title);
        // A PDF file asks for its name; copies and range are the caller's.
        if (!AskPrintDestination(owner, *printer)) {
            m_cancelled = true;
            Finish();
            return;
        }
        // A PDF file is written whole or not at all.
        printFile = std::make_unique<TPrintFileWhole>(*printer);
    } catch (...) {
        Finish();
        throw;
    }
    progress = std::make_unique<TProgressDialog>(owner);
    progress->SetCaption(QStringLiteral("Печать документа"));
    progress->SetMin(1);
    progress->SetMax(last - first + 1);
    progress->SetText(QStringLiteral("Отчет:  ") + report.Title);
    progress->SetShown(true);
    painter = std::make_unique<QPainter>();
    // A document that does not start leaves no file behind.
    if (!printer->isValid() || !painter->begin(printer.get())) {
        // The painter goes before the file, and the progress window before the message box.
        // OnStartPrinting has not been called, so OnStopPrinting is not either.
        painter.reset();
        printFile.reset();
        progress.reset();
        ShowMessageBox(QStringLiteral("Не удалось начать печать документа"), QStringLiteral("Ошибка печати"),
                       MB_ICONHAND);
        Finish();
        return;
    }
    QPainter* dc = painter.get();

    const int32_t n = last - first + 1;
    bool stopped = false;
    // The document ended: a PDF file of the sheets done takes its name
    // (not after a stop, which leaves nothing).
    const auto endDocument = [&] {
        // The painter has to end first, as that is what finishes the PDF that Commit then names.
        if (painter && painter->isActive())
            painter->end();
        if (printFile && !stopped) {
            // Moved out before Commit, so if Commit throws, the second call through EndAfterError
            // finds no file and does not try again.
            const std::unique_ptr<TPrintFileWhole> file = std::move(printFile);
            file->Commit();
        }
    };
    try {
        SetupPage(*dc);
        // Turns the first sheet into a page index: first 4 with a separated title skips indexes 0
        // to 2 and starts at 3. First 0 would give -1, hence the lower bound.
        int32_t i = SkipSilently(0, std::max(0, first - m_titleSeparated));
        if (report.OnStartPrinting)
            report.OnStartPrinting(report);
        bool firstSheet = true;
        if (first == 0 && m_titleSeparated > 0) {
            DrawSeparatedTitle();
            firstSheet = false;
        }
        // j counts sheets of the range and i page indexes. A title already drawn used up j = 0, so
        // a range of 0 to 4 then prints indexes 0 to 3.
        for (int32_t j = firstSheet ? 0 : m_titleSeparated; j < n && HasMore(); ++j) {
            progress->SetPosition(j + 1);
            // Asked before each sheet, so a sheet under way is finished first. The stopped flag
            // keeps endDocument from committing the file.
            if (progress->IsStopped()) {
                printer->abort();
                stopped = true;
                break;
            }
            // The painter's begin has opened the first page and SetupPage has set up the view;
            // only later sheets need both again.
            if (!firstSheet) {
                printer->newPage();
                m_view->SetPreviewContext(*dc, m_settings);
            }
            OutputLaidOut(i);
            ++i;
            firstSheet = false;
        }
        endDocument();
    } catch (const std::bad_alloc&) {
        EndAfterError(endDocument);
        ShowMessageBox(QStringLiteral("Недостаточно памяти") + kTooLarge, QStringLiteral("Ошибка печати"), MB_ICONHAND);
    } catch (const std::exception& e) {
        EndAfterError(endDocument);
        ShowMessageBox(QString::fromUtf8(e.what()), QStringLiteral("Ошибка печати"), MB_ICONHAND);
    }
    // An exception inside SkipSilently would otherwise leave the flag set for the next run.
    Set(sSilent, false);
    Finish();
    if (report.OnStopPrinting)
        report.OnStopPrinting(report);
}

// ---- TXRPrintout

namespace {

std::unique_ptr<TCustomXRPrintout> MakeImpl(TXReport& report)
{
    // Chosen once, at construction: a later change of TemplateKind does not switch an existing
    // printout.
    if (report.Template().TemplateKind == 3)
        return FRWrapper().CreatePrintout(report);
    return std::make_unique<TXRPrintoutXRepImpl>(report);
}

}  // namespace

TXRPrintout::TXRPrintout(TXReport& report) : TCustomXRPrintout(report.GetPrtInfo()), m_impl(MakeImpl(report)) {}
