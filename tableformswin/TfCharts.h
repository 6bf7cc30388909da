#pragma once
// Charts of a table form, drawn by the external core module's web page; the
// external components lend them.
#include "common/Service.h"

#include <QString>

class TTfInfo;
class TXDBGrid;
class TXTable;

class ITableFormCharts {
public:
    static QString ServiceName() { return QStringLiteral("Графики табличных форм"); }
    virtual ~ITableFormCharts() = default;
    // The module is there and can show its pages.
    virtual bool ChartsOffered() = 0;
    // The chart of the grid's rows (the data set's when no grid is shown)
    // titled by the description.
    virtual int ShowTableFormChart(TXDBGrid* grid, TXTable* dataSet, TTfInfo* info, const QString& chartName,
                                   int mode, QString* result, const QString& tunes, const QString& columns) = 0;
};
