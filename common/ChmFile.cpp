/*
 * Opens compiled help from bytes held in memory and answers reads by entry name. Parse walks the
 * directory into a hash of entries, then checks the compression tables; after that ReadSystem can
 * fetch the start page and title through the ordinary Read. Stored entries are cut straight out of
 * the file, while compressed ones are put together from frames that Frame decodes on demand and
 * keeps in a small cache. The topic lookups read the file's own tables through Read and follow
 * offsets from one to the next. Reads through a const object change the decoder and the cache, so
 * threads sharing one object need a lock.
 */
#include "common/ChmFile.h"

#include "common/Lzx.h"
#include "platform/PlainFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <cstring>
#include <deque>
#include <utility>
#include <vector>

namespace {

// Larger files are no help files; the whole file is read at once.
constexpr qint64 kLargestFile = qint64(512) * 1024 * 1024;
// No page or table of a help file is anywhere near this.
constexpr quint64 kLargestEntry = quint64(256) * 1024 * 1024;
// Help pages do not shrink a hundredfold: a compressed section that claims
// more is damaged, and nothing decoded is allowed to grow past it.
constexpr quint64 kLargestExpansion = 128;
// The floor for small files: below 8 KiB, 128 times the file size would allow less than this 1
// MiB.
constexpr quint64 kSmallestLimit = quint64(1) << 20;
constexpr int kLongestName = 512;
constexpr quint32 kItsfV2Length = 0x58;
constexpr quint32 kItsfV3Length = 0x60;
constexpr quint32 kItspLength = 0x54;
constexpr quint32 kListingHeader = 0x14;
constexpr quint32 kIndexHeader = 0x08;
constexpr quint64 kFrame = TLzxDecoder::FrameSize;
constexpr size_t kCachedFrames = 8;

const char* const kContentName = "::DataSpace/Storage/MSCompressed/Content";
const char* const kControlName = "::DataSpace/Storage/MSCompressed/ControlData";
const char* const kResetName =
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";

// Little-endian numbers at a position; zero outside the data.
quint64 Number(const QByteArray& data, quint64 at, int bytes)
{
    // Written as a subtraction because at + bytes could wrap round for a position taken from a
    // damaged file.
    if (at > quint64(data.size()) || quint64(bytes) > quint64(data.size()) - at)
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(data.constData() + at);
    quint64 value = 0;
    // Goes from the highest byte down, so the bytes 34 12 (hex) give 0x1234.
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}
quint16 Word(const QByteArray& data, quint64 at) { return quint16(Number(data, at, 2)); }
quint32 Dword(const QByteArray& data, quint64 at) { return quint32(Number(data, at, 4)); }
quint64 Qword(const QByteArray& data, quint64 at) { return Number(data, at, 8); }
// Number gives zero both for a real zero and for a place outside the data; callers that must tell
// them apart ask here first.
bool Holds(const QByteArray& data, quint64 at, quint64 length)
{
    return at <= quint64(data.size()) && length <= quint64(data.size()) - at;
}

// A zero-ended string of the file's tables.
QByteArray CString(const QByteArray& data, quint64 at)
{
    if (at >= quint64(data.size()))
        return QByteArray();
    // Without an ending zero the string runs to the end of the data (mid with -1).
    const qsizetype end = data.indexOf('\0', qsizetype(at));
    return data.mid(qsizetype(at), end < 0 ? -1 : end - qsizetype(at));
}

// Names are found whatever the case of their Latin letters.
QByteArray NameKey(QByteArray name)
{
    // Changes A..Z and leaves other bytes alone, so UTF-8 names stay whole. Entries are stored and
    // looked up under this key, and both sides must use it.
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return name;
}

// The directory's numbers: seven bits a byte, most significant first.
class TChunkReader {
public:
    TChunkReader(const uchar* p, const uchar* end) : m_p(p), m_end(end) {}
    bool AtEnd() const { return m_p >= m_end; }
    bool Number(quint64& value)
    {
        value = 0;
        // Nine bytes of seven bits make 63 bits, so the value cannot overflow; a tenth byte is
        // refused. The high bit says that more follows: 81 00 (hex) gives 1 * 128 + 0 = 128.
        for (int i = 0; i < 9; ++i) {
            if (m_p >= m_end)
                return false;
            const uchar b = *m_p++;
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool Name(QByteArray& name)
    {
        quint64 length = 0;
        // The length is compared with the bytes left before the pointer moves, so m_p cannot pass
        // m_end.
        if (!Number(length) || length == 0 || length > quint64(kLongestName) || length > quint64(m_end - m_p))
            return false;
        name = QByteArray(reinterpret_cast<const char*>(m_p), qsizetype(length));
        m_p += length;
        return true;
    }

private:
    const uchar* m_p;
    const uchar* m_end;
};

// Start counts from DataOffset for section 0 (stored), and from the beginning of the decoded
// content for section 1 (compressed).
struct TEntry {
    quint64 Section = 0;
    quint64 Start = 0;
    quint64 Length = 0;
};

} // namespace

struct TChmFile::TData {
    QByteArray File;
    quint64 DataOffset = 0;
    QHash<QByteArray, TEntry> Entries;
    QString StartPage;
    QString Title;

    // The compressed section.
    quint64 ContentStart = 0;  // in the file
    quint64 Uncompressed = 0;
    quint64 Compressed = 0;
    // Frames between two resets of the decoder; ParseCompression refuses zero, since Frame divides
    // by it.
    quint64 ResetFrames = 0;
    int WindowBits = 0;
    // Counted from ContentStart and never falling. A frame's bytes end where the next one's start,
    // the last frame's at Compressed.
    std::vector<quint64> FrameOffsets;
    mutable std::unique_ptr<TLzxDecoder> Decoder;
    mutable quint64 NextFrame = 0;  // of the decoder; none when broken
    mutable bool DecoderReady = false;
    // In the order of decoding, the oldest dropped first.
    mutable std::deque<std::pair<quint64, QByteArray>> Frames;

    bool Parse();
    bool ParseListing(const uchar* chunk, quint32 chunkLength);
    bool ParseIndex(const uchar* chunk, quint32 chunkLength, quint32 chunks, std::vector<quint32>& children) const;
    bool ParseCompression(const std::vector<TEntry>& compressed);
    const TEntry* Find(const QByteArray& name) const
    {
        const auto it = Entries.constFind(NameKey(name));
        return it == Entries.constEnd() ? nullptr : &it.value();
    }
    QByteArray Stored(const TEntry& entry) const
    {
        // The sum stays inside the file because ParseListing checked Start and Length against the
        // space after DataOffset.
        return File.mid(qsizetype(DataOffset + entry.Start), qsizetype(entry.Length));
    }
    const QByteArray* Frame(quint64 frame) const;
    bool ReadCompressed(const TEntry& entry, QByteArray& data) const;
};

// The order matters: DataOffset is set before the listing chunks are read, as their stored entries
// are checked against it, and the compression tables come last because they are found through
// Entries.
bool TChmFile::TData::Parse()
{
    const quint64 size = quint64(File.size());
    if (size < kItsfV2Length || !File.startsWith("ITSF"))
        return false;
    const quint32 version = Dword(File, 4);
    const quint32 headerLength = Dword(File, 8);
    if (version != 2 && version != 3)
        return false;
    if (headerLength < (version == 3 ? kItsfV3Length : kItsfV2Length) || headerLength > size)
        return false;
    const quint64 dirOffset = Qword(File, 0x48);
    const quint64 dirLength = Qword(File, 0x50);
    if (!Holds(File, dirOffset, dirLength) || dirLength < kItspLength)
        return false;
    // A version 2 header may end at 0x58, just where version 3 keeps this field, so there the data
    // follows the directory directly.
    DataOffset = version == 3 ? Qword(File, 0x58) : dirOffset + dirLength;
    if (DataOffset > size)
        return false;

    const QByteArray itsp = File.mid(qsizetype(dirOffset), kItspLength);
    if (!itsp.startsWith("ITSP") || Dword(itsp, 4) != 1 || Dword(itsp, 8) != kItspLength)
        return false;
    const quint32 chunkLength = Dword(itsp, 0x10);
    const qint32 root = qint32(Dword(itsp, 0x1C));
    const qint32 head = qint32(Dword(itsp, 0x20));
    const quint32 chunks = Dword(itsp, 0x2C);
    // The smallest chunk length keeps the link at 0x10..0x13 inside a chunk and the header
    // subtractions in ParseListing and ParseIndex from wrapping. The product is taken in 64 bits,
    // so a huge chunk count cannot wrap to a small one.
    if (chunkLength < kListingHeader + 4 || chunks == 0 ||
        quint64(chunkLength) * chunks > dirLength - kItspLength)
        return false;
    if (head < 0 || quint32(head) >= chunks || root < -1 || (root >= 0 && quint32(root) >= chunks))
        return false;
    const auto* first = reinterpret_cast<const uchar*>(File.constData()) + dirOffset + kItspLength;
    auto chunk = [&](quint32 i) { return first + quint64(i) * chunkLength; };

    // The listing chunks, each once.
    std::vector<char> listed(chunks, 0);
    for (qint32 i = head; i != -1;) {
        // A chunk met a second time means the chain loops; without this test the walk would not
        // end.
        if (i < 0 || quint32(i) >= chunks || listed[size_t(i)])
            return false;
        listed[size_t(i)] = 1;
        const uchar* c = chunk(quint32(i));
        if (!ParseListing(c, chunkLength))
            return false;
        // The number of the next chunk; FFFFFFFF reads as -1 and ends the chain.
        i = qint32(quint32(c[0x10]) | quint32(c[0x11]) << 8 | quint32(c[0x12]) << 16 | quint32(c[0x13]) << 24);
    }
    // The index chunks above them: a tree over chunks there are, each
    // reached once.
    if (root >= 0) {
        std::vector<char> seen(chunks, 0);
        std::vector<quint32> pending {quint32(root)};
        while (!pending.empty()) {
            const quint32 i = pending.back();
            pending.pop_back();
            if (seen[i])
                return false;
            seen[i] = 1;
            // A listing chunk is a leaf here; its entries were taken in by the walk above.
            if (listed[i])
                continue;
            std::vector<quint32> children;
            if (!ParseIndex(chunk(i), chunkLength, chunks, children))
                return false;
            for (const quint32 child : children) {
                // Catches children already visited. One named twice before its visit, such as 5
                // and 5 in the same chunk, is pushed twice and refused when the second is popped.
                if (seen[child])
                    return false;
                pending.push_back(child);
            }
        }
    }

    // These could not be checked while listing, because the size of their section is known only
    // from the reset table.
    std::vector<TEntry> compressed;
    for (const TEntry& entry : std::as_const(Entries)) {
        if (entry.Section == 1)
            compressed.push_back(entry);
    }
    return ParseCompression(compressed);
}

// Entries fill the chunk from its header up to the free space at its end: with 4096 bytes and 96
// free they lie at 20..3999. An entry that runs into the free space fails the whole file.
bool TChmFile::TData::ParseListing(const uchar* chunk, quint32 chunkLength)
{
    if (memcmp(chunk, "PMGL", 4) != 0)
        return false;
    const quint32 free = quint32(chunk[4]) | quint32(chunk[5]) << 8 | quint32(chunk[6]) << 16 | quint32(chunk[7]) << 24;
    if (free > chunkLength - kListingHeader)
        return false;
    // Cannot wrap, as Parse has refused a DataOffset past the end of the file.
    const quint64 space = quint64(File.size()) - DataOffset;
    TChunkReader reader(chunk + kListingHeader, chunk + chunkLength - free);
    while (!reader.AtEnd()) {
        QByteArray name;
        TEntry entry;
        if (!reader.Name(name) || !reader.Number(entry.Section) || !reader.Number(entry.Start) ||
            !reader.Number(entry.Length))
            return false;
        if (entry.Section > 1)
            return false;
        // Stored entries lie inside the file; compressed ones are checked
        // against their section.
        if (entry.Section == 0 && (entry.Start > space || entry.Length > space - entry.Start))
            return false;
        const QByteArray key = NameKey(name);
        // Of names that differ only in case, or repeat, the first one listed wins.
        if (!Entries.contains(key))
            Entries.insert(key, entry);
    }
    return true;
}

// Gathers the chunk numbers an index chunk points to. The names are read just to step over them;
// their order is not checked. Every number handed back is below chunks, so Parse can index its
// tables with it.
bool TChmFile::TData::ParseIndex(const uchar* chunk, quint32 chunkLength, quint32 chunks,
                                 std::vector<quint32>& children) const
{
    if (memcmp(chunk, "PMGI", 4) != 0)
        return false;
    const quint32 free = quint32(chunk[4]) | quint32(chunk[5]) << 8 | quint32(chunk[6]) << 16 | quint32(chunk[7]) << 24;
    if (free > chunkLength - kIndexHeader)
        return false;
    TChunkReader reader(chunk + kIndexHeader, chunk + chunkLength - free);
    while (!reader.AtEnd()) {
        QByteArray name;
        quint64 child = 0;
        if (!reader.Name(name) || !reader.Number(child) || child >= chunks)
            return false;
        children.push_back(quint32(child));
    }
    return true;
}

bool TChmFile::TData::ParseCompression(const std::vector<TEntry>& compressed)
{
    const TEntry* content = Find(kContentName);
    const TEntry* control = Find(kControlName);
    const TEntry* reset = Find(kResetName);
    // A file with nothing compressed is valid. Once a compressed entry or one of the three tables
    // exists, all three are needed, and they must be stored plain, since decoding depends on them.
    if (compressed.empty() && !content && !control && !reset)
        return true;
    if (!content || !control || !reset || content->Section != 0 || control->Section != 0 || reset->Section != 0)
        return false;

    // The compression settings: window and reset interval, counted in
    // 32 KiB frames by version 2.
    const QByteArray settings = Stored(*control);
    if (settings.size() < 0x18 || settings.mid(4, 4) != "LZXC")
        return false;
    const quint32 version = Dword(settings, 8);
    // Held in 64 bits so that the multiplication below cannot overflow.
    quint64 interval = Dword(settings, 0x0C);
    quint64 window = Dword(settings, 0x10);
    if (version == 2) {
        interval *= kFrame;
        window *= kFrame;
    } else if (version != 1) {
        return false;
    }
    WindowBits = 0;
    // Finds the exponent of the window size; a size that is no power of two in the decoder's range
    // leaves 0 and is refused. In version 2 a window of 2 means 65536 bytes, which is 16 bits.
    for (int bits = TLzxDecoder::MinWindowBits; bits <= TLzxDecoder::MaxWindowBits; ++bits) {
        if (window == quint64(1) << bits)
            WindowBits = bits;
    }
    if (WindowBits == 0 || interval == 0 || interval % kFrame != 0)
        return false;
    ResetFrames = interval / kFrame;

    // The reset table: where each frame's compressed bytes start.
    const QByteArray table = Stored(*reset);
    if (table.size() < 0x28 || Dword(table, 0) != 2 || Qword(table, 0x20) != kFrame)
        return false;
    const quint64 entries = Dword(table, 4);
    const quint64 tableOffset = Dword(table, 0x0C);
    Uncompressed = Qword(table, 0x10);
    Compressed = Qword(table, 0x18);
    // Rounded up for a last frame that is not full: 70000 bytes make two whole frames and one of
    // 4464, so 3.
    const quint64 frames = Uncompressed / kFrame + (Uncompressed % kFrame ? 1 : 0);
    // Tested before the table is sized, so a false length cannot ask for a huge allocation or
    // overflow frames * 8.
    if (Uncompressed > qMax(kSmallestLimit, quint64(File.size()) * kLargestExpansion))
        return false;
    // The table may have more entries than frames; the extra ones are ignored.
    if (entries < frames || !Holds(table, tableOffset, frames * 8) || Compressed > content->Length)
        return false;
    FrameOffsets.resize(size_t(frames));
    quint64 previous = 0;
    for (quint64 i = 0; i < frames; ++i) {
        const quint64 offset = Qword(table, tableOffset + i * 8);
        // Offsets that never fall and stay within Compressed let Frame take differences and
        // pointers without further checks.
        if (offset < previous || offset > Compressed)
            return false;
        FrameOffsets[size_t(i)] = previous = offset;
    }
    ContentStart = DataOffset + content->Start;
    for (const TEntry& entry : compressed) {
        // Also keeps Start + Length in ReadCompressed from overflowing.
        if (entry.Start > Uncompressed || entry.Length > Uncompressed - entry.Start)
            return false;
    }
    return true;
}

// Gives a decoded frame from the cache, or decodes up to it from the nearest usable point. A frame
// depends on those before it back to its reset, so they must be decoded in order. Null means the
// frame is outside the section or damaged.
const QByteArray* TChmFile::TData::Frame(quint64 frame) const
{
    for (const auto& [index, bytes] : Frames) {
        if (index == frame)
            return &bytes;
    }
    if (frame >= FrameOffsets.size())
        return nullptr;
    if (!Decoder)
        Decoder = std::make_unique<TLzxDecoder>(WindowBits, Uncompressed);
    // Decoding starts at the frame's reset, unless the decoder has just
    // decoded the frames since then.
    const quint64 resetAt = frame - frame % ResetFrames;
    // If NextFrame is 5 and frame 6 is wanted, decoding goes on with 5 and 6. If it is 7 the
    // decoder has gone past, and if it is 4 or less it has not begun this stretch; both start
    // afresh at 4.
    if (!DecoderReady || NextFrame <= resetAt || NextFrame > frame) {
        Decoder->Reset();
        NextFrame = resetAt;
        DecoderReady = true;
    }
    const auto* content = reinterpret_cast<const uchar*>(File.constData()) + ContentStart;
    for (; NextFrame <= frame; ++NextFrame) {
        const quint64 from = FrameOffsets[size_t(NextFrame)];
        const quint64 to = NextFrame + 1 < FrameOffsets.size() ? FrameOffsets[size_t(NextFrame + 1)] : Compressed;
        // The last frame is decoded whole, as it was coded, and keeps only
        // the section's bytes.
        QByteArray bytes(int(kFrame), Qt::Uninitialized);
        if (!Decoder->DecodeFrame(content + from, qsizetype(to - from), reinterpret_cast<uchar*>(bytes.data()))) {
            // A failed decoder may hold half a frame's state, so the next call must start from a
            // reset.
            DecoderReady = false;
            return nullptr;
        }
        // In a section of 70000 bytes frame 2 keeps 70000 - 65536 = 4464 bytes.
        bytes.truncate(qsizetype(qMin(kFrame, Uncompressed - NextFrame * kFrame)));
        if (Frames.size() >= kCachedFrames)
            Frames.pop_front();
        Frames.emplace_back(NextFrame, std::move(bytes));
    }
    // The loop has run at least once, so the newest entry is the wanted frame. The pointer lasts
    // until that entry is dropped from the cache; use it before asking for another frame.
    return &Frames.back().second;
}

// Joins the parts of the frames an entry covers. Start 40000 and length 30000 end at byte 69999:
// frame 1 gives its bytes from 7232 on (25536), frame 2 its first 4464, together 30000. A frame
// that fails empties the result, so no partial page is returned.
bool TChmFile::TData::ReadCompressed(const TEntry& entry, QByteArray& data) const
{
    data.clear();
    // Must come first: with Start and Length both zero, the last position below would wrap to a
    // huge number.
    if (entry.Length == 0)
        return true;
    const quint64 last = entry.Start + entry.Length - 1;
    for (quint64 frame = entry.Start / kFrame; frame <= last / kFrame; ++frame) {
        const QByteArray* bytes = Frame(frame);
        if (!bytes) {
            data.clear();
            return false;
        }
        const quint64 from = frame == entry.Start / kFrame ? entry.Start % kFrame : 0;
        const quint64 to = frame == last / kFrame ? last % kFrame + 1 : quint64(bytes->size());
        if (to > quint64(bytes->size()) || from > to) {
            data.clear();
            return false;
        }
        data.append(bytes->constData() + from, qsizetype(to - from));
    }
    return true;
}

TChmFile::TChmFile(std::unique_ptr<TData> data) : d(std::move(data)) {}

TChmFile::~TChmFile() = default;

std::unique_ptr<TChmFile> TChmFile::Open(const QString& path)
{
    // Only a plain file: a device or a pipe is never read.
    try {
        return FromData(ReadPlainFileBytes(path, kLargestFile));
    } catch (const EFileRead&) {
        return nullptr;
    }
}

std::unique_ptr<TChmFile> TChmFile::FromData(const QByteArray& bytes)
{
    // Repeated here because bytes given directly have not passed the limit in Open.
    if (bytes.size() > kLargestFile)
        return nullptr;
    auto data = std::make_unique<TData>();
    data->File = bytes;
    if (!data->Parse())
        return nullptr;
    std::unique_ptr<TChmFile> chm(new TChmFile(std::move(data)));
    // Comes after Parse since it goes through Read. Its result is not checked: a file without
    // these records still opens.
    chm->ReadSystem();
    return chm;
}

bool TChmFile::Read(const QString& entry, QByteArray& data) const
{
    data.clear();
    const TEntry* found = d->Find(entry.toUtf8());
    // The limit is tested before anything is copied or decoded. Data has been emptied by then, so
    // a refused read leaves no old bytes.
    if (!found || found->Length > kLargestEntry)
        return false;
    if (found->Section == 0) {
        data = d->Stored(*found);
        return true;
    }
    return d->ReadCompressed(*found, data);
}

QString TChmFile::StartPage() const
{
    return d->StartPage;
}

QString TChmFile::Title() const
{
    return d->Title;
}

void TChmFile::ReadSystem()
{
    // Records after the version: code, length, data. Code 2 names the start
    // page, 3 the title.
    QByteArray system;
    if (Read(QStringLiteral("/#SYSTEM"), system)) {
        quint64 at = 4;
        while (Holds(system, at, 4)) {
            const quint16 code = Word(system, at);
            const quint16 length = Word(system, at + 2);
            // The length comes from the file; mid cuts it at the end of the data, and the text
            // stops at its first zero.
            const QByteArray value = CString(system.mid(qsizetype(at + 4), length), 0);
            if (code == 2)
                d->StartPage = EntryPath(DecodeText(value));
            else if (code == 3)
                d->Title = DecodeText(value);
            // Moves on by at least 4, so the loop ends even on empty records. A record at 4 with 6
            // bytes of data puts the next one at 14.
            at += 4 + quint64(length);
        }
    }
    if (d->StartPage.isEmpty()) {
        // Tried in this order when no start page was named; the first entry that exists is taken.
        for (const char* name : {"/index.htm", "/index.html", "/default.htm", "/default.html"}) {
            if (d->Find(name)) {
                d->StartPage = QLatin1String(name);
                break;
            }
        }
    }
}

QString TChmFile::TopicOfContext(quint32 context) const
{
    // The map: its length in bytes, then pairs of a context number and the
    // offset of the page's name among the file's strings.
    QByteArray map;
    QByteArray strings;
    if (!Read(QStringLiteral("/#IVB"), map) || !Read(QStringLiteral("/#STRINGS"), strings))
        return QString();
    // The stated length leaves out its own 4 bytes, and the smaller end counts. A length of 16
    // ends at 20, which gives pairs at 4 and 12.
    const quint64 end = qMin<quint64>(quint64(map.size()), quint64(Dword(map, 0)) + 4);
    for (quint64 at = 4; at + 8 <= end; at += 8) {
        if (Dword(map, at) == context)
            return EntryPath(DecodeText(CString(strings, Dword(map, at + 4))));
    }
    return QString();
}

QString TChmFile::TopicPage(quint32 topic) const
{
    // The topic's record names its entry in the URL table, which names the
    // page among the URL strings (after two numbers).
    QByteArray topics;
    QByteArray urls;
    QByteArray strings;
    if (!Read(QStringLiteral("/#TOPICS"), topics) || !Read(QStringLiteral("/#URLTBL"), urls) ||
        !Read(QStringLiteral("/#URLSTR"), strings))
        return QString();
    // Records are 16 bytes long, with the URL table offset at 8: topic 3 lies at 48 and its offset
    // at 56. Widening first keeps topic * 16 from wrapping.
    if (!Holds(topics, quint64(topic) * 16, 16))
        return QString();
    const quint64 url = Dword(topics, quint64(topic) * 16 + 8);
    if (!Holds(urls, url, 12))
        return QString();
    const quint64 local = Dword(urls, url + 8);
    if (!Holds(strings, local, 8))
        return QString();
    return EntryPath(DecodeText(CString(strings, local + 8)));
}

// Goes through the listing blocks one after another instead of descending the tree, and returns
// the page of the first match. A damaged entry ends the whole search, since the place of the next
// entry depends on it.
QString TChmFile::TopicOfAKeyword(const QString& keyword) const
{
    // A header, then blocks of the keyword tree; the listing blocks are
    // chained from the first. An entry: the keyword (UTF-16, zero-ended), a
    // see-also flag, its depth, where its last part starts, a reserved
    // number, the count of its topics, the topics (or the see-also text),
    // and two more numbers.
    QByteArray tree;
    if (!Read(QStringLiteral("/$WWAssociativeLinks/BTree"), tree) || tree.size() < 0x4C || Word(tree, 0) != 0x293B)
        return QString();
    const quint64 blockSize = Word(tree, 4);
    if (blockSize < 12)
        return QString();
    // Counts whole blocks that are really there, whatever the header claims; the size test above
    // keeps the subtraction from wrapping.
    const quint64 blocks = qMin<quint64>(Dword(tree, 0x26), (quint64(tree.size()) - 0x4C) / blockSize);
    const QString wanted = keyword.trimmed();
    std::vector<char> visited(size_t(blocks), 0);
    // Stops at a block number out of range or on a block already visited, so a looping chain ends
    // with no page found.
    for (quint64 block = 0; block < blocks && !visited[size_t(block)];) {
        visited[size_t(block)] = 1;
        const QByteArray b = tree.mid(qsizetype(0x4C + block * blockSize), qsizetype(blockSize));
        const quint16 count = Word(b, 2);
        quint64 at = 12;
        for (quint16 e = 0; e < count; ++e) {
            QString name;
            for (;; at += 2) {
                if (!Holds(b, at, 2))
                    return QString();
                const quint16 c = Word(b, at);
                if (c == 0)
                    break;
                name.append(QChar(c));
            }
            at += 2;
            if (!Holds(b, at, 16))
                return QString();
            const bool seeAlso = Word(b, at) == 2;
            const quint32 lastPart = Dword(b, at + 4);
            const quint64 topics = Dword(b, at + 12);
            at += 16;
            quint32 topic = 0;
            // A see-also entry has text where others have topic numbers; it is stepped over and
            // cannot match.
            if (seeAlso) {
                while (Holds(b, at, 2) && Word(b, at) != 0)
                    at += 2;
                at += 2;
            } else {
                if (topics == 0 || !Holds(b, at, topics * 4))
                    return QString();
                topic = Dword(b, at);
                at += topics * 4;
            }
            // The two closing numbers are skipped whether or not the entry matches, so that at
            // stands on the next keyword.
            at += 8;
            // Compares just the last part: for "Files, opening" with a last part at 7 it is
            // "opening". An offset past the end is cut to the length and gives an empty part.
            if (!seeAlso && name.mid(qMin<qsizetype>(lastPart, name.size())).compare(wanted, Qt::CaseInsensitive) == 0)
                return TopicPage(topic);
        }
        const quint32 next = Dword(b, 8);
        if (next == 0xFFFFFFFF)
            break;
        block = next;
    }
    return QString();
}

QString TChmFile::DecodeText(const QByteArray& data)
{
    QStringDecoder named = QStringDecoder::decoderForHtml(data);
    // Qt's HTML detection falls back to UTF-8 when it finds no encoding, so the word itself is
    // looked for to tell a named encoding from that default. A named encoding that does not fit
    // the bytes is dropped.
    if (named.isValid() && data.contains("charset")) {
        const QString text = named.decode(data);
        if (!named.hasError())
            return text;
    }
    // Must come before the Cyrillic page: a single-byte encoding accepts nearly any bytes, while
    // Cyrillic text in one seldom happens to be valid UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    // Qt may be built without this code page; Latin-1 then takes the bytes as they are.
    QStringDecoder cyrillic("windows-1251");
    if (cyrillic.isValid())
        return cyrillic.decode(data);
    return QString::fromLatin1(data);
}

// Drops what stands before "::" and roots the rest, so "dir\x.htm" becomes "/dir/x.htm". A
// "#fragment" stays, and Read does not remove it, so cut it before reading the page.
QString TChmFile::EntryPath(const QString& link)
{
    QString path = link.trimmed();
    const qsizetype inside = path.indexOf(QLatin1String("::"));
    if (inside >= 0)
        path = path.mid(inside + 2);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty link must stay empty: ReadSystem takes that as no start page and tries the usual
    // names.
    if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return path;
}
