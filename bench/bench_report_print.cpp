// The printout of a built report of 200,000 lines of 30 columns on A4:
// counting its pages and fragments; 100 sheets to PDF against drawing the
// same sheets, recorded, straight onto the PDF printer; a page turn in the
// preview window. A print of 2,000 sheets of 100,000 lines to PDF, whole,
// and stopped with "Прервать" half way: the time from the stop to the end.
// The whole of that report, about 2,000 pages, printed to PDF against shown
// in the preview: the time to the end of the print against the time to the
// first page on the screen, and the peak memory each adds to the built and
// counted report (aims: the first page within a quarter of the print's
// time, the memory within 1.5 times the print's).
#include "BenchChild.h"
#include "BenchOffscreenMain.h"
#include "BenchReports.h"
#include "../tests/PdfReadBack.h"
#include "../tests/reportswin/PdfPrinters.h"
#include "BenchPdfPrinters.h"
#include "commonwin/PreviewPrinter.h"
#include "commonwin/ProgresControlForm.h"
#include "reports/XRInfo.h"
#include "reports/XReport.h"
#include "reportswin/ReportWindows.h"
#include "reportswin/XRBrowse.h"
#include "reportswin/XRPrintWindows.h"
#include "reportswin/XRPrintout.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPicture>
#include <QPushButton>
#include <QSpinBox>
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

// 100,000 lines of 8 columns: about 2,000 sheets of one fragment each.
struct TLongPrint {
    TPrintScope Scope;
    std::unique_ptr<TXReport> Report = PrintedReport(100000, 8);
    std::unique_ptr<TXRPrintoutXRepImpl> Printout;
    int32_t Pages = 0, Fragments = 0;
    int32_t Last = 0;
    TLongPrint(const std::function<void(TXReport&)>& onPageEnd = {})
    {
        Report->OnPageEnd = onPageEnd;  // the printout's report takes it
        Printout = std::make_unique<TXRPrintoutXRepImpl>(*Report);
        Printout->Prepare(Pages, Fragments);
        Last = std::min(Pages * Fragments, 2000) - 1;
    }
};

void BM_Print2000ToPdf(benchmark::State& state)
{
    TLongPrint p;
    for (auto _ : state)
        p.Printout->Print(nullptr, false, 0, p.Last);
    state.SetLabel(QStringLiteral("%1 sheets of %2 pages x %3 fragments, the progress window shown")
                       .arg(p.Last + 1)
                       .arg(p.Pages)
                       .arg(p.Fragments)
                       .toStdString());
}
BENCHMARK(BM_Print2000ToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

// "Прервать" pressed while sheet 1,000 is drawn; the time measured runs
// from the press to the print's return (the file dropped included).
void BM_StopPrintHalfWay(benchmark::State& state)
{
    int sheets = 0;
    int sheetsAtStop = 0;
    QElapsedTimer sinceStop;
    TLongPrint p([&](TXReport&) {
        if (++sheets != 1000)
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<TProgresControlForm*>(w); progress && progress->isVisible()) {
                progress->StopBtn->click();
                sheetsAtStop = sheets;
                sinceStop.start();
            }
    });
    for (auto _ : state) {
        sheets = 0;
        sinceStop.invalidate();
        p.Printout->Print(nullptr, false, 0, p.Last);
        state.SetIterationTime(sinceStop.isValid() ? double(sinceStop.nsecsElapsed()) / 1e9 : 0.0);
    }
    state.SetLabel(QStringLiteral("stopped at sheet %1 of %2, %3 drawn; no file left: %4")
                       .arg(sheetsAtStop)
                       .arg(p.Last + 1)
                       .arg(sheets)
                       .arg(QFile::exists(p.Scope.printers.File) ? QStringLiteral("no") : QStringLiteral("yes"))
                       .toStdString());
}
BENCHMARK(BM_StopPrintHalfWay)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// One run of the whole report in a process of its own.
struct TWholeRun {
    double Seconds = 0;          // the print to its end; the preview to its first page shown
    double LastPageSeconds = 0;  // the preview: from the first page to the last one shown
    double PeakMB = 0;
    int Sheets = 0;
};

TWholeRun PrintWhole(TLongPrint& p)
{
    return InChildProcess<TWholeRun>([&] {
        const TChildPeak peak;
        QElapsedTimer clock;
        clock.start();
        p.Printout->Print(nullptr, false, 0, p.Pages * p.Fragments - 1);
        TWholeRun run;
        run.Seconds = double(clock.nsecsElapsed()) / 1e9;
        run.PeakMB = peak.GrownMB();
        run.Sheets = PdfPages(p.Scope.printers.File);
        return run;
    });
}

// From the press of "Просмотр печати..." (the printout's preview run) to the
// first page painted in the window, then "В конец" to the last page painted.
TWholeRun PreviewWhole(TLongPrint& p)
{
    return InChildProcess<TWholeRun>([&] {
        const TChildPeak peak;
        TWholeRun run;
        QElapsedTimer clock;
        p.Printout->ShowPreview = [&](TXRPrintoutXRepImpl& printout) {
            TXRPreviewForm form(nullptr, printout.PreviewPrinter());
            form.Printout = &printout;
            form.resize(1200, 900);
            form.show();
            form.Preview->widget()->repaint();
            run.Seconds = double(clock.nsecsElapsed()) / 1e9;
            clock.restart();
            form.LastBtn->click();
            form.Preview->widget()->repaint();
            run.LastPageSeconds = double(clock.nsecsElapsed()) / 1e9;
            run.Sheets = form.UpDown1->value();
        };
        clock.start();
        p.Printout->Print(nullptr, true, 0, p.Pages * p.Fragments - 1);
        run.PeakMB = peak.GrownMB();
        return run;
    });
}

void BM_WholeReportPrintAgainstPreview(benchmark::State& state)
{
    TLongPrint p;
    TWholeRun print, preview;
    for (auto _ : state) {
        print = PrintWhole(p);
        preview = PreviewWhole(p);
    }
    state.counters["print_s"] = print.Seconds;
    state.counters["preview_first_s"] = preview.Seconds;
    state.counters["preview_last_s"] = preview.LastPageSeconds;
    state.counters["first_per_print"] = preview.Seconds / std::max(print.Seconds, 1e-9);
    state.counters["print_MB"] = print.PeakMB;
    state.counters["preview_MB"] = preview.PeakMB;
    state.counters["MB_per_print"] = preview.PeakMB / std::max(print.PeakMB, 1e-9);
    state.SetLabel(QStringLiteral("%1 pages x %2 fragments; %3 sheets printed, the preview's last page %4")
                       .arg(p.Pages)
                       .arg(p.Fragments)
                       .arg(print.Sheets)
                       .arg(preview.Sheets)
                       .toStdString());
}
BENCHMARK(BM_WholeReportPrintAgainstPreview)->Unit(benchmark::kMillisecond)->Iterations(1);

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
