// One open file per DAT file per process, shared by the stores that open it,
// and the turns those stores take at writing it.
#include "configbase/ConfigBaseFile.h"
#include "configbase/DatBlockFormat.h"
#include "configbase/DatCache.h"
#include "configbase/DatLock.h"

#include "platform/PlainFile.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Dat;

namespace {

std::vector<std::unique_ptr<TDatOpenFile>>& Registry()
{
    thread_local std::vector<std::unique_ptr<TDatOpenFile>> files;
    return files;
}

// A forked child shares the parent's descriptions, and with them their
// locks: its own stores open the file anew, as another process.
void ForgetInChild()
{
    for (auto& f : Registry())
        (void)f.release();  // still named by the parent's stores copied here
    Registry().clear();
}

// Stores live on one thread; a file open on two threads is two files.
std::vector<std::unique_ptr<TDatOpenFile>>& OpenFiles()
{
    static const bool registered = [] { return ::pthread_atfork(nullptr, nullptr, ForgetInChild) == 0; }();
    (void)registered;
    return Registry();
}

} // namespace

int TConfigBaseFile::OpenDat(int flags, struct stat* st) const
{
    if (Folder() == -1) {
        errno = m_walkError;
        return -1;
    }
    // A link a reader may follow and a writer may not: the file is read only.
    if ((flags & (O_WRONLY | O_RDWR)) && !m_writeRefusal.isEmpty()) {
        errno = ELinkRefused;
        return -1;
    }
    // The system's own link (a descriptor's) only the system follows.
    if (m_place.SystemLink())
        return OpenPlainFile(m_path, flags, st);
    return OpenPlainFileAt(Folder(), Entry(), flags, st);
}

bool TConfigBaseFile::DatState(struct stat& st) const
{
    if (Folder() == -1)
        return false;
    return ::fstatat(Folder(), Entry().constData(), &st, m_place.SystemLink() ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

bool TConfigBaseFile::IsOpenInProcess() const
{
    struct stat st;
    if (!DatState(st))
        return false;
    return std::any_of(OpenFiles().begin(), OpenFiles().end(),
                       [&](const auto& f) { return f->Device == st.st_dev && f->Inode == st.st_ino; });
}

bool TConfigBaseFile::JoinFile(bool write, bool& fresh)
{
    auto& files = OpenFiles();
    TDatOpenFile* file = nullptr;
    struct stat st;
    if (DatState(st))
        for (const auto& f : files)
            if (f->Device == st.st_dev && f->Inode == st.st_ino)
                file = f.get();
    fresh = file == nullptr;
    if (!file) {
        // Only a plain file: a pipe or a device under the name would hold
        // the opening, or feed it without end.
        int fd = write ? OpenDat(O_RDWR) : -1;
        const bool writable = fd != -1;
        if (fd == -1 && (!write || NoPlainFileText(errno).isEmpty()))
            fd = OpenDat(O_RDONLY);
        if (fd == -1)
            return false;
        auto f = std::make_unique<TDatOpenFile>();
        if (::fstat(fd, &st) == 0) {
            f->Device = st.st_dev;
            f->Inode = st.st_ino;
        }
        f->Fd = fd;
        f->Writable = writable;
        file = f.get();
        files.push_back(std::move(f));
    } else if (write && !file->Writable) {
        // Opened for reading first: a writer needs a description that
        // writes. The readers' lock, if ours holds it, goes with it: no save
        // of another process is under way, so the new one's comes at once.
        const int fd = OpenDat(O_RDWR);
        if (fd != -1) {
            if (file->Readers > 0)
                LockContents(fd, TLockKind::Shared, ContentsWaitMs);
            ::close(file->Fd);
            file->Fd = fd;
            file->Writable = true;
            for (TConfigBaseFile* store : file->Stores)
                if (!store->m_creating)
                    store->FileHandle = fd;
        }
    }
    // A save another store has begun reaches the file before this one reads it.
    if (file->Holder)
        file->Holder->EndTurn();
    ++file->Users;
    file->Stores.push_back(this);
    m_share = file;
    m_stamp = file->Stamp;
    m_saves = file->Saves;
    return true;
}

void TConfigBaseFile::BecomeWriter()
{
    if (!m_share->Writable) {
        ReadOnly = true;
        return;
    }
    if (!m_writer) {
        m_writer = true;
        ++m_share->Writers;
    }
    // One writing process at a time.
    if (!m_share->WriterLocked)
        m_share->WriterLocked = Lock(m_share->Fd);
    m_busy = !m_share->WriterLocked;
}

void TConfigBaseFile::StartReading()
{
    if (m_reader || !m_share || m_creating)
        return;
    // A save of another process in progress is waited for.
    if (m_share->Readers == 0 && !LockContents(m_share->Fd, TLockKind::Shared, ContentsWaitMs))
        BusyError();
    ++m_share->Readers;
    m_reader = true;
}

void TConfigBaseFile::StopReading()
{
    if (!m_reader)
        return;
    m_reader = false;
    if (--m_share->Readers == 0)
        LockContents(m_share->Fd, TLockKind::None, 0);
}

void TConfigBaseFile::StopReadingIfHeld()
{
    // Everything this store reads of its version is in memory: the whole
    // file read once, or one run read ahead that holds all of it.
    if (m_reader && !m_writing &&
        (m_frozen || (m_image && m_image->Length() >= m_fileSize) || (m_cacheStart == 0 && m_cacheSize >= m_fileSize)))
        StopReading();
}

void TConfigBaseFile::LeaveFile()
{
    TDatOpenFile* file = m_share;
    if (!file)
        return;
    StopReading();
    m_share = nullptr;
    if (file->Holder == this) {
        file->Holder = nullptr;
        ++file->Stamp;
    }
    std::erase(file->Stores, this);
    --file->Users;
    if (m_writer)
        --file->Writers;
    m_writer = false;
    if (file->Users == 0) {
        ::close(file->Fd);  // its locks go with it
        std::erase_if(OpenFiles(), [file](const auto& f) { return f.get() == file; });
    } else if (file->Writers == 0 && file->WriterLocked) {
        Unlock(file->Fd);
        file->WriterLocked = false;
    }
}

void TConfigBaseFile::SyncShared()
{
    for (TCfgDescriptor& d : Descriptors)
        d.KeptDirectory = 0;
    TDatOpenFile* file = m_share;
    if (file->Holder && file->Holder != this)
        file->Holder->EndTurn();
    if (m_saves != file->Saves)
        Resync();
    m_stamp = file->Stamp;
}

void TConfigBaseFile::EndTurn()
{
    // Another store of the process is about to touch the file: this store's
    // save goes to disk now, with the objects it holds changed, so that the
    // file holds a whole base.
    try {
        if (!Failed) {
            for (TCfgDescriptor& d : Descriptors)
                if (d.InUse() && (d.Flags & cdfChanged))
                    WriteObject(d);
            Commit();
        }
    } catch (...) {
        // Reported already; the save is discarded below.
        Failed = true;
    }
    if (Failed)
        Discard();
    EndOwnTurn();
}

void TConfigBaseFile::PublishSave()
{
    if (m_share) {
        TDatOpenFile& file = *m_share;
        ++file.Saves;
        for (uint16_t block : m_deleted)
            file.Deleted.emplace_back(file.Saves, block);
        m_saves = file.Saves;
        // What every store has taken up is no longer needed.
        uint64_t oldest = file.Saves;
        for (const TConfigBaseFile* store : file.Stores)
            oldest = std::min(oldest, store->m_saves);
        std::erase_if(file.Deleted, [oldest](const auto& e) { return e.first <= oldest; });
    }
    // What this store wrote is the version it reads from now on.
    if (!m_creating) {
        m_image.reset();
        NoteVersion();
    }
    EndOwnTurn();
}

void TConfigBaseFile::EndOwnTurn()
{
    m_writing = false;
    m_deleted.clear();
    if (m_share && m_share->Holder == this) {
        m_share->Holder = nullptr;
        ++m_share->Stamp;
        m_stamp = m_share->Stamp;
    }
}

void TConfigBaseFile::Resync()
{
    // Another store of the process saved the file: the header, the blocks
    // read ahead and what this store holds are taken from the file again.
    const uint64_t since = m_saves;
    m_saves = m_share->Saves;
    if (m_creating)
        return;
    m_cacheStart = m_cacheSize = 0;
    m_windowReads = 0;
    struct stat st;
    m_fileSize = ::fstat(FileHandle, &st) == 0 ? st.st_size : 0;
    // The file as the other store left it is the version read from now on.
    m_image.reset();
    NoteVersion();
    uint8_t h[10];
    if (::pread(FileHandle, h, 10, 0) != 10)
        IoError(errno ? errno : EIO);
    Header.LastBlock = GetU16(h + 6);
    Header.FirstFreeBlock = GetU16(h + 8);
    m_owner.clear();
    for (int i = 0; i < DatHandleCount; ++i) {
        TCfgDescriptor& d = Descriptors[size_t(i)];
        if (!d.InUse() || d.Blocks.empty())
            continue;
        const uint16_t first = d.Blocks.front();
        // A deleted object's handle goes, as when this store deletes it.
        const bool deleted = std::any_of(m_share->Deleted.begin(), m_share->Deleted.end(),
                                         [&](const auto& e) { return e.first > since && e.second == first; });
        if (deleted) {
            ReleaseDescriptor(i);
        } else if (d.Flags & cdfChanged) {
            // Changed here: written over the chain as it is now.
            TCfgDescriptor now;
            ReadChain(first, now);
            d.Blocks = now.Blocks;
            d.BlockCount = now.BlockCount;
        } else {
            ReadChain(first, d);
            if (d.Kind == cdkPart)
                CheckDirectory(d);
            else
                CheckCollection(d);
        }
    }
}
