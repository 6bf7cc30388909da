#pragma once
// The main of a benchmark of windows: an application on the offscreen
// platform, then every benchmark; before runs once the application exists,
// after once the benchmarks are done.
#include "BenchMain.h"

#include <QApplication>
#include <QtGlobal>

inline int RunOffscreenBenchmarks(int argc, char** argv, void (*before)() = nullptr, void (*after)() = nullptr)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return RunBenchmarks<QApplication>(argc, argv, before, after);
}
