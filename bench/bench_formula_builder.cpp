// The formula builder over five scopes of 2,000 identifiers: opening it
// (tree filled and sorted), a search through every node, and the silent
// check of a 200-character formula.
#include "evaluator/ExprBuilder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Times the formula builder's model with no window, over an evaluator filled with generated
// identifiers. TBuilderBench creates the function lists, adds the scopes to its evaluator and
// takes it all down again. Each benchmark makes its own bench before the timed loop, so that fill
// is not measured. Opening constructs a new model every round, while search and check repeat calls
// on one model.
constexpr int Scopes = 5;
constexpr int PerScope = 2000;

struct TBuilderBench {
    TBuilderBench()
    {
        CreateBaseFunctionScopes();
        CreateUserFunctionList();
        for (int s = 0; s < Scopes; ++s) {
            auto* scope = new TEvIdsBF(QStringLiteral("s%1").arg(s), QString());
            // The group captions repeat every 37 identifiers, so each caption is shared by 54 or
            // 55 of a scope's 2,000.
            for (int i = 0; i < PerScope; ++i)
                scope->AddId(new TEvIdMem(QStringLiteral("v%1_%2").arg(s).arg(i), QStringLiteral("п%1_%2").arg(s).arg(i),
                                          evNumber, TEvCallback(),
                                          QStringLiteral("значение %1 группы %2\nподробно").arg(i).arg(i % 37),
                                          TEvGroup(QStringLiteral("Группа %1").arg(i % 37), 4, i % 5)));
            ev->AddIds(scope, true, true);
        }
    }
    ~TBuilderBench()
    {
        // Members are destroyed only after the destructor's body, so without this reset the
        // evaluator would outlive the function lists destroyed below.
        ev.reset();
        DestroyUserFunctionList();
        DestroyBaseFunctionScopes();
    }
    std::unique_ptr<TEvaluate> ev = std::make_unique<TEvaluate>();
};

void BM_OpenBuilder(benchmark::State& state)
{
    TBuilderBench bench;
    for (auto _ : state) {
        TExprBuilderModel model(*bench.ev, 7, TFormulaArgTypes(), false);
        benchmark::DoNotOptimize(model.Nodes().size());
    }
}

void BM_SearchTree(benchmark::State& state)
{
    TBuilderBench bench;
    TExprBuilderModel model(*bench.ev, 7, TFormulaArgTypes(), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(model.Find(QStringLiteral("нет такого"), TExprBuilderModel::fmContains, 0));
}

void BM_SilentCheck(benchmark::State& state)
{
    TBuilderBench bench;
    TExprBuilderModel model(*bench.ev, 0, TFormulaArgTypes(), false);
    QString formula = QStringLiteral("v0_1");
    // Runs for i from 2 to 18, adding terms such as v0_5 * 2, and stops at exactly 200 characters.
    for (int i = 2; formula.size() < 200; ++i)
        formula += QStringLiteral(" + v%1_%2 * 2").arg(i % Scopes).arg(i);
    for (auto _ : state) {
        // Emptying the edit first makes the formula arrive as a changed text in every round; both
        // calls are timed.
        model.SetEdit(QString(), 0, 0);
        model.SetEdit(formula, 0, 0);
        benchmark::DoNotOptimize(model.IsCorrect());
    }
}

}  // namespace

BENCHMARK(BM_OpenBuilder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SilentCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
