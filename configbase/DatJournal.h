#pragma once
// The rollback journal of a save: written and flushed before the file is
// touched, deleted once the file is flushed; found whole at opening, it ends
// the save that a crash or a kill stopped.
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Dat {

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size);
QByteArray JournalPath(const QByteArray& path);
// True when the journal still guards a save (its header checks out), or
// cannot be read; false when it is missing or cleared after its save, or
// when what stands under its name is no plain file (a link, a folder):
// that is no journal, and is never read.
bool HotJournal(const QByteArray& journalPath);
// Ends a journal whose save is over or undone: deleted, or its header
// cleared (through fd when given) when it cannot be deleted. False when
// neither works.
bool ClearJournal(const QByteArray& journalPath, int fd = -1);

enum class TJournalEnd { Nothing, Done, RolledBack, Foreign, Failed };

// Ends a journal found beside the file (fd locked by us). A journal
// belongs to the file when the file's block size is the journal's, its size
// lies between the sizes before and after the save, and every block the
// save overwrote holds its old or its new contents: then it is rolled back,
// or found done. forceBack rolls back whatever the file holds. Given
// `before` (the file's bytes, read under a readers' lock), the roll-back is
// made there and the file is not written.
TJournalEnd EndJournal(int fd, const QByteArray& path, const std::vector<uint8_t>& journal, bool forceBack,
                       std::vector<uint8_t>* before = nullptr);

enum class TRecovery { Nothing, Ended, SetAside, Unreadable, Failed };
// Ends the journal beside the file, if any; the caller holds the contents
// lock exclusively on fd, open for writing. A journal of another file is
// renamed to aside and the file left alone.
TRecovery RecoverFrom(int fd, const QByteArray& path, QByteArray& aside);

} // namespace Dat
