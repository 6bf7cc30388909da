#pragma once
// The rollback journal of a save: written and flushed before the file is
// touched, deleted once the file is flushed; found at opening, it ends the
// save that a crash or a kill stopped.
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Dat {

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size);
QByteArray JournalPath(const QByteArray& path);

enum class TJournalEnd { Nothing, Done, RolledBack, Failed };

// Ends a journal found beside the file (fd locked by us): nothing when it
// is no journal, done when the file holds all the save wrote, else rolled
// back and flushed. forceBack rolls back whatever the file holds.
TJournalEnd EndJournal(int fd, const QByteArray& path, const std::vector<uint8_t>& journal, bool forceBack);
// Ends the journal beside the file, if any. The caller holds the writer's
// lock on fd; false when a needed roll-back failed.
bool RecoverFrom(int fd, const QByteArray& path);

} // namespace Dat
