#pragma once
// What this process keeps of DAT files between reads and saves.
#include "configbase/ConfigBaseFile.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace Dat {

// Bases up to this size are read whole for the check and kept for the save.
constexpr int64_t WholeReadLimit = int64_t(256) << 20;

TDatVersion VersionOf(const struct stat& st);

// One version of a file, whole blocks only, read once into memory of its own
// (past the allocation fill: every byte is the file's) and never changed.
class TImage {
public:
    TImage(const TDatVersion& version, int64_t length);
    ~TImage();
    TImage(const TImage&) = delete;
    TImage& operator=(const TImage&) = delete;

    const uint8_t* Data() const { return m_data; }
    int64_t Length() const { return m_length; }
    const TDatVersion& Version() const { return m_version; }

private:
    friend std::shared_ptr<const TImage> ShareImage(int, const TDatVersion&, int, bool&);
    friend std::shared_ptr<const TImage> PrivateImage(const TDatVersion&, const std::vector<uint8_t>&);
    TDatVersion m_version;
    uint8_t* m_data = nullptr;
    int64_t m_length = 0;
    int64_t m_mapped = 0;
};

// The image of `version` that a base of this process reads, or null.
std::shared_ptr<const TImage> KeptImage(const TDatVersion& version);
// The image of the file open at fd, which the caller opened as `version`:
// the one in use, or read now. Null when the file is too large or
// cannot be read; then `changed` tells whether it is no longer that version.
std::shared_ptr<const TImage> ShareImage(int fd, const TDatVersion& version, int blockSize, bool& changed);
// An image of bytes made here (a state the file does not hold), for the
// caller alone: no other base finds it.
std::shared_ptr<const TImage> PrivateImage(const TDatVersion& version, const std::vector<uint8_t>& bytes);
// Drops the images of a file (device, inode) that this process changed.
void ForgetImages(uint64_t device, uint64_t inode);

// The owners of every block of a file this process saved, while the file
// still looks as the save left it; else null.
const std::vector<uint32_t>* SavedOwners(const struct stat& st, const TDatHeader& header);
// Remembers a file just saved (fd) with its header and block owners.
void RememberSave(int fd, const TDatHeader& header, const std::vector<uint32_t>& owners);

} // namespace Dat
