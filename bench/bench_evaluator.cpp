// A kept formula of a few operators and a function call, evaluated 100,000
// times as a data set evaluates it once per record: compiled once, then only
// run, with the scope's values changing between runs.
#include "evaluator/Evaluate.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Records = 100000;

// Supplies the formula's names: price is read from the member on each run, qty is a constant 3,
// and half is a function of one argument.
class TRecordScope : public TEvIdsBF {
public:
    TRecordScope() : TEvIdsBF(QStringLiteral("record"), QStringLiteral("Запись"))
    {
        auto* price = new TEvIdMem(QStringLiteral("price"), QStringLiteral("цена"), evNumber,
                                   [this](Calc_Value& r, TEvCallArgs&) -> Calc_Value& {
                                       r.SetFloat(Price);
                                       return r;
                                   },
                                   QString());
        AddId(price);
        AddId(new TEvIdConst(QStringLiteral("qty"), QStringLiteral("кол"), 3.0, QString()));
        // The callback reads argument 0, which is why the AddArg below must declare a numeric one;
        // half(3) gives 1.5.
        auto* round2 = new TEvIdMem(QStringLiteral("half"), QString(), evNumber,
                                    [](Calc_Value& r, TEvCallArgs& a) -> Calc_Value& {
                                        r.SetFloat(a.GetArg(0).AsFloat() / 2);
                                        return r;
                                    },
                                    QString());
        round2->AddArg(TEvCallArg(evNumber, 0));
        AddId(round2);
    }
    double Price = 0;
};

void BM_KeptFormula(benchmark::State& state)
{
    CreateBaseFunctionScopes();
    CreateUserFunctionList();
    {
        // The surrounding braces destroy the evaluator before the function scopes it was compiled
        // against are taken down.
        TEvaluate evaluator(QStringLiteral("price * qty + half(price) - 1 > 10 & qty # 0"),
                            TEvaluate::efKeepProgram, false);
        // Handed to the evaluator and not deleted here; the pointer is kept to change Price
        // between runs.
        auto* scope = new TRecordScope;
        evaluator.AddIds(scope, true, true);
        for (auto _ : state) {
            int trues = 0;
            for (int i = 0; i < Records; ++i) {
                // Price runs from 0 to 6, so the comparison changes its outcome: 3 gives 9 + 1.5 -
                // 1 = 9.5, not above 10, while 4 gives 12 + 2 - 1 = 13.
                scope->Price = i % 7;
                if (evaluator.EvaluateSelf().Code != 0) {
                    state.SkipWithError("evaluation failed");
                    break;
                }
                // Reading the result as a boolean is timed too, and the sum keeps it in use.
                trues += evaluator.GetResult().AsBool();
            }
            benchmark::DoNotOptimize(trues);
        }
        state.SetItemsProcessed(state.iterations() * Records);
    }
    DestroyUserFunctionList();
    DestroyBaseFunctionScopes();
}
BENCHMARK(BM_KeptFormula)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
