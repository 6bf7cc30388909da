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
#include "configbase/ConfigBase.h"
#include "reports/XRInfo.h"

#include "DiffAnchor.h"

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

constexpr int ReportCount = 650;
constexpr int ColumnCount = 40;

std::unique_ptr<TXRInfo> MakeReport(int n, bool changed)
{
    auto r = std::make_unique<TXRInfo>();
    r->EditorMode = 1;
    r->Alias = QStringLiteral("REP%1").arg(n, 4, 10, QLatin1Char('0'));
    r->Caption = QStringLiteral("Отчет номер %1").arg(n);
    r->SourceKind = 0;
    r->TableAlias = QStringLiteral("ORDERS");
    r->ChangedAt = QStringLiteral("01.02.2020 10:00:00");
    TXRHeaderItem* heads[2];
    for (int h = 0; h < 2; ++h) {
        heads[h] = r->HeaderRoot()->AddSubItem();
        heads[h]->Name = QStringLiteral("H%1").arg(h);
        heads[h]->Description = QStringLiteral("Шапка %1").arg(h);
    }
    for (int c = 0; c < ColumnCount; ++c) {
        TXRHeaderItem* item = heads[c % 2]->AddSubItem();
        item->Name = QStringLiteral("C%1").arg(c);
        item->Description = QStringLiteral("Колонка %1").arg(c);
        TXRColumn* col = item->GetColumn();
        col->Alias = item->Name;
        col->FieldName = QStringLiteral("F%1").arg(c);
        col->Width = changed && c == 7 ? 14 : 10;
    }
    for (int p = 0; p < 10; ++p) {
        TXRParam* param = r->Params.AddParam();
        param->Name = QStringLiteral("P%1").arg(p);
        param->Value = QString::number(p);
    }
    for (int g = 0; g < 3; ++g) {
        TXRGroup* group = r->Groups.AddGroup();
        group->Identifier = QStringLiteral("G%1").arg(g);
        group->Name = QStringLiteral("Группа %1").arg(g);
        for (uint8_t kind : {0, 1}) {
            group->Lines.push_back(std::make_unique<TXRTotalLine>(group));
            TXRTotalLine* band = group->Lines.back().get();
            band->Identifier = QStringLiteral("B%1").arg(kind);
            band->Name = QStringLiteral("Полоса %1").arg(kind);
            band->BandKind = kind;
            band->AddItem(r->FindColumn(QStringLiteral("C1")), nullptr)->Name = QStringLiteral("Итог");
        }
    }
    r->TotalLines.push_back(std::make_unique<TXRTotalLine>(nullptr));
    r->TotalLines.back()->Identifier = QStringLiteral("TOTAL");
    r->TotalLines.back()->AddItem(r->FindColumn(QStringLiteral("C2")), nullptr)->Name = QStringLiteral("Всего");
    return r;
}

struct TPair {
    QTemporaryDir dir;
    QString newPath = dir.filePath(QStringLiteral("new/REPMAN.DAT"));
    QString curPath = dir.filePath(QStringLiteral("cur/REPMAN.DAT"));
    QByteArray installed;

    TPair()
    {
        QDir(dir.path()).mkpath(QStringLiteral("new"));
        QDir(dir.path()).mkpath(QStringLiteral("cur"));
        Write(newPath, true);
        Write(curPath, false);
        QFile f(curPath);
        f.open(QIODevice::ReadOnly);
        installed = f.readAll();
    }

    static void Write(const QString& path, bool changes)
    {
        TConfigBase base;
        base.Create(path, 512);
        base.SetVersion(86, QStringLiteral("RE"));
        for (int n = 0; n < ReportCount; ++n)
            MakeReport(n, changes && n % 50 == 0)->SaveToBase(base, -1);
        base.Close();
        std::fprintf(stderr, "%s: %lld bytes\n", qPrintable(path), static_cast<long long>(QFile(path).size()));
    }

    void RestoreInstalled() const
    {
        QFile f(curPath);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(installed);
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
    for (auto _ : state) {
        auto wb = Load();
        benchmark::DoNotOptimize(wb->CurObjects->Count());
        state.PauseTiming();
        ReleaseBenchWorkbench(wb);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadBothCatalogues)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both catalogues loaded, identical reports found and hidden, the trees of
// the others filled and compared.
void BM_LoadAndCompareHidingIdentical(benchmark::State& state)
{
    Settings();
    Pair().RestoreInstalled();
    int shown = 0;
    for (auto _ : state) {
        auto wb = Load();
        if (!wb->PrepareComparison())
            state.SkipWithError("comparison cancelled");
        shown = wb->NewTree().RootCount();
        state.PauseTiming();
        ReleaseBenchWorkbench(wb);
        state.ResumeTiming();
    }
    state.counters["reports_shown"] = shown;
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
