#pragma once
// A zip archive whose directory claims a part far larger than the file can
// hold, and a bound on the memory the process may take meanwhile: a reader
// that allocates what the directory claims fails under it.
#include <QByteArray>
#include <QFile>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

// The archive with the uncompressed size of the part, in its local header
// and in the central directory, made the size given.
inline QByteArray WithClaimedSize(QByteArray zip, const QByteArray& part, quint32 size)
{
    const auto u16 = [&](qsizetype at) { return quint32(uchar(zip[at])) | quint32(uchar(zip[at + 1])) << 8; };
    const auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
    const auto put32 = [&](qsizetype at) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char(size >> (8 * i));
    };
    for (qsizetype at = 0; (at = zip.indexOf(QByteArrayLiteral("PK\x01\x02"), at)) >= 0; at += 4)
        if (zip.mid(at + 46, u16(at + 28)) == part) {
            put32(at + 24);
            put32(qsizetype(u32(at + 42)) + 22);
        }
    return zip;
}

// While it lives, the process may take only so many bytes of address space
// more than it holds. Not under the address sanitizer, whose shadow memory
// such a bound does not suit.
class TMemoryBound {
public:
    explicit TMemoryBound(rlim_t more)
    {
#if !defined(__SANITIZE_ADDRESS__)
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly) || ::getrlimit(RLIMIT_AS, &m_saved) != 0)
            return;
        const rlim_t held = rlim_t(statm.readAll().split(' ').value(0).toULongLong()) * rlim_t(::sysconf(_SC_PAGESIZE));
        const rlimit bound{std::min(held + more, m_saved.rlim_max), m_saved.rlim_max};
        m_set = ::setrlimit(RLIMIT_AS, &bound) == 0;
#else
        (void)more;
#endif
    }
    ~TMemoryBound()
    {
        if (m_set)
            ::setrlimit(RLIMIT_AS, &m_saved);
    }
    TMemoryBound(const TMemoryBound&) = delete;
    TMemoryBound& operator=(const TMemoryBound&) = delete;

private:
    rlimit m_saved{};
    bool m_set = false;
};

// Takes for good every byte the process may still be given: its address
// space bound to what it holds, and whatever the allocator keeps free taken
// in every size. Afterwards every allocation fails. For a child process;
// false under the address sanitizer, whose shadow memory suits no bound.
inline bool TakeAllMemory()
{
#if !defined(__SANITIZE_ADDRESS__)
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return false;
    const rlim_t held = rlim_t(statm.readAll().split(' ').value(0).toULongLong()) * rlim_t(::sysconf(_SC_PAGESIZE));
    statm.close();
    rlimit bound{};
    if (::getrlimit(RLIMIT_AS, &bound) != 0)
        return false;
    bound.rlim_cur = std::min(held, bound.rlim_max);
    if (::setrlimit(RLIMIT_AS, &bound) != 0)
        return false;
    // Kept where the compiler cannot drop the allocations.
    const auto take = [](size_t size) {
        void* volatile taken = nullptr;
        do
            taken = std::malloc(size);
        while (taken);
    };
    for (size_t size = size_t(1) << 30; size > 2048; size /= 2)
        take(size);
    for (size_t size = 2048; size > 0; --size)
        take(size);
    return true;
#else
    return false;
#endif
}
