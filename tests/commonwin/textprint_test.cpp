/*
 * Prints numbered lines through a print job into PDF files in a temporary folder, then reads the
 * files back to count their pages and look for particular lines. The same job can record its pages
 * for a preview instead, and the preview window is then driven by clicks, by direct handler calls
 * and by key presses. As each line carries its own index, a page range or a selection is proved by
 * the numbers that appear and by the neighbours that do not.
 */
#include "../PdfReadBack.h"
#include "../UserKeys.h"
#include "commonwin/WindowTestUtils.h"
#include "commonwin/EdPrnPrew.h"
#include "commonwin/PreviewPrinter.h"
#include "common/ProtocolView.h"
#include "commonwin/TextPrint.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QSet>
#include <QStyleHints>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>

#include <optional>

namespace {

QString Line(int i)
{
    return QStringLiteral("Строка протокола %1").arg(i, 3, 10, QLatin1Char('0'));
}

// Indexes start at 0, so with n lines to a page, page p begins with Line((p - 1) * n).
QStringList Numbered(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << Line(i);
    return lines;
}

// Called again before a further print, since a second document under the same file name would
// replace the first. The paper size is fixed here because the number of lines per page follows
// from the page height.
void ToPdf(QPrinter* printer, const QString& file)
{
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    printer->setPageSize(QPageSize(QPageSize::A4));
}

// Counts the documents sent to the printer.
class TCountingJob : public TEditPrn {
public:
    int Documents = 0;
    // Only documents that end on the printer count; one recorded for the preview passes by. The
    // base call still has to follow in both cases, as it finishes the document.
    void EndDoc(bool toPreview) override
    {
        if (!toPreview)
            ++Documents;
        TEditPrn::EndDoc(toPreview);
    }
};

} // namespace

TEST(TextPrint, PagesHoldAFixedNumberOfLinesAndTheTextIsInThePdf)
{
    QTemporaryDir dir;
    TEditPrn job;
    ToPdf(job.Printer.get(), dir.filePath(QStringLiteral("all.pdf")));
    // Asked after ToPdf, because the page size decides the answer. The formula below is scaled by
    // 720 to stay in whole numbers: 1.5 mm becomes 1080, and 8 points, being 8 * 25.4 / 72 mm,
    // become 8 * 254 = 2032. A height of 297 mm would give 210960 / 3112, so 67 lines.
    const int n = job.LinesPerPage();
    // A4 minus 4 mm, in lines of 8 points plus 1.5 mm.
    EXPECT_EQ(n, int((job.Printer->heightMM() * 720 - 2880) / (8 * 254 + 1080)));
    EXPECT_GT(n, 50);
    EXPECT_LT(job.LineTop(0), job.LineTop(1));
    EXPECT_GT(job.LeftMargin(), 0);

    // Two full pages and five lines over, so a third page is needed and the last index is 2n + 4.
    job.Lines = Numbered(2 * n + 5);
    // A last page of 0 sets no upper limit: all three pages are printed.
    job.PrintLines(false, 1, 0);
    EXPECT_EQ(PdfPages(dir.filePath(QStringLiteral("all.pdf"))), 3);
    const QString text = PdfText(dir.filePath(QStringLiteral("all.pdf")));
    EXPECT_TRUE(text.contains(Line(0)));
    EXPECT_TRUE(text.contains(Line(n)));
    EXPECT_TRUE(text.contains(Line(2 * n + 4)));

    // Page 2 alone: exactly lines n .. 2n-1.
    ToPdf(job.Printer.get(), dir.filePath(QStringLiteral("p2.pdf")));
    job.PrintLines(false, 2, 2);
    EXPECT_EQ(PdfPages(dir.filePath(QStringLiteral("p2.pdf"))), 1);
    const QString page2 = PdfText(dir.filePath(QStringLiteral("p2.pdf")));
    // The lines just outside the page are checked on both sides, which catches a range shifted by
    // a single line.
    EXPECT_FALSE(page2.contains(Line(n - 1)));
    EXPECT_TRUE(page2.contains(Line(n)));
    EXPECT_TRUE(page2.contains(Line(2 * n - 1)));
    EXPECT_FALSE(page2.contains(Line(2 * n)));

    // A last page beyond the end prints to the end.
    ToPdf(job.Printer.get(), dir.filePath(QStringLiteral("p2on.pdf")));
    job.PrintLines(false, 2, 99);
    EXPECT_EQ(PdfPages(dir.filePath(QStringLiteral("p2on.pdf"))), 2);

    job.PrintLines(true, 1, 0);
    EXPECT_EQ(job.PreviewPrinter->PageCount(), 3) << "the preview records the same pages";
}

TEST(TextPrint, ProtocolPrintsTheChosenSelectionThroughThePreview)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sel.pdf"));
    const QStringList lines = Numbered(30);
    // Held in an optional so that the hook can be dropped by reset() as soon as the printing is
    // over.
    std::optional<THookScope<IPrintDialogPresenter>> printDialog;
    // Answers the print dialog in the user's place: it sends the dialog's own printer to the PDF,
    // picks the selection and returns true to accept.
    printDialog.emplace([&](QPrintDialog& d) {
        EXPECT_TRUE(d.testOption(QAbstractPrintDialog::PrintSelection));
        ToPdf(d.printer(), pdf);
        d.setPrintRange(QAbstractPrintDialog::Selection);
        return true;
    });
    int pages = -1;
    QString numText;
    // Set up before PrintStrings, as the window is worked while that call is still running. The
    // values are copied into locals to be checked after it returns.
    OnModal<TFEdPrnPrew>([&](TFEdPrnPrew* w) {
        pages = w->PageCount;
        numText = w->lbNumPage->text();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Предварительный просмотр печати"));
        w->sbPrint->click();
        w->sbExit->click();
    });
    // The last argument is the selected text, with U+2029 between paragraphs as Qt's text cursor
    // delivers it. It has to be split there into two lines, and the other 28 must stay out of the
    // PDF.
    PrintStrings(lines, QStringLiteral("Протокол"), nullptr, Line(7) + QChar(0x2029) + Line(8));
    printDialog.reset();
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(numText, QStringLiteral("из  1"));
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(Line(7)));
    EXPECT_TRUE(text.contains(Line(8)));
    EXPECT_FALSE(text.contains(Line(0)));
    EXPECT_FALSE(text.contains(Line(9)));
}

TEST(TextPrint, PreviewNavigatesZoomsAndPrintsEachCopy)
{
    QTemporaryDir dir;
    TCountingJob job;
    ToPdf(job.Printer.get(), dir.filePath(QStringLiteral("copies.pdf")));
    job.Lines = Numbered(job.LinesPerPage() * 3);
    // The pages are recorded before the window is built, which takes its page count from them.
    job.PrintLines(true, 1, 0);
    job.Copies = 2;
    TFEdPrnPrew w(&job, job.PreviewPrinter.get());
    w.show();
    EXPECT_EQ(w.PageCount, 3);
    EXPECT_EQ(w.Preview->Zoom(), 60);
    EXPECT_EQ(w.seTo->value(), 3);
    EXPECT_FALSE(w.sbPrev->isEnabled());
    EXPECT_FALSE(w.sbFirst->isEnabled());
    w.sbNextClick();
    EXPECT_EQ(w.Preview->GetPreviewPage(), 2);
    EXPECT_TRUE(w.sbPrev->isEnabled());
    w.sbLastClick();
    EXPECT_EQ(w.sePage->value(), 3);
    EXPECT_FALSE(w.sbNext->isEnabled());
    // The spin box cuts a value above its maximum down to that maximum, so 9 becomes 3.
    w.sePage->setValue(9);
    EXPECT_EQ(w.sePage->value(), 3) << "bounded by the page count";
    w.seFrom->setValue(7);
    EXPECT_EQ(w.seFrom->value(), 3);

    w.sbZoomInClick();
    w.sbZoomInClick();
    EXPECT_EQ(w.Preview->Zoom(), 100);
    EXPECT_FALSE(w.sbZoomIn->isEnabled());
    // The handler is called directly, so a disabled button holds back no surplus call; the zoom
    // itself has to stop at 20.
    for (int i = 0; i < 6; ++i)
        w.sbZoomOutClick();
    EXPECT_EQ(w.Preview->Zoom(), 20);
    EXPECT_FALSE(w.sbZoomOut->isEnabled());
    EXPECT_TRUE(w.sbZoomIn->isEnabled());
    w.sbMaxClick();
    EXPECT_EQ(w.Preview->Zoom(), 100);

    w.seFrom->setValue(2);
    w.seTo->setValue(2);
    w.sbPrintClick();
    EXPECT_EQ(job.Documents, 2) << "one document per copy";
    // Both copies go to the same file name, so what remains is one copy of the one page chosen.
    EXPECT_EQ(PdfPages(dir.filePath(QStringLiteral("copies.pdf"))), 1);
}

// The preview is worked by keyboard: Tab goes round every control that can
// act now, "Напечатать" among them, and Ctrl+P prints the range as the
// button does. Under a window manager too (the CTest entry
// "test_commonwin/wm"), with the keys through the X server.
TEST(TextPrint, UnderAWindowManagerTheKeyboardReachesEveryButtonOfThePreviewAndCtrlPPrints)
{
    // Some desktops leave the controls that take no text out of the Tab
    // order; the preview's buttons stay in it.
    QStyleHints* hints = QGuiApplication::styleHints();
    const Qt::TabFocusBehavior before = hints->tabFocusBehavior();
    // The hint belongs to the whole application; the guard puts it back even when an ASSERT leaves
    // the test early.
    const auto restore = qScopeGuard([&] { hints->setTabFocusBehavior(before); });
    for (const Qt::TabFocusBehavior tabs : {Qt::TabFocusAllControls, Qt::TabFocusTextControls}) {
        SCOPED_TRACE(tabs == Qt::TabFocusAllControls ? "Tab to every control" : "Tab to the text controls");
        hints->setTabFocusBehavior(tabs);
        QTemporaryDir dir;
        TCountingJob job;
        ToPdf(job.Printer.get(), dir.filePath(QStringLiteral("keys.pdf")));
        job.Lines = Numbered(job.LinesPerPage() * 3);
        job.PrintLines(true, 1, 0);
        TFEdPrnPrew w(&job, job.PreviewPrinter.get());
        w.show();
        w.activateWindow();
        ASSERT_TRUE(WaitUntilSettled(&w));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        ASSERT_EQ(QApplication::focusWidget()->window(), &w);

        QSet<QWidget*> reached;
        // Twenty presses exceed the thirteen controls listed below, so the round closes, and a
        // focus lost on the way shows up as nullptr in the set.
        for (int i = 0; i < 20; ++i) {
            reached << QApplication::focusWidget();
            PressUserKey(Qt::Key_Tab);
        }
        // On the first page the way back is closed.
        for (QWidget* control : std::initializer_list<QWidget*>{
                 w.sePage, w.sbNext, w.sbLast, w.sbWhole, w.sbWidth, w.sbZoomIn, w.sbZoomOut, w.sbMax, w.seFrom,
                 w.seTo, w.sbPrint, w.sbHelp, w.sbExit})
            EXPECT_TRUE(reached.contains(control)) << control->objectName().toStdString() << " is not reached by Tab";
        EXPECT_FALSE(reached.contains(w.sbFirst));
        EXPECT_FALSE(reached.contains(nullptr)) << "the keyboard left the window";

        // Tab to "Напечатать", Space prints; Ctrl+P prints from anywhere.
        for (int i = 0; i < 30 && QApplication::focusWidget() != w.sbPrint; ++i)
            PressUserKey(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), w.sbPrint);
        PressUserKey(Qt::Key_Space);
        EXPECT_EQ(job.Documents, 1);
        // Starts the shortcut from the page number box, to show that an input field does not
        // swallow it.
        w.sePage->setFocus();
        PressUserKey(Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(job.Documents, 2);
        EXPECT_TRUE(w.isVisible());
        // The range was left untouched, so the file holds all three pages of the latest print.
        EXPECT_EQ(PdfPages(dir.filePath(QStringLiteral("keys.pdf"))), 3);
    }
}
