/*
 * Runs the formula on the current record and lets its logical result decide whether the record
 * passes; evaluator errors are rethrown as table errors that quote the formula.
 */
#include "evaluator/ExprFilter.h"

#include "dataset/XTableError.h"
#include "evaluator/Evaluate.h"

TExprFilter::TExprFilter(TEvaluate* evaluator) : Evaluator(evaluator) {}

TExprFilter::~TExprFilter() = default;

void TExprFilter::FilterRecord(TDataSet*, bool& accept)
{
    if (!Evaluator)
        return;
    try {
        Evaluator->CalculateSelf();
    } catch (const EEvExcept& e) {
        throw EXTableError(TableName, QStringLiteral("Ошибка вычисления формулы:\n'%1'\n%2")
                                          .arg(Evaluator->GetText(), e.Message()));
    }
    const Number_Value& result = Evaluator->GetResult();
    // The held type is tested before AsBool, so a numeric or text result raises instead of being
    // read as a logical.
    if (result.Holder().GetType() != vtLogical)
        throw EXTableError(TableName, QStringLiteral("Неправильное описание таблицы или табличной формы!\n"
                                                     "Неверный тип выражения:\n'%1'")
                                          .arg(Evaluator->GetText()));
    accept = result.AsBool();
}
