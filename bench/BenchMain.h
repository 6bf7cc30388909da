#pragma once
// The main of a benchmark: an application of the kind its code needs, then
// every benchmark; before runs once the application exists, after once the
// benchmarks are done.
#include "platform/LocalTime.h"
#include "platform/ProgramLocale.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

template <class App = QCoreApplication>
int RunBenchmarks(int argc, char** argv, void (*before)() = nullptr, void (*after)() = nullptr)
{
    PinLocalTimeZone();
    App app(argc, argv);
    PinProgramLocale();
    if (before)
        before();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (after)
        after();
    return 0;
}
