#pragma once
// What the master benchmarks share: the upgrade settings they run under, a
// workbench with both versions loaded, and its release between passes.
#include "workbench/CfgUpgrade.h"
#include "workbench/VersionSelection.h"
#include "workbench/Workbench.h"

#include <QString>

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
    wb->NewPath = newPath;
    wb->CurPath = curPath;
    LoadVersions(*wb);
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
