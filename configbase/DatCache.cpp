// Reading a DAT file: runs of blocks read ahead, a file of moderate size read
// whole, and the memory of files this process saved.
#include "configbase/ConfigBaseFile.h"
#include "configbase/DatBlockFormat.h"
#include "configbase/DatCache.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace Dat {

namespace {

// What this process knows of files it saved: the file as fstat saw it
// after the save, its header, and per block what holds it. A save stamps
// the file's modification time to the nanosecond; any later change of the
// file by anyone gives it another time (a change or modification time is
// otherwise the clock's last tick), so a file that still looks the same
// holds what the save left, which was sound: the next save of it needs no
// second walk of the whole base.
struct TSavedFile {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
    timespec Changed{};
    TDatHeader Header;
    std::vector<uint32_t> Owners;
};

std::vector<TSavedFile>& SavedFiles()
{
    thread_local std::vector<TSavedFile> files;  // the latest last
    return files;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool SameHeader(const TDatHeader& a, const TDatHeader& b)
{
    return a.Signature == b.Signature && a.Format == b.Format && a.BlockSize == b.BlockSize &&
           a.LastBlock == b.LastBlock && a.FirstFreeBlock == b.FirstFreeBlock;
}

// The memory of the last whole read, kept for the next one: every save
// reads its file whole, and fresh memory costs more than the read itself.
struct TSpareCache {
    std::unique_ptr<uint8_t[]> Data;
    int64_t Capacity = 0;
};

TSpareCache& SpareCache()
{
    thread_local TSpareCache spare;
    return spare;
}

} // namespace

const std::vector<uint32_t>* SavedOwners(const struct stat& st, const TDatHeader& header)
{
    for (const TSavedFile& f : SavedFiles())
        if (f.Device == st.st_dev && f.Inode == st.st_ino && f.Size == st.st_size &&
            SameTime(f.Modified, st.st_mtim) && SameTime(f.Changed, st.st_ctim) && SameHeader(f.Header, header))
            return &f.Owners;
    return nullptr;
}

void RememberSave(int fd, const TDatHeader& header, const std::vector<uint32_t>& owners)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return;
    std::vector<TSavedFile>& files = SavedFiles();
    std::erase_if(files, [&](const TSavedFile& f) { return f.Device == st.st_dev && f.Inode == st.st_ino; });
    if (std::find(owners.begin(), owners.end(), OwnerTaken) != owners.end())
        return;
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {{0, UTIME_OMIT}, now};
    // A file system that keeps coarser times (or a file of another owner)
    // gets no stamp, and its next save walks it again.
    if (::futimens(fd, times) != 0 || ::fstat(fd, &st) != 0 || !SameTime(st.st_mtim, now))
        return;
    if (files.size() >= 8)
        files.erase(files.begin());
    files.push_back({st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, header, owners});
}

} // namespace Dat

using namespace Dat;

void TConfigBaseFile::ReadFile(int64_t offset, void* buffer, size_t size)
{
    // The file as it lies on disk: the run read ahead always mirrors it.
    if (offset >= m_cacheStart && offset + int64_t(size) <= m_cacheStart + m_cacheSize) {
        std::memcpy(buffer, m_cache.get() + (offset - m_cacheStart), size);
        return;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(FileHandle, static_cast<char*>(buffer) + done, size - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            IoError(errno);
        }
        if (n == 0)
            IoError(ENODATA);  // the file ends here
        done += size_t(n);
    }
}

const uint8_t* TConfigBaseFile::BlockData(uint16_t block)
{
    if (!m_dirtyBlocks.empty() && block < m_dirtySlot.size() && m_dirtySlot[block] >= 0)
        return m_dirty[size_t(m_dirtySlot[block])].get();
    // Objects lie mostly in consecutive blocks: one read brings in the
    // blocks that follow as well, so loading a file costs a system call per
    // run of blocks, not per block.
    const int b = Header.BlockSize;
    const int64_t offset = int64_t(block) * b;
    if (offset >= m_cacheStart && offset + b <= m_cacheStart + m_cacheSize)
        return m_cache.get() + (offset - m_cacheStart);
    // Objects written over many saves lie scattered: a window slid from
    // block to block would read the file many times over, so a file of
    // moderate size is read whole once a few windows have missed. A save of
    // one description needs no more than those few.
    constexpr int windowsBeforeWhole = 32;
    if (!m_creating && ++m_windowReads > windowsBeforeWhole && LoadWholeFile() &&
        offset + b <= m_cacheStart + m_cacheSize)
        return m_cache.get() + (offset - m_cacheStart);
    // A small file needs no more than itself.
    const int64_t wanted = std::min<int64_t>(DatReadAhead, std::max<int64_t>(m_fileSize - offset, b));
    const int64_t capacity = std::max<int64_t>(b, (wanted / b) * b);
    if (m_cacheCapacity < capacity) {
        m_cache = std::make_unique_for_overwrite<uint8_t[]>(size_t(capacity));
        m_cacheCapacity = capacity;
    }
    m_cacheSize = 0;
    int64_t got = 0;
    while (got < capacity) {
        const ssize_t n = ::pread(FileHandle, m_cache.get() + got, size_t(capacity - got), off_t(offset + got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            IoError(errno);
        }
        if (n == 0)
            break;
        got += n;
    }
    if (got < b)
        FileError(QStringLiteral("Объект загружен неполностью."));
    m_cacheStart = offset;
    m_cacheSize = got - got % b;
    return m_cache.get();
}

namespace {

// Fresh memory is filled page by page on first touch, which for a base of
// tens of megabytes costs more than reading it: large pages cut the count of
// those faults by hundreds. Only a hint; the kernel may refuse it.
void AskForLargePages(uint8_t* data, int64_t size)
{
    constexpr uintptr_t Large = uintptr_t(2) << 20;
    if (size < int64_t(4 * Large))
        return;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + Large - 1) & ~(Large - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + uintptr_t(size)) & ~(Large - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

} // namespace

bool TConfigBaseFile::LoadWholeFile()
{
    // The check walks every block: one read of the whole file, kept for
    // the loads and the save that follow.
    struct stat st;
    if (::fstat(FileHandle, &st) != 0 || st.st_size > WholeReadLimit)
        return false;
    const int b = Header.BlockSize;
    const int64_t size = st.st_size - st.st_size % b;
    if (m_cacheStart == 0 && m_cacheSize >= size)
        return true;
    if (m_cacheCapacity < std::max<int64_t>(size, b)) {
        TSpareCache& spare = SpareCache();
        if (spare.Capacity >= size) {
            m_cache = std::move(spare.Data);
            m_cacheCapacity = spare.Capacity;
            spare.Capacity = 0;
        } else {
            m_cache = std::make_unique_for_overwrite<uint8_t[]>(size_t(std::max<int64_t>(size, b)));
            m_cacheCapacity = std::max<int64_t>(size, b);
            AskForLargePages(m_cache.get(), m_cacheCapacity);
        }
    }
    m_cacheStart = m_cacheSize = 0;
    int64_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(FileHandle, m_cache.get() + got, size_t(size - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    m_cacheSize = got - got % b;
    m_fileSize = std::max<int64_t>(m_fileSize, st.st_size);
    return true;
}

void TConfigBaseFile::CloseFile()
{
    // A created file is this store's own; an opened one the process's.
    if (FileHandle != -1 && (!m_share || FileHandle != m_share->Fd))
        ::close(FileHandle);
    FileHandle = -1;
    LeaveFile();
    m_cacheStart = m_cacheSize = 0;
    if (m_cacheCapacity > DatReadAhead) {
        TSpareCache& spare = SpareCache();
        if (m_cacheCapacity > spare.Capacity) {
            spare.Data = std::move(m_cache);
            spare.Capacity = m_cacheCapacity;
        }
        m_cache.reset();
        m_cacheCapacity = 0;
    }
}
