#include "database/DbfTable.h"

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/FolderSteps.h"
#include "platform/PlainFile.h"
#include "platform/WholeFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace {

constexpr char HeaderEnd = 0x0D;
constexpr char EndMark = 0x1A;
constexpr char WrittenFlag = ' ';
constexpr quint8 OemLanguage = 0x26;

void PutU16(char* at, quint16 value)
{
    at[0] = char(value & 0xFF);
    at[1] = char(value >> 8);
}

void PutU32(char* at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = char((value >> (8 * i)) & 0xFF);
}

quint16 GetU16(const char* at) { return quint16(quint8(at[0]) | (quint8(at[1]) << 8)); }

quint32 GetU32(const char* at)
{
    return quint32(quint8(at[0])) | (quint32(quint8(at[1])) << 8) | (quint32(quint8(at[2])) << 16) |
           (quint32(quint8(at[3])) << 24);
}

int OpenFd(const QString& name, int flags)
{
    return OpenPlainFile(QFile::encodeName(name), flags);
}

qint64 ReadAt(int fd, qint64 offset, char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

// A link, or a file with another name beside this one (a hard link, maybe
// another user's to a file of the user's elsewhere): neither is changed in
// place, since that would change the file by its other name too, where a
// stopped write is never finished. Both are written aside as a set. Judged
// on the entry of the folder the table's walk holds.
bool ChangedOnlyAside(int folder, const QByteArray& entry)
{
    struct stat st {};
    return StateAt(folder, entry, st) == 0 && (S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink > 1));
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The file that goes with a dBase table: its memo file.
const QStringList DbfCompanions{QStringLiteral("DBT")};

// Why the table's name could not be walked, in the words of the step.
[[noreturn]] void RefuseTableWalk(const QString& path, int error, const char* what)
{
    if (error == ENOENT && QString::fromUtf8(what).startsWith(QStringLiteral("Ошибка открытия")))
        throw Exception(QString::fromUtf8(what) + path + QStringLiteral(": файл не найден"));
    throw Exception(QString::fromUtf8(what) + path + QStringLiteral(":\n") +
                    (error == ELinkRefused ? RefusedLinkText() : FileWriteFaultText(error)));
}

// The table's name walked once (its last step not followed), its folder
// held for every later step; a name that is a folder's own is refused.
TNameWalk WalkTable(const QString& path, TWalkUse use, const char* what)
{
    TNameWalk walk;
    if (!walk.Walk(QFile::encodeName(path), false, use) || walk.Entry() == ".")
        RefuseTableWalk(path, walk.Entry() == "." ? EISDIR : errno, what);
    return walk;
}

// The entry of the held folder under this name whatever its letter case,
// as tables named in capitals are often stored in small letters; the name
// itself when there is none.
QByteArray EntryAnyCase(int folder, const QByteArray& name)
{
    struct stat st {};
    if (StateAt(folder, name, st) == 0)
        return name;
    std::vector<QByteArray> names;
    EntriesAt(folder, names);
    const QString wanted = QFile::decodeName(name);
    for (const QByteArray& entry : names)
        if (QFile::decodeName(entry).compare(wanted, Qt::CaseInsensitive) == 0 && StateAt(folder, entry, st) == 0 &&
            !S_ISDIR(st.st_mode))
            return entry;
    return name;
}

// The name shown for an entry found beside the one asked for, its folder
// as the caller gave it.
QString ShownBeside(const QString& path, const QByteArray& entry)
{
    const QFileInfo info(path);
    const QString name = QFile::decodeName(entry);
    if (name == info.fileName())
        return path;
    return info.path() == u"." && !path.startsWith(QLatin1String("./")) ? name : info.path() + u'/' + name;
}

// A file of a table opened in the folder its walk holds, a folder, a device
// or a pipe refused with the words of the opening ("Ошибка открытия файла
// "). A link there is followed only where `follow` (a read, or the copy of
// a file written aside), by the rule from that folder; else never.
int OpenTableFileAt(const TNameWalk& place, const QByteArray& entry, const QString& shown, int flags, bool follow,
                    TWalkUse use, const char* what = "Ошибка открытия файла ")
{
    TNameWalk walk;
    int fd = -1;
    if (!follow)
        fd = OpenPlainFileAt(place.Folder(), entry, flags);
    else if (walk.WalkFrom(place, entry, true, use))
        fd = walk.Found() || (flags & O_CREAT) ? OpenPlainFileAt(walk.Folder(), walk.Entry(), flags) : (errno = ENOENT, -1);
    if (fd < 0) {
        const QString cause = errno == ELinkRefused ? RefusedLinkText() : NoPlainFileText(errno);
        if (!cause.isEmpty())
            throw Exception(QString::fromUtf8(what) + shown + QStringLiteral(":\n") + cause);
    }
    return fd;
}

// A file written aside: the entry is refused before anything is written
// when it is no plain file or leads (a link, by the write's rule) to none.
void CheckDbfTargetAt(const TNameWalk& place, const QByteArray& entry, const QString& shown, const char* what)
{
    TNameWalk walk;
    QString cause;
    if (!walk.WalkFrom(place, entry, true, TWalkUse::Write))
        cause = FileWriteFaultText(errno);
    else if (walk.Found() && !S_ISREG(walk.State().st_mode))
        cause = NotPlainFileText(walk.State().st_mode);
    if (!cause.isEmpty())
        throw Exception(QString::fromUtf8(what) + shown + QStringLiteral(":\n") + cause);
}

// The file's bytes copied into the unseen file of a whole write and opened
// there: changes reach the file under its name only when the set is put in
// place. The file is read from the folder the table's walk holds, a link
// followed by the write's rule.
int OpenWholeCopy(const TNameWalk& place, const QByteArray& entry, const QString& shown, TTableFileSet& set,
                  std::unique_ptr<TWholeFile>& whole)
{
    QFile source;
    const int fd = OpenTableFileAt(place, entry, shown, O_RDONLY, true, TWalkUse::Write);
    if (fd < 0)
        return -1;
    if (!source.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return -1;
    }
    whole = set.Open(shown);
    for (;;) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty()) {
            if (source.error() != QFileDevice::NoError)
                whole->Fail(QStringLiteral("Ошибка чтения файла."));
            break;
        }
        whole->Write(chunk);
    }
    whole->Flush();
    return OpenFd(whole->LibraryPath(), O_RDWR);
}

}  // namespace

// ---------------------------------------------------------------- file

TDBFFile::TDBFFile() = default;

TDBFFile::~TDBFFile()
{
    UnmapHeader();
    CloseFd(m_memoFd);
    CloseFd(m_fd);
}

void TDBFFile::Damaged(const QString& file, const QString& why) const
{
    throw Exception(QStringLiteral("Файл %1 повреждён: %2").arg(file, why));
}

qint64 TDBFFile::FileSize(int fd) const
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}

void TDBFFile::WriteAt(int fd, qint64 offset, const char* data, qint64 size, const QString& error)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw Exception(error + QStringLiteral(":\n") + FileWriteFaultText(n < 0 ? errno : ENOSPC));
        done += n;
    }
}

void TDBFFile::Create(const QString& fileName, const TDBFFieldMap& fields)
{
    m_fileName = fileName;
    // The memo file's header names the table: one the code page cannot
    // hold is refused before anything is written.
    if (MemoFlag)
        MemoName();
    // Walked once: the table, its memo file and the set's work files are
    // all reached in the folder the walk holds. A folder or a device is
    // refused before the truncation.
    m_place = WalkTable(fileName, TWalkUse::Write, "Ошибка создания файла ");
    const QByteArray entry = m_place.Entry();
    CheckDbfTargetAt(m_place, entry, fileName, "Ошибка создания файла ");
    FinishTableFileSet(m_place, DbfCompanions);
    if (MemoFlag) {
        MakeMemoFileName();
        CheckDbfTargetAt(m_place, m_memoEntry, m_memoFileName, "Ошибка создания файла ");
    }
    // Made aside, the table and its memo file are opened through the unseen
    // files; the targets keep their bytes until Close puts both in place. A
    // live table is never written through a link: one that is a link, or
    // whose memo file is, is made aside too and replaces the link.
    const int folder = m_place.Folder();
    if (WriteWhole || ChangedOnlyAside(folder, entry) || (MemoFlag && ChangedOnlyAside(folder, m_memoEntry))) {
        m_set = std::make_unique<TTableFileSet>(m_place, fileName, DbfCompanions);
        m_whole = m_set->Open(fileName);
    }
    m_fd = m_whole ? OpenFd(m_whole->LibraryPath(), O_RDWR)
                   : OpenTableFileAt(m_place, entry, fileName, O_RDWR | O_CREAT | O_TRUNC, false, TWalkUse::Write,
                                     "Ошибка создания файла ");
    if (m_fd < 0)
        throw Exception(QStringLiteral("Ошибка создания файла ") + fileName + QStringLiteral(":\n") +
                        FileWriteFaultText(errno));
    WriteHeader(fields);
    if (MemoFlag) {
        if (m_set)
            m_wholeMemo = m_set->Open(m_memoFileName);
        m_memoFd = m_wholeMemo ? OpenFd(m_wholeMemo->LibraryPath(), O_RDWR)
                               : OpenTableFileAt(m_place, m_memoEntry, m_memoFileName, O_RDWR | O_CREAT | O_TRUNC,
                                                 false, TWalkUse::Write, "Ошибка создания файла ");
        if (m_memoFd < 0)
            throw Exception(QStringLiteral("Ошибка открытия файла ") + m_memoFileName);
        WriteMemoHeader();
    }
    ResolveFields(fields);
}

void TDBFFile::MakeMemoFileName()
{
    // Beside the table in the folder its walk holds, as it is spelled on
    // disk when there is one.
    const QFileInfo info(QFile::decodeName(m_place.Entry()));
    QString name = info.fileName();
    if (!info.suffix().isEmpty())
        name.chop(info.suffix().size() + 1);
    m_memoEntry = EntryAnyCase(m_place.Folder(), QFile::encodeName(name + QStringLiteral(".dbt")));
    m_memoFileName = ShownBeside(m_fileName, m_memoEntry);
}

void TDBFFile::InitHeader()
{
    std::memset(m_header, 0, sizeof m_header);
    m_header[0] = 0x03;
    const QDate today = QDate::currentDate();
    m_header[1] = char(today.year() % 100);
    m_header[2] = char(today.month());
    m_header[3] = char(today.day());
    m_headerLength = DescriptorSize + 1;
    PutU16(m_header + 8, quint16(m_headerLength));
    m_header[29] = char(OemLanguage);
    m_nextFreeBlock = 0;
    m_blockLength = 0;
    m_memoName.clear();
    if (MemoFlag) {
        m_header[0] = char(0x8B);
        m_nextFreeBlock = 1;
        m_blockLength = NewMemoBlockLength;
        m_memoName = MemoName();
    }
}

QByteArray TDBFFile::MemoName() const
{
    const QString name = QFileInfo(m_fileName).completeBaseName();
    TCodePageText oem = TextToCodePage(name, TCodePage::Cp866, 8);
    if (!oem.Complete())
        throw Exception(QStringLiteral("Ошибка создания файла ") + m_fileName + QStringLiteral(":\n") +
                        NotInCodePageText(name, oem, TCodePage::Cp866));
    return std::move(oem.Bytes);
}

void TDBFFile::WriteHeader(const TDBFFieldMap& fields)
{
    InitHeader();
    BuildDescriptors(fields);
    WriteAt(m_fd, 0, m_header, DescriptorSize, QStringLiteral("Ошибка записи заголовка в файл ") + m_fileName);
    if (m_fieldCount > 0)
        WriteDescriptors();
    const char end = HeaderEnd;
    WriteAt(m_fd, DescriptorSize + qint64(DescriptorSize) * m_fieldCount, &end, 1,
            QStringLiteral("Ошибка записи заголовка в файл ") + m_fileName);
}

void TDBFFile::BuildDescriptors(const TDBFFieldMap& fields)
{
    m_fieldCount = int(fields.size());
    m_descriptors.clear();
    if (m_fieldCount == 0)
        return;
    m_descriptors.assign(size_t(m_fieldCount) * DescriptorSize, 0);
    for (const auto& [name, field] : fields) {
        char* d = m_descriptors.data() + size_t(field->FieldNumber) * DescriptorSize;
        // Every name was checked as its field was added.
        const QByteArray bytes = TextToCodePage(field->Name, TCodePage::Cp866, 10).Bytes;
        std::memcpy(d, bytes.constData(), size_t(bytes.size()));
        d[11] = field->TypeLetter;
        d[16] = char(quint8(field->Width));
        d[17] = char(field->Decimals);
    }
}

void TDBFFile::WriteDescriptors()
{
    int sum = 0;
    for (int i = 0; i < m_fieldCount; ++i) {
        const char* d = m_descriptors.data() + size_t(i) * DescriptorSize;
        WriteAt(m_fd, DescriptorSize + qint64(i) * DescriptorSize, d, DescriptorSize,
                QStringLiteral("Ошибка записи описания заголовка поля ") +
                    FromCp866(QByteArrayView(d, qstrnlen(d, 11))) + QStringLiteral(" в файл ") + m_fileName);
        sum += quint8(d[16]);
    }
    m_headerLength = DescriptorSize + DescriptorSize * m_fieldCount + 1;
    m_recordLength = sum + 1;
    m_recordPosition = m_headerLength;
    m_recordCount = 0;
    WriteRecordCount();
    PutU16(m_header + 8, quint16(m_headerLength));
    PutU16(m_header + 10, quint16(m_recordLength));
    WriteAt(m_fd, 8, m_header + 8, 4, QStringLiteral("Ошибка записи заголовка в файл ") + m_fileName);
}

void TDBFFile::WriteMemoHeader()
{
    if (!MemoFlag)
        return;
    QByteArray block(m_blockLength, '\0');
    PutU32(block.data(), m_nextFreeBlock);
    std::memcpy(block.data() + 8, m_memoName.constData(), size_t(m_memoName.size()));
    PutU16(block.data() + 20, m_blockLength);
    WriteAt(m_memoFd, 0, block.constData(), block.size(),
            QStringLiteral("Ошибка записи заголовка в файл ") + m_memoFileName);
}

void TDBFFile::Open(const QString& fileName)
{
    // Walked once: the table, its memo file and the set's work files are
    // all reached in the folder the walk holds, found there whatever their
    // letter case.
    TNameWalk walk;
    if (!walk.Walk(QFile::encodeName(fileName), false, ReadOnly ? TWalkUse::Read : TWalkUse::Write) ||
        walk.Entry() == ".") {
        const int error = walk.Entry() == "." ? EISDIR : errno;
        // A table written whole is refused as any whole file's target is.
        if (!ReadOnly && WriteWhole && error != ELinkRefused)
            throw EFileWrite(fileName, FileWriteFaultText(error), error);
        RefuseTableWalk(fileName, error, "Ошибка открытия файла ");
    }
    FinishTableFileSet(walk, DbfCompanions);
    const QByteArray entry = EntryAnyCase(walk.Folder(), walk.Entry());
    if (!m_place.Beside(walk, entry))
        OpenFailed(fileName, errno);
    m_fileName = ShownBeside(fileName, entry);
    const int folder = m_place.Folder();
    if (!ReadOnly)
        MakeMemoFileName();
    // A device or a folder is refused before anything is read or copied. A
    // table written in place is never written through a link: one that is
    // a link, or whose memo file is, is written on copies made aside, which
    // replace the links.
    if (!ReadOnly && (WriteWhole || ChangedOnlyAside(folder, entry) || ChangedOnlyAside(folder, m_memoEntry))) {
        CheckDbfTargetAt(m_place, entry, m_fileName, "Ошибка открытия файла ");
        m_set = std::make_unique<TTableFileSet>(m_place, m_fileName, DbfCompanions);
    }
    // What the name holds is looked at once it is opened.
    m_fd = m_set ? OpenWholeCopy(m_place, entry, m_fileName, *m_set, m_whole)
                 : OpenTableFileAt(m_place, entry, m_fileName, ReadOnly ? O_RDONLY : O_RDWR, ReadOnly,
                                   TWalkUse::Read);
    if (m_fd < 0)
        OpenFailed(errno == ENOENT ? fileName : m_fileName, errno);
    ReadHeader();
    if (MemoFlag && !ReadOnly) {
        if (m_set)
            CheckDbfTargetAt(m_place, m_memoEntry, m_memoFileName, "Ошибка открытия файла ");
        m_memoFd = m_set ? OpenWholeCopy(m_place, m_memoEntry, m_memoFileName, *m_set, m_wholeMemo)
                         : OpenTableFileAt(m_place, m_memoEntry, m_memoFileName, O_RDWR, false, TWalkUse::Write);
        if (m_memoFd < 0)
            OpenFailed(m_memoFileName, errno);
        ReadMemoHeader();
    }
}

void TDBFFile::OpenFailed(const QString& fileName, int error) const
{
    if (error == ENOENT)
        throw Exception(QStringLiteral("Ошибка открытия файла ") + fileName + QStringLiteral(": файл не найден"));
    throw Exception(QStringLiteral("Ошибка открытия файла ") + fileName);
}

void TDBFFile::ReadHeader()
{
    const qint64 size = FileSize(m_fd);
    if (ReadAt(m_fd, 0, m_header, DescriptorSize) != DescriptorSize)
        throw Exception(QStringLiteral("Ошибка чтения заголовка файла ") + m_fileName);
    MemoFlag = (quint8(m_header[0]) & 0x80) != 0;
    const quint8 language = quint8(m_header[29]);
    OemFlag = language == 0x00 || language == OemLanguage || language == 0x65;
    m_recordCount = GetU32(m_header + CountOffset);
    m_headerLength = GetU16(m_header + 8);
    m_recordLength = GetU16(m_header + 10);
    if (m_headerLength < DescriptorSize + 1 || m_headerLength > size)
        Damaged(m_fileName, QStringLiteral("длина заголовка %1 байт не согласуется с длиной файла %2 байт")
                                .arg(m_headerLength)
                                .arg(size));
    m_fieldCount = (m_headerLength - DescriptorSize - 1) / DescriptorSize;
    const qint64 area = m_headerLength - DescriptorSize - 1;
    m_descriptors.assign(size_t(area), 0);
    if (DescriptorSize + ReadAt(m_fd, DescriptorSize, m_descriptors.data(), area) + 1 != m_headerLength)
        throw Exception(QStringLiteral("Ошибка чтения заголовка из файла ") + m_fileName);
    // A descriptor list may end early with the header's terminator.
    for (int i = 0; i < m_fieldCount; ++i)
        if (m_descriptors[size_t(i) * DescriptorSize] == HeaderEnd) {
            m_fieldCount = i;
            break;
        }
    int sum = 0;
    for (int i = 0; i < m_fieldCount; ++i)
        sum += quint8(m_descriptors[size_t(i) * DescriptorSize + 16]);
    if (m_recordLength != sum + 1)
        Damaged(m_fileName, QStringLiteral("длина записи %1 байт не равна сумме ширин полей и флага удаления (%2)")
                                .arg(m_recordLength)
                                .arg(sum + 1));
    if (m_headerLength + qint64(m_recordCount) * m_recordLength > size)
        Damaged(m_fileName, QStringLiteral("%1 записей по %2 байт не умещаются в файле длиной %3 байт")
                                .arg(m_recordCount)
                                .arg(m_recordLength)
                                .arg(size));
    m_recordPosition = m_headerLength;
}

void TDBFFile::ReadMemoHeader()
{
    if (!MemoFlag)
        return;
    char head[22];
    if (ReadAt(m_memoFd, 0, head, sizeof head) != qint64(sizeof head))
        throw Exception(QStringLiteral("Ошибка чтения заголовка файла ") + m_memoFileName);
    m_nextFreeBlock = GetU32(head);
    m_memoName = QByteArray(head + 8, int(qstrnlen(head + 8, 8)));
    m_blockLength = GetU16(head + 20);
    // dBASE III memo files keep no block length: new memos could not be placed.
    if (m_blockLength == 0)
        Damaged(m_memoFileName, QStringLiteral("длина блока memo-файла равна 0 (формат dBASE III), дописывать в "
                                               "него нельзя"));
    if (qint64(m_nextFreeBlock) * m_blockLength > FileSize(m_memoFd))
        Damaged(m_memoFileName, QStringLiteral("первый свободный блок %1 лежит за концом файла").arg(m_nextFreeBlock));
}

void TDBFFile::ResolveFields(const TDBFFieldMap& fields)
{
    // By the names' bytes: a name written as its nearest characters ("Café"
    // as "Cafe") is still its field's.
    std::vector<std::pair<QByteArray, TDBFField*>> names;
    for (const auto& [name, field] : fields)
        names.emplace_back(TextToCodePage(name, TCodePage::Cp866, 11).Bytes, field.get());
    m_ordered.assign(size_t(m_fieldCount), nullptr);
    for (int i = 0; i < m_fieldCount; ++i) {
        const char* d = m_descriptors.data() + size_t(i) * DescriptorSize;
        const QByteArrayView name(d, qstrnlen(d, 11));
        for (const auto& [bytes, field] : names)
            if (bytes == name) {
                m_ordered[size_t(i)] = field;
                break;
            }
    }
}

void TDBFFile::CreateFields(TDBFFieldMap& fields)
{
    for (int i = 0; i < m_fieldCount; ++i) {
        const char* d = m_descriptors.data() + size_t(i) * DescriptorSize;
        char letter = d[11];
        if (letter == 'N' && (qint8(d[17]) > 0 || quint8(d[16]) >= 9))
            letter = 'F';
        std::unique_ptr<TDBFField> field = CreateDBFField(letter);
        field->InitFromDescriptor(d, i);
        field->Oem = OemFlag;
        const QString name = field->Name;
        fields[name] = std::move(field);
    }
    ResolveFields(fields);
}

void TDBFFile::WriteRecordCount()
{
    char count[4];
    PutU32(count, m_recordCount);
    std::memcpy(m_header + CountOffset, count, 4);
    // The count changes with every record: it is stored through a shared
    // mapping of the header, which other readers of the file see at once
    // like a write, without a system call per record.
    if (!m_mappedHeader && FileSize(m_fd) >= DescriptorSize) {
        void* map = ::mmap(nullptr, DescriptorSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
        if (map != MAP_FAILED)
            m_mappedHeader = static_cast<char*>(map);
    }
    if (m_mappedHeader)
        std::memcpy(m_mappedHeader + CountOffset, count, 4);
    else
        WriteAt(m_fd, CountOffset, count, 4, QStringLiteral("Ошибка записи в файл ") + m_fileName);
}

void TDBFFile::UnmapHeader()
{
    if (m_mappedHeader)
        ::munmap(m_mappedHeader, DescriptorSize);
    m_mappedHeader = nullptr;
}

void TDBFFile::WriteMemo(TDBFFieldMemo& memo)
{
    memo.SetBlockNumber(m_nextFreeBlock);
    const qint64 used = qint64(memo.Data.size()) + 8;
    const qint64 blocks = (used + m_blockLength - 1) / m_blockLength;
    const qint64 total = blocks * m_blockLength;
    if (m_memoBuffer.size() < total)
        m_memoBuffer.resize(total);
    char* b = m_memoBuffer.data();
    b[0] = char(0xFF);
    b[1] = char(0xFF);
    b[2] = 0x08;
    b[3] = 0x00;
    PutU32(b + 4, quint32(used));
    std::memcpy(b + 8, memo.Data.constData(), size_t(memo.Data.size()));
    std::memset(b + used, 0, size_t(total - used));
    WriteAt(m_memoFd, qint64(m_nextFreeBlock) * m_blockLength, b, total,
            QStringLiteral("Ошибка записи в файл ") + m_memoFileName);
    m_nextFreeBlock += quint32(blocks);
}

void TDBFFile::WriteRecord(const TDBFFieldMap& fields)
{
    if (fields.empty())
        return;
    if (m_ordered.size() != size_t(m_fieldCount))
        ResolveFields(fields);
    int sum = 0;
    for (int i = 0; i < m_fieldCount; ++i)
        sum += quint8(m_descriptors[size_t(i) * DescriptorSize + 16]);
    if (sum + 1 != m_recordLength)
        throw Exception(QStringLiteral("Ошибка записи в файл ") + m_fileName);
    if (m_record.size() != m_recordLength)
        m_record = QByteArray(m_recordLength, ' ');
    char* out = m_record.data();
    *out++ = WrittenFlag;
    for (int i = 0; i < m_fieldCount; ++i) {
        const int width = quint8(m_descriptors[size_t(i) * DescriptorSize + 16]);
        TDBFField* field = m_ordered[size_t(i)];
        if (field && MemoFlag && field->TypeLetter == 'M')
            WriteMemo(static_cast<TDBFFieldMemo&>(*field));
        const qsizetype n = field ? qMin<qsizetype>(field->Text.size(), width) : 0;
        if (n > 0)
            std::memcpy(out, field->Text.constData(), size_t(n));
        std::memset(out + n, ' ', size_t(width - n));
        out += width;
    }
    WriteAt(m_fd, m_recordPosition, m_record.constData(), m_recordLength,
            QStringLiteral("Ошибка записи в файл ") + m_fileName);
    m_recordRead = false;
    m_recordPosition += m_recordLength;
    ++m_recordCount;
    WriteRecordCount();
}

bool TDBFFile::SeekRecord(int index)
{
    if (index < 0 || quint32(index) >= m_recordCount)
        return false;
    m_recordPosition = m_headerLength + qint64(index) * m_recordLength;
    m_recordRead = false;
    return true;
}

void TDBFFile::SeekEnd()
{
    m_recordPosition = m_headerLength + qint64(m_recordCount) * m_recordLength;
    m_recordRead = false;
}

bool TDBFFile::IsDeleted()
{
    if (m_record.size() != m_recordLength)
        m_record = QByteArray(m_recordLength, ' ');
    if (ReadAt(m_fd, m_recordPosition, m_record.data(), m_recordLength) != m_recordLength)
        throw Exception(QStringLiteral("Ошибка чтения из файла ") + m_fileName);
    m_recordRead = true;
    return m_record.at(0) == '*';
}

void TDBFFile::ReadRecord(const TDBFFieldMap& fields)
{
    if (!m_recordRead)
        IsDeleted();
    if (m_ordered.size() != size_t(m_fieldCount))
        ResolveFields(fields);
    const char* record = m_record.constData() + 1;
    const qsizetype length = qstrnlen(record, size_t(m_recordLength - 1));
    qsizetype at = 0;
    for (int i = 0; i < m_fieldCount; ++i) {
        const int width = quint8(m_descriptors[size_t(i) * DescriptorSize + 16]);
        const qsizetype from = qMin(at, length);
        qsizetype to = qMin(at + width, length);
        while (to > from && quint8(record[to - 1]) <= ' ')
            --to;
        if (TDBFField* field = m_ordered[size_t(i)])
            field->Text = QByteArray(record + from, to - from);
        at += width;
    }
}

void TDBFFile::Empty()
{
    if (::ftruncate(m_fd, off_t(m_headerLength)) != 0)
        throw Exception(QStringLiteral("Ошибка записи в файл ") + m_fileName);
    m_recordCount = 0;
    WriteRecordCount();
    SeekEnd();
    if (MemoFlag) {
        if (::ftruncate(m_memoFd, off_t(m_blockLength)) != 0)
            throw Exception(QStringLiteral("Ошибка записи в файл ") + m_memoFileName);
        m_nextFreeBlock = 1;
    }
}

void TDBFFile::Close()
{
    m_record.clear();
    m_memoBuffer.clear();
    if (MemoFlag && m_memoFd >= 0) {
        char next[4];
        PutU32(next, m_nextFreeBlock);
        WriteAt(m_memoFd, 0, next, 4, QStringLiteral("Ошибка записи заголовка в файл ") + m_memoFileName);
        CloseFd(m_memoFd);
    }
    if (m_fd >= 0) {
        // A file opened for reading only is left exactly as it was.
        if (!ReadOnly) {
            SeekEnd();
            const char end = EndMark;
            WriteAt(m_fd, m_recordPosition, &end, 1, QStringLiteral("Ошибка записи в файл ") + m_fileName);
        }
        UnmapHeader();
        CloseFd(m_fd);
    }
    // Both written whole under their work names, then put in place
    // together.
    const std::unique_ptr<TTableFileSet> set = std::move(m_set);
    const std::unique_ptr<TWholeFile> memo = std::move(m_wholeMemo);
    const std::unique_ptr<TWholeFile> table = std::move(m_whole);
    try {
        if (memo)
            set->CommitFile(*memo);
    } catch (const EFileWrite& e) {
        throw Exception(SetFailedText(m_fileName, m_memoFileName, e.Cause()));
    }
    if (table)
        set->CommitFile(*table);
    if (set)
        set->Commit();
}

void FinishDbfTableFiles(const QString& path)
{
    FinishTableFileSet(path, DbfCompanions);
}

int OpenDbfToChange(const QString& path)
{
    // Walked once: the finish, the look at the entry, the copy and the
    // opening are all made in the folder the walk holds.
    const TNameWalk place = WalkTable(path, TWalkUse::Write, "Ошибка открытия файла ");
    FinishTableFileSet(place, DbfCompanions);
    // A link is never opened to be changed: the file it names is copied
    // in its place, a pipe or a device there refused.
    if (ChangedOnlyAside(place.Folder(), place.Entry())) {
        int refused = 0;
        {
            TTableFileSet set(place, path, DbfCompanions);
            std::unique_ptr<TWholeFile> whole;
            try {
                const int copy = OpenWholeCopy(place, place.Entry(), path, set, whole);
                if (copy < 0)
                    return -1;
                ::close(copy);
                set.CommitFile(*whole);
                set.Commit();
            } catch (const EFileWrite& e) {
                // A folder the user may not write, or a disk only for
                // reading, refuses the change as a read-only table does.
                refused = e.Error();
                if (refused != EACCES && refused != EPERM && refused != EROFS)
                    throw Exception(SetFailedText(path, path, e.Cause()));
            }
        }
        if (refused != 0) {
            errno = refused;
            return -1;
        }
    }
    return OpenTableFileAt(place, place.Entry(), path, O_RDWR, false, TWalkUse::Write);
}

std::vector<TDbfColumn> ReadDbfColumns(const QString& path)
{
    TDBFFile file;
    file.ReadOnly = true;
    file.Open(path);
    std::vector<TDbfColumn> columns;
    for (int i = 0; i < file.FieldCount(); ++i) {
        const char* d = file.DescriptorAt(i);
        columns.push_back({FromCp866(QByteArrayView(d, qstrnlen(d, 11))), d[11], quint8(d[16]), qint8(d[17])});
    }
    return columns;
}

// ---------------------------------------------------------------- table

TDBFTable::TDBFTable() : m_file(std::make_unique<TDBFFile>()) {}

TDBFTable::~TDBFTable() = default;

QString TDBFTable::Path() const
{
    CheckTableFileName(TableName);
    return Folder + TableName;
}

void TDBFTable::CheckNewField(const TDBFField& field) const
{
    // Written, a character the header's code page cannot hold would stand
    // there as a control byte; two names may become one there ("Café", "Cafe").
    const TCodePageText oem = TextToCodePage(field.Name, TCodePage::Cp866);
    if (!oem.Complete())
        throw Exception(QStringLiteral("Таблица ") + TableName + QStringLiteral(": имя поля ") +
                        NotInCodePageText(field.Name, oem, TCodePage::Cp866));
    for (const auto& [name, other] : m_fields)
        if (TextToCodePage(name, TCodePage::Cp866).Bytes == oem.Bytes)
            throw Exception(QStringLiteral("Таблица ") + TableName + QStringLiteral(": столбец с именем ") +
                            field.Name + QStringLiteral("уже существует"));
    if (field.Name.size() > 10)
        throw Exception(QStringLiteral("Таблица ") + TableName + QStringLiteral(": имя поля ") + field.Name +
                        QStringLiteral("превысило 10 символов"));
}

void TDBFTable::AddChecked(std::unique_ptr<TDBFField> field)
{
    CheckNewField(*field);
    const QString name = field->Name;
    m_fields[name] = std::move(field);
}

void TDBFTable::AddField(const TField& field)
{
    AddField(field, field.FieldName());
}

void TDBFTable::AddField(const TField& field, const QString& name)
{
    const char letter = DbfLetterOfFieldType(field.DataType());
    if (!letter)
        throw Exception(QStringLiteral("Поле ") + field.FieldName() + QStringLiteral(" нельзя сконвертировать в dbf"));
    std::unique_ptr<TDBFField> column = CreateDBFField(letter);
    column->InitFromField(field, FieldCount());
    column->SetName(name);
    AddChecked(std::move(column));
    if (m_file && letter == 'M')
        m_file->MemoFlag = true;
}

void TDBFTable::AddField(const TField& field, const QString& name, char letter)
{
    if (letter == DbfLetterOfFieldType(field.DataType()))
        return AddField(field, name);
    if (!DbfLettersOfFieldType(field.DataType()).contains(letter))
        throw Exception(QStringLiteral("Поле ") + field.FieldName() + QStringLiteral(" нельзя сконвертировать в dbf"));
    // A date with its time of day, as text.
    std::unique_ptr<TDBFField> column = CreateDBFField(letter);
    column->InitFromField(field, FieldCount());
    column->Width = DbfDateTimeTextWidth;
    column->Text = QByteArray(column->Width, ' ');
    column->SetName(name);
    AddChecked(std::move(column));
}

void TDBFTable::AddFieldDef(const char* descriptor)
{
    char letter = descriptor[11];
    if (letter == 'N' && (qint8(descriptor[17]) > 0 || quint8(descriptor[16]) >= 9))
        letter = 'F';
    std::unique_ptr<TDBFField> column = CreateDBFField(letter);
    column->InitFromDescriptor(descriptor, FieldCount());
    AddChecked(std::move(column));
}

void TDBFTable::DropFile() { m_file.reset(); }

void TDBFTable::CreateTable()
{
    if (!m_file)
        throw Exception(QStringLiteral("Таблица ") + TableName + QStringLiteral(" недоступна"));
    m_file->WriteWhole = WrittenWhole;
    try {
        m_file->Create(Path(), m_fields);
    } catch (...) {
        DropFile();
        throw;
    }
    m_state = dsOpen;
}

void TDBFTable::OpenTable(bool append)
{
    if (!m_file)
        throw Exception(QStringLiteral("Таблица ") + TableName + QStringLiteral(" недоступна"));
    m_file->WriteWhole = WrittenWhole;
    try {
        m_file->Open(Path());
        m_file->CreateFields(m_fields);
    } catch (...) {
        DropFile();
        throw;
    }
    m_state = dsOpen;
    if (append)
        Append();
    else
        EmptyAndAppend();
}

void TDBFTable::Append()
{
    if (m_state == dsClosed || !m_file)
        throw Exception(QStringLiteral("Таблица ") + TableName + QStringLiteral(" недоступна"));
    if (m_fields.empty())
        throw Exception(QStringLiteral("В таблице ") + TableName + QStringLiteral(" нет полей"));
    m_state = dsInserting;
    m_file->SeekEnd();
}

void TDBFTable::EmptyAndAppend()
{
    Append();
    m_file->Empty();
}

void TDBFTable::SetFieldValue(const QString& name, const TField& field)
{
    TDBFField* column = FieldByName(name);
    if (!column)
        throw Exception(QStringLiteral("Таблица ") + TableName + QStringLiteral(": нет поля ") + name);
    column->SetFromField(field);
}

void TDBFTable::Post()
{
    if (m_state == dsClosed || !m_file)
        throw Exception(QStringLiteral("Таблица ") + TableName + QStringLiteral(" недоступна"));
    if (m_state == dsOpen)
        throw Exception(QStringLiteral("Таблица ") + TableName +
                        QStringLiteral(" должна находиться в режиме вставки или редактирования"));
    m_file->WriteRecord(m_fields);
}

void TDBFTable::CloseTable()
{
    m_state = dsClosed;
    if (m_file) {
        // The object goes even when the last writes fail.
        const std::unique_ptr<TDBFFile> file = std::move(m_file);
        file->Close();
    }
}

void TDBFTable::AbandonTable()
{
    if (!WrittenWhole) {
        CloseTable();
        return;
    }
    m_state = dsClosed;
    DropFile();
}

bool TDBFTable::ReadFrom(int index)
{
    m_current = index;
    m_end = false;
    if (!m_file)
        throw Exception(QStringLiteral("Таблица ") + TableName + QStringLiteral(" недоступна"));
    for (;;) {
        if (!m_file->SeekRecord(m_current)) {
            m_end = true;
            break;
        }
        if (m_file->IsDeleted()) {
            ++m_current;
            continue;
        }
        m_file->ReadRecord(m_fields);
        break;
    }
    return !m_end;
}

bool TDBFTable::First() { return ReadFrom(0); }

bool TDBFTable::Next() { return ReadFrom(m_current + 1); }

TDBFField* TDBFTable::FieldByName(const QString& name) const
{
    const auto it = m_fields.find(name);
    return it == m_fields.end() ? nullptr : it->second.get();
}

TDBFField* TDBFTable::FieldByNumber(int number) const
{
    for (const auto& [name, field] : m_fields)
        if (field->FieldNumber == number)
            return field.get();
    throw Exception(QStringLiteral("Не найдено поле с номером ") + QString::number(number));
}
