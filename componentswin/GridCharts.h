#pragma once
// Charts of table forms and of the procedures' chart object, shown by the
// external core module's web page.
#include <QString>

class Quarnel;
class TTfInfo;
class TXDBGrid;
class TXTable;
struct TChartOptionsData;

// The whole chart of a table form's data set: -1 when a required chart-data
// function is missing, else the web window's result.
int StartGridChart(Quarnel& bridge, TXDBGrid* grid, TXTable* table, const QString& caption, const QString& chartName,
                   int mode, QString* result, const QString& tunes, const QString& columns);
// Over the grid's data set, captioned by the description's title.
int ShowTableFormChart(Quarnel& bridge, TXDBGrid* grid, TXTable* table, TTfInfo* info, const QString& chartName,
                       int mode, QString* result, const QString& tunes, const QString& columns);
// The chart object's page, its data file closed first.
int ShowChartOptions(Quarnel& bridge, TChartOptionsData& chart);
