#pragma once
// The main of a benchmark of windows: an application on the offscreen
// platform, then every benchmark; before runs once the application exists.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QtGlobal>

inline int RunOffscreenBenchmarks(int argc, char** argv, void (*before)() = nullptr)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (before)
        before();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
