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
#include "configbase/ConfigBase.h"
#include "workbench/ObjectList.h"
#include "procedures/BPInfo.h"
#include "queries/QueryInfo.h"

#include "DiffAnchor.h"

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
constexpr int QueryFileCount = 1200;
constexpr int ProcedureCount = 5000;

void FillQuery(TQueryInfo& q, int n, bool changed)
{
    q.Group = QStringLiteral("GROUP%1").arg(n % 40);
    q.Alias = QStringLiteral("QUERY%1").arg(n);
    q.Caption = QStringLiteral("Запрос номер %1").arg(n);
    q.SQL = QStringLiteral("select A.KOD, A.NAME, A.SUMMA\r\nfrom TABLE%1 A\r\nwhere A.KOD = :P1 %2").arg(n).arg(changed ? 2 : 1);
    q.ChangedBy = QStringLiteral("ivanov");
    q.ChangedAt = QStringLiteral("01.02.2020 10:00:00");
    for (int i = 0; i < 5; ++i) {
        TQueryParam* p = q.Params.Add();
        p->Name = QStringLiteral("P%1").arg(i + 1);
        p->Type = 1;
        p->Length = 20;
        p->Description = QStringLiteral("Параметр %1").arg(i + 1);
    }
    for (int i = 0; i < 20; ++i) {
        TFieldDesc* f = q.Fields.Add();
        f->Name = QStringLiteral("F%1").arg(i);
        f->Type = 1;
        TTfColumn* c = q.Columns.Add();
        c->FieldName = f->Name;
        c->Caption = QStringLiteral("Колонка %1").arg(i);
        c->Title = c->Caption;
        c->Width = changed && i == 10 ? 20 : 10;
    }
}

void FillProcedure(TBPInfo& p, int n, bool changed)
{
    p.Group = QStringLiteral("GROUP%1").arg(n % 40);
    p.Alias = QStringLiteral("PROC%1").arg(n);
    p.Caption = QStringLiteral("Процедура номер %1").arg(n);
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("    A%1 = A%2 + %3  ").arg(i).arg(i + 1).arg(changed && i == 100 ? 7 : i);
    p.Text = lines.join(QStringLiteral("\r\n"));
    p.ChangedAt = QStringLiteral("01.02.2020 10:00:00");
}

struct TPair {
    QTemporaryDir dir;
    QString newQueries = dir.filePath(QStringLiteral("new_queries.dat"));
    QString curQueries = dir.filePath(QStringLiteral("cur_queries.dat"));
    QString newProcs = dir.filePath(QStringLiteral("new_bp.dat"));
    QString curProcs = dir.filePath(QStringLiteral("cur_bp.dat"));

    TPair()
    {
        // The new version holds every object; the installed one lacks each
        // twentieth and differs in each twentieth but one.
        Write(newQueries, QStringLiteral("QR"), [](TConfigBase& base, bool) {
            for (int n = 0; n < QueryFileCount; ++n) {
                TQueryInfo q;
                FillQuery(q, n, false);
                q.SaveToBase(base);
            }
        });
        Write(curQueries, QStringLiteral("QR"), [](TConfigBase& base, bool) {
            for (int n = 0; n < QueryFileCount; ++n) {
                if (n % 20 == 0)
                    continue;
                TQueryInfo q;
                FillQuery(q, n, n % 20 == 1);
                q.SaveToBase(base);
            }
        });
        Write(newProcs, QStringLiteral("BP"), [](TConfigBase& base, bool) {
            for (int n = 0; n < ProcedureCount; ++n) {
                TBPInfo p;
                FillProcedure(p, n, false);
                p.SaveToBase(base);
            }
        });
        Write(curProcs, QStringLiteral("BP"), [](TConfigBase& base, bool) {
            for (int n = 0; n < ProcedureCount; ++n) {
                if (n % 20 == 0)
                    continue;
                TBPInfo p;
                FillProcedure(p, n, n % 20 == 1);
                p.SaveToBase(base);
            }
        });
    }

    template <class Fill>
    static void Write(const QString& path, const QString& type, Fill fill)
    {
        TConfigBase base;
        base.Create(path, 512);
        base.SetVersion(10, type);
        fill(base, true);
        base.Close();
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
        c->RawData = (c->FieldName + c->Caption + QString::number(c->Width)).toUtf8();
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
    for (auto _ : state) {
        auto wb = Load(kind);
        benchmark::DoNotOptimize(wb->CurObjects->Count());
        state.PauseTiming();
        ReleaseBenchWorkbench(wb);
        state.ResumeTiming();
    }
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
