#pragma once
// Charts of a report (or of a table's records) without a window: the column
// lines of the two column choices, the series list with the column each
// series came from, the numbers read from cell texts, the points of an
// ordinary chart, the stacked bars and date labels of a Gantt chart, and the
// chart settings a table keeps in "CONFIG.DAT".
#include "common/SysUtils.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class TDataSet;
class TTblInfoBase;
class TXRColumn;
class TXRColumns;
class TXReport;

// Chart types.
constexpr int kChartOrdinary = 0;
constexpr int kChartGantt = 1;

// What the series checks ask of a column: its value type (0 number, 1 text,
// 2 date, ...) by its index in the column choices; -1 for none.
using TChartValueTypes = std::function<int(int column)>;
TChartValueTypes ReportColumnTypes(const TXRColumns& columns);
TChartValueTypes TableFieldTypes(const TTblInfoBase& info);

// One line per report column: its heading's description, else its caption,
// else "Колонка " and its index.
QStringList ReportChartColumnLines(const TXRColumns& columns);
// One line per field: its caption, else its other display name, else
// "Колонка " and its index; aliases receives the fields' aliases.
QStringList TableChartColumnLines(const TTblInfoBase& info, QStringList* aliases = nullptr);

// The series list: its lines with their check marks, the column index each
// came from and, in table mode, the field alias attached to it. The four
// always change together.
struct TChartSeriesList {
    QStringList Lines;
    QList<bool> Checked;
    QList<int32_t> Columns;
    QStringList Aliases;

    int Count() const { return int(Lines.size()); }
    // The columns of the checked lines, in list order.
    QList<int32_t> CheckedColumns() const;
    // Lines and columns as stored, every line checked.
    void Assign(const QStringList& lines, const QList<int32_t>& columns);
};

// Raises the refusal for a column that cannot be a series of the chart type
// (column -1: none chosen).
void SeriesColumnCheck(const TChartValueTypes& types, int column, int chartType);
void SeriesListAdd(const TChartValueTypes& types, TChartSeriesList& list, int column, const QString& columnText,
                   const QString& alias, int chartType);
// selected -1: none.
void SeriesListDelete(TChartSeriesList& list, int selected);
void SeriesListClear(TChartSeriesList& list);

// The labels of the three column choices by chart type: X, Y and the series list.
struct TChartLabels {
    QString X, Y, Series;
};
TChartLabels ChartTypeLabels(int chartType);

// The digits and the decimal separator of a cell text, a leading minus kept:
// "1 234,50" with a comma is 1234.5, "-5" is -5; no digits give 0. ok is
// false when what is left does not read as a number (then 0).
float ParseChartNumber(const QString& text, QChar decimalSeparator, bool* ok = nullptr);

// The records a chart is drawn from, with the texts of their columns.
class IChartRecords {
public:
    virtual ~IChartRecords() = default;
    // To the first record; false when there is none.
    virtual bool First() = 0;
    virtual bool Next() = 0;
    virtual QString Text(int column) = 0;
    // The column's number itself where the records keep it; false: the
    // chart reads the text.
    virtual bool Number(int /*column*/, double& /*value*/) { return false; }
    // The column's name for messages.
    virtual QString ColumnName(int column) = 0;
};

// A caller that fills a report itself gives a numeric cell its number
// beside the shown text (as the cell's binary data): a chart takes the
// number instead of reading the text back.
void SetCellNumber(TXRColumn& column, double value);
bool CellNumber(const TXRColumn& column, double& value);

// A report's data lines; column names are their headings' descriptions.
// Total lines and totals rows are no points of a chart.
class TReportChartRecords : public IChartRecords {
public:
    explicit TReportChartRecords(TXReport& report) : m_report(report) {}
    bool First() override;
    bool Next() override;
    QString Text(int column) override;
    bool Number(int column, double& value) override;
    QString ColumnName(int column) override;

private:
    // From the record read on: past total lines; false at the end.
    bool SkipTotals(bool more);
    TXReport& m_report;
};

// A data set's records with the fields' plain texts; numeric fields give
// their numbers.
class TDataSetChartRecords : public IChartRecords {
public:
    TDataSetChartRecords(TDataSet& dataSet, const TTblInfoBase* info) : m_dataSet(dataSet), m_info(info) {}
    bool First() override;
    bool Next() override;
    QString Text(int column) override;
    bool Number(int column, double& value) override;
    QString ColumnName(int column) override;

private:
    TDataSet& m_dataSet;
    const TTblInfoBase* m_info;
};

// Titles around a chart: 0 left, 1 right, 2 top, 3 bottom.
enum TChartTitle : int { ctLeft = 0, ctRight, ctTop, ctBottom };

// What a chart control is given.
struct TChartData {
    int Type = kChartOrdinary;
    // Values[series][point].
    std::vector<std::vector<float>> Values;
    QStringList PointLegends;
    QStringList SeriesLegends;
    QString Titles[4];
    // Gantt: series 0 carries each bar's offset and is drawn in the
    // background colour; the value axis starts at Earliest, in days, with a
    // label every 7 days.
    bool Stacked = false;
    bool FirstSeriesHidden = false;
    TDateTime Earliest;
    TDateTime Latest;
    QStringList DateLabels;
    // Cell texts that did not read as numbers: one message for the chart.
    QString Warning;

    int SeriesCount() const { return int(Values.size()); }
    int PointCount() const { return Values.empty() ? 0 : int(Values.front().size()); }
};

// The four texts of the settings: caption, footer, left, right.
struct TChartTexts {
    QString Caption, Footer, Left, Right;
};

// One point per record, one value per series; the X column gives the legends.
TChartData BuildOrdinaryChart(IChartRecords& records, int xColumn, const QList<int32_t>& series,
                              const TChartTexts& texts, QChar decimalSeparator);
// One bar per record with a start: the first series holds the start date,
// the others durations in days stacked after it. Raises the refusals: no
// series, every start empty (naming the column), a start that is no date
// (naming the record and the column).
TChartData BuildGanttChart(IChartRecords& records, int workColumn, const QList<int32_t>& series,
                           const TChartTexts& texts, QChar decimalSeparator);
// Labels every 7 days from earliest while not past latest: "dd.mm.yy" when
// the year changes (always the first), "dd.mm" when the month changes
// since the last such label, else "dd".
QStringList GanttDateLabels(TDateTime earliest, TDateTime latest);

// A table's chart settings in "CONFIG.DAT", collection "DIAGRAM_PROPS".
struct TChartTableSettings {
    QString XAlias;
    QString YAlias;
    TChartTexts Texts;
    QStringList SeriesAliases;
    int32_t Type = kChartOrdinary;

    // "TFORMS\" + alias + "\DIAGRAM".
    static QString PathOf(const QString& tableFormAlias);
    // False when the collection does not exist (nothing changes then).
    bool Load(const QString& path);
    // Raises when the store cannot be written.
    void Save(const QString& path) const;
};
