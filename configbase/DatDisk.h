#pragma once
// Changes to disk. Each goes past the fault-injection hook first; false with
// errno set when it fails.
#include "configbase/ConfigBaseFile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Dat {

bool Allowed(TDatDiskOp op, const QByteArray& path);
bool WriteAll(int fd, const QByteArray& path, const void* buffer, size_t size, int64_t offset);
bool FlushFile(int fd, const QByteArray& path);
QByteArray FolderOf(const QByteArray& path);
// A file's creation, renaming or deletion lasts only once its folder is
// flushed too.
bool FlushFolder(const QByteArray& path);
bool TruncateFile(int fd, const QByteArray& path, int64_t size);
bool RemoveFile(const QByteArray& path);
bool RenameFile(const QByteArray& from, const QByteArray& to);
bool Exists(const QByteArray& path);
bool ReadWhole(const QByteArray& path, std::vector<uint8_t>& out);

} // namespace Dat
