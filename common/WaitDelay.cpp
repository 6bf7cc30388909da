/*
 * Keeps one process-wide delay that overrides the callers' own while a scope lives.
 */
#include "common/WaitDelay.h"

#include <atomic>

namespace {

// Negative: no scope set one. Read from any thread.
std::atomic<long long> g_delayMs{-1};

}  // namespace

std::chrono::milliseconds WaitBoxDelay(std::chrono::milliseconds usual)
{
    const long long set = g_delayMs.load(std::memory_order_relaxed);
    return set < 0 ? usual : std::chrono::milliseconds(set);
}

// A negative delay is stored as 0, because negative means unset; exchange returns the outer
// scope's value.
TWaitBoxDelayScope::TWaitBoxDelayScope(std::chrono::milliseconds delay)
    : m_saved(g_delayMs.exchange(delay.count() < 0 ? 0 : delay.count()))
{
}

TWaitBoxDelayScope::~TWaitBoxDelayScope()
{
    g_delayMs.store(m_saved);
}
