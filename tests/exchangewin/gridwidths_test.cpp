// A goods grid's rows into a workbook as its window hands them over, the
// columns as wide as the grid shows them, then read as LibreOffice prints
// the sheet: no "###" for a column too narrow, dates before 1900 with their
// times of day.
#include "../platform/FbTestDatabase.h"

#include "controls/DBGrid.h"
#include "controls/GridFacts.h"
#include "exchange/GridExcel.h"
#include "exchange/OfficeConvert.h"
#include "exchange/OleSheet.h"
#include "platform/db/DataSet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

class GoodsWorkbookTest : public ::testing::Test {
protected:
    TFbTestDatabase Db{QStringLiteral("GOODSXL")};
    TQuery Query;
    QTemporaryDir Dir;
    THookScope<IPrinterCount> printers{[] { return 1; }};

    GoodsWorkbookTest()
    {
        Db.Exec("CREATE TABLE GOODS (KOD INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), PRICE NUMERIC(15,2), "
                "D_VVOD DATE, D_POST TIMESTAMP)");
        Db.Exec("INSERT INTO GOODS VALUES (1, 'Кабель ВВГ 3x1,5', 1234567.89, '2024-03-05', "
                "'2024-03-05 10:30:00')");
        Db.Exec("INSERT INTO GOODS VALUES (2, 'Лампа светодиодная 10 Вт', -48.5, '1899-12-30', "
                "'1899-12-30 06:45:00')");
        Db.Exec("INSERT INTO GOODS VALUES (3, 'Ёмкость «Вода»', 0.1, '1850-06-15', '1850-06-15 12:00:00')");
        Db.Exec("INSERT INTO GOODS VALUES (4, 'Шкаф', 99999.99, '2024-12-31', '2024-12-31 23:59:59')");
        Query.DatabaseName = Db.Alias;
        Query.SetSQL(QStringLiteral("SELECT * FROM GOODS ORDER BY KOD"));
        Query.Open();
    }

    // The sheet as LibreOffice prints it, as text laid out on its page.
    static QString PrintedText(const QString& workbook, const QString& folder)
    {
        QFile in(workbook);
        if (!in.open(QIODevice::ReadOnly))
            return {};
        const QString pdf = folder + QStringLiteral("/goods.pdf");
        QFile out(pdf);
        if (!out.open(QIODevice::WriteOnly))
            return {};
        out.write(ConvertWithOffice(in.readAll(), "xlsx", "pdf"));
        out.close();
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        if (!text.waitForFinished(60000))
            return {};
        return QString::fromUtf8(text.readAllStandardOutput());
    }
};

// The columns carry no width of their own, as a form's columns often do; the
// user widens one. The workbook takes every width the grid shows.
TEST_F(GoodsWorkbookTest, EveryValueShowsWhole)
{
    if (SpreadsheetOffice().isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
    TPreXDBGrid grid;
    grid.Columns().DataSet = &Query;
    const std::pair<const char*, const char*> columns[] = {
        {"KOD", "Код"}, {"NAME", "Наименование"}, {"PRICE", "Цена"}, {"D_VVOD", "Дата ввода"},
        {"D_POST", "Дата поступления"}};
    for (const auto& [field, caption] : columns) {
        TXColumn* column = grid.Columns().Add();
        column->SetFieldName(QString::fromLatin1(field));
        column->Title().SetCaption(QString::fromUtf8(caption));
    }
    grid.resize(900, 300);
    grid.SetDataSet(&Query);
    grid.show();
    QApplication::processEvents();
    grid.horizontalHeader()->resizeSection(1, grid.columnWidth(1) + 40);

    TGridExcelSource source;
    for (const TGridColumnFacts& f : GridColumnFacts(grid))
        source.Columns.push_back({f.Field, f.Title, f.Width, {}, f.DisplayFormat});
    source.DataSet = &Query;
    TGridExcelChoice choice;
    choice.FileName = Dir.filePath(QStringLiteral("goods.xlsx"));
    ASSERT_NE(ExportGridToExcel(source, choice, {}, false), nullptr);

    const QString printed = PrintedText(choice.FileName, Dir.path());
    ASSERT_FALSE(printed.isEmpty());
    EXPECT_FALSE(printed.contains(QStringLiteral("###"))) << printed.toStdString();
    for (const char* shown :
         {"Кабель ВВГ 3x1,5", "Лампа светодиодная 10 Вт", "Ёмкость «Вода»", "05.03.2024 10:30:00", "05.03.2024",
          "30.12.1899 06:45:00", "30.12.1899", "15.06.1850 12:00:00", "31.12.2024 23:59:59", "Дата поступления"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(shown))) << shown << "\n" << printed.toStdString();
}

}  // namespace
