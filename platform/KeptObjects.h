#pragma once
// Objects a subsystem keeps for the whole run (a cache's index, an
// allocator's cursor), made on first use. One owner holds them all and
// releases them at shut-down, the last made first. A kept object asked for
// again after the release is made anew and owned again.
#include <atomic>

namespace KeptObjects {
// Takes the object behind slot into the owner; release empties the slot and
// frees it. Called once per making, in the order the objects are made.
void Own(void* slot, void (*release)(void*));
}

// Releases every kept object, the last made first. The program's last
// shut-down step; runs again at exit for whatever was made after it.
void ReleaseKeptObjects();
// Kept objects now alive (for tests).
int KeptObjectCount();

// A kept object of type T. Declared at namespace scope: it is constant
// initialised and never destroyed itself, so it can be asked for at any
// time of the run.
template <class T>
class TKept {
public:
    constexpr TKept() = default;
    TKept(const TKept&) = delete;
    TKept& operator=(const TKept&) = delete;

    T& Get()
    {
        if (T* object = m_object.load(std::memory_order_acquire))
            return *object;
        return Make();
    }
    // Null while nothing is made.
    T* Find() const { return m_object.load(std::memory_order_acquire); }

private:
    T& Make()
    {
        // Made outside any lock: its constructor may ask for another kept
        // object. Of two threads that make it at once, the first one kept
        // wins.
        T* made = new T;
        T* expected = nullptr;
        if (!m_object.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
            delete made;
            return *expected;
        }
        KeptObjects::Own(this, &TKept::Release);
        return *made;
    }
    static void Release(void* slot)
    {
        delete static_cast<TKept*>(slot)->m_object.exchange(nullptr, std::memory_order_acq_rel);
    }

    std::atomic<T*> m_object{nullptr};
};
