// The query and business-procedure masters over two full catalogues each:
// 3,000 queries of 20 columns, 20 fields and 5 parameters, 5,000 procedures
// of 200 lines; 5 % of the objects only in the new version and 5 %
// different. Measures loading both versions, and the identical-object pass
// with the tree fill and the comparison.
//
// A DAT file numbers its blocks in 16 bits: one holds at most 65,535
// blocks, and a query of this shape takes about 52 (its parts and
// collections each take one). So the query files are loaded with the
// 1,200 queries one file holds; the pass and the comparison run over 3,000
// queries made in memory with stored blocks of their own.
#include "app/Startup.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/MasterKinds.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/Workbench.h"
#include "common/MessageBox.h"
#include "workbench/ObjectList.h"
#include "queries/QueryInfo.h"

#include "DiffAnchor.h"
#include "MasterPairs.h"

#include "BenchWorkbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <malloc.h>
#include <memory>
#include <vector>

namespace {

constexpr int QueryCount = 3000;

using benchkinds::FillQuery;

struct TPair {
    QTemporaryDir dir;
    QString newQueries = dir.filePath(QStringLiteral("new_queries.dat"));
    QString curQueries = dir.filePath(QStringLiteral("cur_queries.dat"));
    QString newProcs = dir.filePath(QStringLiteral("new_bp.dat"));
    QString curProcs = dir.filePath(QStringLiteral("cur_bp.dat"));

    TPair()
    {
        benchkinds::WritePair(Qry, newQueries, curQueries);
        benchkinds::WritePair(BP, newProcs, curProcs);
    }
};

// Stored blocks as a load keeps them: the bytes of what each record holds.
void KeepBlocks(TQueryInfo& q)
{
    q.RawData = (q.Group + q.Alias + q.Caption + q.SQL + q.ChangedAt).toUtf8();
    for (const auto& p : q.Params)
        p->RawData = (p->Name + p->Description).toUtf8();
    for (const auto& f : q.Fields)
        f->RawData = f->Name.toUtf8();
    for (const auto& c : q.Columns)
        c->RawData = TStoredImageKey::Of((c->FieldName + c->Caption + QString::number(c->Width)).toUtf8(),
                                         TStoredImageKey::TLetters::Exact);
}

// Both query versions in memory, listed as the master lists them.
struct TQueryVersions {
    std::vector<std::unique_ptr<TQueryInfo>> New, Cur;
    TQueryVersions()
    {
        for (int n = 0; n < QueryCount; ++n) {
            New.push_back(std::make_unique<TQueryInfo>());
            FillQuery(*New.back(), n, false);
            KeepBlocks(*New.back());
            if (n % 20 == 0)
                continue;
            Cur.push_back(std::make_unique<TQueryInfo>());
            FillQuery(*Cur.back(), n, n % 20 == 1);
            KeepBlocks(*Cur.back());
        }
    }
    static void List(TObjectList& list, const std::vector<std::unique_ptr<TQueryInfo>>& queries)
    {
        list.Clear();
        for (const auto& q : queries)
            list.Add(q->Group + QLatin1Char('.') + q->Alias, q.get());
        list.SetSorted(true);
    }
};

TPair& Pair()
{
    static TPair pair;
    return pair;
}

void Settings()
{
    BenchUpgradeSettings(Pair().dir.filePath(QStringLiteral("upgr_cfg.ini")), false);
}

std::unique_ptr<TWorkbench> Load(MasterKind kind)
{
    return kind == Qry ? LoadBenchWorkbench(kind, Pair().newQueries, Pair().curQueries)
                       : LoadBenchWorkbench(kind, Pair().newProcs, Pair().curProcs);
}

// Argument: the kind (7 queries, 8 procedures).
void BM_LoadBothVersions(benchmark::State& state)
{
    Settings();
    Pair();
    const auto kind = static_cast<MasterKind>(state.range(0));
    LoadBothPasses(state, [kind] { return Load(kind); });
}
BENCHMARK(BM_LoadBothVersions)->Arg(Qry)->Arg(BP)->Unit(benchmark::kMillisecond)->Iterations(3);

// The identical-object pass (queries), the tree fill and the comparison.
void BM_PrepareComparison(benchmark::State& state)
{
    Settings();
    Pair();
    static TQueryVersions queries;
    const auto kind = static_cast<MasterKind>(state.range(0));
    int differing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TWorkbench> wb;
        if (kind == Qry) {
            wb = std::make_unique<TWorkbench>(kind);
            TQueryVersions::List(*wb->NewObjects, queries.New);
            TQueryVersions::List(*wb->CurObjects, queries.Cur);
            // The pass lets the blocks go; each round starts with them.
            for (auto* side : {&queries.New, &queries.Cur})
                for (const auto& q : *side)
                    KeepBlocks(*q);
        } else {
            wb = Load(kind);
        }
        state.ResumeTiming();
        if (!wb->PrepareComparison())
            state.SkipWithError("comparison cancelled");
        state.PauseTiming();
        differing = wb->Counts().Diff;
        ReleaseBenchWorkbench(wb);
        state.ResumeTiming();
    }
    state.counters["differing"] = differing;
}
BENCHMARK(BM_PrepareComparison)->Arg(Qry)->Arg(BP)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both files loaded and compared, against diff of their dumps.
void BM_AgainstDiff(benchmark::State& state)
{
    Settings();
    const auto kind = static_cast<MasterKind>(state.range(0));
    benchanchor::AgainstDiff(state, kind == Qry ? Pair().newQueries : Pair().newProcs,
                             kind == Qry ? Pair().curQueries : Pair().curProcs, [kind] {
                                 return benchanchor::LoadAndCompare([kind] { return Load(kind); }, ReleaseBenchWorkbench);
                             });
}
BENCHMARK(BM_AgainstDiff)->Arg(Qry)->Arg(BP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return RunMasterBenchmarks(argc, argv);
}
