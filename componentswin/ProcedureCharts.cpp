/*
 * Offers charts to procedures as a registered service that hands out sessions. A session writes
 * its cells, objects and data sets through the core module's functions, then closes the data and
 * shows the page. The session owns the chart data and the window links to it weakly, so page
 * commands reach the sink while the session lives.
 */
#include "componentswin/ProcedureCharts.h"

#include "common/WaitBox.h"
#include "components/Quarnel.h"
#include "components/QuarnelCharts.h"
#include "componentswin/WebForm.h"
#include "controls/GridColumns.h"
#include "controls/XDBGrid.h"
#include "procedures/BPChartOptions.h"
#include "tableforms/TfInfo.h"
#include "tables/XTable.h"

#include <memory>

namespace {

class TChartSession : public IChartSession {
public:
    explicit TChartSession(std::shared_ptr<TChartOptionsData> data) : m_data(std::move(data)) {}
    void NextLine() override
    {
        if (m_data->Functions.NextLine)
            m_data->Functions.NextLine();
    }
    void AddCell(const QString& text) override { m_data->Functions.Cell(text); }
    void NextObject(const QString& name) override { m_data->Functions.Object(name); }
    void WriteDataSet(TDataSet& dataSet) override { WriteDataSetChartData(dataSet, m_data->Functions); }
    void WriteTableForm(TXTable& table, bool hasGrid, bool allColumns) override
    {
        TGridColumnField gridField;
        if (hasGrid)
            gridField = [](const TTfColumn& column) -> TField* {
                return column.GridColumn ? column.GridColumn->GetField() : nullptr;
            };
        WriteGridChartData(gridField, table, false, QString(), 0, allColumns, false, m_data->Functions);
    }
    void ShowChart(const QString& caption, const QString& page, int mode,
                   std::function<void(int, const QString&)> sink) override
    {
        // Set before the window opens: a modal page can send commands while DoWebWork is still
        // running.
        m_data->Forward = std::move(sink);
        TWaitBox wait(QStringLiteral("Открытие графика"));
        if (m_data->Functions.Close)
            m_data->Functions.Close();
        // The plain chart pointer stays null and m_data goes as the weak link, so a window that
        // outlasts the session never touches freed data.
        DoWebWork(TheQuarnel(), caption, page, mode, nullptr, &wait, nullptr, m_data);
    }

private:
    // Shared with no one: the window holds a weak link that dies with us.
    std::shared_ptr<TChartOptionsData> m_data;
};

class TChartModule : public IChartModule {
public:
    std::unique_ptr<IChartSession> Open() override
    {
        auto data = std::make_shared<TChartOptionsData>();
        // A non-zero result means no session: the caller gets null and must test for it.
        if (InitChartOptionsData(TheQuarnel(), *data) != 0)
            return nullptr;
        return std::make_unique<TChartSession>(std::move(data));
    }
};

TChartModule g_chartModule;

}  // namespace

void RegisterProcedureCharts()
{
    TService<IChartModule>::Register(&g_chartModule);
}

void ReleaseProcedureCharts()
{
    TService<IChartModule>::Unregister(&g_chartModule);
}
