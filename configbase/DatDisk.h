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
// Frees a name of the store's own: whatever stands there goes, a link
// itself and never what it names, a folder only when empty.
bool RemoveFile(const QByteArray& path);
bool RenameFile(const QByteArray& from, const QByteArray& to);
// The entry itself (a link is never followed) takes a name that nothing
// holds; EEXIST when something stands there, which is never replaced.
bool RenameToFreeName(const QByteArray& from, const QByteArray& to);
bool Exists(const QByteArray& path);
// The bytes of a plain file open at fd; ENOMEM for one larger than memory
// allows.
bool ReadWhole(int fd, std::vector<uint8_t>& out);

} // namespace Dat
