#pragma once
// Opening a file the program reads or changes where it stands: only a plain
// file is taken. It is opened without waiting (a pipe or a device put under
// the name would hold the opening for ever), then looked at: anything that
// is no plain file is closed again, nothing read, written or cut, and
// refused. What is refused is what was opened, not what stood there a moment
// earlier.
#include "platform/Exception.h"
#include "platform/NameWalk.h"

#include <QByteArray>
#include <QString>

#include <limits>

#include <sys/stat.h>

// The file under the path, opened with open(2)'s `flags` (O_CLOEXEC always;
// add O_NOFOLLOW where a link must not be followed; O_TRUNC cuts the file
// only once it is seen to be plain; `mode` for O_CREAT) and left blocking as
// files are; its state in *st when given. Links on the way are followed as
// platform/NameWalk.h lets. -1 with errno: the system's, EISDIR for a
// folder, ESPIPE for a pipe or a socket, ENODEV for a device, ELinkRefused
// for a link not followed.
int OpenPlainFile(const QByteArray& path, int flags, struct stat* st = nullptr, mode_t mode = 0666);

// The same for an entry of a folder held open (a bare name there), never
// following a link under it (ELOOP): the steps of a write after its walk.
int OpenPlainFileAt(int folder, const QByteArray& entry, int flags, struct stat* st = nullptr, mode_t mode = 0666);

// Why an entry of this mode (st_mode) is no plain file, as OpenPlainFile
// tells it: EISDIR for a folder, ESPIPE for a pipe or a socket, ENODEV for
// a device or a link; 0 for a plain file.
int NoPlainFileError(unsigned mode);

// Something stands under the name, itself never followed, that is no plain
// file: a link (whatever it names), a folder, a device, a pipe or a socket.
bool NoPlainFileAt(const QByteArray& path);

// What OpenPlainFile refused, in the user's words ("Это устройство, а не
// файл."); empty for an error of another kind. The one text of these causes:
// the writers' and the system errors' words are these.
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
// ENotPlainFile for a folder, a device, a pipe or a socket, or a link not
// followed; -1 with errno for any other failure.
int OpenPlainFileOrRaise(const QString& path, int flags, unsigned mode = 0666);

// A file made new under the path for the caller's own work (its folder
// reached as OpenPlainFile reaches it): never opened
// through a link nor over anything that stands there (O_CREAT | O_EXCL |
// O_NOFOLLOW | O_CLOEXEC added to `flags`). -1 with errno (EEXIST when the
// name is taken).
int CreateNewFile(const QByteArray& path, int flags, mode_t mode);

// A file without a name in the folder (O_TMPFILE), for a work file that a
// kill takes with it; -1 with errno where the file system makes none.
int CreateNamelessFile(const QByteArray& folder, int flags, mode_t mode);

// ---- reading a file by its name

// A file that could not be read: the message names the file and the cause.
class EFileRead : public Exception {
public:
    EFileRead(const QString& path, const QString& cause, int error = 0);
    const QString& Path() const { return m_path; }
    const QString& Cause() const { return m_cause; }
    // The system's error code of the cause: ENOENT for a file that is not
    // there, EISDIR, ESPIPE or ENODEV for no plain file, EFBIG for one past
    // the reader's bound, ENOMEM for one past the memory left; else the
    // system's code, or 0.
    int Error() const { return m_error; }

private:
    QString m_path;
    QString m_cause;
    int m_error = 0;
};

// "Не удалось прочитать файл "<path>":\n<cause>".
QString FileReadFailedText(const QString& path, const QString& cause);

// The cause of a failed read in the user's words ("Нет права на чтение
// этого файла.", "Это папка, а не файл.", the system's text).
QString FileReadFaultText(int error);

// No bound but the memory left.
constexpr qint64 NoReadBound = std::numeric_limits<qint64>::max();

// The bytes of the plain file under the path, whole. It is opened as
// OpenPlainFile opens (never waiting on a pipe or a device; a folder, a
// device, a pipe or a socket, or a link to one, refused), then read no
// further than the size the opening found: a file that grows meanwhile
// gives what it held. A file larger than `bound`, or than half of the
// memory the process may still be given, is refused before anything is
// read. Raises EFileRead naming the file and the cause.
QByteArray ReadPlainFileBytes(const QString& path, qint64 bound = NoReadBound);

// The same for an entry of a folder the caller holds, never followed, the
// file named `shown` in messages.
QByteArray ReadPlainFileBytesAt(int folder, const QByteArray& entry, const QString& shown,
                                qint64 bound = NoReadBound);

// The same for a file the caller opened (fd, which this closes), named
// `shown` in messages: what another program made, taken by its descriptor.
QByteArray ReadOpenedFileBytes(int fd, const QString& shown, qint64 bound = NoReadBound);

// At most `count` bytes from the start of the plain file under the path,
// opened the same way: a header, or a file the system makes as it is read
// (/proc), whose size says nothing. Raises EFileRead.
QByteArray ReadPlainFileHead(const QString& path, qint64 count);
