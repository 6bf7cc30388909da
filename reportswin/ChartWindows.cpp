/*
 * Shows a report's or a table's records as a bar chart and lets the user choose what it plots. The
 * settings panel holds the axes, series, chart type and texts; the settings window fills it from a
 * report template or from stored table settings, and the template editor's page copies it to and
 * from a template. On OK the window turns the panel's choices into chart data, and the diagram
 * window copies that data and builds axes and a legend over it. The bars are painted straight from
 * that copy, so the axis ranges set while building decide where each bar lands. The panel's list
 * widget is rebuilt from its series list, and a filling flag keeps the rebuild from being taken
 * for a user's edit.
 */
#include "reportswin/ChartWindows.h"
#include "commonwin/CommonWindows.h"

#include "common/MessageBox.h"
#include "commonwin/Help.h"
#include "configbase/TblInfoBase.h"
#include "reports/XRInfo.h"
#include "reports/XReport.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QCategoryAxis>
#include <QChart>
#include <QLocale>
#include <QChartView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGraphicsItem>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace {

// Points named one by one on the axis; more share the labels.
constexpr int kAllLabels = 50;

// A category axis takes each text once: equal legends of different points
// are told apart by zero-width spaces.
QStringList DistinctCategories(const QStringList& legends)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& legend : legends) {
        QString text = legend;
        // One more space is added until the text is new, so the legends "A", "A", "A" become "A",
        // "A" with one space and "A" with two. They look the same but compare as different.
        while (seen.contains(text))
            text += QChar(0x200B);
        seen.insert(text);
        out << text;
    }
    return out;
}

// The right title on an axis of its own that shows only the title.
void AddRightTitle(QChart* chart, QAbstractSeries* series, const QString& title, qreal min, qreal max)
{
    if (title.isEmpty())
        return;
    // Without a title no axis is made, so the plot area keeps the room. The series must already be
    // in the chart, and the axis is added to the chart before the series is attached to it.
    auto* right = new QValueAxis;
    right->setRange(min, max);
    right->setLabelsVisible(false);
    right->setGridLineVisible(false);
    right->setTickCount(2);
    right->setTitleText(title);
    chart->addAxis(right, Qt::AlignRight);
    series->attachAxis(right);
}

// The bars themselves. Qt Charts makes an item per bar, which takes seconds
// for tens of thousands of points; here the plot area is painted in one go
// from the values, over the axes' ranges. The chart's bar series keep empty
// sets only, for the legend and the colours.
class TChartBars : public QGraphicsItem {
public:
    TChartBars(QChart* chart, const TChartData& data, QAbstractBarSeries* series, QValueAxis* along)
        : QGraphicsItem(chart), m_chart(chart), m_data(data), m_series(series), m_along(along)
    {
        setZValue(2);  // over the grid, under the labels
        // The item is no QObject, so the chart serves as the connection's context and ends it when
        // the chart goes. The bounding rectangle is the plot area itself, so each resize has to be
        // reported to the scene before the repaint.
        QObject::connect(chart, &QChart::plotAreaChanged, chart, [this](const QRectF&) {
            prepareGeometryChange();
            update();
        });
    }
    QRectF boundingRect() const override { return m_chart->plotArea(); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    QChart* m_chart;
    const TChartData& m_data;
    QAbstractBarSeries* m_series;
    QValueAxis* m_along;
};

// Works in whole pixels over the current plot area and axis range. Nothing is cached between
// paints, so a resize needs only a repaint. Every series must hold at least PointCount() values,
// since the loops index them by point number.
void TChartBars::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF area = m_chart->plotArea();
    const int points = m_data.PointCount();
    const int count = m_data.SeriesCount();
    if (points == 0 || count == 0 || area.isEmpty())
        return;
    const bool horizontal = m_data.Type == kChartGantt;
    const qreal lo = m_along->min();
    const qreal hi = m_along->max();
    // An empty range would divide by zero in valuePos. Written as a negation, the test also stops
    // on NaN.
    if (!(hi > lo))
        return;
    // Categories sit at 0, 1, ... in slots of one; values run lo..hi.
    const qreal slot = (horizontal ? area.height() : area.width()) / points;
    const qreal valueSpan = horizontal ? area.width() : area.height();
    // Maps a value to a pixel position, clamped to the axis so that a bar ends at the plot's edge.
    // With a range of 0..10 over 200 pixels, 4 gives 80: that far right of the left edge, or that
    // far up from the bottom, because screen y grows downwards.
    const auto valuePos = [&](qreal v) {
        const qreal t = (std::clamp(v, lo, hi) - lo) / (hi - lo) * valueSpan;
        return horizontal ? area.left() + t : area.bottom() - t;
    };
    // The bar width is a share of the slot. Three points over 600 pixels give slots of 200, and a
    // barWidth of 0.5 leaves 100 pixels for all the series of one point.
    const qreal width = m_series->barWidth() * slot;
    const QList<QBarSet*> sets = m_series->barSets();
    painter->save();
    painter->setClipRect(area);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    // A bar at least a pixel wide: dense charts still show every series.
    const auto band = [](qreal a, qreal b) {
        // Both ends are rounded down, so a bar that ends at 20.7 and the next one that starts
        // there share pixel edge 20, without gap or overlap. A band from 10.2 to 10.6 would be
        // empty and is widened to 10..11.
        const int from = int(std::floor(a));
        return std::pair<int, int>(from, std::max(from + 1, int(std::floor(b))));
    };
    if (horizontal) {
        // Stacked from the left: each series continues where the one before ended.
        std::vector<qreal> ends(size_t(points), 0.0);
        for (int s = 0; s < count; ++s) {
            const auto& values = m_data.Values[size_t(s)];
            const bool hidden = s == 0 && m_data.FirstSeriesHidden;
            // A series without a set of its own is drawn grey, as value() gives null beyond the
            // end of the list.
            const QColor color = sets.value(s) ? sets[s]->color() : QColor(Qt::gray);
            for (int i = 0; i < points; ++i) {
                const qreal from = ends[size_t(i)];
                const qreal to = from + values[size_t(i)];
                // The end is moved on before the hidden series is skipped, because the hidden one
                // still pushes the next to its place. With 3 in the hidden series and 4 in the
                // second, the visible bar runs from 3 to 7.
                ends[size_t(i)] = to;
                if (hidden)
                    continue;
                // Category 0 at the bottom, as Qt Charts lays out a left category axis.
                const qreal centre = area.bottom() - (i + 0.5) * slot;
                const auto [y0, y1] = band(centre - width / 2, centre + width / 2);
                // The smaller end goes first, so a negative value still gives a rectangle of
                // positive width. One of zero length is drawn one pixel wide.
                const qreal x0 = valuePos(std::min(from, to));
                const qreal x1 = valuePos(std::max(from, to));
                painter->fillRect(QRect(int(x0), y0, std::max(1, int(x1) - int(x0)), y1 - y0), color);
            }
        }
    } else {
        // Bars grow from the zero line, upwards for positive and downwards for negative values.
        // The ordinary chart's axis range is built to include zero, so the line lies within the
        // plot.
        const qreal zero = valuePos(0);
        const qreal each = width / count;
        for (int s = 0; s < count; ++s) {
            const auto& values = m_data.Values[size_t(s)];
            const QColor color = sets.value(s) ? sets[s]->color() : QColor(Qt::gray);
            for (int i = 0; i < points; ++i) {
                // The series of a point stand side by side, centred in its slot. With slots of
                // 200, a width of 100 and two series, point 1 has its centre at 300: series 0
                // covers 250..300 and series 1 covers 300..350.
                const qreal left = area.left() + (i + 0.5) * slot - width / 2 + s * each;
                const auto [x0, x1] = band(left, left + each);
                const qreal y = valuePos(values[size_t(i)]);
                const int top = int(std::min(y, zero));
                // A value of zero still leaves a line one pixel high on the zero line, so the
                // point can be seen.
                const int bottom = int(std::max(y, zero));
                painter->fillRect(QRect(x0, top, x1 - x0, std::max(1, bottom - top)), color);
            }
        }
    }
    painter->restore();
}

}  // namespace

// ---- TDiagram

TDiagram::TDiagram(const TChartData& data, QWidget* parent) : QDialog(parent), m_data(data)
{
    setWindowTitle(QStringLiteral("Диаграмма"));
    m_chart = new QChart;
    // Axis numbers as the program writes numbers ("1500,0"), not C's.
    m_chart->setLocale(WindowsLocale());
    m_chart->setLocalizeNumbers(true);
    m_chart->setTitle(data.Titles[ctTop]);
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    const QStringList categories = DistinctCategories(data.PointLegends);
    // Starting both limits at zero keeps the bars' base line on the axis: values of 5..9 give
    // 0..9, and -4..-2 give -4..0. Only the ordinary chart uses these limits; the Gantt axis takes
    // its range from the dates.
    qreal low = 0;
    qreal high = 0;
    for (const auto& values : data.Values)
        for (float v : values) {
            low = std::min<qreal>(low, v);
            high = std::max<qreal>(high, v);
        }
    // The sets stay empty: they name the series in the legend and give their
    // colours; the bars are drawn by TChartBars.
    QAbstractBarSeries* series = nullptr;
    if (data.Type == kChartGantt)
        series = new QHorizontalStackedBarSeries;
    else
        series = new QBarSeries;
    // One set per series, in the order of Values, because the painter looks up the colour by
    // series number.
    for (int i = 0; i < data.SeriesCount(); ++i)
        series->append(new QBarSet(data.SeriesLegends.value(i)));
    // The series has to be in the chart before axes can be attached to it and before the legend
    // has markers for it.
    m_chart->addSeries(series);
    QAbstractAxis* across = nullptr;
    QValueAxis* along = nullptr;
    if (data.Type == kChartGantt) {
        if (data.FirstSeriesHidden && !series->barSets().isEmpty()) {
            // The part before each start in the chart's background.
            series->barSets()[0]->setColor(Qt::transparent);
            series->barSets()[0]->setBorderColor(Qt::transparent);
            // The first marker belongs to the first set; hiding it keeps the invisible lead-in out
            // of the legend.
            m_chart->legend()->markers(series).value(0)->setVisible(false);
        }
        auto* works = new QBarCategoryAxis;
        works->append(categories);
        works->setTitleText(data.Titles[ctLeft]);
        m_chart->addAxis(works, Qt::AlignLeft);
        series->attachAxis(works);
        auto* days = new QCategoryAxis;
        days->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // The axis counts from the earliest date, not from an absolute one. Earliest 100 and
        // Latest 121 give a range of 0..21 with labels at 0, 7, 14 and 21. When both dates are
        // equal the span becomes 1, so the painter does not meet an empty range.
        const double span = std::max(double(data.Latest) - double(data.Earliest), 1.0);
        for (int k = 0; k < data.DateLabels.size(); ++k)
            days->append(data.DateLabels[k], k * 7.0);
        days->setTitleText(data.Titles[ctBottom]);
        m_chart->addAxis(days, Qt::AlignBottom);
        series->attachAxis(days);
        days->setRange(0, span);
        // QCategoryAxis is a QValueAxis, so the painter can read its minimum and maximum like
        // those of a plain value axis.
        along = days;
        // Across the bars the axis counts categories: the title's axis keeps their places.
        AddRightTitle(m_chart, series, data.Titles[ctRight], -0.5, categories.size() - 0.5);
    } else {
        if (categories.size() <= kAllLabels) {
            auto* all = new QBarCategoryAxis;
            all->append(categories);
            across = all;
        } else {
            // Thousands of labels can be neither read nor drawn fast: every
            // n-th point is named, at its place.
            auto* some = new QCategoryAxis;
            some->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
            // Rounded up so that at most kAllLabels names appear: 51 points give a step of 2 and
            // 26 labels, 1000 points a step of 20 and 50 labels.
            const int step = int((categories.size() + kAllLabels - 1) / kAllLabels);
            for (int i = 0; i < categories.size(); i += step)
                some->append(categories[i], i);
            across = some;
        }
        across->setTitleText(data.Titles[ctBottom]);
        m_chart->addAxis(across, Qt::AlignBottom);
        series->attachAxis(across);
        // The painter gives point i the slot from i - 0.5 to i + 0.5, so this axis must run half a
        // step beyond both ends: 60 points need -0.5..59.5. A QBarCategoryAxis already lays out
        // its categories that way.
        if (auto* some = qobject_cast<QCategoryAxis*>(across))
            some->setRange(-0.5, categories.size() - 0.5);
        auto* values = new QValueAxis;
        // When all values are zero, or there are none, the range becomes 0..1 instead of empty.
        values->setRange(low, high > low ? high : low + 1);
        // Rounding can widen the range, so it comes before the minimum and maximum are read for
        // the right axis below.
        values->applyNiceNumbers();
        values->setTitleText(data.Titles[ctLeft]);
        m_chart->addAxis(values, Qt::AlignLeft);
        series->attachAxis(values);
        along = values;
        AddRightTitle(m_chart, series, data.Titles[ctRight], values->min(), values->max());
    }
    // The item belongs to the chart as its child. It keeps a reference to the data, so it gets the
    // window's own copy and not the constructor's argument, which may be gone by the time of a
    // paint.
    new TChartBars(m_chart, m_data, series, along);
    // The view takes over the chart, and the window owns the view.
    auto* view = new QChartView(m_chart, this);
    view->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);  // the chart fills the window as it is resized
    resize(720, 480);
}

// ---- TChartSettingsPanel

TChartSettingsPanel::TChartSettingsPanel(QWidget* parent) : QTabWidget(parent)
{
    Coordinats = new QWidget;
    Captions = new QWidget;
    addTab(Coordinats, QStringLiteral("Оси координат"));
    addTab(Captions, QStringLiteral("Заголовки диаграммы"));

    auto* typeBox = new QGroupBox(QStringLiteral("Тип диаграммы"));
    rbOrdinary = new QRadioButton(QStringLiteral("Обычная"));
    rbGantt = new QRadioButton(QStringLiteral("Ганта"));
    rgType = new QButtonGroup(this);
    // The button ids are the chart type constants, so the id a click reports is the type itself.
    rgType->addButton(rbOrdinary, kChartOrdinary);
    rgType->addButton(rbGantt, kChartGantt);
    auto* typeLayout = new QHBoxLayout(typeBox);
    typeLayout->addWidget(rbOrdinary);
    typeLayout->addWidget(rbGantt);

    lblAbscis = new QLabel;
    lblOrdinat = new QLabel;
    gcbOrdinat = new QComboBox;
    gcbAbscis = new QComboBox;
    for (QComboBox* c : {gcbOrdinat, gcbAbscis}) {
        c->setEditable(true);
        // Typed text is not added to the list, so a line's index keeps matching its column number.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumWidth(220);
    }
    lblListSeries = new QLabel;
    ListSeries = new QListWidget;
    sbAddSeries = new QToolButton;
    sbAddSeries->setText(QStringLiteral("+"));
    sbAddSeries->setToolTip(QStringLiteral("Добавить серию"));
    sbDelSeries = new QToolButton;
    sbDelSeries->setText(QStringLiteral("−"));
    sbDelSeries->setToolTip(QStringLiteral("Удалить серию"));
    sbClearSeries = new QToolButton;
    sbClearSeries->setText(QStringLiteral("×"));
    sbClearSeries->setToolTip(QStringLiteral("Очистить список"));

    auto* axes = new QGridLayout(Coordinats);
    axes->addWidget(typeBox, 0, 0, 1, 2);
    // The names run crosswise: gcbOrdinat chooses the X column and stands beside lblAbscis, which
    // shows the X label, while gcbAbscis and lblOrdinat serve Y.
    axes->addWidget(lblAbscis, 1, 0);
    axes->addWidget(gcbOrdinat, 1, 1);
    axes->addWidget(lblOrdinat, 2, 0);
    axes->addWidget(gcbAbscis, 2, 1);
    axes->addWidget(lblListSeries, 3, 0, Qt::AlignTop);
    auto* seriesRow = new QHBoxLayout;
    seriesRow->addWidget(ListSeries, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(sbAddSeries);
    buttons->addWidget(sbDelSeries);
    buttons->addWidget(sbClearSeries);
    buttons->addStretch();
    seriesRow->addLayout(buttons);
    axes->addLayout(seriesRow, 3, 1);

    geCaption = new QLineEdit;
    geBottom = new QLineEdit;
    geLeft = new QLineEdit;
    geRight = new QLineEdit;
    auto* texts = new QFormLayout(Captions);
    texts->addRow(QStringLiteral("Заголовок диаграммы"), geCaption);
    texts->addRow(QStringLiteral("Подвал диаграммы"), geBottom);
    texts->addRow(QStringLiteral("Надпись слева"), geLeft);
    texts->addRow(QStringLiteral("Надпись справа"), geRight);

    // The type starts at -1, so this first call is not taken for a repeat and does set the labels.
    SetChartType(kChartOrdinary);
    rbOrdinary->setChecked(true);
    // A user's type switch empties the series list.
    connect(rgType, &QButtonGroup::idClicked, this, [this](int id) {
        // The clearing belongs to the click and not to SetChartType. Loading code that sets the
        // type does not raise idClicked.
        SetChartType(id == kChartGantt ? kChartGantt : kChartOrdinary);
        ClearSeries();
    });
    // Wraps a panel action as a slot. A refusal thrown by the action is shown here, because an
    // exception must not travel up through Qt's event handling.
    const auto guarded = [this](void (TChartSettingsPanel::*action)()) {
        return [this, action] {
            try {
                (this->*action)();
            } catch (const Exception& e) {
                ShowExceptionMessage(this, &e);
            }
        };
    };
    connect(sbAddSeries, &QToolButton::clicked, this, guarded(&TChartSettingsPanel::AddSeries));
    connect(sbDelSeries, &QToolButton::clicked, this, guarded(&TChartSettingsPanel::DeleteSeries));
    connect(sbClearSeries, &QToolButton::clicked, this, guarded(&TChartSettingsPanel::ClearSeries));
    connect(ListSeries, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Rebuilding the list sets check states too, which raises this same signal; only a user's
        // tick may be written back to the series.
        if (m_filling)
            return;
        const int row = ListSeries->row(item);
        if (row >= 0 && row < m_series.Checked.size())
            m_series.Checked[row] = item->checkState() == Qt::Checked;
        Changed();
    });
    // textEdited, unlike textChanged, is silent when the text is set by code, so loading texts
    // does not count as a change. The same holds for activated on the combos.
    for (QLineEdit* e : {geCaption, geBottom, geLeft, geRight})
        connect(e, &QLineEdit::textEdited, this, [this] { Changed(); });
    for (QComboBox* c : {gcbOrdinat, gcbAbscis})
        connect(c, &QComboBox::activated, this, [this] { Changed(); });
}

// User edits are reported through here. The callback is optional.
void TChartSettingsPanel::Changed()
{
    if (!m_filling && OnChanged)
        OnChanged();
}

void TChartSettingsPanel::FillColumns(const QStringList& lines)
{
    const QSignalBlocker a(gcbOrdinat), b(gcbAbscis);
    for (QComboBox* c : {gcbOrdinat, gcbAbscis}) {
        const QString shown = c->currentText();
        const int selected = c->currentIndex();
        c->clear();
        c->addItems(lines);
        c->setCurrentIndex(selected < lines.size() ? selected : -1);
        c->setEditText(shown);
    }
}

// Switches the labels and the radio button, and does nothing if the type is already set. The
// series list is left as it is.
void TChartSettingsPanel::SetChartType(int type)
{
    if (type == m_type)
        return;
    m_type = type;
    const TChartLabels labels = ChartTypeLabels(type);
    lblAbscis->setText(labels.X);
    lblOrdinat->setText(labels.Y);
    lblListSeries->setText(labels.Series);
    const QSignalBlocker block(rgType);
    (type == kChartGantt ? rbGantt : rbOrdinary)->setChecked(true);
}

void TChartSettingsPanel::SetSeries(const TChartSeriesList& series)
{
    m_series = series;
    ShowSeries();
}

void TChartSettingsPanel::ShowSeries()
{
    // Creating an item and setting its check state raise itemChanged, which the flag silences
    // until the list is complete. A series without a stored check state is shown ticked.
    m_filling = true;
    ListSeries->clear();
    for (int i = 0; i < m_series.Count(); ++i) {
        auto* item = new QListWidgetItem(m_series.Lines[i], ListSeries);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_series.Checked.value(i, true) ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

TChartTexts TChartSettingsPanel::Texts() const
{
    return {geCaption->text(), geBottom->text(), geLeft->text(), geRight->text()};
}

void TChartSettingsPanel::SetTexts(const TChartTexts& texts)
{
    geCaption->setText(texts.Caption);
    geBottom->setText(texts.Footer);
    geLeft->setText(texts.Left);
    geRight->setText(texts.Right);
}

// The column comes from the Y combo. Outside table mode Aliases is not filled, so value() yields
// an empty alias; the same happens at index -1. If SeriesListAdd throws, the list is not redrawn
// and no change is reported.
void TChartSettingsPanel::AddSeries()
{
    const int column = gcbAbscis->currentIndex();
    SeriesListAdd(Types, m_series, column, gcbAbscis->currentText(), Aliases.value(column), m_type);
    ShowSeries();
    // The rebuild dropped the selection, so the last row is selected afterwards.
    ListSeries->setCurrentRow(m_series.Count() - 1);
    Changed();
}

void TChartSettingsPanel::DeleteSeries()
{
    SeriesListDelete(m_series, ListSeries->currentRow());
    ShowSeries();
    Changed();
}

void TChartSettingsPanel::ClearSeries()
{
    SeriesListClear(m_series);
    ShowSeries();
    Changed();
}

// ---- TSettingsChart

TSettingsChart::TSettingsChart(QWidget* owner, TXReport& report) : QDialog(owner), m_report(&report)
{
    // Build creates the panel, so it must come first. Texts, type and series are read from the
    // template once, here, and so survive a later activation; FormActivate reads only the columns
    // and the two axis choices again.
    Build();
    const TXRInfo& info = report.Template();
    m_panel->SetTexts({info.ChartTitle, info.ChartFooter, info.ChartLeftText, info.ChartRightText});
    m_panel->SetChartType(info.GanttChart ? kChartGantt : kChartOrdinary);
    TChartSeriesList series;
    series.Assign(info.ChartSeries, info.SeriesColumns);
    m_panel->SetSeries(series);
    m_panel->Types = ReportColumnTypes(report.Columns());
    FormActivate();
}

// Table mode is marked by m_report staying null. The data set and the table description are kept
// as pointers, so the caller's objects must outlive the window. The combos accept listed lines
// only, because the settings store a field's alias and free text has none.
TSettingsChart::TSettingsChart(QWidget* owner, const QString& settingsPath, TDataSet& table,
                               const TTblInfoBase& info)
    : QDialog(owner), m_table(&table), m_info(&info), m_settingsPath(settingsPath)
{
    Build();
    for (QComboBox* c : {m_panel->gcbOrdinat, m_panel->gcbAbscis})
        c->setEditable(false);
    m_panel->Types = TableFieldTypes(info);
    FormActivate();
}

void TSettingsChart::Build()
{
    setWindowTitle(QStringLiteral("Параметры диаграммы"));
    m_panel = new TChartSettingsPanel(this);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton(QStringLiteral("Справка"), QDialogButtonBox::HelpRole);
    ok->setDefault(true);
    // OK is bound to its own handler and not to accept(), so the window stays open after a
    // refusal, and in report mode also after the chart was shown.
    connect(ok, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this,
            [this] { OpenHtmlHelp(this, QStringLiteral("..\\help\\Talvek2.chm"), 15, 117); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    layout->addWidget(buttons);
    // The default blocks until the chart is closed. A caller may replace it after construction.
    ShowDiagram = [](TDiagram& d) { d.exec(); };
}

// The columns may have changed while another window was in front, so they are read again on each
// activation. The event then goes on to QDialog.
bool TSettingsChart::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

// Refills the panel for the mode in use. In report mode the axis choices come from the template;
// in table mode the axes, texts, type and series all come from the stored settings, and if those
// cannot be loaded only the column lines are refreshed.
void TSettingsChart::FormActivate()
{
    if (m_report) {
        m_panel->FillColumns(ReportChartColumnLines(m_report->Columns()));
        const TXRInfo& info = m_report->Template();
        const QSignalBlocker a(m_panel->gcbOrdinat), b(m_panel->gcbAbscis);
        // The index goes before the text, since selecting a line replaces what the edit field
        // shows and the stored text may differ from that line.
        m_panel->gcbOrdinat->setCurrentIndex(info.XColumnIndex);
        m_panel->gcbOrdinat->setEditText(info.XColumnText);
        m_panel->gcbAbscis->setCurrentIndex(info.YColumnIndex);
        m_panel->gcbAbscis->setEditText(info.YColumnText);
        return;
    }
    if (!m_info)
        return;
    QStringList aliases;
    m_panel->FillColumns(TableChartColumnLines(*m_info, &aliases));
    m_panel->Aliases = aliases;
    TChartTableSettings settings;
    if (!settings.Load(m_settingsPath))
        return;
    m_panel->gcbOrdinat->setCurrentIndex(int(aliases.indexOf(settings.XAlias)));
    m_panel->gcbAbscis->setCurrentIndex(int(aliases.indexOf(settings.YAlias)));
    m_panel->SetTexts(settings.Texts);
    TChartSeriesList series;
    const QStringList lines = TableChartColumnLines(*m_info);
    for (const QString& alias : settings.SeriesAliases) {
        const int index = int(aliases.indexOf(alias));
        // A stored series whose field no longer exists is left out. The four lists are filled
        // together and must stay equal in length, as one index addresses them all. Only the alias
        // is read back, so each restored series starts ticked.
        if (index < 0)
            continue;
        series.Lines << lines[index];
        series.Checked << true;
        series.Columns << index;
        series.Aliases << alias;
    }
    // The stored type first: choosing it empties the list the stored series then fill.
    m_panel->SetChartType(settings.Type == kChartGantt ? kChartGantt : kChartOrdinary);
    m_panel->SetSeries(series);
}

// Checks the choices, builds the chart data and shows it. Refusals, including those raised by
// AddSeries or the chart builders, end in the catch below as a message and false.
bool TSettingsChart::BtnOKClick()
{
    try {
        if (m_panel->gcbOrdinat->currentText().trimmed().isEmpty())
            throw Exception(QStringLiteral("Колонка для оси X должна быть определена"));
        // A Y column is needed only while the series list is empty, since it then becomes the
        // single series. This has to happen before the checked columns are collected.
        if (m_panel->gcbAbscis->currentText().trimmed().isEmpty() && m_panel->Series().Count() == 0)
            throw Exception(QStringLiteral("Колонка для оси Y должна быть определена"));
        if (m_panel->Series().Count() == 0)
            m_panel->AddSeries();
        const QList<int32_t> series = m_panel->Series().CheckedColumns();
        const int xColumn = m_panel->gcbOrdinat->currentIndex();
        const QChar separator = FormatSettings().DecimalSeparator;
        if (m_report) {
            TReportChartRecords records(*m_report);
            ShowChart(m_panel->ChartType() == kChartGantt
                          ? BuildGanttChart(records, xColumn, series, m_panel->Texts(), separator)
                          : BuildOrdinaryChart(records, xColumn, series, m_panel->Texts(), separator));
            return true;
        }
        // The settings are saved before the chart is built, so the choices are kept even if
        // building it fails.
        TChartTableSettings settings;
        settings.XAlias = m_panel->Aliases.value(xColumn);
        settings.YAlias = m_panel->Aliases.value(m_panel->gcbAbscis->currentIndex());
        settings.Texts = m_panel->Texts();
        settings.SeriesAliases = m_panel->Series().Aliases;
        settings.Type = m_panel->ChartType();
        settings.Save(m_settingsPath);
        TDataSetChartRecords records(*m_table, m_info);
        ShowChart(m_panel->ChartType() == kChartGantt
                      ? BuildGanttChart(records, xColumn, series, m_panel->Texts(), separator)
                      : BuildOrdinaryChart(records, xColumn, series, m_panel->Texts(), separator));
        // Reached only after ShowChart returns, which by default means after the chart was closed.
        accept();
        return true;
    } catch (const Exception& e) {
        ShowExceptionMessage(this, &e);
        return false;
    }
}

// A warning does not stop the chart: it is shown first and the diagram follows. Afterwards the
// panel is filled again.
void TSettingsChart::ShowChart(const TChartData& data)
{
    if (!data.Warning.isEmpty())
        ShowErrorMessage(data.Warning);
    TDiagram diagram(data, this);
    ShowDiagram(diagram);
    FormActivate();
}

// ---- TChartPage

void TChartPage::LoadTemplate(const TXRInfo& info)
{
    // The lines must be in the combos before an index can be selected. Nothing in this load calls
    // OnChanged, so opening a template does not look like an edit.
    FillColumns(ReportChartColumnLines(info.Columns));
    Types = ReportColumnTypes(info.Columns);
    {
        const QSignalBlocker a(gcbOrdinat), b(gcbAbscis);
        gcbOrdinat->setCurrentIndex(info.XColumnIndex);
        gcbOrdinat->setEditText(info.XColumnText);
        gcbAbscis->setCurrentIndex(info.YColumnIndex);
        gcbAbscis->setEditText(info.YColumnText);
    }
    SetTexts({info.ChartTitle, info.ChartFooter, info.ChartLeftText, info.ChartRightText});
    SetChartType(info.GanttChart ? kChartGantt : kChartOrdinary);
    TChartSeriesList series;
    series.Assign(info.ChartSeries, info.SeriesColumns);
    SetSeries(series);
}

// The reverse of LoadTemplate. Text and index of each axis are stored separately, because the
// combos are editable. Series lines and columns are written as a pair and must keep the same
// order; the ticks are not written.
void TChartPage::StoreTemplate(TXRInfo& info) const
{
    info.XColumnText = gcbOrdinat->currentText();
    info.XColumnIndex = gcbOrdinat->currentIndex();
    info.YColumnText = gcbAbscis->currentText();
    info.YColumnIndex = gcbAbscis->currentIndex();
    const TChartTexts texts = Texts();
    info.ChartTitle = texts.Caption;
    info.ChartFooter = texts.Footer;
    info.ChartLeftText = texts.Left;
    info.ChartRightText = texts.Right;
    info.ChartSeries = Series().Lines;
    info.SeriesColumns = Series().Columns;
    info.GanttChart = ChartType() == kChartGantt;
}
