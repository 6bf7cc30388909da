#include "platform/KeptObjects.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>

namespace {

// Fixed room and no destructor of its own: the list outlives every static
// object whose destructor may still ask for a kept one.
struct TEntry {
    void* Slot = nullptr;
    void (*Release)(void*) = nullptr;
};
constexpr int Room = 64;

struct TOwner {
    std::mutex Lock;
    TEntry Entries[Room]{};
    int Count = 0;
    bool ExitHookSet = false;
};
constinit TOwner g_owner;

void ReleaseAtExit()
{
    ReleaseKeptObjects();
}

} // namespace

namespace KeptObjects {

void Own(void* slot, void (*release)(void*))
{
    std::lock_guard guard(g_owner.Lock);
    if (g_owner.Count == Room) {
        // Kinds of kept objects are few and fixed; more is a fault of the build.
        std::fputs("Too many kept objects\n", stderr);
        std::terminate();
    }
    g_owner.Entries[g_owner.Count++] = {slot, release};
    if (!g_owner.ExitHookSet) {
        g_owner.ExitHookSet = true;
        std::atexit(ReleaseAtExit);
    }
}

} // namespace KeptObjects

void ReleaseKeptObjects()
{
    for (;;) {
        TEntry entry;
        {
            std::lock_guard guard(g_owner.Lock);
            if (g_owner.Count == 0)
                return;
            entry = g_owner.Entries[--g_owner.Count];
        }
        // Outside the lock: a destructor may ask for another kept object.
        entry.Release(entry.Slot);
    }
}

int KeptObjectCount()
{
    std::lock_guard guard(g_owner.Lock);
    return g_owner.Count;
}
