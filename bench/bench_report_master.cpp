// The report master over two report catalogues of 650 reports each: 40
// columns under two headers, 10 parameters, 3 groups with a header and a
// footer band, a free band; 2 % of the reports differ. Such a report takes
// about 95 blocks of a DAT file, whose block numbers end at 65,535: 650 is
// about as many as one "REPMAN.DAT" holds (1,000 do not fit). Measures loading both
// catalogues, the identical-object pass, the tree fill and the comparison
// with identical reports hidden, and one property replaced and saved.
#include "app/Startup.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/MasterKinds.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/Workbench.h"
#include "common/MessageBox.h"

#include "DiffAnchor.h"
#include "MasterPairs.h"

#include "BenchWorkbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <malloc.h>
#include <memory>

namespace {

// The files' sizes go to the log: how near a full DAT file they come.
struct TPair : benchkinds::TMasterPair {
    TPair() : TMasterPair(Rep)
    {
        for (const QString& path : {newPath, curPath})
            std::fprintf(stderr, "%s: %lld bytes\n", qPrintable(path), static_cast<long long>(QFile(path).size()));
    }
};

TPair& Pair()
{
    static TPair pair;
    return pair;
}

void Settings()
{
    BenchUpgradeSettings(Pair().dir.filePath(QStringLiteral("upgr_cfg.ini")), true);
}

std::unique_ptr<TWorkbench> Load()
{
    return LoadBenchWorkbench(Rep, Pair().newPath, Pair().curPath);
}

// Both catalogues read, every report with its stored records.
void BM_LoadBothCatalogues(benchmark::State& state)
{
    Settings();
    Pair().RestoreInstalled();
    LoadBothPasses(state, Load);
}
BENCHMARK(BM_LoadBothCatalogues)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both catalogues loaded, identical reports found and hidden, the trees of
// the others filled and compared.
void BM_LoadAndCompareHidingIdentical(benchmark::State& state)
{
    Settings();
    Pair().RestoreInstalled();
    state.counters["reports_shown"] = ComparePasses(state, Load, true, NewRootsShown);
}
BENCHMARK(BM_LoadAndCompareHidingIdentical)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both catalogues loaded and compared, against diff of their dumps.
void BM_AgainstDiff(benchmark::State& state)
{
    Settings();
    Pair().RestoreInstalled();
    benchanchor::AgainstDiff(state, Pair().newPath, Pair().curPath, [] { return benchanchor::LoadAndCompare(Load, ReleaseBenchWorkbench); });
}
BENCHMARK(BM_AgainstDiff)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One column width replaced and the report saved into the installed file.
void BM_ReplaceOnePropertyWithSave(benchmark::State& state)
{
    Settings();
    Pair().RestoreInstalled();
    auto wb = Load();
    wb->PrepareComparison();
    TUpgradeNode* report = wb->NewTree().First();
    wb->NewTree().Expand(report);
    TUpgradeNode* width = report->Child(44)->Child(7)->Child(27);
    for (auto _ : state) {
        if (!wb->ReplaceNode(width, true, false))
            state.SkipWithError("replace refused");
    }
    ReleaseBenchWorkbench(wb);
}
BENCHMARK(BM_ReplaceOnePropertyWithSave)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    return RunMasterBenchmarks(argc, argv);
}
