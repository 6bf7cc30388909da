// "Свойства шаблона" and "Просмотр" offscreen over the PDF test printer:
// the values they open with, what arrows, fields, clicks and keys change,
// what reaches the caller's setup, and printing from the preview.
#include "printforms/PageSetupTestUtil.h"

#include "Screenshots.h"
#include "common/MessageBox.h"
#include "printforms/MFPreview.h"
#include "printforms/TempParams.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Gives each window test a loaded setup on the PDF test printer and a recorder for message boxes.
// The member order matters: printerScope is declared before setup, so the test printer is in place
// when setup is built and is still there when setup is destroyed.
class PageSetupWindows : public PageSetupTest {
protected:
    PageSetupWindows() : printerScope(&printers)
    {
        setup.LoadPapers(true);
    }
    // Message boxes are recorded and answered with the next answer.
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        shown.append(r.text);
        return answer;
    }};
    QStringList shown;
    // The handler reads this at the moment a box appears, so a test sets it before the click that
    // raises the box.
    int answer = IDOK;
    TServiceScope<IPrinterSystem> printerScope;
    TWizPrinter setup{QStringLiteral("Счет")};
};

TEST_F(PageSetupWindows, TemplateParamsOpenOnTheSetupAndArrowsChangeTheSize)
{
    TTempParams window(setup);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Свойства шаблона"));
    EXPECT_EQ(window.cbPSize->currentText(), QStringLiteral("A4"));
    EXPECT_TRUE(window.rbPortrait->isChecked());
    // The fields show centimetres with a decimal comma, while the setup holds tenths of a
    // millimetre: 2100 is shown as 21 and a margin of 250 as 2,5.
    EXPECT_EQ(window.eWidth->text(), QStringLiteral("21"));
    EXPECT_EQ(window.eLength->text(), QStringLiteral("29,7"));
    EXPECT_EQ(window.eOffsTop->text(), QStringLiteral("2"));
    EXPECT_EQ(window.eOffsLeft->text(), QStringLiteral("2,5"));
    EXPECT_EQ(window.eOffsBottom->text(), QStringLiteral("2"));
    EXPECT_EQ(window.eOffsRight->text(), QStringLiteral("2,5"));
    EXPECT_EQ(window.SampleView->PageWidth(), 2100);
    SaveScreenshot(&window, QStringLiteral("template-params-page"));

    // One arrow step is 0,1 cm, or 10 units, so 2970 becomes 2960. The paper is looked up again
    // after each step: 2960 matches no paper and turns the list to custom, and the step back finds
    // A4 again.
    window.UpDown2Down->click();
    EXPECT_EQ(window.eLength->text(), QStringLiteral("29,6"));
    EXPECT_EQ(window.Copy().GetPageHeight(), 2960);
    EXPECT_EQ(window.cbPSize->currentText(), QStringLiteral("Специальный"));
    EXPECT_EQ(window.SampleView->PageHeight(), 2960);
    window.UpDown2Up->click();
    EXPECT_EQ(window.cbPSize->currentText(), QStringLiteral("A4"));
    window.UpDown1Up->click();
    EXPECT_EQ(window.eWidth->text(), QStringLiteral("21,1"));
    EXPECT_EQ(window.Copy().GetPageWidth(), 2110);

    window.cbPSize->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // sends the signal itself to run the window's handler.
    emit window.cbPSize->activated(1);
    EXPECT_EQ(window.eWidth->text(), QStringLiteral("14,8"));
    // Landscape swaps the A5 fields from 14,8 x 21 to 21 x 14,8, and the orientation picture and
    // the sample have to turn with them.
    window.rbLandscape->click();
    EXPECT_TRUE(window.iLands->isVisibleTo(&window));
    EXPECT_FALSE(window.iPortr->isVisibleTo(&window));
    EXPECT_EQ(window.eWidth->text(), QStringLiteral("21"));
    EXPECT_EQ(window.eLength->text(), QStringLiteral("14,8"));
    EXPECT_GT(window.SampleView->PageRect().width(), window.SampleView->PageRect().height());
    SaveScreenshot(&window, QStringLiteral("template-params-landscape"));
    // The caller's setup has not moved.
    EXPECT_EQ(setup.GetPageWidth(), 2100);
    window.bCancel->click();
    EXPECT_EQ(setup.GetPaperCode(), 9);
    EXPECT_FALSE(setup.IsLandscape());
}

TEST_F(PageSetupWindows, TemplateParamsMarginsAndTypedSizes)
{
    TTempParams window(setup);
    window.show();
    window.pcParams->setCurrentWidget(window.tsOffsets);
    // Typing updates the sample at once, without OK: 3 cm becomes 300 and 1,25 cm becomes 125.
    // Text that isn't a number counts as 0 in the sample, and it is only refused when the window
    // is confirmed.
    window.eOffsTop->setText(QStringLiteral("3"));
    EXPECT_EQ(window.SampleView->Margins().top(), 300);
    window.eOffsLeft->setText(QStringLiteral("1,25"));
    EXPECT_EQ(window.SampleView->Margins().left(), 125);
    window.eOffsLeft->setText(QStringLiteral("абв"));
    EXPECT_EQ(window.SampleView->Margins().left(), 0);
    SaveScreenshot(&window, QStringLiteral("template-params-margins"));

    // A non-number keeps the window open on OK with the conversion error.
    window.bOk->click();
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("абв"))) << shown[0].toStdString();
    // The valid 3 cm top margin must not reach the caller either while another field is refused:
    // OK writes back everything or nothing.
    EXPECT_EQ(setup.GetMargin(0), 200);

    // Inside the 0,5 cm unprintable strip: Cancel, Yes, then No.
    shown.clear();
    window.eOffsLeft->setText(QStringLiteral("0,2"));
    // Cancel returns to the window with the typed value as it was. Yes moves the margin to the
    // border, 0,5 cm or 50 units, in both the field and the copy, but leaves the window open, so a
    // further OK is needed to accept the result.
    answer = IDCANCEL;
    window.bOk->click();
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QStringLiteral("Одно или несколько полей лежат вне области печати.\nИзменить значения полей автоматически?"));
    EXPECT_EQ(window.eOffsLeft->text(), QStringLiteral("0,2"));
    answer = IDYES;
    window.bOk->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.eOffsLeft->text(), QStringLiteral("0,5"));
    EXPECT_EQ(window.Copy().GetMargin(2), 50);
    window.eOffsLeft->setText(QStringLiteral("0,2"));
    // No keeps a margin inside the strip. It is set before the bad width is tried, yet that click
    // must show a single box about the width, which proves that the sizes are read before the
    // margin question is asked.
    answer = IDNO;
    // A typed width is read too; a non-number is refused first.
    window.eWidth->setText(QStringLiteral("ширина"));
    shown.clear();
    window.bOk->click();
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("ширина")));
    // The two typed sizes are 1480 x 2100, so the paper is recognised as A5 without being picked
    // from the list. The margin of 0,2 cm arrives as 20, since the answer was No.
    window.eWidth->setText(QStringLiteral("14,8"));
    window.eLength->setText(QStringLiteral("21"));
    window.bOk->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(setup.GetMargin(2), 20);
    EXPECT_EQ(setup.GetMargin(0), 300);
    EXPECT_EQ(setup.PaperName(), QStringLiteral("A5"));
    EXPECT_EQ(setup.GetPaperCode(), 11);
}

TEST_F(PageSetupWindows, TemplateParamsFormulasTabAndLeavingBadMargins)
{
    TTempParams window(setup);
    window.show();
    window.pcParams->setCurrentWidget(window.tsOffsets);
    window.eOffsTop->setText(QStringLiteral("x"));
    // Leaving the margins tab with a non-number is undone: the window puts the old tab back. Once
    // the field holds a number again, the same switch goes through.
    window.pcParams->setCurrentWidget(window.tsFmls);
    EXPECT_EQ(window.pcParams->currentWidget(), window.tsOffsets);
    window.eOffsTop->setText(QStringLiteral("2"));
    window.pcParams->setCurrentWidget(window.tsFmls);
    // The sample is hidden on the formulas tab and has to come back with the page tab, so both
    // directions are checked.
    EXPECT_FALSE(window.gbSampleView->isVisibleTo(&window));
    window.Button1->click();
    EXPECT_EQ(window.sgFmls->rowCount(), 3);
    SaveScreenshot(&window, QStringLiteral("template-params-formulas"));
    window.pcParams->setCurrentWidget(window.TabSheet1);
    EXPECT_TRUE(window.gbSampleView->isVisibleTo(&window));
}

// The page fills the sample's width or height exactly: the scale is a ratio
// of whole numbers, so no size comes out one pixel short.
TEST(SampleView, PageFillsTheSampleAtItsScale)
{
    struct Case {
        int pageWidth, pageHeight, viewWidth, viewHeight;
        QRect page;
    };
    // The tighter side fills the view and the other is cut to whole pixels, then centred. In the
    // first row 126 * 2100 / 2970 = 89.1 gives a width of 89, and (186 - 89) / 2 = 48.5 gives an x
    // of 48. A view without width has an empty page rectangle instead of a division by zero.
    const Case cases[] = {
        {2100, 2970, 186, 126, QRect(48, 0, 89, 126)},   // the window's own sample
        {2100, 2970, 252, 400, QRect(0, 22, 252, 356)},
        {2970, 2100, 400, 250, QRect(23, 0, 353, 250)},  // landscape: full height, centred
        {2100, 2970, 0, 126, QRect()},
    };
    for (const Case& c : cases) {
        TSampleView view;
        view.resize(c.viewWidth, c.viewHeight);
        view.SetSample(c.pageWidth, c.pageHeight, QRect(250, 200, 250, 200));
        EXPECT_EQ(view.PageRect(), c.page) << c.pageWidth << "x" << c.pageHeight << " in " << c.viewWidth << "x"
                                           << c.viewHeight;
    }
}

// Changing the text alone doesn't apply a zoom; the Return key does. The event goes straight to
// the line edit inside the combo box, and sendEvent handles it before returning, so the new zoom
// can be checked on the next line.
void TypeZoom(TMFPreview& preview, const QString& text)
{
    preview.cbScale->setEditText(text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(preview.cbScale->lineEdit(), &enter);
}

// Sends only the press, without a release, because the preview zooms on the press.
void Click(QWidget* widget, Qt::MouseButton button)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), widget->mapToGlobal(QPointF(10, 10)), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

TEST_F(PageSetupWindows, PreviewZoomsPagesAndPrints)
{
    TNumberedPages pages{3};
    TMFPreview preview(std::ref(pages), nullptr, setup);
    preview.resize(1000, 700);
    preview.show();
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Просмотр"));
    EXPECT_EQ(preview.GetPage(), 1);
    EXPECT_EQ(preview.GetZoom(), 75);
    EXPECT_EQ(preview.cbScale->currentText(), QStringLiteral("75%"));
    EXPECT_FALSE(preview.SetupButton->isVisibleTo(&preview));
    EXPECT_EQ(preview.PageSize100(), QSize(setup.GetPageWidthPx(false), setup.GetPageHeightPx(false)));
    // The panel size is cut to whole pixels: an A4 width of 793 at 75% is 594.75 and gives 594.
    EXPECT_EQ(preview.PagePanel->width(), int(preview.PageSize100().width() * 0.75));
    SaveScreenshot(&preview, QStringLiteral("preview-75"));
    {
        // "Страница 1" and its frame are on the page, at the margins.
        const QImage page = preview.PaintBox->grab().toImage();
        int dark = 0;
        // Grows to the bounding box of all dark pixels, so its left and top edges are where the
        // printed content begins. A left margin of 94 screen pixels is expected near 70.5 at 75%.
        QRect where;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128) {
                    ++dark;
                    where |= QRect(x, y, 1, 1);
                }
        EXPECT_GT(dark, 100);
        EXPECT_NEAR(where.left(), setup.GetMargin(6) * 0.75, 5);  // the text's own bearing
        EXPECT_NEAR(where.top(), setup.GetMargin(4) * 0.75, 5);
    }

    struct Case {
        const char* typed;
        double zoom;
    };
    // The limits are 20 and 800, and typed values beyond them are pulled in rather than refused.
    // Blanks and the percent sign are ignored, and 150,4 becomes a whole 150. The 200 row comes
    // last because the failed entry below must leave that value standing.
    const Case cases[] = {{"300", 300}, {"1000", 800}, {"5", 20}, {" 75% ", 75}, {"150,4", 150}, {"200", 200}};
    for (const Case& c : cases) {
        TypeZoom(preview, QString::fromUtf8(c.typed));
        EXPECT_EQ(preview.GetZoom(), c.zoom) << c.typed;
        EXPECT_EQ(preview.PagePanel->height(), int(preview.PageSize100().height() * c.zoom / 100)) << c.typed;
    }
    SaveScreenshot(&preview, QStringLiteral("preview-200"));
    TypeZoom(preview, QStringLiteral("много"));
    EXPECT_EQ(preview.GetZoom(), 200);
    EXPECT_EQ(shown.size(), 1);
    preview.cbScale->setCurrentIndex(3);
    // As with the paper list, choosing an entry from code doesn't run the handler, so the signal
    // is sent by hand; entry 3 is 75%.
    emit preview.cbScale->OnSelEndOk(preview.cbScale);
    EXPECT_EQ(preview.GetZoom(), 75);

    // A left click zooms in, here from 75 to 125. A right click zooms out, but at the lower limit
    // of 20 it changes neither the zoom nor the text in the list.
    Click(preview.PaintBox, Qt::LeftButton);
    EXPECT_EQ(preview.GetZoom(), 125);
    TypeZoom(preview, QStringLiteral("20"));
    Click(preview.PaintBox, Qt::RightButton);
    EXPECT_EQ(preview.GetZoom(), 20);
    EXPECT_EQ(preview.cbScale->currentText(), QStringLiteral("20%"));

    preview.sbNext->click();
    preview.sbNext->click();
    EXPECT_EQ(preview.GetPage(), 3);
    // A further step on the last page is ignored, so the page stays 3 and one step back gives 2.
    preview.sbNext->click();
    EXPECT_EQ(preview.GetPage(), 3);
    preview.sbPrev->click();
    EXPECT_EQ(preview.GetPage(), 2);

    // Cleared so that the first entry belongs to the print job and not to the drawing of the
    // preview. The job asks with -1 first and ends with the zero-based pages 0, 1 and 2, while the
    // preview stays on its page 2, counted from 1.
    pages.Asked.clear();
    preview.PrintButton->click();
    EXPECT_EQ(preview.GetPage(), 2);
    EXPECT_EQ(pages.Asked.first(), -1);
    EXPECT_EQ(pages.Asked.mid(pages.Asked.size() - 3), (QList<int>{0, 1, 2}));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {printers.File});
    info.waitForFinished(30000);
    // The line end in the pattern keeps a count such as 30 from matching.
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+3\\n")));

    // Nothing changed: the caller's setup is left alone.
    preview.close();
    EXPECT_EQ(preview.result(), QDialog::Rejected);
}

TEST_F(PageSetupWindows, PreviewGivesAChangedCopyBack)
{
    TNumberedPages pages{1};
    TMFPreview preview(std::ref(pages), nullptr, setup);
    preview.show();
    // A change in the preview's copy decides the result: Escape closes the window as Accepted and
    // writes the copy back, whereas the test above, which only zoomed, paged and printed, ended as
    // Rejected.
    preview.Copy().SetMargin(0, 100);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&preview, &escape);
    EXPECT_FALSE(preview.isVisible());
    EXPECT_EQ(preview.result(), QDialog::Accepted);
    EXPECT_EQ(setup.GetMargin(0), 100);
}

}  // namespace
