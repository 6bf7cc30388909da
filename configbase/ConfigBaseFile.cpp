#include "configbase/ConfigBaseFile.h"
#include "platform/SystemError.h"

#include "common/MessageBox.h"
#include "common/Version.h"
#include "configbase/ConfigBase.h"
#include "platform/CodePage.h"

#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------------------
// Code page 1251 by table: names and texts pass here once per property, so a
// converter object per call would cost more than the walk itself. The table
// is filled once from the platform's converter.

struct TCp1251Table {
    char16_t Decode[256];
    std::vector<uint8_t> Encode;  // by UTF-16 unit; 0 = not in the code page

    TCp1251Table() : Encode(65536, 0)
    {
        for (int b = 0; b < 256; ++b) {
            char16_t ch = char16_t(b);
            if (b >= 0x80) {
                const char c = char(b);
                const QString s = FromCp1251(QByteArrayView(&c, 1));
                if (s.size() == 1 && s[0].unicode() != 0xFFFD && Encode[s[0].unicode()] == 0)
                    ch = s[0].unicode();
            }
            Decode[b] = ch;
            if (b != 0)
                Encode[ch] = uint8_t(b);
        }
    }
};

const TCp1251Table& Cp1251()
{
    static const TCp1251Table table;
    return table;
}

// Decodes into the given text, reusing its storage.
void DecodeInto(QString& out, const uint8_t* bytes, size_t size)
{
    if (size == 0) {
        out.clear();  // a null text: resizing one would allocate
        return;
    }
    const TCp1251Table& t = Cp1251();
    out.resize(qsizetype(size));
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    size_t i = 0;
#if defined(__SSE2__)
    // Stored texts are mostly ASCII, which maps to itself: sixteen bytes
    // at a time are widened unless one of them is above 0x7F.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        if (_mm_movemask_epi8(chunk) != 0) {
            for (size_t k = i; k < i + 16; ++k)
                dst[k] = t.Decode[bytes[k]];
            continue;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), _mm_unpackhi_epi8(chunk, zero));
    }
#endif
    for (; i < size; ++i)
        dst[i] = t.Decode[bytes[i]];
}

// Encodes into the given buffer, reusing its storage; characters outside the
// code page become "?", as the platform's converter makes them. The text ends
// at a zero character: stored texts cannot hold one.
void EncodeInto(std::string& out, QStringView text)
{
    const TCp1251Table& t = Cp1251();
    out.resize(size_t(text.size()));
    size_t n = 0;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == 0)
            break;
        const uint8_t b = u < 0x80 ? uint8_t(u) : t.Encode[u];
        out[n++] = char(b ? b : '?');
    }
    out.resize(n);
}

// ---------------------------------------------------------------------------

inline uint16_t GetU16(const uint8_t* p) { return qFromLittleEndian<uint16_t>(p); }
inline int16_t GetI16(const uint8_t* p) { return qFromLittleEndian<int16_t>(p); }
inline int32_t GetI32(const uint8_t* p) { return qFromLittleEndian<int32_t>(p); }
inline void PutU16(uint8_t* p, uint16_t v) { qToLittleEndian<uint16_t>(v, p); }
inline void PutI32(uint8_t* p, int32_t v) { qToLittleEndian<int32_t>(v, p); }

// Blocks an object of length L takes: the first holds B - 8 data bytes, every
// further one B - 2.
int64_t BlocksFor(int64_t length, int blockSize)
{
    const int64_t n = (length + blockSize + 3) / (blockSize - 2);
    return n < 1 ? 1 : n;
}

inline bool SameName(const uint8_t* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        uint8_t x = a[i], y = uint8_t(b[i]);
        if (x == y)
            continue;
        if (x >= 'a' && x <= 'z')
            x -= 32;
        if (y >= 'a' && y <= 'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

// The general float text with 15 significant digits: fixed notation while
// the integer part has at most 15 digits and the value is not below 1E-5,
// else scientific ("1E20", "1,5E-7"); the locale's decimal separator.
QString FloatText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (v == 0)
        return QStringLiteral("0");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", v);  // d.dddddddddddddde±x
    const bool negative = buf[0] == '-';
    const char* p = buf + (negative ? 1 : 0);
    std::string digits;
    digits += p[0];
    digits.append(p + 2, 14);
    const int exponent = std::atoi(std::strchr(p, 'e') + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const QString sep = QLocale().decimalPoint();
    QString out = negative ? QStringLiteral("-") : QString();
    if (exponent >= 15 || exponent < -5) {
        out += QLatin1Char(digits[0]);
        if (digits.size() > 1)
            out += sep + QString::fromLatin1(digits.data() + 1, qsizetype(digits.size() - 1));
        out += QLatin1Char('E') + QString::number(exponent);
        return out;
    }
    if (exponent < 0) {
        out += QLatin1Char('0') + sep + QString(-exponent - 1, QLatin1Char('0')) + QString::fromLatin1(digits);
        return out;
    }
    const size_t intDigits = size_t(exponent) + 1;
    if (digits.size() <= intDigits) {
        out += QString::fromLatin1(digits) + QString(qsizetype(intDigits - digits.size()), QLatin1Char('0'));
    } else {
        out += QString::fromLatin1(digits.data(), qsizetype(intDigits)) + sep +
               QString::fromLatin1(digits.data() + intDigits, qsizetype(digits.size() - intDigits));
    }
    return out;
}

// A stored text read as a number: the whole text, blanks around it allowed,
// with the locale's decimal separator or a point.
bool TextToFloat(const uint8_t* text, size_t size, double& value)
{
    size_t b = 0, e = size;
    while (b < e && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
        --e;
    if (b == e || e - b > 350)
        return false;
    const char sep = QLocale().decimalPoint().front().toLatin1();
    char buf[352];
    size_t n = 0, i = b;
    bool digits = false;
    if (text[i] == '+' || text[i] == '-') {
        if (text[i] == '-')
            buf[n++] = '-';
        ++i;
    }
    for (; i < e && text[i] >= '0' && text[i] <= '9'; ++i, digits = true)
        buf[n++] = char(text[i]);
    if (i < e && (text[i] == '.' || (sep && text[i] == uint8_t(sep)))) {
        buf[n++] = '.';
        for (++i; i < e && text[i] >= '0' && text[i] <= '9'; ++i, digits = true)
            buf[n++] = char(text[i]);
    }
    if (!digits)
        return false;
    if (i < e && (text[i] == 'e' || text[i] == 'E')) {
        buf[n++] = 'e';
        ++i;
        if (i < e && (text[i] == '+' || text[i] == '-'))
            buf[n++] = char(text[i++]);
        bool expDigits = false;
        for (; i < e && text[i] >= '0' && text[i] <= '9'; ++i, expDigits = true)
            buf[n++] = char(text[i]);
        if (!expDigits)
            return false;
    }
    if (i != e)
        return false;
    double v = 0;
    const auto res = std::from_chars(buf, buf + n, v);
    if (res.ec != std::errc() || res.ptr != buf + n || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// ---------------------------------------------------------------------------
// Changes to disk. Each goes past the fault-injection hook first; false with
// errno set when it fails.

TDatDiskHook& DiskHook()
{
    static TDatDiskHook hook;
    return hook;
}

bool Allowed(TDatDiskOp op, const QByteArray& path)
{
    const TDatDiskHook& hook = DiskHook();
    if (!hook)
        return true;
    const int err = hook(op, QFile::decodeName(path));
    if (err == 0)
        return true;
    errno = err;
    return false;
}

bool WriteAll(int fd, const QByteArray& path, const void* buffer, size_t size, int64_t offset)
{
    if (!Allowed(TDatDiskOp::Write, path))
        return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pwrite(fd, static_cast<const char*>(buffer) + done, size - done, off_t(offset + int64_t(done)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool FlushFile(int fd, const QByteArray& path)
{
    return Allowed(TDatDiskOp::Flush, path) && ::fdatasync(fd) == 0;
}

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// A file's creation, renaming or deletion lasts only once its folder is
// flushed too.
bool FlushFolder(const QByteArray& path)
{
    const QByteArray folder = FolderOf(path);
    if (!Allowed(TDatDiskOp::FlushFolder, folder))
        return false;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd == -1)
        return false;
    const bool ok = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

bool TruncateFile(int fd, const QByteArray& path, int64_t size)
{
    return Allowed(TDatDiskOp::Truncate, path) && ::ftruncate(fd, off_t(size)) == 0;
}

bool RemoveFile(const QByteArray& path)
{
    return Allowed(TDatDiskOp::Remove, path) && (::unlink(path.constData()) == 0 || errno == ENOENT);
}

bool RenameFile(const QByteArray& from, const QByteArray& to)
{
    return Allowed(TDatDiskOp::Rename, to) && ::rename(from.constData(), to.constData()) == 0;
}

bool Exists(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

bool ReadWhole(const QByteArray& path, std::vector<uint8_t>& out)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd == -1)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && st.st_size >= 0 && st.st_size <= INT32_MAX;
    if (ok) {
        out.resize(size_t(st.st_size));
        size_t done = 0;
        while (ok && done < out.size()) {
            const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                out.resize(done);  // shorter than it was: what is there is what counts
                break;
            }
            done += size_t(n);
        }
    }
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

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
// every new block (the save was done and only the journal's deletion was
// lost): that deletion need not be flushed. A record that does not check out
// was never flushed, and then the file was never touched either.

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

enum class TJournalEnd { Nothing, Done, RolledBack, Failed };

// Ends a journal found beside the file (fd locked by us): nothing when it
// is no journal, done when the file holds all the save wrote, else rolled
// back and flushed. forceBack rolls back whatever the file holds.
TJournalEnd EndJournal(int fd, const QByteArray& path, const std::vector<uint8_t>& journal, bool forceBack)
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
    if (blockSize < uint32_t(DatMinBlockSize) || blockSize > uint32_t(DatMaxBlockSize) || oldSize < 0)
        return TJournalEnd::Nothing;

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

    // Done: the journal is whole and the file holds every new block.
    struct stat st;
    if (!forceBack && records.size() == count && ::fstat(fd, &st) == 0 && st.st_size == newSize) {
        std::vector<uint8_t> buffer(blockSize);
        bool done = true;
        for (const TRecord& r : records) {
            if (::pread(fd, buffer.data(), blockSize, off_t(int64_t(r.Block) * blockSize)) != ssize_t(blockSize) ||
                Crc32(salt, buffer.data(), blockSize) != r.NewCrc) {
                done = false;
                break;
            }
        }
        if (done)
            return TJournalEnd::Done;
    }
    for (const TRecord& r : records)
        if (r.Old && !WriteAll(fd, path, r.Old, blockSize, int64_t(r.Block) * blockSize))
            return TJournalEnd::Failed;
    if (!TruncateFile(fd, path, oldSize) || !FlushFile(fd, path))
        return TJournalEnd::Failed;
    return TJournalEnd::RolledBack;
}

// Ends the journal beside the file, if any. The caller holds the writer's
// lock on fd; false when a needed roll-back failed.
bool RecoverFrom(int fd, const QByteArray& path)
{
    const QByteArray journalPath = JournalPath(path);
    std::vector<uint8_t> journal;
    if (!ReadWhole(journalPath, journal))
        return errno == ENOENT;
    return EndJournal(fd, path, journal, false) != TJournalEnd::Failed && RemoveFile(journalPath);
}

// The advisory lock of a writer. False when another writer holds it; a file
// system without locks is written unlocked.
bool Lock(int fd)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno != EWOULDBLOCK;
    }
    return true;
}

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

const std::vector<uint32_t>* SavedOwners(const struct stat& st, const TDatHeader& header)
{
    for (const TSavedFile& f : SavedFiles())
        if (f.Device == st.st_dev && f.Inode == st.st_ino && f.Size == st.st_size &&
            SameTime(f.Modified, st.st_mtim) && SameTime(f.Changed, st.st_ctim) && SameHeader(f.Header, header))
            return &f.Owners;
    return nullptr;
}

constexpr uint32_t OwnerFree = 0x10001;   // on the free list
constexpr uint32_t OwnerTaken = 0x10002;  // allocated, not yet part of a written object
// Bases up to this size are read whole for the check and kept for the save.
constexpr int64_t WholeReadLimit = int64_t(256) << 20;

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

struct TContentsText {
    const char* Code;
    const char* Text;     // after "описания " / "с описаниями "
    const char* Further;  // singular only
};

const TContentsText* FindContents(const QString& code)
{
    static const TContentsText texts[] = {
        {"ME", "пунктов меню", ""},
        {"TT", "типов таблиц", ""},
        {"TB", "таблиц", ""},
        {"TF", "табличных форм", ""},
        {"QR", "запросов", ""},
        {"BP", "бизнес-процедур", ""},
        {"CO", "настроек рабочего места", ""},
        {"EM", "", ""},
        {"RE", "отчетов", ""},
        {"SC", "экранных форм", ".\nМастер экранных форм отключен"},
        {"PR", "печатных форм", ".\nМастер печатных форм отключен"},
        {"XL", "настроек импорта из Excel", ""},
    };
    for (const TContentsText& t : texts)
        if (code == QLatin1String(t.Code))
            return &t;
    return nullptr;
}

} // namespace


void SetDatDiskHook(TDatDiskHook hook) { DiskHook() = std::move(hook); }

QString DatContentsPlural(const QString& typeCode)
{
    const TContentsText* t = FindContents(typeCode);
    if (!t)
        return QString();
    if (typeCode == QLatin1String("EM"))
        return QStringLiteral("с описанием массива общих мест");
    return QStringLiteral("с описаниями ") + QString::fromUtf8(t->Text);
}

QString DatContentsSingular(const QString& typeCode, bool create)
{
    const TContentsText* t = FindContents(typeCode);
    if (!t)
        return QStringLiteral("нужного формата");
    if (typeCode == QLatin1String("EM"))
        return QStringLiteral("описание массива общих мест.\nДоступ к массиву общих мест закрыт");
    QString further = QString::fromUtf8(t->Further);
    if (typeCode == QLatin1String("RE"))
        further = create ? QStringLiteral(".\nЗапись шаблонов в файл невозможна")
                         : QStringLiteral(".\nШаблоны из файла не загружены");
    return QStringLiteral("описания ") + QString::fromUtf8(t->Text) + further;
}

// ===========================================================================

TConfigBaseFile::TConfigBaseFile() = default;

TConfigBaseFile::~TConfigBaseFile()
{
    try {
        Close();
    } catch (...) {
        // Reported already; a destructor must not throw.
    }
}

// --- errors ----------------------------------------------------------------

void TConfigBaseFile::FileError(const QString& text)
{
    Failed = true;
    ShowMessageBox(QStringLiteral("Ошибка при открытии или обработке DAT-файла\n") + FileName +
                       QStringLiteral(":\n") + text,
                   QString(), MB_ICONHAND);
    throw EAbort();
}

void TConfigBaseFile::IoError(int err)
{
    FileError(SystemErrorText(err) + QLatin1Char('.'));
}

// --- file access -----------------------------------------------------------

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
        const int32_t slot = block < int64_t(m_dirtySlot.size()) ? m_dirtySlot[size_t(block)] : -1;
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
        IoError(EACCES);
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
    if (block >= m_dirtySlot.size())
        m_dirtySlot.resize(std::max<size_t>(size_t(block) + 1, m_dirtySlot.size() * 2), -1);
    int32_t& slot = m_dirtySlot[block];
    if (slot >= 0)
        return m_dirty[size_t(slot)].get();
    const int b = Header.BlockSize;
    auto data = std::make_unique_for_overwrite<uint8_t[]>(size_t(b));
    // A write of part of a block keeps the rest of it.
    const int64_t offset = int64_t(block) * b;
    const int64_t have = whole ? 0 : std::clamp<int64_t>(m_originalSize - offset, 0, b);
    if (have > 0)
        ReadFile(offset, data.get(), size_t(have));
    if (have < b)
        std::memset(data.get() + have, 0, size_t(b - have));
    slot = int32_t(m_dirty.size());
    m_dirty.push_back(std::move(data));
    m_dirtyBlocks.push_back(block);
    return m_dirty.back().get();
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

void TConfigBaseFile::WriteHeader()
{
    uint8_t h[10];
    PutU16(h, Header.Signature);
    PutU16(h + 2, Header.Format);
    PutU16(h + 4, uint16_t(Header.BlockSize));
    PutU16(h + 6, Header.LastBlock);
    PutU16(h + 8, Header.FirstFreeBlock);
    WriteAt(0, h, 10);
}

void TConfigBaseFile::CloseFile()
{
    if (m_lockHandle != -1 && m_lockHandle != FileHandle)
        ::close(m_lockHandle);
    m_lockHandle = -1;
    if (FileHandle != -1)
        ::close(FileHandle);
    FileHandle = -1;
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

int64_t TConfigBaseFile::FileBlocks(int64_t atLeast)
{
    // The size is known from opening and from our own writes; another
    // process may have grown the file meanwhile, so ask again before refusing.
    if (m_fileSize / Header.BlockSize < atLeast) {
        struct stat st;
        if (::fstat(FileHandle, &st) == 0)
            m_fileSize = std::max<int64_t>(m_fileSize, st.st_size);
    }
    return m_fileSize / Header.BlockSize;
}

// --- the save ----------------------------------------------------------------

QString TConfigBaseFile::BusyText() const { return QStringLiteral("Файл '%1' уже используется").arg(FileName); }

void TConfigBaseFile::BusyError()
{
    Failed = true;
    ShowMessageBox(BusyText(), QString(), MB_ICONHAND);
    throw EAbort();
}

void TConfigBaseFile::BeginWrite()
{
    if (m_writing)
        return;
    if (Failed)
        throw EAbort();
    if (ReadOnly)
        IoError(EACCES);
    if (m_busy)
        BusyError();
    if (!m_creating) {
        struct stat st;
        if (::fstat(FileHandle, &st) != 0)
            IoError(errno);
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
        // Every slot is free between saves.
        if (m_dirtySlot.size() < size_t(Header.LastBlock) + 1)
            m_dirtySlot.resize(size_t(Header.LastBlock) + 1, -1);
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
            std::memcpy(run.data() + (k - i) * size_t(b), m_dirty[size_t(m_dirtySlot[order[k]])].get(), size_t(b));
        if (!WriteAll(FileHandle, m_path, run.data(), run.size(), int64_t(order[i]) * b))
            IoError(errno);
        i = j;
    }
    if (!order.empty() && order.front() == 0 &&
        !WriteAll(FileHandle, m_path, m_dirty[size_t(m_dirtySlot[0])].get(), size_t(b), 0))
        IoError(errno);
}

void TConfigBaseFile::Commit()
{
    if (m_creating) {
        CommitCreated();
        return;
    }
    if (m_dirtyBlocks.empty())
        return;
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
        qToLittleEndian<uint32_t>(Crc32(salt, m_dirty[size_t(m_dirtySlot[block])].get(), size_t(b)), rec + 8);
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

    const QByteArray journalPath = JournalPath(m_path);
    struct stat st;
    const mode_t mode = ::fstat(FileHandle, &st) == 0 ? (st.st_mode & 0666) : 0600;
    errno = 0;
    int fd = Allowed(TDatDiskOp::Write, journalPath)
                 ? ::open(journalPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode)
                 : -1;
    bool ok = fd != -1 && WriteAll(fd, journalPath, journal.data(), journal.size(), 0) && FlushFile(fd, journalPath);
    const int err = errno;
    if (fd != -1)
        ::close(fd);
    if (!ok || !FlushFolder(journalPath)) {
        const int code = ok ? errno : err;
        RemoveFile(journalPath);  // the file is untouched: the journal is just in the way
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
            RemoveFile(journalPath);
        throw;
    }
    // 3. The journal goes. Should its deletion be lost, the next opening
    // finds the file holding every new block and deletes it again.
    RemoveFile(journalPath);
    RememberSave(FileHandle, Header, m_owner);

    for (uint16_t block : order) {
        const int64_t offset = int64_t(block) * b;
        if (offset >= m_cacheStart && offset + b <= m_cacheStart + m_cacheSize)
            std::memcpy(m_cache.get() + (offset - m_cacheStart), m_dirty[size_t(m_dirtySlot[block])].get(),
                        size_t(b));
    }
    ForgetSave();
}

void TConfigBaseFile::CommitCreated()
{
    if (!FlushFile(FileHandle, m_tempPath) || !RenameFile(m_tempPath, m_path))
        IoError(errno);
    m_tempPath.clear();
    RememberSave(FileHandle, Header, m_owner);
    if (!FlushFolder(m_path))
        IoError(errno);
}

void TConfigBaseFile::Discard()
{
    // Nothing of the save reached the file but a temporary file of our own.
    if (!m_tempPath.isEmpty())
        RemoveFile(m_tempPath);
    m_tempPath.clear();
    ForgetSave();
}

void TConfigBaseFile::ForgetSave()
{
    // Only the blocks of the save hold a slot.
    for (uint16_t block : m_dirtyBlocks)
        if (block < m_dirtySlot.size())
            m_dirtySlot[block] = -1;
    m_dirty.clear();
    m_dirtyBlocks.clear();
}

bool TConfigBaseFile::RecoverJournal()
{
    if (!Exists(JournalPath(m_path)))
        return true;
    const int fd = ::open(m_path.constData(), O_RDWR | O_CLOEXEC);
    if (fd == -1)
        return errno == ENOENT;  // no file, nothing to put back
    bool ok = true;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ok = RecoverFrom(fd, m_path);  // else a live writer: the journal is its own
    ::close(fd);
    return ok;
}

void TConfigBaseFile::MarkOwner(uint16_t block, uint32_t owner)
{
    if (block >= m_owner.size())
        m_owner.resize(size_t(block) + 1, 0);
    m_owner[block] = owner;
}

QString TConfigBaseFile::CheckStructure()
{
    std::vector<uint32_t> owner;
    return WalkStructure(owner);
}

QString TConfigBaseFile::WalkStructure(std::vector<uint32_t>& owners)
{
    const QString damaged = QStringLiteral("Файл разрушен или имеет старую версию.");
    const QString incomplete = QStringLiteral("Объект загружен неполностью.");
    const QString badLength = QStringLiteral("Неверная длина блока.");
    if (!IsOpen() || Header.BlockSize < DatMinBlockSize)
        return damaged;
    struct stat st;
    if (::fstat(FileHandle, &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char('.');
    const int b = Header.BlockSize;
    const uint32_t last = Header.LastBlock;
    const int64_t present = st.st_size / b;  // whole blocks in the file
    m_fileSize = std::max<int64_t>(m_fileSize, st.st_size);
    owners.assign(size_t(last) + 1, 0);

    LoadWholeFile();

    // Every object from the root down; a block met twice is shared (or a
    // loop), so the walk ends.
    struct TItem {
        uint16_t First;
        uint8_t Kind;
    };
    std::vector<TItem> todo{{1, cdkPart}};
    std::vector<uint8_t>& dir = m_scratch;
    while (!todo.empty()) {
        const TItem item = todo.back();
        todo.pop_back();
        const uint32_t owner = uint32_t(item.First) + 1;
        uint32_t block = item.First;
        if (block == 0 || block > last || owners[block] != 0)
            return damaged;
        if (block >= present)
            return incomplete;
        const uint8_t* p = BlockData(uint16_t(block));
        const int32_t length = GetI32(p + 4);
        if (length < 0)
            return badLength;
        const bool isDir = item.Kind == cdkPart;
        if (isDir)
            dir.resize(size_t(std::min<int64_t>(length, (int64_t(last) + 1) * b)));
        int64_t have = 0;
        for (int header = 8;; header = 2) {
            const int64_t part = std::min<int64_t>(length - have, b - header);
            if (isDir && part > 0)
                std::memcpy(dir.data() + have, p + header, size_t(part));
            have += std::max<int64_t>(part, 0);
            owners[block] = owner;
            const uint16_t next = GetU16(p);
            if (next == 0)
                break;
            if (have >= length)
                return badLength;
            if (next > last || owners[next] != 0)
                return damaged;
            if (next >= present)
                return incomplete;
            block = next;
            p = BlockData(next);
        }
        if (have < length)
            return incomplete;
        if (!isDir)
            continue;
        int64_t pos = 0;
        while (pos + 6 <= length) {
            const uint8_t* e = dir.data() + pos;
            const int16_t n = GetI16(e + 4);
            if (n < 0 || pos + 6 + n > length)
                break;
            if (GetU16(e) != 0)
                todo.push_back({GetU16(e), cdkPart});
            if (GetU16(e + 2) != 0)
                todo.push_back({GetU16(e + 2), cdkCollection});
            pos += 6 + n;
        }
        if (pos != length)
            return QStringLiteral("Нарушена целостность раздела.");
    }

    // The free list: free blocks only, each once, to its end.
    const QString badFree = QStringLiteral("Не удалось выделить свободный блок.");
    for (uint32_t block = Header.FirstFreeBlock; block != 0;) {
        if (block > last || block >= present || owners[block] != 0)
            return badFree;
        const uint8_t* p = BlockData(uint16_t(block));
        if (GetI32(p + 4) != 0)
            return badFree;
        owners[block] = OwnerFree;
        block = GetU16(p);
    }
    return QString();
}

// --- blocks ----------------------------------------------------------------

uint16_t TConfigBaseFile::AllocBlock()
{
    BeginWrite();
    const QString failed = QStringLiteral("Не удалось выделить свободный блок.");
    if (Header.FirstFreeBlock == 0) {
        // Block numbers are 16-bit: past 65535 the file is full.
        if (Header.LastBlock == 0xFFFF)
            FileError(failed);
        ++Header.LastBlock;
        MarkOwner(Header.LastBlock, OwnerTaken);
        return Header.LastBlock;
    }
    // The head must be a block the whole check found on the free list, or
    // one this save freed: never a block in use.
    const uint16_t head = Header.FirstFreeBlock;
    if (head > Header.LastBlock || head >= m_owner.size() || m_owner[head] != OwnerFree)
        FileError(failed);
    uint8_t first[8];
    if (int64_t(head) + 1 > FileBlocks(int64_t(head) + 1))
        FileError(failed);
    ReadAt(int64_t(head) * Header.BlockSize, first, 8);
    if (GetI32(first + 4) != 0)
        FileError(failed);
    Header.FirstFreeBlock = GetU16(first);
    MarkOwner(head, OwnerTaken);
    return head;
}

void TConfigBaseFile::FreeBlock(uint16_t block)
{
    uint8_t first[8] = {};
    PutU16(first, Header.FirstFreeBlock);
    WriteAt(int64_t(block) * Header.BlockSize, first, 8);
    Header.FirstFreeBlock = block;
    MarkOwner(block, OwnerFree);
}

// --- descriptors -------------------------------------------------------------

const TCfgDescriptor* TConfigBaseFile::GetHandleInfo(int handle)
{
    if (handle < 0 || handle >= DatHandleCount)
        return nullptr;
    return &Descriptors[size_t(handle)];
}

int TConfigBaseFile::TakeDescriptor()
{
    for (int i = 0; i < DatHandleCount; ++i)
        if (!Descriptors[size_t(i)].InUse())
            return i;
    FileError(QStringLiteral("Нет свободных описаний."));
}

void TConfigBaseFile::ReleaseDescriptor(int handle)
{
    TCfgDescriptor& d = Descriptors[size_t(handle)];
    d.Flags = 0;
    d.Length = 0;
    d.Blocks.clear();
    d.BlockCount = 0;
    d.Hint = 0;
    d.Repeats = false;
    d.Present = {};
    d.Indexed = false;
}

void TConfigBaseFile::BadHandle()
{
    FileError(QStringLiteral("Неверный дескриптор."));
}

void TConfigBaseFile::Reserve(TCfgDescriptor& d, int64_t length)
{
    const int b = Header.BlockSize;
    if (length > INT32_MAX)
        FileError(QStringLiteral("Неверная длина блока."));
    const int64_t need = std::max<int64_t>((length + b - 1) / b, 1) * b;
    if (int64_t(d.Data.size()) < need)
        d.Data.resize(size_t(need));
    d.Capacity = int32_t(std::min<int64_t>(int64_t(d.Data.size()), INT32_MAX));
}

void TConfigBaseFile::ReadChain(uint16_t firstBlock, TCfgDescriptor& d)
{
    const int b = Header.BlockSize;
    const QString incomplete = QStringLiteral("Объект загружен неполностью.");
    const QString badLength = QStringLiteral("Неверная длина блока.");
    const uint8_t* buf = nullptr;

    auto readBlock = [&](uint16_t block) {
        if (block > Header.LastBlock || int64_t(block) + 1 > FileBlocks(int64_t(block) + 1))
            FileError(incomplete);
        buf = BlockData(block);
    };

    readBlock(firstBlock);
    const int32_t length = GetI32(buf + 4);
    if (length < 0)
        FileError(badLength);
    // A chain cannot hold more blocks than the file has; checked before the
    // memory is taken, so a damaged length cannot ask for gigabytes.
    const int64_t needed = BlocksFor(length, b);
    if (needed > Header.LastBlock || needed + 1 > FileBlocks(needed + 1))
        FileError(incomplete);
    Reserve(d, length);
    d.Blocks.clear();
    d.Blocks.push_back(firstBlock);

    int64_t have = std::min<int64_t>(length, b - 8);
    std::memcpy(d.Data.data(), buf + 8, size_t(have));
    uint16_t next = GetU16(buf);
    while (next != 0) {
        // Every block holds data: a chain that goes on after the last byte
        // (a loop among them) is too long.
        if (have >= length)
            FileError(badLength);
        readBlock(next);
        const int64_t part = std::min<int64_t>(length - have, b - 2);
        std::memcpy(d.Data.data() + have, buf + 2, size_t(part));
        have += part;
        d.Blocks.push_back(next);
        next = GetU16(buf);
    }
    if (have < length)
        FileError(incomplete);
    // A block belongs to one object: a chain that runs into a block that
    // another object (or the free list) holds is damage, and writing it back
    // would change that other object.
    const uint32_t owner = uint32_t(firstBlock) + 1;
    for (uint16_t block : d.Blocks)
        if (block < m_owner.size() && m_owner[block] != 0 && m_owner[block] != owner)
            FileError(QStringLiteral("Нарушена целостность раздела."));
    for (uint16_t block : d.Blocks)
        MarkOwner(block, owner);
    d.Length = length;
    d.BlockCount = int32_t(d.Blocks.size());
}

void TConfigBaseFile::CheckDirectory(const TCfgDescriptor& d)
{
    const uint8_t* p = d.Data.data();
    int64_t pos = 0;
    while (pos < d.Length) {
        if (pos + 6 > d.Length)
            break;
        const int16_t n = GetI16(p + pos + 4);
        if (n < 0)
            break;
        pos += 6 + n;
    }
    if (pos != d.Length)
        FileError(QStringLiteral("Нарушена целостность раздела."));
}

bool TConfigBaseFile::PropertyAt(const TCfgDescriptor& d, int32_t pos, TPropLoc& loc) const
{
    // False when no whole property starts here.
    const uint8_t* p = d.Data.data();
    const int64_t end = d.Length;
    if (pos < 0 || int64_t(pos) + 2 > end)
        return false;
    const uint16_t h = GetU16(p + pos);
    loc.Pos = pos;
    loc.Type = int8_t(h & 15);
    loc.HeaderSize = 2;
    switch (loc.Type) {
    case cptWord: loc.Size = 2; break;
    case cptDword: loc.Size = 4; break;
    case cptDouble: loc.Size = 8; break;
    case cptByte:
    case cptBool: loc.Size = 1; break;
    case cptStr: {
        const void* zero = std::memchr(p + pos + 2, 0, size_t(end - pos - 2));
        if (!zero)
            return false;
        loc.Size = int32_t(static_cast<const uint8_t*>(zero) - (p + pos + 2)) + 1;
        break;
    }
    case cptBinary:
        if (int64_t(pos) + 6 > end)
            return false;
        loc.HeaderSize = 6;
        loc.Size = GetI32(p + pos + 2);
        if (loc.Size < 0)
            return false;
        break;
    default:
        return false;
    }
    return int64_t(pos) + loc.HeaderSize + loc.Size <= end;
}

namespace {

// The zero that ends a stored text starting at from, before end, or nullptr.
// Most texts are short: their end is found in the first sixteen bytes, which
// may be read up to limit, the end of the buffer.
const uint8_t* FindTextEnd(const uint8_t* from, const uint8_t* end, const uint8_t* limit)
{
    if (from >= end)
        return nullptr;
#if defined(__SSE2__)
    if (limit - from >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_setzero_si128())));
        if (mask) {
            const uint8_t* zero = from + __builtin_ctz(mask);
            return zero < end ? zero : nullptr;
        }
        if (end - from <= 16)
            return nullptr;
        return static_cast<const uint8_t*>(std::memchr(from + 16, 0, size_t(end - from - 16)));
    }
#else
    (void)limit;
#endif
    return static_cast<const uint8_t*>(std::memchr(from, 0, size_t(end - from)));
}

} // namespace

void TConfigBaseFile::CheckCollection(TCfgDescriptor& d)
{
    // Every property must lie whole inside the data, so that walks and reads
    // need no further bounds checks.
    auto& seen = d.Present;
    seen = {};
    d.Starts.clear();
    if (d.Slot.empty())
        d.Slot.resize(size_t(CfgMaxPropertyNumber) + 1);
    bool repeats = false;
    const uint8_t* p = d.Data.data();
    const int32_t end = d.Length;
    const size_t allocated = d.Data.size();
    int32_t pos = 0;
    while (pos < end) {
        // The fixed-size kinds inline; texts and byte blocks through the
        // full check.
        int32_t size = 0;
        int headerSize = 2;
        int8_t type = 0;
        bool whole = false;
        if (end - pos >= 2) {
            const uint16_t h = GetU16(p + pos);
            type = int8_t(h & 15);
            switch (type) {
            case cptWord: size = 2; whole = true; break;
            case cptDword: size = 4; whole = true; break;
            case cptDouble: size = 8; whole = true; break;
            case cptByte:
            case cptBool: size = 1; whole = true; break;
            case cptStr:
                if (const uint8_t* zero = FindTextEnd(p + pos + 2, p + end, p + allocated)) {
                    size = int32_t(zero - (p + pos + 2)) + 1;
                    whole = true;
                }
                break;
            default: break;
            }
            if (whole)
                whole = int64_t(pos) + 2 + size <= end;
        }
        if (!whole) {
            TPropLoc loc;
            if (!PropertyAt(d, pos, loc)) {
                const int bad = end - pos >= 2 ? GetU16(p + pos) & 15 : 1;
                FileError(bad == 0 || bad > 7 ? QStringLiteral("Неизвестный тип свойства.")
                                              : QStringLiteral("Нарушена целостность раздела."));
            }
            type = loc.Type;
            headerSize = loc.HeaderSize;
            size = loc.Size;
        }
        const int number = GetU16(p + pos) >> 4;
        uint64_t& word = seen[size_t(number) >> 6];
        const uint64_t bit = uint64_t(1) << (number & 63);
        if (word & bit)
            repeats = true;
        else
            d.Slot[size_t(number)] = uint16_t(d.Starts.size());
        word |= bit;
        d.Starts.push_back({uint16_t(number), type, uint8_t(headerSize), pos, size});
        pos += headerSize + size;
    }
    d.Repeats = repeats;
    d.Hint = 0;
    d.Indexed = true;
}

int TConfigBaseFile::LoadObject(uint16_t firstBlock, uint8_t kind, int handle)
{
    if (handle < 0)
        handle = TakeDescriptor();
    TCfgDescriptor& d = Descriptors[size_t(handle)];
    try {
        d.Kind = kind;
        d.Hint = 0;
        ReadChain(firstBlock, d);
        if (kind == cdkPart)
            CheckDirectory(d);
        else
            CheckCollection(d);
    } catch (...) {
        ReleaseDescriptor(handle);
        throw;
    }
    d.Flags = cdfInUse;
    return handle;
}

void TConfigBaseFile::WriteObject(TCfgDescriptor& d)
{
    const int b = Header.BlockSize;
    const int64_t n = BlocksFor(d.Length, b);
    if (n > 0xFFFF)
        FileError(QStringLiteral("Не удалось выделить свободный блок."));
    const uint16_t first = d.Blocks.empty() ? 0 : d.Blocks.front();
    if (int64_t(d.Blocks.size()) != n) {
        while (int64_t(d.Blocks.size()) < n)
            d.Blocks.push_back(AllocBlock());
        while (int64_t(d.Blocks.size()) > n) {
            const uint16_t last = d.Blocks.back();
            d.Blocks.pop_back();
            FreeBlock(last);
        }
        d.BlockCount = int32_t(d.Blocks.size());
        WriteHeader();
        // Other copies of this object now own the same chain: they grow or
        // shrink from it when they are written, instead of writing into
        // blocks that were freed here.
        for (TCfgDescriptor& other : Descriptors)
            if (&other != &d && other.InUse() && !other.Blocks.empty() && other.Blocks.front() == first) {
                other.Blocks = d.Blocks;
                other.BlockCount = d.BlockCount;
            }
    }
    for (uint16_t block : d.Blocks)
        MarkOwner(block, uint32_t(d.Blocks.front()) + 1);

    uint8_t* buf = BlockBuffer.data();
    const uint8_t* data = d.Data.data();
    int64_t done = 0;
    for (size_t i = 0; i < d.Blocks.size(); ++i) {
        const int header = i == 0 ? 8 : 2;
        const int64_t part = std::min<int64_t>(d.Length - done, b - header);
        std::memset(buf, 0, size_t(header));
        if (i == 0)
            PutI32(buf + 4, d.Length);
        if (part > 0)
            std::memcpy(buf + header, data + done, size_t(part));
        if (header + part < b)
            std::memset(buf + header + part, 0, size_t(b - header - part));
        done += std::max<int64_t>(part, 0);
        PutU16(buf, done < d.Length ? d.Blocks[i + 1] : 0);
        WriteAt(int64_t(d.Blocks[i]) * b, buf, size_t(b));
    }
    d.Flags &= uint16_t(~cdfChanged);
}

void TConfigBaseFile::CloseHandle(int handle, uint8_t kind)
{
    TCfgDescriptor& d = CheckHandle(handle, kind);
    if ((d.Flags & cdfChanged) && !Failed) {
        try {
            WriteObject(d);
        } catch (...) {
            ReleaseDescriptor(handle);
            throw;
        }
    }
    ReleaseDescriptor(handle);
}

// --- create, open, close ---------------------------------------------------

void TConfigBaseFile::ResetSession()
{
    FileHandle = -1;
    m_lockHandle = -1;
    m_cacheStart = m_cacheSize = 0;
    m_windowReads = 0;
    Failed = false;
    m_fileSize = 0;
    m_owner.clear();
    m_writing = false;
    m_creating = false;
    m_busy = false;
    m_originalSize = 0;
    m_tempPath.clear();
    ForgetSave();
}

bool TConfigBaseFile::Create(const QString& name, int blockSize)
{
    Close();
    if (blockSize > DatMaxBlockSize)
        return false;  // does not fit the header
    if (blockSize < DatMinBlockSize)
        blockSize = DatMinBlockSize;
    FileName = name;
    ResetSession();
    ReadOnly = false;
    // A link is followed: the file it names is the one replaced.
    m_path = QFile::encodeName(name);
    if (char* real = ::realpath(m_path.constData(), nullptr)) {
        m_path = real;
        std::free(real);
    }

    // The file that is there now keeps its contents until Close: a save of
    // it that a crash stopped is rolled back first, and a writer of it keeps
    // us out.
    if (!RecoverJournal())
        return false;
    mode_t mode = 0666;
    const int old = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
    if (old != -1) {
        struct stat st;
        if (::fstat(old, &st) == 0)
            mode = st.st_mode & 07777;
        if (!Lock(old)) {
            ::close(old);
            ShowMessageBox(BusyText(), QString(), MB_ICONHAND);
            return false;
        }
        m_lockHandle = old;
    } else if (Exists(JournalPath(m_path)) && !RemoveFile(JournalPath(m_path))) {
        return false;  // a journal without its file must not meet the new one
    }

    // Written under a name of its own, renamed over the target at Close.
    for (int attempt = 0; attempt < 100 && FileHandle == -1; ++attempt) {
        m_tempPath = m_path + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        if (!Allowed(TDatDiskOp::Write, m_tempPath))
            break;
        FileHandle = ::open(m_tempPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (FileHandle == -1 && errno != EEXIST)
            break;
    }
    if (FileHandle == -1) {
        m_tempPath.clear();
        CloseFile();
        return false;
    }
    if (old != -1)
        ::fchmod(FileHandle, mode);
    m_creating = true;
    Header = {DatSignature, DatFormat, int16_t(blockSize), 0, 0};
    BlockBuffer.assign(size_t(blockSize), 0);
    WriteAt(0, BlockBuffer.data(), size_t(blockSize));
    const uint16_t root = AllocBlock();
    WriteHeader();
    TCfgDescriptor& d = Descriptors[0];
    d.Kind = cdkPart;
    d.Flags = cdfInUse | cdfChanged;
    d.Length = 0;
    d.Blocks.assign(1, root);
    d.BlockCount = 1;
    Reserve(d, 0);
    return true;
}

bool TConfigBaseFile::OpenReadOnly(bool readOnly, const QString& name, bool create, const QString& typeCode,
                                   int priorityThreshold)
{
    Close();
    ReadOnly = readOnly;
    return Open(name, create, typeCode, priorityThreshold);
}

bool TConfigBaseFile::Open(const QString& name, bool create, const QString& typeCode, int priorityThreshold)
{
    if (IsOpen()) {
        const bool readOnly = ReadOnly;
        Close();
        ReadOnly = readOnly;
    }
    FileName = ResolveDatFileName(name);
    ResetSession();
    const QByteArray path = QFile::encodeName(FileName);
    m_path = path;
    const bool readOnlyBefore = ReadOnly;
    const QString damagedText = QStringLiteral("Не могу открыть файл \n") + FileName +
                                QStringLiteral("\n\nФайл разрушен или имеет старую версию.");

    // A save that a crash or a kill stopped is rolled back before anything
    // is read; a file that cannot be rolled back is not read at all.
    if (!RecoverJournal()) {
        ShowMessageBox(damagedText, QString(), MB_ICONHAND);
        return false;
    }

    if (!ReadOnly) {
        FileHandle = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (FileHandle != -1) {
            uint8_t priority = 0;
            if (priorityThreshold > 0 && GetPriority(priority) && priority < priorityThreshold) {
                ReadOnly = true;
            } else {
                CloseFile();
            }
        }
    }
    if (FileHandle == -1) {
        FileHandle = ::open(path.constData(), (ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
        if (FileHandle == -1 && !ReadOnly) {
            FileHandle = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            if (FileHandle != -1)
                ReadOnly = true;
        }
    }
    if (FileHandle == -1) {
        if (!create || readOnlyBefore)
            return false;
        if (FileName.contains(QLatin1String("CONFIG.DAT"), Qt::CaseInsensitive)) {
            const bool created = Create(FileName, DatMinBlockSize);
            if (created && !typeCode.isEmpty()) {
                // A created CONFIG.DAT carries the minor part of the
                // program's version.
                SetVersion(uint8_t((ProgramVersionText.isEmpty() ? 0 : ParseVersion(ProgramVersionText)) & 0xFF), typeCode);
            }
            return created;
        }
        const QString contents = DatContentsPlural(typeCode);
        ShowMessageBox(QStringLiteral("Не могу открыть файл ") +
                           (contents.isEmpty() ? QString() : contents + QStringLiteral(":\n")) + FileName,
                       QString(), MB_ICONHAND);
        return false;
    }
    // One writer at a time: a file that another writer holds is read, and
    // refused at the first write.
    if (!ReadOnly) {
        if (!Lock(FileHandle)) {
            m_busy = true;
        } else {
            m_lockHandle = FileHandle;
            // Stopped between the roll-back above and the lock.
            if (Exists(JournalPath(m_path)) && !RecoverFrom(FileHandle, m_path)) {
                ShowMessageBox(damagedText, QString(), MB_ICONHAND);
                return false;
            }
        }
    }
    {
        // A file that cannot be measured, or a folder, counts as empty: its
        // header read fails and the file is refused.
        struct stat st;
        m_fileSize = ::fstat(FileHandle, &st) == 0 && !S_ISDIR(st.st_mode) ? st.st_size : 0;
    }

    uint8_t h[10];
    ssize_t got = m_fileSize >= 10 ? ::pread(FileHandle, h, 10, 0) : 0;
    Header.Signature = got == 10 ? GetU16(h) : 0;
    Header.Format = got == 10 ? GetU16(h + 2) : 0;
    Header.BlockSize = got == 10 ? GetI16(h + 4) : 0;
    Header.LastBlock = got == 10 ? GetU16(h + 6) : 0;
    Header.FirstFreeBlock = got == 10 ? GetU16(h + 8) : 0;
    // A block size outside 128..32767 cannot come from a writer of this
    // format: the header is damaged.
    if (got != 10 || Header.Signature != DatSignature || Header.Format != DatFormat ||
        Header.BlockSize < DatMinBlockSize) {
        ShowMessageBox(damagedText, QString(), MB_ICONHAND);
        return false;
    }
    m_owner.clear();  // filled as objects are loaded

    if (!typeCode.isEmpty()) {
        uint8_t version = 0;
        QString fileCode;
        GetVersion(version, fileCode);
        if (!fileCode.isEmpty() && fileCode != typeCode) {
            const QString text = DatContentsSingular(typeCode, create);
            if (typeCode == QLatin1String("RE") && !create)
                throw Exception(QStringLiteral("Файл не содержит ") + text);
            ShowMessageBox(QStringLiteral("Не могу открыть файл ") + FileName +
                               QStringLiteral("\n\nФайл не содержит ") + text,
                           QString(), MB_ICONHAND);
            return false;
        }
    }

    BlockBuffer.assign(size_t(Header.BlockSize), 0);
    LoadObject(1, cdkPart, 0);
    return true;
}

void TConfigBaseFile::Close()
{
    if (!IsOpen()) {
        ReadOnly = false;
        Failed = false;
        return;
    }
    // Closing while an exception unwinds the stack out of the save (a
    // caller that failed half-way) discards the save, as a file error does.
    if (m_writing && std::uncaught_exceptions() > m_unwinding)
        Failed = true;
    // Every handle goes, written or not; the first error is raised after the
    // file is closed.
    std::exception_ptr error;
    for (int i = 0; i < DatHandleCount; ++i) {
        TCfgDescriptor& d = Descriptors[size_t(i)];
        if (!d.InUse())
            continue;
        try {
            CloseHandle(i, d.Kind);
        } catch (...) {
            if (!error)
                error = std::current_exception();
            ReleaseDescriptor(i);
        }
    }
    if (!Failed) {
        try {
            Commit();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    if (Failed)
        Discard();
    CloseFile();
    ResetSession();
    ReadOnly = false;
    if (error)
        std::rethrow_exception(error);
}

// --- parts and collections -----------------------------------------------

int TConfigBaseFile::FindEntry(TCfgDescriptor& dir, const std::string& name)
{
    const uint8_t* p = dir.Data.data();
    // The entry at pos, whole inside the directory, has this name.
    auto matches = [&](int32_t pos) {
        const int n = GetI16(p + pos + 4);
        return n >= 0 && int64_t(pos) + 6 + n <= dir.Length && size_t(n) == name.size()
               && SameName(p + pos + 6, name.data(), name.size());
    };
    // The hint is the last child found: a child opened again (a description
    // read in two steps) meets it, children opened in stored order meet the
    // entry after it.
    if (dir.Hint >= 0 && int64_t(dir.Hint) + 6 <= dir.Length) {
        if (matches(dir.Hint))
            return dir.Hint;
        const int n = GetI16(p + dir.Hint + 4);
        const int64_t next = int64_t(dir.Hint) + 6 + n;
        if (n >= 0 && next + 6 <= dir.Length && matches(int32_t(next))) {
            dir.Hint = int32_t(next);
            return dir.Hint;
        }
    }
    int32_t pos = 0;
    while (pos + 6 <= dir.Length) {
        const int n = GetI16(p + pos + 4);
        if (n < 0 || pos + 6 + n > dir.Length)
            break;
        if (matches(pos)) {
            dir.Hint = pos;
            return pos;
        }
        pos += 6 + n;
    }
    return -1;
}

int TConfigBaseFile::OpenChild(int parent, const QString& name, uint8_t kind, bool create)
{
    if (parent < 0)
        parent = 0;
    TCfgDescriptor& dir = CheckHandle(parent, cdkPart);
    const int fieldOffset = kind == cdkPart ? 0 : 2;

    if (name.isEmpty()) {
        if (!create)
            return -1;
        // A nameless child gets "$" and one more than the largest number
        // among the "$N" names there.
        int64_t largest = 0;
        const uint8_t* p = dir.Data.data();
        for (int32_t pos = 0; pos + 6 <= dir.Length;) {
            const int n = GetI16(p + pos + 4);
            if (n < 0 || pos + 6 + n > dir.Length)
                break;
            const uint8_t* s = p + pos + 6;
            if (n >= 2 && n <= 16 && s[0] == '$') {
                int64_t v = 0;
                for (int i = 1; i < n && s[i] >= '0' && s[i] <= '9'; ++i)
                    v = v * 10 + (s[i] - '0');
                largest = std::max(largest, v);
            }
            pos += 6 + n;
        }
        m_name = "$" + std::to_string(largest + 1);
    } else {
        EncodeInto(m_name, name);
    }

    int entry = FindEntry(dir, m_name);
    if (entry >= 0) {
        const uint16_t block = GetU16(dir.Data.data() + entry + fieldOffset);
        if (block != 0)
            return LoadObject(block, kind);
    }
    if (!create)
        return -1;
    if (m_name.size() > 0x7FFF)
        FileError(QStringLiteral("Нарушена целостность раздела."));

    // The handle is taken before anything changes, so that running out of
    // handles leaves the file as it was.
    const int handle = TakeDescriptor();
    if (entry < 0) {
        entry = dir.Length;
        const int32_t size = 6 + int32_t(m_name.size());
        Reserve(dir, int64_t(dir.Length) + size);
        uint8_t* e = dir.Data.data() + entry;
        PutU16(e, 0);
        PutU16(e + 2, 0);
        PutU16(e + 4, uint16_t(m_name.size()));
        std::memcpy(e + 6, m_name.data(), m_name.size());
        dir.Length += size;
    }
    const uint16_t block = AllocBlock();
    TCfgDescriptor& d = Descriptors[size_t(handle)];
    d.Kind = kind;
    d.Flags = cdfInUse | cdfChanged;
    d.Length = 0;
    d.Blocks.assign(1, block);
    d.BlockCount = 1;
    d.Hint = 0;
    d.Repeats = false;
    d.Present = {};
    d.Starts.clear();
    if (d.Slot.empty())
        d.Slot.resize(size_t(CfgMaxPropertyNumber) + 1);
    d.Indexed = true;
    Reserve(d, 0);
    try {
        // The new object's block holds an empty object before the directory
        // names it, so that an error or a handle never closed leaves no link
        // to a block of stale bytes.
        WriteObject(d);
        PutU16(dir.Data.data() + entry + fieldOffset, block);
        dir.Flags |= cdfChanged;
        WriteObject(dir);
        WriteHeader();
    } catch (...) {
        ReleaseDescriptor(handle);
        throw;
    }
    return handle;
}

int TConfigBaseFile::OpenPart(int parent, const QString& name, bool create)
{
    return OpenChild(parent, name, cdkPart, create);
}

int TConfigBaseFile::OpenCollection(int part, const QString& name, bool create)
{
    return OpenChild(part, name, cdkCollection, create);
}

void TConfigBaseFile::ClosePart(int part) { CloseHandle(part, cdkPart); }

void TConfigBaseFile::CloseCollection(int collection) { CloseHandle(collection, cdkCollection); }

bool TConfigBaseFile::DeleteChild(int parent, const QString& name, uint8_t kind)
{
    if (parent < 0)
        parent = 0;
    TCfgDescriptor& dir = CheckHandle(parent, cdkPart);
    EncodeInto(m_name, name);
    const int entry = FindEntry(dir, m_name);
    if (entry < 0)
        return false;
    uint8_t* e = dir.Data.data() + entry;
    const int fieldOffset = kind == cdkPart ? 0 : 2;
    const uint16_t block = GetU16(e + fieldOffset);
    PutU16(e + fieldOffset, 0);
    if (GetU16(e) == 0 && GetU16(e + 2) == 0) {
        const int32_t size = 6 + GetI16(e + 4);
        std::memmove(e, e + size, size_t(dir.Length - entry - size));
        dir.Length -= size;
        dir.Hint = 0;
    }
    dir.Flags |= cdfChanged;
    WriteObject(dir);
    if (block != 0) {
        // The parent and the root are never deleted as a child of
        // themselves, whatever a damaged directory says.
        std::vector<uint16_t> ancestors{1, dir.Blocks.front()};
        DeleteObject(block, kind, ancestors);
    }
    WriteHeader();
    return true;
}

void TConfigBaseFile::DeleteObject(uint16_t firstBlock, uint8_t kind, std::vector<uint16_t>& ancestors)
{
    if (std::find(ancestors.begin(), ancestors.end(), firstBlock) != ancestors.end())
        FileError(QStringLiteral("Нарушена целостность раздела."));
    int handle = -1;
    for (int i = 0; i < DatHandleCount; ++i) {
        const TCfgDescriptor& d = Descriptors[size_t(i)];
        if (d.InUse() && !d.Blocks.empty() && d.Blocks.front() == firstBlock) {
            if (d.Kind != kind)
                FileError(QStringLiteral("Объект уже открыт."));
            handle = i;
            break;
        }
    }
    if (handle < 0)
        handle = LoadObject(firstBlock, kind);
    TCfgDescriptor& d = Descriptors[size_t(handle)];
    if (kind == cdkPart) {
        ancestors.push_back(firstBlock);
        for (int32_t pos = 0; pos + 6 <= d.Length;) {
            const uint8_t* e = d.Data.data() + pos;
            const uint16_t sub = GetU16(e);
            const uint16_t coll = GetU16(e + 2);
            pos += 6 + GetI16(e + 4);
            if (sub != 0)
                DeleteObject(sub, cdkPart, ancestors);
            if (coll != 0)
                DeleteObject(coll, cdkCollection, ancestors);
        }
        ancestors.pop_back();
    }
    for (uint16_t block : d.Blocks)
        FreeBlock(block);
    // Every copy of the deleted object goes: a copy written later would
    // write into blocks that are free now.
    for (int i = 0; i < DatHandleCount; ++i) {
        const TCfgDescriptor& other = Descriptors[size_t(i)];
        if (i != handle && other.InUse() && !other.Blocks.empty() && other.Blocks.front() == firstBlock)
            ReleaseDescriptor(i);
    }
    ReleaseDescriptor(handle);
}

bool TConfigBaseFile::DeletePart(int parent, const QString& name) { return DeleteChild(parent, name, cdkPart); }

bool TConfigBaseFile::DeleteCollection(int part, const QString& name)
{
    return DeleteChild(part, name, cdkCollection);
}

bool TConfigBaseFile::ReadEntry(const TCfgDescriptor& dir, int cursor, QString& name, TCfgSearchRec& rec)
{
    // A cursor that no longer meets a whole entry (the directory changed in
    // between) ends the walk.
    if (cursor < 0 || cursor + 6 > dir.Length)
        return false;
    const uint8_t* e = dir.Data.data() + cursor;
    const int n = GetI16(e + 4);
    if (n < 0 || cursor + 6 + n > dir.Length)
        return false;
    rec.Cursor = cursor;
    rec.IsPart = GetU16(e) != 0;
    rec.IsCollection = GetU16(e + 2) != 0;
    rec.Kind = rec.IsPart ? 0 : 1;
    DecodeInto(name, e + 6, size_t(n));
    return true;
}

bool TConfigBaseFile::FindFirst(int part, QString& name, TCfgSearchRec& rec)
{
    if (part < 0)
        part = 0;
    const TCfgDescriptor& dir = CheckHandle(part, cdkPart);
    return ReadEntry(dir, 0, name, rec);
}

bool TConfigBaseFile::FindNext(int part, QString& name, TCfgSearchRec& rec)
{
    if (part < 0)
        part = 0;
    const TCfgDescriptor& dir = CheckHandle(part, cdkPart);
    if (rec.Cursor < 0 || rec.Cursor + 6 > dir.Length)
        return false;
    const int next = rec.Cursor + 6 + std::max<int>(GetI16(dir.Data.data() + rec.Cursor + 4), 0);
    return ReadEntry(dir, next, name, rec);
}

// --- properties ------------------------------------------------------------

bool TConfigBaseFile::FirstProperty(int collection, TCfgPropertyRec& rec)
{
    TCfgDescriptor& d = CheckHandle(collection, cdkCollection);
    TPropLoc loc;
    if (!PropertyAt(d, 0, loc))
        return false;
    rec.Cursor = 0;
    rec.HeaderSize = loc.HeaderSize;
    rec.Number = GetU16(d.Data.data()) >> 4;
    rec.Type = loc.Type;
    rec.Size = loc.Size;
    return true;
}

bool TConfigBaseFile::NextProperty(int collection, TCfgPropertyRec& rec)
{
    TCfgDescriptor& d = CheckHandle(collection, cdkCollection);
    const int64_t next = int64_t(rec.Cursor) + rec.HeaderSize + rec.Size;
    TPropLoc loc;
    if (rec.Cursor < 0 || next >= d.Length || !PropertyAt(d, int32_t(next), loc))
        return false;
    rec.Cursor = int32_t(next);
    rec.HeaderSize = loc.HeaderSize;
    rec.Number = GetU16(d.Data.data() + next) >> 4;
    rec.Type = loc.Type;
    rec.Size = loc.Size;
    return true;
}

void TConfigBaseFile::IndexProperties(TCfgDescriptor& d)
{
    d.Starts.clear();
    if (d.Slot.empty())
        d.Slot.resize(size_t(CfgMaxPropertyNumber) + 1);
    TPropLoc loc;
    int32_t pos = 0;
    while (pos < d.Length) {
        if (!PropertyAt(d, pos, loc))
            FileError(QStringLiteral("Неизвестный тип свойства."));
        const uint16_t number = uint16_t(GetU16(d.Data.data() + pos) >> 4);
        d.Slot[number] = uint16_t(d.Starts.size());
        d.Starts.push_back({number, loc.Type, uint8_t(loc.HeaderSize), pos, loc.Size});
        pos += loc.HeaderSize + loc.Size;
    }
    d.Indexed = true;
}

bool TConfigBaseFile::FindProperty(TCfgDescriptor& d, int number, TPropLoc& loc)
{
    if (number < 0 || number > CfgMaxPropertyNumber || !(d.Present[size_t(number) >> 6] >> (number & 63) & 1))
        return false;
    if (!d.Repeats) {
        if (!d.Indexed)
            IndexProperties(d);
        const size_t slot = d.Slot[size_t(number)];
        if (slot >= d.Starts.size() || d.Starts[slot].Number != number)
            return false;
        const TCfgPropStart& s = d.Starts[slot];
        loc.Pos = s.Pos;
        loc.HeaderSize = s.HeaderSize;
        loc.Size = s.Size;
        loc.Type = s.Type;
        return true;
    }
    // A damaged collection that repeats a number: the first one counts.
    int32_t pos = 0;
    while (pos < d.Length) {
        if (!PropertyAt(d, pos, loc))
            FileError(QStringLiteral("Неизвестный тип свойства."));
        if ((GetU16(d.Data.data() + pos) >> 4) == number)
            return true;
        pos += loc.HeaderSize + loc.Size;
    }
    return false;
}

uint8_t* TConfigBaseFile::WriteProperty(int collection, int number, int8_t type, int32_t size)
{
    TCfgDescriptor& d = CheckHandle(collection, cdkCollection);
    if (number < 0 || number > CfgMaxPropertyNumber)
        FileError(QStringLiteral("Неверный номер свойства."));
    const int32_t headerSize = type == cptBinary ? 6 : 2;
    const int64_t total = int64_t(headerSize) + size;
    TPropLoc loc;
    int32_t pos;
    if (FindProperty(d, number, loc)) {
        pos = loc.Pos;
        const int64_t oldTotal = int64_t(loc.HeaderSize) + loc.Size;
        if (total != oldTotal) {
            const int64_t newLength = int64_t(d.Length) - oldTotal + total;
            Reserve(d, newLength);
            std::memmove(d.Data.data() + pos + total, d.Data.data() + pos + oldTotal,
                         size_t(d.Length - pos - oldTotal));
            d.Length = int32_t(newLength);
            d.Indexed = false;
        } else if (type != loc.Type || headerSize != loc.HeaderSize) {
            d.Indexed = false;
        }
    } else {
        pos = d.Length;
        Reserve(d, int64_t(d.Length) + total);
        d.Length = int32_t(d.Length + total);
        d.Present[size_t(number) >> 6] |= uint64_t(1) << (number & 63);
        if (d.Indexed) {
            d.Slot[size_t(number)] = uint16_t(d.Starts.size());
            d.Starts.push_back({uint16_t(number), type, uint8_t(headerSize), pos, size});
        }
    }
    uint8_t* p = d.Data.data() + pos;
    PutU16(p, uint16_t(number * 16 + type));
    if (type == cptBinary)
        PutI32(p + 2, size);
    d.Flags |= cdfChanged;
    return p + headerSize;
}

void TConfigBaseFile::WriteInteger(int collection, int number, uint32_t value)
{
    if (value < 256) {
        *WriteProperty(collection, number, cptByte, 1) = uint8_t(value);
    } else if (value <= 0xFFFF) {
        PutU16(WriteProperty(collection, number, cptWord, 2), uint16_t(value));
    } else {
        qToLittleEndian<uint32_t>(value, WriteProperty(collection, number, cptDword, 4));
    }
}

void TConfigBaseFile::WriteBool(int collection, int number, bool value)
{
    *WriteProperty(collection, number, cptBool, 1) = value ? 1 : 0;
}

void TConfigBaseFile::WriteByte(int collection, int number, uint8_t value)
{
    *WriteProperty(collection, number, cptByte, 1) = value;
}

void TConfigBaseFile::WriteShort(int collection, int number, int16_t value)
{
    const uint16_t v = uint16_t(value);
    if (v < 256)
        *WriteProperty(collection, number, cptByte, 1) = uint8_t(v);
    else
        PutU16(WriteProperty(collection, number, cptWord, 2), v);
}

void TConfigBaseFile::WriteInt(int collection, int number, int32_t value)
{
    WriteInteger(collection, number, uint32_t(value));
}

void TConfigBaseFile::WriteLong(int collection, int number, int32_t value)
{
    WriteInteger(collection, number, uint32_t(value));
}

void TConfigBaseFile::WriteFloat(int collection, int number, double value)
{
    qToLittleEndian<double>(value, WriteProperty(collection, number, cptDouble, 8));
}

void TConfigBaseFile::WriteText(int collection, int number, const char* text)
{
    if (!text)
        text = "";
    const size_t n = std::strlen(text);
    if (n >= size_t(INT32_MAX))
        FileError(QStringLiteral("Неверная длина блока."));
    uint8_t* p = WriteProperty(collection, number, cptStr, int32_t(n + 1));
    std::memcpy(p, text, n + 1);
}

void TConfigBaseFile::WriteString(int collection, int number, const QString& value)
{
    std::string bytes;
    EncodeInto(bytes, value);
    WriteText(collection, number, bytes.c_str());
}

void TConfigBaseFile::WriteBinary(int collection, int number, const void* buffer, int size)
{
    if (!buffer || size < 0)
        return;
    uint8_t* p = WriteProperty(collection, number, cptBinary, size);
    if (size > 0)
        std::memcpy(p, buffer, size_t(size));
}

int TConfigBaseFile::GetBinarySize(int collection, int number)
{
    TCfgDescriptor& d = CheckHandle(collection, cdkCollection);
    TPropLoc loc;
    return FindProperty(d, number, loc) ? loc.Size : -1;
}

bool TConfigBaseFile::ReadBinary(int collection, int number, void* buffer, int size)
{
    TCfgDescriptor& d = CheckHandle(collection, cdkCollection);
    TPropLoc loc;
    if (!FindProperty(d, number, loc))
        return false;
    int32_t n = loc.Size;
    if (size >= 0 && size < n)
        n = size;
    if (n > 0) {
        if (!buffer)
            return false;
        std::memcpy(buffer, d.Data.data() + loc.Pos + loc.HeaderSize, size_t(n));
    }
    return true;
}

bool DatValueLong(int8_t type, const uint8_t* v, int32_t size, int32_t& value)
{
    double f;
    switch (type) {
    case cptWord: value = GetU16(v); return true;
    case cptDword: value = GetI32(v); return true;
    case cptByte:
    case cptBool: value = v[0]; return true;
    case cptDouble: f = qFromLittleEndian<double>(v); break;
    case cptStr:
        if (!TextToFloat(v, size_t(size - 1), f))
            return false;
        break;
    default: return false;
    }
    // Truncated toward zero; a value past the 64-bit range has no integer.
    if (!std::isfinite(f) || std::fabs(f) >= 9223372036854775808.0)
        return false;
    value = int32_t(uint32_t(uint64_t(int64_t(std::trunc(f)))));
    return true;
}

bool DatValueString(int8_t type, const uint8_t* v, int32_t size, QString& value)
{
    switch (type) {
    case cptWord: value = QString::number(GetU16(v)); return true;
    case cptDword: value = QString::number(GetI32(v)); return true;
    case cptDouble: value = FloatText(qFromLittleEndian<double>(v)); return true;
    case cptStr: DecodeInto(value, v, size_t(size - 1)); return true;
    case cptByte:
    case cptBool: value = QString::number(v[0]); return true;
    default: return false;
    }
}

bool TConfigBaseFile::ReadLong(int collection, int number, int32_t& value)
{
    TCfgDescriptor& d = CheckHandle(collection, cdkCollection);
    TPropLoc loc;
    if (!FindProperty(d, number, loc))
        return false;
    return DatValueLong(loc.Type, d.Data.data() + loc.Pos + loc.HeaderSize, loc.Size, value);
}

bool TConfigBaseFile::ReadInt(int collection, int number, int32_t& value)
{
    return ReadLong(collection, number, value);
}

bool TConfigBaseFile::ReadShort(int collection, int number, int16_t& value)
{
    int32_t v;
    if (!ReadLong(collection, number, v))
        return false;
    value = int16_t(uint16_t(uint32_t(v)));
    return true;
}

bool TConfigBaseFile::ReadByte(int collection, int number, uint8_t& value)
{
    int32_t v;
    if (!ReadLong(collection, number, v))
        return false;
    value = uint8_t(uint32_t(v));
    return true;
}

bool TConfigBaseFile::ReadBool(int collection, int number, bool& value)
{
    int32_t v;
    if (!ReadLong(collection, number, v))
        return false;
    value = v != 0;
    return true;
}

bool TConfigBaseFile::ReadFloat(int collection, int number, double& value)
{
    TCfgDescriptor& d = CheckHandle(collection, cdkCollection);
    TPropLoc loc;
    if (!FindProperty(d, number, loc))
        return false;
    const uint8_t* v = d.Data.data() + loc.Pos + loc.HeaderSize;
    switch (loc.Type) {
    case cptWord: value = GetU16(v); return true;
    case cptDword: value = double(qFromLittleEndian<uint32_t>(v)); return true;
    case cptDouble: value = qFromLittleEndian<double>(v); return true;
    case cptStr: return TextToFloat(v, size_t(loc.Size - 1), value);
    case cptByte:
    case cptBool: value = v[0]; return true;
    default: return false;
    }
}

bool TConfigBaseFile::ReadString(int collection, int number, QString& value)
{
    TCfgDescriptor& d = CheckHandle(collection, cdkCollection);
    TPropLoc loc;
    if (!FindProperty(d, number, loc))
        return false;
    return DatValueString(loc.Type, d.Data.data() + loc.Pos + loc.HeaderSize, loc.Size, value);
}

// --- version and priority ----------------------------------------------------

void TConfigBaseFile::GetVersion(uint8_t& version, QString& typeCode)
{
    if (!IsOpen())
        FileError(QStringLiteral("Неверный дескриптор."));
    uint8_t b[3];
    ReadAt(10, b, 3);
    version = b[0];
    const size_t n = b[1] == 0 ? 0 : b[2] == 0 ? 1 : 2;
    DecodeInto(typeCode, b + 1, n);
}

void TConfigBaseFile::SetVersion(uint8_t version, const QString& typeCode)
{
    if (!IsOpen())
        FileError(QStringLiteral("Неверный дескриптор."));
    std::string code;
    EncodeInto(code, QStringView(typeCode).left(2));
    uint8_t b[2] = {};
    std::memcpy(b, code.data(), std::min<size_t>(code.size(), 2));
    WriteAt(10, &version, 1);
    WriteAt(11, b, 2);
}

bool TConfigBaseFile::GetPriority(uint8_t& value)
{
    if (!IsOpen())
        FileError(QStringLiteral("Неверный дескриптор."));
    uint8_t flag;
    ReadAt(13, &flag, 1);
    if (flag != 1)
        return false;
    ReadAt(14, &value, 1);
    return true;
}

void TConfigBaseFile::SetPriority(uint8_t value)
{
    if (!IsOpen())
        FileError(QStringLiteral("Неверный дескриптор."));
    const uint8_t b[2] = {1, value};
    WriteAt(13, b, 2);
}
