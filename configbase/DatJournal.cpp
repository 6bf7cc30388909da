// The save in progress and its rollback journal: blocks a save writes are
// kept aside until Close, which journals the old blocks, writes the file and
// deletes the journal; opening ends a journal a stopped save left.
#include "configbase/ConfigBaseFile.h"
#include "configbase/DatBlockFormat.h"
#include "configbase/DatCache.h"
#include "configbase/DatDisk.h"
#include "configbase/DatJournal.h"
#include "configbase/DatLock.h"

#include "common/MessageBox.h"
#include "platform/DataWriters.h"
#include "platform/FolderSteps.h"
#include "platform/NameWalk.h"
#include "platform/PlainFile.h"
#include "platform/SystemError.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Dat {

// ---------------------------------------------------------------------------
// The rollback journal: the bytes a save is about to overwrite, written and
// flushed (with its folder) before the file is touched; the save is done
// once the file is flushed, and the journal is then deleted.
//
// Header, 40 bytes: "TVDATJ02", salt, block size, file size before and
// after the save (64-bit each), record count, checksum of the 36 bytes
// before it. A record per block the save writes: block number, 1 when the
// block's old bytes follow (a block inside the old file) else 0, checksum of
// the block's new bytes, checksum of the record, then the old bytes.
//
// A journal found at opening is rolled back, unless the file already holds
// every new block (the save was done and only the clearing of the journal
// was lost): that clearing need not be flushed. A record that does not check
// out was never flushed, and then the file was never touched either.
//
// The journal's name is the program's own and never trusted: a save removes
// whatever stands there (a link itself, never what it names; a folder only
// when empty) and makes the journal new, never opening it through a link:
// unseen, shared as the file is (its group, its rights whatever the user's
// mask), and named only once it is written and flushed, so that a kill
// leaves either no journal or a whole one that the file's other writers may
// end and clear.
// Only a journal an older save could not delete (no right to change the
// folder) stays with its header cleared, and the next save that may not
// remove it either writes over it in place, when it is a plain file of one
// name. Records left from an older save carry that save's salt and never
// check out. Only a plain file under the name is a journal: anything else
// (a link, whatever it names; a folder; a pipe) is never opened, read or
// applied, and the next save removes it.
//
// Whoever may create files in the folder (a shared one) may put a file under
// the journal's name: only a journal that none but the file's writers can
// have made is read (JournalTrusted). Any other stays unread and unapplied,
// the user is told, and the next save removes it, or is refused when it may
// not: it never writes its journal into another's file.

constexpr char JournalMagic[8] = {'T', 'V', 'D', 'A', 'T', 'J', '0', '2'};
constexpr size_t JournalHeaderSize = 40;
constexpr size_t JournalRecordHead = 16;

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size)
{
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// The record's checksum covers the salt, so that an old journal's records
// never pass for a new one's.
uint32_t RecordCrc(uint32_t salt, const uint8_t* record, size_t dataSize)
{
    uint8_t head[16];
    qToLittleEndian<uint32_t>(salt, head);
    std::memcpy(head + 4, record, 12);
    return Crc32(Crc32(0, head, 16), record + JournalRecordHead, dataSize);
}

QByteArray JournalPath(const QByteArray& path) { return path + "-journal"; }

namespace {

// Who may end a journal this user may not: its owner, by name where the
// system knows it, or the superuser.
QString JournalOwnerText(int folder, const QByteArray& journalPath)
{
    struct stat st;
    if (StateAt(folder, EntryOf(journalPath), st) != 0)
        return QStringLiteral("его владелец или администратор");
    return QStringLiteral("его владелец (%1) или администратор").arg(UserNameOf(st.st_uid));
}

// A stopped save's journal that stays beside its file: this user may
// neither delete nor clear it (error: why).
QString KeptJournalText(int folder, const QByteArray& journalPath, int error)
{
    const QString head =
        QStringLiteral("Журнал незавершенного сохранения\n") + QFile::decodeName(journalPath) + QLatin1Char('\n');
    if (error == EPERM || error == EACCES)
        return head + QStringLiteral("остается: удалить его может только ") + JournalOwnerText(folder, journalPath) +
               QStringLiteral(", и до тех пор файл нельзя сохранить.");
    return head + QStringLiteral("удалить не удалось: ") + SystemErrorText(error) +
           QStringLiteral(". Его удалит следующее открытие файла.");
}

// A spent journal of another user's in the way of a save: whose it is,
// and who may clear the way.
QString SpentJournalText(int folder, const QByteArray& journalPath)
{
    struct stat st;
    if (StateAt(folder, EntryOf(journalPath), st) != 0 || !S_ISREG(st.st_mode))
        return QString();
    const QString owner = UserNameOf(st.st_uid);
    return QStringLiteral("Под именем журнала \"%1\" лежит завершенный журнал пользователя %2, удалить его нет "
                          "права.\nСохранить файл можно будет, когда пользователь %2 сохранит его снова или журнал "
                          "удалит администратор.")
        .arg(QFile::decodeName(journalPath), owner);
}

// What kind of entry stands there, in the user's words.
QString EntryKindText(const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("ссылка");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("папка");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("канал");
    return QStringLiteral("файл");
}

// Another user's entry under the journal's name that this user may neither
// remove nor move: what and whose it is; empty when nothing stands there.
QString HeldJournalNameText(int folder, const QByteArray& journalPath)
{
    struct stat st;
    if (StateAt(folder, EntryOf(journalPath), st) != 0)
        return QString();
    return QStringLiteral("Под именем журнала \"%1\" лежит %2 пользователя %3, убрать его нет права.")
        .arg(QFile::decodeName(journalPath), EntryKindText(st), UserNameOf(st.st_uid));
}

QString UntrustedJournalText(const QByteArray& journalPath, const QString& fileName)
{
    return QStringLiteral("Журнал незавершенного сохранения\n") + QFile::decodeName(journalPath) +
           QStringLiteral("\nне применен: его мог создать пользователь без права записи в файл\n") + fileName +
           QStringLiteral("\nФайл не изменен.");
}

} // namespace

bool JournalTrusted(const struct stat& journal, const struct stat& dat)
{
    return MadeByDataWriters(journal, dat);
}

int OpenJournalToRead(int folder, const QByteArray& journalPath, const struct stat& dat, TJournalFile& found,
                      struct stat* journal)
{
    // Judged by the name first: a journal this user may not even open is
    // still told foreign or not.
    const QByteArray entry = EntryOf(journalPath);
    struct stat st;
    if (const int looked = StateAt(folder, entry, st); looked != 0) {
        found = looked == -ENOENT || looked == -ENOTDIR ? TJournalFile::Missing : TJournalFile::Unreadable;
        errno = -looked;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        found = TJournalFile::NoJournal;
        return -1;
    }
    // A name being removed can show no links left: the save has ended.
    if (st.st_nlink == 0) {
        found = TJournalFile::Missing;
        return -1;
    }
    if (!JournalTrusted(st, dat)) {
        found = TJournalFile::Untrusted;
        return -1;
    }
    // Then the file opened, which may stand there since.
    const int fd = OpenPlainFileAt(folder, entry, O_RDONLY, &st);
    if (fd == -1) {
        found = errno == ENOENT                                         ? TJournalFile::Missing
                : errno == ELOOP || !NoPlainFileText(errno).isEmpty() ? TJournalFile::NoJournal
                                                                        : TJournalFile::Unreadable;
        return -1;
    }
    // Removed since it was opened: the save it guarded has ended.
    if (st.st_nlink == 0) {
        ::close(fd);
        found = TJournalFile::Missing;
        return -1;
    }
    if (!JournalTrusted(st, dat)) {
        ::close(fd);
        found = TJournalFile::Untrusted;
        return -1;
    }
    found = TJournalFile::Opened;
    if (journal)
        *journal = st;
    return fd;
}

TJournalFile ReadJournal(int folder, const QByteArray& journalPath, const struct stat& dat, std::vector<uint8_t>& journal,
                         struct stat* id)
{
    TJournalFile found;
    const int fd = OpenJournalToRead(folder, journalPath, dat, found, id);
    if (fd == -1)
        return found;
    const bool read = ReadWhole(fd, journal);
    const int err = errno;
    ::close(fd);
    errno = err;
    return read ? TJournalFile::Opened : TJournalFile::Unreadable;
}

namespace {

// Whether the journal open at fd starts with a header that checks out: a
// save it guards; errno set when it could not be read.
bool HotHeader(int fd)
{
    uint8_t h[JournalHeaderSize];
    ssize_t n;
    while ((n = ::pread(fd, h, sizeof h, 0)) < 0 && errno == EINTR) {
    }
    return n == ssize_t(sizeof h) && std::memcmp(h, JournalMagic, 8) == 0 &&
           qFromLittleEndian<uint32_t>(h + 36) == Crc32(0, h, 36);
}

} // namespace

TJournalState JournalState(int folder, const QByteArray& journalPath, const struct stat& dat)
{
    TJournalFile found;
    int fd = OpenJournalToRead(folder, journalPath, dat, found);
    switch (found) {
    case TJournalFile::Missing:
    case TJournalFile::NoJournal: return TJournalState::None;
    case TJournalFile::Untrusted:
        // Never applied nor read for what it holds; only its header is
        // looked at: one that guards nothing (cleared, empty) is just in
        // the way of a save, and the user need not hear of it at opening.
        fd = OpenPlainFileAt(folder, EntryOf(journalPath), O_RDONLY);
        if (fd == -1 || HotHeader(fd)) {
            if (fd != -1)
                ::close(fd);
            return TJournalState::Untrusted;
        }
        ::close(fd);
        return TJournalState::None;
    case TJournalFile::Unreadable: return TJournalState::Unreadable;  // whoever reads it says why
    case TJournalFile::Opened: break;
    }
    errno = 0;
    const bool hot = HotHeader(fd);
    const int err = errno;
    ::close(fd);
    errno = err;
    if (err != 0)
        return TJournalState::Unreadable;
    return hot ? TJournalState::Hot : TJournalState::None;
}

bool HotJournal(const QByteArray& journalPath)
{
    struct stat dat;
    const QByteArray path = journalPath.chopped(JournalPath(QByteArray()).size());
    TNameWalk walk;
    if (!walk.Walk(path, true) || !walk.Found() || !S_ISREG(walk.State().st_mode))
        return false;  // a journal without its file guards nothing
    dat = walk.State();
    const TJournalState state = JournalState(walk.Folder(), JournalPath(walk.Path()), dat);
    return state == TJournalState::Hot || state == TJournalState::Unreadable;
}

// Ends a journal found beside the file (fd locked by us). A journal
// belongs to the file when the file's block size is the journal's, its size
// lies between the sizes before and after the save, and every block the
// save overwrote holds its old or its new contents; only then is it rolled
// back (or found done). forceBack rolls back whatever the file holds.
TJournalEnd EndJournal(int fd, const QByteArray& path, const std::vector<uint8_t>& journal, bool forceBack,
                       std::vector<uint8_t>* before)
{
    const uint8_t* j = journal.data();
    if (journal.size() < JournalHeaderSize || std::memcmp(j, JournalMagic, 8) != 0 ||
        qFromLittleEndian<uint32_t>(j + 36) != Crc32(0, j, 36))
        return TJournalEnd::Nothing;
    const uint32_t salt = qFromLittleEndian<uint32_t>(j + 8);
    const uint32_t blockSize = qFromLittleEndian<uint32_t>(j + 12);
    const int64_t oldSize = qFromLittleEndian<int64_t>(j + 16);
    const int64_t newSize = qFromLittleEndian<int64_t>(j + 24);
    const uint32_t count = qFromLittleEndian<uint32_t>(j + 32);
    if (blockSize < uint32_t(DatMinBlockSize) || blockSize > uint32_t(DatMaxBlockSize) || oldSize < 10 ||
        newSize < oldSize)
        return TJournalEnd::Foreign;

    struct TRecord {
        uint32_t Block;
        uint32_t NewCrc;
        const uint8_t* Old;  // null for a block past the old end
    };
    std::vector<TRecord> records;
    for (size_t pos = JournalHeaderSize; records.size() < count && pos + JournalRecordHead <= journal.size();) {
        const uint8_t* rec = j + pos;
        const uint32_t block = qFromLittleEndian<uint32_t>(rec);
        const uint32_t hasOld = qFromLittleEndian<uint32_t>(rec + 4);
        const size_t dataSize = hasOld ? blockSize : 0;
        if (block > 0xFFFF || hasOld > 1 || pos + JournalRecordHead + dataSize > journal.size() ||
            qFromLittleEndian<uint32_t>(rec + 12) != RecordCrc(salt, rec, dataSize))
            break;
        records.push_back({block, qFromLittleEndian<uint32_t>(rec + 8), hasOld ? rec + JournalRecordHead : nullptr});
        pos += JournalRecordHead + dataSize;
    }

    struct stat st;
    if (::fstat(fd, &st) != 0)
        return TJournalEnd::Failed;
    bool allNew = records.size() == count && st.st_size == newSize;
    if (!forceBack) {
        uint8_t h[6];
        if (st.st_size < oldSize || st.st_size > newSize || ::pread(fd, h, 6, 4) < 2 ||
            qFromLittleEndian<int16_t>(h) != int16_t(blockSize))
            return TJournalEnd::Foreign;
        std::vector<uint8_t> buffer(blockSize);
        for (const TRecord& r : records) {
            const int64_t offset = int64_t(r.Block) * blockSize;
            const int64_t have = std::clamp<int64_t>(st.st_size - offset, 0, blockSize);
            const ssize_t got = have > 0 ? ::pread(fd, buffer.data(), size_t(have), off_t(offset)) : 0;
            if (got != have)
                return TJournalEnd::Failed;
            const bool isNew = have == int64_t(blockSize) && Crc32(salt, buffer.data(), blockSize) == r.NewCrc;
            allNew = allNew && isNew;
            // A block inside the old file holds its old bytes, as far as
            // the old file went, or the new ones.
            const int64_t oldHave = std::clamp<int64_t>(oldSize - offset, 0, blockSize);
            const bool isOld = r.Old && have >= oldHave && std::memcmp(buffer.data(), r.Old, size_t(oldHave)) == 0;
            if (r.Old && !isOld && !isNew)
                return TJournalEnd::Foreign;
        }
        // Done: the journal is whole and the file holds every new block.
        if (allNew)
            return TJournalEnd::Done;
    }
    // What the roll-back leaves must open as the file opened before its
    // save did: a journal that would cut or re-head it otherwise (one made
    // by hand, by whoever may write the file) is another file's.
    uint8_t head[10];
    const auto headRecord = std::find_if(records.begin(), records.end(),
                                         [](const TRecord& r) { return r.Block == 0 && r.Old; });
    if (headRecord != records.end())
        std::memcpy(head, headRecord->Old, sizeof head);
    else if (::pread(fd, head, sizeof head, 0) != ssize_t(sizeof head))
        return TJournalEnd::Foreign;
    const TDatHeader oldHeader = DatHeaderOf(head);
    if (oldHeader.BlockSize != int16_t(blockSize) || !DatHeaderFits(oldHeader, oldSize))
        return TJournalEnd::Foreign;
    if (before) {
        // The old file's bytes only: the truncation drops the rest.
        before->resize(size_t(oldSize));
        for (const TRecord& r : records) {
            const int64_t at = int64_t(r.Block) * blockSize;
            if (r.Old && at < oldSize)
                std::memcpy(before->data() + at, r.Old, size_t(std::min<int64_t>(blockSize, oldSize - at)));
        }
        return TJournalEnd::RolledBack;
    }
    for (const TRecord& r : records)
        if (r.Old && !WriteAll(fd, path, r.Old, blockSize, int64_t(r.Block) * blockSize))
            return TJournalEnd::Failed;
    if (!TruncateFile(fd, path, oldSize) || !FlushFile(fd, path))
        return TJournalEnd::Failed;
    return TJournalEnd::RolledBack;
}

// A journal written over in place: only a plain file of one name, never
// opened through a link, so that nothing else is changed with it, and one
// the file's writers alone can have made, so that the save's journal never
// lies in a file another may change or read. -1 else.
int OpenJournalInPlace(int folder, const QByteArray& journalPath, const struct stat& dat)
{
    struct stat st;
    const int fd = OpenPlainFileAt(folder, EntryOf(journalPath), O_WRONLY, &st);
    if (fd == -1 || JournalTrusted(st, dat))
        return fd;
    ::close(fd);
    errno = EPERM;
    return -1;
}

// Frees the journal's name for a save. What the user owns goes, and so does
// a spent journal the file's writers made (it guards nothing, and is theirs
// to share); another user's anything else (a file, a link, a folder, a
// journal that still guards a save) is never removed: it is set aside under
// a name nothing holds, `aside`. False with errno when the name stays held
// (EPERM, EACCES: this user may move nothing there).
bool FreeJournalName(int folder, const QByteArray& journalPath, const struct stat& dat, QByteArray& aside)
{
    struct stat st;
    if (StateAt(folder, EntryOf(journalPath), st) != 0)
        return true;
    if (st.st_uid == ::geteuid()
        || (S_ISREG(st.st_mode) && JournalTrusted(st, dat)
            && JournalState(folder, journalPath, dat) == TJournalState::None))
        return RemoveFile(folder, journalPath);
    for (int n = 1; n < 1000; ++n) {
        const QByteArray name = journalPath + '-' + QByteArray::number(n);
        if (Exists(folder, name))
            continue;
        if (RenameToFreeName(folder, journalPath, name)) {
            aside = name;
            return FlushFolder(folder, name);
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// The journal of a save, made new once whatever stood under its name is
// gone: unseen (`unnamed`: LinkJournal names it once it is whole) where the
// file system makes such files, else named at once; either way shared as
// the file is (dat: its state) before anything is written, so that the
// file's other writers may end or clear it. A plain journal this user may
// not remove (an older save's, cleared) is written over in place instead.
// `freeing` is the cause when the name could not be freed. -1 with errno.
int OpenJournal(int folder, const QByteArray& journalPath, const struct stat& dat, bool& created, bool& unnamed,
                int& freeing, QByteArray& aside)
{
    created = unnamed = false;
    freeing = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (Exists(folder, journalPath) && !FreeJournalName(folder, journalPath, dat, aside)) {
            const int error = errno;
            if (error == EACCES || error == EPERM) {
                const int fd = OpenJournalInPlace(folder, journalPath, dat);
                if (fd != -1)
                    return fd;
            }
            freeing = error;
            errno = error;
            return -1;
        }
        if (!Allowed(TDatDiskOp::Write, journalPath))
            return -1;
        // Named later through its descriptor's path, where the system has one.
        errno = EOPNOTSUPP;
        int fd = ::access("/proc/self/fd", X_OK) == 0 ? CreateAt(folder, ".", O_TMPFILE | O_WRONLY, 0600) : -EOPNOTSUPP;
        unnamed = fd >= 0;
        if (fd == -EOPNOTSUPP || fd == -EISDIR || fd == -EINVAL) {
            // Something put under the name since is removed in its turn.
            fd = CreateAt(folder, EntryOf(journalPath), O_WRONLY, 0600);
            if (fd == -EEXIST)
                continue;
        }
        if (fd < 0) {
            errno = -fd;
            return -1;
        }
        created = true;
        if (!ShareAsData(fd, dat)) {
            const int error = errno;
            struct stat made;
            if (!unnamed && ::fstat(fd, &made) == 0)
                RemoveAt(folder, EntryOf(journalPath), TRemove::File, &made);
            ::close(fd);
            errno = error;
            return -1;
        }
        return fd;
    }
    return -1;
}

// Names the unseen journal by its descriptor, so that the name holds this
// very file; whatever was put there meanwhile goes first, and what may not
// go refuses the save (`freeing`: why).
bool LinkJournal(int folder, int fd, const QByteArray& journalPath, const struct stat& dat, int& freeing,
                 QByteArray& aside)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (NameFile(fd, folder, journalPath, TDatDiskOp::Rename))
            return true;
        if (errno != EEXIST)
            return false;
        if (!FreeJournalName(folder, journalPath, dat, aside)) {
            freeing = errno;
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

bool ClearJournal(int folder, const QByteArray& journalPath, const struct stat& dat, const struct stat& journal, int fd)
{
    // The save is over: the journal goes, so that a journal on disk always
    // means a save that did not finish. Only one that cannot be deleted has
    // its header cleared, which makes it guard nothing. What stands under
    // the name is removed only while it is that journal: another file's
    // journal put there (or another file) is never touched.
    if (!Allowed(TDatDiskOp::Remove, journalPath))
        return false;
    const int removed = RemoveAt(folder, EntryOf(journalPath), TRemove::File, &journal);
    if (removed == 0 || removed == -ESTALE || removed == -ENOENT)
        return true;
    static constexpr uint8_t cleared[JournalHeaderSize] = {};
    int own = fd == -1 ? OpenJournalInPlace(folder, journalPath, dat) : -1;
    struct stat opened;
    if (own != -1 && (::fstat(own, &opened) != 0 || !SameFile(opened, journal))) {
        ::close(own);
        own = -1;
    }
    const int use = fd != -1 ? fd : own;
    ssize_t n = -1;
    while (use != -1 && (n = ::pwrite(use, cleared, sizeof cleared, 0)) < 0 && errno == EINTR) {
    }
    if (own != -1)
        ::close(own);
    return n == ssize_t(sizeof cleared);
}

TRecovery RecoverFrom(int folder, int fd, const QByteArray& path, QByteArray& aside)
{
    const QByteArray journalPath = JournalPath(path);
    struct stat dat;
    if (::fstat(fd, &dat) != 0)
        return TRecovery::Failed;
    std::vector<uint8_t> journal;
    struct stat id;
    switch (ReadJournal(folder, journalPath, dat, journal, &id)) {
    case TJournalFile::Missing:
    case TJournalFile::NoJournal: return TRecovery::Nothing;  // a link or a folder is no journal: never read
    case TJournalFile::Untrusted: return TRecovery::Untrusted;
    case TJournalFile::Unreadable: return TRecovery::Unreadable;
    case TJournalFile::Opened: break;
    }
    const TJournalEnd end = EndJournal(fd, path, journal, false);
    switch (end) {
    case TJournalEnd::Failed: return TRecovery::Failed;
    case TJournalEnd::Foreign:
        // Kept for whoever knows which file it belongs to, under a name
        // nothing holds: the entry itself moves, never what a link names.
        for (int n = 1; n < 1000; ++n) {
            aside = journalPath + "-" + QByteArray::number(n);
            if (Exists(folder, aside))
                continue;
            if (RenameToFreeName(folder, journalPath, aside))
                return FlushFolder(folder, aside) ? TRecovery::SetAside : TRecovery::Failed;
            if (errno != EEXIST)
                break;
        }
        // Another writer's, in a folder where only its owner may move it:
        // it stays where it is, and the file as it lies.
        return errno == EPERM || errno == EACCES ? TRecovery::ForeignKept : TRecovery::Failed;
    case TJournalEnd::Nothing:
        // A journal whose header never reached the disk was never followed
        // by a change of the file.
        return TRecovery::Ended;
    case TJournalEnd::RolledBack:
    case TJournalEnd::Done: break;
    }
    // The file is whole again: should the clearing be lost, the next
    // opening finds it so and ends the journal once more. One this user
    // may neither delete nor clear (another writer's, in a shared folder)
    // stays for its owner; the file is whole all the same.
    if (ClearJournal(folder, journalPath, dat, id))
        return TRecovery::Ended;
    return end == TJournalEnd::RolledBack ? TRecovery::KeptRolledBack : TRecovery::KeptDone;
}

} // namespace Dat

using namespace Dat;

void TConfigBaseFile::ReadAt(int64_t offset, void* buffer, size_t size)
{
    if (m_dirtyBlocks.empty()) {
        ReadFile(offset, buffer, size);
        return;
    }
    // Blocks written by this save are read from the save.
    const int b = Header.BlockSize;
    auto* out = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        const int64_t block = offset / b;
        const size_t at = size_t(offset % b);
        const size_t n = std::min(size, size_t(b) - at);
        const int32_t slot = block <= 0xFFFF ? DirtySlot(uint16_t(block)) : -1;
        if (slot >= 0)
            std::memcpy(out, m_dirty[size_t(slot)].get() + at, n);
        else
            ReadFile(offset, out, n);
        offset += int64_t(n);
        out += n;
        size -= n;
    }
}

void TConfigBaseFile::WriteAt(int64_t offset, const void* buffer, size_t size)
{
    if (Failed)
        throw EAbort();  // reported already; a damaged or failed file is not written to
    if (ReadOnly)
        ReadOnlyError();
    BeginWrite();
    const auto* src = static_cast<const uint8_t*>(buffer);
    if (m_creating) {
        // A created file is private until Close renames it: written at once.
        if (!WriteAll(FileHandle, m_tempPath, src, size, offset))
            IoError(errno);
        const int64_t from = std::max<int64_t>(offset, m_cacheStart);
        const int64_t to = std::min<int64_t>(offset + int64_t(size), m_cacheStart + m_cacheSize);
        if (from < to)
            std::memcpy(m_cache.get() + (from - m_cacheStart), src + (from - offset), size_t(to - from));
    } else {
        const int b = Header.BlockSize;
        for (int64_t at = offset, left = int64_t(size); left > 0;) {
            const int64_t block = at / b;
            const int64_t in = at % b;
            const int64_t n = std::min<int64_t>(left, b - in);
            if (block > 0xFFFF)
                FileError(QStringLiteral("Не удалось выделить свободный блок."));
            std::memcpy(DirtyBlock(uint16_t(block), in == 0 && n == b) + in, src, size_t(n));
            at += n;
            src += n;
            left -= n;
        }
    }
    m_fileSize = std::max<int64_t>(m_fileSize, offset + int64_t(size));
}

uint8_t* TConfigBaseFile::DirtyBlock(uint16_t block, bool whole)
{
    if (const int32_t slot = DirtySlot(block); slot >= 0)
        return m_dirty[size_t(slot)].get();
    const int b = Header.BlockSize;
    // Read into or cleared below: past the memory fill.
    TUnfilledBytes data = UnfilledBytes(size_t(b));
    // A write of part of a block keeps the rest of it.
    const int64_t offset = int64_t(block) * b;
    const int64_t have = whole ? 0 : std::clamp<int64_t>(m_originalSize - offset, 0, b);
    if (have > 0)
        ReadFile(offset, data.get(), size_t(have));
    if (have < b)
        std::memset(data.get() + have, 0, size_t(b - have));
    m_dirtySlot.emplace(block, int32_t(m_dirty.size()));
    m_dirty.push_back(std::move(data));
    m_dirtyBlocks.push_back(block);
    return m_dirty.back().get();
}

void TConfigBaseFile::BeginWrite()
{
    if (!Synced())
        SyncShared();
    if (m_writing)
        return;
    if (Failed)
        throw EAbort();
    if (ReadOnly)
        ReadOnlyError();
    if (m_busy)
        BusyError();
    if (!m_creating) {
        struct stat st;
        if (::fstat(FileHandle, &st) != 0)
            IoError(errno);
        // Refused before anything is written: the journal stands beside
        // this name only.
        if (const QString names = OtherNamesText(st); !names.isEmpty())
            FileError(names);
        if (const std::vector<uint32_t>* owners = SavedOwners(st, Header)) {
            m_owner = *owners;
        } else {
            const QString damage = WalkStructure(m_owner);
            if (!damage.isEmpty()) {
                ReadOnly = true;
                FileError(damage);
            }
        }
        m_originalSize = st.st_size;
        NoteSetAsideJournals();
        // The other stores of the process wait for this save.
        if (m_share) {
            m_share->Holder = this;
            m_stamp = ++m_share->Stamp;
        }
    }
    m_writing = true;
    m_unwinding = std::uncaught_exceptions();
}

void TConfigBaseFile::WriteDirtyBlocks(const std::vector<uint16_t>& order)
{
    // Runs of consecutive blocks go in one write each; the header block last.
    const int b = Header.BlockSize;
    std::vector<uint8_t>& run = m_scratch;
    for (size_t i = 0; i < order.size();) {
        if (order[i] == 0) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < order.size() && order[j] == order[j - 1] + 1)
            ++j;
        run.resize(size_t(j - i) * size_t(b));
        for (size_t k = i; k < j; ++k)
            std::memcpy(run.data() + (k - i) * size_t(b), m_dirty[size_t(DirtySlot(order[k]))].get(), size_t(b));
        if (!WriteAll(FileHandle, m_path, run.data(), run.size(), int64_t(order[i]) * b))
            IoError(errno);
        i = j;
    }
    if (!order.empty() && order.front() == 0 &&
        !WriteAll(FileHandle, m_path, m_dirty[size_t(DirtySlot(0))].get(), size_t(b), 0))
        IoError(errno);
}

namespace {

// Back to a reader's lock when the save has reached the file, or failed.
struct TContentsRelease {
    const TDatOpenFile* File;
    ~TContentsRelease() { LockContents(File->Fd, File->Readers > 0 ? TLockKind::Shared : TLockKind::None, 0); }
};

} // namespace

void TConfigBaseFile::Commit()
{
    if (m_creating) {
        CommitCreated();
        return;
    }
    if (m_dirtyBlocks.empty()) {
        EndOwnTurn();
        return;
    }
    const int b = Header.BlockSize;
    std::vector<uint16_t> order = m_dirtyBlocks;
    std::sort(order.begin(), order.end());

    // 1. The journal: for every block about to change what the file holds
    // there now, and the checksum of what it will hold.
    std::vector<uint8_t> journal(JournalHeaderSize);
    const uint32_t salt = QRandomGenerator::system()->generate();
    for (uint16_t block : order) {
        const int64_t offset = int64_t(block) * b;
        const bool hasOld = offset < m_originalSize;  // else the truncation takes it back
        const size_t at = journal.size();
        journal.resize(at + JournalRecordHead + (hasOld ? size_t(b) : 0));
        uint8_t* rec = journal.data() + at;
        qToLittleEndian<uint32_t>(block, rec);
        qToLittleEndian<uint32_t>(hasOld ? 1 : 0, rec + 4);
        qToLittleEndian<uint32_t>(Crc32(salt, m_dirty[size_t(DirtySlot(block))].get(), size_t(b)), rec + 8);
        if (hasOld) {
            const int64_t have = std::min<int64_t>(b, m_originalSize - offset);
            ReadFile(offset, rec + JournalRecordHead, size_t(have));
            std::memset(rec + JournalRecordHead + have, 0, size_t(b - have));
        }
        qToLittleEndian<uint32_t>(RecordCrc(salt, rec, hasOld ? size_t(b) : 0), rec + 12);
    }
    uint8_t* h = journal.data();
    std::memcpy(h, JournalMagic, 8);
    qToLittleEndian<uint32_t>(salt, h + 8);
    qToLittleEndian<uint32_t>(uint32_t(b), h + 12);
    qToLittleEndian<int64_t>(m_originalSize, h + 16);
    qToLittleEndian<int64_t>(std::max<int64_t>(m_originalSize, (int64_t(order.back()) + 1) * b), h + 24);
    qToLittleEndian<uint32_t>(uint32_t(order.size()), h + 32);
    qToLittleEndian<uint32_t>(Crc32(0, h, 36), h + 36);

    // Readers finish what they read before the file changes, and start
    // again once it is whole.
    LockForSave();
    TContentsRelease release{m_share};

    // A save's journal is new (its folder entry flushed too); only one an
    // older save could not delete is written over in place.
    const QByteArray journalPath = JournalPath(m_path);
    struct stat st;
    if (::fstat(FileHandle, &st) != 0)
        IoError(errno);
    bool created = false, unnamed = false;
    int freeing = 0;
    errno = 0;
    QByteArray aside;
    const int fd = OpenJournal(Folder(), journalPath, st, created, unnamed, freeing, aside);
    struct TJournalFd {
        int Fd;
        ~TJournalFd()
        {
            if (Fd != -1)
                ::close(Fd);
        }
    } journalFd{fd};
    // The journal this save made or writes over, named: only that one is
    // ever cleared, never what stood under the name when the save failed.
    bool named = fd != -1 && !unnamed;
    struct stat made {};
    bool ok = fd != -1 && ::fstat(fd, &made) == 0 && WriteAll(fd, journalPath, journal.data(), journal.size(), 0);
    // Written: a member of the file's group marks it as the system judges
    // the process, so that the group's other writers trust it.
    if (ok)
        MarkAsGroupWriter(fd, st);
    ok = ok && FlushFile(fd, journalPath);
    if (ok && unnamed)
        ok = named = LinkJournal(Folder(), fd, journalPath, st, freeing, aside);
    if (ok && created)
        ok = FlushFolder(Folder(), journalPath);
    if (!ok) {
        const int code = errno;
        // The file is untouched: the journal is just in the way. Of what
        // stands under its name otherwise, only a spent one of this file's
        // (or what is no journal) goes: a journal that guards a save stays.
        if (named) {
            ClearJournal(Folder(), journalPath, st, made, fd);
        } else if (JournalState(Folder(), journalPath, st) == TJournalState::None) {
            struct stat there;
            if (StateAt(Folder(), EntryOf(journalPath), there) == 0 && there.st_uid == ::geteuid())
                RemoveFile(Folder(), journalPath);
        }
        if (freeing) {
            // A stopped save's journal that only its owner may end.
            if (JournalState(Folder(), journalPath, st) == TJournalState::Hot)
                FileError(KeptJournalText(Folder(), journalPath, freeing) + QStringLiteral("\nФайл не сохранен."));
            if (freeing == EPERM || freeing == EACCES) {
                struct stat there;
                const bool spent = StateAt(Folder(), EntryOf(journalPath), there) == 0 && S_ISREG(there.st_mode)
                    && JournalState(Folder(), journalPath, st) == TJournalState::None;
                if (const QString text = spent ? SpentJournalText(Folder(), journalPath)
                                               : HeldJournalNameText(Folder(), journalPath);
                    !text.isEmpty())
                    FileError(text + QStringLiteral("\nФайл не сохранен."));
            }
            FileError(WorkEntryFaultText(QFile::decodeName(journalPath), freeing));
        }
        IoError(code ? code : EIO);
    }

    // 2. The file, flushed: the save is done.
    try {
        WriteDirtyBlocks(order);
        if (!FlushFile(FileHandle, m_path))
            IoError(errno);
    } catch (...) {
        // The old blocks go back at once; when even that fails, the journal
        // stays and the next opening rolls the file back.
        m_cacheStart = m_cacheSize = 0;
        if (EndJournal(FileHandle, m_path, journal, true) != TJournalEnd::Failed)
            ClearJournal(Folder(), journalPath, st, made, fd);
        throw;
    }
    // 3. The journal is deleted. Should that be lost, the next opening finds
    // the file holding every new block and ends the journal again.
    ClearJournal(Folder(), journalPath, st, made, fd);
    RememberSave(FileHandle, Header, m_owner);
    RemoveSetAsideJournals();
    if (!aside.isEmpty()) {
        // Another user's entry stood in the journal's way: it stays, aside.
        struct stat there;
        const bool known = StateAt(Folder(), EntryOf(aside), there) == 0;
        ShowMessageBox(QStringLiteral("Под именем журнала\n") + QFile::decodeName(journalPath) +
                           QStringLiteral("\nнаходился чужой объект") +
                           (known ? QStringLiteral(" (%1 пользователя %2)").arg(EntryKindText(there), UserNameOf(there.st_uid))
                                  : QString()) +
                           QStringLiteral(". Он не удален, а отложен под именем\n") + QFile::decodeName(aside) +
                           QStringLiteral("\nФайл сохранен."),
                       QString(), MB_ICONEXCLAMATION);
    }

    for (uint16_t block : order) {
        const int64_t offset = int64_t(block) * b;
        if (offset >= m_cacheStart && offset + b <= m_cacheStart + m_cacheSize)
            std::memcpy(m_cache.get() + (offset - m_cacheStart), m_dirty[size_t(DirtySlot(block))].get(),
                        size_t(b));
    }
    ForgetSave();
    PublishSave();
}

void TConfigBaseFile::CommitCreated()
{
    if (!FlushFile(FileHandle, m_tempPath))
        IoError(errno);
    if (m_tempUnnamed) {
        // The name is given at the last moment, and taken over by the rename.
        for (int attempt = 0; m_tempUnnamed; ++attempt) {
            if (NameFile(FileHandle, Folder(), m_tempPath, TDatDiskOp::Write))
                m_tempUnnamed = false;
            else if (errno != EEXIST || attempt == 100)
                IoError(errno);
            else
                m_tempPath = m_path + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        }
    }
    // Into the folder the name was walked to, whatever stands on its path now.
    if (!RenameFile(Folder(), m_tempPath, m_path))
        IoError(errno);
    m_tempPath.clear();
    RememberSave(FileHandle, Header, m_owner);
    if (!FlushFolder(Folder(), m_path))
        IoError(errno);
    RemoveSetAsideJournals();
}

void TConfigBaseFile::Discard()
{
    // Nothing of the save reached the file but a temporary file of our own,
    // removed while its name still holds it.
    struct stat temp;
    if (!m_tempPath.isEmpty() && !m_tempUnnamed && FileHandle != -1 && ::fstat(FileHandle, &temp) == 0)
        RemoveOwnFile(Folder(), m_tempPath, temp);
    m_tempPath.clear();
    m_tempUnnamed = false;
    ForgetSave();
    EndOwnTurn();
}

void TConfigBaseFile::ForgetSave()
{
    m_dirtySlot.clear();
    m_dirty.clear();
    m_dirtyBlocks.clear();
}

bool TConfigBaseFile::RecoverJournal(bool mayReadBefore)
{
    const QByteArray journalPath = JournalPath(m_path);
    // No file, nothing to put back; what is no plain file the opening refuses.
    struct stat dat;
    if (!DatState(dat) || !S_ISREG(dat.st_mode))
        return true;
    switch (JournalState(Folder(), journalPath, dat)) {
    case TJournalState::None: return true;
    case TJournalState::Untrusted:
        ShowMessageBox(UntrustedJournalText(journalPath, FileName), QString(), MB_ICONEXCLAMATION);
        return true;
    case TJournalState::Hot:
    case TJournalState::Unreadable: break;
    }
    const QString damagedText = QStringLiteral("Не могу открыть файл \n") + FileName +
                                QStringLiteral("\n\nФайл разрушен или имеет старую версию.");
    const int fd = OpenDat(O_RDWR);
    if (fd == -1 && errno == ENOENT)
        return true;  // no file, nothing to put back
    // Ending the save writes the file and deletes the journal beside it:
    // without the right to both, nothing is written.
    if (fd == -1 || AccessAt(Folder(), ".", W_OK | X_OK) != 0) {
        if (fd != -1)
            ::close(fd);
        if (mayReadBefore && AccessAt(Folder(), Entry(), R_OK) == 0) {
            m_readBefore = true;
            return true;
        }
        ShowMessageBox(QStringLiteral("Не могу открыть файл \n") + FileName +
                           QStringLiteral("\n\nСохранение файла не завершено; завершить его может пользователь "
                                          "с правом записи в файл."),
                       QString(), MB_ICONHAND);
        return false;
    }
    // A save in progress holds the contents lock: its journal is its own.
    if (!LockContents(fd, TLockKind::Exclusive, ContentsWaitMs)) {
        ::close(fd);
        ShowMessageBox(BusyText(), QString(), MB_ICONHAND);
        return false;
    }
    QByteArray aside;
    const TRecovery end = RecoverFrom(Folder(), fd, m_path, aside);
    const int error = errno;
    ::close(fd);
    switch (end) {
    case TRecovery::Nothing:
    case TRecovery::Ended: return true;
    case TRecovery::KeptRolledBack:
    case TRecovery::KeptDone:
        // The file is whole: it opens, and the journal waits for its owner.
        m_journalKept = true;
        ShowMessageBox(QStringLiteral("Сохранение файла\n") + FileName +
                           (end == TRecovery::KeptRolledBack
                                ? QStringLiteral("\nне было завершено и отменено: файл открыт в состоянии до "
                                                 "сохранения.\n")
                                : QStringLiteral("\nбыло завершено: файл открыт сохраненным.\n")) +
                           KeptJournalText(Folder(), journalPath, error),
                       QString(), MB_ICONEXCLAMATION);
        return true;
    case TRecovery::SetAside:
        ShowMessageBox(QStringLiteral("Журнал незавершенного сохранения\n") + QFile::decodeName(journalPath) +
                           QStringLiteral("\nне относится к файлу\n") + FileName +
                           QStringLiteral("\nи отложен под именем\n") + QFile::decodeName(aside) +
                           QStringLiteral("\nФайл не изменен."),
                       QString(), MB_ICONEXCLAMATION);
        return true;
    case TRecovery::ForeignKept:
        m_journalKept = true;
        ShowMessageBox(QStringLiteral("Журнал незавершенного сохранения\n") + QFile::decodeName(journalPath) +
                           QStringLiteral("\nне относится к файлу\n") + FileName +
                           QStringLiteral("\nи оставлен на месте: отложить его может только ") +
                           JournalOwnerText(Folder(), journalPath) + QStringLiteral(".\nФайл не изменен."),
                       QString(), MB_ICONEXCLAMATION);
        return true;
    case TRecovery::Untrusted:
        ShowMessageBox(UntrustedJournalText(journalPath, FileName), QString(), MB_ICONEXCLAMATION);
        return true;
    case TRecovery::Unreadable:
        ShowMessageBox(QStringLiteral("Не могу прочитать журнал незавершенного сохранения\n") +
                           QFile::decodeName(journalPath) + QStringLiteral("\nфайла ") + FileName +
                           QStringLiteral(":\n") + SystemErrorText(error) + QStringLiteral(".\nФайл не изменен."),
                       QString(), MB_ICONHAND);
        return false;
    case TRecovery::Failed: break;
    }
    ShowMessageBox(damagedText, QString(), MB_ICONHAND);
    return false;
}

bool TConfigBaseFile::ReadBefore()
{
    // Under the readers' lock no save runs: the journal is a stopped one's.
    const QByteArray journalPath = JournalPath(m_path);
    struct stat st;
    std::vector<uint8_t> journal;
    const TJournalFile found = ::fstat(FileHandle, &st) == 0 ? ReadJournal(Folder(), journalPath, st, journal)
                                                             : TJournalFile::Unreadable;
    switch (found) {
    case TJournalFile::Missing:  // ended meanwhile by someone who may
    case TJournalFile::NoJournal: return true;  // a link or a folder under the name is no journal: never read
    case TJournalFile::Untrusted:
        ShowMessageBox(UntrustedJournalText(journalPath, FileName), QString(), MB_ICONEXCLAMATION);
        return true;
    case TJournalFile::Unreadable:
        ShowMessageBox(QStringLiteral("Не могу прочитать журнал незавершенного сохранения\n") +
                           QFile::decodeName(journalPath) + QStringLiteral("\nфайла ") + FileName +
                           QStringLiteral(":\n") + SystemErrorText(errno) + QLatin1Char('.'),
                       QString(), MB_ICONHAND);
        return false;
    case TJournalFile::Opened: break;
    }
    std::vector<uint8_t> bytes;
    bool read = st.st_size <= WholeReadLimit;
    if (read) {
        bytes.resize(size_t(st.st_size));
        for (size_t got = 0; read && got < bytes.size();) {
            const ssize_t n = ::pread(FileHandle, bytes.data() + got, bytes.size() - got, off_t(got));
            read = n > 0 || (n < 0 && errno == EINTR);
            got += size_t(std::max<ssize_t>(n, 0));
        }
    }
    const TJournalEnd end = read ? EndJournal(FileHandle, m_path, journal, false, &bytes) : TJournalEnd::Failed;
    switch (end) {
    case TJournalEnd::Nothing:
    case TJournalEnd::Done: return true;  // the file is whole as it lies
    case TJournalEnd::Foreign:
        ShowMessageBox(QStringLiteral("Журнал незавершенного сохранения\n") + QFile::decodeName(journalPath) +
                           QStringLiteral("\nне относится к файлу\n") + FileName +
                           QStringLiteral("\nФайл прочитан как есть."),
                       QString(), MB_ICONEXCLAMATION);
        return true;
    case TJournalEnd::RolledBack:
        m_share->Before = PrivateImage(VersionOf(st), bytes);
        ShowMessageBox(QStringLiteral("Сохранение файла\n") + FileName +
                           QStringLiteral("\nне завершено: файл прочитан в состоянии до сохранения. Завершить "
                                          "сохранение может пользователь с правом записи в файл и папку."),
                       QString(), MB_ICONEXCLAMATION);
        return true;
    case TJournalEnd::Failed: break;
    }
    ShowMessageBox(QStringLiteral("Не могу открыть файл \n") + FileName +
                       QStringLiteral("\n\nФайл разрушен или имеет старую версию."),
                   QString(), MB_ICONHAND);
    return false;
}
