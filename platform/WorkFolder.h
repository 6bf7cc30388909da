#pragma once
// The program's work folders: LibreOffice's private profile and the files it
// converts, a document put together before it reaches the user. Each is made
// under the system's temporary folder and removed with its owner; a kill
// leaves it behind, so its name carries the program's prefix, the id of the
// process and the time that process started, and a later run of the program
// removes the folders whose process is gone.
#include <QTemporaryDir>

class TWorkFolder : public QTemporaryDir {
public:
    TWorkFolder();
    // Why the folder could not be made, in the user's words (Qt's own to
    // the log).
    QString FaultText() const;
};

// The start of a work folder's name.
inline constexpr char WorkFolderPrefix[] = "talvek-work-";

// Removes the work folders under the folder (the system's temporary folder
// when empty) whose process has ended: named with the prefix, the user's
// own, and no process alive with that id and start time. Folders of living
// processes and anything else stay. Never raises.
void RemoveEndedWorkFolders(const QString& root = QString());
