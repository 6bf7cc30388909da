#pragma once
// Opening a file the program reads or writes in place: only a plain file is
// taken. It is opened without waiting (a pipe or a device put under the name
// would hold the opening for ever), then looked at: anything that is no plain
// file is closed again and refused.
#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// The file under the path, opened with `flags` (O_CLOEXEC always; add
// O_NOFOLLOW where a link must not be followed) and left blocking as files
// are; its state in *st when given. -1 with errno: the system's, or EISDIR
// for a folder, ESPIPE for a pipe or a socket, ENODEV for a device.
int OpenPlainFile(const QByteArray& path, int flags, struct stat* st = nullptr);

// What OpenPlainFile refused, in the user's words ("Это канал, а не
// файл."); empty for an error of another kind.
QString NoPlainFileText(int error);
