#pragma once
// Runs of a benchmark in a process of their own, forked from the bench: the
// peak memory a run reaches is its own, whatever the runs before it left
// with the allocator. The run hands back plain figures through a pipe.
#include "BenchMemory.h"

#include <QtGlobal>

#include <functional>
#include <type_traits>

#include <sys/wait.h>
#include <unistd.h>

// The peak resident memory of the child above what it held when it began,
// in megabytes, for the run to read at its end.
struct TChildPeak {
    double Before = StatusBytes("VmRSS:");
    double GrownMB() const { return (PeakBytes() - Before) / (1024.0 * 1024.0); }
};

template <class TFigures>
TFigures InChildProcess(const std::function<TFigures()>& run)
{
    static_assert(std::is_trivially_copyable_v<TFigures>);
    int channel[2];
    if (::pipe(channel) != 0)
        qFatal("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // The peak counts from here, not from what the bench held before.
        ResetPeakBytes();
        const TFigures figures = run();
        const bool sent = ::write(channel[1], &figures, sizeof figures) == ssize_t(sizeof figures);
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    TFigures figures{};
    if (::read(channel[0], &figures, sizeof figures) != ssize_t(sizeof figures))
        qFatal("the child wrote no figures");
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return figures;
}
