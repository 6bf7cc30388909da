// The grid's standard report printed to PDF through Qt's printer and read
// back with pdftotext and pdfinfo, over a table on a real embedded Firebird:
// the saved columns in their order, the numbering, the totals row, the user
// filter's text on top, the printer settings kept with the column choice,
// the chart offered for a report the window filled itself; and the question
// on leaving changed settings.
#include "../PdfReadBack.h"
#include "../Screenshots.h"
#include "../UserKeys.h"
#include "../commonwin/WindowTestUtils.h"
#include "PdfPrinters.h"
#include "../tables/StructureFixture.h"

#include "common/Guards.h"
#include "common/SysUtils.h"
#include "commonwin/MessageBoxWindow.h"
#include "commonwin/ProgresSimpleForm.h"
#include "commonwin/Progress.h"
#include "configbase/ConfigBase.h"
#include "filters/CondGroup.h"
#include "filters/CondText.h"
#include "printforms/FTfReportForm.h"
#include "reports/PrtInfo.h"
#include "reports/ReportChart.h"
#include "reports/XReport.h"
#include "reportswin/ChartWindows.h"
#include "reportswin/XRPrintWindows.h"
#include "tableforms/GridOwner.h"
#include "tableforms/TfInfo.h"
#include "tables/XTable.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QMessageBox>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace {

class TTableOwner : public QWidget, public IGridOwner {
public:
    TXTable* Table = nullptr;
    std::vector<TGridColumnFacts> Columns;
    QString GridCaption() const override { return windowTitle(); }
    TDataSet* GridDataSet() const override { return Table; }
    TXTable* GridTable() const override { return Table; }
    std::vector<TGridColumnFacts> GridColumns() const override { return Columns; }
    QString GridSourceName() const override { return QStringLiteral("PRICES"); }
    void PrintStandardReport(const QString&) override {}
};

// "Page size:  841.89 x 595.28 pts (A4)": wider than high.
bool LandscapePdf(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QLatin1String("Page size:"))) {
            const QStringList parts = line.mid(10).simplified().split(u' ');
            return parts.size() >= 3 && parts[0].toDouble() > parts[2].toDouble();
        }
    return false;
}

// The simple progress window each time it is shown: its text and range.
class TProgressSeen : public QObject {
public:
    QStringList Shown;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* form = dynamic_cast<TProgresSimpleForm*>(watched))
                Shown << QStringLiteral("%1 %2..%3")
                             .arg(form->TextLabel->text())
                             .arg(form->ProgressBar->minimum())
                             .arg(form->ProgressBar->maximum());
        return false;
    }
};

// An error box that comes up while the report is built ("Деление на ноль"
// of a column's formula) over "Минуточку, строится отчет...": what the
// click on its OK did, and who held the mouse meanwhile and after.
struct TBoxDuringBuild {
    bool ProgressUp = false;
    bool ClosedByClick = false;
    bool HeldWhileBoxUp = true;
    QWidget* HeldAfter = nullptr;
    int Boxes = 0;
};

// A table's grid printed by the PDF printer into the named file.
class TGridPrintGround : public TStructureFixture {
protected:
    TTblInfo Info;
    TXTable Table;
    TTfInfo Form;
    TTableOwner Owner;
    TPdfPrinters pdf;
    TServiceScope<IPrinterSystem> printers{&pdf};

    explicit TGridPrintGround(const QString& file)
    {
        SetAppPrinter(nullptr);
        pdf.File = ConfigDir.filePath(file);
        RegisterReportPrintWindows();
    }
    ~TGridPrintGround() override
    {
        ReleaseReportPrintWindows();
        SetAppPrinter(nullptr);
    }
};

class GridPrintPdfTest : public TGridPrintGround {
protected:
    QString Store;

    GridPrintPdfTest() : TGridPrintGround(QStringLiteral("grid.pdf"))
    {
        Store = ConfigDir.filePath(QStringLiteral("CONFIG.DAT"));
        Db.Exec("CREATE TABLE PRICES (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), PRICE DOUBLE PRECISION)");
        Db.Exec("INSERT INTO PRICES VALUES (1, 'Болт', 1.5)");
        Db.Exec("INSERT INTO PRICES VALUES (2, 'Гайка', 2)");
        Db.Exec("INSERT INTO PRICES VALUES (3, 'Шайба', 3.25)");
        Info.Alias = Info.TableName = QStringLiteral("PRICES");
        Info.DbAlias = Db.Alias;
        Info.ServerType = 4;
        for (const char* name : {"ID", "NAME", "PRICE"}) {
            TTblField* f = Info.Fields.Add();
            f->Alias = f->FieldName = QString::fromUtf8(name);
            f->FieldType = QByteArray(name) == "NAME" ? 1 : 0;
            f->Length = QByteArray(name) == "NAME" ? 20 : 0;
        }
        Table.SetTblInfo(&Info);
        Table.Open();
        Owner.Table = &Table;
        Owner.setWindowTitle(QStringLiteral("Цены"));
        for (const char* name : {"ID", "NAME", "PRICE"}) {
            TGridColumnFacts f;
            f.Field = Table.FieldByName(QString::fromUtf8(name));
            f.TfColumn = Form.Columns.Add();
            f.Title = QStringLiteral("Колонка ") + QString::fromUtf8(name);
            f.Alignment = QByteArray(name) == "NAME" ? 1 : 2;
            if (QByteArray(name) == "PRICE")
                f.DisplayFormat = QStringLiteral("0.00");
            Owner.Columns.push_back(f);
        }
    }

    // The grid report built with the box shown at its last row; click
    // answers the box as the user would.
    TBoxDuringBuild ErrorBoxDuringTheBuild(const std::function<void(QMessageBox*, QAbstractButton*)>& click)
    {
        TTfReportForm form(Owner, QStringLiteral("PRICES"), QString());
        form.Setup().StoreFile = Store;
        form.ShowForm();
        form.show();
        TBoxDuringBuild seen;
        const TMessageBoxPresenterScope onScreen([&](const TMessageBoxRequest& request) {
            ++seen.Boxes;
            OnModal<QMessageBox>([&](QMessageBox* box) {
                seen.ProgressUp = SimpleProgressForm() && SimpleProgressForm()->isVisible();
                seen.HeldWhileBoxUp = QWidget::mouseGrabber() != nullptr;
                click(box, box->button(QMessageBox::Ok));
                seen.ClosedByClick = !box->isVisible();
                if (!seen.ClosedByClick)  // only the keyboard reaches it
                    QTest::keyClick(box, Qt::Key_Escape);
            });
            return ShowWindowMessageBox(request);
        });
        Table.AfterScroll = [&](TDataSet*) {
            if (SimpleProgressForm() && Table.FieldByName(QStringLiteral("ID"))->AsInteger() == 3) {
                ShowMessageBox(QStringLiteral("Деление на ноль"), QString(), MB_OK | MB_ICONHAND);
                seen.HeldAfter = QWidget::mouseGrabber();
            }
        };
        form.PrintReport = [](TXReport&) {};
        const bool printed = form.PrintBtnClick();
        Table.AfterScroll = nullptr;
        EXPECT_TRUE(printed);
        return seen;
    }

    // What the window would have saved: PRICE with its total, then NAME,
    // numbering on, and the printer "PDF" in landscape.
    void SaveChoice()
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(Store, 512));
        const int part = base.OpenPath(-1, QStringLiteral("TFORMS\\PRICES\\PRINT_SETUP"), false, true);
        ASSERT_GE(part, 0);
        for (auto [name, flag] : {std::pair{"<Number>", true}, {"PRICE", true}, {"NAME", false}}) {
            const int c = base.OpenCollection(part, QString::fromUtf8(name), true);
            base.WriteBool(c, 10, flag);
        }
        TPrtInfo printer;
        printer.PrinterName = QStringLiteral("PDF");
        printer.Landscape = 1;
        printer.SaveToBase(base, part);
        base.Close();
    }
};

TEST_F(GridPrintPdfTest, SavedColumnsNumbersTotalsAndTheFilterOnPaper)
{
    SaveChoice();
    ASSERT_FALSE(HasFatalFailure());
    TCondItem* item = Table.FilterGroup.Add();
    item->FieldNames = QStringLiteral("NAME");
    item->Operator = coEqual;
    item->Values.SetFromText(QStringLiteral("Болт"), true);
    ASSERT_TRUE(Table.FilterGroup.HasConditions());

    TTfReportForm form(Owner, QStringLiteral("PRICES"), QString());
    form.Setup().StoreFile = Store;
    form.Title = Owner.windowTitle();
    form.ShowForm();
    // The saved order first, the rest left out; the printer settings with them.
    ASSERT_EQ(form.Setup().Entries.size(), 3u);
    EXPECT_EQ(form.Setup().Entries[0].Column.Title, "Колонка PRICE");
    EXPECT_EQ(form.Setup().Entries[1].Column.Title, "Колонка NAME");
    EXPECT_FALSE(form.Setup().Entries[2].Include);
    EXPECT_TRUE(form.cbNumber->isChecked());
    EXPECT_EQ(form.PrinterSettings().PrinterName, "PDF");
    EXPECT_EQ(form.PrinterSettings().Landscape, 1);
    EXPECT_EQ(form.PrinterSettings().SettingsFile, Store);
    EXPECT_EQ(form.PrinterSettings().SettingsPath, "TFORMS\\PRICES\\PRINT_SETUP");

    bool chartOffered = false;
    TProgressSeen progress;
    qApp->installEventFilter(&progress);
    form.PrintReport = [&](TXReport& report) {
        qApp->removeEventFilter(&progress);
        EXPECT_EQ(SimpleProgressForm(), nullptr) << "closed before the print dialog";
        TPrintDlgForm dialog;
        dialog.SetReport(report);
        chartOffered = dialog.DiagramBtn->isEnabled();
        // Number, then the columns' description types: PRICE a number, NAME a text.
        ASSERT_EQ(report.Columns().Count(), 3);
        EXPECT_EQ(report.Columns().GetItem(0)->ValueType, xvtText);
        EXPECT_EQ(report.Columns().GetItem(1)->ValueType, xvtNumber);
        EXPECT_EQ(report.Columns().GetItem(2)->ValueType, xvtText);
        report.AddRef();
        report.Print(nullptr, 1);
    };
    ASSERT_TRUE(form.PrintBtnClick());
    qApp->removeEventFilter(&progress);
    // The progress window over the three records while the report was built.
    EXPECT_EQ(progress.Shown, QStringList{QStringLiteral("Минуточку, строится отчет... 1..3")});
    EXPECT_TRUE(chartOffered);
    ASSERT_EQ(PdfPages(pdf.File), 1);
    EXPECT_TRUE(LandscapePdf(pdf.File));
    if (!ScreenshotFolder().isEmpty())  // the page, for a person to look at
        QFile::copy(pdf.File, QDir(ScreenshotFolder()).filePath(QStringLiteral("grid-print.pdf")));
    const QString text = PdfText(pdf.File);
    // Title band, the filter's words, the headings in the saved order.
    EXPECT_TRUE(text.contains(QStringLiteral("Цены"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Цены,"))) << "no comma without a second title";
    EXPECT_TRUE(text.contains(QStringLiteral("Болт"))) << text.toStdString();
    const QString words = GetDescription(Table.FilterGroup).simplified();
    ASSERT_FALSE(words.isEmpty());
    EXPECT_TRUE(text.simplified().contains(words.section(u' ', 0, 0))) << words.toStdString() << "\n" << text.toStdString();
    const qsizetype price = text.indexOf(QStringLiteral("Колонка PRICE"));
    const qsizetype name = text.indexOf(QStringLiteral("Колонка NAME"));
    ASSERT_GE(price, 0);
    ASSERT_GE(name, 0);
    EXPECT_LT(price, name);
    EXPECT_FALSE(text.contains(QStringLiteral("Колонка ID")));
    EXPECT_TRUE(text.contains(QStringLiteral("п/п")));
    // Three rows, then their total in the column's format.
    // Numbers in the column's format, as the grid shows them, like their total.
    const QString total = FormatFloat(QStringLiteral("0.00"), 6.75);
    for (const QString& cell : {QStringLiteral("Гайка"), QStringLiteral("Шайба"), FormatFloat(QStringLiteral("0.00"), 1.5),
                                FormatFloat(QStringLiteral("0.00"), 2), total})
        EXPECT_TRUE(text.contains(cell)) << cell.toStdString() << "\n" << text.toStdString();
    // The rows stay where they were.
    EXPECT_EQ(Table.FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
}

TEST_F(GridPrintPdfTest, WithoutSettingsEveryColumnAndNoColumnNoPrint)
{
    TTfReportForm form(Owner, QStringLiteral("PRICES"), QString());
    form.Setup().StoreFile = Store;  // none yet
    form.ShowForm();
    EXPECT_EQ(form.SelCountLabel->text(), "3");
    EXPECT_FALSE(form.cbNumber->isChecked());
    int printed = 0;
    form.PrintReport = [&](TXReport&) { ++printed; };
    form.ExclAllBtnClick();
    Boxes.clear();
    EXPECT_FALSE(form.PrintBtnClick());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].text, "Не выбрано ни одной колонки для печати");
    EXPECT_EQ(Boxes[0].caption, "Сообщение");
    EXPECT_EQ(printed, 0);
}

void ExpectTheBoxTookTheClick(const TBoxDuringBuild& seen)
{
    EXPECT_EQ(seen.Boxes, 1);
    EXPECT_TRUE(seen.ProgressUp) << "the box stands over the report's progress window";
    EXPECT_TRUE(seen.ClosedByClick) << "a click on OK closes the box";
    EXPECT_FALSE(seen.HeldWhileBoxUp) << "nothing holds the mouse while the box is up";
    EXPECT_NE(seen.HeldAfter, nullptr) << "the progress window holds the mouse again";
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "and lets it go when the report is built";
}

// The box takes the user's click on its OK, as a box over any wait window
// does; once it is gone the progress window holds the mouse again.
TEST_F(GridPrintPdfTest, AnErrorBoxDuringTheBuildTakesTheClick)
{
    ExpectTheBoxTookTheClick(ErrorBoxDuringTheBuild([](QMessageBox* box, QAbstractButton* ok) {
        // Through the window system's entry, as the user's click comes.
        QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, ok->mapTo(box, ok->rect().center()));
    }));
}

// The same click from the X server at the spot where OK is seen: the box
// must stand above the always-on-top progress window, and no grab of the
// pointer may take the click away from it.
TEST_F(GridPrintPdfTest, UnderAWindowManagerTheErrorBoxTakesARealClick)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs an X server and xdotool";
    ExpectTheBoxTookTheClick(ErrorBoxDuringTheBuild([](QMessageBox* box, QAbstractButton* ok) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box, 30000));
        // The window manager frames and raises the box before it makes it
        // its active window.
        EXPECT_TRUE(WaitUntilSettled(box));
        SaveScreenScreenshot(QStringLiteral("grid-print-error-box-over-progress"));
        const QPoint at = ok->mapToGlobal(ok->rect().center());
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                      QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
        (void)QTest::qWaitFor([box] { return !box->isVisible(); }, 30000);
    }));
}

// Leaving after a change asks "Сохранить настройки?": cancel stays, no
// leaves the store as it was, yes writes it.
TEST_F(GridPrintPdfTest, TheQuestionOnLeavingChangedSettings)
{
    struct Case {
        int Answer;
        bool Closed;
        bool Saved;
    };
    for (const Case& c : {Case{IDCANCEL, false, false}, Case{IDNO, true, false}, Case{IDYES, true, true}}) {
        QFile::remove(Store);
        TTfReportForm form(Owner, QStringLiteral("PRICES"), QString());
        form.Setup().StoreFile = Store;
        form.ShowForm();
        form.show();
        form.ExclBtnClick();
        ASSERT_TRUE(form.SaveBtn->isEnabled());
        Boxes.clear();
        Answers = {c.Answer};
        form.ExitBtnClick();
        ASSERT_EQ(Boxes.size(), 1u) << c.Answer;
        EXPECT_EQ(Boxes[0].text, "Сохранить настройки?");
        EXPECT_EQ(Boxes[0].caption, "Внимание");
        EXPECT_EQ(form.isVisible(), !c.Closed) << c.Answer;
        EXPECT_EQ(QFile::exists(Store), c.Saved) << c.Answer;
        // Unchanged settings close without a question.
        if (!c.Closed) {
            form.SaveBtn->setEnabled(false);
            Boxes.clear();
            form.ExitBtnClick();
            EXPECT_TRUE(Boxes.empty());
            EXPECT_FALSE(form.isVisible());
        }
    }
}

// The chart of the printed rows: the prices themselves (whatever the shown
// texts' decimal separator), no point for the totals row, one name per bar;
// the number column keeps its two-line heading as its caption.
TEST_F(GridPrintPdfTest, TheChartShowsThePricesNotTheirTextsNorTheTotal)
{
    Table.Close();
    // Updated in place, not deleted and added again: the rows keep their
    // order however soon the engine collects the old versions.
    Db.Exec("UPDATE PRICES SET PRICE = 65 WHERE ID = 1");
    Db.Exec("UPDATE PRICES SET PRICE = 89.9 WHERE ID = 2");
    Db.Exec("UPDATE PRICES SET PRICE = 110 WHERE ID = 3");
    Db.Exec("INSERT INTO PRICES VALUES (4, 'Винт', 1540)");
    Table.Open();
    int rows = 0;
    for (Table.First(); !Table.Eof(); Table.Next())
        ++rows;
    ASSERT_EQ(rows, 4);
    for (TGridColumnFacts& f : Owner.Columns)
        f.Field = Table.FieldByName(f.Title.mid(8));
    for (const char* format : {"", "0.00"})
        for (const QChar separator : {QChar(u','), QChar(u'.')}) {
            const std::string row = std::string(format) + " " + char(separator.unicode());
            TLocal_DecimalSeparator local(separator);
            Owner.Columns[2].DisplayFormat = QString::fromLatin1(format);
            TTfReportForm form(Owner, QStringLiteral("PRICES"), QString());
            form.Setup().StoreFile = Store;
            form.ShowForm();
            form.cbNumber->setChecked(true);
            for (TGridPrintEntry& e : form.Setup().Entries)
                e.Total = e.Numeric && e.Column.Title == "Колонка PRICE";
            QList<float> values;
            QStringList legends;
            QStringList columns;
            QStringList seriesNames;
            QString shown;
            form.PrintReport = [&](TXReport& report) {
                TSettingsChart chart(nullptr, report);
                TChartSettingsPanel& p = *chart.Panel();
                for (int i = 0; i < p.gcbOrdinat->count(); ++i)
                    columns << p.gcbOrdinat->itemText(i);
                p.gcbOrdinat->setCurrentIndex(int(columns.indexOf("Колонка NAME")));
                p.gcbAbscis->setCurrentIndex(int(columns.indexOf("Колонка PRICE")));
                chart.ShowDiagram = [&](TDiagram& d) {
                    ASSERT_EQ(d.Data().SeriesCount(), 1);
                    values = QList<float>(d.Data().Values[0].begin(), d.Data().Values[0].end());
                    for (QLegendMarker* marker : d.Chart()->legend()->markers())
                        seriesNames << marker->label();
                    for (QAbstractAxis* axis : d.Chart()->axes(Qt::Horizontal))
                        if (auto* names = qobject_cast<QBarCategoryAxis*>(axis))
                            legends = names->categories();
                    if (row == " ,") {
                        d.show();
                        SaveScreenshot(&d, QStringLiteral("grid-print-chart"));
                        chart.show();
                        SaveScreenshot(&chart, QStringLiteral("grid-print-chart-settings"));
                    }
                };
                EXPECT_TRUE(chart.BtnOKClick()) << row;
                TReportChartRecords records(report);
                records.First();
                records.Next();
                shown = records.Text(3);
            };
            ASSERT_TRUE(form.PrintBtnClick()) << row;
            EXPECT_EQ(columns, (QStringList{"N;п/п", "Колонка ID", "Колонка NAME", "Колонка PRICE"})) << row;
            EXPECT_EQ(values, (QList<float>{65, 89.9f, 110, 1540})) << row;
            EXPECT_EQ(legends, (QStringList{"Болт", "Гайка", "Шайба", "Винт"})) << row;
            // The series is named by its column; the cells show the grid's separator.
            EXPECT_EQ(seriesNames, QStringList{"Колонка PRICE"}) << row;
            EXPECT_EQ(shown, QStringLiteral("89") + separator + QString::fromLatin1(*format ? "90" : "9")) << row;
            EXPECT_TRUE(Boxes.empty()) << row;
            Boxes.clear();
        }
}

}  // namespace

namespace {

// Eight columns too wide for an A4 page in portrait: the last one,
// "Примечание", is printed on a second fragment.
class GridPrintFragmentsTest : public TGridPrintGround {
protected:
    GridPrintFragmentsTest() : TGridPrintGround(QStringLiteral("fragments.pdf"))
    {
        Db.Exec("CREATE TABLE GOODS (C1 VARCHAR(40), C2 VARCHAR(40), C3 VARCHAR(40), C4 VARCHAR(40), "
                "C5 VARCHAR(40), C6 VARCHAR(40), C7 VARCHAR(40), NOTE VARCHAR(40))");
        Db.Exec("INSERT INTO GOODS VALUES ('Болт М8 с шестигранной головкой', 'Гайка М8 шестигранная', "
                "'Шайба 8 плоская увеличенная', 'Винт М6 с потайной головкой', 'Шуруп 4x40 по дереву', "
                "'Дюбель 6 распорный нейлоновый', 'Анкер 10 клиновой', 'Крепёж «оцинкованный»')");
        Info.Alias = Info.TableName = QStringLiteral("GOODS");
        Info.DbAlias = Db.Alias;
        Info.ServerType = 4;
        const QStringList names{"C1", "C2", "C3", "C4", "C5", "C6", "C7", "NOTE"};
        for (const QString& name : names) {
            TTblField* f = Info.Fields.Add();
            f->Alias = f->FieldName = name;
            f->FieldType = 1;
            f->Length = 40;
        }
        Table.SetTblInfo(&Info);
        Table.Open();
        Owner.Table = &Table;
        Owner.setWindowTitle(QStringLiteral("Товары"));
        for (const QString& name : names) {
            TGridColumnFacts f;
            f.Field = Table.FieldByName(name);
            f.TfColumn = Form.Columns.Add();
            f.Title = name == QLatin1String("NOTE") ? QStringLiteral("Примечание") : QStringLiteral("Колонка ") + name;
            f.Alignment = 1;
            Owner.Columns.push_back(f);
        }
    }
};

}  // namespace

// A heading stands over its own column only, on the fragment that prints
// the column: the first fragment ends with the seventh column's heading and
// number, the second carries "Примечание" with the column below it.
TEST_F(GridPrintFragmentsTest, AHeadingStandsOnlyOverItsOwnColumnsFragment)
{
    TTfReportForm form(Owner, QStringLiteral("GOODS"), QString());
    form.ShowForm();
    form.cbNumber->setChecked(false);
    form.PrintReport = [&](TXReport& report) {
        report.AddRef();
        report.Print(nullptr, 1);
    };
    ASSERT_TRUE(form.PrintBtnClick());
    if (!ScreenshotFolder().isEmpty())  // the pages, for a person to look at
        QFile::copy(pdf.File, QDir(ScreenshotFolder()).filePath(QStringLiteral("grid-print-fragments.pdf")));
    const int pages = PdfPages(pdf.File);
    ASSERT_GE(pages, 2) << "the columns do not fit one page";
    // Each heading on the page of its column's values, and only there.
    const struct {
        QString Heading, Value;
    } columns[] = {
        {QStringLiteral("Колонка C1"), QStringLiteral("Болт М8")},
        {QStringLiteral("Колонка C4"), QStringLiteral("Винт М6")},
        {QStringLiteral("Колонка C7"), QStringLiteral("Анкер 10")},
        {QStringLiteral("Примечание"), QStringLiteral("оцинкованный")},
    };
    for (int page = 1; page <= pages; ++page) {
        const QString text = PdfText(pdf.File, page);
        for (const auto& c : columns)
            EXPECT_EQ(text.contains(c.Heading), text.contains(c.Value))
                << "page " << page << ": " << c.Heading.toStdString() << "\n" << text.toStdString();
    }
    EXPECT_TRUE(PdfText(pdf.File, pages).contains(QStringLiteral("Примечание")));
    EXPECT_FALSE(PdfText(pdf.File, 1).contains(QStringLiteral("Примечание")));
}
