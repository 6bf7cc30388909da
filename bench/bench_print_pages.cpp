// Printing an internal form: PrintPages of 200 full text pages to PDF
// (aim: within 1.3 times drawing the same pictures on a PDF printer
// directly), and the preview moving to another page or zoom (aim: under
// 30 ms each).
#include "BenchOffscreenMain.h"
#include "BenchPdfPrinters.h"
#include "common/NumUtils.h"
#include "printforms/MFPreview.h"
#include "printforms/PrintPages.h"
#include "printforms/WizPrinter.h"
#include "reports/PrtInfo.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QTemporaryDir>

#include <memory>

namespace {

// 200 pages of 60 text lines, built once.
const QList<QPicture>& Pages()
{
    // A function-local static: the lambda runs on the first call and the list lasts for the
    // process. The two printing benchmarks call Pages() ahead of their loops, so drawing these
    // 12,000 lines is not timed.
    static const QList<QPicture> pages = [] {
        QList<QPicture> list;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(50);
        for (int n = 1; n <= 200; ++n) {
            QPicture picture;
            QPainter p(&picture);
            p.setFont(font);
            for (int line = 0; line < 60; ++line)
                p.drawText(0, 60 + line * 100,
                           QStringLiteral("Страница %1, строка %2: наименование товара, количество, цена и сумма").arg(n).arg(line));
            // A QPicture is complete once its painter has ended, so this must come before the
            // picture is copied into the list.
            p.end();
            list.append(picture);
        }
        return list;
    }();
    return pages;
}

// Page source for both PrintPages and TMFPreview. A number below 1 leaves page and picture
// untouched. A number past the end is pulled back, so a caller asking for 201 finds 200 in page
// and can tell that there are no more. The picture may be null when just the number is wanted.
// Pages count from 1, the list from 0.
void Source(TPrintInterpr*, TWizPrinter&, int& page, QPicture* picture)
{
    if (page < 1)
        return;
    page = std::min(page, int(Pages().size()));
    if (picture)
        *picture = Pages()[page - 1];
}

// Each service scope stands below the object it is given; members are destroyed in reverse, so the
// scope ends while its object still exists.
struct TBenchScope {
    TBenchNoRounding rounding;
    TServiceScope<IRoundingSwitch> roundingScope{&rounding};
    QTemporaryDir dir;
    TBenchPdfPrinters printers;
    TServiceScope<IPrinterSystem> printerScope{&printers};
    TBenchScope()
    {
        printers.File = dir.filePath(QStringLiteral("bench.pdf"));
        SetAppPrinter(nullptr);
    }
};

void BM_PrintPages200(benchmark::State& state)
{
    TBenchScope scope;
    Pages();
    for (auto _ : state) {
        TWizPrinter setup(QStringLiteral("Счет"));
        setup.LoadPapers(true);
        if (!PrintPages(&Source, nullptr, setup))
            state.SkipWithError("printing failed");
    }
}
BENCHMARK(BM_PrintPages200)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void BM_DirectPdf200(benchmark::State& state)
{
    TBenchScope scope;
    Pages();
    // Opening the device and ending the painter, which finishes the document, are both inside the
    // timed pass, as a whole print job has them too.
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        scope.printers.OpenDevice(QString(), printer);
        QPainter p(&printer);
        for (qsizetype i = 0; i < Pages().size(); ++i) {
            // A printer starts on its first page, so calling newPage for picture 0 would leave a
            // blank sheet in front.
            if (i > 0)
                printer.newPage();
            DrawPagePicture(p, QPointF(472, 354), Pages()[i]);
        }
        p.end();
    }
}
BENCHMARK(BM_DirectPdf200)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

// The preview of the 200 pages, shown.
struct TPreviewOnScreen {
    TBenchScope Scope;
    TWizPrinter Setup{QStringLiteral("Счет")};
    // Held by pointer because it is built after LoadPapers has run on Setup. As the last member it
    // is destroyed first, before the setup and services it was made with.
    std::unique_ptr<TMFPreview> Preview;
    TPreviewOnScreen()
    {
        Setup.LoadPapers(true);
        Preview = std::make_unique<TMFPreview>(&Source, nullptr, Setup);
        Preview->resize(1200, 900);
        Preview->show();
        // Handles the pending show and paint events now, so that they do not fall into the first
        // timed pass.
        QApplication::processEvents();
    }
};

void BM_PreviewNextPage(benchmark::State& state)
{
    TPreviewOnScreen shown;
    TMFPreview& preview = *shown.Preview;
    for (auto _ : state) {
        // Goes round the pages: 1 leads to 2, and 200 leads to 200 % 200 + 1 = 1.
        preview.GoToPage(preview.GetPage() % 200 + 1);
        // repaint paints at once; update would queue the painting, and it would escape the
        // measurement.
        preview.PaintBox->repaint();
    }
}
BENCHMARK(BM_PreviewNextPage)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(3);

void BM_PreviewZoom(benchmark::State& state)
{
    TPreviewOnScreen shown;
    TMFPreview& preview = *shown.Preview;
    double zoom = 75;
    for (auto _ : state) {
        // The first pass sets 200, the next 75 and so on, so from the second pass onwards each
        // call is a real change of zoom.
        zoom = zoom == 75 ? 200 : 75;
        preview.SetZoom(zoom);
        preview.PaintBox->repaint();
    }
}
BENCHMARK(BM_PreviewZoom)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
