#pragma once
// What the master benchmarks share: the upgrade settings they run under, a
// workbench with both versions loaded, its release between passes, and the
// program around the benchmarks.
#include "app/Startup.h"
#include "common/MessageBox.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/VersionSelection.h"
#include "workbench/Workbench.h"

#include <QApplication>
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

// The program's own start-up, so every service a master reaches is lent;
// questions are answered Yes and messages OK without a display (after the
// start-up, whose common windows bring a presenter of their own).
inline int RunMasterBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitializeProgram(StartupSteps());
    static TMessageBoxPresenterScope answerYes(
        [](const TMessageBoxRequest& r) { return (r.flags & 0x0F) == MB_YESNO ? IDYES : IDOK; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FinalizeProgram(ShutdownSteps());
    return 0;
}
