#pragma once
// The column totals of a table data set: every selected record fed to one
// evaluator per total, either by a query of its own over the same table
// with the data set's server conditions or by a loop over its own records.
#include "common/Service.h"
#include "dataset/XTotals.h"
#include "filters/CondGroup.h"

#include <functional>
#include <memory>

class ITotalsEvaluation;
class TDataSet;
class TXTable;

// The name of the user's server filter, which the totals leave out.
inline const QString ServUserFilterName = QStringLiteral("ServUserFilter");

class TXTableTotals : public TXTotals {
public:
    explicit TXTableTotals(TXTable* dataSet) : DataSet(dataSet) {}

    TXTable* DataSet;
    // "Другой": the totals' own filter.
    TCondGroup OwnFilter{QStringLiteral("Фильтр для подсчета итогов")};
    // Called after every record added.
    std::function<void(TXTotals*)> OnProgress;

    // The group of the filter kind: the data set's "Фильтр" for kind 1, the
    // own filter for kind 2, else none.
    TCondGroup* GetModeFilter();
    // All totals for the current filter kind; errors are shown, not raised.
    void Calculate();
    void CalcBySql();
    void CalcByLoop();

private:
    std::unique_ptr<ITotalsEvaluation> CreateEvaluators(TDataSet& source);
    void AccumulateRecord(ITotalsEvaluation& evaluators);
    // One record added: counted, reported, the window kept alive.
    void RecordAdded();
    qint64 m_lastYield = 0;
};

// The quick totals window "Быстрый подсчет итогов" over a data set, with
// the show-status and live-redraw switches; lent by the table-form windows.
class IQuickTotalsWindow : public IHook<void, TXTable&, bool, bool> {
public:
    static QString ServiceName() { return QStringLiteral("Быстрый подсчет итогов"); }
};

// The condition dialog over a group: the settings store name, the settings
// path, the data set and the two switches of the dialog (no text operators,
// the filter dialog); whether it was confirmed. The table data set lends it.
class ICondGroupEdit : public IHook<bool, TCondGroup&, const QString&, const QString&, TDataSet*, bool, bool> {
public:
    static QString ServiceName() { return QStringLiteral("Окно условий отбора"); }
    static constexpr bool Optional = true;
};
