/*
 * Writes a table's rows as chart data through the core module's functions, then shows the module's
 * web page that draws them. The data is opened and written before DoWebWork runs, and DoWebWork's
 * return value is passed back to the caller. One entry point serves a chart whose functions are
 * already looked up, so it just closes the data and opens the page.
 */
#include "componentswin/GridCharts.h"

#include "common/WaitBox.h"
#include "components/Quarnel.h"
#include "components/QuarnelCharts.h"
#include "componentswin/WebForm.h"
#include "configbase/TfInfoBase.h"
#include "controls/GridColumns.h"
#include "controls/XDBGrid.h"
#include "tableforms/TfInfo.h"
#include "tables/XTable.h"

int StartGridChart(Quarnel& bridge, TXDBGrid* grid, TXTable* table, const QString& caption, const QString& chartName,
                   int mode, QString* result, const QString& tunes, const QString& columns)
{
    const bool allColumns = ChartAllColumnsAsked(columns);
    TWaitBox wait(QString{});
    bridge.GetModule(true);
    const TChartDataFunctions functions = LookupChartDataFunctions(bridge);
    if (!functions.Complete()) {
        wait.PopAll();
        return -1;
    }
    wait.SetText(QStringLiteral("Открытие графика"));
    functions.Open(WebviewKind());
    // Without a table the data just opened is closed at once, and the page is still shown.
    if (table) {
        TGridColumnField gridField;
        if (grid)
            gridField = [](const TTfColumn& column) -> TField* {
                return column.GridColumn ? column.GridColumn->GetField() : nullptr;
            };
        WriteGridChartData(gridField, *table, true, tunes, 1, allColumns, true, functions);
    } else {
        functions.Close();
    }
    // The page text is the chart's name: the module finds its data by it.
    return DoWebWork(bridge, caption, chartName, mode, result, &wait, nullptr);
}

int ShowTableFormChart(Quarnel& bridge, TXDBGrid* grid, TXTable* table, TTfInfo* info, const QString& chartName,
                       int mode, QString* result, const QString& tunes, const QString& columns)
{
    return StartGridChart(bridge, grid, table, info ? info->Caption : QString(), chartName, mode, result, tunes,
                          columns);
}

int ShowChartOptions(Quarnel& bridge, TChartOptionsData& chart)
{
    TWaitBox wait(QStringLiteral("Открытие графика"));
    if (chart.Functions.Close)
        chart.Functions.Close();
    // The window keeps a plain pointer to chart, so when mode bit 0 is clear chart must outlive
    // the window.
    return DoWebWork(bridge, chart.Caption, chart.ChartName, chart.Mode, nullptr, &wait, &chart);
}
