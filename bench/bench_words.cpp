// Amounts in words and a kept formula of built-in functions, each over
// 100,000 records, as a print form or a data set runs them.
#include "database/ConfigParams.h"
#include "documents/CurrencyName.h"
#include "evaluator/AmountInWords.h"
#include "evaluator/Evaluate.h"
#include "common/NumUtils.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Records = 100000;

// Answers the rounding question with a constant, so the formulas run without any stored setting
// being looked up here.
class TNoRounding : public IRoundingSwitch {
public:
    bool UseRoundN() override { return false; }
};

// The program-wide objects the formulas stand on.
struct TGlobals {
    TNoRounding rounding;
    // Declared after rounding because it holds a pointer to it: members are destroyed in reverse
    // order, so the scope ends while the object still exists.
    TServiceScope<IRoundingSwitch> roundingScope{&rounding};
    TGlobals()
    {
        CreateBaseFunctionScopes();
        CreateUserFunctionList();
        RegisterWordFunctions();
        RegisterConfigParams();
        RegisterDocumentServices();
    }
    // Tears down in the opposite order to the constructor, and before the rounding members go,
    // since a destructor body runs ahead of member destruction.
    ~TGlobals()
    {
        ReleaseDocumentServices();
        ReleaseConfigParams();
        DestroyUserFunctionList();
        DestroyBaseFunctionScopes();
    }
};

// The two identifiers capture this and read Amount and Name when they are evaluated, so a formula
// prepared once sees the values of the current record. The object must stay at its address while
// the evaluator uses it.
class TRecordScope : public TEvIdsBF {
public:
    TRecordScope() : TEvIdsBF(QStringLiteral("record"), QStringLiteral("Запись"))
    {
        AddId(new TEvIdMem(QStringLiteral("amount"), QString(), evNumber,
                           [this](Calc_Value& r, TEvCallArgs&) -> Calc_Value& {
                               r.SetFloat(Amount);
                               return r;
                           },
                           QString()));
        AddId(new TEvIdMem(QStringLiteral("name"), QString(), evText,
                           [this](Calc_Value& r, TEvCallArgs&) -> Calc_Value& {
                               r.SetString(Name);
                               return r;
                           },
                           QString()));
    }
    double Amount = 0;
    QString Name;
};

// A kept formula run once per record, the record's values set by fill.
void RunOverRecords(benchmark::State& state, const QString& formula, void (*fill)(TRecordScope&, int))
{
    // Must come before the evaluator, so that it is destroyed after it and the function lists
    // outlast the formula that uses them.
    TGlobals globals;
    TEvaluate evaluator(formula, TEvaluate::efKeepProgram, false);
    auto* scope = new TRecordScope;
    evaluator.AddIds(scope, true, true);
    for (auto _ : state) {
        // Adding up the text lengths forces each result to be turned into text and gives the
        // optimiser barrier a value that depends on all of them.
        qsizetype length = 0;
        for (int i = 0; i < Records; ++i) {
            fill(*scope, i);
            if (evaluator.EvaluateSelf().Code != 0) {
                state.SkipWithError("evaluation failed");
                break;
            }
            length += evaluator.GetResult().AsString().size();
        }
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * Records);
}

void BM_SumPropis(benchmark::State& state)
{
    // Amounts grow with the record number, from 0 through 274.62 for record 2 to 13,730,862.69 for
    // the last, so the wording varies in length.
    RunOverRecords(state, QStringLiteral("SUM_PROPIS(amount)"),
                   [](TRecordScope& record, int i) { record.Amount = i * 137.31; });
}
BENCHMARK(BM_SumPropis)->Unit(benchmark::kMillisecond);

// The records' names, made once, as a data set's rows hold them.
const QStringList& RecordNames()
{
    static const QStringList names = [] {
        QStringList list;
        list.reserve(Records);
        // Each name has two blanks in front and one behind, which gives alltrim in the formula
        // something to remove.
        for (int i = 0; i < Records; ++i)
            list.append(QStringLiteral("  запись %1 ").arg(i));
        return list;
    }();
    return names;
}

void BM_KeptFormulaOfBuiltins(benchmark::State& state)
{
    // Builds the list before timing starts; otherwise the first record of the first pass would pay
    // for all 100,000 names.
    RecordNames();
    RunOverRecords(
        state,
        QStringLiteral("upper(left(alltrim(name), 5)) + str(round(amount, 2), 12, 2) + padl(substr(name, 2), 8)"),
        [](TRecordScope& record, int i) {
            record.Amount = i * 1.005;
            // QString shares its data on assignment, so setting the name does not copy the text.
            record.Name = RecordNames()[i];
        });
}
BENCHMARK(BM_KeptFormulaOfBuiltins)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
