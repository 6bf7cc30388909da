#pragma once
// How long an operation runs before its wait box comes up. Each caller
// names its own usual delay; a test sets one delay for every caller for a
// scope (zero: the box comes up at the first look), so that it decides by
// the box shown and never by how fast the machine is.
#include <chrono>

// The delay in force: the one a scope set, else the caller's usual one.
std::chrono::milliseconds WaitBoxDelay(std::chrono::milliseconds usual);

// Sets the delay of every wait box for its lifetime, putting back the one
// before (scopes nest).
class TWaitBoxDelayScope {
public:
    explicit TWaitBoxDelayScope(std::chrono::milliseconds delay);
    ~TWaitBoxDelayScope();
    TWaitBoxDelayScope(const TWaitBoxDelayScope&) = delete;
    TWaitBoxDelayScope& operator=(const TWaitBoxDelayScope&) = delete;

private:
    long long m_saved;
};
