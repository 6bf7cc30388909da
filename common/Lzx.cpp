/*
 * Decodes LZX frames into a sliding window and copies each finished frame out. DecodeFrame drives
 * it: ReadBlockHeader loads a block's code tables or stored offsets, DecodeRun fills the window
 * until the block or frame ends, and TranslateCalls rewrites call operands in the output. The
 * window, block state, code lengths and last three offsets live on between frames, so frames must
 * come in stream order from a Reset.
 */
#include "common/Lzx.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kVerbatim = 1;
constexpr int kAligned = 2;
constexpr int kUncompressed = 3;
constexpr int kPretreeSymbols = 20;
constexpr int kMinMatch = 2;
constexpr int kPrimaryLengths = 7;
// Calls are translated in the first 32768 frames after a reset only.
constexpr uint32_t kTranslatedFrames = 32768;

// Extra is how many further bits an offset slot reads, Base the first value it covers. Slots 0 to
// 3 read none; slot 6 reads 2 and starts at 8, so slot 7 starts at 12.
struct TSlots {
    std::array<uint8_t, 51> Extra {};
    std::array<uint32_t, 51> Base {};
    constexpr TSlots()
    {
        uint32_t base = 0;
        for (int i = 0; i < 51; ++i) {
            Extra[i] = uint8_t(i < 4 ? 0 : std::min((i - 2) >> 1, 17));
            Base[i] = base;
            base += 1u << Extra[i];
        }
    }
};
constexpr TSlots kSlots;

int PositionSlots(int windowBits)
{
    if (windowBits == 21)
        return 50;
    if (windowBits == 20)
        return 42;
    return windowBits * 2;
}

} // namespace

// Sixteen-bit little-endian words read from the most significant bit. Past
// the end it reads zeros, and a reader more than two words past it is
// overrun: the decoder gives up there.
class TLzxDecoder::TBits {
public:
    TBits(const uchar* data, qsizetype length) : m_data(data), m_length(length) {}

    uint32_t Read(int n)
    {
        if (n == 0)
            return 0;
        if (n > 16)
            return Read(n - 16) << 16 | Read(16);
        // Unread bits sit at the top of m_buffer. At most 15 are left after a read, so one more
        // word fits below them.
        while (m_left < n) {
            m_buffer |= Word() << (16 - m_left);
            m_left += 16;
        }
        const uint32_t value = m_buffer >> (32 - n);
        m_buffer <<= n;
        m_left -= n;
        return value;
    }
    bool Overrun() const { return m_pos > m_length + 4; }

    // The padding before the stored bytes of an uncompressed block: the rest
    // of the current word, or a whole word when the stream is at a word's
    // start.
    void AlignForBytes()
    {
        if (m_left == 0)
            m_pos += 2;
        Restart();
    }
    // Bits start again at the next byte (after stored bytes).
    void Restart()
    {
        m_left = 0;
        m_buffer = 0;
    }
    void SkipByte() { ++m_pos; }
    bool Bytes(uchar* out, qsizetype n)
    {
        if (n < 0 || m_pos > m_length || n > m_length - m_pos)
            return false;
        std::memcpy(out, m_data + m_pos, size_t(n));
        m_pos += n;
        return true;
    }
    bool Dword(uint32_t& value)
    {
        uchar b[4];
        if (!Bytes(b, 4))
            return false;
        value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }

private:
    uint32_t Word()
    {
        uint32_t word = 0;
        if (m_pos < m_length)
            word = m_data[m_pos];
        if (m_pos + 1 < m_length)
            word |= uint32_t(m_data[m_pos + 1]) << 8;
        m_pos += 2;
        return word;
    }

    const uchar* m_data;
    qsizetype m_length;
    qsizetype m_pos = 0;
    uint32_t m_buffer = 0;
    int m_left = 0;
};

// Lengths must be 0 to 16, as they index m_count. Symbols are stored by length and, within one
// length, by number; Decode relies on that order.
bool TLzxDecoder::THuffman::Build(const uint8_t* lengths, int count)
{
    m_count.fill(0);
    for (int i = 0; i < count; ++i)
        ++m_count[lengths[i]];
    m_count[0] = 0;
    int left = 1;
    for (int len = 1; len <= 16; ++len) {
        // left counts the codes still free at this length. Lengths 1, 2, 2 take it from 1 to 1 to
        // 0 and fit; 1, 1, 1 bring it to -1.
        left = left * 2 - m_count[len];
        if (left < 0)
            return false;
    }
    std::array<uint16_t, 17> offset {};
    for (int len = 1; len < 16; ++len)
        offset[len + 1] = uint16_t(offset[len] + m_count[len]);
    m_symbols.assign(size_t(offset[16] + m_count[16]), 0);
    for (int i = 0; i < count; ++i) {
        if (lengths[i])
            m_symbols[offset[lengths[i]]++] = uint16_t(i);
    }
    return true;
}

// Here first is the lowest code of the current length and index the place of its symbol. With
// lengths 1, 2, 2 the bits 1, 0 miss at length 1, then give code 2, first 2 and index 1: the
// second symbol.
int TLzxDecoder::THuffman::Decode(TBits& bits) const
{
    int code = 0;
    int first = 0;
    int index = 0;
    for (int len = 1; len <= 16; ++len) {
        code |= int(bits.Read(1));
        const int count = m_count[len];
        if (code < first + count)
            return m_symbols[size_t(index + code - first)];
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    return -1;
}

// The later members are computed from the earlier ones, so their order of declaration matters. The
// window is cut to the frames the output can fill: 100000 bytes need 4 frames, 131072 bytes.
// m_windowSize stays uncut, because offsets wrap by it.
TLzxDecoder::TLzxDecoder(int windowBits, quint64 largestOutput)
    : m_windowBits(std::clamp(windowBits, MinWindowBits, MaxWindowBits)),
      m_windowSize(1u << m_windowBits),
      m_mainSymbols(NumChars + PositionSlots(m_windowBits) * 8),
      m_window(size_t(std::min<quint64>(m_windowSize, (largestOutput / FrameSize + 1) * FrameSize)))
{
    Reset();
}

// The window keeps its old bytes; m_sinceReset at 0 makes DecodeRun refuse matches into them. The
// length tables must be zeroed, because ReadLengths codes lengths as differences from their former
// values.
void TLzxDecoder::Reset()
{
    m_position = 0;
    m_sinceReset = 0;
    m_r0 = m_r1 = m_r2 = 1;
    m_headerRead = false;
    m_translationSize = 0;
    m_translationStarted = false;
    m_framesSinceReset = 0;
    m_blockType = 0;
    m_blockLength = 0;
    m_blockRemaining = 0;
    m_broken = false;
    m_mainLengths.fill(0);
    m_lengthLengths.fill(0);
}

bool TLzxDecoder::ReadLengths(TBits& bits, uint8_t* lengths, int first, int last, int capacity)
{
    uint8_t pre[kPretreeSymbols];
    for (uint8_t& length : pre)
        length = uint8_t(bits.Read(4));
    THuffman pretree;
    if (!pretree.Build(pre, kPretreeSymbols))
        return false;
    for (int x = first; x < last;) {
        const int z = pretree.Decode(bits);
        if (z < 0 || bits.Overrun())
            return false;
        int run = 1;
        uint8_t value = 0;
        if (z == 17) {
            run = int(bits.Read(4)) + 4;
        } else if (z == 18) {
            run = int(bits.Read(5)) + 20;
        } else if (z == 19) {
            run = int(bits.Read(1)) + 4;
            const int same = pretree.Decode(bits);
            if (same < 0 || same > 16)
                return false;
            value = uint8_t((lengths[x] + 17 - same) % 17);
        } else {
            // A difference modulo 17: old length 3 and symbol 5 give (3 + 17 - 5) % 17 = 15.
            value = uint8_t((lengths[x] + 17 - z) % 17);
        }
        // Bounded by the array and not by last: a run of 51 from entry 248 of the 249 ends at 299,
        // inside the 313 there are.
        if (run > capacity - x)
            return false;
        std::fill_n(lengths + x, run, value);
        x += run;
    }
    return !bits.Overrun();
}

bool TLzxDecoder::ReadBlockHeader(TBits& bits)
{
    // m_blockType still names the finished block. A stored block of odd length is followed by one
    // padding byte.
    if (m_blockType == kUncompressed) {
        if (m_blockLength & 1)
            bits.SkipByte();
        bits.Restart();
    }
    m_blockType = int(bits.Read(3));
    m_blockLength = bits.Read(24);
    m_blockRemaining = m_blockLength;
    switch (m_blockType) {
    case kAligned:
        for (uint8_t& length : m_alignedLengths)
            length = uint8_t(bits.Read(3));
        if (!m_aligned.Build(m_alignedLengths.data(), AlignedSymbols))
            return false;
        [[fallthrough]];
    case kVerbatim:
        if (!ReadLengths(bits, m_mainLengths.data(), 0, NumChars, int(m_mainLengths.size())) ||
            !ReadLengths(bits, m_mainLengths.data(), NumChars, m_mainSymbols, int(m_mainLengths.size())) ||
            !m_main.Build(m_mainLengths.data(), m_mainSymbols))
            return false;
        if (m_mainLengths[0xE8] != 0)
            m_translationStarted = true;
        if (!ReadLengths(bits, m_lengthLengths.data(), 0, LengthSymbols, int(m_lengthLengths.size())) ||
            !m_length.Build(m_lengthLengths.data(), LengthSymbols))
            return false;
        return true;
    case kUncompressed:
        // Stored bytes bring no code lengths to test for 0xE8, so translation is switched on at
        // once.
        m_translationStarted = true;
        bits.AlignForBytes();
        return bits.Dword(m_r0) && bits.Dword(m_r1) && bits.Dword(m_r2);
    default:
        return false;
    }
}

bool TLzxDecoder::DecodeRun(TBits& bits, int run)
{
    uchar* window = m_window.data();
    const uint32_t mask = m_windowSize - 1;
    if (m_blockType == kUncompressed) {
        if (!bits.Bytes(window + m_position, run))
            return false;
        m_position += uint32_t(run);
        m_sinceReset += uint64_t(run);
        return true;
    }
    for (int made = 0; made < run;) {
        const int symbol = m_main.Decode(bits);
        if (symbol < 0 || bits.Overrun())
            return false;
        if (symbol < NumChars) {
            window[m_position++] = uchar(symbol);
            ++m_sinceReset;
            ++made;
            continue;
        }
        const int element = symbol - NumChars;
        // The low three bits give the length, 7 meaning that a second code adds to it: 7 with
        // footer 10 makes 17, and 19 with the minimum match.
        int length = element & kPrimaryLengths;
        if (length == kPrimaryLengths) {
            const int footer = m_length.Decode(bits);
            if (footer < 0)
                return false;
            length += footer;
        }
        length += kMinMatch;
        const int slot = element >> 3;
        uint32_t offset = 0;
        if (slot == 0) {
            offset = m_r0;
        } else if (slot == 1) {
            // A repeated offset moves to the front by a swap; slot 2 swaps first and third and
            // leaves m_r1 alone.
            offset = m_r1;
            m_r1 = m_r0;
            m_r0 = offset;
        } else if (slot == 2) {
            offset = m_r2;
            m_r2 = m_r0;
            m_r0 = offset;
        } else {
            const int extra = kSlots.Extra[size_t(slot)];
            // Less 2, because slots 0 to 2 name the repeated offsets: slot 3 is offset 1, and slot
            // 6 with extra bits 3 is 8 - 2 + 3 = 9.
            offset = kSlots.Base[size_t(slot)] - 2;
            if (m_blockType == kAligned && extra >= 3) {
                // The low three bits come from the aligned code. With 5 extra bits, plain bits of
                // value 2 and aligned symbol 3 add 2 * 8 + 3 = 19.
                offset += bits.Read(extra - 3) << 3;
                const int aligned = m_aligned.Decode(bits);
                if (aligned < 0)
                    return false;
                offset += uint32_t(aligned);
            } else {
                offset += bits.Read(extra);
            }
            m_r2 = m_r1;
            m_r1 = m_r0;
            m_r0 = offset;
        }
        // A match stays inside its frame and its block, and reaches back no
        // further than the window and what was decoded since the reset.
        if (length > run - made || offset == 0 || offset > m_windowSize || uint64_t(offset) > m_sinceReset)
            return false;
        // Copied byte by byte, since a match may overlap its own output: offset 1 repeats the last
        // byte. The mask wraps to the window's end, a place that a shortened window may not have.
        for (int i = 0; i < length; ++i, ++m_position) {
            const uint32_t from = (m_position - offset) & mask;
            if (from >= m_window.size())
                return false;
            window[m_position] = window[from];
        }
        m_sinceReset += uint64_t(length);
        made += length;
    }
    return !bits.Overrun();
}

// Each frame's calls are translated on their own, from the frame's first
// byte to ten bytes before its end: a call's four bytes never reach the
// last six. The last frame is whole like the others, so calls in the last
// ten bytes of the section's data are translated too.
void TLzxDecoder::TranslateCalls(uchar* frame, uint64_t frameStart) const
{
    if (m_framesSinceReset >= kTranslatedFrames || m_translationSize == 0 || !m_translationStarted)
        return;
    int32_t position = int32_t(frameStart & 0x7FFFFFFF);
    for (int i = 0; i < FrameSize - 10;) {
        if (frame[i] != 0xE8) {
            ++i;
            ++position;
            continue;
        }
        uchar* p = frame + i + 1;
        const int32_t absolute =
            int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        // Other operands stay as they are. At position 1000 with size 4096, operand 1500 becomes
        // 500 and operand -200 becomes 3896.
        if (absolute >= -position && absolute < m_translationSize) {
            const int32_t relative = absolute >= 0 ? absolute - position : absolute + m_translationSize;
            for (int b = 0; b < 4; ++b)
                p[b] = uchar(uint32_t(relative) >> (8 * b));
        }
        i += 5;
        position += 5;
    }
}

bool TLzxDecoder::DecodeFrame(const uchar* in, qsizetype inLength, uchar* out)
{
    // A filled window starts over at 0. Its size is a multiple of the frame, so no frame wraps
    // midway.
    m_position &= m_windowSize - 1;
    if (m_broken || inLength < 0 || m_position + uint32_t(FrameSize) > m_window.size()) {
        m_broken = true;
        return false;
    }
    m_broken = true;  // until the frame is whole
    const uint32_t frameStart = m_position;
    const uint64_t sinceReset = m_sinceReset;
    TBits bits(in, inLength);
    if (!m_headerRead) {
        if (bits.Read(1))
            m_translationSize = int32_t(bits.Read(32));
        m_headerRead = true;
    }
    for (int produced = 0; produced < FrameSize;) {
        // A loop, since a block may be empty. Each header uses up input, so this cannot go on for
        // ever.
        if (m_blockRemaining == 0) {
            if (!ReadBlockHeader(bits) || bits.Overrun())
                return false;
            continue;
        }
        const int run = int(std::min<uint32_t>(m_blockRemaining, uint32_t(FrameSize - produced)));
        if (!DecodeRun(bits, run))
            return false;
        m_blockRemaining -= uint32_t(run);
        produced += run;
    }
    // Only a whole frame reaches out. Calls are translated there and not in the window, because
    // later matches copy the untranslated bytes.
    std::memcpy(out, m_window.data() + frameStart, size_t(FrameSize));
    TranslateCalls(out, sinceReset);
    ++m_framesSinceReset;
    m_broken = false;
    return true;
}
