#pragma once
// The advisory lock that keeps a second writer out of a DAT file.

namespace Dat {

// The advisory lock of a writer. False when another writer holds it; a file
// system without locks is written unlocked.
bool Lock(int fd);

} // namespace Dat
