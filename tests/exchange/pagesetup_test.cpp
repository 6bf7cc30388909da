// Page setup with and without printers, and column widths by both rules.
#include "SheetFixture.h"

#include "platform/Exception.h"

namespace {

// Both printer tests run these same steps, so what differs in their results comes from the number
// of printers alone. The cell and Finish at the end give the sheet some content and complete it
// for saving.
void SetUpPage(TOleSheet& sheet)
{
    sheet.SetOrientation(true);
    // One unit of margin is sent as 75 points: 0.75 becomes 56.25 and 0.5 becomes 37.5. The file
    // keeps inches of 72 points, so the left margin reads back as 56.25 / 72 = 0.78125.
    sheet.SetLeftMargin(0.75);
    sheet.SetRightMargin(0.5);
    sheet.SetTopMargin(1);
    sheet.SetBottomMargin(1);
    sheet.SetPrintGridlines(true);
    // The outer blanks are cut off. The ampersand is sent as it stands but doubled in the file,
    // where a single one would start a header code such as the &C in front of the text.
    sheet.SetPageHeader(QStringLiteral("  Отчёт о продажах & возвратах  "));
    sheet.SetPageFooter(QStringLiteral("   "));
    // The break goes before row 12, while the file names the last row of the page, hence the 11 in
    // both tests.
    sheet.AddPageBreak(12);
    sheet.SelectRange(1, 1, 1, 1);
    sheet.PutText(QStringLiteral("x"));
    sheet.Finish();
}

}  // namespace

TEST_F(TSheetTest, PageSetupWithAPrinter)
{
    auto sheet = MakeSheet();
    SetUpPage(*sheet);
    EXPECT_EQ(Sent.filter("PageSetup.LeftMargin"), QStringList{"PageSetup.LeftMargin = 56.25"});
    EXPECT_TRUE(Sent.filter("Footer").isEmpty()) << "a blank footer writes nothing";
    // The order counts too: the centre and left headers are emptied before the centre gets the new
    // text.
    EXPECT_EQ(Sent.filter("Header"), (QStringList{"PageSetup.CenterHeader = \"\"", "PageSetup.LeftHeader = \"\"",
                                                  "PageSetup.CenterHeader = \"Отчёт о продажах & возвратах\""}));
    EXPECT_TRUE(Sent.contains("ActiveSheet.DisplayPageBreaks = False"));
    const auto book = SaveAndRead(*sheet);
    const auto& s = book.Sheets.at(0);
    EXPECT_EQ(s.Orientation, "landscape");
    EXPECT_DOUBLE_EQ(s.Margins.value("left"), 56.25 / 72);
    EXPECT_DOUBLE_EQ(s.Margins.value("right"), 37.5 / 72);
    EXPECT_DOUBLE_EQ(s.Margins.value("top"), 75.0 / 72);
    EXPECT_DOUBLE_EQ(s.Margins.value("bottom"), 75.0 / 72);
    EXPECT_TRUE(s.PrintGridlines);
    EXPECT_EQ(s.Header, "&CОтчёт о продажах && возвратах");
    EXPECT_EQ(s.Footer, "");
    EXPECT_EQ(s.RowBreaks, QList<int>{11}) << "the page ends after row 11";
}

TEST_F(TSheetTest, WithoutPrintersOnlyThePageBreak)
{
    Printers = 0;
    auto sheet = MakeSheet();
    SetUpPage(*sheet);
    EXPECT_TRUE(Sent.filter("PageSetup").isEmpty());
    EXPECT_FALSE(Sent.contains("ActiveSheet.DisplayPageBreaks = False"));
    EXPECT_EQ(Sent.filter("PageBreaks"), QStringList{"HPageBreaks.Add(Before:=Range(\"A12:A12\"))"});
    const auto book = SaveAndRead(*sheet);
    const auto& s = book.Sheets.at(0);
    EXPECT_EQ(s.Orientation, "");
    EXPECT_FALSE(s.PrintGridlines);
    EXPECT_EQ(s.Header, "");
    EXPECT_EQ(s.RowBreaks, QList<int>{11});
}

TEST_F(TSheetTest, PageLimitsAreToldBeforeSaving)
{
    auto sheet = MakeSheet();
    // Rows 2 to 1024 make 1023 breaks, exactly the limit, and none of them may throw. The break at
    // row 2000 is then the first one too many.
    for (int row = 2; row <= 1024; ++row)
        sheet->AddPageBreak(row);
    try {
        sheet->AddPageBreak(2000);
        FAIL() << "a 1024th page break";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "На листе Excel не может быть больше 1023 разрывов страниц");
    }
    try {
        sheet->SetPageHeader(QString(300, QLatin1Char('x')));
        FAIL() << "a header of 300 characters";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("Колонтитул длиннее 253 знаков не помещается на страницу:\n"));
    }
    // The sheet can still be saved after both refusals, and the count shows that the refused break
    // was not kept.
    const auto book = SaveAndRead(*sheet);
    EXPECT_EQ(book.Sheets.at(0).RowBreaks.size(), 1023);
}

TEST_F(TSheetTest, ColumnWidthsByBothRules)
{
    // A fraction is cut off, not rounded: 12.9 gives 12 and 254.99 gives 254. Widths of 255 and
    // more are scaled down instead of refused, so 2550 gives 10 and 300 gives 1. Columns 0 and -2
    // are passed over silently, while a negative width and a column beyond 16384 raise an error.
    const struct {
        int column;
        double width;
        double written;  // -1: nothing
        const char* error;
    } cases[] = {
        {3, 12.9, 12, nullptr},
        {3, 2550, 10, nullptr},
        {4, 300, 1, nullptr},
        {5, 254.99, 254, nullptr},
        {0, 20, -1, nullptr},
        {-2, 20, -1, nullptr},
        {6, -5, -1, "Не удалось установить ширину -5 для колонки 6\n\nШирина колонки должна быть от 0 до 255"},
        {16385, 10, -1,
         "Не удалось установить ширину 10 для колонки 16385\n\nКоличество колонок должно быть меньше или равно 16384"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << " " << c.width);
        // Each case has its own sheet, so an empty list of widths means that this very call wrote
        // nothing.
        auto sheet = MakeSheet();
        QString error;
        try {
            sheet->SetColumnWidth(c.column, c.width);
        } catch (const Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, c.error ? QString::fromUtf8(c.error) : QString());
        const auto book = SaveAndRead(*sheet);
        const auto& widths = book.Sheets.at(0).Widths;
        if (c.written < 0) {
            EXPECT_TRUE(widths.isEmpty());
        } else {
            // The file keeps a width with the cell padding of its font.
            ASSERT_TRUE(widths.contains(c.column));
            // The padding only adds to the width, so the value read back lies between the whole
            // number and 0.72 above it.
            EXPECT_NEAR(widths.value(c.column), c.written, 0.72);
            EXPECT_GE(widths.value(c.column), c.written);
        }
    }
    auto sheet = MakeSheet();
    sheet->SetColumnWidth(2, 30);
    // The text in C1 makes column 3 the last one in use. Column 4 then has no width to tell and
    // gives 0.
    sheet->SelectRange(1, 3, 1, 3);
    sheet->PutText(QStringLiteral("x"));
    EXPECT_EQ(sheet->GetColumnWidth(2), 30);
    EXPECT_EQ(sheet->GetColumnWidth(4), 0) << "beyond the last column";
}
