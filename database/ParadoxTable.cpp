#include "database/ParadoxTable.h"
#include "database/TableFiles.h"

#include "platform/FolderSteps.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/PlainFile.h"
#include "platform/SystemError.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <QFileInfo>

// The library's header declares no C linkage of its own.
extern "C" {
#include <paradox.h>
// Exported by the library, not declared in its header: the decryption of
// one data block of an encrypted table (the block number counts from 1).
void px_decrypt_db_block(unsigned char* src, unsigned char* dest, unsigned long encryption, unsigned long blocksize,
                         unsigned long blockno);
}

#include <algorithm>
#include <vector>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList g_passwords;

struct TPxErrors {
    QString Text;
};

void CollectError(pxdoc_t*, int type, const char* msg, void* data)
{
    auto* errors = static_cast<TPxErrors*>(data);
    if (type == PX_Warning || !errors)
        return;
    if (!errors->Text.isEmpty())
        errors->Text += QLatin1Char('\n');
    errors->Text += QString::fromLocal8Bit(msg).trimmed();
}

// One pxlib document, deleted on every way out.
class TPxDoc {
public:
    TPxDoc() : m_doc(PX_new3(CollectError, nullptr, nullptr, nullptr, &m_errors))
    {
        if (!m_doc)
            throw Exception(QStringLiteral("Недостаточно памяти для открытия таблицы"));
    }
    ~TPxDoc()
    {
        Close();
        PX_delete(m_doc);
    }
    TPxDoc(const TPxDoc&) = delete;
    TPxDoc& operator=(const TPxDoc&) = delete;

    pxdoc_t* Doc() const { return m_doc; }
    void SetOpen() { m_open = true; }
    // A file the document reads through, opened here: closed after the
    // document.
    void SetFile(FILE* file) { m_file = file; }
    void Close()
    {
        if (m_open)
            PX_close(m_doc);
        m_open = false;
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
    }
    [[noreturn]] void Fail(const QString& path) const
    {
        throw Exception(path + (m_errors.Text.isEmpty() ? QString() : QStringLiteral(": ") + m_errors.Text));
    }
    // The library's failed write of a file written whole. It does not say
    // why in the user's words: a full disk or a size limit, when one is
    // likely; else its own text.
    [[noreturn]] void FailWrite(TWholeFile& file) const
    {
        if (const int error = LikelyWriteError(QFileInfo(file.TargetPath()).absolutePath()))
            file.Fail(error);
        file.Fail(QStringLiteral("Ошибка записи таблицы Paradox") +
                  (m_errors.Text.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + m_errors.Text));
    }

private:
    TPxErrors m_errors;
    pxdoc_t* m_doc;
    bool m_open = false;
    FILE* m_file = nullptr;
};

[[noreturn]] void Damaged(const QString& path)
{
    throw Exception(QStringLiteral("Файл ") + path + QStringLiteral(" поврежден"));
}

// pxlib believes the header: field lengths past the record size make the
// record reads overrun, counts past the file make it read beyond the header,
// and a chain of data blocks that runs in a circle makes its open walk it
// for ever. The header, the fields and the chain are checked against the
// file's size before the library sees the file.
void CheckParadoxFile(int fd, const QString& path)
{
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return;  // the library says why
    constexpr int BaseHeader = 0x58;
    constexpr int DataHeader = 0x20;  // tables of level 4 and later
    constexpr int BlockHead = 6;
    const qint64 size = file.size();
    QByteArray head = file.read(BaseHeader);
    if (head.size() < BaseHeader)
        Damaged(path);
    auto u8 = [&head](qint64 at) { return int(quint8(head[at])); };
    auto u16 = [&](qint64 at) { return u8(at) | (u8(at + 1) << 8); };
    const int recordSize = u16(0x00);
    const int headerSize = u16(0x02);
    const int fileType = u8(0x04);
    const int blockKb = u8(0x05);
    const qint64 records = qint32(quint32(u16(0x06)) | (quint32(u16(0x08)) << 16));
    const int fileBlocks = u16(0x0C);
    const int firstBlock = u16(0x0E);
    const int fields = int(qint16(u16(0x21)));
    const int level = u8(0x39);
    if (fileType > 8 || blockKb < 1 || blockKb > 32 || level < 3 || level > 12 || recordSize <= 0 || fields < 1 ||
        records < 0 || headerSize > size)
        Damaged(path);
    // A table (not one of its index files) carries the field names.
    const bool table = fileType == pxfFileTypIndexDB || fileType == pxfFileTypNonIndexDB;
    const int blockSize = blockKb * 0x400;
    const qint64 fieldsAt = table && level >= 5 ? BaseHeader + DataHeader : BaseHeader;
    const qint64 namesAt = fieldsAt + qint64(fields) * (table ? 2 + 4 : 2) + 4 + (level >= 12 ? 261 : 79);
    if (namesAt > headerSize || recordSize > blockSize - BlockHead)
        Damaged(path);
    file.seek(0);
    head = file.read(headerSize);
    if (head.size() != headerSize)
        Damaged(path);
    int length = 0;
    for (int i = 0; i < fields; ++i) {
        const int type = u8(fieldsAt + 2 * i);
        const int bytes = type == pxfBCD ? 17 : u8(fieldsAt + 2 * i + 1);
        if (bytes == 0)
            Damaged(path);
        length += bytes;
    }
    // An index's records carry the block number and count besides.
    if (table ? length != recordSize : length > recordSize)
        Damaged(path);
    for (qsizetype at = namesAt, i = 0; table && i < fields; ++i) {
        at = head.indexOf('\0', at);
        if (at < 0)
            Damaged(path);
        ++at;
    }
    // Data blocks: as many as the file holds, records no more than fit.
    if (headerSize + qint64(fileBlocks) * blockSize > size ||
        records > qint64(fileBlocks) * ((blockSize - BlockHead) / recordSize))
        Damaged(path);
    // The chain of blocks: numbers within the file, each block once, and
    // the records it holds. The library walks it for every record it reads,
    // and a chain in a circle would keep it there for ever. An encrypted
    // table's block heads are encrypted with their blocks: the first 256
    // bytes of each are decrypted to read the head (the library's own key
    // schedule, with the block's number).
    quint32 encryption = quint32(u16(0x25)) | (quint32(u16(0x27)) << 16);
    if (encryption == 0xFF00FF00u && level >= 5)
        encryption = quint32(u16(BaseHeader + 4)) | (quint32(u16(BaseHeader + 6)) << 16);
    constexpr int Chunk = 256;
    std::vector<bool> seen(size_t(fileBlocks) + 1, false);
    qint64 held = 0;
    for (int block = firstBlock; block != 0;) {
        if (block > fileBlocks || seen[size_t(block)])
            Damaged(path);
        seen[size_t(block)] = true;
        unsigned char b[Chunk];
        const int want = encryption != 0 ? Chunk : BlockHead;
        if (!file.seek(headerSize + qint64(block - 1) * blockSize) ||
            file.read(reinterpret_cast<char*>(b), want) != want)
            Damaged(path);
        if (encryption != 0)
            px_decrypt_db_block(b, b, encryption, Chunk, (unsigned long)block);
        const int used = int(qint16(b[4] | (b[5] << 8)));
        // A block marked as larger than it can be holds deleted records only.
        if (used >= 0 && used <= blockSize - BlockHead - recordSize)
            held += used / recordSize + 1;
        block = b[0] | (b[1] << 8);
    }
    if (records > held)
        Damaged(path);
}

// A table file opened for reading as it stands: a folder, a device or a
// pipe (or a link to one) is refused, never waited on. -1 when it is
// missing.
int OpenTableFile(const QString& path)
{
    const int fd = OpenPlainFileOrRaise(path, O_RDONLY);
    if (fd < 0 && errno != ENOENT && errno != ENOTDIR)
        throw Exception(path + QStringLiteral(": ") + SystemErrorText(errno) + QLatin1Char('.'));
    return fd;
}

// Opens the table in the document: the very file checked is the one the
// library reads.
void OpenChecked(TPxDoc& px, const QString& path)
{
    FinishParadoxTableFiles(path);
    const int fd = OpenTableFile(path);
    if (fd < 0)
        throw Exception(path + QStringLiteral(": ") + SystemErrorText(ENOENT) + QLatin1Char('.'));
    FILE* file = nullptr;
    try {
        CheckParadoxFile(fd, path);
        if (::lseek(fd, 0, SEEK_SET) == 0)
            file = ::fdopen(fd, "rb");
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (!file) {
        const int error = errno;
        ::close(fd);
        throw Exception(path + QStringLiteral(": ") + SystemErrorText(error) + QLatin1Char('.'));
    }
    px.SetFile(file);
    if (PX_open_fp(px.Doc(), file) < 0)
        px.Fail(path);
    px.SetOpen();
}

QString DecodeText(const QByteArray& bytes, int codePage)
{
    return codePage == 866 ? FromCp866(bytes) : FromCp1251(bytes);
}

// The text in the table's code page, at most maxBytes bytes of it (-1: all).
// A character with neither its place nor a nearest one there refuses the
// write before anything is written, naming the table, the field and the
// record (from 1; 0: the text is the field's name).
QByteArray EncodeText(const QString& text, int codePage, const QString& path, const QString& field, int record,
                      qsizetype maxBytes = -1)
{
    const TCodePage page = codePage == 866 ? TCodePage::Cp866 : TCodePage::Cp1251;
    TCodePageText bytes = TextToCodePage(text, page, maxBytes);
    if (bytes.Complete())
        return std::move(bytes.Bytes);
    const QString why = NotInCodePageText(text, bytes, page);
    if (record == 0)
        throw Exception(QStringLiteral("Таблица ") + path + QStringLiteral(": имя поля ") + why);
    throw Exception(QStringLiteral("Таблица ") + path + QStringLiteral(", поле ") + field + QStringLiteral(": ") + why +
                    QStringLiteral("; запись ") + QString::number(record));
}

struct TPxField {
    QByteArray Name;
    char Type;
    int Length;
};

bool IsBlobType(int type)
{
    return type == pxfMemoBLOb || type == pxfBLOb || type == pxfFmtMemoBLOb || type == pxfOLE ||
           type == pxfGraphic;
}

bool IsMemoType(int type) { return type == pxfMemoBLOb || type == pxfFmtMemoBLOb; }

// The ".MB" file beside a table, as it is spelled on disk when there is one.
QString BlobFilePath(const QString& path)
{
    const QFileInfo info(path);
    const QString base = info.path() + u'/' + info.completeBaseName();
    for (const QString& suffix : {QStringLiteral(".MB"), QStringLiteral(".mb"), QStringLiteral(".Mb")})
        if (QFileInfo::exists(base + suffix))
            return base + suffix;
    return base + QStringLiteral(".MB");
}

// The farthest a reference into the ".MB" file reaches: a blob's place is
// kept in 32 bits, its length in units of the file's 16-bit count.
constexpr qint64 BlobFileReach = qint64(0xFFFFFF00u) + qint64(0xFFFF) * 4096;

// The table's memo file and primary index go in place with it as one set.
const QStringList ParadoxCompanions{QStringLiteral("MB"), QStringLiteral("PX")};

// A writer's fault, named by the file it could not replace.
[[noreturn]] void ReplaceFailed(const QString& path, const EFileWrite& e)
{
    throw Exception(SetFailedText(path, path, e.Cause()));
}

// A device, a folder or a link to either is refused before the table is
// read or written.
void CheckReplaceTarget(const QString& path)
{
    try {
        CheckPlainFileTarget(path);
    } catch (const EFileWrite& e) {
        ReplaceFailed(path, e);
    }
}

quint32 Le32(const char* at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

void PutLe16(char* at, quint32 value)
{
    at[0] = char(value & 0xFF);
    at[1] = char((value >> 8) & 0xFF);
}

void PutLe32(char* at, quint32 value)
{
    PutLe16(at, value & 0xFFFF);
    PutLe16(at + 2, value >> 16);
}

// One memo's bytes from a ".MB" file in memory: a single blob (type 2, the
// index 0xFF) or one of a unit's small blobs (type 3: a table of 5-byte
// entries from byte 12, each the place and length in 16-byte steps, the
// length's remainder last). Null when the reference does not fit the file.
QByteArray ReadBlob(const QByteArray& file, quint32 at, quint32 index, quint32 size)
{
    auto byte = [&file](qint64 i) { return int(quint8(file[qsizetype(i)])); };
    const qint64 start = at;
    if (start < 4096 || start + 12 > file.size())
        return QByteArray();
    if (byte(start) == 2 && index == 0xFF) {
        if (Le32(file.constData() + start + 3) != size || start + 9 + qint64(size) > file.size())
            return QByteArray();
        return file.mid(qsizetype(start + 9), qsizetype(size));
    }
    if (byte(start) == 3 && index < 64) {
        const qint64 entry = start + 12 + qint64(index) * 5;
        if (entry + 5 > file.size())
            return QByteArray();
        const qint64 from = start + qint64(byte(entry)) * 16;
        if (qint64(byte(entry + 1) - 1) * 16 + byte(entry + 4) != qint64(size) || from + qint64(size) > file.size() ||
            from + qint64(size) > start + 4096)
            return QByteArray();
        return file.mid(qsizetype(from), qsizetype(size));
    }
    return QByteArray();
}

// A table's password in its code page, every character as it is: a
// nearest one would give the table a password nobody typed. Refused,
// showing none of it, before anything is written.
QByteArray PasswordBytes(const QString& password, int codePage, const QString& path)
{
    const TCodePage page = codePage == 866 ? TCodePage::Cp866 : TCodePage::Cp1251;
    TCodePageText bytes = TextToCodePage(password, page);
    if (!bytes.Complete() || bytes.Bytes.contains('\0') || DecodeText(bytes.Bytes, codePage) != password)
        throw Exception(QStringLiteral("Таблица ") + path +
                        QStringLiteral(": пароль содержит знак, которого нет в кодировке ") + CodePageCaption(page));
    return std::move(bytes.Bytes);
}

// Writes a new table with the fields and raw records into an open file;
// with a password (its bytes) the table is encrypted.
void WriteTable(TWholeFile& whole, FILE* file, const std::vector<TPxField>& fields,
                const std::vector<QByteArray>& records, const QByteArray& password, int codePage, int keyCount = 0)
{
    TPxDoc px;
    pxdoc_t* doc = px.Doc();
    auto* defs = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * fields.size(), "fields"));
    for (size_t i = 0; i < fields.size(); ++i) {
        defs[i].px_fname = static_cast<char*>(doc->malloc(doc, size_t(fields[i].Name.size() + 1), "name"));
        std::memcpy(defs[i].px_fname, fields[i].Name.constData(), size_t(fields[i].Name.size() + 1));
        defs[i].px_ftype = fields[i].Type;
        defs[i].px_flen = fields[i].Length;
        defs[i].px_fdc = 0;
    }
    if (PX_create_fp(doc, defs, int(fields.size()), file, keyCount > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB) <
        0)
        px.FailWrite(whole);
    px.SetOpen();
    // A keyed table keeps its records in key order: the caller sorted them.
    if (keyCount > 0 && PX_set_value(doc, "numprimkeys", float(keyCount)) < 0)
        px.FailWrite(whole);
    PX_set_value(doc, "codepage", float(codePage));
    if (!password.isEmpty())
        PX_set_parameter(doc, "password", password.constData());
    for (const QByteArray& rec : records) {
        QByteArray data = rec;
        if (PX_put_record(doc, data.data()) < 0)
            px.FailWrite(whole);
    }
    px.Close();
}

// Writes the table into the file written whole; raises its fault.
void WriteTableInto(TWholeFile& whole, const QString& path, const std::vector<TPxField>& fields,
                    const std::vector<QByteArray>& records, const QByteArray& password, int codePage, int keyCount = 0)
{
    const int fd = OpenPlainFile(QFile::encodeName(whole.LibraryPath()), O_RDWR | O_TRUNC);
    FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "w+b");
    if (!file) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        whole.Fail(error);
    }
    try {
        WriteTable(whole, file, fields, records, password, codePage, keyCount);
    } catch (...) {
        std::fclose(file);
        throw;
    }
    // The library does not look at what its writes return.
    errno = 0;
    const bool failed = std::fflush(file) != 0 || std::ferror(file);
    const int error = errno;
    if (std::fclose(file) != 0 || failed)
        whole.Fail(error ? error : LikelyWriteError(QFileInfo(path).absolutePath()));
}

// Writes the table whole: a failure leaves the target as it was. Put in
// place as a set of one, as a table with its companions is: a table that is
// a link is replaced, the file it names left as it was.
void ReplaceTable(const QString& path, const std::vector<TPxField>& fields, const std::vector<QByteArray>& records,
                  const QString& password, int codePage, int keyCount = 0)
{
    const QByteArray secret = password.isEmpty() ? QByteArray() : PasswordBytes(password, codePage, path);
    CheckReplaceTarget(path);
    FinishParadoxTableFiles(path);
    TTableFileSet set(path, ParadoxCompanions);
    try {
        const std::unique_ptr<TWholeFile> table = set.Open(path);
        WriteTableInto(*table, path, fields, records, secret, codePage, keyCount);
        set.CommitFile(*table);
    } catch (const EFileWrite& e) {
        ReplaceFailed(path, e);
    }
    set.Commit();
}

} // namespace

void FinishParadoxTableFiles(const QString& path)
{
    FinishTableFileSet(path, ParadoxCompanions);
}

TParadoxTable::TParadoxTable(const QString& path)
{
    TPxDoc px;
    pxdoc_t* doc = px.Doc();
    OpenChecked(px, path);
    const pxhead_t* head = doc->px_head;
    CodePage = head->px_doscodepage;
    Encrypted = head->px_encryption != 0;
    const int n = PX_get_num_fields(doc);
    pxfield_t* fields = PX_get_fields(doc);
    for (int i = 0; i < n; ++i)
        FieldNames << DecodeText(QByteArray(fields[i].px_fname), CodePage);

    // Memo contents are read from the ".MB" file beside the table, whole
    // into memory within the file's size and the memory left: a reference
    // is checked against the file before it is followed. A table whose
    // memos all fit in its records needs no such file.
    bool memos = false;
    for (int i = 0; i < n; ++i)
        memos = memos || (IsMemoType(fields[i].px_ftype) && fields[i].px_flen >= 10);
    const QString blobPath = BlobFilePath(path);
    QByteArray blobFile;
    if (memos) {
        try {
            blobFile = ReadPlainFileBytes(blobPath, BlobFileReach);
        } catch (const EFileRead& e) {
            if (e.Error() != ENOENT && e.Error() != ENOTDIR)
                throw Exception(blobPath + QStringLiteral(": ") + e.Cause());
        }
    }

    QByteArray buffer(PX_get_recordsize(doc), '\0');
    const int records = PX_get_num_records(doc);
    for (int r = 0; r < records; ++r) {
        if (!PX_get_record(doc, r, buffer.data()))
            px.Fail(path);
        QStringList row;
        int offset = 0;
        for (int i = 0; i < n; ++i) {
            const int len = fields[i].px_flen;
            if (len < 0 || offset + len > buffer.size())
                Damaged(path);
            if (IsMemoType(fields[i].px_ftype) && len >= 10) {
                char* data = buffer.data() + offset;
                const int leader = len - 10;
                const quint32 size = Le32(data + leader + 4);
                const quint32 at = Le32(data + leader) & 0xFFFFFF00u;
                QByteArray raw;
                if (size > 0 && size <= quint32(leader)) {
                    raw = QByteArray(data, int(size));
                } else if (size > 0) {
                    raw = ReadBlob(blobFile, at, Le32(data + leader) & 0xFF, size);
                    if (raw.isNull())
                        Damaged(blobPath);
                }
                row << DecodeText(raw, CodePage);
            } else if (fields[i].px_ftype == pxfAlpha) {
                QByteArray raw(buffer.constData() + offset, len);
                const qsizetype nul = raw.indexOf('\0');
                if (nul >= 0)
                    raw.truncate(nul);
                row << DecodeText(raw, CodePage).trimmed();
            } else {
                row << QString();
            }
            offset += len;
        }
        Rows.push_back(row);
    }
}

int TParadoxTable::FieldIndex(const QString& name) const
{
    for (int i = 0; i < FieldNames.size(); ++i)
        if (FieldNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TParadoxTable::Value(const QStringList& row, const QString& field) const
{
    const int i = FieldIndex(field);
    return i >= 0 && i < row.size() ? row.at(i) : QString();
}

void CreateParadoxTable(const QString& path, const QStringList& names, const QList<int>& widths,
                        const std::vector<QStringList>& rows, const QString& password, int codePage)
{
    std::vector<TPxField> fields;
    int size = 0;
    for (int i = 0; i < names.size(); ++i) {
        fields.push_back({EncodeText(names.at(i), codePage, path, names.at(i), 0), char(pxfAlpha), widths.value(i, 255)});
        size += fields.back().Length;
    }
    std::vector<QByteArray> records;
    int record = 0;
    for (const QStringList& row : rows) {
        ++record;
        QByteArray rec(size, '\0');
        int offset = 0;
        for (int i = 0; i < names.size(); ++i) {
            const QByteArray text =
                EncodeText(row.value(i), codePage, path, names.at(i), record, fields[size_t(i)].Length);
            std::memcpy(rec.data() + offset, text.constData(), size_t(text.size()));
            offset += fields[size_t(i)].Length;
        }
        records.push_back(rec);
    }
    ReplaceTable(path, fields, records, password, codePage);
}

namespace {

// A whole table as pxlib gives it: fields and raw records, each record
// with `spare` zero bytes more.
struct TRawTable {
    std::vector<TPxField> Fields;
    std::vector<QByteArray> Records;
    int CodePage = 1251;
    bool Encrypted = false;
    int RecordCount = 0;
};

TRawTable ReadRawTable(const QString& path, int spare, bool withRecords)
{
    TRawTable raw;
    TPxDoc px;
    pxdoc_t* doc = px.Doc();
    OpenChecked(px, path);
    raw.CodePage = doc->px_head->px_doscodepage;
    raw.Encrypted = doc->px_head->px_encryption != 0;
    const int n = PX_get_num_fields(doc);
    pxfield_t* defs = PX_get_fields(doc);
    for (int i = 0; i < n; ++i)
        raw.Fields.push_back({QByteArray(defs[i].px_fname), defs[i].px_ftype, defs[i].px_flen});
    const int size = PX_get_recordsize(doc);
    for (int r = 0, count = withRecords ? PX_get_num_records(doc) : 0; r < count; ++r) {
        QByteArray rec(size + spare, '\0');
        if (!PX_get_record(doc, r, rec.data()))
            px.Fail(path);
        raw.Records.push_back(rec);
    }
    raw.RecordCount = PX_get_num_records(doc);
    return raw;
}

void ReplaceRawTable(const QString& path, const TRawTable& raw, int keyCount = 0)
{
    ReplaceTable(path, raw.Fields, raw.Records, raw.Encrypted ? g_passwords.value(0, QString()) : QString(),
                 raw.CodePage, keyCount);
}

// The ".PX" file beside a table, as it is spelled on disk when there is one.
QString PrimaryIndexPath(const QString& path)
{
    const QFileInfo info(path);
    return FindFileAnyCase(info.path() + u'/' + info.completeBaseName() + QStringLiteral(".PX"));
}

}  // namespace

void AddParadoxAlphaField(const QString& path, const QString& name, int width)
{
    CheckReplaceTarget(path);
    TRawTable raw = ReadRawTable(path, width, true);
    raw.Fields.push_back({EncodeText(name, raw.CodePage, path, name, 0), char(pxfAlpha), width});
    ReplaceRawTable(path, raw);
}

std::vector<TParadoxFieldDef> ReadParadoxFields(const QString& path, int* codePage, int* recordCount)
{
    const TRawTable raw = ReadRawTable(path, 0, false);
    std::vector<TParadoxFieldDef> fields;
    for (const TPxField& f : raw.Fields)
        fields.push_back({DecodeText(f.Name, raw.CodePage), quint8(f.Type), f.Length});
    if (codePage)
        *codePage = raw.CodePage;
    if (recordCount)
        *recordCount = raw.RecordCount;
    return fields;
}

void CreateParadoxTable(const QString& path, const std::vector<TParadoxFieldDef>& fields, int codePage)
{
    WriteParadoxTable(path, fields, {}, codePage);
}

namespace {

// The bytes of one value of a memo or binary field.
QByteArray BlobBytes(const QVariant& value, int codePage, const QString& path, const QString& field, int record)
{
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    return EncodeText(value.toString(), codePage, path, field, record);
}

// Refuses a value the field cannot hold, before anything is written.
[[noreturn]] void Refuse(const QString& path, const QString& field, const QString& why)
{
    throw Exception(QStringLiteral("Таблица ") + path + QStringLiteral(", поле ") + field + QStringLiteral(": ") +
                    why);
}

constexpr int BlobUnit = 4096;  // the ".MB" file's unit: its header, then blobs in whole units

// The blob file of the table written into `table`: the header unit by the
// library, then the blobs.
void WriteBlobFile(TWholeFile& table, TWholeFile& blob, const QString& path, const QString& blobPath,
                   const std::vector<QByteArray>& units)
{
    {
        // The blob object belongs to the table's document, whose end
        // closes the file.
        TPxDoc px;
        if (PX_open_file(px.Doc(), QFile::encodeName(table.LibraryPath()).constData()) < 0)
            px.Fail(path);
        px.SetOpen();
        pxblob_t* handle = PX_new_blob(px.Doc());
        if (!handle || PX_create_blob_file(handle, QFile::encodeName(blob.LibraryPath()).constData()) < 0)
            px.FailWrite(blob);
    }
    // The library does not say why its header was not written.
    QIODevice& file = blob.Device();
    if (file.size() != BlobUnit || !file.seek(BlobUnit)) {
        const int error = LikelyWriteError(QFileInfo(blobPath).absolutePath());
        blob.Fail(error ? error : EIO);
    }
    for (const QByteArray& unit : units)
        blob.Write(unit);
}

// A table and its blob file are put in place as one set: a kill leaves the
// old pair or the new one.
void ReplaceTableAndBlobs(const QString& path, const QString& blobPath, const std::vector<TPxField>& fields,
                          const std::vector<QByteArray>& records, int codePage, const std::vector<QByteArray>& units)
{
    FinishParadoxTableFiles(path);
    TTableFileSet set(path, ParadoxCompanions);
    QString writing = path;
    try {
        // Both are written before either is named: a kill while writing
        // leaves nothing.
        const std::unique_ptr<TWholeFile> table = set.Open(path);
        WriteTableInto(*table, path, fields, records, QByteArray(), codePage);
        writing = blobPath;
        const std::unique_ptr<TWholeFile> blob = set.Open(blobPath);
        WriteBlobFile(*table, *blob, path, blobPath, units);
        set.CommitFile(*blob);
        writing = path;
        set.CommitFile(*table);
    } catch (const EFileWrite& e) {
        if (writing == path)
            ReplaceFailed(path, e);
        throw Exception(SetFailedText(path, blobPath, e.Cause()));
    }
    set.Commit();
}

}  // namespace

void WriteParadoxTable(const QString& path, const std::vector<TParadoxFieldDef>& fields,
                       const std::vector<QList<QVariant>>& rows, int codePage)
{
    constexpr int Block = BlobUnit;
    constexpr int BlobHead = 9;  // a single blob's head: type 2, units, length, modification number
    std::vector<TPxField> defs;
    int recordSize = 0;
    bool blobs = false;
    for (const TParadoxFieldDef& f : fields) {
        if (IsBlobType(f.Type) && (f.Length < 10 || f.Length > 250))
            Refuse(path, f.Name, QStringLiteral("длина поля MEMO или BLOB должна быть от 10 до 250 байт"));
        defs.push_back({EncodeText(f.Name, codePage, path, f.Name, 0), char(f.Type), f.Length});
        recordSize += f.Length;
        blobs = blobs || IsBlobType(f.Type);
    }
    // Records and the blobs after the file's header unit, each blob in
    // units of its own: every length is checked here, before any writing.
    std::vector<QByteArray> records;
    std::vector<QByteArray> blobData;
    qint64 blobEnd = Block;
    int record = 0;
    for (const QList<QVariant>& row : rows) {
        ++record;
        QByteArray rec(recordSize, '\0');
        int offset = 0;
        for (size_t i = 0; i < fields.size(); ++i) {
            const TParadoxFieldDef& f = fields[i];
            const QVariant value = i < size_t(row.size()) ? row.at(qsizetype(i)) : QVariant();
            char* data = rec.data() + offset;
            offset += f.Length;
            if (!value.isValid() || value.isNull())
                continue;
            if (f.Type == pxfAlpha) {
                const QByteArray text = EncodeText(value.toString(), codePage, path, f.Name, record);
                if (text.size() > f.Length)
                    Refuse(path, f.Name, QStringLiteral("текст длиннее %1 символов").arg(f.Length));
                std::memcpy(data, text.constData(), size_t(text.size()));
            } else if (f.Type == pxfLong || f.Type == pxfAutoInc || f.Type == pxfShort) {
                bool ok = false;
                const qint64 v = value.toLongLong(&ok);
                const bool isShort = f.Type == pxfShort;
                if (!ok || v < (isShort ? -32767 : -2147483647LL) || v > (isShort ? 32767 : 2147483647LL))
                    Refuse(path, f.Name, QStringLiteral("значение ") + value.toString() +
                                             QStringLiteral(" не помещается в поле"));
                // Big-endian with the sign bit flipped, so that the bytes sort as the numbers.
                const int bytes = isShort ? 2 : 4;
                const quint32 stored = quint32(qint32(v)) ^ (isShort ? 0x8000u : 0x80000000u);
                for (int b = 0; b < bytes; ++b)
                    data[b] = char((stored >> (8 * (bytes - 1 - b))) & 0xFF);
            } else if (IsMemoType(f.Type) || f.Type == pxfBLOb) {
                const QByteArray bytes = BlobBytes(value, codePage, path, f.Name, record);
                if (bytes.isEmpty())
                    continue;
                const int leader = f.Length - 10;
                if (bytes.size() > MaxParadoxBlobBytes)
                    Refuse(path, f.Name,
                           QStringLiteral("содержимое длиной %1 байт не помещается в файл MEMO (.MB): не более %2 байт")
                               .arg(bytes.size())
                               .arg(MaxParadoxBlobBytes));
                std::memcpy(data, bytes.constData(), size_t(std::min<qsizetype>(leader, bytes.size())));
                PutLe32(data + leader + 4, quint32(bytes.size()));
                if (bytes.size() <= leader)
                    continue;  // the record holds it all
                const qint64 units = (BlobHead + bytes.size() + Block - 1) / Block;
                // References keep the blob's place in 32 bits, the lowest byte its index.
                if (blobEnd + units * Block > qint64(0xFFFFFF00u))
                    Refuse(path, f.Name, QStringLiteral("файл MEMO (.MB) таблицы превысил бы 4 Гбайт"));
                PutLe32(data + leader, quint32(blobEnd) | 0xFFu);
                PutLe16(data + leader + 8, 1);
                QByteArray unit(BlobHead, '\0');
                unit[0] = char(2);
                PutLe16(unit.data() + 1, quint32(units));
                PutLe32(unit.data() + 3, quint32(bytes.size()));
                PutLe16(unit.data() + 7, 1);
                unit += bytes;
                unit.resize(units * Block, '\0');
                blobData.push_back(std::move(unit));
                blobEnd += units * Block;
            } else {
                Refuse(path, f.Name, QStringLiteral("значения полей этого типа не записываются"));
            }
        }
        records.push_back(rec);
    }

    if (!blobs) {
        ReplaceTable(path, defs, records, QString(), codePage);
        return;
    }
    const QString blobPath = BlobFilePath(path);
    CheckReplaceTarget(path);
    CheckReplaceTarget(blobPath);
    ReplaceTableAndBlobs(path, blobPath, defs, records, codePage, blobData);
}

void RetypeParadoxFields(const QString& path, const std::vector<TParadoxFieldDef>& fields)
{
    CheckReplaceTarget(path);
    TRawTable raw = ReadRawTable(path, 0, true);
    if (fields.size() != raw.Fields.size())
        throw Exception(path + QStringLiteral(": число полей таблицы изменилось"));
    for (size_t i = 0; i < fields.size(); ++i) {
        // Records are kept byte for byte: only a type of the same length fits.
        if (fields[i].Length != raw.Fields[i].Length)
            throw Exception(path + QStringLiteral(": длина поля ") + fields[i].Name + QStringLiteral(" изменилась"));
        raw.Fields[i].Type = char(fields[i].Type);
    }
    ReplaceRawTable(path, raw);
}

void EmptyParadoxTable(const QString& path)
{
    CheckReplaceTarget(path);
    TRawTable raw = ReadRawTable(path, 0, false);
    raw.Records.clear();
    ReplaceRawTable(path, raw);
}

void WriteParadoxPrimaryIndex(const QString& path, int keyCount)
{
    const QString indexPath = PrimaryIndexPath(path);
    CheckReplaceTarget(path);
    CheckReplaceTarget(indexPath);
    TRawTable raw = ReadRawTable(path, 0, true);
    if (keyCount < 1 || keyCount > int(raw.Fields.size()))
        throw Exception(path + QStringLiteral(": неверное число полей первичного ключа"));
    int keyLength = 0;
    for (int i = 0; i < keyCount; ++i)
        keyLength += raw.Fields[size_t(i)].Length;
    // The stored form of every field type compares byte by byte in key order.
    auto less = [keyLength](const QByteArray& a, const QByteArray& b) {
        return std::memcmp(a.constData(), b.constData(), size_t(keyLength)) < 0;
    };
    std::stable_sort(raw.Records.begin(), raw.Records.end(), less);
    for (size_t i = 1; i < raw.Records.size(); ++i)
        if (!less(raw.Records[i - 1], raw.Records[i]))
            throw Exception(path + QStringLiteral(": значения первичного ключа повторяются"));
    const QString password = raw.Encrypted ? g_passwords.value(0, QString()) : QString();
    const QByteArray secret = password.isEmpty() ? QByteArray() : PasswordBytes(password, raw.CodePage, path);

    // The sorted table and its index are written whole, the index from the
    // new table, and put in place as one set: a kill leaves the old pair or
    // the new one.
    TTableFileSet set(path, ParadoxCompanions);
    std::unique_ptr<TWholeFile> table;
    try {
        table = set.Open(path);
        WriteTableInto(*table, path, raw.Fields, raw.Records, secret, raw.CodePage, keyCount);
    } catch (const EFileWrite& e) {
        ReplaceFailed(path, e);
    }
    try {
        TPxDoc written;
        if (PX_open_file(written.Doc(), QFile::encodeName(table->LibraryPath()).constData()) < 0)
            written.Fail(path);
        written.SetOpen();
        TPxDoc index;
        pxdoc_t* doc = index.Doc();
        auto* defs = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * size_t(keyCount), "fields"));
        for (int i = 0; i < keyCount; ++i) {
            const TPxField& f = raw.Fields[size_t(i)];
            defs[i].px_fname = static_cast<char*>(doc->malloc(doc, size_t(f.Name.size() + 1), "name"));
            std::memcpy(defs[i].px_fname, f.Name.constData(), size_t(f.Name.size() + 1));
            defs[i].px_ftype = f.Type;
            defs[i].px_flen = f.Length;
            defs[i].px_fdc = 0;
        }
        const std::unique_ptr<TWholeFile> whole = set.Open(indexPath);
        if (PX_create_file(doc, defs, keyCount, QFile::encodeName(whole->LibraryPath()).constData(),
                           pxfFileTypPrimIndex) < 0)
            index.FailWrite(*whole);
        index.SetOpen();
        if (PX_write_primary_index(written.Doc(), doc) < 0)
            index.FailWrite(*whole);
        index.Close();
        set.CommitFile(*whole);
    } catch (const EFileWrite& e) {
        throw Exception(SetFailedText(path, indexPath, e.Cause()));
    }
    try {
        set.CommitFile(*table);
    } catch (const EFileWrite& e) {
        ReplaceFailed(path, e);
    }
    set.Commit();
}

void DropParadoxPrimaryIndex(const QString& path)
{
    CheckReplaceTarget(path);
    TRawTable raw = ReadRawTable(path, 0, true);
    ReplaceRawTable(path, raw);
    RemoveFileNamed(PrimaryIndexPath(path));
}

bool MaxParadoxInteger(const QString& path, const QString& field, qint64& value)
{
    TPxDoc px;
    pxdoc_t* doc = px.Doc();
    OpenChecked(px, path);
    const int codePage = doc->px_head->px_doscodepage;
    const int n = PX_get_num_fields(doc);
    pxfield_t* defs = PX_get_fields(doc);
    int offset = 0;
    int index = -1;
    for (int i = 0; i < n && index < 0; ++i) {
        if (DecodeText(QByteArray(defs[i].px_fname), codePage).compare(field, Qt::CaseInsensitive) == 0)
            index = i;
        else
            offset += defs[i].px_flen;
    }
    if (index < 0)
        throw Exception(path + QStringLiteral(": нет поля ") + field);
    const pxfield_t& def = defs[index];
    QByteArray buffer(PX_get_recordsize(doc), '\0');
    bool found = false;
    for (int r = 0, count = PX_get_num_records(doc); r < count; ++r) {
        if (!PX_get_record(doc, r, buffer.data()))
            px.Fail(path);
        char* data = buffer.data() + offset;
        long longValue = 0;
        short shortValue = 0;
        int got = 0;
        qint64 v = 0;
        if (def.px_ftype == pxfShort) {
            got = PX_get_data_short(doc, data, def.px_flen, &shortValue);
            v = shortValue;
        } else if (def.px_ftype == pxfLong || def.px_ftype == pxfAutoInc) {
            got = PX_get_data_long(doc, data, def.px_flen, &longValue);
            v = longValue;
        } else {
            throw Exception(path + QStringLiteral(": поле ") + field + QStringLiteral(" не целое"));
        }
        if (got > 0 && (!found || v > value)) {
            value = v;
            found = true;
        }
    }
    return found;
}

TParadoxPasswordScope::TParadoxPasswordScope(QString password) : m_password(std::move(password))
{
    g_passwords << m_password;
}

TParadoxPasswordScope::~TParadoxPasswordScope()
{
    g_passwords.removeOne(m_password);
}

QStringList ParadoxSessionPasswords()
{
    return g_passwords;
}
