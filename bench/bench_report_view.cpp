// The report view offscreen over a built report of 200,000 lines of 30
// columns: a page down with its repaint (against bench_browse's in-memory
// source of the same width); opening the view; the heading of a 60-column,
// three-level template laid out; a chart of 10,000 records with 5 series
// made and drawn.
#include "BenchOffscreenMain.h"
#include "BenchReports.h"
#include "reports/ReportChart.h"
#include "reports/XRInfo.h"
#include "reports/XReport.h"
#include "reportswin/ChartWindows.h"
#include "reportswin/RCanvas.h"
#include "reportswin/XRBrowse.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChart>
#include <QImage>
#include <QPainter>

#include <memory>

namespace {

// Times the report view, the heading layout and the chart apart from each other. The two view
// benchmarks share one big report, while the chart ones build a small report of their own. The
// chart is measured in three cuts: data only, window only, and both with the drawing, so the
// drawing costs about the first less the other two.
constexpr int kColumns = 30;

TXReport& BigReport()
{
    // Built at the first call and kept for later ones. Both callers ask for it before their timed
    // loop, so the building is not measured. The report is not a copy: the record position one
    // benchmark leaves is what the next one finds.
    static std::unique_ptr<TXReport> report = BuiltReport(200000, kColumns);
    return *report;
}

void BM_ReportViewPageDown(benchmark::State& state)
{
    TXRBrowse browse(BigReport());
    // Cleared before the view exists, so its first resize already finds the flag off.
    browse.BrowseEngine().Flags &= ~efFitFirstResize;
    TBrowseView view(browse);
    view.resize(1200, 800);
    view.show();
    // Handles the first show and paint here, so the loop times page turns alone.
    QApplication::processEvents();
    for (auto _ : state) {
        browse.VScroll(3, 0);
        QApplication::processEvents();  // the whole window repainted
        // Steps back to position 0 while 1,000 records are still left, with the clock stopped, so
        // that each timed step has a full page to move to.
        if (browse.Report().RecordIndex() >= 199000) {
            state.PauseTiming();
            browse.VScroll(4, 0);
            state.ResumeTiming();
        }
    }
    state.SetLabel("page down, 200,000 x 30");
}
BENCHMARK(BM_ReportViewPageDown)->Unit(benchmark::kMillisecond);

void BM_ReportViewOpen(benchmark::State& state)
{
    TXReport& report = BigReport();
    for (auto _ : state) {
        // Browse and view are made and destroyed inside the loop: the time covers a whole opening
        // and closing, not the building of the report.
        TXRBrowse browse(report);
        browse.BrowseEngine().Flags &= ~efFitFirstResize;
        TBrowseView view(browse);
        view.resize(1200, 800);
        view.show();
        QApplication::processEvents();
        browse.KeyDown(Qt::Key_End, Qt::ControlModifier);
        // Qt queues repaints, so without this second call the jump to the end would be timed
        // without its painting.
        QApplication::processEvents();
    }
    state.SetLabel("open, paint, Ctrl+End");
}
BENCHMARK(BM_ReportViewOpen)->Unit(benchmark::kMillisecond);

void BM_HeaderLayout(benchmark::State& state)
{
    // 5 cells, each over 3, each over 4 columns.
    TXRInfo info;
    for (int a = 0; a < 5; ++a) {
        TXRHeaderItem* top = info.HeaderRoot()->AddSubItem();
        top->Name = top->Caption = QStringLiteral("Раздел %1 отчета по подразделениям").arg(a + 1);
        top->Wrap = true;
        for (int b = 0; b < 3; ++b) {
            TXRHeaderItem* mid = top->AddSubItem();
            mid->Name = mid->Caption = QStringLiteral("Подраздел %1.%2").arg(a + 1).arg(b + 1);
            for (int c = 0; c < 4; ++c) {
                TXRHeaderItem* leaf = mid->AddSubItem();
                leaf->Name = leaf->Caption = QStringLiteral("Сумма;за %1 месяц").arg(c + 1);
                // 12 goes to the high byte and 0 to the low one: 12 * 256 + 0 = 3072.
                leaf->GetColumn()->TextWidths[0] = uint16_t((12 << 8) | 0);
            }
        }
    }
    TXReport report;
    report.SetTemplate(info);
    // Nothing is drawn on it: the image only gives the painter and the canvas a device, so 10 x 10
    // is enough. It is declared before the painter because a paint device must outlive its
    // painter.
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    TRCanvas canvas(&image);
    canvas.SetDC(&painter);
    TRepLogFont lf;
    lf.SetFace(QStringLiteral("DejaVu Sans"));
    lf.Height = -12;
    for (int type : {0, 1, 6, 7})
        canvas.AddFont(type, lf);
    // Comes after the AddFont calls, so that all four types are known when the fonts are made.
    canvas.CreateFonts();
    THeaderCanvas header(canvas);
    uint32_t size = 0;
    for (auto _ : state)
        size = report.ReportHeader().Layout(header);
    benchmark::DoNotOptimize(size);
    // Layout packs two sizes into one number, the first in the low 16 bits and the second in the
    // high 16: 0x00300400 would read as 1024 x 48.
    state.SetLabel(QStringLiteral("60 columns, %1 x %2").arg(size & 0xFFFF).arg(size >> 16).toStdString());
}
BENCHMARK(BM_HeaderLayout)->Unit(benchmark::kMicrosecond);

void BM_Chart(benchmark::State& state)
{
    // Six columns have the indexes 0 to 5: 1 to 5 become the series and 0 is passed separately.
    const std::unique_ptr<TXReport> report = BuiltReport(10000, 6);
    QImage image(1200, 800, QImage::Format_RGB32);
    for (auto _ : state) {
        TReportChartRecords records(*report);
        const TChartData data = BuildOrdinaryChart(records, 0, {1, 2, 3, 4, 5}, {}, u',');
        TDiagram diagram(data);
        diagram.resize(1200, 800);
        QPainter painter(&image);
        // The diagram is never shown, so render is what makes it lay itself out. The painter,
        // declared after the diagram, ends before the diagram is destroyed.
        diagram.render(&painter);  // laid out and drawn once
    }
    state.SetLabel("10,000 records x 5 series, made and drawn");
}
BENCHMARK(BM_Chart)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ChartData(benchmark::State& state)
{
    const std::unique_ptr<TXReport> report = BuiltReport(10000, 6);
    for (auto _ : state) {
        // The records reader is made anew in each pass, as in BM_Chart, so the two times can be
        // compared.
        TReportChartRecords records(*report);
        const TChartData data = BuildOrdinaryChart(records, 0, {1, 2, 3, 4, 5}, {}, u',');
        benchmark::DoNotOptimize(data.Values.data());
    }
    state.SetLabel("10,000 records x 5 series, the data only");
}
BENCHMARK(BM_ChartData)->Unit(benchmark::kMillisecond);

void BM_ChartWindow(benchmark::State& state)
{
    const std::unique_ptr<TXReport> report = BuiltReport(10000, 6);
    TReportChartRecords records(*report);
    // Built once outside the loop, so only making and destroying the window is timed.
    const TChartData data = BuildOrdinaryChart(records, 0, {1, 2, 3, 4, 5}, {}, u',');
    for (auto _ : state) {
        TDiagram diagram(data);
        benchmark::DoNotOptimize(diagram.Chart());
    }
    state.SetLabel("10,000 records x 5 series, the window made");
}
BENCHMARK(BM_ChartWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
