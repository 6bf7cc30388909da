#pragma once
// The procedure class "ChartOptions": chart data written through the core
// module's data-file functions, the chart window opened, and the tables the
// chart page sends back kept for the procedure to read.
#include "common/Service.h"
#include "procedures/BPObject.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TDataSet;
class TXTable;

// One chart's data file and window, made by the core module's lender when
// the chart object is initialised.
class IChartSession {
public:
    virtual ~IChartSession() = default;
    virtual void NextLine() = 0;
    virtual void AddCell(const QString& text) = 0;
    virtual void NextObject(const QString& name) = 0;
    // Field names, "STRING" for each, and every record; the set ends after its last.
    virtual void WriteDataSet(TDataSet& dataSet) = 0;
    // The table form's columns as its grid shows them (none: its description's).
    virtual void WriteTableForm(TXTable& table, bool hasGrid, bool allColumns) = 0;
    // Closes the data file and opens the chart window (modal with bit 0 of
    // the mode). The page's messages reach sink only while the session lives.
    virtual void ShowChart(const QString& caption, const QString& page, int mode,
                           std::function<void(int, const QString&)> sink) = 0;
};

class IChartModule {
public:
    static QString ServiceName() { return QStringLiteral("Графики ядра системы"); }
    virtual ~IChartModule() = default;
    // Loads the module (its own error when it does not load) and opens the
    // data file with the web-view kind; none when "JsDataFileOpen",
    // "JsDataFileClose" or "JsDataFileAddCell" is missing.
    virtual std::unique_ptr<IChartSession> Open() = 0;
};

class BP_ChartOptions : public TClsObject {
public:
    BP_ChartOptions();
    ~BP_ChartOptions() override;

    struct TResultTable {
        QString Name;
        std::vector<QStringList> Rows;
    };
    std::vector<TResultTable> Results;
    std::vector<std::pair<QString, std::function<void()>>> Handlers;
    std::unique_ptr<IChartSession> Session;
    QString ChartName = QStringLiteral("bp_charts");
    int Mode = 0;
    QString Caption;
    bool AllColumns = false;
    QString HandlerText;

    bool Initialised() const { return Session != nullptr; }
    void ResultClear() { Results.clear(); }
    int AddResultTable(const QString& name);
    int AddResultRow();
    void AddResultCell(const QString& text);
    void RunHandler();
    // A named handler; owned from then on.
    void AddHandler(const QString& name, std::function<void()> handler);
    // The chart page's message: codes 1 to 6, anything else nothing.
    void PageMessage(int code, const QString& text);
};

// The target as a chart object: initialised when asked, else it must be.
BP_ChartOptions& CheckChartOptions(TClsObject* target, bool initialise);
// "DataAddTable": the named object, then the "SQL" object's data set.
class TValueList;
void ChartDataAddTable(BP_ChartOptions& chart, TValueList& args);

void RegisterChartOptionsClass();
