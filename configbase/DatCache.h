#pragma once
// What this process keeps of DAT files between reads and saves.
#include "configbase/ConfigBaseFile.h"

#include <cstdint>
#include <vector>

#include <sys/stat.h>

namespace Dat {

// Bases up to this size are read whole for the check and kept for the save.
constexpr int64_t WholeReadLimit = int64_t(256) << 20;

// The owners of every block of a file this process saved, while the file
// still looks as the save left it; else null.
const std::vector<uint32_t>* SavedOwners(const struct stat& st, const TDatHeader& header);
// Remembers a file just saved (fd) with its header and block owners.
void RememberSave(int fd, const TDatHeader& header, const std::vector<uint32_t>& owners);

} // namespace Dat
