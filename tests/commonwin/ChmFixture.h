/*
 * Builds CHM help files in memory, so tests can vary their layout and damage them at will. A
 * caller gathers pairs of name and data, MakeChm turns them into header, directory and content,
 * and WriteChm puts the bytes on disk. When compression is on, MakeChm joins the files into one
 * stream, runs it through TChmLzxWriter and stores the result, its settings and its frame offsets
 * as further entries. AddChmAKeywords only appends entries, so it has to run before MakeChm.
 */
#pragma once
// Small compiled help files built for the tests: the container's header, a
// directory of listing chunks (and an index chunk above them when there are
// several), the entries stored as they are or LZX-compressed, and the tables
// of A-keywords.
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

using TChmEntries = std::vector<std::pair<QByteArray, QByteArray>>;

// Low byte first, as in the other fixed-width helpers: 0x293B goes out as 3B 29.
inline void ChmPut16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF)).append(char(v >> 8));
}

inline void ChmPut32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

inline void ChmPut64(QByteArray& out, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Overwrites four bytes in place, for patching a finished file. The range from at to at + 3 must
// already exist, since the array is not grown.
inline void ChmSet32(QByteArray& out, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = char((v >> (8 * i)) & 0xFF);
}

inline void ChmSet64(QByteArray& out, qsizetype at, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        out[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Seven bits a byte, most significant first, the high bit on all but the last.
inline void ChmPutEncInt(QByteArray& out, quint64 v)
{
    // Built from the low end by prepending, so the last byte is the one without the high bit. 300
    // gives 0x2C first, then 0x80 | 2 in front of it: 82 2C. Zero still takes one byte.
    QByteArray bytes;
    bytes.prepend(char(v & 0x7F));
    for (v >>= 7; v; v >>= 7)
        bytes.prepend(char(0x80 | (v & 0x7F)));
    out.append(bytes);
}

// An LZX stream as the help compiler writes one: 32 KiB frames, each one
// block (verbatim, aligned-offset and stored blocks in turn), padded to a
// 16-bit word; the coder starts afresh every ResetFrames frames, and the data
// is padded with zeros up to the next reset, so that the last frame is coded
// whole. Matches are found greedily; the codes have fixed complete lengths.
class TChmLzxWriter {
public:
    static constexpr int Frame = 0x8000;

    TChmLzxWriter(int windowBits, int resetFrames, quint32 translationSize)
        : m_windowBits(windowBits), m_resetFrames(resetFrames), m_translation(translationSize)
    {
        // Each position slot covers 1 << extra offsets starting at its base. The bases run 0, 1,
        // 2, 3, 4, 6, 8, 12, 16, and the extra bits stop growing at 17, from slot 36 on.
        int base = 0;
        for (int i = 0; i < 51; ++i) {
            m_extra[size_t(i)] = i < 4 ? 0 : std::min((i - 2) >> 1, 17);
            m_base[size_t(i)] = base;
            base += 1 << m_extra[size_t(i)];
        }
        // Two slots for each window bit hold while the extra bits keep growing. Past the cap of 17
        // bits a slot spans 131072 offsets, so 20 and 21 bits need 42 and 50 slots instead of 40
        // and 42.
        m_slots = windowBits == 21 ? 50 : windowBits == 20 ? 42 : windowBits * 2;
    }

    // The compressed bytes and where each frame's start, the padding's
    // frames too.
    QByteArray Compress(QByteArray data, std::vector<quint64>& frameOffsets)
    {
        m_out.clear();
        frameOffsets.clear();
        const qsizetype interval = qsizetype(m_resetFrames) * Frame;
        // The outer remainder keeps data that already ends on a reset from gaining a whole empty
        // interval. With two frames to a reset, 70000 bytes get 61072 zeros and become four
        // frames. Empty data yields no frames, and ResetFrames must be at least 1.
        data.append(QByteArray((interval - data.size() % interval) % interval, '\0'));
        const int frames = int(data.size() / Frame);
        for (int f = 0; f < frames; ++f) {
            if (f % m_resetFrames == 0)
                Reset(data, qsizetype(f) * Frame);
            if (m_padPending) {
                m_out.append('\0');
                m_padPending = false;
            }
            // The previous frame ended in a flush, so this offset falls on a 16-bit word and a
            // reader can start decoding from it at a reset.
            frameOffsets.push_back(quint64(m_out.size()));
            const qsizetype from = qsizetype(f) * Frame;
            const int length = Frame;
            // The translation flag, with its size when set, appears once after each reset and not
            // in the frames between.
            if (f % m_resetFrames == 0) {
                Bits(m_translation ? 1 : 0, 1);
                if (m_translation)
                    Bits(m_translation, 32);
            }
            // The type follows the frame's number in the whole stream, not in its interval. With a
            // reset every two frames, the intervals open with types 1, 3 and 2 in turn, so each
            // kind of block also gets tested right after a reset.
            const int type = f % 3 == 2 ? 3 : f % 3 == 1 ? 2 : 1;
            Bits(quint32(type), 3);
            Bits(quint32(length), 24);
            if (type == 3)
                Stored(from, length);
            else
                Coded(type, from, length);
            Flush();
        }
        return m_out;
    }

private:
    void Reset(const QByteArray& data, qsizetype from)
    {
        // Matches may not reach behind this point, because a reader starting at the reset has
        // nothing earlier to copy from. The repeated offsets and the previous code lengths return
        // to their initial values for the same reason.
        m_resetAt = from;
        m_r = {1, 1, 1};
        m_mainLengths.assign(size_t(256 + m_slots * 8), 0);
        m_lengthLengths.assign(249, 0);
        // The coder sees calls translated, frame by frame since the reset.
        m_data = data;
        if (!m_translation)
            return;
        // Replaces the operand after an E8 byte with a target counted from the reset, so repeated
        // calls to one place become equal bytes. With size 1000 at position 100, an operand of 50
        // becomes 150. An operand of 950 would pass the size, so it becomes -50, and the reader
        // adds 1000 back.
        for (qsizetype f = from; f < data.size() && f < from + qsizetype(m_resetFrames) * Frame; f += Frame) {
            for (qsizetype i = 0; i < Frame - 10;) {
                if (uchar(m_data[f + i]) != 0xE8) {
                    ++i;
                    continue;
                }
                const qint32 position = qint32(f - from + i);
                const qint32 size = qint32(m_translation);
                qint32 relative = 0;
                for (int b = 0; b < 4; ++b)
                    relative |= qint32(quint32(uchar(m_data[f + i + 1 + b])) << (8 * b));
                if (relative >= -position && relative < size) {
                    const qint32 absolute = relative < size - position ? relative + position : relative - size;
                    for (int b = 0; b < 4; ++b)
                        m_data[f + i + 1 + b] = char(quint32(absolute) >> (8 * b));
                }
                // Steps over the opcode and its operand together, so an E8 inside the operand is
                // not taken for another call.
                i += 5;
            }
        }
    }

    // Collects bits most significant first and writes each full 16 bits as a word, low byte first.
    // At most 15 bits are pending on entry, so with n up to 16 the 32-bit accumulator cannot lose
    // any. Longer values go in two parts, high part first. A count of zero writes nothing, which
    // Match relies on for slots without extra bits.
    void Bits(quint32 value, int n)
    {
        if (n > 16) {
            Bits(value >> 16, n - 16);
            Bits(value & 0xFFFF, 16);
            return;
        }
        m_acc = (m_acc << n) | (value & ((1u << n) - 1));
        m_pending += n;
        while (m_pending >= 16) {
            const quint32 word = (m_acc >> (m_pending - 16)) & 0xFFFF;
            m_out.append(char(word & 0xFF)).append(char(word >> 8));
            m_pending -= 16;
        }
    }
    void Flush()
    {
        if (m_pending)
            Bits(0, 16 - m_pending);
    }

    // Complete code lengths for n symbols: the first ones a bit shorter.
    static std::vector<quint8> CompleteLengths(int n)
    {
        // The lengths must use up the code space exactly. For 20 symbols the longest code is 5
        // bits and 32 - 20 = 12 symbols get 4 bits: 12/16 + 8/32 = 1. When n is a power of two,
        // all lengths are equal.
        int longest = 1;
        while ((1 << longest) < n)
            ++longest;
        const int shorter = (1 << longest) - n;
        std::vector<quint8> lengths(static_cast<size_t>(n), static_cast<quint8>(longest));
        for (int i = 0; i < shorter; ++i)
            lengths[size_t(i)] = quint8(longest - 1);
        return lengths;
    }
    static std::vector<quint32> Codes(const std::vector<quint8>& lengths)
    {
        // Numbers the codes by length and then by symbol, the order a reader uses to rebuild them
        // from lengths alone. For the 20-symbol tree the 4-bit codes are 0 to 11, and the 5-bit
        // ones start at 12 * 2 = 24 and end at 31.
        std::vector<quint32> codes(lengths.size());
        quint32 code = 0;
        for (int len = 1; len <= 16; ++len) {
            for (size_t s = 0; s < lengths.size(); ++s) {
                if (lengths[s] == len)
                    codes[s] = code++;
            }
            code <<= 1;
        }
        return codes;
    }
    void Symbol(const std::vector<quint8>& lengths, const std::vector<quint32>& codes, int s)
    {
        Bits(codes[size_t(s)], lengths[size_t(s)]);
    }

    // Lengths as changes from the previous block's, through the pre-tree.
    void Lengths(std::vector<quint8>& previous, const std::vector<quint8>& lengths, int first, int last)
    {
        // The pre-tree precedes the lengths it codes, as twenty 4-bit numbers. A change from 0 to
        // 9 is sent as (0 + 17 - 9) % 17 = 8, and an unchanged length as 0. Storing the new length
        // in previous matters, since the next block in the interval is coded against it.
        const std::vector<quint8> pre = CompleteLengths(20);
        const std::vector<quint32> codes = Codes(pre);
        for (const quint8 l : pre)
            Bits(l, 4);
        for (int x = first; x < last; ++x) {
            Symbol(pre, codes, (previous[size_t(x)] + 17 - lengths[size_t(x)]) % 17);
            previous[size_t(x)] = lengths[size_t(x)];
        }
    }

    void Stored(qsizetype from, int length)
    {
        // At least one padding bit comes before a stored block's bytes, so a whole zero word is
        // written when the bits already end on a word. After that nothing is pending, and the
        // offsets and data can be appended directly to the output.
        if (m_pending == 0)
            Bits(0, 16);
        else
            Flush();
        for (const quint32 r : m_r)
            ChmPut32(m_out, r);
        m_out.append(m_data.mid(from, length));
        m_padPending = length & 1;
    }

    void Coded(int type, qsizetype from, int length)
    {
        const std::vector<quint8> aligned(8, 3);
        const std::vector<quint32> alignedCodes = Codes(aligned);
        // An aligned-offset block sends the eight lengths of its extra tree ahead of the main
        // tree. All are 3 bits, so the codes equal their symbols.
        if (type == 2) {
            for (const quint8 l : aligned)
                Bits(l, 3);
        }
        const std::vector<quint8> main = CompleteLengths(256 + m_slots * 8);
        const std::vector<quint8> lengths = CompleteLengths(249);
        // The main tree goes out in two parts, literals and then match symbols, each with a
        // pre-tree of its own.
        Lengths(m_mainLengths, main, 0, 256);
        Lengths(m_mainLengths, main, 256, int(main.size()));
        Lengths(m_lengthLengths, lengths, 0, 249);
        const std::vector<quint32> mainCodes = Codes(main);
        const std::vector<quint32> lengthCodes = Codes(lengths);
        // The position slots of the window reach three bytes short of it.
        const qsizetype window = (qsizetype(1) << m_windowBits) - 3;
        // Matches end at the frame's end, since every frame is a block of its own.
        const qsizetype end = from + length;
        // Maps three bytes to the positions where they occur, in rising order. It is filled first
        // from the frames already coded, back to the reset or the window's reach, so matches can
        // point into them, stored frames included.
        QHash<quint32, std::vector<qsizetype>> seen;
        auto key = [this](qsizetype at) {
            return quint32(uchar(m_data[at])) | quint32(uchar(m_data[at + 1])) << 8 | quint32(uchar(m_data[at + 2])) << 16;
        };
        for (qsizetype at = std::max(m_resetAt, from - window); at + 2 < from; ++at)
            seen[key(at)].push_back(at);
        for (qsizetype at = from; at < end;) {
            qsizetype bestLength = 0;
            qsizetype bestOffset = 0;
            if (at + 2 < end) {
                const std::vector<qsizetype>& chain = seen.value(key(at));
                int tries = 0;
                // Tries the newest positions first, at most 32 of them. Offsets grow along the
                // way, so the first one beyond the window ends the search, and the strict
                // comparison below keeps the nearest of equally long matches.
                for (auto it = chain.rbegin(); it != chain.rend() && tries < 32; ++it, ++tries) {
                    const qsizetype offset = at - *it;
                    if (offset > window)
                        break;
                    qsizetype n = 0;
                    // The source may run into the bytes being matched, as with offset 1 in a run
                    // of zeros; a reader copying byte by byte produces the same run. 257 is the
                    // longest length that the length tree's last symbol, 248, can express.
                    while (n < 257 && at + n < end && m_data[at + n] == m_data[*it + n])
                        ++n;
                    if (n > bestLength) {
                        bestLength = n;
                        bestOffset = offset;
                    }
                }
            }
            if (bestLength < 3) {
                Symbol(main, mainCodes, uchar(m_data[at]));
                if (at + 2 < end)
                    seen[key(at)].push_back(at);
                ++at;
                continue;
            }
            Match(type, main, mainCodes, lengths, lengthCodes, aligned, alignedCodes, int(bestLength),
                  quint32(bestOffset));
            // Positions inside the match are indexed too, so later matches can start in the middle
            // of it.
            for (qsizetype i = 0; i < bestLength; ++i) {
                if (at + i + 2 < end)
                    seen[key(at + i)].push_back(at + i);
            }
            at += bestLength;
        }
    }

    void Match(int type, const std::vector<quint8>& main, const std::vector<quint32>& mainCodes,
               const std::vector<quint8>& lengths, const std::vector<quint32>& lengthCodes,
               const std::vector<quint8>& aligned, const std::vector<quint32>& alignedCodes, int length,
               quint32 offset)
    {
        // Slots 0 to 2 name one of the last three offsets and carry no footer. The list must
        // change exactly as the reader's does: a repeated offset swaps places with the first one,
        // and a new offset pushes the oldest out.
        int slot = 0;
        quint32 footer = 0;
        int extra = 0;
        if (offset == m_r[0]) {
            slot = 0;
        } else if (offset == m_r[1]) {
            slot = 1;
            std::swap(m_r[0], m_r[1]);
        } else if (offset == m_r[2]) {
            slot = 2;
            std::swap(m_r[0], m_r[2]);
        } else {
            // The added 2 moves the smallest offset, 1, to slot 3, clear of the repeat slots.
            // Offset 100 becomes 102, which lies in slot 13 with base 96, leaving a footer of 6 in
            // 5 bits.
            const quint32 formatted = offset + 2;
            slot = 3;
            while (slot + 1 < m_slots && quint32(m_base[size_t(slot + 1)]) <= formatted)
                ++slot;
            footer = formatted - quint32(m_base[size_t(slot)]);
            extra = m_extra[size_t(slot)];
            m_r = {offset, m_r[0], m_r[1]};
        }
        // The main symbol holds lengths 2 to 8 directly, and a header of 7 announces a length
        // symbol. Length 12 in slot 13 gives 256 + 13 * 8 + 7 = 367, then length symbol 12 - 9 =
        // 3.
        const int header = std::min(length - 2, 7);
        Symbol(main, mainCodes, 256 + slot * 8 + header);
        if (header == 7)
            Symbol(lengths, lengthCodes, length - 9);
        if (slot < 3)
            return;
        // The low three footer bits go through the aligned tree and the rest are written plainly.
        // With fewer than three extra bits there is nothing to split, so the footer goes out as in
        // a verbatim block.
        if (type == 2 && extra >= 3) {
            Bits(footer >> 3, extra - 3);
            Symbol(aligned, alignedCodes, int(footer & 7));
        } else {
            Bits(footer, extra);
        }
    }

    const int m_windowBits;
    const int m_resetFrames;
    const quint32 m_translation;
    std::array<int, 51> m_extra {};
    std::array<int, 51> m_base {};
    int m_slots = 0;
    QByteArray m_out;
    QByteArray m_data;
    qsizetype m_resetAt = 0;
    // Only the lowest m_pending bits still wait to be written; those above them have already gone
    // out.
    quint32 m_acc = 0;
    int m_pending = 0;
    bool m_padPending = false;
    std::array<quint32, 3> m_r {1, 1, 1};
    std::vector<quint8> m_mainLengths;
    std::vector<quint8> m_lengthLengths;
};

// How a file is laid out. A chunk holds at most ChunkEntries entries (0: as
// many as fit). Compressed files keep the container's own entries and
// "/#SYSTEM" stored, every other entry in the LZX section. The hooks may
// change, as written, the compression settings and the reset table, the
// compressed bytes, and a directory entry's place (section, start, length).
struct TChmLayout {
    quint32 ChunkLength = 0x1000;
    int ChunkEntries = 0;
    bool Compressed = false;
    int WindowBits = 16;
    int ResetFrames = 2;
    // Zero turns call translation off. Otherwise it is the size that TChmLzxWriter translates
    // against.
    quint32 TranslationSize = 0;
    std::function<void(QByteArray& settings, QByteArray& resetTable)> Damage;
    std::function<void(QByteArray& content)> DamageContent;
    std::function<void(const QByteArray& name, quint64& section, quint64& start, quint64& length)> Entry;
};

// A directory chunk ends in its quick-reference area, written backwards from
// the end: the count of the chunk's entries, then where every fifth entry
// starts (a density of 2), zeros before them up to the entries.
inline qsizetype ChmQuickRefLength(int entries)
{
    // One entry needs 2 bytes for the count alone; the sixth adds the first start, making 4.
    return 2 + 2 * qsizetype((entries - 1) / 5);
}

inline QByteArray ChmQuickRef(const std::vector<quint16>& starts, quint32 length)
{
    // Each start is prepended, so eleven entries end in start 10, start 5 and the count. The
    // length is the space left in the chunk and must have room for this area.
    QByteArray quickRef;
    for (size_t i = 5; i < starts.size(); i += 5) {
        QByteArray start;
        ChmPut16(start, starts[i]);
        quickRef.prepend(start);
    }
    ChmPut16(quickRef, quint16(starts.size()));
    return QByteArray(int(length) - quickRef.size(), '\0') + quickRef;
}

// Where the directory's chunks start, and the chunk's "next" field.
constexpr qsizetype kChmFirstChunk = 0x60 + 0x18 + 0x54;
// The tag, the free space, a zero and the previous chunk's number take the sixteen bytes before
// it.
constexpr qsizetype kChmNextField = 0x10;

// Works from the inside out: contents are placed first because the directory records their
// offsets, and the header comes last because it needs the directory's size.
inline QByteArray MakeChm(TChmEntries entries, const TChmLayout& layout = {})
{
    // The container's and the directory's own identifiers.
    const QByteArray itsfGuid("\x10\xFD\x01\x7C\xAA\x7B\xD0\x11\x9E\x0C\x00\xA0\xC9\x22\xE6\xEC", 16);
    QByteArray itsfGuid2 = itsfGuid;
    itsfGuid2[0] = '\x11';
    const QByteArray itspGuid("\x6A\x92\x02\x5D\x2E\x21\xD0\x11\x9D\xF9\x00\xA0\xC9\x22\xE6\xEC", 16);
    // Folds ASCII letters only, and just for sorting. The names are written in their own case.
    auto lower = [](QByteArray name) {
        for (char& c : name) {
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        }
        return name;
    };
    struct TPlaced {
        QByteArray Name;
        quint64 Section, Start, Length;
    };
    std::vector<TPlaced> placed;
    QByteArray stored;
    if (layout.Compressed) {
        QByteArray plain;
        // A start counts from the beginning of its own section: stored entries from the stored
        // bytes, the others from the joined data before compression.
        for (const auto& [name, data] : entries) {
            if (name.startsWith("::") || name == "/#SYSTEM" || name.endsWith('/')) {
                placed.push_back({name, 0, quint64(stored.size()), quint64(data.size())});
                stored.append(data);
            } else {
                placed.push_back({name, 1, quint64(plain.size()), quint64(data.size())});
                plain.append(data);
            }
        }
        TChmLzxWriter lzx(layout.WindowBits, layout.ResetFrames, layout.TranslationSize);
        std::vector<quint64> frames;
        QByteArray content = lzx.Compress(plain, frames);
        QByteArray settings;
        // Six 32-bit values follow this count, the tag included. The reset interval and the window
        // are both given in 32 KiB units, so 16 window bits are written as 2.
        ChmPut32(settings, 6);
        settings.append("LZXC");
        ChmPut32(settings, 2);
        ChmPut32(settings, quint32(layout.ResetFrames));
        ChmPut32(settings, quint32((1 << layout.WindowBits) / 0x8000));
        ChmPut32(settings, 1);
        ChmPut32(settings, 0);
        // The reset table lists every coded frame but counts only the
        // section's own bytes, not the padding.
        QByteArray table;
        ChmPut32(table, 2);
        ChmPut32(table, quint32(frames.size()));
        ChmPut32(table, 8);
        // The length of the table's header, four 32-bit and three 64-bit fields: 16 + 24 = 40
        // bytes. The frame offsets start right after it.
        ChmPut32(table, 0x28);
        ChmPut64(table, quint64(plain.size()));
        ChmPut64(table, quint64(content.size()));
        ChmPut64(table, 0x8000);
        for (const quint64 offset : frames)
            ChmPut64(table, offset);
        // Both hooks run before the entries are placed, so the directory records the altered
        // sizes. The compressed size in the reset table was taken earlier and does not follow a
        // change of length made by DamageContent.
        if (layout.Damage)
            layout.Damage(settings, table);
        if (layout.DamageContent)
            layout.DamageContent(content);
        const std::pair<const char*, QByteArray> own[] = {
            {"::DataSpace/Storage/MSCompressed/Content", content},
            {"::DataSpace/Storage/MSCompressed/ControlData", settings},
            {"::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/"
             "ResetTable",
             table},
        };
        for (const auto& [name, data] : own) {
            placed.push_back({name, 0, quint64(stored.size()), quint64(data.size())});
            stored.append(data);
        }
    } else {
        for (const auto& [name, data] : entries) {
            placed.push_back({name, 0, quint64(stored.size()), quint64(data.size())});
            stored.append(data);
        }
    }
    // Names are found by their order regardless of case, so the directory must be sorted that way.
    // Entries with equal names keep the order in which they were given.
    std::stable_sort(placed.begin(), placed.end(),
                     [&](const TPlaced& a, const TPlaced& b) { return lower(a.Name) < lower(b.Name); });

    // Listing chunks, chained, and an index chunk after them when there are
    // several.
    const quint32 chunkLength = layout.ChunkLength;
    std::vector<QByteArray> listings;
    std::vector<std::vector<quint16>> listingStarts;
    std::vector<QByteArray> firstNames;
    QByteArray listing;
    std::vector<quint16> starts;
    int inChunk = 0;
    auto close = [&] {
        listings.push_back(listing);
        listingStarts.push_back(starts);
        listing.clear();
        starts.clear();
        inChunk = 0;
    };
    // A copy, so the hook's changes reach the directory entry and leave the placed list alone. The
    // hook runs before encoding because a larger number can take more bytes and alter what fits.
    for (TPlaced p : placed) {
        if (layout.Entry)
            layout.Entry(p.Name, p.Section, p.Start, p.Length);
        // Encoded before the check for room, which adds the 0x14-byte chunk header, the entries so
        // far, this one and the quick-reference area as it would be with one more. An empty chunk
        // takes its first entry unchecked, so ChunkLength must have room for any single entry.
        QByteArray entry;
        ChmPutEncInt(entry, quint64(p.Name.size()));
        entry.append(p.Name);
        ChmPutEncInt(entry, p.Section);
        ChmPutEncInt(entry, p.Start);
        ChmPutEncInt(entry, p.Length);
        // The entries, then the quick-reference area at the chunk's end.
        if (inChunk > 0 &&
            ((layout.ChunkEntries > 0 && inChunk >= layout.ChunkEntries) ||
             0x14 + listing.size() + entry.size() + ChmQuickRefLength(inChunk + 1) > qsizetype(chunkLength)))
            close();
        if (inChunk == 0)
            firstNames.push_back(p.Name);
        // Counted from the first entry, not from the start of the chunk.
        starts.push_back(quint16(listing.size()));
        listing.append(entry);
        ++inChunk;
    }
    // Closes the last chunk. With no entries at all this still yields one empty chunk, so there is
    // a listing chunk 0 for the directory header to name.
    close();
    const int count = int(listings.size());
    QByteArray chunks;
    for (int i = 0; i < count; ++i) {
        QByteArray chunk("PMGL");
        // The free space includes the quick-reference area. 0xFFFFFFFF in the two links below
        // marks an end of the chain.
        ChmPut32(chunk, quint32(chunkLength - 0x14 - listings[size_t(i)].size()));
        ChmPut32(chunk, 0);
        ChmPut32(chunk, i == 0 ? 0xFFFFFFFF : quint32(i - 1));
        ChmPut32(chunk, i + 1 == count ? 0xFFFFFFFF : quint32(i + 1));
        chunk.append(listings[size_t(i)]);
        chunk.append(ChmQuickRef(listingStarts[size_t(i)], chunkLength - quint32(chunk.size())));
        chunks.append(chunk);
    }
    // Gives the first name and number of each listing chunk, so a reader can go straight to the
    // right one. There is a single index chunk, so the first names must all fit in it.
    if (count > 1) {
        QByteArray index;
        std::vector<quint16> indexStarts;
        for (int i = 0; i < count; ++i) {
            indexStarts.push_back(quint16(index.size()));
            ChmPutEncInt(index, quint64(firstNames[size_t(i)].size()));
            index.append(firstNames[size_t(i)]);
            ChmPutEncInt(index, quint64(i));
        }
        QByteArray chunk("PMGI");
        ChmPut32(chunk, quint32(chunkLength - 0x08 - index.size()));
        chunk.append(index);
        chunk.append(ChmQuickRef(indexStarts, chunkLength - quint32(chunk.size())));
        chunks.append(chunk);
    }

    QByteArray dir("ITSP");
    ChmPut32(dir, 1);
    // The length of this header with its tag and identifier, 84 bytes; the chunks follow directly.
    ChmPut32(dir, 0x54);
    ChmPut32(dir, 0x0A);
    ChmPut32(dir, chunkLength);
    // The density behind the quick-reference area: 1 + (1 << 2) = 5 entries to a start, which
    // ChmQuickRef must match.
    ChmPut32(dir, 2);
    ChmPut32(dir, count > 1 ? 2 : 1);                           // depth
    // Chunks are numbered from 0 and the index follows the listings, so its number equals their
    // count.
    ChmPut32(dir, count > 1 ? quint32(count) : 0xFFFFFFFF);     // root index chunk
    ChmPut32(dir, 0);                                           // first listing chunk
    ChmPut32(dir, quint32(count - 1));                          // last listing chunk
    ChmPut32(dir, 0xFFFFFFFF);
    ChmPut32(dir, quint32(count + (count > 1 ? 1 : 0)));        // chunks
    ChmPut32(dir, 0x0419);
    dir.append(itspGuid);
    ChmPut32(dir, 0x54);
    ChmPut32(dir, 0xFFFFFFFF);
    ChmPut32(dir, 0xFFFFFFFF);
    ChmPut32(dir, 0xFFFFFFFF);
    dir.append(chunks);

    constexpr quint64 kHeader = 0x60;
    constexpr quint64 kSection0 = 0x18;
    const quint64 dirOffset = kHeader + kSection0;
    const quint64 contentOffset = dirOffset + quint64(dir.size());
    QByteArray out("ITSF");
    ChmPut32(out, 3);
    ChmPut32(out, quint32(kHeader));
    ChmPut32(out, 1);
    ChmPut32(out, 0);
    ChmPut32(out, 0x0419);
    out.append(itsfGuid);
    out.append(itsfGuid2);
    // Offset and length of the two header sections, the file-size block and the directory, and
    // then where the content begins.
    ChmPut64(out, kHeader);
    ChmPut64(out, kSection0);
    ChmPut64(out, dirOffset);
    ChmPut64(out, quint64(dir.size()));
    ChmPut64(out, contentOffset);
    ChmPut32(out, 0x01FE);
    ChmPut32(out, 0);
    // The size of the whole file, since the stored bytes come last.
    ChmPut64(out, contentOffset + quint64(stored.size()));
    ChmPut32(out, 0);
    ChmPut32(out, 0);
    out.append(dir);
    out.append(stored);
    return out;
}

// The tables of A-keywords, each naming one page: the topics, their URL
// table and strings, and the keyword tree (listing blocks of 2048 bytes,
// chained).
inline void AddChmAKeywords(TChmEntries& entries, const std::vector<std::pair<QString, QByteArray>>& keywords)
{
    // A keyword leads to its page in steps: the topic's number picks a 16-byte record here, that
    // holds an offset into the URL table, and the 12-byte record there holds an offset into the
    // strings, where the page name follows 8 bytes of zeros.
    QByteArray topics;
    QByteArray urls;
    QByteArray strings("\0", 1);
    QHash<QByteArray, quint32> topicOf;
    for (const auto& [keyword, page] : keywords) {
        // Keywords that share a page share its topic, so topic numbers stay equal to the record
        // positions.
        if (topicOf.contains(page))
            continue;
        const quint32 topic = quint32(topicOf.size());
        topicOf.insert(page, topic);
        ChmPut32(topics, 0);
        ChmPut32(topics, 0xFFFFFFFF);
        ChmPut32(topics, quint32(urls.size()));
        ChmPut16(topics, 6);
        ChmPut16(topics, 0);
        ChmPut32(urls, 0);
        ChmPut32(urls, topic);
        ChmPut32(urls, quint32(strings.size()));
        ChmPut32(strings, 0);
        ChmPut32(strings, 0);
        strings.append(page).append('\0');
    }
    constexpr int kBlock = 2048;
    std::vector<QByteArray> blocks;
    std::vector<int> counts;
    QByteArray block;
    int count = 0;
    // Keywords are written in the order given, so the caller must pass them in the order that a
    // reader's search expects.
    for (size_t i = 0; i < keywords.size(); ++i) {
        QByteArray entry;
        for (const QChar c : keywords[i].first)
            ChmPut16(entry, c.unicode());
        ChmPut16(entry, 0);
        ChmPut16(entry, 0);  // not a see-also
        ChmPut16(entry, 0);  // depth
        ChmPut32(entry, 0);  // the last part starts the keyword
        ChmPut32(entry, 0);
        ChmPut32(entry, 1);
        ChmPut32(entry, topicOf.value(keywords[i].second));
        ChmPut32(entry, 1);
        ChmPut32(entry, quint32(i * 13));
        // The 12 bytes are the block's own header. The count check keeps an empty block from being
        // closed.
        if (count > 0 && 12 + block.size() + entry.size() > kBlock) {
            blocks.push_back(block);
            counts.push_back(count);
            block.clear();
            count = 0;
        }
        block.append(entry);
        ++count;
    }
    // Pushed even when there are no keywords, so the last block's number below cannot wrap under
    // zero.
    blocks.push_back(block);
    counts.push_back(count);
    // The header comes to 76 bytes, so block b starts at 76 + 2048 * b.
    QByteArray tree;
    ChmPut16(tree, 0x293B);
    ChmPut16(tree, 2);
    ChmPut16(tree, kBlock);
    tree.append(QByteArray("X44").leftJustified(16, '\0'));
    ChmPut32(tree, 0);
    ChmPut32(tree, quint32(blocks.size() - 1));
    ChmPut32(tree, 0xFFFFFFFF);
    ChmPut32(tree, 0xFFFFFFFF);
    ChmPut32(tree, quint32(blocks.size()));
    ChmPut16(tree, 1);
    ChmPut32(tree, quint32(keywords.size()));
    ChmPut32(tree, 1251);
    ChmPut32(tree, 0x0419);
    ChmPut32(tree, 1);
    ChmPut32(tree, 10031);
    ChmPut32(tree, 0);
    ChmPut32(tree, 0);
    ChmPut32(tree, 0);
    for (size_t b = 0; b < blocks.size(); ++b) {
        QByteArray header;
        // The unused bytes: a block with 1000 bytes of entries has 2048 - 12 - 1000 = 1036, filled
        // with zeros below to keep the blocks equally long.
        ChmPut16(header, quint16(kBlock - 12 - blocks[b].size()));
        ChmPut16(header, quint16(counts[b]));
        ChmPut32(header, b == 0 ? 0xFFFFFFFF : quint32(b - 1));
        ChmPut32(header, b + 1 == blocks.size() ? 0xFFFFFFFF : quint32(b + 1));
        tree.append(header + blocks[b]);
        tree.append(QByteArray(kBlock - 12 - int(blocks[b].size()), '\0'));
    }
    entries.push_back({"/#TOPICS", topics});
    entries.push_back({"/#URLTBL", urls});
    entries.push_back({"/#URLSTR", strings});
    entries.push_back({"/$WWAssociativeLinks/BTree", tree});
}

// A help file of a start page and one topic, which context 101, the
// A-keywords "Проводки" and "HC_CHOOSING_TABLE" and the index keyword
// "Проводки" name; its texts in the Cyrillic code page, as such files are
// written.
inline TChmEntries SampleChmEntries()
{
    QByteArray system;
    ChmPut32(system, 3);
    // The length counts the closing zero, so "index.htm" is recorded as 10 bytes. The names in
    // records 1 and 2 must match entries in the list below, which carry a leading slash.
    auto record = [&system](quint16 code, const QByteArray& value) {
        const QByteArray data = value + '\0';
        system.append(char(code & 0xFF)).append(char(code >> 8));
        system.append(char(data.size() & 0xFF)).append(char(data.size() >> 8));
        system.append(data);
    };
    record(1, "velmirt.hhk");
    record(2, "index.htm");
    record(3, "\xD1\xEF\xF0\xE0\xE2\xEA\xE0");  // "Справка" in the code page
    QByteArray strings("\0", 1);
    // Offset 1, because the zero byte at offset 0 serves as the empty name.
    const quint32 topicAt = quint32(strings.size());
    strings.append("topic.htm");
    strings.append('\0');
    QByteArray map;
    // The byte length of the pairs that follow, two of 8 bytes each; another context would raise
    // it by 8.
    ChmPut32(map, 16);
    ChmPut32(map, 7);
    ChmPut32(map, 0);  // an empty name: no topic
    ChmPut32(map, 101);
    ChmPut32(map, topicAt);
    const QByteArray index = QStringLiteral(
        "<HTML><BODY><UL>\n"
        "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Сальдо\">"
        "<param name=\"Local\" value=\"index.htm\"></OBJECT>\n"
        "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Проводки\">"
        "<param name=\"Local\" value=\"topic.htm\"></OBJECT>\n"
        "</UL></BODY></HTML>\n").toUtf8();
    // The pages are UTF-8 and say so in their meta tag, unlike the title record above.
    const QByteArray start = QStringLiteral(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
        "<link rel=\"stylesheet\" type=\"text/css\" href=\"help.css\"></head><body><h1>Содержание</h1>"
        "<p>Начальная страница справки.</p><p><a href=\"topic.htm\">Проводки</a></p></body></html>").toUtf8();
    const QByteArray topic = QStringLiteral(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
        "<link rel=\"stylesheet\" type=\"text/css\" href=\"help.css\"></head><body><h1>Проводки</h1>"
        "<p>Раздел о проводках.</p></body></html>").toUtf8();
    TChmEntries entries = {
        {"/", QByteArray()},
        {"/#IVB", map},
        {"/#STRINGS", strings},
        {"/#SYSTEM", system},
        {"/help.css", "h1 { color: #800000; }"},
        {"/index.htm", start},
        {"/topic.htm", topic},
        {"/velmirt.hhk", index},
    };
    // The first two keywords share one topic and the third gets a second. They are listed in
    // rising order of their UTF-16 codes.
    AddChmAKeywords(entries, {{QStringLiteral("HC_CHOOSING_TABLE"), "topic.htm"},
                              {QStringLiteral("Проводки"), "topic.htm"},
                              {QStringLiteral("Содержание"), "index.htm"}});
    return entries;
}

// Replaces an existing file, and returns false if it cannot be opened or takes fewer bytes than
// given.
inline bool WriteChm(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}
