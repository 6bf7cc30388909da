// A report built on Firebird straight onto an Excel sheet, finished by its
// printing step and read back from the saved .xlsx.
#include "../reports/NullSheet.h"
#include "../reports/ReportBuildFixture.h"
#include "ForeignWorkbook.h"
#include "XlsxRead.h"

#include "common/ConfigAccess.h"
#include "exchange/FrmSheet.h"
#include "exchange/OfficeConvert.h"
#include "exchange/OleSheet.h"
#include "configbase/ConfigBase.h"
#include "procedures/BPInfo.h"
#include "procedures/BPMan.h"
#include "procedures/BPObject.h"

#include <QDir>
#include <QFileInfo>

namespace {

class ReportExcelTest : public ReportBuildFixture {
protected:
    // A report over SALES with preset Excel settings into the file.
    std::unique_ptr<TXReport> MakeReport(const std::function<void(TXRInfo&)>& setUp, const QString& file,
                                         const std::function<void(TXRSheetPreset&)>& preset = {})
    {
        TXRInfo info;
        SalesTemplate(info, [&](TXRInfo& i) {
            i.BandSwitches = {};
            if (setUp)
                setUp(i);
        });
        auto report = std::make_unique<TXReport>();
        report->SetTemplate(info);
        report->OutputFormat = 1;
        report->GetPrtInfo().Fonts.Assign(ThirtyFontsPrn());
        auto* sheet = new TfrmSheet();
        sheet->SetOutputFileName(file);
        Sheet = sheet;
        report->SetSheet(sheet, true);
        report->SheetState.UsePreset = report->SheetState.HasPreset = true;
        TXRSheetPreset& p = report->SheetState.Preset;
        p.StartRow = 1;
        p.ShowColumnHeadings = true;
        p.ShowTitle = info.HasTitle();
        p.ShowFooter = info.HasFooter();
        p.ShowPageHeader = info.HasPageHead();
        p.ShowPageFooter = info.HasPageFooter();
        p.CloseAfterSaving = true;
        if (preset)
            preset(p);
        return report;
    }

    static TPrnFonts ThirtyFontsPrn()
    {
        TPrnFonts fonts;
        for (int type = 0; type < PrnFontCount; ++type) {
            TPrnFont& f = fonts.GetByType(type);
            f.Font.Size = type == pftReportHeader ? 14 : 10;
            f.Font.LogFont.SetFace(QStringLiteral("Arial"));
            f.Font.LogFont.Weight = type == pftTotals || type == pftColumnHeads ? 700 : 400;
        }
        return fonts;
    }

    // Builds, prints and reads the saved book back.
    xlsxread::TBook BuildAndRead(const std::function<void(TXRInfo&)>& setUp,
                                 const std::function<void(TXRSheetPreset&)>& preset = {},
                                 const std::function<void(TXReport&)>& before = {})
    {
        const QString file = Path(QStringLiteral("report%1.xlsx").arg(++m_files));
        auto report = MakeReport(setUp, file, preset);
        if (before)
            before(*report);
        EXPECT_TRUE(Build(*report));
        for (const TBox& box : boxes)
            ADD_FAILURE() << box.Text.toStdString();
        EXPECT_EQ(report->Print(nullptr, 0), 0);
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        return xlsxread::TBook::Read(file);
    }

    static QString Text(const xlsxread::TSheet& sheet, const char* address)
    {
        return sheet.Cells.value(QString::fromLatin1(address)).Value;
    }
    static QString Type(const xlsxread::TSheet& sheet, const char* address)
    {
        return sheet.Cells.value(QString::fromLatin1(address)).Type;
    }

    TfrmSheet* Sheet = nullptr;
    THookScope<IPrinterCount> printerCount{[] { return 1; }};
    int m_files = 0;
};

TEST_F(ReportExcelTest, AReportWithHeadingsTitleAndTotalsReadsBack)
{
    const xlsxread::TBook book = BuildAndRead([](TXRInfo& i) {
        i.BandSwitches[bsHasTitle] = true;
        i.ReportTitle = QStringList{QStringLiteral("Продажи\tза год")};
        i.Columns.GetItem(2)->Format = QStringLiteral(";;");
        GroupOnGrp(i);
    });
    ASSERT_EQ(book.Sheets.size(), 1);
    const xlsxread::TSheet& sheet = book.Sheets[0];
    // An empty sheet name adds "Новая" after the last sheet; the fresh first one goes.
    EXPECT_EQ(sheet.Name, "Новая");
    // The title's tab pieces go into neighbouring cells, then an empty row.
    EXPECT_EQ(Text(sheet, "A1"), "Продажи");
    EXPECT_EQ(Text(sheet, "B1"), "за год");
    EXPECT_FALSE(sheet.Cells.contains("A2"));
    const xlsxread::TFormat title = book.FormatOf(sheet, "A1");
    EXPECT_EQ(title.FontSize, 14);
    // Headings, then the numbering row (heading mode 1), then the data.
    EXPECT_EQ(Text(sheet, "A3"), "GRP");
    EXPECT_EQ(Text(sheet, "C3"), "AMOUNT");
    const xlsxread::TFormat head = book.FormatOf(sheet, "A3");
    EXPECT_TRUE(head.Bold);
    EXPECT_FALSE(head.Fill.isEmpty());
    EXPECT_EQ(Text(sheet, "A4"), "1");
    EXPECT_EQ(Text(sheet, "D4"), "4");
    EXPECT_EQ(Text(sheet, "A5"), "A");
    EXPECT_EQ(Type(sheet, "B5"), "n");
    EXPECT_EQ(Text(sheet, "B5"), "1");
    EXPECT_EQ(Type(sheet, "C5"), "n");
    EXPECT_EQ(Text(sheet, "C5"), "10");
    // ";;" takes the default amount format.
    EXPECT_TRUE(book.FormatOf(sheet, "C5").NumberFormat.contains(QStringLiteral("##0"))) <<
        book.FormatOf(sheet, "C5").NumberFormat.toStdString();
    // The group footer after A2, the grand total last: numbers, not texts.
    EXPECT_EQ(Text(sheet, "C7"), "30");
    EXPECT_EQ(Type(sheet, "C7"), "n");
    EXPECT_EQ(Text(sheet, "C13"), "150");
    EXPECT_EQ(Type(sheet, "C13"), "n");
    EXPECT_EQ(book.FormatOf(sheet, "C13").Border[2], "thick");
}

TEST_F(ReportExcelTest, PageSetupHeaderAndFooter)
{
    const QString longWord(300, u'ж');
    const xlsxread::TBook book = BuildAndRead([&](TXRInfo& i) {
        i.BandSwitches[bsHasPageHead] = true;
        i.BandSwitches[bsHasPageFooter] = true;
        i.MarkerOpen = u'[';
        i.MarkerClose = u']';
        i.PageHeader = QStringList{QStringLiteral("Отчет  Стр. [PAGE_NUM]  Итоги")};
        i.PageFooter = QStringList{longWord};
        i.PrtInfo.LeftMargin = 0;
        i.PrtInfo.RightMargin = 10;
        i.PrtInfo.TopMargin = 0;
        i.PrtInfo.BottomMargin = 25;
        i.PrtInfo.Landscape = 1;
        i.PrtInfo.LineInterval = 2;
    });
    const xlsxread::TSheet& sheet = book.Sheets[0];
    // The page-number segment goes to Excel's header; the rest joins the title.
    EXPECT_TRUE(sheet.Header.endsWith(QStringLiteral("Стр. &P"))) << sheet.Header.toStdString();
    EXPECT_EQ(Text(sheet, "A1"), "Отчет" + QString(19, u' ') + "Итоги");
    // Cut to what the page holds beside its position code.
    EXPECT_TRUE(sheet.Footer.endsWith(QString(253, u'ж'))) << sheet.Footer.size();
    EXPECT_FALSE(sheet.Footer.contains(QString(254, u'ж')));
    EXPECT_EQ(sheet.Orientation, "landscape");
    // Inches rounded to two decimals (the sheet keeps 75 points an inch).
    const auto inches = [&](const char* side) { return sheet.Margins.value(QString::fromLatin1(side)) * 72 / 75; };
    EXPECT_DOUBLE_EQ(inches("left"), 0.75);
    EXPECT_DOUBLE_EQ(inches("right"), 0.39);
    EXPECT_DOUBLE_EQ(inches("top"), 1.57);  // two line intervals of 20 mm
    EXPECT_DOUBLE_EQ(inches("bottom"), 0.98);
    EXPECT_FALSE(sheet.PrintGridlines);
}

TEST_F(ReportExcelTest, CellValuesAndFormats)
{
    const QString longText(300, u'я');
    const xlsxread::TBook book = BuildAndRead(
        [&](TXRInfo& i) {
            i.Columns.GetItem(0)->SourceKind = 1;
            i.Columns.GetItem(0)->Expression = QStringLiteral("'") + longText + QStringLiteral("'");
            i.Columns.GetItem(2)->Format = QStringLiteral("0.0");
            TXRHeaderItem* date = i.HeaderRoot()->AddSubItem();
            date->Name = date->Caption = QStringLiteral("D");
            date->GetColumn()->FieldName = QStringLiteral("D");
            date->GetColumn()->Format = QStringLiteral(";;");
        },
        [](TXRSheetPreset& p) { p.ShowColumnHeadings = false; });
    const xlsxread::TSheet& sheet = book.Sheets[0];
    EXPECT_EQ(Text(sheet, "A1"), QString(255, u'я'));
    EXPECT_EQ(book.FormatOf(sheet, "C1").NumberFormat, "0.0");
    EXPECT_EQ(Type(sheet, "E1"), "n");  // a date is a day number
    EXPECT_TRUE(book.FormatOf(sheet, "E1").NumberFormat.contains(QStringLiteral("yy"))) <<
        book.FormatOf(sheet, "E1").NumberFormat.toStdString();
    EXPECT_TRUE(Text(sheet, "E2").isEmpty());  // an empty date stays empty
}

TEST_F(ReportExcelTest, EveryNumberInTheAmountFormatWhenAsked)
{
    struct TConfig : IConfigParams {
        bool GetInteger(const QString& name, int& value) override
        {
            value = name == QStringLiteral("kfg_RepExelNum") ? 1 : 0;
            return true;
        }
        bool GetString(const QString&, QString&) override { return false; }
    } config;
    TServiceScope<IConfigParams> scope(&config);
    const xlsxread::TBook book = BuildAndRead([](TXRInfo& i) { i.Columns.GetItem(2)->Format = QStringLiteral("0.0"); },
                                              [](TXRSheetPreset& p) { p.ShowColumnHeadings = false; });
    EXPECT_TRUE(book.FormatOf(book.Sheets[0], "C1").NumberFormat.contains(QStringLiteral("##0")));
}

TEST_F(ReportExcelTest, ColumnWidthsByTheCoefficient)
{
    const auto widths = [&](const char* coefficient) {
        const xlsxread::TBook book = BuildAndRead([&](TXRInfo& i) {
            i.Columns.GetItem(1)->Width = 5;
            if (coefficient) {
                TXRParam* p = i.Params.AddParam();
                p->Name = QStringLiteral("EXCEL_COEFF");
                p->Value = QString::fromLatin1(coefficient);
            }
        });
        return book.Sheets[0].Widths;
    };
    // 320 a character by default: a fixed width of 5 gives 5 characters
    // (x 44/35 over 255), "AMOUNT" (6) and a caption-free text column
    // their longest text + 1.
    // The file adds its padding of 0.71 to each width.
    const auto chars = [](const QMap<int, double>& w, int column) { return int(w.value(column)); };
    const QMap<int, double> plain = widths(nullptr);
    EXPECT_EQ(chars(plain, 2), 6);  // 5 * 320 / 320 * 44 / 35
    EXPECT_EQ(chars(plain, 3), 8);  // (6 + 1) * 320 ...
    const QMap<int, double> doubled = widths("640");
    EXPECT_EQ(chars(doubled, 2), 12);
    EXPECT_EQ(chars(doubled, 3), 17);
    // Below 100 the coefficient stays 320.
    EXPECT_EQ(chars(widths("99"), 2), 6);
}

TEST_F(ReportExcelTest, SheetChoice)
{
    // A name already in the workbook reuses and clears that sheet.
    const QString file = Path(QStringLiteral("choice.xlsx"));
    auto report = MakeReport({}, file, [](TXRSheetPreset& p) { p.SheetName = QStringLiteral("Продажи"); });
    ASSERT_TRUE(report->StartExcelOutput());
    EXPECT_EQ(Sheet->SheetCount(), 1);
    EXPECT_EQ(Sheet->SheetName(1), "Продажи");
    Sheet->SelectRange(40, 1, 40, 1);
    Sheet->PutValue(QStringLiteral("старое"), QStringLiteral("@"));
    ASSERT_TRUE(report->StartExcelOutput());
    EXPECT_EQ(Sheet->SheetCount(), 1);
    report->SheetState.Preset.SheetName = QStringLiteral("Другой");
    ASSERT_TRUE(report->StartExcelOutput());
    EXPECT_EQ(Sheet->SheetCount(), 2);
    EXPECT_EQ(Sheet->SheetName(2), "Другой");
    Sheet->Finish();
    ASSERT_TRUE(Sheet->Save());
    const xlsxread::TBook book = xlsxread::TBook::Read(file);
    EXPECT_FALSE(book.Sheets[0].Cells.contains("A40"));

    // Another report into the saved workbook: a sheet of a new name is
    // added, or the sheet of its name refilled; the others stay.
    for (const char* name : {"Третий", "Продажи"}) {
        auto more = MakeReport({}, file, [&](TXRSheetPreset& p) { p.SheetName = QString::fromUtf8(name); });
        ASSERT_TRUE(more->StartExcelOutput());
        Sheet->Finish();
        ASSERT_TRUE(Sheet->Save());
        QStringList names;
        for (const auto& sheet : xlsxread::TBook::Read(file).Sheets)
            names << sheet.Name;
        EXPECT_EQ(names, (QStringList{"Продажи", "Другой", "Третий"})) << name;
    }

    // Preset mode without the record, or without preset and no export
    // dialog lent: refused.
    auto unset = MakeReport({}, Path(QStringLiteral("x.xlsx")));
    unset->SheetState.HasPreset = false;
    EXPECT_FALSE(unset->StartExcelOutput());
    unset->SheetState.UsePreset = false;
    boxes.clear();
    EXPECT_FALSE(unset->StartExcelOutput());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Окно выгрузки отчета в MS Excel не подключено.\nОтчет не выгружен.");
}

// A report into the sheet of its name in an existing workbook: the sheet is
// cleared and refilled; what the report sets (margins, orientation, the
// page header's left and centre parts) replaces the sheet's own, the rest
// (paper, the header's right part, the footer, the tab colour, the picture)
// stays, and the workbook opens on that sheet, in LibreOffice too. Its
// only note lay on the cleared cells: the notes, their thread of comments
// and their drawing go; the table over the cells keeps its range, its
// empty header row named as the spreadsheet names it.
TEST_F(ReportExcelTest, ARefilledSheetKeepsWhatTheReportDoesNotSet)
{
    const QString file = Path(QStringLiteral("refill.xlsx"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ForeignWorkbook(QStringLiteral("Лист1"), false));
    }
    auto report = MakeReport(
        [](TXRInfo& i) {
            i.BandSwitches[bsHasPageHead] = true;
            i.MarkerOpen = u'[';
            i.MarkerClose = u']';
            i.PageHeader = QStringList{QStringLiteral("Отчет  Стр. [PAGE_NUM]")};
            i.PrtInfo.LeftMargin = 20;
            i.PrtInfo.Landscape = 0;
        },
        file, [](TXRSheetPreset& p) { p.SheetName = QStringLiteral("Итоги"); });
    ASSERT_TRUE(Build(*report));
    EXPECT_EQ(report->Print(nullptr, 0), 0);
    const xlsxread::TBook book = xlsxread::TBook::Read(file);
    ASSERT_EQ(book.Sheets.size(), 2);
    EXPECT_EQ(book.Sheets[0].Name, "Лист1");
    EXPECT_EQ(book.ActiveSheet, 1);
    const xlsxread::TSheet& sheet = book.Sheets[1];
    EXPECT_EQ(Text(sheet, "A5"), "A");
    // The old link's cell holds the report's last name, and nothing old is left.
    EXPECT_EQ(Text(sheet, "D9"), "пять");
    for (const QString& cell : sheet.Cells.keys())
        for (const char* old : {"Ссылка", "Объединено", "1.5", "Код", "Стол", "100"})
            EXPECT_NE(sheet.Cells.value(cell).Value, QString::fromUtf8(old)) << cell.toStdString();
    EXPECT_EQ(sheet.Orientation, "portrait");
    EXPECT_NEAR(sheet.Margins.value("left"), 0.79 * 75 / 72, 1e-9);
    EXPECT_EQ(sheet.Header, "&CСтр. &P&RПравый");
    EXPECT_EQ(sheet.Footer, "&RСтр. &P");
    const QString xml = QString::fromUtf8(xlsxread::TBook::Part(file, "xl/worksheets/sheet2.xml"));
    for (const char* kept : {"paperSize=\"8\"", "header=\"0.5\" footer=\"0.6\"", "<tabColor rgb=\"FFFF0000\"/>",
                             "<drawing r:id=\"rId1\"/>"})
        EXPECT_TRUE(xml.contains(QString::fromUtf8(kept))) << kept << "\n" << xml.toStdString();
    EXPECT_EQ(xlsxread::TBook::Part(file, "xl/media/image1.png"), ForeignPicture());

    const QStringList parts = xlsxread::TBook::PartNames(file);
    for (const char* gone : {"xl/comments1.xml", "xl/drawings/vmlDrawing1.vml", "xl/threadedComments/threadedComment1.xml"})
        EXPECT_FALSE(parts.contains(QString::fromUtf8(gone))) << gone;
    EXPECT_TRUE(parts.contains("xl/persons/person.xml"));
    EXPECT_FALSE(xml.contains("legacyDrawing")) << xml.toStdString();
    const QString rels = QString::fromUtf8(xlsxread::TBook::Part(file, "xl/worksheets/_rels/sheet2.xml.rels"));
    const QString types = QString::fromUtf8(xlsxread::TBook::Part(file, "[Content_Types].xml"));
    for (const char* gone : {"vmlDrawing", "comments", "threadedComment"}) {
        EXPECT_FALSE(rels.contains(QString::fromUtf8(gone))) << gone << "\n" << rels.toStdString();
        EXPECT_FALSE(types.contains(QStringLiteral("/xl/%1").arg(QString::fromUtf8(gone)))) << gone;
    }
    // The report leaves row 2 empty: the header cells get the names.
    const QString table = QString::fromUtf8(xlsxread::TBook::Part(file, "xl/tables/table1.xml"));
    EXPECT_TRUE(table.contains("ref=\"A2:C4\"><autoFilter ref=\"A2:C4\"/><tableColumns count=\"3\"><tableColumn id=\"1\" "
                               "name=\"Column1\"/><tableColumn id=\"2\" name=\"Column2\"/><tableColumn id=\"3\" "
                               "name=\"Column3\"/>"))
        << table.toStdString();
    EXPECT_EQ(Text(sheet, "A2"), "Column1");
    EXPECT_EQ(Text(sheet, "C2"), "Column3");
    EXPECT_EQ(Text(sheet, "A3"), "GRP");
    // The rows keep their outline and own format, the empty header row too.
    EXPECT_EQ(sheet.OutlineLevels, (QMap<int, int>{{2, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(sheet.CollapsedRows, QList<int>{5});
    EXPECT_EQ(sheet.RowStyles, (QMap<int, int>{{1, 1}, {8, 1}}));

    if (SpreadsheetOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString office = Path(QStringLiteral("office.xlsx"));
    {
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QFile out(office);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(ConvertWithOffice(in.readAll(), QStringLiteral("xlsx"), QStringLiteral("xlsx")));
    }
    const xlsxread::TBook opened = xlsxread::TBook::Read(office);
    EXPECT_EQ(opened.ActiveSheet, 1);
    EXPECT_EQ(Text(opened.Sheet(QStringLiteral("Итоги")), "A5"), "A");
    EXPECT_EQ(Text(opened.Sheet(QStringLiteral("Итоги")), "B2"), "Column2");
    EXPECT_EQ(xlsxread::TBook::PartNames(office).filter(QStringLiteral("xl/media/")).size(), 1);
    EXPECT_EQ(xlsxread::TBook::PartNames(office).filter(QStringLiteral("xl/comments")).size(), 0);
    const QStringList tables = xlsxread::TBook::PartNames(office).filter(QStringLiteral("xl/tables/"));
    ASSERT_EQ(tables.size(), 1);
    EXPECT_TRUE(xlsxread::TBook::Part(office, tables[0]).contains("<tableColumn id=\"2\" name=\"Column2\"/>"));
}

TEST_F(ReportExcelTest, MoreRowsThanTheSheetHolds)
{
    const QString file = Path(QStringLiteral("full.xlsx"));
    auto report = MakeReport({}, file, [](TXRSheetPreset& p) {
        p.StartRow = 65534;
        p.ShowColumnHeadings = false;
    });
    Sheet->Sheet = std::make_unique<TOleSheet>(11);  // the old format: 65536 rows
    EXPECT_FALSE(Build(*report));
    ASSERT_FALSE(boxes.empty());
    // The sheet's own message.
    EXPECT_TRUE(boxes.back().Text.startsWith(QStringLiteral("Количество строк должно быть меньше или равно 65536")))
        << boxes.back().Text.toStdString();
    EXPECT_EQ(report->Print(nullptr, 0), 0);
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(ReportExcelTest, NoFileNameLeavesTheSheetOpen)
{
    QStringList opened;
    THookScope<IWorkbookOpener> opener{[&](const QString& path) {
        opened << path;
        return true;
    }};
    auto report = MakeReport({}, QString());
    ASSERT_TRUE(Build(*report));
    EXPECT_EQ(report->Print(nullptr, 0), 2);
    ASSERT_EQ(opened.size(), 1);
    const xlsxread::TBook book = xlsxread::TBook::Read(opened[0]);
    EXPECT_EQ(Text(book.Sheets[0], "A3"), "A");
    QFile::remove(opened[0]);
}

TEST_F(ReportExcelTest, TheAfterExcelProcedureRunsAfterTheSave)
{
    // The procedure's error is shown once the workbook is saved, and the
    // answer stays 0.
    const QString file = Path(QStringLiteral("after.xlsx"));
    auto report = MakeReport([](TXRInfo& i) { i.ExcelFinalProc = QStringLiteral("Отчеты.НетТакой"); }, file,
                             [](TXRSheetPreset& p) { p.CloseAfterSaving = false; });
    ASSERT_TRUE(Build(*report));
    bool savedBefore = false;
    TMessageBoxPresenterScope presenter{[&](const TMessageBoxRequest& r) {
        boxes.push_back({r.caption, r.text});
        savedBefore = QFileInfo::exists(file);
        return IDOK;
    }};
    EXPECT_EQ(report->Print(nullptr, 0), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].Text.startsWith(QStringLiteral("Нет бизнес-процедуры с псевдонимом Отчеты.НетТакой")));
    EXPECT_TRUE(savedBefore);
    // With a procedure the sheet is let go, not shown.
    EXPECT_FALSE(Sheet->Sheet->ExcelApp);
}


// What a procedure handed out while it ran.
QStringList& Recorded()
{
    static QStringList values;
    return values;
}

class TRecordFunction : public TFunction {
public:
    TRecordFunction() : TFunction(QStringLiteral("RecordValue"), -1) {}
    void Execute(TValueList& args, TClsObject*) override
    {
        for (int i = 0; i < args.Count(); ++i) {
            xVar value;
            args.Item(i).GetValue(value);
            Recorded() << value.AsString();
        }
    }
};

TEST_F(ReportExcelTest, TheAfterExcelProcedureKnowsTheSavedFile)
{
    // A stored procedure of the catalogue, run by its alias with the
    // report's alias and the workbook's full path.
    const QString dat = Path(QStringLiteral("BPMAN.DAT"));
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(dat, 512));
        base.SetVersion(86, "BP");
        base.SetPriority(50);
        TBPInfo info;
        info.Group = QStringLiteral("Отчеты");
        info.Alias = QStringLiteral("ПослеВыгрузки");
        info.Text = QStringLiteral("RecordValue REP_FILENAME, ФАЙЛ_ОТЧЕТА, REP_ALIAS, АЛИАС_ОТЧЕТА");
        info.SaveToBase(base);
        base.Close();
    }
    DoneBPMan();
    InitBPMan();
    GlobalBPMan().AddDatFile(dat, 50);
    GlobalBPMan().Refresh();
    AddMethod(nullptr, QStringLiteral("RecordValue"), new TRecordFunction);
    Recorded().clear();

    // A relative name: the procedure gets the whole path.
    const QString file = Path(QStringLiteral("after.xlsx"));
    const QString relative = QDir::current().relativeFilePath(file);
    ASSERT_TRUE(QDir::isRelativePath(relative));
    auto report = MakeReport([](TXRInfo& i) { i.ExcelFinalProc = QStringLiteral(" Отчеты.ПослеВыгрузки "); },
                             relative);
    ASSERT_TRUE(Build(*report));
    EXPECT_EQ(report->Print(nullptr, 0), 0);
    for (const TBox& box : boxes)
        ADD_FAILURE() << box.Text.toStdString();
    const QString full = QFileInfo(file).absoluteFilePath();
    ASSERT_EQ(Recorded().size(), 4) << Recorded().join(" | ").toStdString();
    EXPECT_EQ(Recorded()[0], full);
    EXPECT_EQ(Recorded()[1], full);
    EXPECT_EQ(Recorded()[2], report->Template().Alias);
    EXPECT_EQ(Recorded()[3], report->Template().Alias);
    EXPECT_TRUE(QFileInfo::exists(full));
    DoneBPMan();
}

}  // namespace
