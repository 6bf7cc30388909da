#pragma once
// Printing every page of an internal print form through its page setup.
#include <functional>

class QPainter;
class QPicture;
class QPointF;
class QString;
class TPrintInterpr;
class TWizPrinter;

// The page builder: page -1 starts a printing run, 0 a preview run (no
// picture); n from 1 builds up to page n and gives its picture, the number
// lowered to the last page when the form ends before n.
using TPageSource = std::function<void(TPrintInterpr* interpreter, TWizPrinter& setup, int& page, QPicture* picture)>;

// True when the job ended normally; an error is shown and aborts the job.
bool PrintPages(const TPageSource& source, TPrintInterpr* interpreter, TWizPrinter& setup);
// Every page into a PDF file in the setup's paper and resolution; errors
// are raised.
void WritePagesToPdf(const TPageSource& source, TPrintInterpr* interpreter, TWizPrinter& setup, const QString& path);

// Draws a page picture kept in the canvas's pixels at a point. Qt plays a
// picture scaled by the device's resolution over the picture's own; that is
// undone so that a printer pixel stays one.
void DrawPagePicture(QPainter& canvas, const QPointF& at, const QPicture& picture);
