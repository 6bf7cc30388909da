// The procedure interpreter on a loop of 1,000,000 passes with an assignment
// and an "if": the run should stay under one second.
#include "common/MessageBox.h"
#include "procedures/BPMan.h"
#include "procedures/BPPrg.h"

#include <benchmark/benchmark.h>

namespace {
void BM_LoopWithAssignmentAndIf(benchmark::State& state)
{
    GlobalBPMan();
    const QString text = QStringLiteral(
        "s = 0\n"
        "for i = 1 to 1000000\n"
        "  s = s + i\n"
        "  if i > 10 then\n"
        "    k = 1\n"
        "  end if\n"
        "next i\n");
    for (auto _ : state) {
        BPPrg program(text, nullptr, true, nullptr);
        benchmark::DoNotOptimize(program.RunProgram());
    }
}
BENCHMARK(BM_LoopWithAssignmentAndIf)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
