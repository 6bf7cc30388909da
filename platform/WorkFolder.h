#pragma once
// The program's work folders: LibreOffice's private profile and the files it
// converts, a document put together before it reaches the user, whatever a
// library or another program writes for the user by name. Each is made
// under the system's temporary folder, the user's own (0700), walked and
// held, and removed with its owner; a kill leaves it behind, so a later run
// of the program removes the folders whose run has ended. Another program
// is handed its path by name: a folder on that path another user could
// swap (one others may write without the sticky bit, or an entry another
// user owns in a sticky one) refuses the work folder.
//
// A run holds a lock on a file inside each of its folders for as long as the
// folder lives; the system lets it go however the run ends. The lock, not
// the process id in the name, tells a living run from an ended one: a run in
// another process-id space (a container or a sandbox sharing the temporary
// folder) may carry an id that here belongs to another process. The lock
// file takes its name only once it is locked, so a lock file that can be
// locked is always an ended run's.
#include "platform/NameWalk.h"

#include <QByteArray>
#include <QString>

struct stat;

class TWorkFolder {
public:
    // The folder, named with the prefix, the id of the process and the time
    // that process started, already locked. Never raises: see isValid.
    TWorkFolder();
    // Removes the folder and everything in it (never through a link), then
    // lets the lock go.
    ~TWorkFolder();
    TWorkFolder(const TWorkFolder&) = delete;
    TWorkFolder& operator=(const TWorkFolder&) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const;
    // The folder itself, held from its making to its removal ("." its
    // entry): what another program or a library made in it is looked at
    // and taken from here, never by its path walked anew.
    const TNameWalk& Held() const { return m_held; }
    int Folder() const { return m_held.Folder(); }
    // A folder of its own made in it (0700), held in `folder`; false with
    // the cause in Russian in `fault`.
    bool MakeFolder(const QString& name, TNameWalk& folder, QString& fault) const;
    // Why the folder could not be made, in Russian.
    QString errorString() const { return m_error; }
    QString FaultText() const { return m_error; }

private:
    QString m_path;
    QString m_error;
    TNameWalk m_held;
    int m_lock = -1;
};

// What another program or a library made under the entry of a folder of
// the run's own (held): opened there, never through a link, and looked at
// by its descriptor: the very file made there, a plain file of this user's
// with one name. Its descriptor, or -1 with errno: ENOENT when nothing was
// made, ELOOP for a link, EISDIR, ESPIPE or ENODEV for no plain file, EPERM
// for another user's file or one of more names. The state in *st.
int OpenMadeFile(int folder, const QByteArray& entry, struct stat* st = nullptr);

// The made file (its descriptor, which stays the caller's) put in place
// through the door: written whole under the target, whose name is walked
// and its links judged as for any write, in the folder the walk holds
// (platform/WholeFile.h). Raises EFileWrite naming the target.
void PlaceMadeFile(int fd, const QString& target);
// The same into a target's place the caller walked to and holds (its
// folder and entry), `named` naming it in messages.
void PlaceMadeFile(int fd, const TNameWalk& place, const QString& named);

// The start of a work folder's name.
inline constexpr char WorkFolderPrefix[] = "talvek-work-";
// The file inside a work folder its run holds locked.
inline constexpr char WorkFolderLockName[] = ".talvek-lock";

// Removes the work folders under the folder (the system's temporary folder
// when empty) whose run has ended: named with the prefix, the user's own,
// and their lock file free. A folder without a lock file (one of an older
// version of the program, or one made this very moment) goes only when no
// process lives with the id and start time of its name and nothing in it
// has changed for a day. Folders of living runs and anything else stay.
// Never raises.
void RemoveEndedWorkFolders(const QString& root = QString());

// A folder of the user's own (0700) made new in the folder the walk holds,
// under the prefix and six letters nothing else holds, and held in
// `folder` (its own walk, "." its entry); its name in `name`. 0 or -errno.
int MakeOwnFolderIn(const TNameWalk& parent, const QByteArray& prefix, TNameWalk& folder, QByteArray& name);

// Removes the entry of the held folder with everything in it (a link
// itself, never what it names), as RemoveFolderTree does.
bool RemoveFolderTreeAt(int parent, const QByteArray& name);

// Removes the folder with everything in it, or the file or link of that name
// (a link itself, never what it names). Nothing is changed through a link:
// the walk opens each folder without following links and only a folder
// itself, opened so, may get its owner's rights back to be emptied. False
// for an empty name or a root folder, or when something could not be removed.
bool RemoveFolderTree(const QString& path);
