#include "componentswin/CoreModuleServices.h"

#include "commonwin/About.h"
#include "components/Quarnel.h"
#include "componentswin/GridCharts.h"
#include "tableformswin/TfCharts.h"

namespace {

class TCoreModuleTexts : public ICoreModuleTexts {
public:
    QString CoreModuleVersion() override { return TheQuarnel().GetVersionText(); }
    QString CoreServersText() override { return TheQuarnel().GetServersVersionText(); }
};

class TTableFormCharts : public ITableFormCharts {
public:
    bool ChartsOffered() override { return TheQuarnel().IsModulePresent() && TheQuarnel().CheckIEVersion(); }
    int ShowTableFormChart(TXDBGrid* grid, TXTable* dataSet, TTfInfo* info, const QString& chartName, int mode,
                           QString* result, const QString& tunes, const QString& columns) override
    {
        return ::ShowTableFormChart(TheQuarnel(), grid, dataSet, info, chartName, mode, result, tunes, columns);
    }
};

TCoreModuleTexts g_texts;
TTableFormCharts g_charts;

}  // namespace

void RegisterCoreModuleServices()
{
    TService<ICoreModuleTexts>::Register(&g_texts);
    TService<ITableFormCharts>::Register(&g_charts);
}

void ReleaseCoreModuleServices()
{
    TService<ICoreModuleTexts>::Unregister(&g_texts);
    TService<ITableFormCharts>::Unregister(&g_charts);
}
