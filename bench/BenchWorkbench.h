#pragma once
// What the master benchmarks share: the upgrade settings they run under, a
// workbench with both versions loaded, its release between passes, and the
// program around the benchmarks.
#include "BenchOffscreenMain.h"
#include "app/Startup.h"
#include "common/MessageBox.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/VersionSelection.h"
#include "workbench/Workbench.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <memory>

// The settings file lives for the program's length; the masters write their
// protocol and show the comparison with identical objects hidden or not.
inline TCfgUpgrade& BenchUpgradeSettings(const QString& iniPath, bool hideIdentical)
{
    static TUpgradeSettingsLender upgrade(iniPath);
    TCfgUpgrade& settings = upgrade.Settings();
    settings.ViewDiff = hideIdentical;
    settings.SelList = false;
    settings.MasterProt = true;
    return settings;
}

inline std::unique_ptr<TWorkbench> LoadBenchWorkbench(MasterKind kind, const QString& newPath, const QString& curPath)
{
    auto wb = std::make_unique<TWorkbench>(kind);
    wb->SetVersionPaths(newPath, curPath);
    wb->LoadVersions();
    return wb;
}

// Each pass starts from the heap a fresh open meets: without giving the
// freed pages back, whether the next pass reuses them depends on what lies
// at the top of the heap, and the figure with it.
inline void ReleaseBenchWorkbench(std::unique_ptr<TWorkbench>& wb)
{
    wb->ReleaseRun();
    wb.reset();
    malloc_trim(0);
}

// Both versions loaded once a pass; the release stands outside the timing.
template <class TLoad>
void LoadBothPasses(benchmark::State& state, TLoad load)
{
    for (auto _ : state) {
        auto wb = load();
        benchmark::DoNotOptimize(wb->CurObjects->Count());
        state.PauseTiming();
        ReleaseBenchWorkbench(wb);
        state.ResumeTiming();
    }
}

// Both versions loaded and compared once a pass; with timeLoad false only the
// comparison is timed. measure reads each compared workbench; its figure of
// the last pass is returned.
template <class TLoad>
int ComparePasses(benchmark::State& state, TLoad load, bool timeLoad, int (*measure)(TWorkbench&) = nullptr)
{
    int figure = 0;
    for (auto _ : state) {
        if (!timeLoad)
            state.PauseTiming();
        auto wb = load();
        if (!timeLoad)
            state.ResumeTiming();
        if (!wb->PrepareComparison())
            state.SkipWithError("comparison cancelled");
        if (measure)
            figure = measure(*wb);
        state.PauseTiming();
        ReleaseBenchWorkbench(wb);
        state.ResumeTiming();
    }
    return figure;
}

// The objects the new version's tree shows at its top.
inline int NewRootsShown(TWorkbench& wb)
{
    return wb.NewTree().RootCount();
}

// The program's own start-up, so every service a master reaches is lent;
// questions are answered Yes and messages OK without a display (after the
// start-up, whose common windows bring a presenter of their own).
inline int RunMasterBenchmarks(int argc, char** argv)
{
    return RunOffscreenBenchmarks(
        argc, argv,
        [] {
            InitializeProgram(StartupSteps());
            static TMessageBoxPresenterScope answerYes(
                [](const TMessageBoxRequest& r) { return (r.flags & 0x0F) == MB_YESNO ? IDYES : IDOK; });
        },
        [] { FinalizeProgram(ShutdownSteps()); });
}
