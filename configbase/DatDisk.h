#pragma once
// Changes to disk. Each goes past the fault-injection hook first; false with
// errno set when it fails.
#include "configbase/ConfigBaseFile.h"

#include <QByteArray>

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Dat {

bool Allowed(TDatDiskOp op, const QByteArray& path);
bool WriteAll(int fd, const QByteArray& path, const void* buffer, size_t size, int64_t offset);
bool FlushFile(int fd, const QByteArray& path);
QByteArray FolderOf(const QByteArray& path);
// The last component of a path: its entry in the folder that holds it.
QByteArray EntryOf(const QByteArray& path);

// The steps below go by the folder the store walked and holds (`folder`, its
// descriptor) and the path's last component in it, never by the path walked
// anew; the path names the file in messages and to the hook.

// A file's creation, renaming or deletion lasts only once its folder is
// flushed too.
bool FlushFolder(int folder, const QByteArray& path);
bool TruncateFile(int fd, const QByteArray& path, int64_t size);
// Frees a name of the store's own: whatever stands there goes, a link
// itself and never what it names, a folder only when empty.
bool RemoveFile(int folder, const QByteArray& path);
// Removes a file the store made (`made`: its state) only while the name
// still holds it; a file another hand put there stays. True also when the
// name holds another file or nothing.
bool RemoveOwnFile(int folder, const QByteArray& path, const struct stat& made);
bool RenameFile(int folder, const QByteArray& from, const QByteArray& to);
// The entry itself (a link is never followed) takes a name that nothing
// holds; EEXIST when something stands there, which is never replaced.
bool RenameToFreeName(int folder, const QByteArray& from, const QByteArray& to);
// Names the file open at fd (made without a name) by the path's entry.
bool NameFile(int fd, int folder, const QByteArray& path, TDatDiskOp op);
bool Exists(int folder, const QByteArray& path);
// The bytes of a plain file open at fd; ENOMEM for one larger than memory
// allows.
bool ReadWhole(int fd, std::vector<uint8_t>& out);

} // namespace Dat
