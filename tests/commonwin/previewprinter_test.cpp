// The page recorder and the preview surface: the measurements and their
// refusals, recording again, pages out of range, pages drawn on demand, the
// layouts by mode kept on resizes.
#include "commonwin/PreviewPrinter.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>

namespace {

// A4 portrait at 600 dpi: 200 × 287 mm printable from (118, 118) of the sheet.
void A4(TPreviewPrinter& p, bool landscape = false)
{
    QSize printable(4724, 6780);
    QSizeF mm(200, 287);
    QSize sheet(4960, 7016);
    if (landscape) {
        printable.transpose();
        mm.transpose();
        sheet.transpose();
    }
    p.SetPageMetrics(printable, mm, 600, 600);
    p.SetPhysicalPage(sheet, QPoint(118, 118));
}

void Record(TPreviewPrinter& p, int pages)
{
    p.BeginDoc();
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            p.NewPage();
        p.Canvas()->drawText(100, 100, QStringLiteral("лист %1").arg(i + 1));
    }
    p.EndDoc();
}

TEST(PreviewPrinter, MeasurementsAndTheirRefusals)
{
    TPreviewPrinter p;
    A4(p);
    EXPECT_EQ(p.PrintableWidth(96), 756);   // 200 mm at 96 ppi
    EXPECT_EQ(p.PrintableHeight(96), 1085);
    EXPECT_EQ(p.LeftMargin(96), 19);         // 5 mm
    EXPECT_EQ(p.PageWidth(96), 794);         // 210 mm
    EXPECT_EQ(p.PageHeight(96), 1122);       // 297 mm, by the printable area's millimetres per pixel
    TPreviewPrinter none;
    none.SetPageMetrics(QSize(0, 0), QSizeF(0, 0), 0, 0);
    const std::pair<std::function<int()>, const char*> cases[] = {
        {[&] { return none.LeftMargin(96); }, "Не удалось вычислить отступ слева"},
        {[&] { return none.TopMargin(96); }, "Не удалось вычислить отступ сверху"},
        {[&] { return none.PrintableWidth(96); }, "Не удалось вычислить ширину области печати"},
        {[&] { return none.PrintableHeight(96); }, "Не удалось вычислить высоту области печати"},
        {[&] { return none.PageWidth(96); }, "Не удалось вычислить ширину страницы"},
        {[&] { return none.PageHeight(96); }, "Не удалось вычислить высоту страницы"},
    };
    for (const auto& [measure, text] : cases) {
        try {
            measure();
            ADD_FAILURE() << text;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(text));
        }
    }
}

TEST(PreviewPrinter, RecordingAgainStartsEmptyAndPagesOutOfRangeAreIgnored)
{
    TPreviewPrinter p;
    A4(p);
    EXPECT_EQ(p.State(), 0);
    Record(p, 3);
    EXPECT_EQ(p.State(), 2);
    EXPECT_EQ(p.PageCount(), 3);
    TKPreview view(nullptr, &p);
    view.SetPreviewPage(2);
    view.SetPreviewPage(4);
    EXPECT_EQ(view.GetPreviewPage(), 2);
    view.SetPreviewPage(0);
    EXPECT_EQ(view.GetPreviewPage(), 2);
    Record(p, 1);
    EXPECT_EQ(p.PageCount(), 1);
    p.Reset();
    EXPECT_EQ(p.State(), 0);
    EXPECT_EQ(p.PageCount(), 0);
}

// Pages drawn on demand: none before one is shown, each when it is shown;
// the last four shown are kept, an older one is drawn again; repaints draw
// nothing; the count is the source's, pages outside it are not drawn.
TEST(PreviewPrinter, PagesDrawnWhenTheyAreShown)
{
    TPreviewPrinter p;
    A4(p);
    QList<int> drawn;
    p.SetPageSource(2000, [&](int n, QPainter& canvas) {
        drawn << n;
        canvas.drawText(100, 100, QStringLiteral("лист %1").arg(n));
    });
    EXPECT_EQ(p.State(), 2);
    EXPECT_EQ(p.PageCount(), 2000);
    EXPECT_TRUE(drawn.isEmpty());
    TKPreview view(nullptr, &p);
    view.resize(400, 300);
    view.show();
    for (int n : {1, 2000, 1999, 3, 1, 2, 2000})
        view.SetPreviewPage(n);
    view.widget()->repaint();
    EXPECT_EQ(drawn, (QList<int>{1, 2000, 1999, 3, 2, 2000}));
    EXPECT_EQ(p.Page(2).boundingRect(), QRect(0, 0, 4724, 6780));
    EXPECT_TRUE(p.Page(2001).isNull());
    EXPECT_TRUE(p.Page(0).isNull());
    EXPECT_EQ(drawn.size(), 6);
    p.Reset();
    EXPECT_EQ(p.State(), 0);
    EXPECT_EQ(p.PageCount(), 0);
}

TEST(PreviewPrinter, LayoutsByModeFollowTheWindow)
{
    struct Case {
        const char* What;
        bool Landscape;
        QSize Window;
        bool HeightFit;  // the sheet fills the height, else the width
    } const cases[] = {
        {"portrait in a wide window", false, QSize(900, 500), true},
        {"landscape in a narrow window", true, QSize(500, 900), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TPreviewPrinter p;
        A4(p, c.Landscape);
        Record(p, 1);
        TKPreview view(nullptr, &p);
        view.setFrameShape(QFrame::NoFrame);
        view.resize(c.Window);
        view.show();
        view.FitPage();
        EXPECT_EQ(view.Mode(), TKPreview::WholePage);
        const QRect sheet = view.SheetRect();
        const QSize visible = view.maximumViewportSize();
        if (c.HeightFit)
            EXPECT_EQ(sheet.height(), visible.height() - 2 * (20 + 3));
        else
            EXPECT_EQ(sheet.width(), visible.width() - 2 * (20 + 3));
        EXPECT_LE(view.PanelSize().width(), visible.width());
        // Kept on a resize.
        view.resize(c.Window * 2);
        EXPECT_EQ(view.Mode(), TKPreview::WholePage);
        const QSize bigger = view.maximumViewportSize();
        if (c.HeightFit)
            EXPECT_EQ(view.SheetRect().height(), bigger.height() - 2 * (20 + 3));
        else
            EXPECT_EQ(view.SheetRect().width(), bigger.width() - 2 * (20 + 3));
    }
    // At the default zoom a window wider than the sheet centres it.
    TPreviewPrinter p;
    A4(p);
    TKPreview view(nullptr, &p);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(2000, 600);
    view.ZoomTo(100);
    const int w = p.PageWidth(view.logicalDpiX()) + (20 + 3) * 2;
    EXPECT_EQ(view.SheetRect().left(), 20 + 3 + (view.maximumViewportSize().width() - w) / 2);
    EXPECT_EQ(view.Mode(), TKPreview::FixedZoom);
}

}  // namespace
