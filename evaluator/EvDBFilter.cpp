/*
 * Tests data set records against a formula and gives the verdict to the data set as its record
 * filter. Install runs FilterRecord once directly, then registers a handler that runs it whenever
 * the data set tests a record. A TLocal_FilterState made before Install and destroyed after the
 * walk brings the earlier filter back.
 */
#include "evaluator/EvDBFilter.h"

#include "evaluator/EvError.h"
#include "evaluator/Evaluate.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"

namespace {
const QString kFilterError = QStringLiteral("Ошибка в условии фильтра функции сбора: ");
}  // namespace

TEvDBFilter::TEvDBFilter(TEvaluate* evaluator, const QString& condition)
    : m_evaluator(evaluator), m_condition(condition)
{
}

TEvDBFilter::~TEvDBFilter() = default;

void TEvDBFilter::FilterRecord(TDataSet*, bool& accept)
{
    try {
        m_evaluator->Calculate(m_condition);
    } catch (const EEvExcept& e) {
        throw Exception(kFilterError + e.Message());
    } catch (const TEvError& e) {
        throw Exception(kFilterError + e.GetMessage());
    }
    const Number_Value& result = m_evaluator->GetResult();
    if (result.GetType() != evLogical)
        throw Exception(QStringLiteral("Условие фильтра в функции сбора имеет не логический тип"));
    accept = result.AsBool();
}

void TEvDBFilter::Install(TDataSet* dataSet)
{
    bool accept = true;
    // Runs before the handler is registered, so a faulty condition raises while the data set's
    // filter state is still untouched.
    FilterRecord(dataSet, accept);
    // The handler captures this, so the filter object must live as long as the handler stays
    // registered.
    dataSet->SetFilterHandler([this](TDataSet* tested) {
        bool kept = true;
        FilterRecord(tested, kept);
        return kept;
    });
    dataSet->SetFiltered(true);
}

struct TLocal_FilterState::TSaved {
    bool Filtered;
    TDataSet::TFilterRecordEvent Handler;
};

TLocal_FilterState::TLocal_FilterState(TDataSet* dataSet)
    : m_dataSet(dataSet), m_saved(new TSaved{dataSet->Filtered(), dataSet->FilterHandler()})
{
}

TLocal_FilterState::~TLocal_FilterState()
{
    // Each step on its own: a step that fails on the rows still leaves its
    // part of the state back. Off first, so that no row meets our handler.
    const auto quietly = [](auto step) {
        try {
            step();
        } catch (...) {
        }
    };
    quietly([this] { m_dataSet->SetFiltered(false); });
    quietly([this] { m_dataSet->SetFilterHandler(m_saved->Handler); });
    // Comes last so that a filter that was on before resumes with its own handler already in
    // place.
    quietly([this] { m_dataSet->SetFiltered(m_saved->Filtered); });
    delete m_saved;
}
