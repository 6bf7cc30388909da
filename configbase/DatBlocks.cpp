// Blocks and chains of a DAT file: the header, the free list, reading and
// writing an object's chain, and the walk of the whole base.
#include "configbase/ConfigBaseFile.h"
#include "configbase/DatBlockFormat.h"
#include "configbase/DatCache.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include <sys/stat.h>

using namespace Dat;

void TConfigBaseFile::WriteHeader()
{
    uint8_t h[10];
    PutU16(h, Header.Signature);
    PutU16(h + 2, Header.Format);
    PutU16(h + 4, uint16_t(Header.BlockSize));
    PutU16(h + 6, Header.LastBlock);
    PutU16(h + 8, Header.FirstFreeBlock);
    WriteAt(0, h, 10);
}

int64_t TConfigBaseFile::FileBlocks(int64_t atLeast)
{
    // The size is known from opening and from our own writes; another
    // process may have grown the file meanwhile, so ask again before refusing.
    if (m_fileSize / Header.BlockSize < atLeast) {
        struct stat st;
        if (::fstat(FileHandle, &st) == 0)
            m_fileSize = std::max<int64_t>(m_fileSize, st.st_size);
    }
    return m_fileSize / Header.BlockSize;
}

void TConfigBaseFile::MarkOwner(uint16_t block, uint32_t owner)
{
    // Taken once for every block the header counts: grown block by block,
    // a large file's owners were copied over and over.
    if (block >= m_owner.size())
        m_owner.resize(std::max<size_t>(size_t(block), Header.LastBlock) + 1, 0);
    m_owner[block] = owner;
}

QString TConfigBaseFile::CheckStructure()
{
    std::vector<uint32_t> owner;
    return WalkStructure(owner);
}

QString TConfigBaseFile::WalkStructure(std::vector<uint32_t>& owners)
{
    const QString damaged = QStringLiteral("Файл разрушен или имеет старую версию.");
    const QString incomplete = QStringLiteral("Объект загружен неполностью.");
    const QString badLength = QStringLiteral("Неверная длина блока.");
    if (!IsOpen() || Header.BlockSize < DatMinBlockSize)
        return damaged;
    struct stat st;
    if (::fstat(FileHandle, &st) != 0)
        return SystemErrorText(errno) + QLatin1Char('.');
    const int b = Header.BlockSize;
    const uint32_t last = Header.LastBlock;
    const int64_t present = (m_frozen ? m_image->Length() : st.st_size) / b;  // whole blocks in the file
    m_fileSize = std::max<int64_t>(m_fileSize, st.st_size);
    owners.assign(size_t(last) + 1, 0);

    LoadWholeFile();

    // Every object from the root down; a block met twice is shared (or a
    // loop), so the walk ends.
    struct TItem {
        uint16_t First;
        uint8_t Kind;
    };
    std::vector<TItem> todo{{1, cdkPart}};
    std::vector<uint8_t>& dir = m_scratch;
    while (!todo.empty()) {
        const TItem item = todo.back();
        todo.pop_back();
        const uint32_t owner = uint32_t(item.First) + 1;
        uint32_t block = item.First;
        if (block == 0 || block > last || owners[block] != 0)
            return damaged;
        if (block >= present)
            return incomplete;
        const uint8_t* p = BlockData(uint16_t(block));
        const int32_t length = GetI32(p + 4);
        if (length < 0)
            return badLength;
        const bool isDir = item.Kind == cdkPart;
        if (isDir)
            dir.resize(size_t(std::min<int64_t>(length, (int64_t(last) + 1) * b)));
        int64_t have = 0;
        for (int header = 8;; header = 2) {
            const int64_t part = std::min<int64_t>(length - have, b - header);
            if (isDir && part > 0)
                std::memcpy(dir.data() + have, p + header, size_t(part));
            have += std::max<int64_t>(part, 0);
            owners[block] = owner;
            const uint16_t next = GetU16(p);
            if (next == 0)
                break;
            if (have >= length)
                return badLength;
            if (next > last || owners[next] != 0)
                return damaged;
            if (next >= present)
                return incomplete;
            block = next;
            p = BlockData(next);
        }
        if (have < length)
            return incomplete;
        if (!isDir)
            continue;
        int64_t pos = 0;
        while (pos + 6 <= length) {
            const uint8_t* e = dir.data() + pos;
            const int16_t n = GetI16(e + 4);
            if (n < 0 || pos + 6 + n > length)
                break;
            if (GetU16(e) != 0)
                todo.push_back({GetU16(e), cdkPart});
            if (GetU16(e + 2) != 0)
                todo.push_back({GetU16(e + 2), cdkCollection});
            pos += 6 + n;
        }
        if (pos != length)
            return QStringLiteral("Нарушена целостность раздела.");
    }

    // The free list: free blocks only, each once, to its end.
    const QString badFree = QStringLiteral("Не удалось выделить свободный блок.");
    for (uint32_t block = Header.FirstFreeBlock; block != 0;) {
        if (block > last || block >= present || owners[block] != 0)
            return badFree;
        const uint8_t* p = BlockData(uint16_t(block));
        if (GetI32(p + 4) != 0)
            return badFree;
        owners[block] = OwnerFree;
        block = GetU16(p);
    }
    // Last, the header names every block up to the last: a file that ends before
    // it would have blocks past its end that nothing holds once written.
    if (int64_t(last) + 1 > present)
        return damaged;
    return QString();
}

// --- blocks ----------------------------------------------------------------

uint16_t TConfigBaseFile::AllocBlock()
{
    const QString failed = QStringLiteral("Не удалось выделить свободный блок.");
    // Block numbers are 16-bit: past 65535 the file is full, whatever else
    // the save would find.
    if (Header.FirstFreeBlock == 0 && Header.LastBlock == 0xFFFF)
        FileError(failed);
    BeginWrite();
    if (Header.FirstFreeBlock == 0) {
        ++Header.LastBlock;
        MarkOwner(Header.LastBlock, OwnerTaken);
        return Header.LastBlock;
    }
    // The head must be a block the whole check found on the free list, or
    // one this save freed: never a block in use.
    const uint16_t head = Header.FirstFreeBlock;
    if (head > Header.LastBlock || head >= m_owner.size() || m_owner[head] != OwnerFree)
        FileError(failed);
    uint8_t first[8];
    if (int64_t(head) + 1 > FileBlocks(int64_t(head) + 1))
        FileError(failed);
    ReadAt(int64_t(head) * Header.BlockSize, first, 8);
    if (GetI32(first + 4) != 0)
        FileError(failed);
    Header.FirstFreeBlock = GetU16(first);
    MarkOwner(head, OwnerTaken);
    return head;
}

void TConfigBaseFile::FreeBlock(uint16_t block)
{
    uint8_t first[8] = {};
    PutU16(first, Header.FirstFreeBlock);
    WriteAt(int64_t(block) * Header.BlockSize, first, 8);
    Header.FirstFreeBlock = block;
    MarkOwner(block, OwnerFree);
}

void TConfigBaseFile::Reserve(TCfgDescriptor& d, int64_t length)
{
    const int b = Header.BlockSize;
    if (length > INT32_MAX)
        FileError(QStringLiteral("Неверная длина блока."));
    const int64_t need = std::max<int64_t>((length + b - 1) / b, 1) * b;
    if (int64_t(d.Data.size()) < need)
        d.Data.resize(size_t(need));
    d.Capacity = int32_t(std::min<int64_t>(int64_t(d.Data.size()), INT32_MAX));
}

void TConfigBaseFile::ReadChain(uint16_t firstBlock, TCfgDescriptor& d)
{
    const int b = Header.BlockSize;
    const QString incomplete = QStringLiteral("Объект загружен неполностью.");
    const QString badLength = QStringLiteral("Неверная длина блока.");
    const uint8_t* buf = nullptr;
    d.FromImage = false;
    // Whether every block came from the file's image (not from a block
    // changed here or a run read ahead).
    const auto imageStart = m_image ? reinterpret_cast<uintptr_t>(m_image->Data()) : 0;
    const auto imageEnd = m_image ? imageStart + uintptr_t(m_image->Length()) : 0;
    bool fromImage = m_image != nullptr;

    auto readBlock = [&](uint16_t block) {
        if (block > Header.LastBlock || int64_t(block) + 1 > FileBlocks(int64_t(block) + 1))
            FileError(incomplete);
        buf = BlockData(block);
        const auto at = reinterpret_cast<uintptr_t>(buf);
        fromImage = fromImage && at >= imageStart && at + uintptr_t(b) <= imageEnd;
    };

    readBlock(firstBlock);
    const int32_t length = GetI32(buf + 4);
    if (length < 0)
        FileError(badLength);
    // A chain cannot hold more blocks than the file has; checked before the
    // memory is taken, so a damaged length cannot ask for gigabytes.
    const int64_t needed = BlocksFor(length, b);
    if (needed > Header.LastBlock || needed + 1 > FileBlocks(needed + 1))
        FileError(incomplete);
    Reserve(d, length);
    d.Blocks.clear();
    d.Blocks.push_back(firstBlock);

    int64_t have = std::min<int64_t>(length, b - 8);
    std::memcpy(d.Data.data(), buf + 8, size_t(have));
    uint16_t next = GetU16(buf);
    while (next != 0) {
        // Every block holds data: a chain that goes on after the last byte
        // (a loop among them) is too long.
        if (have >= length)
            FileError(badLength);
        readBlock(next);
        const int64_t part = std::min<int64_t>(length - have, b - 2);
        std::memcpy(d.Data.data() + have, buf + 2, size_t(part));
        have += part;
        d.Blocks.push_back(next);
        next = GetU16(buf);
    }
    if (have < length)
        FileError(incomplete);
    // A block belongs to one object: a chain that runs into a block that
    // another object (or the free list) holds is damage, and writing it back
    // would change that other object.
    const uint32_t owner = uint32_t(firstBlock) + 1;
    for (uint16_t block : d.Blocks)
        if (block < m_owner.size() && m_owner[block] != 0 && m_owner[block] != owner)
            FileError(QStringLiteral("Нарушена целостность раздела."));
    for (uint16_t block : d.Blocks)
        MarkOwner(block, owner);
    d.Length = length;
    d.BlockCount = int32_t(d.Blocks.size());
    if (fromImage) {
        if (d.Image != m_image)
            d.Image = m_image;
        d.ImageBlockSize = b;
        d.FromImage = true;
    }
}

void TConfigBaseFile::WriteObject(TCfgDescriptor& d)
{
    const int b = Header.BlockSize;
    const int64_t n = BlocksFor(d.Length, b);
    if (n > 0xFFFF)
        FileError(QStringLiteral("Не удалось выделить свободный блок."));
    const uint16_t first = d.Blocks.empty() ? 0 : d.Blocks.front();
    if (int64_t(d.Blocks.size()) != n) {
        while (int64_t(d.Blocks.size()) < n)
            d.Blocks.push_back(AllocBlock());
        while (int64_t(d.Blocks.size()) > n) {
            const uint16_t last = d.Blocks.back();
            d.Blocks.pop_back();
            FreeBlock(last);
        }
        d.BlockCount = int32_t(d.Blocks.size());
        WriteHeader();
        // Other copies of this object now own the same chain: they grow or
        // shrink from it when they are written, instead of writing into
        // blocks that were freed here.
        for (TCfgDescriptor& other : Descriptors)
            if (&other != &d && other.InUse() && !other.Blocks.empty() && other.Blocks.front() == first) {
                other.Blocks = d.Blocks;
                other.BlockCount = d.BlockCount;
            }
    }
    for (uint16_t block : d.Blocks)
        MarkOwner(block, uint32_t(d.Blocks.front()) + 1);

    uint8_t* buf = BlockBuffer.data();
    const uint8_t* data = d.Data.data();
    int64_t done = 0;
    for (size_t i = 0; i < d.Blocks.size(); ++i) {
        const int header = i == 0 ? 8 : 2;
        const int64_t part = std::min<int64_t>(d.Length - done, b - header);
        std::memset(buf, 0, size_t(header));
        if (i == 0)
            PutI32(buf + 4, d.Length);
        if (part > 0)
            std::memcpy(buf + header, data + done, size_t(part));
        if (header + part < b)
            std::memset(buf + header + part, 0, size_t(b - header - part));
        done += std::max<int64_t>(part, 0);
        PutU16(buf, done < d.Length ? d.Blocks[i + 1] : 0);
        WriteAt(int64_t(d.Blocks[i]) * b, buf, size_t(b));
    }
    d.Flags &= uint16_t(~cdfChanged);
    d.FromImage = false;  // Data is what was written now
}
