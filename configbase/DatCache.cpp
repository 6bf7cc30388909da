// Reading a DAT file: runs of blocks read ahead, a file of moderate size read
// whole, and the memory of files this process saved.
#include "configbase/ConfigBaseFile.h"
#include "configbase/DatBlockFormat.h"
#include "configbase/DatCache.h"

#include "common/Parallel.h"
#include "platform/KeptObjects.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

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

// Fresh memory is filled page by page on first touch, which for a base of
// tens of megabytes costs more than reading it: large pages cut the count of
// those faults by hundreds. Only a hint; the kernel may refuse it.
constexpr int64_t LargePage = int64_t(2) << 20;

// The images in use in this process. An image lives as long as a base
// reads it (the parts of one run share it) and gives its memory back when
// the last one closes: holding it longer would only raise the peak.
struct TKeptImages {
    std::mutex Lock;
    std::vector<std::weak_ptr<const TImage>> Images;
};

constinit TKept<TKeptImages> g_kept;

TKeptImages& Kept()
{
    return g_kept.Get();
}

std::shared_ptr<const TImage> FindKept(TKeptImages& kept, const TDatVersion& version)
{
    std::erase_if(kept.Images, [](const auto& i) { return i.expired(); });
    for (const auto& weak : kept.Images)
        if (auto image = weak.lock(); image && image->Version() == version)
            return image;
    return nullptr;
}

// Reads bytes [0, size) of the file into data. A large file is read in
// slices side by side: most of the time of a read into fresh memory goes to
// faulting and clearing its pages, which one thread does one after another.
bool ReadRange(int fd, uint8_t* data, int64_t size)
{
    auto read = [fd, data](int64_t from, int64_t to) {
        while (from < to) {
            const ssize_t n = ::pread(fd, data + from, size_t(to - from), off_t(from));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            from += n;
        }
        return true;
    };
    constexpr int64_t SliceMin = 4 * LargePage;
    const int slices = int(std::min<int64_t>(ParallelThreads(), size / SliceMin));
    if (slices < 2)
        return read(0, size);
    // Slices end on large pages, so that no two threads fault one page.
    std::atomic<bool> ok{true};
    RunInParallel(slices, [&](int k) {
        const auto bound = [&](int i) {
            return i == slices ? size : std::min(size, size * i / slices / LargePage * LargePage);
        };
        if (!read(bound(k), bound(k + 1)))
            ok = false;
    });
    return ok;
}

} // namespace

TDatVersion VersionOf(const struct stat& st)
{
    return {uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
            int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

TImage::TImage(const TDatVersion& version, int64_t length) : m_version(version), m_length(length)
{
    // A mapping of its own: the memory is the file's bytes alone, and goes
    // back to the system whole when the last reader lets go.
    m_mapped = std::max<int64_t>(length, 1);
    void* p = ::mmap(nullptr, size_t(m_mapped), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    m_data = static_cast<uint8_t*>(p);
    if (m_mapped >= 4 * LargePage)
        ::madvise(p, size_t(m_mapped), MADV_HUGEPAGE);
}

TImage::~TImage()
{
    ::munmap(m_data, size_t(m_mapped));
}

std::shared_ptr<const TImage> KeptImage(const TDatVersion& version)
{
    TKeptImages& kept = Kept();
    std::lock_guard guard(kept.Lock);
    return FindKept(kept, version);
}

std::shared_ptr<const TImage> ShareImage(int fd, const TDatVersion& version, int blockSize, bool& changed)
{
    changed = false;
    TKeptImages& kept = Kept();
    // Held over the read: parts that start together wait for one read
    // instead of making one each.
    std::lock_guard guard(kept.Lock);
    if (auto image = FindKept(kept, version))
        return image;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return nullptr;
    if (VersionOf(st) != version) {
        changed = true;
        return nullptr;
    }
    if (st.st_size > WholeReadLimit || blockSize <= 0)
        return nullptr;
    const int64_t size = st.st_size - st.st_size % blockSize;
    auto image = std::make_shared<TImage>(version, size);
    if (!ReadRange(fd, image->m_data, size))
        return nullptr;
    // Changed while it was read: half of one version and half of another.
    if (::fstat(fd, &st) != 0 || VersionOf(st) != version) {
        changed = true;
        return nullptr;
    }
    kept.Images.push_back(image);
    return image;
}

std::shared_ptr<const TImage> PrivateImage(const TDatVersion& version, const std::vector<uint8_t>& bytes)
{
    auto image = std::make_shared<TImage>(version, int64_t(bytes.size()));
    std::memcpy(image->m_data, bytes.data(), bytes.size());
    return image;
}

void ForgetImages(uint64_t device, uint64_t inode)
{
    TKeptImages& kept = Kept();
    std::lock_guard guard(kept.Lock);
    std::erase_if(kept.Images, [&](const auto& weak) {
        const auto i = weak.lock();
        return !i || (i->Version().Device == device && i->Version().Inode == inode);
    });
}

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
    ForgetImages(uint64_t(st.st_dev), uint64_t(st.st_ino));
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

void TConfigBaseFile::NoteVersion()
{
    struct stat st;
    if (::fstat(FileHandle, &st) != 0)
        return;  // the header read that follows fails
    m_version = VersionOf(st);
    m_image = KeptImage(m_version);
}

void TConfigBaseFile::CheckUnchanged()
{
    // Another program that writes the file while it is read would leave a
    // base of half the old blocks and half the new: refused instead.
    if (m_version.Size < 0 || m_creating)
        return;
    StartReading();
    struct stat st;
    if (::fstat(FileHandle, &st) != 0)
        IoError(errno);
    if (VersionOf(st) != m_version)
        ChangedOnDisk();
}

void TConfigBaseFile::ChangedOnDisk()
{
    // What was read of the old version and what is read of the new one do
    // not make one base: the store's own message for a base that does not
    // hang together.
    FileError(QStringLiteral("Нарушена целостность раздела."));
}

void TConfigBaseFile::ReadFile(int64_t offset, void* buffer, size_t size)
{
    // The file as it lies on disk: the image and the run read ahead always
    // mirror it.
    if (m_image && offset + int64_t(size) <= m_image->Length()) {
        std::memcpy(buffer, m_image->Data() + offset, size);
        return;
    }
    if (m_frozen)
        IoError(ENODATA);  // the state read ends here
    if (offset >= m_cacheStart && offset + int64_t(size) <= m_cacheStart + m_cacheSize) {
        std::memcpy(buffer, m_cache.get() + (offset - m_cacheStart), size);
        return;
    }
    CheckUnchanged();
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
    if (!m_dirtyBlocks.empty())
        if (const int32_t slot = DirtySlot(block); slot >= 0)
            return m_dirty[size_t(slot)].get();
    const int b = Header.BlockSize;
    int64_t offset = int64_t(block) * b;
    if (m_image && offset + b <= m_image->Length())
        return m_image->Data() + offset;
    if (m_frozen)
        FileError(QStringLiteral("Объект загружен неполностью."));
    // Objects lie mostly in consecutive blocks: one read brings in the
    // blocks that follow as well, so loading a file costs a system call per
    // run of blocks, not per block.
    if (offset >= m_cacheStart && offset + b <= m_cacheStart + m_cacheSize)
        return m_cache.get() + (offset - m_cacheStart);
    // Objects written over many saves lie scattered: a window slid from
    // block to block would read the file many times over, so a file of
    // moderate size is read whole once the windows that missed have read a
    // quarter of it (at least a few of them). A save of one description
    // needs no more than those few; opening a large base (its root
    // directory, a few dozen blocks spread over the file) stays well below
    // the quarter, so that a run which opens a file to look at its version
    // and then loads it reads it whole once, for the load.
    const int64_t windowsBeforeWhole = std::max<int64_t>(32, m_fileSize / (4 * DatReadAhead));
    if (!m_creating && ++m_windowReads > windowsBeforeWhole && LoadWholeFile() && offset + b <= m_image->Length())
        return m_image->Data() + offset;
    CheckUnchanged();
    // A small file needs no more than itself, read from its start: then
    // every read of it is served from memory.
    if (m_fileSize <= DatReadAhead)
        offset = 0;
    const int64_t wanted = std::min<int64_t>(DatReadAhead, std::max<int64_t>(m_fileSize - offset, b));
    const int64_t capacity = std::max<int64_t>(b, (wanted / b) * b);
    if (m_cacheCapacity < capacity) {
        // Read into at once: taken past the allocation fill.
        m_cache = UnfilledBytes(size_t(capacity));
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
    if (got < int64_t(block) * b - offset + b)
        FileError(QStringLiteral("Объект загружен неполностью."));
    m_cacheStart = offset;
    m_cacheSize = got - got % b;
    StopReadingIfHeld();
    return m_cache.get() + (int64_t(block) * b - offset);
}

bool TConfigBaseFile::LoadWholeFile()
{
    // The check walks every block: one read of the whole file, kept for
    // the loads and the save that follow, and for other bases of the run.
    if (m_image)
        return true;
    if (m_creating || m_version.Size < 0)
        return false;
    bool changed = false;
    if (!(m_image = KeptImage(m_version))) {
        StartReading();
        m_image = ShareImage(FileHandle, m_version, Header.BlockSize, changed);
    }
    if (changed)
        ChangedOnDisk();
    StopReadingIfHeld();
    return m_image != nullptr;
}

bool TConfigBaseFile::ShareWholeFile()
{
    if (!IsOpen())
        return false;
    return LoadWholeFile();
}

void TConfigBaseFile::RequireVersionOf(const TConfigBaseFile& first)
{
    if (m_version != first.m_version)
        ChangedOnDisk();
}

bool TConfigBaseFile::OpenImageOf(const TConfigBaseFile& first)
{
    Close();
    if (!first.IsOpen() || !first.m_image)
        return false;
    ReadOnly = true;
    m_pinned = first.m_image;
    const bool opened = Open(first.FileName, false, QString(), 0);
    m_pinned.reset();
    return opened;
}

void TConfigBaseFile::CloseFile()
{
    // A created file is this store's own; an opened one the process's.
    if (FileHandle != -1 && (!m_share || FileHandle != m_share->Fd))
        ::close(FileHandle);
    FileHandle = -1;
    LeaveFile();
    m_cacheStart = m_cacheSize = 0;
    m_image.reset();
    for (TCfgDescriptor& d : Descriptors) {
        d.KeptDirectory = 0;
        d.FromImage = false;
        d.Image.reset();
    }
    m_version = TDatVersion();
}
