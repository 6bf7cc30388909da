// The printout of a built report of 200,000 lines of 30 columns on A4:
// counting its pages and fragments; 100 sheets to PDF against drawing the
// same sheets, recorded, straight onto the PDF printer; a page turn in the
// preview window.
#include "BenchOffscreenMain.h"
#include "BenchReports.h"
#include "../tests/reportswin/PdfPrinters.h"
#include "BenchPdfPrinters.h"
#include "commonwin/PreviewPrinter.h"
#include "reports/XRInfo.h"
#include "reports/XReport.h"
#include "reportswin/ReportWindows.h"
#include "reportswin/XRBrowse.h"
#include "reportswin/XRPrintWindows.h"
#include "reportswin/XRPrintout.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

namespace {

constexpr int kColumns = 30;


std::unique_ptr<TXReport> PrintedReport(int lines, int columns)
{
    std::unique_ptr<TXReport> report = BuiltReport(lines, columns);
    report->Title = QStringLiteral("Отчет");
    report->GetPrtInfo().PrinterName = QStringLiteral("PDF");
    return report;
}

struct TPrintScope {
    TBenchNoRounding rounding;
    TServiceScope<IRoundingSwitch> roundingScope{&rounding};
    QTemporaryDir dir;
    TPdfPrinters printers;
    TServiceScope<IPrinterSystem> printerScope{&printers};
    TPrintScope()
    {
        printers.File = dir.filePath(QStringLiteral("bench.pdf"));
        SetAppPrinter(nullptr);
    }
};

void BM_CountPages(benchmark::State& state)
{
    TPrintScope scope;
    const std::unique_ptr<TXReport> report = PrintedReport(200000, kColumns);
    TXRPrintoutXRepImpl printout(*report);
    int32_t pages = 0, fragments = 0;
    for (auto _ : state)
        printout.Prepare(pages, fragments);
    state.SetLabel(QStringLiteral("200,000 x 30 on A4: %1 pages x %2 fragments").arg(pages).arg(fragments).toStdString());
}
BENCHMARK(BM_CountPages)->Unit(benchmark::kMillisecond)->Iterations(2);

// 100 sheets from a report counted once.
struct TPrinted {
    TPrintScope Scope;
    std::unique_ptr<TXReport> Report = PrintedReport(20000, kColumns);
    TXRPrintoutXRepImpl Printout{*Report};
    int32_t Pages = 0, Fragments = 0;
    TPrinted() { Printout.Prepare(Pages, Fragments); }
};

void BM_Print100ToPdf(benchmark::State& state)
{
    TPrinted p;
    for (auto _ : state)
        p.Printout.Print(nullptr, false, 0, 99);
    state.SetLabel("100 sheets through the printout");
}
BENCHMARK(BM_Print100ToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Recorded100ToPdf(benchmark::State& state)
{
    TPrinted p;
    // The same sheets recorded once, then played straight onto the printer.
    QList<QPicture> pages;
    p.Printout.ShowPreview = [&](TXRPrintoutXRepImpl& printout) {
        for (int n = 1; n <= printout.PreviewPrinter()->PageCount(); ++n)
            pages << printout.PreviewPrinter()->Page(n);
    };
    p.Printout.Print(nullptr, true, 0, 99);
    for (auto _ : state) {
        std::unique_ptr<QPrinter> printer = p.Printout.MakePrinter(p.Report->GetPrtInfo());
        QPainter painter(printer.get());
        for (int i = 0; i < pages.size(); ++i) {
            if (i > 0)
                printer->newPage();
            painter.drawPicture(0, 0, pages[i]);
        }
        painter.end();
    }
    state.SetLabel(QStringLiteral("%1 recorded sheets drawn straight").arg(pages.size()).toStdString());
}
BENCHMARK(BM_Recorded100ToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PreviewPageTurn(benchmark::State& state)
{
    TPrinted p;
    p.Printout.ShowPreview = [&](TXRPrintoutXRepImpl& printout) {
        TXRPreviewForm form(nullptr, printout.PreviewPrinter());
        form.resize(1200, 900);
        form.show();
        QApplication::processEvents();
        int turns = 0;
        for (auto _ : state) {
            (turns++ % 2 ? form.PrevBtn : form.NextBtn)->click();
            form.Preview->viewport()->repaint();
            form.Preview->widget()->repaint();
        }
    };
    p.Printout.Print(nullptr, true, 0, 20);
    state.SetLabel("next/previous sheet with its repaint, whole-page fit");
}
BENCHMARK(BM_PreviewPageTurn)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
