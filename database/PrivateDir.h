#pragma once
// The session's private folder for temporary tables and files: a new folder
// under the system's temporary folder, made before the DAT files of a
// configuration are registered, held locked while the program uses it, and
// emptied and removed at the end.
#include <QString>

// Full path with a trailing separator; empty when none could be made.
extern QString PrivateDir;
// Open descriptor of the folder itself (locked), -1 when none.
extern int PrivateDirLock;

void SetupPrivateDir();
void ReleasePrivateDir();
// Where the folders are made; the system's temporary folder when empty.
void SetPrivateDirRoot(const QString& folder);
