#pragma once
// Opening a file the program reads or changes where it stands: only a plain
// file is taken. It is opened without waiting (a pipe or a device put under
// the name would hold the opening for ever), then looked at: anything that
// is no plain file is closed again, nothing read, written or cut, and
// refused. What is refused is what was opened, not what stood there a moment
// earlier.
#include "platform/Exception.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// The file under the path, opened with open(2)'s `flags` (O_CLOEXEC always;
// add O_NOFOLLOW where a link must not be followed; O_TRUNC cuts the file
// only once it is seen to be plain; `mode` for O_CREAT) and left blocking as
// files are; its state in *st when given. -1 with errno: the system's, or
// EISDIR for a folder, ESPIPE for a pipe or a socket, ENODEV for a device.
int OpenPlainFile(const QByteArray& path, int flags, struct stat* st = nullptr, mode_t mode = 0666);

// What OpenPlainFile refused, in the user's words ("Это устройство, а не
// файл."); empty for an error of another kind.
QString NoPlainFileText(int error);

// The same words for an entry by its mode (st_mode); empty for a plain file.
QString NotPlainFileText(unsigned mode);

// An opening that found no plain file: the path and the cause
// ("<path>: Это устройство, а не файл.").
class ENotPlainFile : public Exception {
public:
    ENotPlainFile(const QString& path, const QString& cause);
    const QString& Cause() const { return m_cause; }

private:
    QString m_cause;
};

// OpenPlainFile for callers that tell a refusal by exception: raises
// ENotPlainFile for a folder, a device, a pipe or a socket; -1 with errno
// for any other failure.
int OpenPlainFileOrRaise(const QString& path, int flags, unsigned mode = 0666);
