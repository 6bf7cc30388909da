// A grid's rows into a workbook on disk, read back from the .xlsx parts:
// blocks of 500, heading rows, hidden columns, texts, early dates, formats,
// widths, borders; the file rules of the export dialog.
#include "ForeignWorkbook.h"
#include "SheetFixture.h"

#include "../CommaLocale.h"

#include "../HugeClaim.h"
#include "../LoggedWarnings.h"
#include "../QtPrinters.h"
#include "../ZipBombs.h"
#include "../database/OperatorDouble.h"
#include "../platform/FbTestDatabase.h"

#include "common/SysUtils.h"
#include "database/ConfigDB.h"
#include "database/DatFilePath.h"
#include "exchange/OfficeConvert.h"
#include "exchange/GridExcel.h"
#include "exchange/SheetModel.h"
#include "exchange/XlsxEdits.h"
#include "platform/Exception.h"
#include "platform/WorkFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <zip.h>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// G: ID, NAME (one NULL, one with ";"), PRICE, D (a date), T (a timestamp).
class TGridExcelTest : public TSheetTest {
protected:
    TFbTestDatabase Db{QStringLiteral("GRIDXL")};
    TTestOperator Operator;
    TServiceScope<IConfigOperator> operatorScope{&Operator};
    TQuery Query;
    QChar SavedSeparator = FormatSettings().DateSeparator;
    QHash<int, double> Widths;  // of the last export's sheet

    TGridExcelTest()
    {
        FormatSettings().DateSeparator = u'.';
        Db.Exec("CREATE TABLE G (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), PRICE DOUBLE PRECISION, "
                "D DATE, T TIMESTAMP)");
    }
    ~TGridExcelTest() override { FormatSettings().DateSeparator = SavedSeparator; }

    void Rows(int count)
    {
        Db.Exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                               "INSERT INTO G VALUES (:I, 'N' || :I, :I + 0.5, '2024-01-02', NULL); I = I + 1; "
                               "END END")
                    .arg(count));
    }
    void Open()
    {
        Query.DatabaseName = Db.Alias;
        Query.SetSQL(QStringLiteral("SELECT * FROM G ORDER BY ID"));
        Query.Open();
    }
    TGridExcelSource Source(std::initializer_list<std::pair<const char*, int>> columns)
    {
        TGridExcelSource s;
        s.DataSet = &Query;
        s.SourceName = QStringLiteral("GOODS");
        for (const auto& [name, width] : columns)
            s.Columns.push_back({Query.FieldByName(QString::fromUtf8(name)), QStringLiteral("Колонка ") + name, width, {}});
        return s;
    }
    xlsxread::TBook Export(const TGridExcelSource& s, TGridExcelChoice c, QList<int>* progress = nullptr)
    {
        c.FileName = Dir.filePath(QStringLiteral("grid.xlsx"));
        auto ole = ExportGridToExcel(s, c,
                                     [progress](int n) {
                                         if (progress)
                                             *progress << n;
                                         return true;
                                     },
                                     false);
        EXPECT_NE(ole, nullptr);
        Widths = ole ? ole->Worksheet->ColumnWidths : QHash<int, double>();
        return xlsxread::TBook::Read(c.FileName);
    }
    static QString Cell(const xlsxread::TBook& book, const char* address)
    {
        return book.Sheets[0].Cells.value(QString::fromUtf8(address)).Value;
    }
};

TEST_F(TGridExcelTest, RowsGoInBlocksOf500AndTheRecordIsKept)
{
    Rows(1201);
    Open();
    Query.First();
    for (int i = 0; i < 7; ++i)
        Query.Next();
    QList<int> progress;
    const auto book = Export(Source({{"ID", 40}, {"NAME", 60}}), {}, &progress);
    EXPECT_EQ(progress, (QList<int>{0, 500}));
    EXPECT_EQ(book.Sheets[0].Name, "Страница 1");
    EXPECT_EQ(Cell(book, "A1"), "Колонка ID");
    EXPECT_EQ(Cell(book, "A2"), "1");
    EXPECT_EQ(Cell(book, "A501"), "500");
    EXPECT_EQ(Cell(book, "A502"), "501");
    EXPECT_EQ(Cell(book, "B1202"), "N1201");
    EXPECT_FALSE(book.Sheets[0].Cells.contains("A1203"));
    EXPECT_EQ(Query.FieldByName("ID")->AsInteger(), 8);
    EXPECT_EQ(Operator.Events, QStringList{"Выгрузка в Excel|Табличная форма GOODS"});
}

TEST_F(TGridExcelTest, HeadingRowsPlaceTheData)
{
    Rows(2);
    Open();
    struct Case {
        QString Title;
        bool Heads;
        int Row, Column;
        const char *TitleCell, *HeadCell, *FirstData;
    };
    const Case cases[] = {
        {"", false, 1, 1, nullptr, nullptr, "A1"},
        {"", true, 1, 1, nullptr, "A1", "A2"},
        {"Итог", false, 1, 1, "A1", nullptr, "A2"},
        {"Итог", true, 3, 2, "B3", "B4", "B5"},
        {"", true, 0, -5, nullptr, "A1", "A2"},  // not positive counts as 1
    };
    for (const Case& c : cases) {
        TGridExcelChoice choice;
        choice.Title = c.Title;
        choice.ColumnHeads = c.Heads;
        choice.Row = c.Row;
        choice.Column = c.Column;
        const auto book = Export(Source({{"ID", 40}}), choice);
        const auto& cells = book.Sheets[0].Cells;
        SCOPED_TRACE(c.FirstData);
        if (c.TitleCell) {
            EXPECT_EQ(cells.value(c.TitleCell).Value, "Итог");
            EXPECT_EQ(book.Formats[cells.value(c.TitleCell).Style].Horizontal, "left");
        }
        if (c.HeadCell) {
            const auto head = cells.value(c.HeadCell);
            EXPECT_EQ(head.Value, "Колонка ID");
            EXPECT_EQ(book.Formats[head.Style].Fill, "FFFFC0");
            EXPECT_EQ(book.Formats[head.Style].NumberFormat, "@");
        }
        EXPECT_EQ(cells.value(c.FirstData).Value, "1");
        EXPECT_EQ(cells.value(c.FirstData).Type, "n");
        // The caption row is 35 points high, every other row of the output
        // 12.75, and so is the sheet's default.
        const auto& heights = book.Sheets[0].Heights;
        auto row = [](const char* address) { return QString::fromUtf8(address).remove(QRegularExpression("[A-Z]")).toInt(); };
        EXPECT_DOUBLE_EQ(book.Sheets[0].DefaultHeight, 12.75);
        if (c.TitleCell)
            EXPECT_DOUBLE_EQ(heights.value(row(c.TitleCell)), 12.75);
        if (c.HeadCell)
            EXPECT_DOUBLE_EQ(heights.value(row(c.HeadCell)), 35);
        EXPECT_DOUBLE_EQ(heights.value(row(c.FirstData)), 12.75);
        EXPECT_DOUBLE_EQ(heights.value(row(c.FirstData) + 1), 12.75);
        EXPECT_EQ(cells.size(), (c.TitleCell ? 1 : 0) + (c.HeadCell ? 1 : 0) + 2);
    }
}

TEST_F(TGridExcelTest, CellsFollowTheGridsTextsAndTheSheetsCalendar)
{
    Db.Exec("INSERT INTO G VALUES (1, NULL, 1.5, '1899-12-31', '1899-12-31 00:00:00')");
    Db.Exec("INSERT INTO G VALUES (2, 'Сумма;руб', 2, '1900-02-15', '1900-02-15 12:00:00')");
    Db.Exec("INSERT INTO G VALUES (3, '007', 3.25, '1900-03-01', '1900-03-01 00:00:00')");
    Open();
    auto s = Source({{"ID", 1}, {"NAME", 65}, {"PRICE", 52}, {"D", 40}, {"T", 0}, {"T", 40}});
    s.Columns[1].Title = QStringLiteral("Сумма;руб");
    const auto book = Export(s, {});
    const auto& sheet = book.Sheets[0];
    // A column of width 0 or 1 keeps its place, with no caption and no values.
    EXPECT_EQ(Cell(book, "A1"), "");
    EXPECT_EQ(Cell(book, "A2"), "");
    EXPECT_EQ(Cell(book, "E3"), "");
    EXPECT_DOUBLE_EQ(Widths.value(1), 2.0 / 13);
    EXPECT_EQ(Cell(book, "B1"), "Сумма руб");
    EXPECT_EQ(Cell(book, "B2"), "");  // an empty text stays empty
    EXPECT_EQ(Cell(book, "B4"), "007");        // a text column keeps its texts
    EXPECT_NE(sheet.Cells.value("B4").Type, "n");
    // Before 1900 as text, a date and a date-time alike; 15 February and
    // 1 March 1900 as the sheet counts them (its day 46 is 15 February, 61 is
    // 1 March).
    EXPECT_EQ(Cell(book, "D2"), "31.12.1899");
    EXPECT_NE(sheet.Cells.value("D2").Type, "n");
    EXPECT_EQ(Cell(book, "F2"), "31.12.1899");
    EXPECT_NE(sheet.Cells.value("F2").Type, "n");
    EXPECT_DOUBLE_EQ(Cell(book, "D3").toDouble(), 46);
    EXPECT_DOUBLE_EQ(Cell(book, "F3").toDouble(), 46.5);
    EXPECT_DOUBLE_EQ(Cell(book, "F4").toDouble(), 61);
    EXPECT_DOUBLE_EQ(Cell(book, "C4").toDouble(), 3.25);
    struct Format {
        const char* Cell;
        const char* NumberFormat;
    };
    // Dates keep a date format: a date-time one with its time when it has one.
    for (const Format& f : {Format{"A2", "0"}, Format{"C2", "#,##0.00"}, Format{"D3", "[$-419]dd.mm.yyyy"}, Format{"B3", "@"},
                            Format{"F2", "General"}, Format{"F3", "[$-419]dd.mm.yyyy hh:mm:ss"}, Format{"F4", "[$-419]dd.mm.yyyy"}})
        EXPECT_EQ(book.Formats[sheet.Cells.value(f.Cell).Style].NumberFormat, f.NumberFormat) << f.Cell;
    EXPECT_DOUBLE_EQ(Widths.value(2), double(65.0f) * 2 / 13);
    EXPECT_DOUBLE_EQ(Widths.value(3), 8);
    // Every other column of the sheet is 8.33 characters wide: 9 as the
    // file keeps widths, with the padding (the writer's own 8.43 is
    // 9.140625). The output's columns, and only they, have their own.
    EXPECT_DOUBLE_EQ(sheet.DefaultWidth, 9);
    EXPECT_EQ(sheet.Widths.keys(), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_DOUBLE_EQ(sheet.Widths.value(3), 8.7109375);
    const auto font = book.Formats[sheet.Cells.value("C3").Style];
    EXPECT_EQ(font.FontName, "MS Sans Serif");
    EXPECT_EQ(font.FontSize, 9);

    // LibreOffice reads the widths as written.
    if (SpreadsheetOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString office = Dir.filePath("office.xlsx");
    PutFileContents(office, ConvertWithOffice(FileContents(Dir.filePath("grid.xlsx")), "xlsx", "xlsx"));
    const auto seen = xlsxread::TBook::Read(office).Sheets[0];
    for (int column : {2, 3, 7, 300})
        EXPECT_NEAR(seen.WidthOf(column), sheet.WidthOf(column), 0.01) << column;
}

// A cell stays empty exactly when the grid would show no text for it: the
// grid's own text where it has one, else the field's.
TEST_F(TGridExcelTest, TheShownTextDecidesWhichCellsStayEmpty)
{
    Db.Exec("INSERT INTO G VALUES (1, '', 0, NULL, NULL)");
    Db.Exec("INSERT INTO G VALUES (2, 'x', NULL, '2024-01-02', '2024-01-02 10:30:00')");
    Open();
    auto s = Source({{"ID", 40}, {"NAME", 40}, {"PRICE", 40}, {"D", 40}, {"T", 40}, {"ID", 40}});
    // The last column shows nothing for record 1 and a text for record 2.
    s.Columns[5].TextOf = [](TField* f) { return f->AsInteger() == 1 ? QString() : QStringLiteral("два"); };
    const auto book = Export(s, {});
    struct Case {
        const char* Cell;
        const char* Value;  // empty: no value
    };
    for (const Case& c : {Case{"A2", "1"}, Case{"B2", ""}, Case{"C2", "0"}, Case{"D2", ""}, Case{"E2", ""},
                          Case{"F2", ""}, Case{"B3", "x"}, Case{"C3", ""}, Case{"D3", "45293"},
                          Case{"E3", "45293.4375"}, Case{"F3", "2"}})
        EXPECT_EQ(Cell(book, c.Cell), QString::fromUtf8(c.Value)) << c.Cell;
}

// Styles changed over an area whose rows hold many different styles: each
// cell keeps what it had and gains the change.
TEST(SheetModelStyles, ChangesOverManyStylesInARow)
{
    TWorkbookModel book;
    TWorksheetModel sheet(book, QStringLiteral("Лист1"));
    constexpr int Columns = 20;
    for (int c = 1; c <= Columns; ++c)
        sheet.SetTextProperty({{1, c, 3, c}}, TCellProperty::NumberFormat, QStringLiteral("0.%1").arg(c));
    sheet.SetProperty({{1, 1, 3, Columns}}, TCellProperty::Bold, 1);
    sheet.SetProperty({{2, 3, 2, 5}, {1, 1, 3, Columns}}, TCellProperty::Italic, 1);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= Columns; ++c) {
            const TSheetCell* cell = sheet.FindCell(r, c);
            ASSERT_NE(cell, nullptr);
            const TCellStyle& style = book.Style(cell->Style);
            EXPECT_EQ(book.Text(style.NumberFormat), QStringLiteral("0.%1").arg(c)) << r << ',' << c;
            EXPECT_EQ(style.Bold, 1);
            EXPECT_EQ(style.Italic, 1);
        }
}

TEST_F(TGridExcelTest, BordersFrameTheTableAndTheCaptionRow)
{
    Rows(3);
    Open();
    const auto book = Export(Source({{"ID", 40}, {"NAME", 40}, {"PRICE", 40}}), {});
    auto border = [&](const char* cell) {
        const auto& f = book.Formats[book.Sheets[0].Cells.value(cell).Style];
        return QStringList{f.Border[0], f.Border[1], f.Border[2], f.Border[3]}.join(u',');
    };
    // left, right, top, bottom
    EXPECT_EQ(border("A1"), "medium,medium,medium,medium");
    EXPECT_EQ(border("B1"), "medium,medium,medium,medium");
    EXPECT_EQ(border("A2"), "medium,thin,thin,thin");
    EXPECT_EQ(border("B3"), "thin,thin,thin,thin");
    EXPECT_EQ(border("C4"), "thin,medium,thin,medium");
    EXPECT_TRUE(book.Formats[book.Sheets[0].Cells.value("B1").Style].Wrap);
    EXPECT_EQ(book.Formats[book.Sheets[0].Cells.value("B1").Style].Horizontal, "center");
}

TEST_F(TGridExcelTest, OneRecordKeepsMediumLinesBetweenRows)
{
    Rows(1);
    Open();
    const auto book = Export(Source({{"ID", 40}}), {});
    const auto& f = book.Formats[book.Sheets[0].Cells.value("A2").Style];
    EXPECT_EQ(f.Border[2], "medium");
    EXPECT_EQ(f.Border[3], "medium");
}

TEST_F(TGridExcelTest, EmptyAndRefusedOutputs)
{
    Open();
    // An empty data set: only the heading rows.
    const auto book = Export(Source({{"ID", 40}}), {});
    EXPECT_EQ(book.Sheets[0].Cells.keys(), QStringList{"A1"});

    // A grid without columns stops at the column check with the number 0.
    TGridExcelChoice choice;
    choice.FileName = Dir.filePath("none.xlsx");
    try {
        ExportGridToExcel(Source({}), choice, {}, false);
        ADD_FAILURE() << "no columns exported";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Неверный номер колонки (0)");
    }
    EXPECT_FALSE(QFile::exists(choice.FileName));

    // A name the writer refuses: nothing saved, no event.
    Operator.Events.clear();
    choice.FileName = Dir.filePath("old.txt");
    ExportGridToExcel(Source({{"ID", 40}}), choice, {}, false);
    EXPECT_FALSE(QFile::exists(choice.FileName));
    EXPECT_EQ(Operator.Events, QStringList());
    EXPECT_EQ(Boxes, QStringList{"Выбранное расширение (.TXT) не поддерживается"});

    // No file name: a workbook only shown; no event either.
    choice.FileName.clear();
    EXPECT_NE(ExportGridToExcel(Source({{"ID", 40}}), choice, {}, false), nullptr);
    EXPECT_EQ(Operator.Events, QStringList());
}

TEST_F(TGridExcelTest, CancelWritesNothing)
{
    Rows(1000);
    Open();
    TGridExcelChoice choice;
    choice.FileName = Dir.filePath("stop.xlsx");
    EXPECT_EQ(ExportGridToExcel(Source({{"ID", 40}}), choice, [](int) { return false; }, false), nullptr);
    EXPECT_FALSE(QFile::exists(choice.FileName));
    EXPECT_EQ(Operator.Events, QStringList());
}

// The end of the rows is told once, after the last block and before the
// file is saved; a cancelled export never gets there.
TEST_F(TGridExcelTest, TheEndOfTheRowsIsToldOnce)
{
    Rows(501);
    Open();
    TGridExcelChoice choice;
    choice.FileName = Dir.filePath("told.xlsx");
    for (const bool cancel : {false, true}) {
        QStringList told;
        const auto ole = ExportGridToExcel(
            Source({{"ID", 40}}), choice,
            [&](int written) {
                told << QString::number(written);
                return !cancel;
            },
            false, [&] { told << (QFile::exists(choice.FileName) ? "saved" : "done"); });
        EXPECT_EQ(told, cancel ? QStringList{"0"} : (QStringList{"0", "done"})) << cancel;
        EXPECT_EQ(ole == nullptr, cancel);
    }
}

TEST_F(TGridExcelTest, ARelativeNameIsSavedInTheCurrentFolder)
{
    Open();
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Dir.path()));
    TGridExcelChoice choice;
    choice.FileName = QStringLiteral("rel.xlsx");
    ExportGridToExcel(Source({{"ID", 40}}), choice, {}, false);
    QDir::setCurrent(saved);
    EXPECT_TRUE(QFile::exists(Dir.filePath("rel.xlsx")));

    // Once a configuration is chosen, its folder takes relative names.
    ASSERT_TRUE(QDir(Dir.path()).mkdir("config"));
    TDatFolder folder(Dir.filePath("config") + u'/');
    TServiceScope<TDatFolder> folderScope(&folder);
    ASSERT_TRUE(QDir::setCurrent(Dir.path()));
    choice.FileName = QStringLiteral("conf.xlsx");
    ExportGridToExcel(Source({{"ID", 40}}), choice, {}, false);
    QDir::setCurrent(saved);
    EXPECT_TRUE(QFile::exists(Dir.filePath("config/conf.xlsx")));
    EXPECT_FALSE(QFile::exists(Dir.filePath("conf.xlsx")));
}

TEST(ExcelFileRules, NamesAndSheets)
{
    struct Ext {
        const char* Text;
        int Version;
        const char* Result;
    };
    for (const Ext& e : {Ext{"a", 11, "a.xls"}, Ext{"a", 16, "a.xlsx"}, Ext{"a.XLSX", 16, "a.XLSX"},
                         Ext{"a.xls", 16, "a.xls"}, Ext{"a.txt", 12, "a.txt.xlsx"}, Ext{"", 16, ".xlsx"}})
        EXPECT_EQ(EnsureExcelExtension(QString::fromUtf8(e.Text), e.Version), QString::fromUtf8(e.Result)) << e.Text;

    struct Sheet {
        const char* First;
        const char* Proposed;
    };
    for (const Sheet& s : {Sheet{"Лист1", "Лист 1"}, Sheet{"Sheet 12", "Sheet 1"}, Sheet{"Итоги", "Страница 1"},
                           Sheet{"2024", " 1"}})
        EXPECT_EQ(ProposedSheetName(QString::fromUtf8(s.First), QStringLiteral("Страница 1")),
                  QString::fromUtf8(s.Proposed))
            << s.First;
    EXPECT_EQ(SheetNamePrefix("abc"), "abc");

    struct Place {
        const char* Name;
        const char* ExportDir;
        const char* Result;
    };
    for (const Place& p : {Place{"\"a.xls\"", "/exp/", "/exp/a.xls"}, Place{"a.xls", "", "/cur/a.xls"},
                           Place{"sub\\a.xls", "/exp/", "/cur/sub\\a.xls"}, Place{"\\\\srv\\a.xls", "/exp/", "\\\\srv\\a.xls"},
                           Place{"c:a.xls", "", "c:a.xls"}, Place{"/abs/a.xls", "/exp/", "/abs/a.xls"},
                           Place{"", "/exp/", ""}})
        EXPECT_EQ(PlaceExportFile(StripFileQuotes(QString::fromUtf8(p.Name)), QString::fromUtf8(p.ExportDir),
                                  QStringLiteral("/cur")),
                  QString::fromUtf8(p.Result))
            << p.Name;

    EXPECT_EQ(ExistingExcelFileAction(0), TExistingExcelFile::Use);
    EXPECT_EQ(ExistingExcelFileAction(1), TExistingExcelFile::Renumber);
    EXPECT_EQ(ExistingExcelFileAction(2), TExistingExcelFile::Replace);
    EXPECT_EQ(ExistingExcelFileAction(-1), TExistingExcelFile::Keep);
}


// What the user met: dates as bare day numbers, prices as texts, 89.9 as
// 89.90000000000001. Numbers stay numbers in the column's format, dates
// get a date format, and every number is written as the shortest text
// that reads back the same.
class TGridValuesTest : public TGridExcelTest {
protected:
    TGridValuesTest()
    {
        Db.Exec("CREATE TABLE P (ID INTEGER NOT NULL PRIMARY KEY, PRICE NUMERIC(15,2), AMOUNT DOUBLE PRECISION, "
                "D DATE, T TIMESTAMP, BIG BIGINT, TM TIME)");
        Db.Exec("INSERT INTO P VALUES (1, 89.90, 89.9, '2024-03-05', '2024-03-05 10:30:00', 1234567890123, "
                "'12:34:56.789')");
        Db.Exec("INSERT INTO P VALUES (2, 1234.5, 0.1e0 + 0.2e0, '2024-12-31', '2024-12-31 00:00:00', -7, "
                "'00:00:00')");
        Db.Exec("INSERT INTO P VALUES (3, 0.5, -0.25, '1850-06-15', '1850-06-15 10:00:00', 0, '23:59:59')");
        Db.Exec("INSERT INTO P VALUES (4, 1.25, 2.5, '1899-12-30', '1899-12-30 06:45:00', 1, '06:45:00')");
        Query.DatabaseName = Db.Alias;
        Query.SetSQL(QStringLiteral("SELECT * FROM P ORDER BY ID"));
        Query.Open();
    }
};

TEST_F(TGridValuesTest, NumbersAndDatesKeepTheirKindAndTheGridsFormat)
{
    auto s = Source(
        {{"PRICE", 50}, {"AMOUNT", 50}, {"D", 50}, {"T", 50}, {"BIG", 50}, {"PRICE", 50}, {"T", 50}, {"TM", 50}});
    s.Columns[5].DisplayFormat = QStringLiteral("0.000");
    s.Columns[6].DisplayFormat = QStringLiteral("dd/mm/yy hh:nn");
    const auto book = Export(s, {});
    const auto& sheet = book.Sheets[0];
    struct Case {
        const char* Cell;
        const char* Value;
        const char* NumberFormat;
    };
    const Case cases[] = {
        {"A2", "89.9", "General"},  // a decimal, in full as the grid shows it
        {"A3", "1234.5", "General"},
        {"B2", "89.9", "#,##0.00"},                 // not 89.90000000000001
        {"B3", "0.30000000000000004", "#,##0.00"},  // 17 digits where they are needed
        {"C2", "45356", "[$-419]dd.mm.yyyy"},              // 5 March 2024
        {"D2", "45356.4375", "[$-419]dd.mm.yyyy hh:mm:ss"},
        {"D3", "45657", "[$-419]dd.mm.yyyy"},  // midnight: the date alone
        {"E2", "1234567890123", "0"},
        {"E3", "-7", "0"},
        {"F2", "89.9", "0.000"},  // the grid's own formats
        {"G2", "45356.4375", "dd/mm/yy hh:mm"},
        // A time alone is its fraction of a day, midnight 0: not a time of
        // the day before the sheet's first, which shows as "####".
        {"H2", "0.5242683912037037", "hh:mm:ss"},
        {"H3", "0", "hh:mm:ss"},
        {"H4", "0.999988425925926", "hh:mm:ss"},
    };
    for (const Case& c : cases) {
        const auto cell = sheet.Cells.value(QString::fromUtf8(c.Cell));
        EXPECT_EQ(cell.Type, "n") << c.Cell;
        EXPECT_EQ(cell.Value, QString::fromUtf8(c.Value)) << c.Cell;
        EXPECT_EQ(book.Formats[cell.Style].NumberFormat, QString::fromUtf8(c.NumberFormat)) << c.Cell;
    }
    // Before the sheet's calendar a date or a date-time is the text the grid
    // shows, its time of day and the column's own format kept.
    const std::pair<const char*, const char*> early[] = {
        {"C4", "15.06.1850"}, {"D4", "15.06.1850 10:00:00"}, {"G4", "15.06.50 10:00"},
        {"C5", "30.12.1899"}, {"D5", "30.12.1899 06:45:00"}, {"G5", "30.12.99 06:45"},
    };
    for (const auto& [address, text] : early) {
        EXPECT_EQ(sheet.Cells.value(QString::fromUtf8(address)).Type, "inlineStr") << address;
        EXPECT_EQ(sheet.Cells.value(QString::fromUtf8(address)).Value, QString::fromUtf8(text)) << address;
    }
}

// A workbook saved while the C library has a decimal comma and Qt another
// country's settings is byte for byte the one saved in the program's
// locale, and its numbers read back: a date-time, a time, a fraction, a
// width, a row height, the margins.
TEST_F(TGridValuesTest, AnotherLocaleChangesNoByteOfTheWorkbook)
{
    auto s = Source({{"ID", 37}, {"PRICE", 50}, {"AMOUNT", 61}, {"D", 50}, {"T", 75}, {"TM", 50}});
    Export(s, {});
    const QString plain = Dir.filePath("plain.xlsx");
    ASSERT_TRUE(QFile::rename(Dir.filePath("grid.xlsx"), plain));
    xlsxread::TBook book;
    {
        const TCommaLocale comma;
        ASSERT_TRUE(comma.Active) << "scripts/install-deps compiles ru_RU.UTF-8";
        char printed[16];
        std::snprintf(printed, sizeof printed, "%.1f", 0.5);
        ASSERT_STREQ(printed, "0,5");
        book = Export(s, {});
    }
    const QString grid = Dir.filePath("grid.xlsx");
    for (const QString& part : xlsxread::TBook::PartNames(plain))
        if (part != QLatin1String("docProps/core.xml"))  // its time of writing
            EXPECT_EQ(xlsxread::TBook::Part(grid, part), xlsxread::TBook::Part(plain, part)) << part.toStdString();
    const auto& sheet = book.Sheets[0];
    EXPECT_EQ(Cell(book, "E2"), "45356.4375");
    EXPECT_EQ(Cell(book, "F2"), "0.5242683912037037");
    EXPECT_EQ(Cell(book, "C3"), "0.30000000000000004");
    EXPECT_EQ(Cell(book, "C4"), "-0.25");
    // 61 and 50 pixels: 71 and 59 pixels of the file's columns, padding
    // included, in 256ths of a 7-pixel digit.
    EXPECT_DOUBLE_EQ(sheet.WidthOf(3), 10.140625);
    EXPECT_DOUBLE_EQ(sheet.WidthOf(6), 8.42578125);
    EXPECT_DOUBLE_EQ(sheet.Heights.value(1), 35);
    EXPECT_DOUBLE_EQ(sheet.Heights.value(2), 12.75);
    EXPECT_GT(sheet.Margins.value(QStringLiteral("left")), 0);
    const QByteArray part = xlsxread::TBook::Part(grid, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_FALSE(QRegularExpression(QStringLiteral("=\"-?[0-9]+,[0-9]")).match(QString::fromLatin1(part)).hasMatch())
        << "an attribute with a decimal comma";
    EXPECT_FALSE(QRegularExpression(QStringLiteral("<v>-?[0-9]+,")).match(QString::fromLatin1(part)).hasMatch())
        << "a value with a decimal comma";
}

// The spreadsheet program reads the written file as the grid shows it.
TEST_F(TGridValuesTest, TheSpreadsheetProgramShowsWhatTheGridShows)
{
    if (SpreadsheetOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    auto s = Source({{"ID", 40}, {"PRICE", 50}, {"AMOUNT", 50}, {"D", 50}, {"T", 50}, {"BIG", 50}, {"TM", 50}});
    s.Columns[2].DisplayFormat = QStringLiteral("0.0#");
    TGridExcelChoice choice;
    choice.ColumnHeads = false;
    Export(s, choice);
    QFile file(Dir.filePath("grid.xlsx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(ConvertWithOffice(file.readAll(), "xlsx", "csv"))
                                  .split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    // It shows them in the program's settings whatever the environment's:
    // decimal commas, so the numbers are quoted in its CSV; a time alone is
    // the time it is, to its milliseconds.
    EXPECT_EQ(lines, (QStringList{"1,\"89,9\",\"89,9\",05.03.2024,05.03.2024 10:30:00,1234567890123,\"12:34:56,789\"",
                                  "2,\"1234,5\",\"0,3\",31.12.2024,31.12.2024,-7,00:00:00",
                                  "3,\"0,5\",\"-0,25\",15.06.1850,15.06.1850 10:00:00,0,23:59:59",
                                  "4,\"1,25\",\"2,5\",30.12.1899,30.12.1899 06:45:00,1,06:45:00"}));
}

// ---- an existing workbook


TEST_F(TGridExcelTest, AnExistingWorkbookGetsTheSheetAndKeepsTheRest)
{
    Rows(2);
    Open();
    const QByteArray foreign = ForeignWorkbook();
    ASSERT_FALSE(foreign.isEmpty());
    const QString path = Dir.filePath("grid.xlsx");
    PutFileContents(path, foreign);
    const QString original = Dir.filePath("foreign.xlsx");
    PutFileContents(original, foreign);
    struct Case {
        const char* Sheet;
        QStringList Sheets;
        QStringList SameParts;  // byte for byte
        bool CalcChainKept;
        int ActiveTab;
    };
    const Case cases[] = {
        // The sheet of that name is refilled; the calculation list goes.
        {"Итоги", {"Лист1", "Итоги"}, {"xl/sharedStrings.xml", "docProps/app.xml"}, false, 1},
        // Another name: a new sheet after the last.
        {"Новый",
         {"Лист1", "Итоги", "Новый"},
         {"xl/worksheets/sheet2.xml", "xl/sharedStrings.xml", "xl/calcChain.xml"},
         true,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Sheet);
        PutFileContents(path, foreign);
        Operator.Events.clear();
        TGridExcelChoice choice;
        choice.SheetName = QString::fromUtf8(c.Sheet);
        const auto book = Export(Source({{"ID", 40}, {"NAME", 60}}), choice);
        QStringList names;
        for (const auto& sheet : book.Sheets)
            names << sheet.Name;
        EXPECT_EQ(names, c.Sheets);
        for (const QString& part : c.SameParts)
            EXPECT_EQ(xlsxread::TBook::Part(path, part), xlsxread::TBook::Part(original, part)) << part.toStdString();
        EXPECT_EQ(xlsxread::TBook::PartNames(path).contains("xl/calcChain.xml"), c.CalcChainKept);
        // The workbook opens on the sheet written: the first one is no longer
        // selected, and is otherwise as it was.
        EXPECT_EQ(book.ActiveSheet, c.ActiveTab);
        EXPECT_EQ(QString::fromUtf8(xlsxread::TBook::Part(path, "xl/worksheets/sheet1.xml")),
                  QString::fromUtf8(xlsxread::TBook::Part(original, "xl/worksheets/sheet1.xml"))
                      .remove(QStringLiteral(" tabSelected=\"1\"")));
        // The old sheet reads as before, its own format included.
        const auto& old = book.Sheet("Лист1");
        EXPECT_EQ(old.Cells.value("A1").Value, "Старое");
        EXPECT_EQ(book.FormatOf(old, "B1").NumberFormat, "0.000");
        // The new sheet has the export's formats.
        const auto& made = book.Sheet(QString::fromUtf8(c.Sheet));
        EXPECT_EQ(made.Cells.value("A1").Value, "Колонка ID");
        EXPECT_EQ(book.FormatOf(made, "A1").Fill, "FFFFC0");
        EXPECT_EQ(book.FormatOf(made, "A1").NumberFormat, "@");
        EXPECT_EQ(book.FormatOf(made, "A2").NumberFormat, "0");
        EXPECT_EQ(book.FormatOf(made, "A2").FontName, "MS Sans Serif");
        EXPECT_EQ(made.Cells.value("B3").Value, "N2");
        EXPECT_DOUBLE_EQ(made.Heights.value(1), 35);
        EXPECT_EQ(Operator.Events, QStringList{"Выгрузка в Excel|Табличная форма GOODS"});
    }
    // The document properties list the added sheet.
    const QString app = QString::fromUtf8(xlsxread::TBook::Part(path, "docProps/app.xml"));
    EXPECT_TRUE(app.contains("<vt:i4>3</vt:i4>")) << app.toStdString();
    EXPECT_TRUE(app.contains("<vt:vector size=\"3\" baseType=\"lpstr\"><vt:lpstr>Лист1</vt:lpstr><vt:lpstr>Итоги</vt:lpstr>"
                             "<vt:lpstr>Новый</vt:lpstr>"))
        << app.toStdString();
    // Replaced instead of written into: a new workbook of one sheet.
    PutFileContents(path, foreign);
    TGridExcelChoice replace;
    replace.ReplaceFile = true;
    EXPECT_EQ(Export(Source({{"ID", 40}}), replace).Sheets.size(), 1);
}

// The sheet of that name is cleared from A1 to its last cell and refilled:
// no old value, merge, link, conditional format or note of its cells is
// left; the widths (the whole sheet's, then its own columns') and the row
// height the export sets replace the sheet's own, everything else stays
// (a column's format, outline and hiding, tab colour, margins, paper and
// orientation, header and footer, page breaks, the picture, a note outside
// those cells), a table over them stays with its header cells naming its
// columns, and the workbook opens on it, in LibreOffice too.
TEST_F(TGridExcelTest, ARefilledSheetKeepsWhatDoesNotBelongToItsCells)
{
    Rows(2);
    Open();
    const auto fresh = Export(Source({{"ID", 40}, {"NAME", 60}}), {});
    const QString path = Dir.filePath("grid.xlsx");
    const QString original = Dir.filePath("foreign.xlsx");
    PutFileContents(original, ForeignWorkbook());
    PutFileContents(path, FileContents(original));
    TGridExcelChoice choice;
    choice.SheetName = QStringLiteral("Итоги");
    const auto book = Export(Source({{"ID", 40}, {"NAME", 60}}), choice);

    const auto& sheet = book.Sheet("Итоги");
    // C2 is the table's header cell.
    EXPECT_EQ(sheet.Cells.keys(), (QStringList{"A1", "A2", "A3", "B1", "B2", "B3", "C2"}));
    EXPECT_EQ(sheet.Cells.value("A3").Value, "2");
    EXPECT_EQ(sheet.Cells.value("B3").Value, "N2");
    EXPECT_EQ(book.FormatOf(sheet, "A1").Fill, "FFFFC0");
    // Every column of the sheet takes the export's 8.33 characters (9 in
    // the file), its own columns their widths; the other settings of a
    // column stay. Every row is 12.75 points high, the high one too.
    EXPECT_EQ(sheet.Widths.value(1), fresh.Sheets[0].Widths.value(1));
    EXPECT_EQ(sheet.Widths.value(2), fresh.Sheets[0].Widths.value(2));
    for (int column : {3, 4, 5, 6, 7, 8, 300})
        EXPECT_DOUBLE_EQ(sheet.WidthOf(column), 9) << column;
    EXPECT_DOUBLE_EQ(sheet.DefaultHeight, 12.75);
    EXPECT_EQ(sheet.Heights.keys(), (QList<int>{1, 2, 3}));
    // Clearing leaves the rows themselves: the outline of rows 2 to 4 with
    // its collapsed summary row and the own format of rows 1 and 8 stay,
    // on the written rows and on rows of their own, in order; the export's
    // height shows the hidden rows.
    EXPECT_EQ(sheet.OutlineLevelRow, 1);
    EXPECT_EQ(sheet.OutlineLevels, (QMap<int, int>{{2, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(sheet.CollapsedRows, QList<int>{5});
    EXPECT_EQ(sheet.RowStyles, (QMap<int, int>{{1, 1}, {8, 1}}));
    EXPECT_EQ(book.Formats.value(sheet.RowStyles.value(8)).NumberFormat, "0.000");
    EXPECT_TRUE(sheet.HiddenRows.isEmpty());
    EXPECT_DOUBLE_EQ(sheet.Margins.value("left"), 1.1);
    EXPECT_DOUBLE_EQ(sheet.Margins.value("bottom"), 1.4);
    EXPECT_EQ(sheet.Header, "&LЛевый&CЦентр&RПравый");
    EXPECT_EQ(sheet.Footer, "&RСтр. &P");
    EXPECT_EQ(sheet.RowBreaks, QList<int>{20});
    EXPECT_EQ(book.ActiveSheet, 1);

    const QString xml = QString::fromUtf8(xlsxread::TBook::Part(path, "xl/worksheets/sheet2.xml"));
    for (const char* kept : {"<sheetPr><tabColor rgb=\"FFFF0000\"/></sheetPr>", "<pageSetup paperSize=\"8\" orientation=\"landscape\"/>",
                             "<col min=\"6\" max=\"7\" width=\"9\" style=\"1\" hidden=\"1\" outlineLevel=\"1\" customWidth=\"1\"/>",
                             "header=\"0.5\" footer=\"0.6\"", "<drawing r:id=\"rId1\"/>", "tabSelected=\"1\""})
        EXPECT_TRUE(xml.contains(QString::fromUtf8(kept))) << kept << "\n" << xml.toStdString();
    for (const char* gone : {"mergeCell", "hyperlink", "conditionalFormatting", "topLeftCell", "<selection", "<f>"})
        EXPECT_FALSE(xml.contains(QString::fromUtf8(gone))) << gone << "\n" << xml.toStdString();
    QList<int> rowOrder;
    for (auto m = QRegularExpression("<row r=\"(\\d+)\"").globalMatch(xml); m.hasNext();)
        rowOrder << m.next().captured(1).toInt();
    EXPECT_EQ(rowOrder, (QList<int>{1, 2, 3, 4, 5, 8})) << xml.toStdString();
    // The picture hangs on the sheet as before; the link's relationship went
    // with the link.
    const QString rels = QString::fromUtf8(xlsxread::TBook::Part(path, "xl/worksheets/_rels/sheet2.xml.rels"));
    EXPECT_TRUE(rels.contains("Target=\"../drawings/drawing1.xml\"")) << rels.toStdString();
    EXPECT_FALSE(rels.contains("hyperlink")) << rels.toStdString();
    for (const char* part : {"xl/drawings/drawing1.xml", "xl/drawings/_rels/drawing1.xml.rels", "xl/media/image1.png",
                             "xl/sharedStrings.xml"})
        EXPECT_EQ(xlsxread::TBook::Part(path, part), xlsxread::TBook::Part(original, part)) << part;
    const QString types = QString::fromUtf8(xlsxread::TBook::Part(path, "[Content_Types].xml"));
    EXPECT_TRUE(types.contains("<Default Extension=\"png\"") && types.contains("/xl/drawings/drawing1.xml"))
        << types.toStdString();

    // The note on D4 goes with its thread of comments and its shape; the
    // one on F12, outside the cleared cells, stays as it was.
    const QString notes = QString::fromUtf8(xlsxread::TBook::Part(path, "xl/comments1.xml"));
    EXPECT_TRUE(notes.contains(ForeignNoteOutside())) << notes.toStdString();
    EXPECT_FALSE(notes.contains("ref=\"D4\"")) << notes.toStdString();
    const QString vml = QString::fromUtf8(xlsxread::TBook::Part(path, "xl/drawings/vmlDrawing1.vml"));
    EXPECT_TRUE(vml.contains(ForeignNoteShape(11, 5, 1026))) << vml.toStdString();
    EXPECT_FALSE(vml.contains("<x:Row>3</x:Row>")) << vml.toStdString();
    EXPECT_TRUE(xml.contains("<legacyDrawing r:id=\"rId3\"/>")) << xml.toStdString();
    EXPECT_FALSE(xlsxread::TBook::PartNames(path).contains("xl/threadedComments/threadedComment1.xml"));
    EXPECT_FALSE(rels.contains("threadedComment")) << rels.toStdString();
    EXPECT_FALSE(types.contains("threadedComment")) << types.toStdString();
    EXPECT_TRUE(rels.contains("Target=\"../comments1.xml\"") && rels.contains("Target=\"../drawings/vmlDrawing1.vml\""))
        << rels.toStdString();
    EXPECT_EQ(xlsxread::TBook::Part(path, "xl/persons/person.xml"), xlsxread::TBook::Part(original, "xl/persons/person.xml"));

    // The table stays over A2:C4; its header cells name its columns: the
    // number written there as its text, the text, an empty cell "Column"
    // and its number. The defined name follows the renamed column.
    const QString table = QString::fromUtf8(xlsxread::TBook::Part(path, "xl/tables/table1.xml"));
    for (const char* kept : {"ref=\"A2:C4\"><autoFilter ref=\"A2:C4\"/>", "<tableColumn id=\"1\" name=\"1\"/>",
                             "<tableColumn id=\"2\" name=\"N1\"/>", "<tableColumn id=\"3\" name=\"Column3\"/>",
                             "<tableStyleInfo name=\"TableStyleMedium2\""})
        EXPECT_TRUE(table.contains(QString::fromUtf8(kept))) << kept << "\n" << table.toStdString();
    EXPECT_EQ(sheet.Cells.value("A2").Type, "inlineStr");
    EXPECT_EQ(sheet.Cells.value("A2").Value, "1");
    EXPECT_EQ(sheet.Cells.value("B2").Value, "N1");
    EXPECT_EQ(sheet.Cells.value("C2").Value, "Column3");
    EXPECT_TRUE(xml.contains("<dimension ref=\"A1:C3\"/>")) << xml.toStdString();
    EXPECT_TRUE(xlsxread::TBook::Part(path, "xl/workbook.xml").contains("SUM(Товары[Column3])"));
    // Names are unique, letter case aside, as the spreadsheet keeps them:
    // with a title the captions come into the header.
    {
        const QString again = Dir.filePath("again.xlsx");
        PutFileContents(again, FileContents(original));
        TGridExcelChoice titled = choice;
        titled.FileName = again;
        titled.Title = QStringLiteral("Итоги за год");
        ExportGridToExcel(Source({{"ID", 40}, {"ID", 40}}), titled, {}, false);
        const auto twice = xlsxread::TBook::Read(again).Sheet("Итоги");
        EXPECT_EQ(twice.Cells.value("A2").Value, "Колонка ID");
        EXPECT_EQ(twice.Cells.value("B2").Value, "Колонка ID2");
        const QString named = QString::fromUtf8(xlsxread::TBook::Part(again, "xl/tables/table1.xml"));
        EXPECT_TRUE(named.contains("name=\"Колонка ID\"/><tableColumn id=\"2\" name=\"Колонка ID2\"/>"))
            << named.toStdString();
    }
    // Formulas name a renamed column anew in each form they may give it.
    const QList<TTableColumns> renames{
        {QStringLiteral("Товары"), {{QStringLiteral("Код"), QStringLiteral("1")}, {QStringLiteral("Цена"), QStringLiteral("Цена [руб]")},
                                    {QStringLiteral("#Шт"), QStringLiteral("Штук")}}}};
    struct Formula {
        const char* Was;
        const char* Now;
    };
    for (const Formula& f : {Formula{"SUM(Товары[Цена])", "SUM(Товары[Цена '[руб']])"},
                             Formula{"товары[[#This Row],[код]]*2", "товары[[#This Row],[1]]*2"},
                             Formula{"SUM(Товары[[#Headers],[Код]:[Цена]])", "SUM(Товары[[#Headers],[1]:[Цена '[руб']]])"},
                             Formula{"Товары[@Код]+Товары[@[Цена]]", "Товары[@1]+Товары[@[Цена '[руб']]]"},
                             Formula{"COUNT(Товары['#Шт])", "COUNT(Товары[Штук])"},
                             Formula{"Товары[#All]", "Товары[#All]"},
                             Formula{"Другие[Код]&\"Товары[Код]\"&[1]Товары[Код]", "Другие[Код]&\"Товары[Код]\"&[1]Товары[Код]"}})
        EXPECT_EQ(RenameTableColumnsInFormula(QString::fromUtf8(f.Was), renames), QString::fromUtf8(f.Now)) << f.Was;

    if (SpreadsheetOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString office = Dir.filePath("office.xlsx");
    PutFileContents(office, ConvertWithOffice(FileContents(path), "xlsx", "xlsx"));
    const auto opened = xlsxread::TBook::Read(office);
    ASSERT_EQ(opened.Sheets.size(), 2);
    EXPECT_EQ(opened.ActiveSheet, 1);
    const auto& seen = opened.Sheet("Итоги");
    EXPECT_EQ(seen.Cells.value("B3").Value, "N2");
    EXPECT_FALSE(seen.Cells.contains("D9"));
    EXPECT_EQ(seen.Orientation, "landscape");
    EXPECT_DOUBLE_EQ(seen.Margins.value("left"), 1.1);
    EXPECT_EQ(seen.Cells.value("C2").Value, "Column3");
    EXPECT_EQ(seen.OutlineLevels, sheet.OutlineLevels);
    for (int column : {1, 2, 3, 4, 5, 300})
        EXPECT_NEAR(seen.WidthOf(column), sheet.WidthOf(column), 0.01) << column;
    const QStringList seenNotes = xlsxread::TBook::PartNames(office).filter(QRegularExpression("^xl/comments\\d*\\.xml$"));
    ASSERT_EQ(seenNotes.size(), 1);
    const QString seenNote = QString::fromUtf8(xlsxread::TBook::Part(office, seenNotes[0]));
    EXPECT_TRUE(seenNote.contains("ref=\"F12\"") && !seenNote.contains("ref=\"D4\"")) << seenNote.toStdString();
    const QStringList seenTables = xlsxread::TBook::PartNames(office).filter(QStringLiteral("xl/tables/"));
    ASSERT_EQ(seenTables.size(), 1);
    EXPECT_TRUE(xlsxread::TBook::Part(office, seenTables[0]).contains("<tableColumn id=\"3\" name=\"Column3\"/>"));
    QStringList pictures = xlsxread::TBook::PartNames(office).filter(QStringLiteral("xl/media/"));
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(xlsxread::TBook::Part(office, pictures[0]), ForeignPicture());
}

// An existing workbook the export may not write into is refused before
// anything is written, and stays byte for byte.
TEST_F(TGridExcelTest, AWorkbookThatMayNotBeWrittenIntoIsRefused)
{
    Rows(1);
    Open();
    const QByteArray foreign = ForeignWorkbook();
    const QString path = Dir.filePath("book.xlsx");
    const QString shown = QDir::toNativeSeparators(path);
    struct Case {
        const char* What;
        QByteArray Bytes;
        const char* Lock;  // a file beside the workbook
        bool ReadOnly;
        const char* Sheet;
        QString Message;
        bool Folder = false;  // a folder of the workbook's name
    };
    const Case cases[] = {
        {"no workbook", "just text", nullptr, false, "Страница 1",
         QString("Файл \"%1\" не является книгой Excel (xlsx)").arg(shown)},
        {"a zip without a workbook", [] {
             QTemporaryDir d;
             int e = 0;
             zip_t* z = zip_open(QFile::encodeName(d.filePath("z.zip")).constData(), ZIP_CREATE, &e);
             zip_file_add(z, "a.txt", zip_source_buffer(z, "a", 1, 0), 0);
             zip_close(z);
             return FileContents(d.filePath("z.zip"));
         }(),
         nullptr, false, "Страница 1", QString("Файл \"%1\" не является книгой Excel (xlsx)").arg(shown)},
        {"open in Excel", foreign, "~$book.xlsx", false, "Страница 1",
         QString("Книга Excel \"%1\" открыта в другой программе.\nЗакройте её и повторите выгрузку.").arg(shown)},
        {"open in LibreOffice", foreign, ".~lock.book.xlsx#", false, "Страница 1",
         QString("Книга Excel \"%1\" открыта в другой программе.\nЗакройте её и повторите выгрузку.").arg(shown)},
        {"read-only", foreign, nullptr, true, "Страница 1",
         QString("Книга Excel \"%1\" доступна только для чтения: записать в неё нельзя.").arg(shown)},
        {"a name only the letter case tells apart", foreign, nullptr, false, "итоги",
         QString("Лист с именем \"итоги\" в книге уже есть")},
        // Read within what the file's size allows, not what its directory
        // claims: a few kilobytes that claim 4 GB.
        {"a part that claims 4 GB", WithClaimedSize(foreign, "xl/workbook.xml", 0xFFFFFFF0u), nullptr, false,
         "Страница 1",
         QString("Книга Excel \"%1\" повреждена: часть \"xl/workbook.xml\" больше, чем может быть в файле такого "
                 "размера.")
             .arg(shown)},
        // Two parts of one name: the export would go into one, a spreadsheet
        // show the other.
        {"a sheet part twice", [&] {
             std::vector<TRawPart> parts = RawParts(foreign);
             for (const TRawPart& part : RawParts(foreign))
                 if (part.Name == "xl/worksheets/sheet2.xml")
                     parts.push_back(part);
             QTemporaryDir d;
             WriteRawZip(d.filePath("twice.xlsx"), parts);
             return FileContents(d.filePath("twice.xlsx"));
         }(),
         nullptr, false, "Итоги",
         QString("Книга Excel \"%1\" повреждена: часть \"xl/worksheets/sheet2.xml\" в ней повторяется.").arg(shown)},
        // What hangs on the refilled sheet is read before anything is written.
        {"a note part that is no XML", ForeignWorkbook("Лист1", true, {{"xl/comments1.xml", "<comments><comment"}}),
         nullptr, false, "Итоги",
         QString("Книга Excel \"%1\" повреждена: часть \"xl/comments1.xml\" не читается.").arg(shown)},
        {"a note shape without its row",
         ForeignWorkbook("Лист1", true,
                         {{"xl/drawings/vmlDrawing1.vml",
                           "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
                           "<v:shape><x:ClientData ObjectType=\"Note\"><x:Column>3</x:Column></x:ClientData></v:shape></xml>"}}),
         nullptr, false, "Итоги",
         QString("Книга Excel \"%1\" повреждена: часть \"xl/drawings/vmlDrawing1.vml\" не читается.").arg(shown)},
        {"a table without its range",
         ForeignWorkbook("Лист1", true,
                         {{"xl/tables/table1.xml", "<table id=\"1\" name=\"Т\" displayName=\"Т\"><tableColumns count=\"1\">"
                                                   "<tableColumn id=\"1\" name=\"Код\"/></tableColumns></table>"}}),
         nullptr, false, "Итоги",
         QString("Книга Excel \"%1\" повреждена: часть \"xl/tables/table1.xml\" не читается.").arg(shown)},
        {"a table of more columns than its range",
         ForeignWorkbook("Лист1", true,
                         {{"xl/tables/table1.xml", "<table id=\"1\" name=\"Т\" displayName=\"Т\" ref=\"A2:A4\">"
                                                   "<tableColumns count=\"2\"><tableColumn id=\"1\" name=\"Код\"/>"
                                                   "<tableColumn id=\"2\" name=\"Товар\"/></tableColumns></table>"}}),
         nullptr, false, "Итоги",
         QString("Книга Excel \"%1\" повреждена: часть \"xl/tables/table1.xml\" не читается.").arg(shown)},
        {"a folder", {}, nullptr, false, "Страница 1",
         QString("Не удалось записать файл \"%1\":\nЭто папка, а не файл.").arg(shown), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        if (c.Folder) {
            QFile::remove(path);
            ASSERT_TRUE(QDir().mkdir(path));
        } else {
            PutFileContents(path, c.Bytes);
        }
        if (c.Lock)
            PutFileContents(Dir.filePath(QString::fromUtf8(c.Lock)), "lock");
        if (c.ReadOnly)
            QFile::setPermissions(path, QFile::ReadOwner);
        Operator.Events.clear();
        TGridExcelChoice choice;
        choice.FileName = path;
        choice.SheetName = QString::fromUtf8(c.Sheet);
        try {
            // Never much more memory than the file's size.
            const TMemoryBound bound(256 << 20);
            ExportGridToExcel(Source({{"ID", 40}}), choice, {}, false);
            ADD_FAILURE() << "written";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_EQ(FileContents(path), c.Bytes);
        EXPECT_EQ(Operator.Events, QStringList());
        if (c.Lock)
            QFile::remove(Dir.filePath(QString::fromUtf8(c.Lock)));
        EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"book.xlsx"});
    }
}

// The old format goes through LibreOffice: a new .xls book, then a sheet
// added to it.
TEST_F(TGridExcelTest, OldFormatWorkbooksThroughLibreOffice)
{
    if (SpreadsheetOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    Rows(2);
    Open();
    const QString path = Dir.filePath("old.xls");
    TGridExcelChoice choice;
    choice.FileName = path;
    ExportGridToExcel(Source({{"ID", 40}}), choice, {}, false);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_TRUE(FileContents(path).startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"))) << "a compound document";
    EXPECT_EQ(Boxes, QStringList());
    choice.SheetName = QStringLiteral("Второй");
    ExportGridToExcel(Source({{"ID", 40}, {"NAME", 40}}), choice, {}, false);
    const QByteArray xlsx = ConvertWithOffice(FileContents(path), "xls", "xlsx");
    const QString readable = Dir.filePath("back.xlsx");
    PutFileContents(readable, xlsx);
    const auto book = xlsxread::TBook::Read(readable);
    ASSERT_EQ(book.Sheets.size(), 2);
    EXPECT_EQ(book.Sheets[0].Name, "Страница 1");
    EXPECT_EQ(book.Sheets[1].Name, "Второй");
    EXPECT_EQ(book.Sheets[1].Cells.value("B3").Value, "N2");
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"back.xlsx", "old.xls"}));
}

// The processes whose command line names the folder (LibreOffice's, whose
// profile lies in it); an ended one waiting to be reaped names nothing.
QList<pid_t> ProcessesNaming(const QString& folder)
{
    QList<pid_t> found;
    const QByteArray name = QFile::encodeName(folder);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        QFile line(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (number && pid != ::getpid() && line.open(QIODevice::ReadOnly) && line.readAll().contains(name))
            found << pid;
    }
    return found;
}

// LibreOffice's own temporary folders ("lu*.tmp") below the folder.
QStringList OfficeTemporaries(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, {QStringLiteral("lu*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    return found;
}

// The child: the program converting a table into .xls, killed on the way.
TEST(OfficeConversion, DISABLED_KilledOnTheWayChild)
{
    QByteArray rows;
    for (int i = 0; i < 2000; ++i)
        rows += QByteArray::number(i) + ",text " + QByteArray::number(i) + '\n';
    ConvertWithOffice(rows, "csv", "xls");
}

// A program killed while LibreOffice converts for it takes LibreOffice with
// it, the launcher and soffice.bin both; LibreOffice's own temporary files
// lie in the program's work folder, which the next start removes.
TEST(OfficeConversion, AKilledProgramsLibreOfficeEndsWithIt)
{
    if (SpreadsheetOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QTemporaryDir temp;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    for (const char* shard : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE"})
        env.remove(QString::fromLatin1(shard));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=OfficeConversion.DISABLED_KilledOnTheWayChild")});
    ASSERT_TRUE(child.waitForStarted(10000));
    // On its way: LibreOffice runs for the child and has made its folder.
    // It is held stopped and let run in slices of a moment, looked at only
    // while held, so that however fast the machine it cannot make and
    // remove its files unseen or end before the kill; the program's end
    // kills its group, stopped members too.
    const QDeadlineTimer started(60000);
    QStringList temporaries;
    while (child.state() == QProcess::Running && !started.hasExpired()) {
        const QList<pid_t> office = ProcessesNaming(temp.path());
        for (const pid_t pid : office)
            ::kill(pid, SIGSTOP);
        temporaries = OfficeTemporaries(temp.path());
        if (!office.isEmpty() && !temporaries.isEmpty())
            break;
        for (const pid_t pid : office)
            ::kill(pid, SIGCONT);
        QThread::msleep(2);
    }
    const bool running = child.state() == QProcess::Running;
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(5000);
    ASSERT_TRUE(running) << "the conversion ended before the kill";
    ASSERT_FALSE(temporaries.isEmpty());
    for (const QString& name : temporaries)
        EXPECT_TRUE(name.startsWith(QLatin1String(WorkFolderPrefix))) << name.toStdString();
    const QDeadlineTimer ended(30000);
    while (!ended.hasExpired() && !ProcessesNaming(temp.path()).isEmpty())
        QThread::msleep(10);
    const QList<pid_t> left = ProcessesNaming(temp.path());
    for (const pid_t pid : left)
        ::kill(pid, SIGKILL);
    EXPECT_EQ(left, QList<pid_t>()) << "LibreOffice outlived the program";
    RemoveEndedWorkFolders(temp.path());
    EXPECT_EQ(OfficeTemporaries(temp.path()), QStringList());
    EXPECT_EQ(QDir(temp.path()).entryList({QLatin1String(WorkFolderPrefix) + u'*'}, QDir::AllEntries | QDir::Hidden),
              QStringList());
}

// While watched, a fork made by a process other than the test program (the
// child LibreOffice is started in) leaves a file of the test's: glibc's fork
// runs its handlers there, as it takes the allocator's locks, which another
// thread of the program may have held at the start.
char ForkMarker[4096];
pid_t ForkWatcher = 0;

void MarkForeignFork()
{
    if (ForkWatcher == 0 || ::getpid() == ForkWatcher)
        return;
    const int fd = ::open(ForkMarker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

// LibreOffice failing on either side of an .xls workbook: the user reads in
// Russian that the conversion failed and with what status, the log keeps
// what LibreOffice said; the workbook stays byte for byte and no work file
// is left, beside it or in the temporary folder. The child LibreOffice is
// started in makes only calls safe in the child of a program with threads:
// no fork of glibc's there.
TEST_F(TGridExcelTest, AFailedConversionIsToldWithItsStatusAndLogged)
{
    static const bool watchable = ::pthread_atfork(MarkForeignFork, nullptr, nullptr) == 0;
    ASSERT_TRUE(watchable);
    const QTemporaryDir watch;
    const QByteArray marker = QFile::encodeName(watch.filePath(QStringLiteral("forked")));
    ASSERT_LT(size_t(marker.size()), sizeof ForkMarker);
    std::memcpy(ForkMarker, marker.constData(), size_t(marker.size()) + 1);
    ForkWatcher = ::getpid();

    Rows(1);
    Open();
    const QTemporaryDir programs, temp;
    const QString office = QDir(programs.path()).filePath("soffice");
    PutFileContents(office, "#!/bin/sh\necho 'Error: source file could not be loaded'\necho 'Fatal exception: Signal 6'\n"
                            "echo 'Stack:'\necho '/usr/lib/libreoffice/program/libuno_sal.so.3(+0x3b1ff)'\nexit 134\n");
    QFile::setPermissions(office, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH"), tmpdir = qgetenv("TMPDIR");
    const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("PATH", QFile::encodeName(programs.path()));
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    QStringList logged;
    const TLoggedWarnings logging(logged);
    const QString old = Dir.filePath("old.xls");
    PutFileContents(old, "an old workbook");
    const struct {
        QString File;
        QString Message;
    } cases[] = {
        {old, QStringLiteral("Не удалось преобразовать книгу Excel \"%1\" в формат xlsx:\nLibreOffice завершился с кодом 134.")
                  .arg(QDir::toNativeSeparators(old))},
        {Dir.filePath("new.xls"),
         QStringLiteral("Не удалось преобразовать книгу Excel \"%1\" в формат xls:\nLibreOffice завершился с кодом 134.")
             .arg(QDir::toNativeSeparators(Dir.filePath("new.xls")))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        logged.clear();
        TGridExcelChoice choice;
        choice.FileName = c.File;
        try {
            ExportGridToExcel(Source({{"ID", 40}}), choice, {}, false);
            ADD_FAILURE() << "converted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_TRUE(logged.join('\n').contains("Fatal exception: Signal 6\nStack:")) << logged.join('\n').toStdString();
        EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
    ForkWatcher = 0;
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(marker))) << "glibc's fork ran in the started child";
    // A program that cannot be started: Russian for the user, Qt's reason in the log.
    PutFileContents(office, "#!/nonexistent/interpreter\n");
    logged.clear();
    try {
        TGridExcelChoice choice;
        choice.FileName = old;
        ExportGridToExcel(Source({{"ID", 40}}), choice, {}, false);
        ADD_FAILURE() << "converted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не удалось запустить LibreOffice (%1): программа не запускается").arg(office));
    }
    EXPECT_TRUE(logged.join('\n').contains("did not start")) << logged.join('\n').toStdString();
    qputenv("PATH", path);
    hadTemp ? qputenv("TMPDIR", tmpdir) : qunsetenv("TMPDIR");
    EXPECT_EQ(FileContents(old), "an old workbook");
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"old.xls"});
    EXPECT_EQ(Operator.Events, QStringList());
}

}  // namespace
