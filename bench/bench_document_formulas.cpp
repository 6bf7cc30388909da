// Document formulas written as text for 100,000 records: five items (a
// number with two decimals and thousands, a date in words, a text with a
// capital, a labelled value, a value added to a total) against the same
// formulas evaluated by the evaluator alone. Each item keeps its own
// evaluator, as a document's markers do.
#include "BenchOfficeTemplates.h"
#include "common/ConfigAccess.h"
#include "common/NumUtils.h"
#include "common/SysUtils.h"
#include "evaluator/Evaluate.h"
#include "printforms/PrtItem.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace {

constexpr int Records = 100000;

using TServices = TOfficeBenchServices;

// The record's values, changed between records.
class TRecord : public TEvIdsBF {
public:
    // Registers identifiers whose callbacks read the members at evaluation time, so a new record
    // needs only new member values. The callbacks capture this, so the object must stay at its
    // address.
    TRecord() : TEvIdsBF(QStringLiteral("record"), QString())
    {
        // Takes a pointer to member, so one callback body serves both Sum and Qty.
        auto number = [this](const char* name, double TRecord::*member) {
            AddId(new TEvIdMem(QString::fromUtf8(name), QString(), evNumber,
                               [this, member](Calc_Value& r, TEvCallArgs&) -> Calc_Value& {
                                   r.SetFloat(this->*member);
                                   return r;
                               },
                               QString()));
        };
        number("SUMMA", &TRecord::Sum);
        number("QTY", &TRecord::Qty);
        AddId(new TEvIdMem(QStringLiteral("DT"), QString(), evDate,
                           [this](Calc_Value& r, TEvCallArgs&) -> Calc_Value& {
                               // Day moves the date by whole days from the fixed day number 45000.
                               r.SetDate(TNullDate(TDateTime(45000.0 + Day)));
                               return r;
                           },
                           QString()));
        AddId(new TEvIdMem(QStringLiteral("NAME"), QString(), evText,
                           [this](Calc_Value& r, TEvCallArgs&) -> Calc_Value& {
                               r.SetString(Name);
                               return r;
                           },
                           QString()));
    }
    double Sum = 0;
    double Qty = 0;
    int Day = 0;
    QString Name;
};

struct TBenchItem {
    const char* Formula;
    const char* Label;
    const char* Options;
};
// The order matters: BM_EvaluateFormulaText passes the running total to index 4, and pairs each
// item with the evaluator at the same index.
constexpr std::array<TBenchItem, 5> Items = {{
    {"SUMMA * QTY", "", "2;,"},
    {"DT", "", "R"},
    {"NAME", "", "U"},
    {"SUMMA + 1", "S1", ""},
    {"QTY", "", "2"},
}};

// Holds what both benchmarks share: one record, one label scope and an evaluator for each item.
// Everything is built before the timed loops start.
struct TDocument {
    TDocument()
    {
        // The function scopes are created before the evaluators and destroyed after them.
        CreateBaseFunctionScopes();
        CreateUserFunctionList();
        // Fixed separators keep the formatted text, and so its length, independent of the
        // machine's locale.
        FormatSettings().DecimalSeparator = u'.';
        FormatSettings().ThousandSeparator = u',';
        Record = new TRecord;
        Labels = new TEvIdsBF(QStringLiteral("labels"), QString());
        for (const TBenchItem& item : Items) {
            auto ev = std::make_unique<TEvaluate>(QString::fromUtf8(item.Formula), TEvaluate::efKeepProgram, false);
            // Record and Labels are shared by the five evaluators and stay the document's own; the
            // destructor deletes each once.
            ev->AddIds(Record, true, false);
            ev->AddIds(Labels, true, false);
            Evaluators.push_back(std::move(ev));
        }
    }
    ~TDocument()
    {
        // The evaluators go first because they refer to both scopes, and the function lists go
        // last, in reverse order of creation.
        Evaluators.clear();
        delete Record;
        delete Labels;
        DestroyUserFunctionList();
        DestroyBaseFunctionScopes();
    }
    // Changes the values at different periods, so their combinations vary. Record 1001 gets Sum
    // 1.25, Qty 0, Day 271 and the odd-numbered name.
    void Next(int i)
    {
        Record->Sum = (i % 1000) * 1.25;
        Record->Qty = i % 7;
        Record->Day = i % 365;
        Record->Name = (i & 1) ? QStringLiteral("товар") : QStringLiteral("услуга");
    }

    // Declared first, so it exists before the constructor body runs and is destroyed after the
    // destructor body.
    TServices Services;
    TRecord* Record;
    TEvIdsBF* Labels;
    std::vector<std::unique_ptr<TEvaluate>> Evaluators;
};

void BM_EvaluatorAlone(benchmark::State& state)
{
    TDocument doc;
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < Records; ++i) {
            doc.Next(i);
            for (auto& ev : doc.Evaluators) {
                // Setting the same text again is part of the measured work: each record pays for
                // SetText on an unchanged formula, then for the calculation.
                ev->SetText(ev->GetText());
                ev->CalculateSelf();
                // Gives the loop a result that is used, so the evaluation cannot be dropped as
                // dead code.
                sum += ev->GetResult().GetType();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_EvaluatorAlone)->Unit(benchmark::kMillisecond);

void BM_EvaluateFormulaText(benchmark::State& state)
{
    TDocument doc;
    // The items are built once, outside the timing; the loop measures just evaluation and
    // formatting.
    std::vector<TPrtItem> items;
    for (const TBenchItem& item : Items)
        items.emplace_back(QString::fromUtf8(item.Formula), QString::fromUtf8(item.Label),
                           QString::fromUtf8(item.Options), QString());
    for (auto _ : state) {
        // Starts afresh in each iteration, so the total covers one pass over the records.
        int64_t total = 0;
        qsizetype length = 0;
        for (int i = 0; i < Records; ++i) {
            doc.Next(i);
            for (size_t k = 0; k < items.size(); ++k) {
                bool ok = false;
                // Labels goes in separately as well, for the item that carries the label S1. Items
                // other than the last get a null total and add to nothing.
                length += EvaluateFormulaText(*doc.Evaluators[k], doc.Labels, items[k], ok, nullptr,
                                              k == 4 ? &total : nullptr)
                              .size();
                if (!ok) {
                    state.SkipWithError("formula failed");
                    return;
                }
            }
        }
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(total);
    }
    // Counts records, not formulas: one processed item here stands for five evaluations.
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_EvaluateFormulaText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
