// The screen-form master over its pair of "FORMS.DAT" (ScreenFormPair.h).
// Measures loading both versions, the identical-object pass with the
// comparison (identical forms hidden), the first load with the
// selection-list setting (no streams), and one property replaced and saved
// into the installed file.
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
#include "ScreenFormPair.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>
#include <memory>

namespace {

struct TPair {
    QTemporaryDir dir;
    QString newPath = dir.filePath(QStringLiteral("new/FORMS.DAT"));
    QString curPath = dir.filePath(QStringLiteral("cur/FORMS.DAT"));

    TPair() { benchscreens::WritePair(newPath, curPath); }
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
    LoadBothPasses(state, Load);
}
BENCHMARK(BM_LoadBothVersions)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadWithoutStreams(benchmark::State& state)
{
    Settings().SelList = true;
    LoadBothPasses(state, Load);
    Settings().SelList = false;
}
BENCHMARK(BM_LoadWithoutStreams)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WholeRun(benchmark::State& state)
{
    Settings();
    state.counters["new_forms_shown"] = ComparePasses(state, Load, true, NewRootsShown);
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
