#pragma once
// The configuration base kept in a DAT container file: an array of
// fixed-size blocks in which every part directory and every collection is a
// chain of blocks. Each open handle holds its whole object in memory; changed
// objects are written back, whole, when their handle is closed, while
// directory changes and the header are written at once, all into the save.
//
// Everything written between opening (or creating) a file and closing it is
// one save, all or nothing: written blocks are kept aside until Close, which
// first copies the blocks it is about to overwrite into a rollback journal
// beside the file ("<file>-journal", flushed to disk; a new one with its
// folder), then writes the file, flushes it and clears the journal's header;
// the cleared journal stays for the next save to write over. Opening a file
// whose journal still checks out (a save stopped by a crash or a kill) puts
// the old blocks back first, unless the file already holds all the save
// wrote.
// A created file is written under a temporary name and renamed over the
// target at Close. Closing while an exception unwinds the stack, or after a
// file error, discards the save. Before the first write the whole base is
// checked once; a damaged base is refused and stays read-only. While a
// process writes a file it holds an advisory lock on it: a writer of another
// process is refused with "Файл '...' уже используется".
//
// Stores of one process that open one file share one open file (so that
// their locks never meet) and take turns: before a store touches the file,
// the save another store of the process has begun is written (its changed
// objects first), and the store takes up what that save changed.
#include "common/MemoryFill.h"
#include "common/Service.h"
#include "configbase/CustomConfigBase.h"
#include "platform/NameWalk.h"

#include <QString>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/types.h>

// Descriptor flags.
constexpr uint16_t cdfInUse = 1;
constexpr uint16_t cdfChanged = 2;
// Descriptor kinds.
constexpr uint8_t cdkPart = 0;
constexpr uint8_t cdkCollection = 1;

// One open object of a DAT file.
// Where one property of a loaded collection lies.
struct TCfgPropStart {
    uint16_t Number = 0;
    int8_t Type = 0;
    uint8_t HeaderSize = 0;
    int32_t Pos = 0;
    int32_t Size = 0;  // value size
};

namespace Dat {
class TImage;
}

struct TCfgDescriptor {
    uint16_t Flags = 0;
    uint8_t Kind = cdkPart;
    std::vector<uint8_t> Data;       // the object's bytes; kept between loads to spare allocations
    int32_t Capacity = 0;            // size of Data, a multiple of the block size
    std::vector<uint16_t> Blocks;    // block numbers in chain order
    int32_t BlockCount = 0;          // entries in Blocks
    int32_t Length = 0;              // data length

    // Walking aids, not stored: the last entry found in a directory (always
    // the start of an entry, or the end), and whether a damaged collection
    // repeats a number (then only a walk from the start finds the property
    // that counts).
    int32_t Hint = 0;
    bool Repeats = false;
    // Numbers that may be present in a collection: a clear bit means absent,
    // so reads of absent properties and appends need no walk.
    std::array<uint64_t, 4096 / 64> Present{};
    // Number and place of each property in stored order, so that no read
    // walks the collection: taken when it loads, dropped when a write moves
    // properties and taken again at the next read.
    std::vector<TCfgPropStart> Starts;
    bool Indexed = false;
    // By number, where in Starts the property lies; only entries whose bit
    // is set in Present mean anything, so a load never clears it.
    std::vector<uint16_t> Slot;
    // Whether every block of the chain was read from Image, the image of the
    // file, with its block size: while Data is as read (not changed), its
    // bytes lie there as well, and a text read needs no copy of its own.
    // The image stays with the descriptor from load to load (no count taken
    // per object by threads that read one image) until the file closes.
    bool FromImage = false;
    std::shared_ptr<const Dat::TImage> Image;
    int32_t ImageBlockSize = 0;
    // Released, a directory of a base that reads a fixed image keeps its
    // bytes and hint: the first block of its chain, else 0. A catalogue
    // opens each group's directory again for every description in it.
    uint16_t KeptDirectory = 0;
    // The names the object and its part were opened by, in code page 1251,
    // for messages (the root has none). Bytes, not texts: a text would
    // share the caller's, which then could not reuse its storage.
    std::string Name;
    std::string PartName;

    bool InUse() const { return Flags & cdfInUse; }
};

// The first ten bytes of the file, kept in memory.
struct TDatHeader {
    uint16_t Signature = 0;
    uint16_t Format = 0;
    int16_t BlockSize = 0;
    uint16_t LastBlock = 0;
    uint16_t FirstFreeBlock = 0;
};

constexpr uint16_t DatSignature = 0x4243;  // "CB"
constexpr uint16_t DatFormat = 2;
constexpr int DatMinBlockSize = 128;
constexpr int DatMaxBlockSize = 32767;
constexpr int DatHandleCount = 30;
constexpr int DatReadAhead = 64 * 1024;

// Whether a header (the file's first ten bytes) can head a file of `size`
// bytes as a writer of this format leaves it: its signature, format and a
// block size of 128..32767, blocks 0 to its last block, only the last of
// them possibly cut short, and at most one more (from a writer stopped
// before its header); missing ones the reads and the whole-base check
// refuse. A block size changed in the header breaks that.
bool DatHeaderFits(const TDatHeader& header, int64_t size);
// The header read from the first ten bytes given.
TDatHeader DatHeaderOf(const uint8_t* bytes);

// Which file and which version of it a base opened: a file changed on disk
// by anyone gets another size or time.
struct TDatVersion {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = -1;
    int64_t Modified = 0;  // nanoseconds
    int64_t Changed = 0;
    bool operator==(const TDatVersion&) const = default;
};

// Fault injection for tests: called before every change that goes to disk
// (a write, a flush, a truncation, a rename or a deletion of a DAT file, its
// journal or its temporary file). A non-zero result makes the change fail
// with that error number; the hook may also end the process. The program
// lends none.
enum class TDatDiskOp { Write, Flush, FlushFolder, Truncate, Rename, Remove };
class IDatDiskHook : public IHook<int, TDatDiskOp /*op*/, const QString& /*path*/> {
public:
    static QString ServiceName() { return QStringLiteral("Отказы записи файлов DAT"); }
    static constexpr bool Optional = true;
};
// Answers every disk change of the DAT files for the length of a scope.
using TDatDiskFaults = THookScope<IDatDiskHook>;

class TConfigBaseFile;

// The one open file of a DAT file in a process, shared by every store of
// the process that has it open.
struct TDatOpenFile {
    dev_t Device = 0;
    ino_t Inode = 0;
    int Fd = -1;
    bool Writable = false;
    int Users = 0;
    int Writers = 0;                  // stores open for writing
    int Readers = 0;                  // stores that read the file itself: the readers' lock is held
    bool WriterLocked = false;        // the writer's lock is ours
    TConfigBaseFile* Holder = nullptr;  // the store whose save is not on disk yet
    uint64_t Saves = 0;               // saves written by stores of the process
    uint64_t Stamp = 0;               // moves whenever Holder or Saves do
    // First blocks of the objects each save deleted, by save number.
    std::vector<std::pair<uint64_t, uint16_t>> Deleted;
    std::vector<TConfigBaseFile*> Stores;
    // The state an unfinished save's journal protects, for a process that
    // may not end the save: every store of the process reads it.
    std::shared_ptr<const Dat::TImage> Before;
};

class TConfigBaseFile : public TCustomConfigBase {
public:
    TConfigBaseFile();
    ~TConfigBaseFile() override;
    TConfigBaseFile(const TConfigBaseFile&) = delete;
    TConfigBaseFile& operator=(const TConfigBaseFile&) = delete;

    const TCfgDescriptor* GetHandleInfo(int handle) override;
    bool IsReadOnly() override { return ReadOnly; }
    bool FirstProperty(int collection, TCfgPropertyRec& rec) override;
    bool NextProperty(int collection, TCfgPropertyRec& rec) override;

    bool Create(const QString& name, int blockSize) override;
    bool Open(const QString& name, bool create, const QString& typeCode, int priorityThreshold) override;
    bool OpenReadOnly(bool readOnly, const QString& name, bool create, const QString& typeCode,
                      int priorityThreshold) override;
    void Close() override;

    int OpenPart(int parent, const QString& name, bool create) override;
    bool DeletePart(int parent, const QString& name) override;
    void ClosePart(int part) override;
    int OpenCollection(int part, const QString& name, bool create) override;
    bool DeleteCollection(int part, const QString& name) override;
    void CloseCollection(int collection) override;
    bool FindFirst(int part, QString& name, TCfgSearchRec& rec) override;
    bool FindNext(int part, QString& name, TCfgSearchRec& rec) override;

    bool ReadBool(int collection, int number, bool& value) override;
    bool ReadByte(int collection, int number, uint8_t& value) override;
    bool ReadShort(int collection, int number, int16_t& value) override;
    bool ReadInt(int collection, int number, int32_t& value) override;
    bool ReadLong(int collection, int number, int32_t& value) override;
    bool ReadFloat(int collection, int number, double& value) override;
    bool ReadString(int collection, int number, QString& value) override;
    bool ReadBinary(int collection, int number, void* buffer, int size) override;

    void WriteBool(int collection, int number, bool value) override;
    void WriteByte(int collection, int number, uint8_t value) override;
    void WriteShort(int collection, int number, int16_t value) override;
    void WriteInt(int collection, int number, int32_t value) override;
    void WriteLong(int collection, int number, int32_t value) override;
    void WriteFloat(int collection, int number, double value) override;
    void WriteText(int collection, int number, const char* text) override;
    void WriteString(int collection, int number, const QString& value) override;
    void WriteBinary(int collection, int number, const void* buffer, int size) override;
    int GetBinarySize(int collection, int number) override;

    void GetVersion(uint8_t& version, QString& typeCode) override;
    void SetVersion(uint8_t version, const QString& typeCode) override;
    bool GetPriority(uint8_t& value) override;
    void SetPriority(uint8_t value) override;
    QString PriorityRefusal(int threshold) override;

    int GetBlockSize() const { return Header.BlockSize; }
    const QString& GetFileName() const { return FileName; }
    bool IsFailed() const { return Failed; }

    // Walks the whole open base as it lies in the file (a save runs it before
    // its first write): every block from 1 to the last one is used at most
    // once, by one object or by the free list; every chain ends where its
    // length says; every directory parses; the free list is a chain of free
    // blocks. Blocks that nothing uses (leaked by an interrupted writer of
    // old) are allowed. Empty when sound, else the reason; shows nothing.
    QString CheckStructure();

    // Reads the whole file into memory once for the process, or takes the
    // image another base already read of the same version: bases opened for
    // the same run then read from it instead of the disk. False for a file
    // too large to be held whole.
    bool ShareWholeFile();
    // A base opened beside `first` to read a share of the same run: a file
    // error unless the file is still the version `first` opened.
    void RequireVersionOf(const TConfigBaseFile& first);
    // Opens the file `first` reads, to read a share of the same run from the
    // image `first` holds (see ShareWholeFile): the version `first` opened,
    // whatever another process has saved since, and no lock on the file.
    bool OpenImageOf(const TConfigBaseFile& first);

protected:
    QString FileName;
    int FileHandle = -1;
    TDatHeader Header;
    std::array<TCfgDescriptor, DatHandleCount> Descriptors;
    std::vector<uint8_t> BlockBuffer;
    bool ReadOnly = false;
    bool Failed = false;

private:
    // A write to a store opened for reading only: the priority rules are
    // named with the two priorities, never as a refusal of the system.
    [[noreturn]] void ReadOnlyError();
    // The rules open the file read-only for a writer of the threshold: its
    // own priority lies below it.
    bool BelowThreshold(int threshold, uint8_t& priority);
    // The file's own priority and the writable one while the rules made the
    // store read-only; -1 otherwise.
    int m_lowPriority = -1;
    int m_writablePriority = -1;
    struct TPropLoc {
        int32_t Pos = 0;        // offset of the header word
        int32_t HeaderSize = 0;
        int32_t Size = 0;       // value size
        int8_t Type = 0;
    };

    // Errors: message box, then a silent abort.
    [[noreturn]] void FileError(const QString& text);
    [[noreturn]] void IoError(int err);
    // A text code page 1251 has no place for: the save is refused.
    [[noreturn]] void NoPlaceError(const QString& where, const QString& text, const QString& missing);

    // File access.
    void ReadAt(int64_t offset, void* buffer, size_t size);
    void ReadFile(int64_t offset, void* buffer, size_t size);
    void WriteAt(int64_t offset, const void* buffer, size_t size);
    void WriteHeader();
    void CloseFile();
    const uint8_t* BlockData(uint16_t block);
    bool LoadWholeFile();

    // The save in progress.
    QString BusyText() const;
    [[noreturn]] void BusyError();
    // Whose reading holds a save, in the user's words.
    QString ReadersText() const;
    // The contents lock for a save: readers of other processes are waited
    // for under the wait box, which may stop the save.
    void LockForSave();
    void ResetSession();
    // m_path: the file the name means, links judged, and m_place: the folder
    // that holds it, walked once and held; every later step of the file, its
    // journal and its work files goes through that folder. False (errno
    // ELinkRefused) for a link the program does not follow.
    // A create walks by the rule of a write; an opening by the rule of a
    // read, and notes whether a write would have followed the same links.
    bool TakePath(const QString& name, TWalkUse use);
    TNameWalk m_place;
    int m_walkError = 0;  // why the walk found no folder
    QString m_writeRefusal;  // why a write may not follow a link the reading did
    // The file opened in the held folder as OpenPlainFile opens it, never
    // through a link put there since the walk; its state, never followed.
    int OpenDat(int flags, struct stat* st = nullptr) const;
    bool DatState(struct stat& st) const;
    int Folder() const { return m_place.Folder(); }
    const QByteArray& Entry() const { return m_place.Entry(); }
    // A file of more names than this one is saved nowhere: a stopped save
    // would be rolled back by this name alone. Empty when it has one name.
    QString OtherNamesText(const struct stat& st) const;
    void BeginWrite();
    uint8_t* DirtyBlock(uint16_t block, bool whole);
    void WriteDirtyBlocks(const std::vector<uint16_t>& order);
    void Commit();
    void CommitCreated();
    void Discard();
    void ForgetSave();
    // Ends a journal left beside the file; false (the reason shown) when
    // the file must not be read. A reader that may not end it (no right to
    // write the file or its folder) is let in when mayReadBefore, with
    // m_readBefore set: it reads the state the journal protects.
    bool RecoverJournal(bool mayReadBefore = false);
    bool ReadBefore();
    bool m_readBefore = false;
    // A journal stays beside the whole file for its owner, who alone may end it.
    bool m_journalKept = false;
    bool m_frozen = false;  // reads come from m_image alone
    std::shared_ptr<const Dat::TImage> m_pinned;  // the image OpenImageOf opens
    void RemoveStaleTemporaries();
    // A journal left without its file, before a new file takes the name.
    bool SetOrphanJournalAside();
    // The journals set aside beside the file ("<file>-journal-N", N from 1
    // on) when a save begins, and their removal once it saved the file
    // whole: they guarded nothing of this file, and now nothing at all. Only
    // the user's own go; another writer's stays for him.
    void NoteSetAsideJournals();
    void RemoveSetAsideJournals();
    int m_asideBefore = 0;
    void MarkOwner(uint16_t block, uint32_t owner);
    QString WalkStructure(std::vector<uint32_t>& owner);

    // Blocks.
    uint16_t AllocBlock();
    void FreeBlock(uint16_t block);
    int64_t FileBlocks(int64_t atLeast);

    // Objects and descriptors.
    int TakeDescriptor();
    void ReleaseDescriptor(int handle);
    // Every read passes here: the check inline, the error out of line.
    TCfgDescriptor& CheckHandle(int handle, uint8_t kind)
    {
        if (IsOpen() && unsigned(handle) < unsigned(DatHandleCount)) {
            if (!Synced()) [[unlikely]]
                SyncShared();
            TCfgDescriptor& d = Descriptors[size_t(handle)];
            if (d.InUse() && d.Kind == kind)
                return d;
        }
        BadHandle();
    }
    [[noreturn]] void BadHandle();
    bool CreateStore(const QString& name, int blockSize);
    // Why the last Create made no file (errno); 0 after one that did.
    int m_createError = 0;
    int LoadObject(uint16_t firstBlock, uint8_t kind, int handle = -1);
    void ReadChain(uint16_t firstBlock, TCfgDescriptor& d);
    void CheckDirectory(const TCfgDescriptor& d);
    void CheckCollection(TCfgDescriptor& d);
    void WriteObject(TCfgDescriptor& d);
    void CloseHandle(int handle, uint8_t kind);
    void Reserve(TCfgDescriptor& d, int64_t length);

    // Directory entries.
    int FindEntry(TCfgDescriptor& dir, const std::string& name);
    int OpenChild(int parent, const QString& name, uint8_t kind, bool create);
    bool DeleteChild(int parent, const QString& name, uint8_t kind);
    void DeleteObject(uint16_t firstBlock, uint8_t kind, std::vector<uint16_t>& ancestors);
    bool ReadEntry(const TCfgDescriptor& dir, int cursor, QString& name, TCfgSearchRec& rec);

    // Properties.
    void IndexProperties(TCfgDescriptor& d);
    bool FindProperty(TCfgDescriptor& d, int number, TPropLoc& loc);
    bool PropertyAt(const TCfgDescriptor& d, int32_t pos, TPropLoc& loc) const;
    uint8_t* WriteProperty(int collection, int number, int8_t type, int32_t size);
    void WriteInteger(int collection, int number, uint32_t value);

    bool IsOpen() const { return FileHandle != -1; }

    // The shared open file.
    bool IsOpenInProcess() const;
    bool JoinFile(bool write, bool& fresh);
    void BecomeWriter();
    void LeaveFile();
    void SyncShared();
    void EndTurn();
    void EndOwnTurn();
    void PublishSave();
    void Resync();
    // The readers' lock, held while this store reads the file itself, not
    // while everything it reads is in memory: a store kept open never keeps
    // another process's save out.
    void StartReading();
    void StopReading();
    void StopReadingIfHeld();
    bool m_reader = false;
    bool Synced() const { return !m_share || m_share->Stamp == m_stamp; }

    int64_t m_fileSize = 0;
    std::string m_name;                 // scratch for names in code page 1251
    std::string m_text;                 // ... and for texts
    // Per block, what this session knows it holds: 0 nothing known, the
    // first block of its object + 1, or OwnerFree.
    std::vector<uint32_t> m_owner;

    // The save: blocks written so far, by block number.
    bool m_writing = false;             // the first write has begun the save
    bool m_creating = false;            // a created file, written under m_tempPath
    bool m_busy = false;                // another writer holds the file
    TDatOpenFile* m_share = nullptr;    // the file as this process has it open
    bool m_writer = false;              // counted among its writers
    uint64_t m_stamp = 0;               // its Stamp when this store last looked
    uint64_t m_saves = 0;               // its saves this store has taken up
    std::vector<uint16_t> m_deleted;    // objects the save in progress deleted
    int m_unwinding = 0;                // exceptions in flight when the save began
    int64_t m_originalSize = 0;         // file size when the save began
    QByteArray m_path;                  // the file on disk
    QByteArray m_tempPath;              // a created file until Close renames it
    bool m_tempUnnamed = false;         // ... has no name yet: a kill leaves nothing
    // Per block the save changed: its index into m_dirty. Few blocks of a
    // large file: a table over every block cost more than the save.
    std::unordered_map<uint16_t, int32_t> m_dirtySlot;
    int32_t DirtySlot(uint16_t block) const
    {
        const auto it = m_dirtySlot.find(block);
        return it == m_dirtySlot.end() ? -1 : it->second;
    }
    std::vector<TUnfilledBytes> m_dirty;  // filled here: past the memory fill
    std::vector<uint16_t> m_dirtyBlocks;
    std::vector<uint8_t> m_scratch;
    // The whole file, read once and shared with every base that reads the
    // same version; reads look here first. The run read ahead serves
    // before it is there.
    std::shared_ptr<const Dat::TImage> m_image;
    TDatVersion m_version;              // the file as it opened; Size -1 until then
    void NoteVersion();
    void CheckUnchanged();
    [[noreturn]] void ChangedOnDisk();
    TUnfilledBytes m_cache;             // a run of blocks read ahead
    int64_t m_cacheCapacity = 0;
    int64_t m_cacheStart = 0;
    int64_t m_cacheSize = 0;
    int m_windowReads = 0;              // runs read ahead since the file opened
};


// A stored value (type, bytes, size) as the integer and text reads give it;
// false when it has none.
bool DatValueLong(int8_t type, const uint8_t* value, int32_t size, int32_t& out);
bool DatValueString(int8_t type, const uint8_t* value, int32_t size, QString& out);

// Texts naming a file's contents by its type code, as messages use them:
// the plural after "Не могу открыть файл " (empty when the code has no
// text) and the singular after "Файл не содержит " ("нужного формата" when
// the code has no text; create chooses between the two texts of reports).
QString DatContentsPlural(const QString& typeCode);
QString DatContentsSingular(const QString& typeCode, bool create);
