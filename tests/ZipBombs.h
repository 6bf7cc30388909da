#pragma once
// Archives that would take far more memory than their files suggest, made in
// a moment: a part of a gigabyte of zeros deflated into about a megabyte, a
// stored part of a gigabyte written as a hole of a sparse file, two entries
// of one name. Entries are taken from an archive as it holds them and
// written back as a zip writer writes them (no data descriptors, no zip64).
#include <QByteArray>
#include <QFile>
#include <QString>

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

// An entry as the archive holds it.
struct TRawPart {
    QByteArray Name;
    QByteArray Packed;   // its bytes, packed by its method
    quint16 Method = 0;  // ZIP_CM_STORE or ZIP_CM_DEFLATE
    quint32 Crc = 0;
    quint64 Size = 0;    // unpacked
    quint64 Hole = 0;    // stored zero bytes after Packed, written as a hole
};

// The CRC-32 of that many zero bytes.
inline quint32 ZeroCrc(quint64 size)
{
    static const QByteArray megabyte(1 << 20, '\0');
    const auto bytes = reinterpret_cast<const Bytef*>(megabyte.constData());
    const uLong whole = crc32(0, bytes, uInt(megabyte.size()));
    uLong crc = crc32(0, nullptr, 0);
    for (; size >= quint64(megabyte.size()); size -= quint64(megabyte.size()))
        crc = crc32_combine(crc, whole, megabyte.size());
    return quint32(crc32(crc, bytes, uInt(size)));
}

// A part of that many zero bytes deflated: each 16 MB chunk, the state
// reset after it, packs into the same few kilobytes, so the chunk is packed
// once and repeated.
inline TRawPart DeflatedZeros(const QByteArray& name, quint64 size)
{
    constexpr qsizetype Chunk = 16 << 20;
    static const QByteArray zeros(Chunk, '\0');
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    const auto pack = [&z](qsizetype length, int flush) {
        QByteArray out(qsizetype(deflateBound(&z, uLong(length))) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        z.avail_in = uInt(length);
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, flush);
        out.resize(out.size() - qsizetype(z.avail_out));
        return out;
    };
    TRawPart part{name, {}, ZIP_CM_DEFLATE, ZeroCrc(size), size, 0};
    part.Packed = pack(Chunk, Z_FULL_FLUSH).repeated(qsizetype(size / Chunk));
    part.Packed += pack(qsizetype(size % Chunk), Z_FINISH);
    deflateEnd(&z);
    return part;
}

// A stored part of that many zero bytes, written as a hole.
inline TRawPart StoredZeros(const QByteArray& name, quint64 size)
{
    return {name, {}, ZIP_CM_STORE, ZeroCrc(size), size, size};
}

// The entries of an archive in its order; with unpack, each stored as
// what it unpacks to.
inline std::vector<TRawPart> RawParts(const QByteArray& zip, bool unpack = false)
{
    const auto u16 = [&](qsizetype at) { return quint32(uchar(zip[at])) | quint32(uchar(zip[at + 1])) << 8; };
    const auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
    std::vector<TRawPart> parts;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    for (qsizetype at = 0; (at = zip.indexOf(QByteArrayLiteral("PK\x01\x02"), at)) >= 0; at += 46) {
        TRawPart part;
        part.Method = quint16(u16(at + 10));
        part.Crc = u32(at + 16);
        part.Size = u32(at + 24);
        part.Name = zip.mid(at + 46, u16(at + 28));
        const qsizetype local = u32(at + 42);
        part.Packed = zip.mid(local + 30 + u16(local + 26) + u16(local + 28), u32(at + 20));
        if (unpack && part.Method != ZIP_CM_STORE) {
            zip_file_t* file = zip_fopen(archive, part.Name.constData(), 0);
            QByteArray bytes(qsizetype(part.Size), '\0');
            zip_fread(file, bytes.data(), part.Size);
            zip_fclose(file);
            part.Packed = bytes;
            part.Method = ZIP_CM_STORE;
        }
        parts.push_back(part);
    }
    zip_discard(archive);
    zip_error_fini(&error);
    return parts;
}

// The parts written as an archive file; false when it cannot be written.
inline bool WriteRawZip(const QString& path, const std::vector<TRawPart>& parts)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const auto le = [](QByteArray& out, quint64 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += char(value >> (8 * i));
    };
    // The fields both headers share, from the version needed on.
    const auto common = [&le](const TRawPart& p) {
        QByteArray h;
        le(h, 20, 2);
        le(h, 0x0800, 2);  // names in UTF-8
        le(h, p.Method, 2);
        le(h, 0, 4);       // time and date
        le(h, p.Crc, 4);
        le(h, quint64(p.Packed.size()) + p.Hole, 4);
        le(h, p.Size, 4);
        le(h, quint64(p.Name.size()), 2);
        le(h, 0, 2);
        return h;
    };
    QByteArray directory;
    qint64 at = 0;
    bool ok = true;
    for (const TRawPart& p : parts) {
        QByteArray local("PK\x03\x04", 4);
        local += common(p) + p.Name + p.Packed;
        QByteArray central("PK\x01\x02", 4);
        le(central, 20, 2);
        central += common(p);
        le(central, 0, 6);  // comment length, disk, internal attributes
        le(central, 0, 4);  // external attributes
        le(central, quint64(at), 4);
        directory += central + p.Name;
        ok = ok && file.seek(at) && file.write(local) == local.size();
        at += local.size() + qint64(p.Hole);
    }
    QByteArray end("PK\x05\x06", 4);
    le(end, 0, 4);
    le(end, parts.size(), 2);
    le(end, parts.size(), 2);
    le(end, quint64(directory.size()), 4);
    le(end, quint64(at), 4);
    le(end, 0, 2);
    directory += end;
    ok = ok && file.seek(at) && file.write(directory) == directory.size();
    return ok && file.flush();
}

// The parts with one of them put in place of the part of its name.
inline std::vector<TRawPart> Replaced(std::vector<TRawPart> parts, const TRawPart& part)
{
    for (TRawPart& p : parts)
        if (p.Name == part.Name)
            p = part;
    return parts;
}
