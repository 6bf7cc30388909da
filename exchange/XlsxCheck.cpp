/*
 * Decides whether a zip archive of XML parts is whole by reading it back. The file is mapped, the
 * end record is searched for from the back, and the directory it points to is walked entry by
 * entry, each leading to a local header and the packed data behind it. PartSound inflates that
 * data in pieces, keeping only a sum, a length and the first and last bytes. The first failure
 * ends the walk, and every failure gives the same text.
 */
#include "exchange/XlsxCheck.h"

#include "platform/PlainFile.h"

#include <QByteArray>
#include <QFile>

#include <zlib.h>

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString Damaged = QStringLiteral("книга записана не полностью");

uint32_t U32(const uchar* p)
{
    // The casts come before the shifts: a byte of 128 or more shifted by 24 as a plain int would
    // not fit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t U16(const uchar* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// The name of the first element after the declaration.
QByteArray RootName(const QByteArray& head)
{
    qsizetype at = 0;
    while ((at = head.indexOf('<', at)) >= 0) {
        if (at + 1 < head.size() && head.at(at + 1) != '?' && head.at(at + 1) != '!') {
            qsizetype end = at + 1;
            while (end < head.size() && !strchr(" \t\r\n/>", head.at(end)))
                ++end;
            return head.mid(at + 1, end - at - 1);
        }
        ++at;
    }
    return QByteArray();
}

bool IsXmlPart(const QByteArray& name)
{
    return name.endsWith(".xml") || name.endsWith(".rels");
}

// Inflates one part; false when its data is not what the directory says or
// an XML part's root is not closed.
bool PartSound(const QByteArray& name, int method, const uchar* data, size_t size, uint32_t crc, uint32_t length)
{
    QByteArray head, tail;
    uLong sum = crc32(0, nullptr, 0);
    uint64_t total = 0;
    auto take = [&](const uchar* out, size_t n) {
        sum = crc32(sum, out, uInt(n));
        total += n;
        if (head.size() < 512)
            head.append(reinterpret_cast<const char*>(out), qsizetype(std::min<size_t>(n, 512 - size_t(head.size()))));
        // Keeps the last 256 bytes over all calls: pieces of 200 and 100 bytes make 300, and the
        // first 44 are dropped.
        tail.append(reinterpret_cast<const char*>(out) + (n > 256 ? n - 256 : 0), qsizetype(std::min<size_t>(n, 256)));
        if (tail.size() > 256)
            tail.remove(0, tail.size() - 256);
    };
    if (method == 0) {
        take(data, size);
    } else if (method == Z_DEFLATED) {
        z_stream z{};
        // Negative window bits mean raw deflate without zlib's header, the form zip entries hold.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return false;
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = uInt(size);
        uchar out[65536];
        int result = Z_OK;
        do {
            z.next_out = out;
            z.avail_out = sizeof out;
            result = inflate(&z, Z_NO_FLUSH);
            // Taken before the result is looked at, since the call that ends the stream can also
            // yield bytes.
            take(out, sizeof out - z.avail_out);
        } while (result == Z_OK);
        inflateEnd(&z);
        if (result != Z_STREAM_END)
            return false;
    } else {
        return false;
    }
    // The total is counted in 64 bits, so a part longer than 4 GiB cannot wrap round to the stated
    // length.
    if (sum != crc || total != length)
        return false;
    if (!IsXmlPart(name))
        return true;
    const QByteArray root = RootName(head);
    return !root.isEmpty() && tail.trimmed().endsWith("</" + root + '>');
}

}  // namespace

QString CheckXlsxArchive(const QString& path)
{
    QFile file;
    const int fd = OpenPlainFile(QFile::encodeName(path), O_RDONLY);
    if (fd < 0)
        return Damaged;
    // Once opened, the file owns the descriptor; after a failure it is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Damaged;
    }
    const qint64 size = file.size();
    const uchar* base = size >= 22 ? file.map(0, size) : nullptr;
    if (!base)
        return Damaged;
    // The end record, behind a comment of at most 64 KiB.
    const uchar* end = nullptr;
    for (qint64 at = size - 22; at >= 0 && at >= size - 22 - 65535; --at)
        if (U32(base + at) == 0x06054b50) {
            end = base + at;
            break;
        }
    if (!end)
        return Damaged;
    const int entries = U16(end + 10);
    const uint64_t dirSize = U32(end + 12), dirOffset = U32(end + 16);
    // The sum is made in 64 bits, so two large 32-bit fields cannot wrap past this bound.
    if (entries == 0 || dirOffset + dirSize > uint64_t(end - base))
        return Damaged;
    const uchar* entry = base + dirOffset;
    const uchar* dirEnd = entry + dirSize;
    for (int i = 0; i < entries; ++i) {
        if (entry + 46 > dirEnd || U32(entry) != 0x02014b50)
            return Damaged;
        const int method = U16(entry + 10);
        const uint32_t crc = U32(entry + 16), packed = U32(entry + 20), length = U32(entry + 24);
        const int nameLength = U16(entry + 28), extra = U16(entry + 30), comment = U16(entry + 32);
        const uint64_t local = U32(entry + 42);
        if (entry + 46 + nameLength > dirEnd)
            return Damaged;
        const QByteArray name(reinterpret_cast<const char*>(entry + 46), nameLength);
        if (local + 30 > dirOffset || U32(base + local) != 0x04034b50)
            return Damaged;
        // The local header has its own name and extra lengths, which may differ from the
        // directory's: with a 19-byte name and no extra field the data begins at local + 49.
        const uint64_t data = local + 30 + U16(base + local + 26) + U16(base + local + 28);
        if (data + packed > dirOffset || !PartSound(name, method, base + data, packed, crc, length))
            return Damaged;
        entry += 46 + nameLength + extra + comment;
    }
    return QString();
}
