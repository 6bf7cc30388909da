// The chart settings window over a report built on Firebird, its chart
// windows (ordinary and Gantt), and the template editor's chart page.
#include "../commonwin/WindowTestUtils.h"
#include "../reports/ReportBuildFixture.h"
#include "Screenshots.h"

#include "reportswin/ChartWindows.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLocale>
#include <QImage>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QToolButton>

namespace {

class ChartWindowsTest : public ReportBuildFixture {
protected:
    // SALES with its date column D; the stored chart settings name NAME for
    // X and AMOUNT for Y.
    void BuildReport(const std::function<void(TXRInfo&)>& setUp = {})
    {
        SalesTemplate(info, [&](TXRInfo& i) {
            TXRHeaderItem* d = i.HeaderRoot()->AddSubItem();
            d->Name = d->Caption = QStringLiteral("D");
            d->Description = QStringLiteral("Начало");
            d->GetColumn()->FieldName = QStringLiteral("D");
            i.Columns.GetItem(2)->HeaderItem->Description = QStringLiteral("Сумма");
            i.Columns.GetItem(2)->SumKind = 1;
            i.XColumnText = QStringLiteral("NAME");
            i.XColumnIndex = 3;
            i.YColumnText = QStringLiteral("Сумма");
            i.YColumnIndex = 2;
            i.ChartTitle = QStringLiteral("Продажи по товарам");
            if (setUp)
                setUp(i);
        });
        report.SetTemplate(info);
        report.OutputFormat = 0;
        ASSERT_TRUE(Build(report));
    }
    // The data of each chart window the settings window shows.
    void Capture(TSettingsChart& w)
    {
        w.ShowDiagram = [this](TDiagram& d) {
            ++shown;
            series.clear();
            // The bars are painted from the window's data, a value per set and point.
            for (const auto& set : d.Data().Values)
                series << QList<qreal>(set.begin(), set.end());
            legends.clear();
            for (QAbstractSeries* s : d.Chart()->series())
                if (auto* bars = qobject_cast<QAbstractBarSeries*>(s))
                    for (QBarSet* set : bars->barSets())
                        legends << set->label();
            if (!shotName.isEmpty()) {
                d.show();
                SaveScreenshot(&d, shotName);
            }
        };
    }
    TXRInfo info;
    TXReport report;
    int shown = 0;
    QList<QList<qreal>> series;
    QStringList legends;
    QString shotName;
};

TEST_F(ChartWindowsTest, OkWithAYColumnAndNoSeriesChartsIt)
{
    BuildReport();
    TSettingsChart w(nullptr, report);
    Capture(w);
    TChartSettingsPanel& p = *w.Panel();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Параметры диаграммы"));
    EXPECT_EQ(p.gcbOrdinat->count(), 5);
    EXPECT_EQ(p.gcbOrdinat->currentText(), QStringLiteral("NAME"));
    EXPECT_EQ(p.gcbAbscis->currentText(), QStringLiteral("Сумма"));
    EXPECT_EQ(p.lblAbscis->text(), QStringLiteral("Колонка отчёта по оси X"));
    w.show();
    SaveScreenshot(&w, QStringLiteral("chart-settings"));
    shotName = QStringLiteral("chart-ordinary");
    EXPECT_TRUE(w.BtnOKClick());
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(series.size(), 1);
    EXPECT_EQ(series[0], (QList<qreal>{10, 20, 30, 40, 50}));  // one point per record
    ASSERT_EQ(p.Series().Count(), 1);  // the Y column stays as the series
    EXPECT_EQ(p.ListSeries->item(0)->text(), QStringLiteral("Сумма"));
    EXPECT_TRUE(boxes.empty());
}

// Group footers and the grand total are totals, no points: one point per
// record, named by its record.
TEST_F(ChartWindowsTest, TotalLinesAndTheGrandTotalAreNoPoints)
{
    BuildReport([](TXRInfo& i) {
        i.Columns.GetItem(2)->SumKind = 0;  // the grand total of AMOUNT
        GroupOnGrp(i);
    });
    ASSERT_TRUE(Lines(report).join(u'\n').contains(QStringLiteral("TLINE1:")));
    TSettingsChart w(nullptr, report);
    QStringList names;
    w.ShowDiagram = [&](TDiagram& d) {
        series.clear();
        for (const auto& set : d.Data().Values)
            series << QList<qreal>(set.begin(), set.end());
        names = d.Data().PointLegends;
    };
    EXPECT_TRUE(w.BtnOKClick());
    ASSERT_EQ(series.size(), 1);
    EXPECT_EQ(series[0], (QList<qreal>{10, 20, 30, 40, 50}));
    EXPECT_EQ(names, (QStringList{"один", "два", "три", "три", "пять"}));
}

TEST_F(ChartWindowsTest, UncheckedSeriesAreLeftOutAndCombosComeBack)
{
    BuildReport();
    TSettingsChart w(nullptr, report);
    Capture(w);
    TChartSettingsPanel& p = *w.Panel();
    p.gcbAbscis->setCurrentIndex(1);  // N
    p.AddSeries();
    p.gcbAbscis->setCurrentIndex(2);  // AMOUNT
    p.AddSeries();
    p.ListSeries->item(0)->setCheckState(Qt::Unchecked);
    // The user left the X choice elsewhere: the chart window's return puts
    // the stored one back, one line per column.
    p.gcbOrdinat->setCurrentIndex(0);
    EXPECT_TRUE(w.BtnOKClick());
    ASSERT_EQ(series.size(), 1);
    EXPECT_EQ(series[0], (QList<qreal>{10, 20, 30, 40, 50}));
    EXPECT_EQ(p.Series().Count(), 2);  // still in the list
    EXPECT_EQ(p.gcbOrdinat->count(), 5);
    EXPECT_EQ(p.gcbAbscis->count(), 5);
    EXPECT_EQ(p.gcbOrdinat->currentText(), QStringLiteral("NAME"));
    EXPECT_EQ(p.gcbAbscis->currentText(), QStringLiteral("Сумма"));
    // A text column cannot be a series of an ordinary chart.
    p.gcbAbscis->setCurrentIndex(3);
    p.sbAddSeries->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.back().Text, QStringLiteral("Вы задали для оси Y колонку не числового типа."));
}

TEST_F(ChartWindowsTest, TypeSwitchEmptiesTheListAndGanttCharts)
{
    BuildReport();
    TSettingsChart w(nullptr, report);
    Capture(w);
    TChartSettingsPanel& p = *w.Panel();
    p.gcbAbscis->setCurrentIndex(2);
    p.AddSeries();
    p.rbGantt->click();
    EXPECT_EQ(p.Series().Count(), 0);
    EXPECT_EQ(p.ListSeries->count(), 0);
    EXPECT_EQ(p.ChartType(), kChartGantt);
    EXPECT_EQ(p.lblAbscis->text(), QStringLiteral("Колонка с работами"));
    EXPECT_EQ(p.lblListSeries->text(), QStringLiteral("Список серий графика\n(начало работ первая)"));
    p.gcbAbscis->setCurrentIndex(4);  // D, the start
    p.AddSeries();
    p.gcbAbscis->setCurrentIndex(1);  // N days
    p.AddSeries();
    w.show();
    SaveScreenshot(&w, QStringLiteral("chart-settings-gantt"));
    shotName = QStringLiteral("chart-gantt");
    EXPECT_TRUE(w.BtnOKClick());
    ASSERT_EQ(series.size(), 2);
    // Records 1, 3 and 5 have a start (5 Jan, 1 Feb, 9 Mar 2024).
    EXPECT_EQ(series[0], (QList<qreal>{0, 27, 64}));
    EXPECT_EQ(series[1], (QList<qreal>{1, 3, 5}));
    EXPECT_TRUE(boxes.empty());
    p.rbOrdinary->click();
    EXPECT_EQ(p.Series().Count(), 0);
}

TEST_F(ChartWindowsTest, GanttWithEveryStartEmptyIsRefusedNamingTheColumn)
{
    BuildReport([](TXRInfo& i) {
        i.RecordFilter = QStringLiteral("N = 2");  // D is empty there
        i.GanttChart = true;
        i.ChartSeries = {QStringLiteral("Начало")};
        i.SeriesColumns = {4};
    });
    TSettingsChart w(nullptr, report);
    Capture(w);
    EXPECT_EQ(w.Panel()->Series().Count(), 1);  // stored series kept with the stored type
    EXPECT_FALSE(w.BtnOKClick());
    EXPECT_EQ(shown, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.back().Text, QStringLiteral("Во всех строках колонки 'Начало' содержатся пустые значения.\n"
                                                 "Диаграмма не может быть построена."));
}

TEST_F(ChartWindowsTest, NoXColumnIsRefused)
{
    BuildReport([](TXRInfo& i) {
        i.XColumnText.clear();
        i.XColumnIndex = -1;
    });
    TSettingsChart w(nullptr, report);
    Capture(w);
    EXPECT_FALSE(w.BtnOKClick());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.back().Text, QStringLiteral("Колонка для оси X должна быть определена."));
}

TEST_F(ChartWindowsTest, TemplateEditorChartPage)
{
    SalesTemplate(info, [](TXRInfo& i) { i.Columns.GetItem(2)->HeaderItem->Caption.clear(); });
    info.ChartSeries = {QStringLiteral("N"), QStringLiteral("AMOUNT"), QStringLiteral("x")};
    info.SeriesColumns = {0, 2, 5};
    info.GanttChart = false;
    TChartPage page;
    int changes = 0;
    page.OnChanged = [&] { ++changes; };
    page.LoadTemplate(info);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(page.gcbOrdinat->itemText(2), QStringLiteral("Колонка 2"));
    EXPECT_EQ(page.gcbAbscis->itemText(2), QStringLiteral("Колонка 2"));
    ASSERT_EQ(page.ListSeries->count(), 3);
    page.ListSeries->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(changes, 1);
    page.show();
    SaveScreenshot(&page, QStringLiteral("chart-page"));
    const QStringList lines = info.ChartSeries;
    info.SeriesColumns.clear();
    page.StoreTemplate(info);
    EXPECT_EQ(info.FormatSeriesColumns(), QStringLiteral("0;2;5;"));
    EXPECT_EQ(info.ChartSeries, lines);
    // Opened again: every series checked.
    TChartPage again;
    again.LoadTemplate(info);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(again.ListSeries->item(i)->checkState(), Qt::Checked) << i;
    again.rbGantt->click();
    EXPECT_EQ(again.ListSeries->count(), 0);
    // A date column is a Gantt series; a text column is not.
    info.Columns.GetItem(1)->ValueType = xvtDate;
    again.Types = ReportColumnTypes(info.Columns);
    again.gcbAbscis->setCurrentIndex(1);
    again.AddSeries();
    again.gcbAbscis->setCurrentIndex(3);
    EXPECT_THROW(again.AddSeries(), Exception);
    EXPECT_EQ(again.Series().Columns, (QList<int32_t>{1}));
}

}  // namespace

namespace {

// The colour at a point of the chart given in the axes' values.
QColor PixelAt(TDiagram& d, const QImage& image, QPointF value)
{
    QAbstractSeries* series = d.Chart()->series().front();
    const QPointF inChart = d.Chart()->mapToPosition(value, series);
    auto* view = d.findChild<QGraphicsView*>();
    const QPoint inView = view->mapFromScene(d.Chart()->mapToScene(inChart));
    return image.pixelColor(view->viewport()->mapTo(&d, inView));
}

QImage Drawn(TDiagram& d)
{
    d.resize(640, 480);
    d.show();
    QImage image(d.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    d.render(&image);
    return image;
}

QColor SetColour(TDiagram& d, int set)
{
    auto* bars = qobject_cast<QAbstractBarSeries*>(d.Chart()->series().front());
    return bars->barSets().at(set)->color();
}

}  // namespace

TEST(ChartBarsTest, BarsStandOnZeroAndNegativeOnesHangBelow)
{
    TChartData data;
    data.Values = {{40, -20, 10}, {30, 10, -10}};
    data.PointLegends = {QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в")};
    data.SeriesLegends = {QStringLiteral("Первая"), QStringLiteral("Вторая")};
    TDiagram d(data);
    const QImage image = Drawn(d);
    const QColor first = SetColour(d, 0);
    const QColor second = SetColour(d, 1);
    ASSERT_NE(first, second);
    // A point's group is half a slot wide: the first set on the left, the second on the right.
    struct Case {
        QPointF at;
        QColor expected;
    };
    const Case cases[] = {
        {{-0.12, 35}, first},   // inside the first bar
        {{-0.12, 45}, QColor(Qt::white)},  // above it
        {{0.12, 25}, second},
        {{0.88, -15}, first},   // a negative value below zero
        {{0.88, 5}, QColor(Qt::white)},
        {{2.12, -5}, second},
    };
    for (const Case& c : cases) {
        const QColor got = PixelAt(d, image, c.at);
        if (c.expected == QColor(Qt::white))
            EXPECT_NE(got, first) << c.at.x() << "," << c.at.y();
        else
            EXPECT_EQ(got, c.expected) << c.at.x() << "," << c.at.y();
    }
    SaveScreenshot(&d, QStringLiteral("chart-negative"));
}

// The axes write numbers as the program's windows do (a decimal comma),
// whatever the machine's locale.
TEST(ChartBarsTest, AxisNumbersAsTheProgramWritesThem)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TChartData data;
    data.Values = {{1500.5F, 250.25F}};
    data.PointLegends = {QStringLiteral("а"), QStringLiteral("б")};
    data.SeriesLegends = {QStringLiteral("Суммы")};
    TDiagram d(data);
    Drawn(d);
    QStringList numbers;
    for (QGraphicsItem* item : d.findChild<QGraphicsView*>()->scene()->items()) {
        QString text;
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(item))
            text = t->toPlainText();
        else if (auto* t = dynamic_cast<QGraphicsSimpleTextItem*>(item))
            text = t->text();
        if (!text.isEmpty() && text.front().isDigit())
            numbers << text;
    }
    QLocale::setDefault(before);
    ASSERT_FALSE(numbers.isEmpty());
    for (const QString& n : numbers)
        EXPECT_FALSE(n.contains(QLatin1Char('.'))) << n.toStdString();
    EXPECT_TRUE(numbers.join(' ').contains(QLatin1Char(','))) << numbers.join(' ').toStdString();
}

TEST(ChartBarsTest, GanttBarsStartAfterTheirHiddenPart)
{
    TChartData data;
    data.Type = kChartGantt;
    data.Stacked = data.FirstSeriesHidden = true;
    data.Values = {{0, 10}, {5, 4}};
    data.PointLegends = {QStringLiteral("Раз"), QStringLiteral("Два")};
    data.SeriesLegends = {QStringLiteral("Начало"), QStringLiteral("Дни")};
    data.Latest = data.Earliest + 14;
    data.DateLabels = {QStringLiteral("01.01.2024"), QStringLiteral("08.01.2024"), QStringLiteral("15.01.2024")};
    TDiagram d(data);
    const QImage image = Drawn(d);
    const QColor days = SetColour(d, 1);
    // Horizontal: x is the value, y the category.
    EXPECT_EQ(PixelAt(d, image, {2, 0}), days);   // work 1: days 0..5
    EXPECT_NE(PixelAt(d, image, {7, 0}), days);
    EXPECT_NE(PixelAt(d, image, {5, 1}), days);   // work 2 starts on day 10
    EXPECT_EQ(PixelAt(d, image, {12, 1}), days);
}
