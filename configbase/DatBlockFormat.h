#pragma once
// The stored form of a DAT file's blocks: little-endian fields, the room a
// chain needs, and what a save knows holds each block.
#include <QtEndian>

#include <cstdint>

namespace Dat {

inline uint16_t GetU16(const uint8_t* p) { return qFromLittleEndian<uint16_t>(p); }
inline int16_t GetI16(const uint8_t* p) { return qFromLittleEndian<int16_t>(p); }
inline int32_t GetI32(const uint8_t* p) { return qFromLittleEndian<int32_t>(p); }
inline void PutU16(uint8_t* p, uint16_t v) { qToLittleEndian<uint16_t>(v, p); }
inline void PutI32(uint8_t* p, int32_t v) { qToLittleEndian<int32_t>(v, p); }

// Blocks an object of length L takes: the first holds B - 8 data bytes, every
// further one B - 2.
inline int64_t BlocksFor(int64_t length, int blockSize)
{
    const int64_t n = (length + blockSize + 3) / (blockSize - 2);
    return n < 1 ? 1 : n;
}

// Where byte pos of an object's data lies along its chain: the block's place
// in chain order and the offset in that block.
struct TChainPlace {
    int64_t Index;
    int Offset;
};
inline TChainPlace ChainPlace(int64_t pos, int blockSize)
{
    if (pos < blockSize - 8)
        return {0, int(pos + 8)};
    const int64_t rest = pos - (blockSize - 8);
    return {1 + rest / (blockSize - 2), int(2 + rest % (blockSize - 2))};
}

constexpr uint32_t OwnerFree = 0x10001;   // on the free list
constexpr uint32_t OwnerTaken = 0x10002;  // allocated, not yet part of a written object

} // namespace Dat
