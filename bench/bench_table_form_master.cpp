// The table-form master over two full catalogues of forms of 30 columns
// each, 5 % of them only in the new version and 5 % different. A DAT file
// numbers its blocks in 16 bits and every column is a collection of its
// own: about 1,600 such forms fill a file, so each version holds 1,500. Measures
// loading both catalogues, the identical-object pass with the tree fill and
// the comparison (identical forms hidden), and one property replaced and
// saved into the installed file.
#include "app/Startup.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/MasterKinds.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/Workbench.h"
#include "common/MessageBox.h"
#include "masters/TfMaster.h"
#include "masters/TfMasterNodes.h"

#include "DiffAnchor.h"
#include "MasterPairs.h"

#include "BenchWorkbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <malloc.h>
#include <memory>

namespace {

benchkinds::TMasterPair& Pair()
{
    static benchkinds::TMasterPair pair(Tf);
    return pair;
}

void Settings()
{
    BenchUpgradeSettings(Pair().dir.filePath(QStringLiteral("upgr_cfg.ini")), true);
}

std::unique_ptr<TWorkbench> Load()
{
    return LoadBenchWorkbench(Tf, Pair().newPath, Pair().curPath);
}

void BM_LoadBothCatalogs(benchmark::State& state)
{
    Settings();
    Pair();
    LoadBothPasses(state, Load);
}
BENCHMARK(BM_LoadBothCatalogs)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PrepareComparison(benchmark::State& state)
{
    Settings();
    Pair();
    state.counters["new_forms_shown"] = ComparePasses(state, Load, false, NewRootsShown);
}
BENCHMARK(BM_PrepareComparison)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WholeRun(benchmark::State& state)
{
    Settings();
    Pair();
    ComparePasses(state, Load, true);
}
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both catalogues loaded and compared, against diff of their dumps.
void BM_AgainstDiff(benchmark::State& state)
{
    Settings();
    Pair();
    benchanchor::AgainstDiff(state, Pair().newPath, Pair().curPath, [] { return benchanchor::LoadAndCompare(Load, ReleaseBenchWorkbench); });
}
BENCHMARK(BM_AgainstDiff)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One column width replaced and saved; the first save, which checks the
// whole base, goes before the timing.
void BM_ReplaceOneProperty(benchmark::State& state)
{
    Settings();
    Pair().RestoreInstalled();
    auto wb = Load();
    wb->PrepareComparison();
    TUpgradeNode* form = wb->NewTree().First();
    wb->NewTree().Expand(form);
    TUpgradeNode* width = form->Child(tfpColumns)->Child(7)->Child(11);
    if (!wb->ReplaceNode(width, true, false))
        state.SkipWithError("replace refused");
    for (auto _ : state) {
        if (!wb->ReplaceNode(width, true, false))
            state.SkipWithError("replace refused");
    }
    wb->ReleaseRun();
}
BENCHMARK(BM_ReplaceOneProperty)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    return RunMasterBenchmarks(argc, argv);
}
