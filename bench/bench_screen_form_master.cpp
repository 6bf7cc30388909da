// The screen-form master over two "FORMS.DAT" of 1,000 forms of 60 controls
// each (the form streams are single parts, so one DAT file holds them all),
// 5 % of them only in the new version and 5 % different. Measures loading
// both versions, the identical-object pass with the comparison (identical
// forms hidden), the first load with the selection-list setting (no
// streams), and one property replaced and saved into the installed file.
#include "app/Startup.h"
#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"
#include "masters/ScrMaster.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/MasterKinds.h"
#include "workbench/ObjectList.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/Workbench.h"

#include "BenchWorkbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>
#include <memory>

namespace {

constexpr int FormCount = 1000;

void FillForm(TScrInfo& f, int n, bool changed)
{
    f.SetAlias(QStringLiteral("SF_%1").arg(n, 5, 10, QLatin1Char('0')));
    f.SetCaption(QStringLiteral("Экранная форма %1").arg(n));
    f.SetTableName(QStringLiteral("T_%1").arg(n));
    f.Bounds = {0, 0, 640, 480};
    for (int i = 0; i < 20; ++i) {
        TScrEdit* e = f.Edits.Add();
        e->Name = QStringLiteral("Edit%1").arg(i);
        e->ContainerText = ScrTopLevel;
        e->DataSource = QStringLiteral("T@FIELD_%1").arg(i);
        e->Bounds = {10, 10 + i * 20, 200, 28 + i * 20};
        e->Font->Name = QStringLiteral("Arial");
        TScrLabel* l = f.Labels.Add();
        l->Name = QStringLiteral("Label%1").arg(i);
        l->ContainerText = ScrTopLevel;
        l->Text = changed && i == 3 ? QStringLiteral("Другая метка") : QStringLiteral("Метка %1").arg(i);
        l->Bounds = {220, 10 + i * 20, 300, 28 + i * 20};
        TScrCheckBox* c = f.CheckBoxes.Add();
        c->Name = QStringLiteral("Check%1").arg(i);
        c->ContainerText = ScrTopLevel;
        c->DataSource = QStringLiteral("T@FLAG_%1;1;0").arg(i);
        c->Bounds = {320, 10 + i * 20, 400, 28 + i * 20};
    }
    f.WriteForm();
}

void WriteFile(const QString& path, bool installed)
{
    QDir().mkpath(QFileInfo(path).path());
    {
        TConfigBase base;
        base.Create(path, 512);
        base.SetVersion(10, QStringLiteral("SC"));
        base.Close();
    }
    TFWMan store;
    store.UsePriorities = false;
    store.AddDatFile(path, 0);
    for (int i = 0; i < FormCount; ++i) {
        if (installed && i % 20 == 2)
            continue;
        TScrInfo f;
        FillForm(f, i, !installed && i % 20 == 1);
        f.SetDatFile(path);
        store.SaveItem(f.GetItem(), wsStream, f.GetAlias(), QStringLiteral("ivanov"),
                       QStringLiteral("01.02.2003 10:00:00"));
    }
}

struct TPair {
    QTemporaryDir dir;
    QString newPath = dir.filePath(QStringLiteral("new/FORMS.DAT"));
    QString curPath = dir.filePath(QStringLiteral("cur/FORMS.DAT"));

    TPair()
    {
        WriteFile(newPath, false);
        WriteFile(curPath, true);
    }
};

TPair& Pair()
{
    static TPair pair;
    return pair;
}

TCfgUpgrade& Settings()
{
    return BenchUpgradeSettings(Pair().dir.filePath(QStringLiteral("upgr_cfg.ini")), true);
}

std::unique_ptr<TWorkbench> Load()
{
    return LoadBenchWorkbench(Scr, Pair().newPath, Pair().curPath);
}

void BM_LoadBothVersions(benchmark::State& state)
{
    Settings();
    for (auto _ : state) {
        auto wb = Load();
        benchmark::DoNotOptimize(wb->CurObjects->Count());
        state.PauseTiming();
        ReleaseBenchWorkbench(wb);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadBothVersions)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadWithoutStreams(benchmark::State& state)
{
    Settings().SelList = true;
    for (auto _ : state) {
        auto wb = Load();
        benchmark::DoNotOptimize(wb->CurObjects->Count());
        state.PauseTiming();
        ReleaseBenchWorkbench(wb);
        state.ResumeTiming();
    }
    Settings().SelList = false;
}
BENCHMARK(BM_LoadWithoutStreams)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WholeRun(benchmark::State& state)
{
    Settings();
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
    state.counters["new_forms_shown"] = shown;
}
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);

// One label text replaced and saved (the form stream written again).
void BM_ReplaceOneProperty(benchmark::State& state)
{
    Settings();
    auto wb = Load();
    wb->PrepareComparison();
    TUpgradeNode* form = nullptr;
    for (int i = 0; i < wb->NewTree().RootCount() && !form; ++i)
        if (wb->NewTree().Root(i)->Text() == QStringLiteral("SF_00001:Экранная форма 1"))
            form = wb->NewTree().Root(i);
    if (!form) {
        state.SkipWithError("form not shown");
        return;
    }
    wb->NewTree().Expand(form);
    TUpgradeNode* text = form->Child(4)->Child(6)->Child(3)->Child(2);
    for (auto _ : state) {
        if (!wb->ReplaceNode(text, true, false))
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
