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
#include "configbase/ConfigBaseFile.h"
#include "masters/TfMaster.h"
#include "masters/TfMasterNodes.h"

#include "DiffAnchor.h"

#include "BenchWorkbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <malloc.h>
#include <memory>

namespace {

constexpr int FormCount = 1500;
constexpr int ColumnCount = 30;

void FillForm(TTfInfo& f, int n, bool changed)
{
    f.Alias = QStringLiteral("TF_%1").arg(n, 5, 10, QLatin1Char('0'));
    f.Caption = QStringLiteral("Табличная форма %1").arg(n);
    f.TblAlias = QStringLiteral("T_%1").arg(n);
    f.ChangedBy = QStringLiteral("ivanov");
    f.ChangedAt = QStringLiteral("01.02.2003 10:00:00");
    f.PrintForms = QStringLiteral("PF1;PF2");
    for (int i = 0; i < ColumnCount; ++i) {
        TTfColumn* c = f.Columns.Add();
        c->FieldName = QStringLiteral("FIELD_%1").arg(i);
        c->Caption = QStringLiteral("Колонка %1").arg(i);
        c->Title = c->Caption;
        c->Width = changed && i == 7 ? 99 : 12;
        c->DisplayFormat = QStringLiteral("#,##0.00");
    }
    for (int i = 0; i < 1; ++i) {
        TCondItem* cond = f.Conds.Add();
        cond->Id = i;
        cond->Caption = QStringLiteral("Условие %1").arg(i);
        cond->FieldNames = QStringLiteral("FIELD_%1").arg(i);
    }
    TXTotal* t = f.Totals.Add();
    t->Name = QStringLiteral("Итого");
    t->Expression = QStringLiteral("SUM(FIELD_1)");
    TTfToolItem* b = f.ToolBar.Add();
    b->ButtonId = QStringLiteral("PRINT");
    b->Action = QStringLiteral("PRINT_PROC");
}

struct TPair {
    QTemporaryDir dir;
    QString newPath = dir.filePath(QStringLiteral("new/TFMAN.DAT"));
    QString curPath = dir.filePath(QStringLiteral("cur/TFMAN.DAT"));
    QByteArray installed;

    TPair()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("new")));
        QDir().mkpath(dir.filePath(QStringLiteral("cur")));
        TConfigBaseFile n, c;
        n.Create(newPath, 512);
        c.Create(curPath, 512);
        for (int i = 0; i < FormCount; ++i) {
            TTfInfo f;
            FillForm(f, i, i % 20 == 1);
            f.WriteParts(n, -1, false);
            if (i % 20 != 2) {
                TTfInfo g;
                FillForm(g, i, false);
                g.WriteParts(c, -1, false);
            }
        }
        n.SetVersion(10, QStringLiteral("TF"));
        c.SetVersion(10, QStringLiteral("TF"));
        n.Close();
        c.Close();
        QFile file(curPath);
        file.open(QIODevice::ReadOnly);
        installed = file.readAll();
    }
    void RestoreInstalled()
    {
        QFile file(curPath);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(installed);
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
    return LoadBenchWorkbench(Tf, Pair().newPath, Pair().curPath);
}

void BM_LoadBothCatalogs(benchmark::State& state)
{
    Settings();
    Pair();
    for (auto _ : state) {
        auto wb = Load();
        benchmark::DoNotOptimize(wb->CurObjects->Count());
        state.PauseTiming();
        ReleaseBenchWorkbench(wb);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadBothCatalogs)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PrepareComparison(benchmark::State& state)
{
    Settings();
    Pair();
    int forms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto wb = Load();
        state.ResumeTiming();
        if (!wb->PrepareComparison())
            state.SkipWithError("comparison cancelled");
        forms = wb->NewTree().RootCount();
        state.PauseTiming();
        ReleaseBenchWorkbench(wb);
        state.ResumeTiming();
    }
    state.counters["new_forms_shown"] = forms;
}
BENCHMARK(BM_PrepareComparison)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WholeRun(benchmark::State& state)
{
    Settings();
    Pair();
    for (auto _ : state) {
        auto wb = Load();
        wb->PrepareComparison();
        state.PauseTiming();
        ReleaseBenchWorkbench(wb);
        state.ResumeTiming();
    }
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
