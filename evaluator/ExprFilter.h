#pragma once
// A formula as the record filter of a data set: the query lookup keeps one
// while it filters its data set by the formula of its settings. The
// formula's result must be logical.
#include <QString>

#include <memory>

class TDataSet;
class TEvaluate;

class TExprFilter {
public:
    // The evaluator (null allowed) is owned; its own text is the formula.
    explicit TExprFilter(TEvaluate* evaluator);
    virtual ~TExprFilter();
    TExprFilter(const TExprFilter&) = delete;
    TExprFilter& operator=(const TExprFilter&) = delete;

    std::unique_ptr<TEvaluate> Evaluator;
    QString TableName; // heads the error messages

    // The record-filter handler: accept is left as it was when the formula
    // fails or gives no logical value (EXTableError).
    void FilterRecord(TDataSet* dataSet, bool& accept);
};
