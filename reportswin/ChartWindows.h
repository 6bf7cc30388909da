#pragma once
// Charts of a report on screen: the chart window "Диаграмма" over Qt Charts
// (bars per series, stacked horizontal bars for a Gantt chart), the controls
// of the chart settings that the settings window and the template editor's
// chart page share, and the settings window "Параметры диаграммы".
#include "reports/ReportChart.h"

#include <QDialog>
#include <QTabWidget>

#include <functional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QToolButton;
class TDataSet;
class TTblInfoBase;
class TXRInfo;
class TXReport;

class QChart;
class QChartView;

// The chart window.
class TDiagram : public QDialog {
public:
    explicit TDiagram(const TChartData& data, QWidget* parent = nullptr);
    QChart* Chart() const { return m_chart; }
    // What the bars show: Values[series][point].
    const TChartData& Data() const { return m_data; }

private:
    TChartData m_data;
    QChart* m_chart = nullptr;
};

// Axes, series and chart type on the page "Оси координат", the four texts on
// "Заголовки диаграммы"; the series list and its column indexes change together.
class TChartSettingsPanel : public QTabWidget {
public:
    explicit TChartSettingsPanel(QWidget* parent = nullptr);

    QWidget* Coordinats = nullptr;
    QWidget* Captions = nullptr;
    QButtonGroup* rgType = nullptr;
    QRadioButton* rbOrdinary = nullptr;
    QRadioButton* rbGantt = nullptr;
    QComboBox* gcbOrdinat = nullptr;  // the X axis
    QComboBox* gcbAbscis = nullptr;   // the Y axis
    QLabel* lblAbscis = nullptr;
    QLabel* lblOrdinat = nullptr;
    QLabel* lblListSeries = nullptr;
    QListWidget* ListSeries = nullptr;
    QToolButton* sbAddSeries = nullptr;
    QToolButton* sbDelSeries = nullptr;
    QToolButton* sbClearSeries = nullptr;
    QLineEdit* geCaption = nullptr;
    QLineEdit* geBottom = nullptr;
    QLineEdit* geLeft = nullptr;
    QLineEdit* geRight = nullptr;

    // The value types of the columns the series are checked against.
    TChartValueTypes Types;
    // Table mode: the field aliases by combo line.
    QStringList Aliases;
    // Told of every change a user makes.
    std::function<void()> OnChanged;

    const TChartSeriesList& Series() const { return m_series; }
    int ChartType() const { return m_type; }
    // Both combos get the lines; what they show and select is kept.
    void FillColumns(const QStringList& lines);
    // Labels by type; a change of type empties the series list.
    void SetChartType(int type);
    void SetSeries(const TChartSeriesList& series);
    TChartTexts Texts() const;
    void SetTexts(const TChartTexts& texts);

    // The buttons' actions; refusals are raised.
    void AddSeries();
    void DeleteSeries();
    void ClearSeries();

private:
    void ShowSeries();
    void Changed();
    TChartSeriesList m_series;
    int m_type = -1;
    bool m_filling = false;
};

// The chart settings window over a report (or, in table mode, a data set).
class TSettingsChart : public QDialog {
public:
    TSettingsChart(QWidget* owner, TXReport& report);
    // Table mode: the settings under the path in "CONFIG.DAT".
    TSettingsChart(QWidget* owner, const QString& settingsPath, TDataSet& table, const TTblInfoBase& info);

    TChartSettingsPanel* Panel() const { return m_panel; }
    // Shows a chart window modally; tests look at it instead.
    std::function<void(TDiagram&)> ShowDiagram;

    void FormActivate();
    // Draws the chart; false with the refusal shown.
    bool BtnOKClick();

protected:
    bool event(QEvent* event) override;

private:
    void Build();
    void ShowChart(const TChartData& data);

    TXReport* m_report = nullptr;
    TDataSet* m_table = nullptr;
    const TTblInfoBase* m_info = nullptr;
    QString m_settingsPath;
    TChartSettingsPanel* m_panel = nullptr;
};

// The template editor's page "Диаграмма": the same controls over a template.
class TChartPage : public TChartSettingsPanel {
public:
    explicit TChartPage(QWidget* parent = nullptr) : TChartSettingsPanel(parent) {}
    void LoadTemplate(const TXRInfo& info);
    void StoreTemplate(TXRInfo& info) const;
};
