// An OpenOffice template with a 2,000-row table of five formula columns and
// a footer total, generated end to end (copy, unpack, formulas, rewrite,
// pack) from a stored query on Firebird, against the same 10,000
// evaluations through EvaluateFormulaText alone.
#include "BenchMain.h"
#include "BenchOfficeDocuments.h"

#include "evaluator/EvId.h"
#include "evaluator/EvIds.h"
#include "evaluator/Evaluate.h"
#include "printforms/PrtItem.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Both benchmarks use this row count and report Rows times the number of formulas as items
// processed, 2,000 * 5 = 10,000 a pass, so their rates can be compared directly.
constexpr int Rows = 2000;
constexpr auto& Formulas = OfficeBenchFormulas;

// The base is built first and supplies FilePath. Template is then initialized, although it is
// declared below the constructor, and the body can write the document to it.
struct TBench : TOfficeBenchDb {
    TBench() : TOfficeBenchDb(Rows, QStringLiteral("oo.fdb")) { WriteOfficeBenchOdt(Template, 0); }
    QString Template = FilePath(QStringLiteral("t.odt"));
};

TBench& Bench()
{
    static TBench bench;
    return bench;
}

void BM_EvaluateFormulaText10k(benchmark::State& state)
{
    // Called for its side effect: the database is set up before the scope is made and the timing
    // starts.
    Bench();
    TOfficeBenchScope scope;
    TEvaluate& ev = scope.ev;
    std::vector<TPrtItem> items;
    for (const char* f : Formulas)
        items.emplace_back(QString::fromUtf8(f), QString(), QStringLiteral("2"), QString());
    for (auto _ : state) {
        int64_t total = 0;
        for (int i = 0; i < Rows; ++i) {
            // The names belong to one row at a time: they are added before its formulas are
            // evaluated and removed before the next row adds the same names. Row 105 gives A = 5,
            // B = 0 and C = 315.
            auto* row = new TEvIdsBF(QStringLiteral("row"), QString());
            row->Add(new TEvIdConst("A", "", double(i % 100), QString()));
            row->Add(new TEvIdConst("B", "", double(i % 7), QString()));
            row->Add(new TEvIdConst("C", "", double(i * 3), QString()));
            row->Add(new TEvIdConst("NAME", "", QStringLiteral("товар %1").arg(i), QString()));
            ev.AddIds(row, true, true);
            for (const TPrtItem& item : items) {
                bool ok = true;
                benchmark::DoNotOptimize(EvaluateFormulaText(ev, scope.doc, item, ok, nullptr, &total).size());
            }
            ev.RemoveIds(row, true);
        }
    }
    state.SetItemsProcessed(state.iterations() * Rows * int64_t(Formulas.size()));
}
BENCHMARK(BM_EvaluateFormulaText10k)->Unit(benchmark::kMillisecond);

void BM_GenerateDocument(benchmark::State& state)
{
    GenerateOfficeBenchOdt(state, Bench().Template);
    state.SetItemsProcessed(state.iterations() * Rows * int64_t(Formulas.size()));
}
BENCHMARK(BM_GenerateDocument)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
