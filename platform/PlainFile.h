#pragma once
// A file read or changed where it stands is looked at once it is opened,
// never before: a pipe put under its name does not keep the opening
// waiting, and what is refused is what was opened, not what stood there a
// moment earlier.
#include "platform/Exception.h"

#include <QString>

// The user's words for an entry that is no plain file, by its mode
// (st_mode): "Это папка, а не файл." or "Это устройство, а не файл."; empty
// for a plain file.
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

// Opens the path with open(2)'s flags and mode, never waiting on a pipe,
// and returns the descriptor once it is seen to be a plain file's (O_TRUNC
// cuts the file only then). -1 with errno set when the opening fails.
// Raises ENotPlainFile for a folder, a device, a pipe or a socket, closed
// again with nothing read, written or cut.
int OpenPlainFile(const QString& path, int flags, unsigned mode = 0666);
