#pragma once
// libzip's handles, each with one owner that frees it on every path, and the
// parts of an archive read within a bound set by the archive's real size and
// by the memory the process may still be given: a directory entry may claim
// any size, so a part is inflated chunk by chunk, never allocated by its
// claim, and given up once it has inflated past what the archive could hold
// or past what memory allows.
#include "platform/MemoryLeft.h"

#include <QByteArray>
#include <QString>

#include <zip.h>

#include <memory>

struct TZipSourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct TZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct TZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using TZipSourcePtr = std::unique_ptr<zip_source_t, TZipSourceFree>;
using TZipPtr = std::unique_ptr<zip_t, TZipDiscard>;
using TZipFilePtr = std::unique_ptr<zip_file_t, TZipFileClose>;

// A zip_error_t that is finished with its owner.
class TZipError {
public:
    TZipError() { zip_error_init(&m_error); }
    explicit TZipError(int code) { zip_error_init_with_code(&m_error, code); }
    ~TZipError() { zip_error_fini(&m_error); }
    TZipError(const TZipError&) = delete;
    TZipError& operator=(const TZipError&) = delete;
    zip_error_t* Get() { return &m_error; }

private:
    zip_error_t m_error;
};

// The user's words for what the archive library reports: a fault of the
// system (no space, a size limit, no right) as every writer says it.
QString ZipErrorText(zip_error_t* error);

// An archive opened over bytes in memory, which it keeps. The library only
// reads them: Close writes the changed archive into a new array of this
// object's own, never back over the bytes (libzip's buffer source, written
// back, frees memory of its caller's).
class TZipBuffer {
public:
    // Archive() is null when the bytes are no archive; Error() tells why.
    TZipBuffer(QByteArray bytes, int flags);
    ~TZipBuffer();
    TZipBuffer(const TZipBuffer&) = delete;
    TZipBuffer& operator=(const TZipBuffer&) = delete;

    zip_t* Archive() const { return m_archive.get(); }
    zip_error_t* Error() { return m_error.Get(); }
    // The size of the bytes it was opened over.
    qint64 Size() const;
    // Writes the changed archive; on failure the archive stays open (the
    // owner discards it) and Error() tells why.
    bool Close();
    // The archive's bytes after Close (the bytes it was opened over when
    // nothing changed); false before.
    bool Written(QByteArray& bytes);

private:
    struct TSource;
    // Declared first: the library's source reads it until it is freed.
    std::unique_ptr<TSource> m_state;
    TZipError m_error;
    TZipSourcePtr m_source;
    TZipPtr m_archive;
};

// The most one part of an archive may take in memory: 512 MB, and never more
// than an eighth of MemoryLeft (a part is held several times over while it
// is read as text and changed).
qint64 ZipPartBound();

// The largest archive held whole in memory: a third of MemoryLeft (it is
// held with the archive written from it).
qint64 ZipFileBound();

// A part read out of an archive.
struct TZipPart {
    // TooLarge: past what an archive of its size can hold (a damaged one);
    // OverBound: past ZipPartBound.
    enum TResult { Whole, Damaged, TooLarge, OverBound };
    TResult Result = Damaged;
    // libzip's error code of a damaged part; ZIP_ER_OK otherwise.
    int Error = ZIP_ER_OK;
    // The ZipPartBound an OverBound part passed.
    qint64 Bound = 0;
    QByteArray Bytes;
};

// The most a part of an archive of that size may inflate to: deflate packs
// at most 1032 bytes into one, so an honest part never comes near it.
qint64 ZipPartLimit(qint64 archiveSize, qint64 packedSize);

// The part's bytes, inflated in chunks up to ZipPartLimit and ZipPartBound;
// its declared size is checked by libzip at its end, never used for an
// allocation beyond those bounds.
TZipPart ReadZipPart(zip_t* archive, zip_uint64_t index, qint64 archiveSize);

// The first name two entries of the archive hold (a reader takes the first,
// another program may take the other); empty when there is none.
QString RepeatedZipName(zip_t* archive);

// The first part whose declared size passes what an archive of its size can
// hold (TooLarge) or ZipPartBound (OverBound); Whole when none does.
struct TZipOversize {
    TZipPart::TResult Result = TZipPart::Whole;
    QString Part;
    qint64 Bound = 0;
};
TZipOversize OversizeZipPart(zip_t* archive, qint64 archiveSize);

// A bound in whole megabytes, as the messages give it.
qint64 Megabytes(qint64 bytes);
