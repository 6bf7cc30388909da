#include "printforms/PrintPages.h"

#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "commonwin/PrintFileWhole.h"
#include "platform/Exception.h"
#include "printforms/PrintInterpr.h"
#include "printforms/WizPrinter.h"

#include <QPainter>
#include <QPrinter>
#include <QPicture>

#include <exception>
#include <vector>

void DrawPagePicture(QPainter& canvas, const QPointF& at, const QPicture& picture)
{
    canvas.save();
    canvas.translate(at);
    const QPaintDevice* device = canvas.device();
    if (device && device->logicalDpiX() > 0 && device->logicalDpiY() > 0)
        canvas.scale(double(picture.logicalDpiX()) / device->logicalDpiX(),
                     double(picture.logicalDpiY()) / device->logicalDpiY());
    canvas.drawPicture(0, 0, picture);
    canvas.restore();
}

namespace {

// Pages are pictures in printer pixels from the printable corner.
QPoint PageOrigin(const TWizPrinter& setup)
{
    return {setup.GetMargin(10) - setup.GetPhysicalOffset(0), setup.GetMargin(8) - setup.GetPhysicalOffset(1)};
}

// Every page drawn on the canvas, from the printable corner of the setup;
// kept, when given, receives the pages too.
void DrawAllPages(const TPageSource& source, TPrintInterpr* interpreter, TWizPrinter& setup, QPainter& canvas,
                  const std::function<void()>& newPage, std::vector<QPicture>* kept = nullptr)
{
    canvas.save();
    const QPoint origin = PageOrigin(setup);
    try {
        int page = -1;
        source(interpreter, setup, page, nullptr);
        page = 1;
        QPicture picture;
        source(interpreter, setup, page, &picture);
        for (;;) {
            DrawPagePicture(canvas, origin, picture);
            if (kept)
                kept->push_back(picture);
            const int asked = page + 1;
            int next = asked;
            QPicture following;
            source(interpreter, setup, next, &following);
            if (next != asked)
                break;
            newPage();
            picture = following;
            page = next;
        }
    } catch (...) {
        canvas.restore();
        throw;
    }
    canvas.restore();
}

}  // namespace

bool PrintPages(const TPageSource& source, TPrintInterpr* interpreter, TWizPrinter& setup)
{
    TWaitCursor wait;
    QPainter* canvas = nullptr;
    try {
        setup.BeginDoc(interpreter ? interpreter->Copies : 1);
        canvas = setup.Canvas();
        // Copies the printer does not make are the same pages again.
        const int again = setup.CopiesToDraw() - 1;
        std::vector<QPicture> pages;
        DrawAllPages(source, interpreter, setup, *canvas, [&setup] { setup.NewPage(); }, again > 0 ? &pages : nullptr);
        for (int copy = 0; copy < again; ++copy)
            for (const QPicture& page : pages) {
                setup.NewPage();
                DrawPagePicture(*canvas, PageOrigin(setup), page);
            }
        setup.EndDoc();
        return true;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        setup.Abort();
        return false;
    }
}

void WritePagesToPdf(const TPageSource& source, TPrintInterpr* interpreter, TWizPrinter& setup, const QString& path)
{
    QPrinter& device = setup.GetPrinterObject();
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(path);
    pdf.setResolution(device.resolution());
    pdf.setPageLayout(device.pageLayout());
    // The pages go to an unseen file that takes the name only when the
    // document is whole: a failed page or a full disk leaves the old file.
    TPrintFileWhole whole(pdf);
    QPainter canvas;
    if (!canvas.begin(&pdf))
        throw Exception(QStringLiteral("Ошибка записи файла ") + path);
    try {
        DrawAllPages(source, interpreter, setup, canvas, [&pdf] { pdf.newPage(); });
    } catch (...) {
        canvas.end();
        throw;
    }
    canvas.end();
    whole.Commit();
}
