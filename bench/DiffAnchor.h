#pragma once
// The anchor the tool is measured against: GNU diff over the text dumps of
// the two DAT files, as a whole process of its own; and the pieces to run
// and time whole processes.
#include "BenchMemory.h"
#include "configbase/ConfigBaseFile.h"
#include "configbase/ConfigBaseText.h"
#include "workbench/VersionSelection.h"
#include "workbench/Workbench.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <memory>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace benchanchor {

using ::PeakBytes;
using ::ResetPeakBytes;
using ::StatusBytes;

// One whole process: its wall and CPU seconds and what it printed.
struct TProcessRun {
    double Wall = 0;
    double Cpu = 0;
    int Status = -1;
    std::string Out;
};

inline TProcessRun RunProcess(const std::vector<QByteArray>& argv, bool keepOutput)
{
    std::vector<char*> args;
    for (const QByteArray& a : argv)
        args.push_back(const_cast<char*>(a.constData()));
    args.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (keepOutput) {
        if (::pipe(pipeFds) != 0)
            qFatal("no pipe");
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    TProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        qFatal("cannot run %s", args[0]);
    posix_spawn_file_actions_destroy(&actions);
    if (keepOutput) {
        ::close(pipeFds[1]);
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            run.Out.append(buffer, size_t(n));
        ::close(pipeFds[0]);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.Cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double Minimum(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// The machine's load over the last minute, as uptime shows it: timings of
// a shared machine mean little without it.
inline double LoadAverage()
{
    double load[1] = {0};
    return ::getloadavg(load, 1) == 1 ? load[0] : -1;
}

inline void Dump(const QString& dat, const QString& text)
{
    TConfigBaseFile base;
    if (!base.Open(dat, false, QString(), 0))
        qFatal("cannot open %s", qPrintable(dat));
    DumpToText(base, dat, text);
    base.Close();
}

// The median wall seconds of diff over the dumps of two DAT files (written
// beside them once), and the dumps' size.
struct TDiffAnchor {
    double Seconds = 0;
    double DumpBytes = 0;
};

inline TDiffAnchor DiffOfDumps(const QString& newDat, const QString& curDat, int runs = 5)
{
    const QString newText = newDat + QStringLiteral(".txt"), curText = curDat + QStringLiteral(".txt");
    if (!QFileInfo::exists(newText))
        Dump(newDat, newText);
    if (!QFileInfo::exists(curText))
        Dump(curDat, curText);
    std::vector<double> walls;
    for (int i = 0; i < runs; ++i)
        walls.push_back(RunProcess({"diff", newText.toLocal8Bit(), curText.toLocal8Bit()}, false).Wall);
    return {Median(walls), double(QFileInfo(newText).size() + QFileInfo(curText).size())};
}

// A load and comparison run in this process (run() gives its seconds)
// against diff of the dumps as a process of its own, alternated: medians,
// and their ratio; and the peak of the whole process over a run (whatever
// the process held before included, which base_MB gives) against the two
// files.
template <class TRun>
void AgainstDiff(benchmark::State& state, const QString& newDat, const QString& curDat, TRun run)
{
    TDiffAnchor anchor = DiffOfDumps(newDat, curDat, 1);
    std::vector<double> tool, diff, peak, base;
    for (auto _ : state) {
        diff.push_back(DiffOfDumps(newDat, curDat, 1).Seconds);
        ResetPeakBytes();
        base.push_back(StatusBytes("VmRSS:"));
        tool.push_back(run());
        peak.push_back(PeakBytes());
        state.SetIterationTime(tool.back());
    }
    const double datBytes = double(QFileInfo(newDat).size() + QFileInfo(curDat).size());
    state.counters["tool_s"] = Median(tool);
    state.counters["diff_s"] = Median(diff);
    state.counters["ratio"] = Median(tool) / Median(diff);
    state.counters["peak_MB"] = Median(peak) / 1e6;
    state.counters["peak_per_dat"] = Median(peak) / datBytes;
    state.counters["base_MB"] = Median(base) / 1e6;
    state.counters["load_avg"] = LoadAverage();
    state.counters["dat_MB"] = datBytes / 1e6;
    state.counters["dump_MB"] = anchor.DumpBytes / 1e6;
}

// Seconds from nothing to both versions loaded and compared; the release
// is not timed.
template <class TLoad, class TRelease>
double LoadAndCompare(TLoad load, TRelease release)
{
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<TWorkbench> wb = load();
    wb->PrepareComparison();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    release(wb);
    return seconds;
}

} // namespace benchanchor
