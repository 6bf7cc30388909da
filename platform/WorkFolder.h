#pragma once
// The program's work folders: LibreOffice's private profile and the files it
// converts, a document put together before it reaches the user. Each is made
// under the system's temporary folder and removed with its owner; a kill
// leaves it behind, so a later run of the program removes the folders whose
// run has ended.
//
// A run holds a lock on a file inside each of its folders for as long as the
// folder lives; the system lets it go however the run ends. The lock, not
// the process id in the name, tells a living run from an ended one: a run in
// another process-id space (a container or a sandbox sharing the temporary
// folder) may carry an id that here belongs to another process. The lock
// file takes its name only once it is locked, so a lock file that can be
// locked is always an ended run's.
#include <QString>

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
    // Why the folder could not be made, in Russian.
    QString errorString() const { return m_error; }
    QString FaultText() const { return m_error; }

private:
    QString m_path;
    QString m_error;
    int m_lock = -1;
};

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

// Removes the folder with everything in it, or the file or link of that name
// (a link itself, never what it names). Nothing is changed through a link:
// the walk opens each folder without following links and only a folder
// itself, opened so, may get its owner's rights back to be emptied. False
// for an empty name or a root folder, or when something could not be removed.
bool RemoveFolderTree(const QString& path);
