#include "platform/Zip.h"

#include <algorithm>

TZipBuffer::TZipBuffer(QByteArray bytes, int flags) : m_bytes(std::move(bytes)), m_size(m_bytes.size())
{
    m_source.reset(zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, m_error.Get()));
    if (!m_source)
        return;
    if (zip_t* archive = zip_open_from_source(m_source.get(), flags, m_error.Get())) {
        // The archive took the reference it was given; ours stays here.
        zip_source_keep(m_source.get());
        m_archive.reset(archive);
    }
}

// The archive goes first: it lets go of its reference to the source.
TZipBuffer::~TZipBuffer() = default;

bool TZipBuffer::Close()
{
    if (!m_archive)
        return false;
    if (zip_close(m_archive.get()) != 0) {
        zip_error_t* error = zip_get_error(m_archive.get());
        zip_error_set(m_error.Get(), zip_error_code_zip(error), zip_error_code_system(error));
        return false;
    }
    m_archive.release();
    return true;
}

bool TZipBuffer::Written(QByteArray& bytes)
{
    bytes.clear();
    if (m_archive || !m_source || zip_source_open(m_source.get()) != 0)
        return false;
    char buffer[65536];
    zip_int64_t n = 0;
    while ((n = zip_source_read(m_source.get(), buffer, sizeof buffer)) > 0)
        bytes.append(buffer, qsizetype(n));
    zip_source_close(m_source.get());
    return n == 0;
}

qint64 ZipPartLimit(qint64 archiveSize, qint64 packedSize)
{
    constexpr qint64 MaxInflation = 1032;
    return MaxInflation * std::clamp<qint64>(packedSize, 0, std::max<qint64>(archiveSize, 0));
}

TZipPart ReadZipPart(zip_t* archive, zip_uint64_t index, qint64 archiveSize)
{
    TZipPart part;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0) {
        part.Error = zip_error_code_zip(zip_get_error(archive));
        return part;
    }
    const qint64 packed = (stat.valid & ZIP_STAT_COMP_SIZE) && stat.comp_size < zip_uint64_t(archiveSize)
                              ? qint64(stat.comp_size)
                              : archiveSize;
    const qint64 limit = ZipPartLimit(archiveSize, packed);
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(limit)) {
        part.Result = TZipPart::TooLarge;
        return part;
    }
    const TZipFilePtr file(zip_fopen_index(archive, index, 0));
    if (!file) {
        part.Error = zip_error_code_zip(zip_get_error(archive));
        return part;
    }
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
        if (part.Bytes.size() + n > limit) {
            part.Result = TZipPart::TooLarge;
            part.Bytes.clear();
            return part;
        }
        part.Bytes.append(buffer, qsizetype(n));
    }
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size != zip_uint64_t(part.Bytes.size())) {
        part.Error = ZIP_ER_INCONS;
        part.Bytes.clear();
        return part;
    }
    part.Result = TZipPart::Whole;
    return part;
}
