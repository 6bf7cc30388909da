#include "printforms/PrintPages.h"

#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "printforms/WizPrinter.h"

#include <QPainter>
#include <QPicture>

#include <exception>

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

bool PrintPages(const TPageSource& source, TPrintInterpr* interpreter, TWizPrinter& setup)
{
    TWaitCursor wait;
    QPainter* canvas = nullptr;
    try {
        setup.BeginDoc();
        canvas = setup.Canvas();
        canvas->save();
        // Pages are pictures in printer pixels from the printable corner.
        const QPoint origin(setup.GetMargin(10) - setup.GetPhysicalOffset(0),
                            setup.GetMargin(8) - setup.GetPhysicalOffset(1));
        int page = -1;
        source(interpreter, setup, page, nullptr);
        page = 1;
        QPicture picture;
        source(interpreter, setup, page, &picture);
        for (;;) {
            DrawPagePicture(*canvas, origin, picture);
            const int asked = page + 1;
            int next = asked;
            QPicture following;
            source(interpreter, setup, next, &following);
            if (next != asked)
                break;
            setup.NewPage();
            picture = following;
            page = next;
        }
        canvas->restore();
        setup.EndDoc();
        return true;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        if (canvas && setup.Canvas())
            canvas->restore();
        setup.Abort();
        return false;
    }
}
