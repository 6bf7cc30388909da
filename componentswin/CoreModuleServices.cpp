/*
 * Lends the object behind TheQuarnel() to the rest of the program through service interfaces for
 * version texts, charts and record files. The adapters hold no state and ask TheQuarnel() again on
 * each call, so they can be registered before anything has been done with the module.
 * RegisterCoreModuleServices and ReleaseCoreModuleServices are a pair working on the same static
 * instances; the procedure charts join through a pair of functions of their own.
 */
#include "componentswin/CoreModuleServices.h"
#include "componentswin/ProcedureCharts.h"

#include "commonwin/About.h"
#include "components/Quarnel.h"
#include "componentswin/GridCharts.h"
#include "controls/XDBGrid.h"
#include "procedures/BPUsedObject.h"
#include "procedures/FileService.h"
#include "tables/XTable.h"
#include "tableformswin/TfCharts.h"

namespace {

class TCoreModuleTexts : public ICoreModuleTexts {
public:
    QString CoreModuleVersion() override { return TheQuarnel().GetVersionText(); }
    QString CoreServersText() override { return TheQuarnel().GetServersVersionText(); }
};

class TTableFormCharts : public ITableFormCharts {
public:
    // The module's presence is tested first, so CheckIEVersion runs only when there is a module.
    bool ChartsOffered() override { return TheQuarnel().IsModulePresent() && TheQuarnel().CheckIEVersion(); }
    int ShowTableFormChart(TXDBGrid* grid, TXTable* dataSet, TTfInfo* info, const QString& chartName, int mode,
                           QString* result, const QString& tunes, const QString& columns) override
    {
        // The leading :: is needed: inside the class the plain name finds this method, which does
        // not take the bridge as an argument.
        return ::ShowTableFormChart(TheQuarnel(), grid, dataSet, info, chartName, mode, result, tunes, columns);
    }
};

// "ShowChart" of the procedures' data-set objects: the table form's chart on
// the module's page; t1 is the caption, t2 the tunes and t3 the columns.
class TWebCharts : public IWebChart {
public:
    int ShowWebChart(QObject* grid, TDataSet* dataSet, const QString& t1, const QString& chartName, int n,
                     QString& output, const QString& t2, const QString& t3) override
    {
        // Both casts give null for an object of another class, so StartGridChart can receive a
        // null grid or data set.
        return StartGridChart(TheQuarnel(), dynamic_cast<TXDBGrid*>(grid), dynamic_cast<TXTable*>(dataSet), t1,
                              chartName, n, &output, t2, t3);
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

// The registry is given the addresses of these objects, hence static storage rather than locals.
TCoreModuleTexts g_texts;
TTableFormCharts g_charts;
TWebCharts g_webCharts;
TRecordFiles g_files;

}  // namespace

void RegisterCoreModuleServices()
{
    TService<ICoreModuleTexts>::Register(&g_texts);
    TService<ITableFormCharts>::Register(&g_charts);
    TService<IWebChart>::Register(&g_webCharts);
    TService<IProcedureFileService>::Register(&g_files);
    RegisterProcedureCharts();
}

void ReleaseCoreModuleServices()
{
    // Unregistering names the same instance that was registered, so a service added above needs
    // its line here too.
    TService<ICoreModuleTexts>::Unregister(&g_texts);
    TService<ITableFormCharts>::Unregister(&g_charts);
    TService<IWebChart>::Unregister(&g_webCharts);
    TService<IProcedureFileService>::Unregister(&g_files);
    ReleaseProcedureCharts();
}
