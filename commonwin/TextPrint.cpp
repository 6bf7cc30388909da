/*
 * Prints lines of text by way of a preview. The public functions gather lines, font and selection
 * and hand them to PrintJob, which shows the print dialog, fills a TEditPrn and opens its preview.
 * PrintLines draws to the preview or the printer through the same BeginDoc, GetCanvas, NewPage and
 * EndDoc steps, with positions taken from the printer in both cases, so the pages break alike.
 */
#include "commonwin/TextPrint.h"

#include "commonwin/EdPrnPrew.h"
#include "common/MessageBox.h"
#include "commonwin/PreviewPrinter.h"
#include "commonwin/PrintFileWhole.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextEdit>

#include <cmath>
#include <cstdlib>

namespace {

bool DefaultPrintDialog(QPrintDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

// A registered presenter takes the place of the modal dialog.
IPrintDialogPresenter& PrintPresenter()
{
    if (IPrintDialogPresenter* presenter = TService<IPrintDialogPresenter>::Find())
        return *presenter;
    return ModalPrintDialog();
}

// Multiplies in floating point, so a large product does not overflow, and rounds to nearest. The
// divisor must not be zero; LeftMargin and LineTop check the page size first.
int MulDiv(qint64 a, qint64 b, qint64 c)
{
    return int(std::llround(double(a) * double(b) / double(c)));
}

// One job from the dialog to the preview; the selected text stands for the
// selection range.
void PrintJob(const QStringList& lines, const QString& title, const QFont* font, const QString& selectedText)
{
    try {
        TEditPrn job;
        // The constructor offers the selection range; without selected text it is taken away.
        if (selectedText.isEmpty())
            job.PrintDialog->setOption(QAbstractPrintDialog::PrintSelection, false);
        const QString def = QPrinterInfo::defaultPrinterName();
        if (!def.isEmpty())
            job.Printer->setPrinterName(def);
        job.PrintDialog->setPrintRange(QAbstractPrintDialog::AllPages);
        if (!PrintPresenter().Call(*job.PrintDialog))
            return;
        if (font)
            job.SetFont(*font);
        if (job.PrintDialog->printRange() == QAbstractPrintDialog::Selection && !selectedText.isEmpty()) {
            QString sel = selectedText;
            sel.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            // Qt's selectedText separates paragraphs with U+2029 instead of a line feed.
            sel.replace(QChar(0x2029), QLatin1Char('\n'));
            job.Lines = sel.split(QLatin1Char('\n'));
        } else {
            job.Lines = lines;
        }
        job.Title = title;
        job.Preview();
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
}

} // namespace

IPrintDialogPresenter& ModalPrintDialog()
{
    static TFunctionHook<IPrintDialogPresenter> dialog(DefaultPrintDialog);
    return dialog;
}

TEditPrn::TEditPrn()
    : Font(QStringLiteral("Arial"), 8),
      PreviewPrinter(std::make_unique<TPreviewPrinter>()),
      Printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    Font.setStyleHint(QFont::SansSerif);
    PrintDialog = std::make_unique<QPrintDialog>(Printer.get());
    PrintDialog->setOptions(QAbstractPrintDialog::PrintSelection | QAbstractPrintDialog::PrintToFile
                            | QAbstractPrintDialog::PrintShowPageSize);
}

TEditPrn::~TEditPrn()
{
    // Painting must end while the printer still exists; the dialog, which works on the same
    // printer, goes next.
    if (m_printerPainter)
        m_printerPainter->end();
    PrintDialog.reset();
    Lines.clear();
}

void TEditPrn::SetFont(const QFont& font)
{
    Font = font;
}

int TEditPrn::FontPoints() const
{
    // A font set in pixels reports a point size of -1, so it is converted at 96 dots per inch: 16
    // pixels make 12 points.
    int size = std::abs(Font.pointSize());
    if (Font.pointSize() <= 0 && Font.pixelSize() > 0)
        size = int(std::lround(Font.pixelSize() * 72.0 / 96.0));
    return size > 0 ? size : 8;
}

// Counts in 1/720 mm, where a point is 254 units. A line takes the font height plus 1.5 mm, and 4
// mm of the page stay free. For 297 mm and 8 points: (213840 - 2880) / 3112 gives 67 lines. The
// result is at least 1, so it can be divided by.
int TEditPrn::LinesPerPage() const
{
    const qint64 heightMm = Printer->heightMM();
    const qint64 n = (heightMm * 720 - 20 * 144) / (qint64(FontPoints()) * 254 + 15 * 72);
    return int(std::max<qint64>(1, n));
}

int TEditPrn::LeftMargin() const
{
    const int widthMm = Printer->widthMM();
    if (widthMm <= 0 || Printer->width() <= 0)
        throw Exception(QStringLiteral("Не удалось вычислить отступ слева"));
    // A margin of 2 mm in device pixels: 20 for a page 210 mm and 2100 pixels wide.
    return MulDiv(20, Printer->width(), qint64(widthMm) * 10);
}

int TEditPrn::LineTop(int k) const
{
    const int heightMm = Printer->heightMM();
    if (heightMm <= 0 || Printer->height() <= 0)
        throw Exception(QStringLiteral("Не удалось вычислить отступ сверху"));
    return MulDiv(qint64(FontPoints() * 254 + 15 * 72) * k + 20 * 72, Printer->height(), qint64(heightMm) * 720);
}

QPainter* TEditPrn::GetCanvas(bool toPreview)
{
    QPainter* canvas = toPreview ? PreviewPrinter->Canvas() : m_printerPainter.get();
    if (!canvas)
        return nullptr;
    // Sizes as the printer has them, on the preview as well.
    QFont f = Font;
    // 8 points at 600 dots per inch become 67 pixels.
    f.setPixelSize(std::max(1, int(std::lround(FontPoints() * Printer->logicalDpiY() / 72.0))));
    canvas->setFont(f);
    canvas->setPen(Qt::black);
    return canvas;
}

void TEditPrn::BeginDoc(bool toPreview)
{
    if (toPreview) {
        PreviewPrinter->SetPageMetrics(QSize(Printer->width(), Printer->height()),
                                       QSizeF(Printer->widthMM(), Printer->heightMM()), Printer->logicalDpiX(),
                                       Printer->logicalDpiY());
        PreviewPrinter->BeginDoc();
        return;
    }
    Printer->setDocName(Title);
    m_printFile = std::make_unique<TPrintFileWhole>(*Printer);
    m_printerPainter = std::make_unique<QPainter>();
    // On failure the painter and the file object are both released before the throw, so no
    // half-open document remains.
    if (!m_printerPainter->begin(Printer.get())) {
        m_printerPainter.reset();
        m_printFile.reset();
        throw Exception(QStringLiteral("Не удалось начать печать на принтере ") + Printer->printerName());
    }
}

void TEditPrn::NewPage(bool toPreview)
{
    if (toPreview)
        PreviewPrinter->NewPage();
    else
        Printer->newPage();
}

void TEditPrn::EndDoc(bool toPreview)
{
    if (toPreview) {
        PreviewPrinter->EndDoc();
        return;
    }
    if (m_printerPainter) {
        m_printerPainter->end();
        m_printerPainter.reset();
    }
    // Taking the file out of the member leaves it empty for the next document. The painter has
    // ended by now, so the output is complete before Commit.
    if (const std::unique_ptr<TPrintFileWhole> file = std::move(m_printFile))
        file->Commit();
}

// Pages count from 1, and a last page of 0 means to the end. With 67 lines a page, pages 2 to 3
// are indexes 67 to 200, cut at the last line.
void TEditPrn::PrintLines(bool toPreview, int firstPage, int lastPage)
{
    const int left = LeftMargin();
    const int right = Printer->width();
    const int bottom = Printer->height();
    const int n = LinesPerPage();
    LineTop(0);  // fails before the document starts when the page is unknown

    BeginDoc(toPreview);
    try {
        QPainter* canvas = GetCanvas(toPreview);
        const qint64 firstIndex = qint64(std::max(1, firstPage) - 1) * n;
        qint64 lastIndex = Lines.size() - 1;
        if (lastPage > 0)
            lastIndex = std::min<qint64>(qint64(lastPage) * n - 1, lastIndex);
        for (qint64 i = firstIndex; i <= lastIndex; ++i) {
            // The first index is a multiple of n, so a page starts at each further multiple;
            // BeginDoc has already opened the first one.
            if (i > firstIndex && i % n == 0) {
                NewPage(toPreview);
                canvas = GetCanvas(toPreview);
            }
            if (!canvas)
                continue;
            const int top = LineTop(int(i % n));
            canvas->drawText(QRect(left, top, std::max(0, right - left), std::max(0, bottom - top)),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs,
                             Lines.at(i));
        }
    } catch (...) {
        m_printFile.reset();  // a document cut short is no file of the user's
        // Still ends the painter or the preview document, but finds no file to commit.
        EndDoc(toPreview);
        throw;
    }
    EndDoc(toPreview);
}

void TEditPrn::Preview()
{
    try {
        PrintLines(true, 1, 0);
        // Must be read before the count is set to 1: the dialog's printer is this same Printer.
        Copies = std::max(1, PrintDialog->printer()->copyCount());
        // Each copy is printed as a document of its own.
        Printer->setCopyCount(1);
        TFEdPrnPrew window(this, PreviewPrinter.get(), QApplication::activeWindow());
        window.exec();
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
}

// An empty memo still gives one empty line, hence one blank page.
void PrintMemo(QPlainTextEdit* memo, const QString& title)
{
    if (!memo)
        return;
    const QFont font = memo->font();
    PrintJob(memo->toPlainText().split(QLatin1Char('\n')), title, &font, memo->textCursor().selectedText());
}

void PrintRichEdit(QTextEdit* edit, const QString& title)
{
    if (!edit)
        return;
    const QFont font = edit->font();
    PrintJob(edit->toPlainText().split(QLatin1Char('\n')), title, &font, edit->textCursor().selectedText());
}

// With a null font the job keeps its own Arial 8.
void PrintStrings(const QStringList& lines, const QString& title, const QFont* font, const QString& selectedText)
{
    PrintJob(lines, title, font, selectedText);
}
