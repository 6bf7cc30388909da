// Report fonts as drawn and the system's printers: a font table's fonts made
// once and shared, put on a painter; every printer font measured on a real
// device (a PDF printer).
#include "PdfPrinters.h"
#include "reports/ReportTestUtil.h"

#include "reports/RUtils.h"
#include "reportswin/ReportFonts.h"
#include "reportswin/ReportWindows.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>

namespace {

using ReportPrintingTest = ReportFixture;

TEST_F(ReportPrintingTest, FontTableFontsAreMadeOnceSharedAndSelected)
{
    TRepFontTable table = ThirtyFonts();
    ASSERT_EQ(table.Count, 30);
    // Fonts are made once and shared by a copy.
    const std::shared_ptr<TRepFont> data = RepFontTableCreateFonts(table);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->pixelSize(), 12);
    EXPECT_EQ(data, table.Entries[0].Font);
    TRepFontTable copy;
    RepFontTableCopy(copy, table);
    EXPECT_EQ(copy.Count, 30);
    EXPECT_EQ(copy.Entries[3].Font, table.Entries[3].Font);
    EXPECT_TRUE(copy.Entries[3].Font);

    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    TRepLogFont lf = table.Entries[0].LogFont;
    lf.Height = -30;
    TRepFontTable other;
    RepFontTableAdd(other, 1, lf);
    EXPECT_FALSE(RepFontTableCreateFonts(other));  // no data font in it
    EXPECT_TRUE(RepFontTableSelect(other, painter, 1));
    EXPECT_EQ(painter.font().pixelSize(), 30);
    EXPECT_FALSE(RepFontTableSelect(other, painter, 1));  // already on the painter
    boxes.clear();
    EXPECT_FALSE(RepFontTableSelect(other, painter, 7));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Module: ..\\reports\\RUTILS\nLine: 58");
    RepFontTableDeleteFonts(other);
    EXPECT_EQ(other.Count, 0);
}


TEST_F(ReportPrintingTest, PrepareMeasuresEveryFontOnAPrinter)
{
    TPdfPrinters pdf;
    TServiceScope<IPrinterSystem> scope(&pdf);
    SetAppPrinter(nullptr);
    TPrtInfo info;
    info.PrinterName = QStringLiteral("PDF");
    info.Copies = 3;
    info.PreviewFlag = true;
    info.Fonts.GetByType(pftReportHeader).Font.Size = 20;
    info.Prepare();
    ASSERT_TRUE(info.PrinterValid);
    EXPECT_GT(info.PrintableWidth, 0);
    EXPECT_GT(info.PrintableHeightMm, 0);
    EXPECT_GE(info.PhysicalHeight, info.PrintableHeight);
    EXPECT_FALSE(info.PreviewFlag);
    EXPECT_EQ(AppPrinter().Copies, 3);
    EXPECT_EQ(pdf.Device(QString(), false).copyCount(), 3);
    ExpectFontsMeasured(info);
    EXPECT_GT(info.Fonts.GetByType(pftReportHeader).TextHeight, info.Fonts.GetByType(pftData).TextHeight);

    // Landscape swaps the page.
    const TPrinterPage portrait = pdf.Page(QStringLiteral("PDF"), false, 1);
    const TPrinterPage landscape = pdf.Page(QStringLiteral("PDF"), true, 1);
    EXPECT_EQ(portrait.PhysicalWidth, landscape.PhysicalHeight);
    EXPECT_EQ(portrait.PhysicalHeight, landscape.PhysicalWidth);
}

} // namespace
