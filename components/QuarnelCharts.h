#pragma once
// Chart data: the web page of the external core module reads its data from
// a file the program fills call by call through the module.
#include "components/QuarnelAbi.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class Quarnel;
class TDataSet;
class TField;
class TTfColumn;
class TXTable;

// Open, close and add cell are required (next line as well: a writer
// without it would lose every line break); next object is optional.
struct TChartDataFunctions {
    QuarnelJsDataFileOpenFn Open = nullptr;
    QuarnelJsDataFileCloseFn Close = nullptr;
    QuarnelJsDataFileNextLineFn NextLine = nullptr;
    QuarnelJsDataFileAddCellFn AddCell = nullptr;
    QuarnelJsDataFileNextObjectFn NextObject = nullptr;

    bool Complete() const { return Open && Close && AddCell && NextLine; }
    void Cell(const QString& text) const;
    // Nothing without next object.
    void Object(const QString& name) const;
};

// Looks the five functions up in the loaded module.
TChartDataFunctions LookupChartDataFunctions(Quarnel& bridge);

// The web-view kind, "kfg_WebviewType" (0 when it yields nothing).
int WebviewKind();

// The field a shown grid column draws from, or null; none without a grid.
using TGridColumnField = std::function<TField*(const TTfColumn&)>;

// The chart data of a table form's data set: header, type and data lines,
// then "tunes" when asked and the column names by the column mode (0 none,
// 1 as the object "columns", 2 the cells alone).
void WriteGridChartData(const TGridColumnField& gridField, TXTable& table, bool writeTunes, const QString& tunes,
                        int columnMode, bool allColumns, bool closeAtEnd, const TChartDataFunctions& functions);
// The chart data of any data set: every field, all typed "STRING".
void WriteDataSetChartData(TDataSet& dataSet, const TChartDataFunctions& functions);
// True when the columns text (";"-separated) holds "ALL_COLS" before any
// empty token.
bool ChartAllColumnsAsked(const QString& columns);

// The chart object of the procedure language as the bridge and the web page
// use it.
struct TChartOptionsData {
    void* Module = nullptr;
    QString ChartName = QStringLiteral("bp_charts");
    int Mode = 0;
    QString Caption;
    bool AllColumns = false;
    TChartDataFunctions Functions;
    // What the page sends back: tables by name, each rows of cells.
    struct TResultTable {
        QString Name;
        std::vector<QStringList> Rows;
    };
    std::vector<TResultTable> Results;
    // The object's own handler, and handlers registered by name; run by
    // the page's commands 5 and 6 only.
    std::function<void()> Handler;
    std::vector<std::pair<QString, std::function<void()>>> NamedHandlers;
    // A chart object of its own (a procedure's) that takes every command.
    std::function<void(int, const QString&)> Forward;

    // The page's commands 1 to 6; any other does nothing.
    void RunCommand(int command, const QString& text);
};

// Loads the module and opens the object's data file: 0, or -1 when a
// required function is missing.
int InitChartOptionsData(Quarnel& bridge, TChartOptionsData& chart);
