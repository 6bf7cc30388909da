/*
 * Opens a zip archive over bytes in memory and hands back the bytes of the changed archive, and
 * reads single parts within size limits. The library reaches the memory through one callback,
 * TSource::Call, which reads from In and collects the new archive in Out. The order is the
 * constructor, work on Archive(), Close, then Written. The part functions take an open zip_t and
 * judge a size by two limits: what the archive could hold and what memory allows.
 */
#include "platform/Zip.h"

#include "platform/WholeFile.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

QString ZipErrorText(zip_error_t* error)
{
    const int system = zip_error_code_system(error);
    // The system code is an errno only for errors of type ZIP_ET_SYS; for zlib's errors the same
    // field holds zlib's own code, so the type is checked first.
    if (zip_error_system_type(error) == ZIP_ET_SYS && system != 0)
        return FileWriteFaultText(system);
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP: return QStringLiteral("Файл не является архивом документа.");
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_COMPRESSED_DATA: return QStringLiteral("Архив документа поврежден.");
    case ZIP_ER_MEMORY: return QStringLiteral("Недостаточно памяти.");
    case ZIP_ER_NOENT: return QStringLiteral("Файл не найден.");
    case ZIP_ER_OPEN:
    case ZIP_ER_TMPOPEN: return QStringLiteral("Не удалось открыть файл.");
    case ZIP_ER_READ:
    case ZIP_ER_EOF: return QStringLiteral("Ошибка чтения.");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("Способ сжатия или шифрования документа не поддерживается.");
    default: return QStringLiteral("Ошибка записи архива (код %1).").arg(zip_error_code_zip(error));
    }
}

// ---- the archive in memory

// The source the archive is opened over: it reads the kept bytes and writes
// the changed archive into an array of its own; nothing is freed by the
// library, and nothing it reads is ever written.
struct TZipBuffer::TSource {
    QByteArray In;
    QByteArray Out;
    qint64 ReadAt = 0;
    qint64 WriteAt = 0;
    bool Written = false;  // the changed archive is in Out
    TZipError Error;

    // Keeps the code where ZIP_SOURCE_ERROR will fetch it; the -1 is what makes the library ask.
    zip_int64_t Fail(int code)
    {
        zip_error_set(Error.Get(), code, 0);
        return -1;
    }

    // A position within that many bytes moved as the library asks.
    zip_int64_t Seek(qint64& at, qint64 size, void* data, zip_uint64_t length)
    {
        // The helper turns the library's offset and origin into an absolute position and refuses
        // one outside 0 to size. ReadAt and WriteAt thus stay within their arrays, and a refused
        // seek leaves them unmoved.
        const zip_int64_t to = zip_source_seek_compute_offset(zip_uint64_t(at), zip_uint64_t(size), data, length,
                                                              Error.Get());
        if (to < 0)
            return -1;
        at = to;
        return 0;
    }

    zip_int64_t Write(const void* data, zip_uint64_t length)
    {
        // Compared by subtraction, since WriteAt + length could overflow.
        if (length > zip_uint64_t(std::numeric_limits<qsizetype>::max() - WriteAt))
            return Fail(ZIP_ER_MEMORY);
        const qsizetype n = qsizetype(length);
        // A bound or a full machine is told as the library tells it; no
        // exception crosses the library.
        try {
            // After a seek back, a write may begin inside what is already there. With 100 bytes in
            // Out, WriteAt 90 and 30 to write, 10 are written over the old ones and 20 appended,
            // and WriteAt becomes 120.
            const qsizetype inside = std::min<qsizetype>(n, std::max<qsizetype>(Out.size() - WriteAt, 0));
            std::memcpy(Out.data() + WriteAt, data, size_t(inside));
            Out.append(static_cast<const char*>(data) + inside, n - inside);
        } catch (const std::bad_alloc&) {
            return Fail(ZIP_ER_MEMORY);
        }
        WriteAt += n;
        return n;
    }

    static zip_int64_t Call(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto& s = *static_cast<TSource*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            s.ReadAt = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // At the end of In this comes to 0, which the library takes as the end of the data.
            const qint64 n = qint64(std::min<zip_uint64_t>(length, zip_uint64_t(s.In.size() - s.ReadAt)));
            std::memcpy(data, s.In.constData() + s.ReadAt, size_t(n));
            s.ReadAt += n;
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, s.Error.Get());
            if (!stat)
                return -1;
            zip_stat_init(stat);
            stat->size = stat->comp_size = zip_uint64_t(s.In.size());
            stat->comp_method = ZIP_CM_STORE;
            stat->encryption_method = ZIP_EM_NONE;
            stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
            return sizeof(*stat);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(s.Error.Get(), data, length);
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SEEK:
            return s.Seek(s.ReadAt, s.In.size(), data, length);
        case ZIP_SOURCE_TELL:
            return s.ReadAt;
        case ZIP_SOURCE_BEGIN_WRITE:
            s.Out = QByteArray();
            s.WriteAt = 0;
            s.Written = false;
            // Mostly the same parts again: room for them at once.
            try {
                // A failure here does no harm: Write grows Out as the bytes come.
                s.Out.reserve(s.In.size());
            } catch (const std::bad_alloc&) {
            }
            return 0;
        case ZIP_SOURCE_WRITE:
            return s.Write(data, length);
        case ZIP_SOURCE_SEEK_WRITE:
            return s.Seek(s.WriteAt, s.Out.size(), data, length);
        case ZIP_SOURCE_TELL_WRITE:
            return s.WriteAt;
        case ZIP_SOURCE_COMMIT_WRITE:
            s.Written = true;
            return 0;
        case ZIP_SOURCE_ROLLBACK_WRITE:
            s.Out = QByteArray();
            return 0;
        case ZIP_SOURCE_REMOVE:
            // An archive left without entries.
            s.Out = QByteArray();
            // Marked as written though Out is empty, so that Written gives empty bytes and not the
            // old archive.
            s.Written = true;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // Never asked to clone: the whole archive is written anew.
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        default:
            return s.Fail(ZIP_ER_OPNOTSUPP);
        }
    }
};

TZipBuffer::TZipBuffer(QByteArray bytes, int flags) : m_state(std::make_unique<TSource>())
{
    m_state->In = std::move(bytes);
    // The source holds a bare pointer to m_state, so the state must outlive it.
    m_source.reset(zip_source_function_create(&TSource::Call, m_state.get(), m_error.Get()));
    if (!m_source)
        return;
    // When opening fails the library leaves the source to its caller: m_source still owns the one
    // reference, and Archive() stays null.
    if (zip_t* archive = zip_open_from_source(m_source.get(), flags, m_error.Get())) {
        // The archive took the reference it was given; ours stays here.
        zip_source_keep(m_source.get());
        m_archive.reset(archive);
    }
}

// The archive goes first: it lets go of its reference to the source.
TZipBuffer::~TZipBuffer() = default;

qint64 TZipBuffer::Size() const
{
    return m_state->In.size();
}

bool TZipBuffer::Close()
{
    if (!m_archive)
        return false;
    if (zip_close(m_archive.get()) != 0) {
        zip_error_t* error = zip_get_error(m_archive.get());
        // Copied because the archive's own error is freed with the archive, while Error() must
        // still answer afterwards.
        zip_error_set(m_error.Get(), zip_error_code_zip(error), zip_error_code_system(error));
        return false;
    }
    // A successful zip_close has already freed the archive; reset would run the deleter on it a
    // second time.
    m_archive.release();
    return true;
}

bool TZipBuffer::Written(QByteArray& bytes)
{
    bytes.clear();
    // An archive still open has no final bytes, whether Close was not called or failed.
    if (m_archive || !m_source)
        return false;
    // The changed bytes are moved out, so they can be taken once; the unchanged ones stay in In.
    bytes = m_state->Written ? std::move(m_state->Out) : m_state->In;
    return true;
}

// ---- bounds

qint64 ZipPartBound()
{
    constexpr qint64 Largest = qint64(512) << 20;
    // With 2 GB left the bound is 256 MB; from 4 GB on the 512 MB hold.
    return std::min(Largest, MemoryLeft() / 8);
}

qint64 ZipFileBound()
{
    return MemoryLeft() / 3;
}

qint64 Megabytes(qint64 bytes)
{
    // Rounds down: 1500000 bytes give 1.
    return bytes >> 20;
}

// ---- parts

qint64 ZipPartLimit(qint64 archiveSize, qint64 packedSize)
{
    constexpr qint64 MaxInflation = 1032;
    // A claimed packed size counts only up to the archive's own size. In an archive of 1000 bytes,
    // a part packed into 100 may reach 103200 bytes, and one claiming 5000 is taken as 1000 and
    // may reach 1032000.
    return MaxInflation * std::clamp<qint64>(packedSize, 0, std::max<qint64>(archiveSize, 0));
}

namespace {

// What a part of that many bytes passes first, if anything.
TZipPart::TResult Oversize(zip_uint64_t size, qint64 limit, qint64 bound)
{
    // The archive's limit is asked first, so a size past both is told as a damaged archive and not
    // as a lack of memory.
    if (size > zip_uint64_t(limit))
        return TZipPart::TooLarge;
    return size > zip_uint64_t(bound) ? TZipPart::OverBound : TZipPart::Whole;
}

// The part's packed size, as far as the archive can hold it.
qint64 PackedSize(const zip_stat_t& stat, qint64 archiveSize)
{
    // A packed size not given, or not below the archive's, is replaced by the archive's size, the
    // loosest limit.
    return (stat.valid & ZIP_STAT_COMP_SIZE) && stat.comp_size < zip_uint64_t(archiveSize) ? qint64(stat.comp_size)
                                                                                           : archiveSize;
}

}  // namespace

TZipPart ReadZipPart(zip_t* archive, zip_uint64_t index, qint64 archiveSize)
{
    TZipPart part;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0) {
        part.Error = zip_error_code_zip(zip_get_error(archive));
        return part;
    }
    const qint64 limit = ZipPartLimit(archiveSize, PackedSize(stat, archiveSize));
    const qint64 bound = part.Bound = ZipPartBound();
    const bool declared = stat.valid & ZIP_STAT_SIZE;
    // A part that declares too much is refused before anything is inflated.
    if (declared && Oversize(stat.size, limit, bound) != TZipPart::Whole) {
        part.Result = Oversize(stat.size, limit, bound);
        return part;
    }
    const TZipFilePtr file(zip_fopen_index(archive, index, 0));
    if (!file) {
        part.Error = zip_error_code_zip(zip_get_error(archive));
        return part;
    }
    // The declared size has passed both bounds by now, so it may be reserved.
    if (declared)
        part.Bytes.reserve(qsizetype(stat.size));
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            part.Error = zip_error_code_zip(zip_file_get_error(file.get()));
            part.Bytes.clear();
            return part;
        }
        if (n == 0)
            break;
        // The size with this chunk is judged before the chunk is appended, so Bytes does not grow
        // past a bound.
        const zip_uint64_t size = zip_uint64_t(part.Bytes.size() + n);
        // Inflating past its own claim: damaged, whatever it would come to.
        if (declared && size > stat.size) {
            part.Error = ZIP_ER_INCONS;
            part.Bytes = QByteArray();
            return part;
        }
        // This stops parts that declare no size; a declared size was held to the same bounds
        // above.
        if (Oversize(size, limit, bound) != TZipPart::Whole) {
            part.Result = Oversize(size, limit, bound);
            part.Bytes = QByteArray();
            return part;
        }
        part.Bytes.append(buffer, qsizetype(n));
    }
    // A part that ends short of its declared size is as damaged as one that runs past it.
    if (declared && stat.size != zip_uint64_t(part.Bytes.size())) {
        part.Error = ZIP_ER_INCONS;
        part.Bytes.clear();
        return part;
    }
    // Result starts as Damaged, so the failing returns above set only Error; Whole is set here,
    // after the last check.
    part.Result = TZipPart::Whole;
    return part;
}

QString RepeatedZipName(zip_t* archive)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, zip_uint64_t(i), 0);
        // A name is looked up to its first entry only.
        if (name && zip_name_locate(archive, name, 0) != i)
            return QString::fromUtf8(name);
    }
    return QString();
}

TZipOversize OversizeZipPart(zip_t* archive, qint64 archiveSize)
{
    TZipOversize found;
    found.Bound = ZipPartBound();
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // An entry without a readable size is passed over here; ReadZipPart judges it while
        // inflating.
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            continue;
        found.Result =
            Oversize(stat.size, ZipPartLimit(archiveSize, PackedSize(stat, archiveSize)), found.Bound);
        if (found.Result != TZipPart::Whole) {
            found.Part = QString::fromUtf8(stat.name);
            return found;
        }
    }
    return found;
}
