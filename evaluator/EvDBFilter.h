#pragma once
// A formula as the record filter of a data set that a gathering function or
// a summing query function walks: the condition is computed on the record
// under test and must be logical.
#include <QString>

class TDataSet;
class TEvaluate;

class TEvDBFilter {
public:
    // The evaluator is used, not owned; its scopes already read the
    // filtered data set.
    TEvDBFilter(TEvaluate* evaluator, const QString& condition);
    virtual ~TEvDBFilter();
    TEvDBFilter(const TEvDBFilter&) = delete;
    TEvDBFilter& operator=(const TEvDBFilter&) = delete;

    // Sets accept to the condition's value on the current record; a failure
    // or a result that is not logical raises and leaves accept alone.
    void FilterRecord(TDataSet* dataSet, bool& accept);

    // Tests the current record once (raising on a faulty condition), then
    // makes the filter the data set's record filter and switches it on.
    void Install(TDataSet* dataSet);

    const QString& Condition() const { return m_condition; }

private:
    TEvaluate* m_evaluator;
    QString m_condition;
};

// The filter a gathering run makes.
class TSbor_Ob : public TEvDBFilter {
public:
    using TEvDBFilter::TEvDBFilter;
};

// Keeps a data set's record-filter state (Filtered and the handler) and puts
// it back on every exit of the scope.
class TLocal_FilterState {
public:
    explicit TLocal_FilterState(TDataSet* dataSet);
    ~TLocal_FilterState();
    TLocal_FilterState(const TLocal_FilterState&) = delete;
    TLocal_FilterState& operator=(const TLocal_FilterState&) = delete;

private:
    struct TSaved;
    TDataSet* m_dataSet;
    TSaved* m_saved;
};
