// A grid's rows into a workbook on disk, read back from the .xlsx parts:
// blocks of 500, heading rows, hidden columns, texts, early dates, formats,
// widths, borders; the file rules of the export dialog.
#include "SheetFixture.h"

#include "../database/OperatorDouble.h"
#include "../platform/FbTestDatabase.h"

#include "common/SysUtils.h"
#include "database/ConfigDB.h"
#include "exchange/GridExcel.h"
#include "exchange/SheetModel.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFile>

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
    // Before 1900 as text; 15 February and 1 March 1900 as the sheet counts
    // them (its day 46 is 15 February, 61 is 1 March).
    EXPECT_EQ(Cell(book, "F2"), "31.12.1899");
    EXPECT_DOUBLE_EQ(Cell(book, "F3").toDouble(), 46.5);
    EXPECT_DOUBLE_EQ(Cell(book, "F4").toDouble(), 61);
    EXPECT_DOUBLE_EQ(Cell(book, "C4").toDouble(), 3.25);
    struct Format {
        const char* Cell;
        const char* NumberFormat;
    };
    for (const Format& f : {Format{"A2", "0"}, Format{"C2", "#,##0.00"}, Format{"D2", "@"}, Format{"B3", "@"},
                            Format{"F2", "General"}, Format{"F3", "General"}})
        EXPECT_EQ(book.Formats[sheet.Cells.value(f.Cell).Style].NumberFormat, f.NumberFormat) << f.Cell;
    EXPECT_DOUBLE_EQ(Widths.value(2), double(65.0f) * 2 / 13);
    EXPECT_DOUBLE_EQ(Widths.value(3), 8);
    const auto font = book.Formats[sheet.Cells.value("C3").Style];
    EXPECT_EQ(font.FontName, "MS Sans Serif");
    EXPECT_EQ(font.FontSize, 9);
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
    choice.FileName = Dir.filePath("old.xls");
    ExportGridToExcel(Source({{"ID", 40}}), choice, {}, false);
    EXPECT_FALSE(QFile::exists(choice.FileName));
    EXPECT_EQ(Operator.Events, QStringList());
    EXPECT_EQ(Boxes.size(), 1);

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

    EXPECT_EQ(ExistingExcelFileAction(0), TExistingExcelFile::Refuse);
    EXPECT_EQ(ExistingExcelFileAction(1), TExistingExcelFile::Renumber);
    EXPECT_EQ(ExistingExcelFileAction(2), TExistingExcelFile::Replace);
    EXPECT_EQ(ExistingExcelFileAction(-1), TExistingExcelFile::Keep);
}

}  // namespace
