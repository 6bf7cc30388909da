#pragma once
// The workbench window of a kind over two DAT files, both versions loaded
// and compared, shown at a size a picture can be read at.
#include "workbench/VersionSelection.h"
#include "workbench/Workbench.h"
#include "workbench/fmUpgrade.h"

#include <gtest/gtest.h>

#include <functional>

// beforeComparison runs once both versions are loaded. A failed load or
// comparison is a fatal failure of the calling test.
inline void ShowWorkbenchWindow(TfmUpgrade& window, const QString& newPath, const QString& curPath,
                                const std::function<void(TWorkbench&)>& beforeComparison = {})
{
    TWorkbench& bench = window.Bench();
    bench.SetVersionPaths(newPath, curPath);
    bench.NewPathShown = newPath;
    bench.CurPathShown = curPath;
    ASSERT_TRUE(bench.LoadVersions());
    if (beforeComparison)
        beforeComparison(bench);
    ASSERT_TRUE(bench.PrepareComparison());
    window.resize(1200, 800);
    window.show();
    window.Refresh();
}
