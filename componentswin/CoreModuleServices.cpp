#include "componentswin/CoreModuleServices.h"
#include "componentswin/ProcedureCharts.h"

#include "commonwin/About.h"
#include "components/Quarnel.h"
#include "componentswin/GridCharts.h"
#include "procedures/FileService.h"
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

// The procedures' record files go to the host's callbacks.
class TRecordFiles : public IProcedureFileService {
public:
    void AddFile(TXTable& table, const QString& first, const QString& tfAlias, const QString& second,
                 int flag) override
    {
        TheQuarnel().HostAddFile(&table, first, tfAlias, second, flag);
    }
    QString GetFile(const QString& first, const QString& second) override
    {
        return TheQuarnel().HostGetFile(first, second);
    }
    void GetFilesList(TXTable& table, QStringList& list, const QString& tfAlias) override
    {
        TheQuarnel().HostGetFilesList(&table, list, tfAlias);
    }
};

TCoreModuleTexts g_texts;
TTableFormCharts g_charts;
TRecordFiles g_files;

}  // namespace

void RegisterCoreModuleServices()
{
    TService<ICoreModuleTexts>::Register(&g_texts);
    TService<ITableFormCharts>::Register(&g_charts);
    TService<IProcedureFileService>::Register(&g_files);
    RegisterProcedureCharts();
}

void ReleaseCoreModuleServices()
{
    TService<ICoreModuleTexts>::Unregister(&g_texts);
    TService<ITableFormCharts>::Unregister(&g_charts);
    TService<IProcedureFileService>::Unregister(&g_files);
    ReleaseProcedureCharts();
}
