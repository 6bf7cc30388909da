// A report built on Firebird counted and printed to PDF through Qt's
// printer, read back with pdfinfo and pdftotext: bands, separated title
// and footer, fragments, ranges, the stop; the preview's recorded sheets;
// the print dialog and the preview window over them.
#include "OwnWorkFolder.h"
#include "PdfPrinters.h"
#include "../PdfReadBack.h"
#include "../commonwin/WindowTestUtils.h"
#include "../reports/ReportBuildFixture.h"
#include "Screenshots.h"

#include "commonwin/PreviewPrinter.h"
#include "commonwin/ProgresControlForm.h"
#include "commonwin/WindowPlacement.h"
#include "common/ConfigAccess.h"
#include "common/FileDialogs.h"
#include "common/WaitBox.h"
#include "reports/FRWrapper.h"
#include "reportswin/ReportWindows.h"
#include "reports/XRCell.h"
#include "reportswin/PrtInfoEditForm.h"
#include "reportswin/XRBrowse.h"
#include "reportswin/XRPrintWindows.h"
#include "reportswin/XRPrintout.h"
#include "reports/XRView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QGroupBox>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressBar>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSize>
#include <QPicture>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {

// Windows of a kind shown while it lives.
template <class T>
class TShownCounter : public QObject {
public:
    int Count = 0;
    TShownCounter() { qApp->installEventFilter(this); }
    ~TShownCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<T*>(watched))
            ++Count;
        return false;
    }
};

class XRPrintoutTest : public ReportBuildFixture {
protected:
    XRPrintoutTest()
    {
        pdf.File = Path("out.pdf");
    }

    // A report of BIG's 250 rows for the printer "PDF"; the set-up changes the template.
    void BuildBigInto(TXReport& into, TXRInfo& intoInfo, const std::function<void(TXRInfo&)>& setUp = {})
    {
        SalesTemplate(intoInfo, [&](TXRInfo& i) {
            i.Alias = QStringLiteral("BIG_REP");
            i.TableAlias = QStringLiteral("BIG");
            if (setUp)
                setUp(i);
        });
        into.SetTemplate(intoInfo);
        into.OutputFormat = 0;
        ASSERT_TRUE(Build(into));
        into.GetPrtInfo().PrinterName = QStringLiteral("PDF");
    }

    // BIG's 250 rows with page numbers; the set-up changes the template.
    void BuildBig(const std::function<void(TXRInfo&)>& setUp = {})
    {
        BuildBigInto(report, info, setUp);
        ASSERT_FALSE(HasFatalFailure());
        report.Title = QStringLiteral("Большой отчет");
        report.Options &= TXROptions(~XROption(xoNoPageNumber));
    }

    // SALES's five rows on one page.
    void BuildSales()
    {
        SalesTemplate(info);
        report.SetTemplate(info);
        report.OutputFormat = 0;
        ASSERT_TRUE(Build(report));
        report.GetPrtInfo().PrinterName = QStringLiteral("PDF");
    }

    TXRPrintoutXRepImpl& Printout()
    {
        printout = std::make_unique<TXRPrintoutXRepImpl>(report);
        printout->ShowPreview = [this](TXRPrintoutXRepImpl& p) { previewPages = p.PreviewPrinter()->PageCount(); };
        return *printout;
    }

    // One reading of the file: pdftotext ends each page with a form feed.
    QStringList PageTexts()
    {
        QStringList pages = PdfText(pdf.File).split(u'\f');
        pages.removeLast();
        return pages;
    }

    TPdfPrinters pdf;
    TServiceScope<IPrinterSystem> printers{&pdf};
    TXRInfo info;
    TXReport report;
    std::unique_ptr<TXRPrintoutXRepImpl> printout;
    int previewPages = -1;
    int32_t pages = 0;
    int32_t fragments = 0;
};

TEST_F(XRPrintoutTest, WithoutBandHandlersTheBandsGoAndEveryRowIsPrinted)
{
    BuildBig();
    report.OnMeasureBand = nullptr;
    report.Options |= XROption(xoTitleBand) | XROption(xoPageFooterBand);
    // Each record once, page by page: none lost or repeated where pages meet.
    int printed = 0;
    report.OnRecordPrinted = [&](TXReport&) { ++printed; };
    TXRPrintoutXRepImpl& p = Printout();
    p.Prepare(pages, fragments);
    EXPECT_GT(pages, 1);
    EXPECT_EQ(fragments, 1);
    EXPECT_FALSE(p.Report().Options & XROption(xoTitleBand));  // removed and left so
    EXPECT_FALSE(p.Report().Options & XROption(xoPageFooterBand));
    EXPECT_EQ(report.State(), 2);
    EXPECT_EQ(printed, 0);  // counting reports no record
    p.Print(nullptr, false, 0, pages - 1);
    EXPECT_EQ(printed, report.RecordCount());
    ASSERT_EQ(PdfPages(pdf.File), pages);
    const QStringList texts = PageTexts();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("стр. 1 / %1").arg(pages))) << texts[0].toStdString();
    EXPECT_TRUE(texts.last().contains(QStringLiteral("стр. %1 / %1").arg(pages)));
    EXPECT_TRUE(texts.join('\n').contains(QStringLiteral("250")));
    // Each row once: the first and the last numbers on the pages they start and end.
    EXPECT_TRUE(texts[0].contains(QStringLiteral("\n1\n")) || texts[0].contains(QStringLiteral(" 1 ")));
}

TEST_F(XRPrintoutTest, BandsOfTheSheets)
{
    struct Case {
        const char* What;
        double Title, Footer;
        TXROptions Options;
        int ExtraPages;        // beyond the pages of rows
        int TitleSeparated;
    } const cases[] = {
        {"small title and footer on the row pages", 0.05, 0.05, 0, 0, 0},
        {"a title over two thirds of the page", 0.75, 0, 0, 1, 1},
        {"the title separated by option", 0.05, 0, XROption(xoTitleSeparated), 1, 1},
        {"a footer that does not fit", 0, 0.95, 0, 1, 0},
        {"the footer on a page of its own", 0, 0.05, XROption(xoFooterSeparatePage), 1, 0},
    };
    int rowPages = 0;
    {
        BuildBig();
        Printout().Prepare(rowPages, fragments);
        printout.reset();
        report.Release();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TXReport one;
        TXRInfo oneInfo;
        BuildBigInto(one, oneInfo);
        ASSERT_FALSE(HasFatalFailure());
        one.Options = c.Options;
        const double parts[4] = {c.Title, c.Footer, 0.03, 0.03};
        one.Options |= XROption(xoPageHeaderBand) | XROption(xoPageFooterBand);
        if (c.Title > 0)
            one.Options |= XROption(xoTitleBand);
        if (c.Footer > 0)
            one.Options |= XROption(xoFooterBand);
        std::unique_ptr<TXRPrintoutXRepImpl> p;
        one.OnMeasureBand = [&p, parts](TXReport&, TXRBandType band, int& height) {
            height = int(p->View().PageHeight * parts[band]);
        };
        one.OnDrawBand = [](TXReport& r, TXRBandType band, int x, int y) {
            static const char* names[] = {"ЗАГОЛОВОК", "ПОДВАЛ", "ШАПКА", "НИЗ"};
            r.DrawText(QString::fromUtf8(names[band]), QRect(x, y, r.BandWidth, 0));
        };
        p = std::make_unique<TXRPrintoutXRepImpl>(one);
        p->Prepare(pages, fragments);
        EXPECT_EQ(p->TitleSeparated(), c.TitleSeparated);
        // The page footer takes room from the rows: a page more or less is the bands' doing.
        EXPECT_GE(pages, rowPages + c.ExtraPages);
        if (c.TitleSeparated) {
            EXPECT_EQ(p->PageToIndex(1, 1), 0);
            EXPECT_EQ(p->PageToIndex(2, 1), 1);
        }
        QFile::remove(pdf.File);
        p->Print(nullptr, false, 0, p->PageToIndex(pages, fragments));
        ASSERT_EQ(PdfPages(pdf.File), pages);
        const QString first = PdfText(pdf.File, 1);
        const QString last = PdfText(pdf.File, pages);
        if (c.Title > 0)
            EXPECT_TRUE(first.contains(QStringLiteral("ЗАГОЛОВОК"))) << first.toStdString();
        if (c.TitleSeparated) {
            // Only the page-number line and the title.
            EXPECT_FALSE(first.contains(QStringLiteral("ШАПКА"))) << first.toStdString();
            EXPECT_FALSE(first.contains(QStringLiteral("\n1\n")));
            EXPECT_TRUE(first.contains(QStringLiteral("стр. 1 / %1").arg(pages)));
            EXPECT_TRUE(PdfText(pdf.File, 2).contains(QStringLiteral("ШАПКА")));
            // Sheets 1 to 1 (as the preview asks): the title page alone.
            QFile::remove(pdf.File);
            p->Print(nullptr, false, 0, 0);
            ASSERT_EQ(PdfPages(pdf.File), 1);
            EXPECT_TRUE(PdfText(pdf.File, 1).contains(QStringLiteral("ЗАГОЛОВОК")));
            EXPECT_FALSE(PdfText(pdf.File, 1).contains(QStringLiteral("ШАПКА")));
        }
        if (c.Footer > 0) {
            EXPECT_TRUE(last.contains(QStringLiteral("ПОДВАЛ"))) << last.toStdString();
            EXPECT_FALSE(PdfText(pdf.File, pages - 1).contains(QStringLiteral("ПОДВАЛ")));
        }
        if (c.ExtraPages > 0 && c.Footer > 0) {
            // The footer's own page: number line, page header and footer, no rows.
            EXPECT_TRUE(last.contains(QStringLiteral("ШАПКА")));
            EXPECT_FALSE(last.contains(QStringLiteral("250")));
        }
        p.reset();
        one.Release();
    }
}

TEST_F(XRPrintoutTest, ThreeFragmentsPerPage)
{
    BuildBig([](TXRInfo& i) {
        i.Columns.GetItem(0)->Width = 80;
        i.Columns.GetItem(1)->Width = 80;
        i.Columns.GetItem(2)->Width = 30;
        i.Columns.GetItem(3)->Width = 30;
    });
    TXRPrintoutXRepImpl& p = Printout();
    p.Prepare(pages, fragments);
    ASSERT_EQ(fragments, 3);
    ASSERT_GE(pages, 2);
    EXPECT_EQ(p.PageToIndex(1, 1), 0);
    EXPECT_EQ(p.PageToIndex(2, 3), 5);
    // Page 2, fragment 3 alone.
    p.Print(nullptr, false, 5, 5);
    ASSERT_EQ(PdfPages(pdf.File), 1);
    const QString sheet = PdfText(pdf.File, 1);
    EXPECT_TRUE(sheet.contains(QStringLiteral("стр. 2-3 / (%1-3)").arg(pages))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("AMOUNT"))) << sheet.toStdString();
    EXPECT_FALSE(sheet.contains(QStringLiteral("GRP")));
}

TEST_F(XRPrintoutTest, RangeFromMidReportPrintsOnlyThoseSheetsAndCountsThem)
{
    BuildBig();
    int progressMax = -1;
    report.OnPageBegin = [&](TXReport&) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TProgresControlForm*>(w); f && f->isVisible())
                progressMax = f->ProgressBar->maximum();
    };
    TXRPrintoutXRepImpl& p = Printout();
    p.Prepare(pages, fragments);
    ASSERT_GE(pages, 4);
    p.Print(nullptr, false, 2, 3);
    ASSERT_EQ(PdfPages(pdf.File), 2);
    EXPECT_TRUE(PdfText(pdf.File, 1).contains(QStringLiteral("стр. 3 / %1").arg(pages)));
    EXPECT_TRUE(PdfText(pdf.File, 2).contains(QStringLiteral("стр. 4 / %1").arg(pages)));
    EXPECT_EQ(progressMax, 2);

    // First above last: the printer is not even opened.
    QFile::remove(pdf.File);
    const int opened = pdf.Opened;
    p.Print(nullptr, false, 3, 2);
    EXPECT_EQ(pdf.Opened, opened);
    EXPECT_FALSE(QFile::exists(pdf.File));
}

// "Печать" in the print dialog: the progress window stands in front of the
// dialog, and "Прервать" clicked on it (or the window closed by the user,
// Alt+F4) while the third sheet is drawn ends the print after that sheet.
// A second start while the print runs starts nothing. The file of an
// earlier print keeps its bytes; no work file is left beside it.
TEST_F(XRPrintoutTest, StopEndsAfterTheCurrentSheetAndStopPrintingRunsOnce)
{
    BuildBig();
    const QByteArray earlier = "%PDF-1.4\nan earlier print\n%%EOF\n";
    {
        QFile file(pdf.File);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(earlier), earlier.size());
    }
    const struct {
        const char* way;
        std::function<void(TProgresControlForm*)> stop;
    } ways[] = {
        {"Прервать",
         [](TProgresControlForm* progress) {
             QPushButton* stop = progress->StopBtn;
             QTest::mouseClick(progress->windowHandle(), Qt::LeftButton, {}, stop->mapTo(progress, stop->rect().center()));
         }},
        {"Alt+F4", [](TProgresControlForm* progress) { progress->windowHandle()->close(); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        TPrintDlgForm dialog;
        int begun = 0;
        int stops = 0;
        bool inFront = false;
        bool stillShown = false;
        const int opened = pdf.Opened;
        report.OnPageBegin = [&](TXReport&) { ++begun; };
        report.OnPageEnd = [&](TXReport&) {
            if (begun == 2)
                dialog.PrintBtn->click();  // as a click queued before the print began
            if (begun != 3)
                return;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<TProgresControlForm*>(widget);
                if (!progress || !progress->isVisible())
                    continue;
                inFront = progress->windowHandle()->transientParent() == dialog.windowHandle();
                if (&w == &ways[0])
                    SaveScreenScreenshot(QStringLiteral("report-print-progress"));
                // The user's stop, taken when the print next lets events through.
                QTimer::singleShot(0, progress, [progress, &w, &stillShown] {
                    w.stop(progress);
                    stillShown = progress->isVisible();
                });
            }
        };
        report.OnStopPrinting = [&](TXReport&) { ++stops; };
        dialog.SetReport(report);  // the printout's report takes the handlers
        ASSERT_GE(dialog.Pages(), 4);
        OnModal<TPrintDlgForm>([](TPrintDlgForm* d) {
            QTest::mouseClick(d->PrintBtn, Qt::LeftButton);
            d->reject();
        });
        dialog.exec();
        EXPECT_TRUE(inFront);
        EXPECT_TRUE(stillShown) << "the window stays until the print ends";
        EXPECT_EQ(begun, 3);
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(pdf.Opened, opened + 1) << "one print";
        EXPECT_EQ(report.State(), 2);
        QFile file(pdf.File);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), earlier);
        const QStringList left = QDir(QFileInfo(pdf.File).path())
                                     .entryList({QStringLiteral("*.pdf*"), QStringLiteral(".*pdf*")}, QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, QStringList{QFileInfo(pdf.File).fileName()});
    }
}

TEST_F(XRPrintoutTest, AnExceptionWhilePrintingEndsTheDocumentOnce)
{
    BuildBig();
    int stops = 0;
    int begun = 0;
    report.OnPageBegin = [&](TXReport&) {
        if (++begun == 2)
            throw Exception(QStringLiteral("Сбой на второй странице"));
    };
    report.OnStopPrinting = [&](TXReport&) { ++stops; };
    TXRPrintoutXRepImpl& p = Printout();
    p.Prepare(pages, fragments);
    boxes.clear();
    p.Print(nullptr, false, 0, pages - 1);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(report.State(), 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Ошибка печати"));
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Сбой на второй странице"));
    EXPECT_EQ(PdfPages(pdf.File), 2);  // ended, not left half-written
}

// The report's print reaches the dialog lent at start-up; at once it prints and closes.
TEST_F(XRPrintoutTest, ReportPrintAtOnceThroughTheLentDialog)
{
    BuildSales();
    ASSERT_FALSE(HasFatalFailure());
    RegisterReportPrintWindows();
    report.AddRef();  // the print lets the report go once
    const uint8_t result = report.Print(nullptr, 1);
    ReleaseReportPrintWindows();
    EXPECT_EQ(result, 2);
    EXPECT_EQ(PdfPages(pdf.File), 1);
    EXPECT_TRUE(PdfText(pdf.File).contains(QStringLiteral("пять")));
}

// A printer that tells no millimetres: refused in words, before any document.
class TZeroMmPrinters : public TPdfPrinters {
public:
    TPrinterPage Page(const QString& name, bool landscape, int copies) override
    {
        TPrinterPage page = TPdfPrinters::Page(name, landscape, copies);
        page.PrintableWidthMm = 0;  // the fonts are measured down the page: they still are
        return page;
    }
};

TEST_F(XRPrintoutTest, ZeroMillimetresIsRefusedInWords)
{
    BuildBig();
    TZeroMmPrinters zero;
    zero.File = pdf.File;
    TServiceScope<IPrinterSystem> scope(&zero);
    TXRPrintoutXRepImpl& p = Printout();
    const QString refusal = QStringLiteral("Не удалось вычислить толщину контурных линий");
    try {
        p.Prepare(pages, fragments);
        ADD_FAILURE() << "counted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), refusal);
    }
    for (bool preview : {false, true}) {
        try {
            p.Print(nullptr, preview, 0, 0);
            ADD_FAILURE() << "printed";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), refusal);
        }
        EXPECT_EQ(zero.Opened, 0);
        EXPECT_FALSE(QFile::exists(pdf.File));
        EXPECT_EQ(report.State(), 2);
        EXPECT_EQ(GetScreenCursor(), Qt::ArrowCursor);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(XRPrintoutTest, PreviewRecordsTheSheetsAndTheWindowPagesAndZooms)
{
    BuildBig();
    TXRPrintoutXRepImpl& p = Printout();
    p.Prepare(pages, fragments);
    ASSERT_GE(pages, 4);
    std::unique_ptr<TXRPreviewForm> shown;
    p.ShowPreview = [&](TXRPrintoutXRepImpl& printout) {
        previewPages = printout.PreviewPrinter()->PageCount();
        TXRPreviewForm form(nullptr, printout.PreviewPrinter());
        form.Printout = &printout;
        form.resize(800, 600);
        form.show();
        QApplication::processEvents();
        EXPECT_EQ(form.lbNumPage->text(), QStringLiteral("из %1").arg(pages));
        EXPECT_FALSE(form.PrevBtn->isEnabled());
        EXPECT_FALSE(form.FirstBtn->isEnabled());
        EXPECT_TRUE(form.NextBtn->isEnabled());
        SaveScreenshot(&form, QStringLiteral("report-preview"));
        form.UpDown1->setValue(500);
        EXPECT_EQ(form.UpDown1->value(), pages);
        EXPECT_EQ(form.Preview->GetPreviewPage(), pages);
        EXPECT_FALSE(form.NextBtn->isEnabled());
        EXPECT_TRUE(form.PrevBtn->isEnabled());
        form.Preview->SetZoom(95);
        form.ZoomInBtnClick();
        EXPECT_EQ(form.Preview->Zoom(), 100);
        EXPECT_FALSE(form.ZoomInBtn->isEnabled());
        form.Preview->SetZoom(15);
        form.ZoomOutBtnClick();
        EXPECT_EQ(form.Preview->Zoom(), 10);
        EXPECT_FALSE(form.ZoomOutBtn->isEnabled());
        EXPECT_TRUE(form.ZoomInBtn->isEnabled());
        form.ZoomToWidthBtn->click();
        form.FirstBtn->click();
        SaveScreenshot(&form, QStringLiteral("report-preview-width"));
        // Printing sheets 2 to 3 from the preview leaves its pages alone.
        form.UpDownFirst->setValue(2);
        form.UpDownLast->setValue(3);
        form.PrintBtnClick();
        EXPECT_EQ(printout.PreviewPrinter()->PageCount(), pages);
    };
    p.Print(nullptr, true, 0, pages - 1);
    EXPECT_EQ(previewPages, pages);
    EXPECT_EQ(p.PreviewPrinter()->PageCount(), 0);  // cleared after the window
    ASSERT_EQ(PdfPages(pdf.File), 2);
    EXPECT_TRUE(PdfText(pdf.File, 1).contains(QStringLiteral("стр. 2 / %1").arg(pages)));
}

// The preview of a long report draws no sheet before its window: the first
// sheet as the window opens, any other when it is looked at, and each the
// same whatever the order the user pages in (on, to the end, back, into the
// middle) as in the run from the first sheet to the last.
TEST_F(XRPrintoutTest, PreviewDrawsEachSheetWhenItIsLookedAt)
{
    struct Case {
        const char* What;
        bool ThreeFragments;
        bool TitleSeparated;
        int32_t First;  // the range's first sheet index
        bool HeadingsFirstPageOnly = false;
    } const cases[] = {
        {"one fragment", false, false, 0},
        {"three fragments", true, false, 0},
        {"the title on a sheet of its own", false, true, 0},
        {"from the third sheet on", false, false, 2},
        {"headings on the first page only", false, false, 0, true},
    };
    constexpr double kScale = 0.15;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TXReport one;
        TXRInfo oneInfo;
        BuildBigInto(one, oneInfo, [&c](TXRInfo& i) {
            if (c.ThreeFragments)
                for (int col : {0, 1, 2, 3})
                    i.Columns.GetItem(col)->Width = col < 2 ? 80 : 30;
        });
        ASSERT_FALSE(HasFatalFailure());
        if (c.HeadingsFirstPageOnly)
            one.GetPrtInfo().HeadingMode = 2;
        one.Options &= TXROptions(~XROption(xoNoPageNumber));
        if (c.TitleSeparated) {
            one.Options |= XROption(xoTitleBand) | XROption(xoTitleSeparated);
            one.OnMeasureBand = [](TXReport&, TXRBandType, int& height) { height = 300; };
            one.OnDrawBand = [](TXReport& r, TXRBandType, int x, int y) {
                r.DrawText(QStringLiteral("ЗАГОЛОВОК"), QRect(x, y, r.BandWidth, 0));
            };
        }
        int drawn = 0;
        one.OnFrgmBegin = [&drawn](TXReport&) { ++drawn; };
        TXRPrintoutXRepImpl p(one);
        p.Prepare(pages, fragments);
        const int32_t last = p.PageToIndex(pages, fragments);
        ASSERT_GE(last, 5);
        const int sheets = last - c.First + 1;
        int drawnWhenShown = -1;
        QList<QImage> inOrder, paged;
        p.ShowPreview = [&](TXRPrintoutXRepImpl& printout) {
            TPreviewPrinter& recorder = *printout.PreviewPrinter();
            const auto image = [&](int n) {
                QImage page((QSizeF(recorder.PagePixels()) * kScale).toSize(), QImage::Format_RGB32);
                page.fill(Qt::white);
                QPainter painter(&page);
                painter.scale(kScale, kScale);
                painter.drawPicture(0, 0, recorder.Page(n));
                return page;
            };
            TXRPreviewForm form(nullptr, &recorder);
            form.Printout = &printout;
            form.resize(800, 600);
            form.show();
            QApplication::processEvents();
            drawnWhenShown = drawn;
            EXPECT_EQ(form.lbNumPage->text(), QStringLiteral("из %1").arg(sheets));
            // Paged about: the end, back one, the middle, on one, the start.
            for (int n : {sheets, sheets - 1, sheets / 2, sheets / 2 + 1, 2, 1}) {
                form.UpDown1->setValue(n);
                form.Preview->widget()->repaint();
                paged << image(n);
                if (n == sheets && &c == &cases[1]) {
                    SaveScreenshot(&form, QStringLiteral("report-preview-drawn-when-looked-at"));
                    SaveScreenScreenshot(QStringLiteral("report-preview-drawn-when-looked-at-screen"));
                }
            }
            // In order, as the whole run draws them.
            for (int n = 1; n <= sheets; ++n)
                inOrder << image(n);
        };
        p.Print(nullptr, true, c.First, last);
        ASSERT_EQ(inOrder.size(), sheets);
        const bool titleFirst = c.TitleSeparated && c.First == 0;
        EXPECT_EQ(drawnWhenShown, titleFirst ? 0 : 1) << "only the first sheet is drawn before it is looked at";
        const int order[] = {sheets, sheets - 1, sheets / 2, sheets / 2 + 1, 2, 1};
        for (int k = 0; k < paged.size(); ++k)
            EXPECT_TRUE(paged[k] == inOrder[order[k] - 1]) << "sheet " << order[k];
        // The sheets differ: a blank or repeated one would compare equal above.
        EXPECT_FALSE(inOrder[1] == inOrder[2]);
        EXPECT_FALSE(inOrder[sheets - 1] == inOrder[sheets - 2]);
        one.Release();
    }
}

// The texts of preview sheets, read back from the pages of a PDF they are
// drawn on, one to a page.
QStringList SheetTexts(const TPreviewPrinter& recorder, const QList<QPicture>& sheets, const QString& file)
{
    {
        // Drawn as the preview draws them: on a screen's resolution, scaled down.
        QPdfWriter writer(file);
        writer.setResolution(96);
        writer.setPageSize(QPageSize(recorder.PageMillimetres(), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF());
        QPainter painter(&writer);
        const QSize pixels = recorder.PagePixels();
        painter.scale(double(writer.width()) / pixels.width(), double(writer.height()) / pixels.height());
        for (qsizetype i = 0; i < sheets.size(); ++i) {
            if (i > 0)
                writer.newPage();
            painter.drawPicture(0, 0, sheets[i]);
        }
    }
    QStringList texts = PdfText(file).split(u'\f');
    texts.removeLast();
    for (QString& text : texts)
        text = text.simplified();
    return texts;
}

// Column headings and numbers on each sheet as the settings' mode asks, and
// each sheet the same however it is reached: in the whole print, in a range
// printed alone, and in the preview paged forward and back past the sheets
// it keeps (1 → 10 → 5, 1 → last → 1 → middle). Headings on the first page
// only means the first sheet of rows: the title's own sheet has none.
TEST_F(XRPrintoutTest, ColumnHeadingsOnEachSheetAsTheModeAsksHoweverItIsReached)
{
    struct Case {
        const char* What;
        uint8_t Mode;
        bool TitleSeparated;
    } const cases[] = {
        {"headings only", 0, false},
        {"headings and numbers", 1, false},
        {"headings and numbers on the first page, then numbers", 2, false},
        {"headings only, the title on a sheet of its own", 0, true},
        {"headings and numbers, the title on a sheet of its own", 1, true},
        {"numbers after the first page, the title on a sheet of its own", 2, true},
    };
    const QString sheetFile = Path("sheet.pdf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TXReport one;
        TXRInfo oneInfo;
        BuildBigInto(one, oneInfo, [](TXRInfo& i) {
            // Numbers of their own, told apart from the rows' texts.
            for (int col = 0; col < i.Columns.Count(); ++col)
                i.Columns.GetItem(col)->OfficialNumber = QStringLiteral("гр.%1").arg(col + 1);
        });
        ASSERT_FALSE(HasFatalFailure());
        TPrtInfo& settings = one.GetPrtInfo();
        settings.HeadingMode = c.Mode;
        settings.LineInterval = 3;
        one.Options &= TXROptions(~XROption(xoNoPageNumber));
        if (c.TitleSeparated) {
            one.Options |= XROption(xoTitleBand) | XROption(xoTitleSeparated);
            one.OnMeasureBand = [](TXReport&, TXRBandType, int& height) { height = 300; };
            one.OnDrawBand = [](TXReport& r, TXRBandType band, int x, int y) {
                if (band == 0)
                    r.DrawText(QStringLiteral("ЗАГОЛОВОК"), QRect(x, y, r.BandWidth, 0));
            };
        }
        TXRPrintoutXRepImpl p(one);
        p.Prepare(pages, fragments);
        const int32_t sheets = p.PageToIndex(pages, fragments) + 1;
        ASSERT_GE(sheets, 12);

        QFile::remove(pdf.File);
        p.Print(nullptr, false, 0, sheets - 1);
        QStringList printed = PageTexts();
        ASSERT_EQ(printed.size(), sheets);
        for (QString& text : printed)
            text = text.simplified();
        const int firstRows = c.TitleSeparated ? 1 : 0;
        for (int s = 0; s < sheets; ++s) {
            const bool rows = s >= firstRows;
            EXPECT_EQ(printed[s].contains(QStringLiteral("AMOUNT")), rows && (c.Mode != 2 || s == firstRows))
                << "sheet " << s + 1 << ": " << printed[s].left(120).toStdString();
            EXPECT_EQ(printed[s].contains(QStringLiteral("гр.3")), rows && c.Mode != 0)
                << "sheet " << s + 1 << ": " << printed[s].left(120).toStdString();
            EXPECT_TRUE(printed[s].contains(QStringLiteral("стр. %1 / %2").arg(s + 1).arg(pages)));
        }

        // Sheets 5 to 10 alone.
        QFile::remove(pdf.File);
        p.Print(nullptr, false, 4, 9);
        QStringList range = PageTexts();
        for (QString& text : range)
            text = text.simplified();
        EXPECT_EQ(range, printed.mid(4, 6));

        // The preview paged by a user, each walk in a window of its own.
        const std::vector<std::vector<int>> walks = {{1, 10, 5}, {1, sheets, 1, sheets / 2}};
        QStringList paths;
        QList<int> shown;
        QList<QPicture> seen;
        p.ShowPreview = [&](TXRPrintoutXRepImpl& printout) {
            TPreviewPrinter& recorder = *printout.PreviewPrinter();
            for (const std::vector<int>& walk : walks) {
                TXRPreviewForm form(nullptr, &recorder);
                form.Printout = &printout;
                form.resize(800, 1000);
                form.show();
                QApplication::processEvents();
                QString path;
                for (int n : walk) {
                    path += (path.isEmpty() ? QString() : QStringLiteral(" → ")) + QString::number(n);
                    form.UpDown1->setValue(n);
                    form.Preview->widget()->repaint();
                    paths << path;
                    shown << n;
                    seen << recorder.Page(n);  // the sheet the window shows, kept by the recorder
                    if (c.Mode == 2 && &walk == &walks[0])
                        SaveScreenshot(&form, QStringLiteral("report-preview-headings-first-page-only%1-sheet-%2")
                                                  .arg(c.TitleSeparated ? "-title-apart" : "")
                                                  .arg(n));
                }
            }
            const QStringList texts = SheetTexts(recorder, seen, sheetFile);
            ASSERT_EQ(texts.size(), seen.size());
            for (qsizetype k = 0; k < texts.size(); ++k)
                EXPECT_EQ(texts[k], printed[shown[k] - 1]) << paths[k].toStdString();
        };
        p.Print(nullptr, true, 0, sheets - 1);
        EXPECT_EQ(seen.size(), 7);
        one.Release();
    }
}

TEST_F(XRPrintoutTest, PreviewOfOnePage)
{
    BuildSales();
    ASSERT_FALSE(HasFatalFailure());
    TXRPrintoutXRepImpl& p = Printout();
    p.Prepare(pages, fragments);
    ASSERT_EQ(pages, 1);
    p.ShowPreview = [&](TXRPrintoutXRepImpl& printout) {
        TXRPreviewForm form(nullptr, printout.PreviewPrinter());
        form.show();
        for (QToolButton* b : {form.PrevBtn, form.NextBtn, form.FirstBtn, form.LastBtn})
            EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(form.lbNumPage->text(), QStringLiteral("из 1"));
        SaveScreenshot(&form, QStringLiteral("report-preview-one"));
    };
    p.Print(nullptr, true, 0, 0);
}

// On paper a merged row has no inner vertical lines (flag 7), a merged row
// without lines none at all (8); the other rows are ruled at every column.
TEST_F(XRPrintoutTest, MergedRowsOnPaper)
{
    SalesTemplate(info, [](TXRInfo& i) { i.TableAlias.clear(); });
    report.SetTemplate(info);
    report.OutputFormat = 0;
    report.AddStart();
    const uint16_t kinds[] = {0, LineAttrBit(7), uint16_t(LineAttrBit(7) | LineAttrBit(8)), 0};
    for (uint16_t attrs : kinds) {
        for (int c = 0; c < 4; ++c)
            report.Columns().GetItem(c)->Cell.Text = QStringLiteral("ячейка %1").arg(c);
        report.LineAttrs = attrs;
        report.AddRecord();
    }
    report.AddFinish();
    report.GetPrtInfo().PrinterName = QStringLiteral("PDF");
    TXRPrintoutXRepImpl& p = Printout();
    p.Prepare(pages, fragments);
    ASSERT_EQ(pages, 1);
    QImage page;
    constexpr double kScale = 0.25;
    p.ShowPreview = [&](TXRPrintoutXRepImpl& printout) {
        const QPicture& picture = printout.PreviewPrinter()->Page(1);
        const QSize px = printout.PreviewPrinter()->PagePixels();
        page = QImage((QSizeF(px) * kScale).toSize(), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.scale(kScale, kScale);
        painter.drawPicture(0, 0, picture);
    };
    p.Print(nullptr, true, 0, 0);
    ASSERT_FALSE(page.isNull());
    page.save(Path("merged.png"));
    TBrowseEngine& e = p.View().BrowseEngine();
    ASSERT_EQ(e.RowCount(), 4);
    EXPECT_EQ(e.Rows[1].Merged, 1);
    EXPECT_EQ(e.Rows[2].NoLines, 1);
    // The rule between the first two columns, in the middle of each row.
    const int x = int((p.View().PageX + e.XOffset + e.MainLayout->Cells[1]->X - e.VLineWidth / 2.0) * kScale);
    const auto ruled = [&](int row) {
        const int y = int((e.Rows[size_t(row)].Top + e.Rows[size_t(row)].Height / 2) * kScale);
        for (int dx = -2; dx <= 2; ++dx)
            if (qGray(page.pixel(x + dx, y)) < 128)
                return true;
        return false;
    };
    EXPECT_TRUE(ruled(0));
    EXPECT_FALSE(ruled(1));
    EXPECT_FALSE(ruled(2));
    EXPECT_TRUE(ruled(3));
    if (const QByteArray dir = qgetenv("TALVEK_SCREENSHOTS"); !dir.isEmpty())
        page.copy(0, 0, page.width(), page.height() / 4).save(QString::fromLocal8Bit(dir) + "/report-merged-rows-paper.png");
}

// ---- the print dialog

TEST_F(XRPrintoutTest, DialogOfOnePageAndOneFragment)
{
    BuildSales();
    ASSERT_FALSE(HasFatalFailure());
    report.Title = QStringLiteral("Продажи");
    report.GetPrtInfo().PrinterName = QStringLiteral("PDF");
    TPrintDlgForm form;
    form.SetReport(report);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Печать отчета:  Продажи"));
    EXPECT_EQ(form.PageCountLabel->text(), QStringLiteral("1"));
    EXPECT_EQ(form.FrgmCountLabel->text(), QStringLiteral("1"));
    for (QSpinBox* e : {form.edPageFrom, form.edPageTo, form.edFrgmFrom, form.edFrgmTo}) {
        EXPECT_EQ(e->value(), 1);
        EXPECT_FALSE(e->isEnabled());
    }
    EXPECT_EQ(form.PrinterNamePanel->text(), QStringLiteral(" PDF"));
    form.show();
    SaveScreenshot(&form, QStringLiteral("report-print-dialog"));
    form.PrintBtnClick();
    EXPECT_EQ(form.Result, 2);
    EXPECT_EQ(PdfPages(pdf.File), 1);

    // A long title widens the dialog: the title bar shows it whole.
    report.Title = QStringLiteral("Ведомость остатков товаров на складах по группам и поставщикам");
    TPrintDlgForm titled;
    titled.SetReport(report);
    EXPECT_GE(titled.width(), TitleBarWidth(&titled));
}

TEST_F(XRPrintoutTest, DialogRanges)
{
    BuildBig([](TXRInfo& i) {
        i.Columns.GetItem(0)->Width = 80;
        i.Columns.GetItem(1)->Width = 80;
        i.Columns.GetItem(2)->Width = 30;
        i.Columns.GetItem(3)->Width = 30;
    });
    TPrintDlgForm form;
    form.SetReport(report);
    ASSERT_EQ(form.Fragments(), 3);
    const int count = form.Pages();
    EXPECT_TRUE(form.edPageFrom->isEnabled());
    EXPECT_EQ(form.edPageTo->value(), count);
    form.edPageTo->setValue(count + 5);  // falls back while typed
    EXPECT_EQ(form.edPageTo->value(), count);
    // (2,1) to (1,3) is refused, nothing printed.
    form.edPageFrom->setValue(2);
    form.edFrgmFrom->setValue(1);
    form.edPageTo->setValue(1);
    form.edFrgmTo->setValue(3);
    form.PrintBtnClick();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.back().Text, QStringLiteral("Неправильно заданы начало и конец печати."));
    EXPECT_FALSE(QFile::exists(pdf.File));
    // (1,3) to (2,1): indexes 2 and 3; a 0 typed in "from" is read as 1.
    form.edPageFrom->findChild<QLineEdit*>()->setText(QStringLiteral("0"));
    form.edPageFrom->interpretText();
    EXPECT_EQ(form.edPageFrom->value(), 1);
    form.edFrgmFrom->setValue(3);
    form.edPageTo->setValue(2);
    form.edFrgmTo->setValue(1);
    form.edCopies->setValue(1);
    form.PrintBtnClick();
    EXPECT_EQ(form.Result, 2);
    ASSERT_EQ(PdfPages(pdf.File), 2);
    EXPECT_TRUE(PdfText(pdf.File, 1).contains(QStringLiteral("стр. 1-3 / (%1-3)").arg(count)));
    EXPECT_TRUE(PdfText(pdf.File, 2).contains(QStringLiteral("стр. 2-1 / (%1-3)").arg(count)));
}

// The settings button: the settings bound to the report, a new template
// offers no saving; a change accepted counts the report again.
TEST_F(XRPrintoutTest, DialogSettingsCountAgain)
{
    BuildBig();
    report.RepAlias = QStringLiteral("BIG_REP");
    TPrintDlgForm form;
    form.SetReport(report);
    const int portrait = form.Pages();
    bool saveOffered = true;
    OnModal<TPrtInfoEditForm>([&](TPrtInfoEditForm* f) {
        saveOffered = !f->SaveSettingsBox->isHidden();
        f->LandscapeBtn->click();
        SaveScreenshot(f, QStringLiteral("report-print-settings-from-dialog"));
        f->OkBtnClick();
    });
    form.SetupBtnClick();
    EXPECT_FALSE(saveOffered);
    EXPECT_EQ(report.GetPrtInfo().SettingsPath, QStringLiteral("BIG_REP"));
    EXPECT_TRUE(report.GetPrtInfo().SettingsFile.isEmpty());
    EXPECT_EQ(report.GetPrtInfo().Landscape, 1);
    EXPECT_GT(form.Pages(), portrait);  // a landscape page holds fewer rows
    EXPECT_EQ(form.PageCountLabel->text(), QString::number(form.Pages()));
    // Cancelled: nothing counted again.
    const int landscape = form.Pages();
    OnModal<TPrtInfoEditForm>([](TPrtInfoEditForm* f) {
        f->PortraitBtn->click();
        f->CancelBtnClick();
    });
    form.SetupBtnClick();
    EXPECT_EQ(form.Pages(), landscape);
}

// Saved settings of a catalogue template go to the workplace's "CONFIG.DAT";
// a template held by the template editor keeps its own file.
TEST_F(XRPrintoutTest, DialogSavedSettingsFollowTheTemplate)
{
    const QString before = QDir::currentPath();
    TOwnWorkFolder work;  // "CONFIG.DAT" is made in the working folder
    BuildBig();
    report.RepAlias = QStringLiteral("BIG_REP");
    TXRInfo& info = report.Template();
    info.Alias = QStringLiteral("BIG_REP");
    info.IsNew = false;
    info.Item = std::make_shared<TXRItem>();
    info.Item->Alias = info.Alias;
    info.Item->DatFile = Path("REPMAN.DAT");
    TPrintDlgForm form;
    form.SetReport(report);
    const auto saveTicked = [](TPrtInfoEditForm* f) {
        f->SaveSettingsBox->setChecked(true);
        f->OkBtnClick();
    };
    for (const int editorMode : {0, 1}) {
        info.EditorMode = uint8_t(editorMode);
        report.GetPrtInfo().SettingsFile = Path("REPMAN.DAT");
        report.GetPrtInfo().SettingsPath = QStringLiteral("BIG_REP");
        OnModal<TPrtInfoEditForm>(saveTicked);
        form.SetupBtnClick();
        if (editorMode == 0) {
            EXPECT_EQ(report.GetPrtInfo().SettingsFile, QStringLiteral("CONFIG.DAT"));
            EXPECT_EQ(report.GetPrtInfo().SettingsPath, QStringLiteral("REP_PRT_INFO\\BIG_REP"));
        } else {
            EXPECT_EQ(report.GetPrtInfo().SettingsFile, Path("REPMAN.DAT")) << "the editor's template keeps its file";
        }
    }
    QDir::setCurrent(before);
}

TEST_F(XRPrintoutTest, DialogWithoutPrinterKeepsSettingsViewAndChart)
{
    BuildSales();
    ASSERT_FALSE(HasFatalFailure());
    report.GetPrtInfo().Printer->Printers.clear();  // the machine has none
    TPrintDlgForm form;
    form.SetReport(report);
    EXPECT_FALSE(form.PrintBtn->isEnabled());
    EXPECT_FALSE(form.PreviewBtn->isEnabled());
    EXPECT_TRUE(form.SetupBtn->isEnabled());
    EXPECT_TRUE(form.ViewBtn->isEnabled());
    EXPECT_TRUE(form.DiagramBtn->isEnabled());
    EXPECT_TRUE(form.PageCountLabel->text().isEmpty());
    EXPECT_FALSE(form.edPageFrom->isEnabled());
    form.show();
    SaveScreenshot(&form, QStringLiteral("report-print-dialog-no-printer"));
}

// The program's own printers on a machine that has none: the PDF file is the
// printer. The preview works; "Печать" asks for the file, a cancelled choice
// prints nothing, and the report comes back from the file, written whole.
TEST_F(XRPrintoutTest, DialogWithoutAMachinePrinterSavesTheReportAsPdf)
{
    struct TNoMachinePrinters : TSystemPrinters {
        QStringList MachinePrinters() override { return {}; }
        QString MachineDefault() override { return {}; }
    } none;
    TServiceScope<IPrinterSystem> scope(&none);
    TPrtPrinter& app = AppPrinter();
    const QStringList savedList = app.Printers;
    const int savedIndex = app.PrinterIndex();
    app.Printers = app.SystemPrinters();
    app.SetPrinterIndex(-1);
    EXPECT_EQ(app.Printers, QStringList{PdfFilePrinter()});
    BuildSales();
    ASSERT_FALSE(HasFatalFailure());
    report.Title = QStringLiteral("Продажи: год");
    report.GetPrtInfo().PrinterName.clear();
    TPrintDlgForm form;
    form.SetReport(report);
    EXPECT_EQ(form.PrinterNamePanel->text(), QStringLiteral(" Файл PDF"));
    EXPECT_TRUE(form.PrintBtn->isEnabled());
    EXPECT_TRUE(form.PreviewBtn->isEnabled());
    EXPECT_EQ(form.PageCountLabel->text(), QStringLiteral("1"));
    form.show();
    SaveScreenshot(&form, QStringLiteral("report-print-dialog-pdf"));

    auto& impl = dynamic_cast<TXRPrintoutXRepImpl&>(static_cast<TXRPrintout*>(form.Printout())->Impl());
    int previewed = 0;
    impl.ShowPreview = [&](TXRPrintoutXRepImpl& p) {
        previewed = p.PreviewPrinter()->PageCount();
        TXRPreviewForm preview(nullptr, p.PreviewPrinter());
        preview.Printout = &p;
        preview.resize(800, 600);
        preview.show();
        SaveScreenshot(&preview, QStringLiteral("report-preview-pdf-printer"));
    };
    form.PreviewBtnClick();
    EXPECT_EQ(previewed, 1);

    const QString file = Path("Продажи за год.pdf");
    QStringList titles;
    QString proposed;
    bool confirm = false;
    THookScope<IFileDialogPresenter> dialogs([&](TFileDialogRequest& r) {
        titles << r.Title;
        proposed = r.FileName;
        r.FileName = file;
        return confirm;
    });
    form.PrintBtnClick();
    EXPECT_EQ(form.Result, 0) << "cancelled: nothing printed";
    EXPECT_FALSE(QFile::exists(file));
    confirm = true;
    form.PrintBtnClick();
    EXPECT_EQ(form.Result, 2);
    EXPECT_EQ(titles, QStringList(2, QStringLiteral("Сохранить отчет в файл PDF")));
    EXPECT_EQ(proposed, QStringLiteral("Продажи_ год.pdf"));
    ASSERT_EQ(PdfPages(file), 1);
    const QString text = PdfText(file);
    for (const char* cell : {"один", "пять", "50"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(cell))) << cell << "\n" << text.toStdString();
    // No work file beside it.
    const QStringList left = QDir(QFileInfo(file).path()).entryList({QStringLiteral("*.pdf*"), QStringLiteral(".*pdf*")},
                                                                      QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{QFileInfo(file).fileName()});
    boxes.clear();
    app.Printers = savedList;
    app.SetPrinterIndex(savedIndex);
}

// "Печать" prints at once with the dialog's copies and range: the system's
// print dialog is never shown, for a machine's printer neither.
TEST_F(XRPrintoutTest, PrintingTakesTheDialogsCopiesAndRangeAndAsksNothingMore)
{
    BuildBig();
    QPrinter* made = nullptr;
    int copies = 0;
    report.OnStartPrinting = [&](TXReport&) { copies = made->copyCount(); };  // the printout's copy takes it
    TPrintDlgForm form;
    form.SetReport(report);
    const int count = form.Pages();
    ASSERT_GE(count, 4);
    auto& impl = dynamic_cast<TXRPrintoutXRepImpl&>(static_cast<TXRPrintout*>(form.Printout())->Impl());
    const auto make = impl.MakePrinter;
    impl.MakePrinter = [&](const TPrtInfo& settings) {
        auto printer = make(settings);
        made = printer.get();
        return printer;
    };
    TShownCounter<QPrintDialog> systemDialogs;
    form.edCopies->setValue(3);
    form.edPageFrom->setValue(2);
    form.edPageTo->setValue(3);
    form.PrintBtnClick();
    EXPECT_EQ(form.Result, 2);
    EXPECT_EQ(copies, 3);
    ASSERT_EQ(PdfPages(pdf.File), 2);
    EXPECT_TRUE(PdfText(pdf.File, 1).contains(QStringLiteral("стр. 2 / %1").arg(count)));
    EXPECT_TRUE(PdfText(pdf.File, 2).contains(QStringLiteral("стр. 3 / %1").arg(count)));
    EXPECT_EQ(systemDialogs.Count, 0);

    QPrinter device(QPrinter::HighResolution);
    if (device.outputFormat() != QPrinter::NativeFormat)
        GTEST_SKIP() << "Qt has no native print engine here";
    OnModal<QPrintDialog>([](QPrintDialog* d) { d->reject(); });
    EXPECT_TRUE(AskPrintDestination(nullptr, device));
    EXPECT_EQ(systemDialogs.Count, 0);
}

TEST_F(XRPrintoutTest, EngineTemplateIsRefusedByTheBridgeWithoutEngine)
{
    BuildSales();
    ASSERT_FALSE(HasFatalFailure());
    report.Template().TemplateKind = 3;
    TPrintDlgForm form;
    EXPECT_THROW(form.SetReport(report), EFastReportIsOutOfService);
    EXPECT_FALSE(form.SetupBtn->isEnabled());
    EXPECT_FALSE(form.ViewBtn->isEnabled());
    EXPECT_FALSE(form.DiagramBtn->isEnabled());
    EXPECT_FALSE(form.PrinterGrBox->isEnabled());
}

TEST_F(XRPrintoutTest, PrintAtOnceClosesWithResultTwo)
{
    BuildSales();
    ASSERT_FALSE(HasFatalFailure());
    TPrintDlgForm form;
    form.SetReport(report);
    form.PrintAtOnce = true;
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(form.Result, 2);
    EXPECT_EQ(PdfPages(pdf.File), 1);
}

// ---- the data view

TEST_F(XRPrintoutTest, DataViewFindsAndSwitchesHeadings)
{
    BuildSales();
    ASSERT_FALSE(HasFatalFailure());
    report.Title = QStringLiteral("Продажи");
    int asked = 0;
    bool answer = false;
    THookScope<IReportFindRequest> request([&](QWidget*, QString& text, bool& whole) {
        ++asked;
        text = QStringLiteral("три");
        whole = true;
        return answer;
    });
    TXRViewForm form;
    form.SetReport(report);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Данные отчета:  Продажи"));
    form.ToolPanel->show();
    form.resize(640, 360);
    form.show();
    QApplication::processEvents();
    EXPECT_FALSE(form.FindNextBtn->isEnabled());
    form.FindFirstItemClick();  // cancelled
    EXPECT_FALSE(form.FindNextBtn->isEnabled());
    answer = true;
    form.FindFirstItemClick();
    EXPECT_TRUE(form.FindNextBtn->isEnabled());
    form.PopupMenuSetup();
    EXPECT_TRUE(form.EnableHeaderItem->isChecked());
    EXPECT_TRUE(form.FindNextItem->isEnabled());
    SaveScreenshot(&form, QStringLiteral("report-data-view"));
    form.ColNumerateItem->trigger();
    form.EnableHeaderItem->trigger();  // headings off turn numbers on
    form.PopupMenuSetup();
    EXPECT_FALSE(form.EnableHeaderItem->isChecked());
    EXPECT_TRUE(form.ColNumerateItem->isChecked());
    SaveScreenshot(&form, QStringLiteral("report-data-view-no-headings"));
    boxes.clear();
    form.FindNextItemClick();  // the second "три" (row 4), then none
    form.FindNextItemClick();
    EXPECT_FALSE(form.FindNextBtn->isEnabled());
    EXPECT_EQ(asked, 2);

    // The pop-up shown while no search could go on leaves Alt+F5 alive: the
    // key asks the search itself when pressed.
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    form.PopupMenu->popup(form.mapToGlobal(QPoint(20, 60)));
    EXPECT_FALSE(form.FindNextItem->isEnabled());
    form.PopupMenu->close();
    QTest::keyClick(&form, Qt::Key_F5);
    EXPECT_EQ(asked, 3);
    ASSERT_TRUE(form.FindNextBtn->isEnabled());
    QTest::keyClick(&form, Qt::Key_F5, Qt::AltModifier);
    QTest::keyClick(&form, Qt::Key_F5, Qt::AltModifier);
    EXPECT_FALSE(form.FindNextBtn->isEnabled()) << "the second \"три\", then none";
}

// What the data view shows as it stands on the screen: the text of the cell
// drawn marked, or why none is (no marked row, the marked row out of the
// window, the cell not drawn in the highlight).
QString MarkedCellNow(TXRViewForm& form, bool& marked)
{
    marked = false;
    TBrowseView* view = form.RViewCtl->View();
    TBrowseWinEngine& e = form.RViewCtl->RBrowse()->Engine();
    if (!(e.Flags & efCurrentRow) || e.CurrentRow < 0 || e.CurrentRow >= e.RowCount())
        return QStringLiteral("нет отмеченной строки");
    const TRowSlot& slot = e.Rows[size_t(e.CurrentRow)];
    const TBrowseColumn* cell = slot.Layout->CellOf(e.CurrentColumn);
    if (!cell)
        return QStringLiteral("нет отмеченной ячейки");
    const QRect rect = e.CellRect(e.CurrentRow, *cell).adjusted(2, 2, -2, -2);
    if (!view->viewport()->rect().contains(rect))
        return QStringLiteral("строка вне окна");
    // The window as it was last painted, not painted afresh.
    const QPoint at = view->viewport()->mapTo(view->window(), rect.topLeft());
    const QImage shown = view->screen()->grabWindow(view->window()->winId()).toImage();
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    int lit = 0;
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x)
            lit += shown.pixelColor(at + QPoint(x, y)) == highlight ? 1 : 0;
    if (lit < rect.width() * rect.height() / 2)
        return QStringLiteral("ячейка не выделена");
    marked = true;
    return ReadCellContent(e.CellContent(e.CurrentRow, *cell), cell->ContentSize).Text;
}

// Once the repaints asked for are done: at once offscreen, after the window
// system's round trips on a screen.
QString MarkedCell(TXRViewForm& form)
{
    QString shown;
    bool marked = false;
    (void)QTest::qWaitFor([&] { return (shown = MarkedCellNow(form, marked), marked); }, 30000);
    return shown;
}

// "Просмотр данных..." of the print dialog over 250 rows; "Найти" and "Далее"
// clicked, the text typed into "Поиск": the found row is brought into the
// window and marked there, the next one likewise.
TEST_F(XRPrintoutTest, DataViewBringsTheFoundRowIntoViewAndMarksIt)
{
    BuildBig();
    ASSERT_FALSE(HasFatalFailure());
    RegisterReportPrintWindows();
    TPrintDlgForm dialog;
    dialog.SetReport(report);
    QStringList marked;
    int firstShown = -1;
    OnModal<TXRViewForm>([&](TXRViewForm* form) {
        QApplication::processEvents();
        QScrollBar* bar = form->RViewCtl->View()->verticalScrollBar();
        firstShown = bar->value();
        OnModal<TRFindForm>([](TRFindForm* find) {
            QTest::keyClicks(find->TextEdit, QStringLiteral("25"));
            QTest::keyClick(find, Qt::Key_Return);
        });
        QTest::mouseClick(form->FindBtn, Qt::LeftButton);
        // The window manager gives the window back its activation when the
        // search window closes; offscreen there is none.
        form->activateWindow();
        marked << MarkedCell(*form);
        SaveScreenshot(form, QStringLiteral("report-data-view-found"));
        QTest::mouseClick(form->FindNextBtn, Qt::LeftButton);
        marked << MarkedCell(*form);
        SaveScreenScreenshot(QStringLiteral("report-data-view-found-next"));
        marked << QString::number(bar->value() > firstShown);
        QTest::mouseClick(form->CloseBtn, Qt::LeftButton);
    });
    QTest::mouseClick(dialog.ViewBtn, Qt::LeftButton);
    ReleaseReportPrintWindows();
    EXPECT_EQ(marked, (QStringList{QStringLiteral("25"), QStringLiteral("125"), QStringLiteral("1")}));
}

// A modeless data view of the report's view operation: one window per
// report, brought forward when asked again; closing it lets the report go.
TEST_F(XRPrintoutTest, ModelessDataViewLetsTheReportGoWhenClosed)
{
    BuildSales();
    ASSERT_FALSE(HasFatalFailure());
    RegisterReportPrintWindows();
    report.AddRef();  // the view's hold, handed over
    const int held = report.UseCount();
    report.NonModalView = true;
    report.ShowView(nullptr);
    IReportView& views = TService<IReportView>::Get();
    EXPECT_TRUE(views.IsShown(report));
    report.ShowView(nullptr);
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += dynamic_cast<TXRViewForm*>(w) && w->isVisible() ? 1 : 0;
    EXPECT_EQ(windows, 1);
    report.CloseView();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(views.IsShown(report));
    EXPECT_EQ(report.UseCount(), held - 1);
    ReleaseReportPrintWindows();
}

TEST_F(XRPrintoutTest, AutomaticPreviewByConfiguration)
{
    BuildSales();
    ASSERT_FALSE(HasFatalFailure());
    struct TParams : IConfigParams {
        int Value = 0;
        bool GetInteger(const QString& designation, int& value) override
        {
            if (designation != QLatin1String("cfg_APreview"))
                return false;
            value = Value;
            return true;
        }
        bool GetString(const QString&, QString&) override { return false; }
    } params;
    TServiceScope<IConfigParams> scope(&params);
    for (int setting : {0, 1}) {
        params.Value = setting;
        TPrintDlgForm form;
        form.SetReport(report);
        int previews = 0;
        auto& impl = dynamic_cast<TXRPrintoutXRepImpl&>(static_cast<TXRPrintout*>(form.Printout())->Impl());
        impl.ShowPreview = [&](TXRPrintoutXRepImpl&) { ++previews; };
        form.show();
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(previews, setting) << setting;
    }
}

}  // namespace
