// A report written as the report printer writes it, read back from the
// .xlsx file.
#include "SheetFixture.h"

#include "../CommaLocale.h"

#include "common/Guards.h"
#include "common/SysUtils.h"

TEST_F(TSheetTest, AReportShapedWorkbookReadsBack)
{
    TLocal_DecimalSeparator comma(u',');
    auto sheet = MakeSheet();
    // Sheet choice for a new file: a sheet after the last one, named, the
    // fresh first sheet deleted, the report's sheet made active.
    ASSERT_EQ(sheet->GetSheetCount(), 1);
    sheet->AddSheets(2, 1);
    sheet->RenameSheet(2, QStringLiteral("Продажи"));
    sheet->DeleteSheets(1, 1);
    sheet->ActivateSheet(1);
    ASSERT_EQ(sheet->GetSheetCount(), 1);
    EXPECT_EQ(sheet->GetSheetName(1), "Продажи");
    // Page settings, widths, then the buffer.
    sheet->SetLeftMargin(0.75);
    sheet->SetTopMargin(1);
    sheet->SetBottomMargin(1);
    sheet->SetOrientation(false);
    sheet->SetPageHeader(QStringLiteral("Продажи за май"));
    sheet->SetPageFooter(QStringLiteral("Стр."));
    sheet->BufferFirstColumn = 1;
    sheet->SetColumnWidth(1, 20.5);
    sheet->SetColumnWidth(2, 3000);
    sheet->SetColumnWidth(3, 11);
    sheet->BufferColumns = 3;
    // The title over three columns, bold and centred across.
    sheet->SelectRange(1, 1, 1, 3);
    sheet->SetFont(QStringLiteral("Arial"), 14, true, false, false);
    sheet->SetAlignment(7, false, 2, 0);
    sheet->PutText(QStringLiteral("Продажи"));
    // Captions with all borders and a highlight.
    const QStringList captions{QStringLiteral("Товар"), QStringLiteral("Количество"), QStringLiteral("Сумма")};
    for (int col = 1; col <= 3; ++col) {
        sheet->SelectRange(2, col, 2, col);
        sheet->SetBorders(2, -1, -1, -1, -1);
        sheet->HighlightRange();
        sheet->SetAlignment(3, true, 1, 0);
        sheet->PutText(captions[col - 1]);
    }
    // 1200 data rows: thin borders, an integer and an amount format; a page
    // every 600 rows.
    for (int i = 1; i <= 1200; ++i) {
        const int row = i + 2;
        if (i % 600 == 1 && i > 1)
            sheet->AddPageBreak(row);
        sheet->SelectRange(row, 1, row, 1);
        sheet->SetBorders(1, -1, -1, -1, -1);
        sheet->PutText(QStringLiteral("Товар %1").arg(i));
        sheet->SelectRange(row, 2, row, 2);
        sheet->SetBorders(1, -1, -1, -1, -1);
        sheet->SetIntegerFormat();
        sheet->PutTypedValue(TMValue(i));
        sheet->SelectRange(row, 3, row, 3);
        sheet->SetBorders(1, -1, -1, -1, -1);
        sheet->PutValue(QStringLiteral("%1,50").arg(i * 10), QStringLiteral("#,##0.00"));
    }
    sheet->SelectRange(1204, 1, 1204, 1);
    sheet->PutDate(TNullDate(TDateTime(EncodeDate(2024, 3, 5) + EncodeTime(10, 30, 0, 0))),
                   QStringLiteral("dd.mm.yyyy hh:mm"));
    sheet->Finish();
    const auto book = SaveAndRead(*sheet, QStringLiteral("report.xlsx"));

    ASSERT_EQ(book.Sheets.size(), 1);
    const auto& s = book.Sheets.at(0);
    EXPECT_EQ(s.Name, "Продажи");
    // Values.
    EXPECT_EQ(s.Cells.value("A1").Value, "Продажи");
    EXPECT_EQ(s.Cells.value("B2").Value, "Количество");
    EXPECT_EQ(s.Cells.value("A3").Value, "Товар 1");
    EXPECT_EQ(s.Cells.value("B1202").Value, "1200");
    EXPECT_EQ(s.Cells.value("C1202").Type, "n");
    EXPECT_EQ(s.Cells.value("C1202").Value, "12000.5");
    EXPECT_EQ(s.Cells.value("A1203").Value, "");
    // Formats.
    const xlsxread::TFormat title = book.FormatOf(s, "A1");
    EXPECT_EQ(title.FontName, "Arial");
    EXPECT_EQ(title.FontSize, 14);
    EXPECT_TRUE(title.Bold);
    EXPECT_EQ(title.Horizontal, "centerContinuous");
    EXPECT_EQ(title.Vertical, "center");
    const xlsxread::TFormat caption = book.FormatOf(s, "C2");
    EXPECT_EQ(caption.Fill, "FFFFC0");
    EXPECT_EQ(caption.Horizontal, "center");
    EXPECT_EQ(caption.Vertical, "top");
    EXPECT_TRUE(caption.Wrap);
    EXPECT_EQ(caption.FontName, "MS Sans Serif");
    EXPECT_EQ(caption.FontSize, 10);
    EXPECT_EQ(caption.Border[2], "medium");
    EXPECT_EQ(book.FormatOf(s, "B500").NumberFormat, "0");
    EXPECT_EQ(book.FormatOf(s, "C900").NumberFormat, "#,##0.00");
    EXPECT_EQ(book.FormatOf(s, "A3").NumberFormat, "@");
    EXPECT_EQ(book.FormatOf(s, "A1204").NumberFormat, "dd.mm.yyyy hh:mm");
    // One cell format per distinct combination: the library's default, the
    // title, the captions, one per data column and the date-time's.
    EXPECT_EQ(book.Formats.size(), 7);
    // Border areas: each data cell has its four thin edges.
    for (const char* address : {"A3", "B3", "C3", "B700", "C1202"}) {
        const xlsxread::TFormat f = book.FormatOf(s, QString::fromLatin1(address));
        for (int edge = 0; edge < 4; ++edge)
            EXPECT_EQ(f.Border[edge], "thin") << address << " edge " << edge;
    }
    // Widths (with the padding the file adds), page setup.
    EXPECT_NEAR(s.Widths.value(1), 20, 0.72);
    EXPECT_NEAR(s.Widths.value(2), 11, 0.72);
    EXPECT_NEAR(s.Widths.value(3), 11, 0.72);
    EXPECT_EQ(s.Orientation, "portrait");
    EXPECT_DOUBLE_EQ(s.Margins.value("left"), 56.25 / 72);
    EXPECT_EQ(s.Header, "&CПродажи за май");
    EXPECT_EQ(s.Footer, "&CСтр.");
    EXPECT_EQ(s.RowBreaks, (QList<int>{602}));
    EXPECT_EQ(s.Cells.value("A1204").Value, "45356.4375");

    // Saved again under a decimal comma: the same parts, so the same
    // numbers read back (a date-time, a fraction, the widths, the margins).
    const QString commaFile = Dir.filePath(QStringLiteral("report-comma.xlsx"));
    {
        const TCommaLocale locale;
        ASSERT_TRUE(locale.Active) << "scripts/install-deps compiles ru_RU.UTF-8";
        ASSERT_TRUE(sheet->SaveWorkbook(commaFile));
    }
    const QString plain = Dir.filePath(QStringLiteral("report.xlsx"));
    const QStringList parts = xlsxread::TBook::PartNames(plain);
    EXPECT_TRUE(parts.contains(QStringLiteral("xl/worksheets/sheet1.xml")));
    for (const QString& part : parts)
        if (part != QLatin1String("docProps/core.xml"))  // its time of writing
            EXPECT_EQ(xlsxread::TBook::Part(commaFile, part), xlsxread::TBook::Part(plain, part)) << part.toStdString();
}

TEST_F(TSheetTest, SheetOperationsRefuseWhatTheWorkbookCannotHold)
{
    auto sheet = MakeSheet();
    sheet->AddSheets(2, 2);
    EXPECT_EQ(sheet->GetSheetCount(), 3);
    // Each new sheet goes right after the first and becomes the active one.
    EXPECT_EQ(sheet->GetActiveSheetIndex(), 2);
    EXPECT_EQ(sheet->GetSheetName(2), "Sheet3");
    const struct {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"a name with a slash", [&] { sheet->RenameSheet(1, QStringLiteral("1/2")); },
         "Недопустимое имя листа: \"1/2\"\nИмя листа - от 1 до 31 знака, без знаков [ ] : * ? / \\ и без апострофа "
         "в начале и в конце."},
        {"a name in use", [&] { sheet->RenameSheet(1, QStringLiteral("sheet2")); },
         "Лист с именем \"sheet2\" в книге уже есть"},
        {"no such sheet", [&] { sheet->ActivateSheet(4); }, "Неверный номер листа (4)"},
        {"the last sheet", [&] { sheet->DeleteSheets(1, 3); }, "Последний лист книги Excel удалить нельзя"},
        {"writing on a deleted sheet",
         [&] {
             sheet->ActivateSheet(1);
             sheet->AddSheets(2, 1);
             sheet->DeleteSheets(1, 1);
             sheet->SelectRange(1, 1, 1, 1);
             sheet->PutText(QStringLiteral("x"));
         },
         "Лист удалён из книги Excel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            FAIL() << "done";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
}
