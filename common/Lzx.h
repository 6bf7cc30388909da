#pragma once
// The LZX decoder of compiled help files: frames of 32 KiB decoded one after
// another from a reset, every read bounded by the frame's input and every
// match by what was decoded since the reset. Every frame is whole, the last
// one too: help compilers pad the compressed section past its end.
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <vector>

class TLzxDecoder {
public:
    static constexpr int FrameSize = 0x8000;
    static constexpr int MinWindowBits = 15;
    static constexpr int MaxWindowBits = 21;

    // windowBits between MinWindowBits and MaxWindowBits. A stream of no
    // more than largestOutput bytes needs no larger window than that.
    TLzxDecoder(int windowBits, quint64 largestOutput);

    // Forgets everything decoded: the next frame starts a new stream.
    void Reset();
    // Decodes the next frame from its compressed bytes into out (FrameSize
    // bytes); false when they are damaged, after which only a Reset makes the
    // decoder usable again.
    bool DecodeFrame(const uchar* in, qsizetype inLength, uchar* out);

private:
    class TBits;
    class THuffman {
    public:
        // False for lengths that over-fill the code; no lengths at all is an
        // empty code that decodes nothing.
        bool Build(const uint8_t* lengths, int count);
        // The symbol, or -1 for a code the lengths do not assign.
        int Decode(TBits& bits) const;

    private:
        std::array<uint16_t, 17> m_count {};
        std::vector<uint16_t> m_symbols;
    };

    bool ReadLengths(TBits& bits, uint8_t* lengths, int first, int last, int capacity);
    bool ReadBlockHeader(TBits& bits);
    // The next run bytes of the current block.
    bool DecodeRun(TBits& bits, int run);
    // Calls of the frame that starts frameStart bytes after the reset.
    void TranslateCalls(uchar* frame, uint64_t frameStart) const;

    static constexpr int NumChars = 256;
    static constexpr int MaxMainSymbols = NumChars + 50 * 8;
    static constexpr int LengthSymbols = 249;
    static constexpr int AlignedSymbols = 8;
    // Runs of lengths may pass the last one by up to 50.
    static constexpr int LengthSlack = 64;

    const int m_windowBits;
    const uint32_t m_windowSize;
    const int m_mainSymbols;
    std::vector<uchar> m_window;

    uint32_t m_position = 0;       // in the window
    uint64_t m_sinceReset = 0;     // bytes decoded since the reset
    uint32_t m_r0 = 1, m_r1 = 1, m_r2 = 1;
    bool m_headerRead = false;
    int32_t m_translationSize = 0;
    bool m_translationStarted = false;
    uint32_t m_framesSinceReset = 0;
    int m_blockType = 0;
    uint32_t m_blockLength = 0;
    uint32_t m_blockRemaining = 0;
    bool m_broken = false;

    std::array<uint8_t, MaxMainSymbols + LengthSlack> m_mainLengths {};
    std::array<uint8_t, LengthSymbols + LengthSlack> m_lengthLengths {};
    std::array<uint8_t, AlignedSymbols> m_alignedLengths {};
    THuffman m_main;
    THuffman m_length;
    THuffman m_aligned;
};
