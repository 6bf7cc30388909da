// The browse window over 1,000,000 records of 30 columns, offscreen: a line
// down and a page down, each with its repaint; and the text canvas wrapping
// 100,000 texts of 60 characters into 30.
#include "BenchOffscreenMain.h"
#include "reportswin/Browsew.h"
#include "reportswin/RCanvas.h"

#include "../tests/reports/BrowseTestSource.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

// Feeds the browse window from memory and draws only cell text, with headers, number cells and
// font setup left empty, so the scroll timing is mostly the window's own work. BM_BrowseScroll
// moves the source and lets the event loop repaint the view; BM_WrapText needs no window and wraps
// text on a small image.
class TBenchSource : public TMemorySource<TBrowsew> {
public:
    using TMemorySource::TMemorySource;
    void BeginPage() override {}
    void DrawHeader(int, int, int, int) override {}
    void DrawNumberCell(TBrowseCellInfo&) override {}
    void DrawCell(TBrowseCellInfo& info, bool, uint8_t) override
    {
        Canvas().DrawText(QRect(QPoint(info.Left, info.Top), QPoint(info.Right, info.Bottom)), 0,
                          QString::fromLatin1(reinterpret_cast<const char*>(info.Content)));
    }
    void CreateFonts() override {}
    void LinesExtent(int, int, int) override {}
};

TRepLogFont BenchFont()
{
    TRepLogFont lf;
    lf.SetFace(QStringLiteral("DejaVu Sans"));
    lf.Height = -12;
    return lf;
}

void BM_BrowseScroll(benchmark::State& state)
{
    TBenchSource s(1000000, 30);
    s.SetScreenFont(BenchFont());
    TBrowseView view(s);
    view.resize(1200, 800);
    view.show();
    QApplication::processEvents();
    const int code = static_cast<int>(state.range(0));
    for (auto _ : state) {
        s.VScroll(code, 0);
        QApplication::processEvents();  // the strip the scroll uncovered, or all
        // Near the last record the position is moved with the clock stopped, since a scroll at the
        // very end would have nothing left to move.
        if (s.RowIds().back() >= 999990) {
            state.PauseTiming();
            s.VScroll(4, 0);
            state.ResumeTiming();
        }
    }
    state.SetLabel(code == 1 ? "line down" : "page down");
}
BENCHMARK(BM_BrowseScroll)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_WrapText(benchmark::State& state)
{
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    TRCanvas canvas(&image);
    canvas.SetDC(&painter);
    canvas.AddFont(0, BenchFont());
    // The font has to be created and selected before CharWidth() is asked, because the wrapping
    // width is 30 of its characters.
    canvas.CreateFonts();
    canvas.SelectFont(0);
    const int width = 30 * canvas.CharWidth();
    QStringList texts;
    // A hundred different texts, 56 or 57 characters long and so within the cut at 60; the timed
    // loop goes through them 1,000 times in a pass.
    for (int i = 0; i < 100; ++i)
        texts << QStringLiteral("Сумма %1 по статье расходов; итог за квартал номер %2 года").arg(i).arg(i % 4).left(60);
    QString out;
    for (auto _ : state) {
        int lines = 0;
        for (int i = 0; i < 100000; ++i)
            lines += canvas.WrapText(width, texts[i % 100], out, false);
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_WrapText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
