/*
 * Keeps a process-wide list of pairs, a descriptor path and the folder's real path, and swaps the
 * first for the second in message text. NameHeldFolder fills the list; the Exception constructor
 * passes each message through WithOwnFolderNames. One mutex guards the list.
 */
#include "platform/HeldFolders.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct THeldFolder {
    QString Held;
    QString Own;
};

std::mutex& HeldLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<THeldFolder>& Held()
{
    static std::vector<THeldFolder> held;
    return held;
}

// Most runs hold none: every message then passes without a lock.
std::atomic<bool> g_anyHeld{false};

}  // namespace

void NameHeldFolder(const QString& held, const QString& own)
{
    const std::lock_guard<std::mutex> guard(HeldLock());
    for (THeldFolder& f : Held())
        if (f.Held == held) {
            // A descriptor number can be reused for another folder, so the newer name replaces the
            // old one.
            f.Own = own;
            return;
        }
    Held().push_back({held, own});
    g_anyHeld.store(true, std::memory_order_release);
}

QString WithOwnFolderNames(QString text) noexcept
{
    if (!g_anyHeld.load(std::memory_order_acquire) || text.isEmpty())
        return text;
    try {
        const std::lock_guard<std::mutex> guard(HeldLock());
        for (const THeldFolder& f : Held()) {
            for (qsizetype at = 0; (at = text.indexOf(f.Held, at)) >= 0;) {
                const qsizetype end = at + f.Held.size();
                // "/proc/self/fd/1" is no part of "/proc/self/fd/12".
                if (end < text.size() && text.at(end).isDigit()) {
                    // A digit follows, so this is a longer number; the search goes on behind it.
                    at = end;
                    continue;
                }
                text.replace(at, f.Held.size(), f.Own);
                // Skipping the inserted name keeps the loop from searching its own replacement.
                at += f.Own.size();
            }
        }
    } catch (...) {
        // Told by the held path rather than not at all.
    }
    return text;
}
