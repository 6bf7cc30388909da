#include "configbase/ConfigBaseFile.h"
#include "platform/SystemError.h"

#include "common/MessageBox.h"
#include "common/Version.h"
#include "configbase/ConfigBase.h"
#include "platform/CodePage.h"
#include "platform/FolderSteps.h"
#include "platform/PlainFile.h"
#include "platform/WholeFile.h"
#include "configbase/DatBlockFormat.h"
#include "configbase/DatCache.h"
#include "configbase/DatCodePage.h"
#include "configbase/DatDisk.h"
#include "configbase/DatJournal.h"
#include "configbase/DatLock.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Dat;

namespace {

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
    // A link refused is told by whose it is and where it leads.
    FileError(err == ELinkRefused ? RefusedLinkText() : SystemErrorText(err) + QLatin1Char('.'));
}

void TConfigBaseFile::ReadOnlyError()
{
    if (!m_writeRefusal.isEmpty())
        FileError(m_writeRefusal);
    if (m_lowPriority >= 0)
        FileError(PriorityReadOnlyText(m_lowPriority, m_writablePriority));
    IoError(EACCES);
}

bool TConfigBaseFile::BelowThreshold(int threshold, uint8_t& priority)
{
    return threshold > 0 && GetPriority(priority) && priority < threshold;
}

QString TConfigBaseFile::PriorityRefusal(int threshold)
{
    uint8_t own = 0;
    return BelowThreshold(threshold, own) ? PriorityReadOnlyText(own, threshold) : QString();
}

QString PriorityReadOnlyText(int filePriority, int writablePriority)
{
    return QStringLiteral("Файл доступен только для чтения по приоритетам: приоритет файла %1 ниже "
                          "приоритета записи %2.")
        .arg(filePriority)
        .arg(writablePriority);
}

void TConfigBaseFile::NoPlaceError(const QString& where, const QString& text, const QString& missing)
{
    FileError(where + QStringLiteral(": ") + NotInCodePageText(text, missing, CodePageCaption(TCodePage::Cp1251)));
}

namespace {

QString NameText(const std::string& name)
{
    QString text;
    DecodeInto(text, reinterpret_cast<const uint8_t*>(name.data()), name.size());
    return text;
}

} // namespace

// --- descriptors -------------------------------------------------------------

const TCfgDescriptor* TConfigBaseFile::GetHandleInfo(int handle)
{
    if (handle < 0 || handle >= DatHandleCount)
        return nullptr;
    return &Descriptors[size_t(handle)];
}

int TConfigBaseFile::TakeDescriptor()
{
    // A free one that keeps no directory first.
    int kept = -1;
    for (int i = 0; i < DatHandleCount; ++i) {
        TCfgDescriptor& d = Descriptors[size_t(i)];
        if (d.InUse())
            continue;
        if (d.KeptDirectory == 0)
            return i;
        if (kept < 0)
            kept = i;
    }
    if (kept >= 0) {
        Descriptors[size_t(kept)].KeptDirectory = 0;
        return kept;
    }
    FileError(QStringLiteral("Нет свободных описаний."));
}

void TConfigBaseFile::ReleaseDescriptor(int handle)
{
    TCfgDescriptor& d = Descriptors[size_t(handle)];
    // The image never changes under a fixed base, nor does a directory read
    // from it: the next opening of it takes it as it stands. Only the one
    // released last (a reader's group, released after its item) is kept,
    // so that the others' buffers serve the loads as before.
    if (m_frozen && d.InUse() && d.Kind == cdkPart && !(d.Flags & cdfChanged) && !d.Blocks.empty() &&
        d.Blocks.front() != 0) {
        for (TCfgDescriptor& other : Descriptors)
            other.KeptDirectory = 0;
        d.Flags = 0;
        d.KeptDirectory = d.Blocks.front();
        return;
    }
    d.KeptDirectory = 0;
    d.Flags = 0;
    d.Length = 0;
    d.Blocks.clear();
    d.BlockCount = 0;
    d.Hint = 0;
    d.Repeats = false;
    d.Present = {};
    d.Indexed = false;
    d.FromImage = false;
}

void TConfigBaseFile::BadHandle()
{
    // A store whose file could not be made is told by that cause.
    if (FileHandle == -1 && m_createError != 0)
        FileError(QStringLiteral("Файл не создан: ") + FileWriteFaultText(m_createError));
    FileError(QStringLiteral("Неверный дескриптор."));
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
    if (handle < 0 && kind == cdkPart && m_frozen)
        for (int i = 0; i < DatHandleCount; ++i)
            if (TCfgDescriptor& kept = Descriptors[size_t(i)]; !kept.InUse() && kept.KeptDirectory == firstBlock) {
                kept.KeptDirectory = 0;
                kept.Flags = cdfInUse;
                return i;
            }
    if (handle < 0)
        handle = TakeDescriptor();
    Descriptors[size_t(handle)].KeptDirectory = 0;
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
    m_cacheStart = m_cacheSize = 0;
    m_windowReads = 0;
    Failed = false;
    m_fileSize = 0;
    m_owner.clear();
    m_writing = false;
    m_creating = false;
    m_busy = false;
    m_readBefore = false;
    m_journalKept = false;
    m_frozen = false;
    m_originalSize = 0;
    m_tempPath.clear();
    m_tempUnnamed = false;
    m_place = TNameWalk();
    m_walkError = ENOENT;
    ForgetSave();
}

void TConfigBaseFile::RemoveStaleTemporaries()
{
    // Left by a Create that a crash or a kill stopped: "<file>.tmp" and a
    // random base-36 number, plain files of this user's alone: another
    // user's file of such a name in a shared folder is his. Called with the
    // target locked, or absent.
    const QByteArray prefix = Entry() + ".tmp";
    std::vector<QByteArray> names;
    EntriesAt(Folder(), names);
    for (const QByteArray& name : names) {
        if (!name.startsWith(prefix))
            continue;
        const QByteArray rest = name.mid(prefix.size());
        if (rest.isEmpty() || rest.size() > 7 ||
            !std::all_of(rest.begin(), rest.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }))
            continue;
        struct stat st;
        if (StateAt(Folder(), name, st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            RemoveOwnFile(Folder(), FolderOf(m_path) + '/' + name, st);
    }
}

bool TConfigBaseFile::SetOrphanJournalAside()
{
    // What is no plain file under the journal's name is no journal and goes
    // when it is the user's own; a journal whose file is gone is another
    // save's, never removed: it is kept under a name nothing holds.
    const QByteArray journal = JournalPath(m_path);
    struct stat st;
    if (StateAt(Folder(), EntryOf(journal), st) != 0)
        return true;
    if (!S_ISREG(st.st_mode)) {
        // One that may not go is in no save's way: a save makes its own,
        // setting another user's entry aside.
        if (st.st_uid == ::geteuid())
            RemoveFile(Folder(), journal);
        return true;
    }
    for (int n = 1; n < 1000; ++n) {
        const QByteArray aside = journal + '-' + QByteArray::number(n);
        if (RenameToFreeName(Folder(), journal, aside))
            return FlushFolder(Folder(), aside);
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void TConfigBaseFile::NoteSetAsideJournals()
{
    const QByteArray journal = JournalPath(m_path);
    struct stat st;
    int n = 0;
    while (n < 1000 && StateAt(Folder(), EntryOf(journal + '-' + QByteArray::number(n + 1)), st) == 0)
        ++n;
    m_asideBefore = n;
}

void TConfigBaseFile::RemoveSetAsideJournals()
{
    const QByteArray journal = JournalPath(m_path);
    for (int n = 1; n <= m_asideBefore; ++n) {
        const QByteArray aside = journal + '-' + QByteArray::number(n);
        struct stat st;
        if (StateAt(Folder(), EntryOf(aside), st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            RemoveOwnFile(Folder(), aside, st);
    }
    m_asideBefore = 0;
}

bool TConfigBaseFile::TakePath(const QString& name, TWalkUse use)
{
    // The file itself, with no link on the way: its journal and work files
    // stand beside it whatever name reached it. A name that leads nowhere is
    // left to the opening to tell.
    m_path = QFile::encodeName(name);
    m_writeRefusal.clear();
    if (use == TWalkUse::Read) {
        TNameWalk writing;
        if (!writing.Walk(m_path, true, TWalkUse::Write) && errno == ELinkRefused)
            m_writeRefusal = RefusedLinkText();
    }
    if (m_place.Walk(m_path, true, use)) {
        m_path = m_place.Path();
        return true;
    }
    m_walkError = errno;
    return errno != ELinkRefused;
}

QString TConfigBaseFile::OtherNamesText(const struct stat& st) const
{
    if (st.st_nlink <= 1)
        return QString();
    return QStringLiteral("У файла есть другие имена (жёсткие ссылки, всего имён: %1), файл принадлежит "
                          "пользователю %2. Сохранение, прерванное на середине, по другому имени не было бы "
                          "отменено, поэтому файл не сохраняется. Сохраните копию файла под новым именем.")
        .arg(st.st_nlink)
        .arg(UserNameOf(st.st_uid));
}

bool TConfigBaseFile::Create(const QString& name, int blockSize)
{
    m_createError = 0;
    errno = 0;
    if (CreateStore(name, blockSize))
        return true;
    m_createError = errno ? errno : EINVAL;
    return false;
}

bool TConfigBaseFile::CreateStore(const QString& name, int blockSize)
{
    Close();
    if (blockSize > DatMaxBlockSize)
        return false;  // does not fit the header
    if (blockSize < DatMinBlockSize)
        blockSize = DatMinBlockSize;
    FileName = name;
    ResetSession();
    ReadOnly = false;
    // A link the program may follow is followed: the file it names is the one replaced.
    if (!TakePath(name, TWalkUse::Write))
        return false;
    if (Folder() == -1) {
        errno = m_walkError;
        return false;
    }
    // Only a plain file is replaced: never a device or a folder a link names.
    struct stat target {};
    if (DatState(target) && !S_ISREG(target.st_mode)) {
        errno = S_ISDIR(target.st_mode) ? EISDIR : ENODEV;
        return false;
    }

    // The file that is there now keeps its contents until Close: a save of
    // it that a crash stopped is rolled back first, and a writer of it in
    // another process keeps us out.
    if (!IsOpenInProcess() && !RecoverJournal())
        return false;
    // The new file keeps the rights of the user's own file it replaces;
    // another user's file decides nothing: the user's mask does.
    mode_t mode = 0;
    bool fresh = false;
    if (JoinFile(true, fresh)) {
        struct stat st;
        if (::fstat(m_share->Fd, &st) == 0 && st.st_uid == ::geteuid())
            mode = st.st_mode & 07777;
        if (m_share->Writable) {
            BecomeWriter();
            if (m_busy) {
                LeaveFile();
                ShowMessageBox(BusyText(), QString(), MB_ICONHAND);
                return false;
            }
        }
    } else if (!SetOrphanJournalAside()) {
        return false;  // a journal without its file must not meet the new one
    }
    FileHandle = -1;  // the old file is only held, never written
    RemoveStaleTemporaries();
    NoteSetAsideJournals();

    // Written into a file with no name, which a kill takes with it; it gets
    // a name of its own at Close and is renamed over the target. A disk
    // that has no such files gets the named one at once.
    m_tempUnnamed = false;
    for (int attempt = 0; attempt < 100 && FileHandle == -1; ++attempt) {
        m_tempPath = m_path + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        if (!Allowed(TDatDiskOp::Write, m_tempPath))
            break;
        int made = attempt == 0 ? CreateAt(Folder(), ".", O_TMPFILE | O_RDWR, 0666) : -EOPNOTSUPP;
        m_tempUnnamed = made >= 0;
        if (!m_tempUnnamed)
            made = CreateAt(Folder(), EntryOf(m_tempPath), O_RDWR, 0666);
        FileHandle = made >= 0 ? made : -1;
        if (made < 0)
            errno = -made;
        if (FileHandle != -1 || errno != EEXIST)
            break;
    }
    if (FileHandle == -1) {
        const int error = errno;
        m_tempPath.clear();
        CloseFile();
        errno = error;
        return false;
    }
    if (mode != 0)
        SetRights(FileHandle, mode);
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
    m_createError = 0;
    if (!TakePath(FileName, TWalkUse::Read)) {
        ShowMessageBox(QStringLiteral("Не могу открыть файл \n") + FileName + QStringLiteral("\n\n") + RefusedLinkText(),
                       QString(), MB_ICONHAND);
        return false;
    }
    const bool readOnlyBefore = ReadOnly;
    const QString damagedText = QStringLiteral("Не могу открыть файл \n") + FileName +
                                QStringLiteral("\n\nФайл разрушен или имеет старую версию.");

    // A save that a crash or a kill stopped is rolled back before anything
    // is read; a file that cannot be rolled back is not read at all. A file
    // this process has open already has been through this.
    if (!m_pinned && !IsOpenInProcess() && !RecoverJournal(true))
        return false;

    bool fresh = false;
    if (!JoinFile(!ReadOnly, fresh)) {
        // A pipe, a device or a folder under the name is never waited on nor read.
        if (const QString what = NoPlainFileText(errno); !what.isEmpty()) {
            ShowMessageBox(QStringLiteral("Не могу открыть файл \n") + FileName + QStringLiteral("\n\n") + what,
                           QString(), MB_ICONHAND);
            return false;
        }
        if (!create || readOnlyBefore)
            return false;
        if (FileName.contains(QLatin1String("CONFIG.DAT"), Qt::CaseInsensitive)) {
            if (!Create(FileName, DatMinBlockSize))
                return false;
            if (!typeCode.isEmpty()) {
                // A created CONFIG.DAT carries the minor part of the
                // program's version.
                SetVersion(uint8_t((ProgramVersionText().isEmpty() ? 0 : ParseVersion(ProgramVersionText())) & 0xFF), typeCode);
            }
            // On disk at once, so that other stores of the process open
            // this file with us instead of making one each.
            Close();
            return Open(FileName, false, typeCode, priorityThreshold);
        }
        const QString contents = DatContentsPlural(typeCode);
        ShowMessageBox(QStringLiteral("Не могу открыть файл ") +
                           (contents.isEmpty() ? QString() : contents + QStringLiteral(":\n")) + FileName,
                       QString(), MB_ICONHAND);
        return false;
    }
    FileHandle = m_share->Fd;
    if (m_pinned) {
        // Everything is read from the image: nothing to wait for.
    } else if (fresh) {
        // Read only between saves: a save in progress is waited for. A writer
        // stopped between the roll-back above and this lock left its journal.
        for (int round = 0;; ++round) {
            if (!LockContents(FileHandle, TLockKind::Shared, ContentsWaitMs)) {
                ShowMessageBox(BusyText(), QString(), MB_ICONHAND);
                return false;
            }
            struct stat held;
            const TJournalState journal =
                ::fstat(FileHandle, &held) == 0 ? JournalState(Folder(), JournalPath(m_path), held) : TJournalState::None;
            if (round == 3 || m_readBefore || m_journalKept || (journal != TJournalState::Hot && journal != TJournalState::Unreadable))
                break;
            LockContents(FileHandle, TLockKind::None, 0);
            if (!RecoverJournal(true))
                return false;
        }
        ++m_share->Readers;
        m_reader = true;
        if (m_readBefore && !ReadBefore())
            return false;
    } else {
        StartReading();
    }
    // Only the state before an unfinished save can be read, and nothing written.
    if (m_share->Before)
        ReadOnly = true;
    m_lowPriority = m_writablePriority = -1;
    if (!ReadOnly) {
        uint8_t priority = 0;
        if (BelowThreshold(priorityThreshold, priority)) {
            ReadOnly = true;
            m_lowPriority = priority;
            m_writablePriority = priorityThreshold;
        } else
            // One writer at a time: a file that another process writes is
            // read, and refused at the first write.
            BecomeWriter();
    }
    {
        // A file that cannot be measured, or a folder, counts as empty: its
        // header read fails and the file is refused.
        struct stat st;
        m_fileSize = ::fstat(FileHandle, &st) == 0 && !S_ISDIR(st.st_mode) ? st.st_size : 0;
    }
    NoteVersion();
    if (m_pinned) {
        m_version = m_pinned->Version();
        m_image = std::move(m_pinned);
        m_frozen = true;
        m_fileSize = m_image->Length();
    } else if (m_share->Before) {
        m_image = m_share->Before;
        m_frozen = true;
        m_fileSize = m_image->Length();
    }

    uint8_t h[10];
    ssize_t got = m_fileSize < 10 ? 0 : m_frozen ? (std::memcpy(h, m_image->Data(), 10), 10) : ::pread(FileHandle, h, 10, 0);
    Header = got == 10 ? DatHeaderOf(h) : TDatHeader();
    if (got != 10 || !DatHeaderFits(Header, m_fileSize)) {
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
    Descriptors[0].Name.clear();
    Descriptors[0].PartName.clear();
    // An empty root while nothing holds the blocks the file has after it:
    // the root was read from the wrong place (a changed block size), not
    // emptied by a writer, whose deletions go to the free list.
    if (Descriptors[0].Length == 0 && Header.LastBlock > 1 && Header.FirstFreeBlock == 0 &&
        m_fileSize / Header.BlockSize >= Header.LastBlock) {
        ShowMessageBox(damagedText, QString(), MB_ICONHAND);
        return false;
    }
    StopReadingIfHeld();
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
    } else if (QString missing; !EncodeInto(m_name, name, &missing)) {
        // No stored name holds a character without a place.
        if (!create)
            return -1;
        QString where = kind == cdkPart ? QStringLiteral("Новый раздел") : QStringLiteral("Новая коллекция");
        if (!dir.Name.empty())
            where += QStringLiteral(" в разделе '") + NameText(dir.Name) + QLatin1Char('\'');
        NoPlaceError(where, name, missing);
    }
    // The names of an open object, for messages.
    auto named = [&](int handle) {
        TCfgDescriptor& d = Descriptors[size_t(handle)];
        d.Name.assign(m_name);
        d.PartName.assign(dir.Name);
        return handle;
    };

    int entry = FindEntry(dir, m_name);
    if (entry >= 0) {
        const uint16_t block = GetU16(dir.Data.data() + entry + fieldOffset);
        if (block != 0)
            return named(LoadObject(block, kind));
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
    return named(handle);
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
    if (!EncodeInto(m_name, name))
        return false;  // no stored name holds a character without a place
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
    if (m_share)
        m_deleted.push_back(firstBlock);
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
    if (QString missing; !EncodeInto(m_text, value, &missing)) [[unlikely]] {
        const TCfgDescriptor& d = CheckHandle(collection, cdkCollection);
        NoPlaceError(CfgPropertyCaption(NameText(d.Name), NameText(d.PartName), number), value, missing);
    }
    WriteText(collection, number, m_text.c_str());
    if (m_text.capacity() > 4096)
        std::string().swap(m_text);  // a long text's buffer is not kept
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
    if (!Synced())
        SyncShared();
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
    if (QString missing; !EncodeInto(code, QStringView(typeCode).left(2), &missing))
        NoPlaceError(QStringLiteral("Код вида файла"), typeCode.left(2), missing);
    uint8_t b[2] = {};
    std::memcpy(b, code.data(), std::min<size_t>(code.size(), 2));
    WriteAt(10, &version, 1);
    WriteAt(11, b, 2);
}

bool TConfigBaseFile::GetPriority(uint8_t& value)
{
    if (!IsOpen())
        FileError(QStringLiteral("Неверный дескриптор."));
    if (!Synced())
        SyncShared();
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

TDatHeader DatHeaderOf(const uint8_t* bytes)
{
    TDatHeader header;
    header.Signature = GetU16(bytes);
    header.Format = GetU16(bytes + 2);
    header.BlockSize = GetI16(bytes + 4);
    header.LastBlock = GetU16(bytes + 6);
    header.FirstFreeBlock = GetU16(bytes + 8);
    return header;
}

bool DatHeaderFits(const TDatHeader& header, int64_t size)
{
    if (size < 10 || header.Signature != DatSignature || header.Format != DatFormat ||
        header.BlockSize < DatMinBlockSize)
        return false;
    const int64_t blocks = size / header.BlockSize;
    const bool cut = size % header.BlockSize != 0;
    return !(cut && blocks != header.LastBlock) && !(header.LastBlock >= 1 && blocks > int64_t(header.LastBlock) + 2);
}
