// The table master over two full table catalogues: 1,700 tables of 30
// fields and 3 indexes each (a DAT file's worth of blocks), 5 % of the tables
// only in the new version and 5 % different. Measures loading both
// catalogues, the identical-object pre-pass with the tree fill and the
// comparison, and a single replace written into the installed file.
#include "app/Startup.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/MasterKinds.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/Workbench.h"
#include "common/MessageBox.h"
#include "configbase/ConfigBaseFile.h"
#include "masters/TblMaster.h"
#include "tables/TblMan.h"

#include "TableCatalogPair.h"

#include "BenchWorkbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <malloc.h>
#include <memory>

namespace {

constexpr int TableCount = 1700;
using benchpair::FieldCount;

benchpair::TPair& Pair()
{
    static benchpair::TPair pair(TableCount);
    return pair;
}

void Settings(bool hideIdentical)
{
    BenchUpgradeSettings(Pair().dir.filePath(QStringLiteral("upgr_cfg.ini")), hideIdentical);
}

std::unique_ptr<TWorkbench> Load()
{
    return LoadBenchWorkbench(Tbl, Pair().newPath, Pair().curPath);
}

void BM_LoadBothCatalogs(benchmark::State& state)
{
    Settings(true);
    Pair();
    LoadBothPasses(state, Load);
}
BENCHMARK(BM_LoadBothCatalogs)->Unit(benchmark::kMillisecond)->Iterations(3);

// Pre-pass, tree fill and comparison; argument 1 hides identical tables.
void BM_PrepareComparison(benchmark::State& state)
{
    Settings(state.range(0) != 0);
    Pair();
    state.counters["nodes"] = ComparePasses(state, Load, false, [](TWorkbench& wb) {
        return wb.NewTree().Count() + wb.CurTree().Count();
    });
}
BENCHMARK(BM_PrepareComparison)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WholeRun(benchmark::State& state)
{
    Settings(true);
    Pair();
    ComparePasses(state, Load, true);
}
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);

// One field length replaced and saved; reports how many bytes of the
// installed file changed. Each repetition starts from the installed file as
// it was written: the replace of an earlier one is undone first.
void BM_ReplaceOneProperty(benchmark::State& state)
{
    using benchpair::ReadAll;
    Settings(true);
    Pair().RestoreInstalled();
    auto wb = Load();
    wb->PrepareComparison();
    TUpgradeNode* table = wb->NewTree().First();
    TUpgradeNode* length = table->Child(11)->Child(FieldCount / 2)->Child(7);
    const QByteArray before = ReadAll(Pair().curPath);
    // Argument 1: the first save, which checks the whole base, goes before
    // the timing, so the figure is the cost of every further save.
    if (state.range(0) != 0 && !wb->ReplaceNode(length, true, false))
        state.SkipWithError("replace refused");
    for (auto _ : state) {
        if (!wb->ReplaceNode(length, true, false))
            state.SkipWithError("replace refused");
    }
    const QByteArray after = ReadAll(Pair().curPath);
    qsizetype changed = 0;
    for (qsizetype i = 0; i < std::min(before.size(), after.size()); ++i)
        changed += before[i] != after[i];
    state.counters["file_bytes"] = static_cast<double>(after.size());
    state.counters["changed_bytes"] = static_cast<double>(changed + std::abs(after.size() - before.size()));
    wb->ReleaseRun();
}
BENCHMARK(BM_ReplaceOneProperty)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// The whole-base check that precedes the first write of a save, on the
// installed catalogue.
void BM_CheckStructure(benchmark::State& state)
{
    Pair();
    TConfigBaseFile base;
    for (auto _ : state) {
        if (!base.Open(Pair().curPath, false, QString(), 0))
            state.SkipWithError("cannot open");
        if (!base.CheckStructure().isEmpty())
            state.SkipWithError("damaged");
        base.Close();
    }
    state.counters["file_MB"] = double(QFile(Pair().curPath).size()) / 1e6;
}
BENCHMARK(BM_CheckStructure)->Unit(benchmark::kMillisecond)->Iterations(20);

// One table description saved into the installed catalogue (the table
// manager's save: its part rewritten item by item); the disk hook times
// what the journal adds: writing and flushing it before the file is
// touched, and ending it (its header cleared) after.
void BM_SaveOneTable(benchmark::State& state)
{
    Pair();
    using TClock = std::chrono::steady_clock;
    TClock::time_point journalStart, fileStart, removeStart;
    bool inFile = false;
    TDatDiskFaults watch([&](TDatDiskOp op, const QString& path) {
        const bool journal = path.endsWith(QStringLiteral("-journal"));
        if (op == TDatDiskOp::Write && journal && journalStart == TClock::time_point())
            journalStart = TClock::now();
        if (op == TDatDiskOp::Write && !journal && !inFile) {
            fileStart = TClock::now();
            inFile = true;
        }
        if (op == TDatDiskOp::Remove && journal)
            removeStart = TClock::now();
        return 0;
    });
    double journalMs = 0;
    int n = 0;
    for (auto _ : state) {
        journalStart = fileStart = removeStart = TClock::time_point();
        inFile = false;
        TConfigBaseFile base;
        if (!base.Open(Pair().curPath, false, QString(), 0))
            state.SkipWithError("cannot open");
        TTblInfo t;
        benchpair::FillTable(t, 7, n++ % 2 == 0);
        t.WriteParts(base, -1, false);
        base.Close();
        const TClock::time_point end = TClock::now();
        journalMs += std::chrono::duration<double, std::milli>(fileStart - journalStart).count() +
                     std::chrono::duration<double, std::milli>(end - removeStart).count();
    }
    state.counters["journal_ms"] = journalMs / double(state.iterations());
}
BENCHMARK(BM_SaveOneTable)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    return RunMasterBenchmarks(argc, argv);
}
