#pragma once
// Files the user gets are written whole or not at all: the new contents go
// to an unseen file in the target's folder, every write, the flush and the
// sync are checked, and only then does the file take the target's name in
// one step. On any fault the target keeps its old bytes, the unseen file is
// gone, and the caller gets a Russian message naming the file and the cause.
#include "platform/Exception.h"
#include "platform/NameWalk.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct stat;
class QFile;
class QFileDevice;
class QIODevice;

// The user's words for a failed write: "Нет места на диске.", "Файл
// слишком велик.", no right to write, or the system's own text.
QString FileWriteFaultText(int error);

// For a writer whose library hides the cause of a failed write: no space
// left on the folder's disk, or a file-size limit in force; else 0.
int LikelyWriteError(const QString& folder);


// Refuses, before anything is written, a target that names a folder, a
// device or anything else that is no plain file, that lies in no folder, or
// that is reached through a link the rule of platform/NameWalk.h refuses.
void CheckPlainFileTarget(const QString& path);
// The same, the walk kept: the folder the file goes into, held, and its
// entry there (a link of the user's followed to the file it names), for a
// writer that makes every later step of the write there (TWholeFile's
// place). Raises EFileWrite.
TNameWalk WalkToWrite(const QString& path);
// The same for an entry of a folder the caller holds (its link judged by
// that folder's rule), `path` naming it.
TNameWalk WalkToWriteFrom(const TNameWalk& folder, const QByteArray& entry, const QString& path);

// A name the program makes for its own work is never trusted, nor is
// anything of another user's under it ever removed: the user's own entry
// there goes, a link itself and never what it names, a folder only when it
// is empty; another user's stays (EEXIST, its state in *other). 0 when the
// name is free, or the cause it is not (ENOTEMPTY for a folder with
// entries). For an entry of a folder the caller holds.
int RemoveWorkEntryAt(int folder, const QByteArray& entry, struct stat* other = nullptr);
// Why a work name stays taken, for RemoveWorkEntryAt's error.
QString WorkEntryFaultText(const QString& path, int error);
// Another user's entry under a work name (its state): what it is and whose.
QString OthersEntryText(const QString& path, const struct stat& st);

// A file as the system knows it, its device and number: two names hold the
// same file when these are the same.
struct TFileId {
    quint64 Device = 0;
    quint64 Inode = 0;
    bool operator==(const TFileId&) const = default;
};
// The file a name holds, the last step of the name not followed unless
// asked; none (zero) when there is none.
TFileId FileIdOf(const QString& path, bool followLink = false);
// The file an entry of a held folder holds, never followed; none when there is none.
TFileId FileIdAt(int folder, const QByteArray& entry);

// The cause of a write whose name, when it was put in place, held another
// file than the one written: one put there by another hand meanwhile.
QString SwappedFileText();

// Work files are made nameless where the file system can; a test clears
// this to have them made under fresh names, as where it cannot.
extern bool NamelessWorkFiles;

// The fault of a file written whole; the message names the file and the cause.
class EFileWrite : public Exception {
public:
    EFileWrite(const QString& path, const QString& cause, int error = 0);
    const QString& Cause() const { return m_cause; }
    // The system's error code of the cause, where the system gave one; else 0.
    int Error() const { return m_error; }

private:
    QString m_cause;
    int m_error = 0;
};

class TWholeFile {
public:
    // Checks the target and opens the unseen file; raises EFileWrite. The
    // target is walked once, its links judged: the file goes beside the
    // file a link names, in the folder held open from then on, and takes
    // its name there in place of whatever then stands under it.
    explicit TWholeFile(const QString& path);
    // A file written under a work name of the program's own, its faults
    // told under the name of the file it is to become. It is made new and
    // unseen; Commit puts it under the work name in place of whatever
    // stands there, which is never written through, with the rights of the
    // file it is to become (followed when that is a link to a plain file;
    // a new file keeps the rights the user's mask gives).
    TWholeFile(const QString& path, const QString& named);
    // The same in a folder the caller walked to and holds (`place`: the
    // folder and the entry), every step made in that folder: `replace`
    // renames the file over the entry (whatever stands there gives way,
    // never followed), else the entry is a work name as above.
    TWholeFile(const TNameWalk& place, const QString& named, bool replace);
    ~TWholeFile();
    TWholeFile(const TWholeFile&) = delete;
    TWholeFile& operator=(const TWholeFile&) = delete;

    // The stream for writers that want one; its faults show at Commit.
    QIODevice& Device();
    // Buffered; mixed with writes to Device only after Flush.
    void Write(const QByteArray& bytes);
    void Flush();
    // A name by which a library that opens files itself writes the unseen
    // file (the same file, not a copy).
    QString LibraryPath() const;
    // Names the file may take under a work name another user's entry holds
    // (the first for n = 1, empty when there are no more); without them
    // Commit fails naming whose the entry is. Each name taken so is told in
    // Notes, and TargetPath is the name taken.
    void OtherWorkNames(std::function<QByteArray(int n)> name);
    const QStringList& Notes() const { return m_notes; }
    // Syncs the contents and puts them under the target's name: this very
    // file, or a fault when the name holds another once it is done.
    void Commit();
    // The file written.
    TFileId Id() const { return m_id; }
    // A descriptor of the file written, the caller's to close; -1 with
    // errno. While it is held the file's number names no other file, even
    // once another hand removes the file's last name.
    int HoldFile() const;
    // Drops what was written and raises the message for the cause.
    [[noreturn]] void Fail(const QString& cause);
    [[noreturn]] void Fail(int error);
    QString TargetPath() const { return m_path; }

private:
    QFileDevice& File() const;
    bool WalkToNamed(TNameWalk& named) const;
    int NamedRights() const;
    void OpenWork(int rights);
    void KeepRights();
    void PlaceWork();
    void ReplaceTarget();
    void DropWork();
    [[noreturn]] void FailWithDevice();
    QString m_path;
    QString m_named;
    int m_error = 0;  // the system's code of the fault being raised
    // The folder the file goes into, held, and the entry it takes there.
    TNameWalk m_place;
    // Renamed over the target's entry, or put under a work name once it is cleared.
    bool m_replace = false;
    // The entry of the file it becomes in the held folder; empty when that
    // stands elsewhere.
    QByteArray m_namedEntry;
    std::function<QByteArray(int n)> m_otherName;
    QStringList m_notes;
    // The file: nameless until placed (and under a fresh name a moment
    // before it replaces the target), or under a fresh name of its own
    // where the file system makes no nameless files (".~<name>.<8 hex
    // digits>" in the same folder), held locked while it lives: see
    // RemoveEndedWorkTemp.
    std::unique_ptr<QFile> m_work;
    QByteArray m_workTemp;
    TFileId m_id;
    QByteArray m_buffer;
};

// The message of a file that could not be written, for writers that raise
// their own (a library's refusal, say).
QString FileWriteFailedText(const QString& path, const QString& cause);

// Writes the bytes as the whole file.
void WriteFileWhole(const QString& path, const QByteArray& bytes);

// A work file in a folder of the caller's own that is removed after a fault
// anyway: written and checked like a whole file, but neither synced nor
// renamed into place, since no one keeps it. The name is walked once: the
// user's own entry under it goes first (another's refuses the write) and
// the file is made new in the folder the walk holds, never opened through a
// link, with the rights given (less what the user's mask takes) from its
// first moment.
void WriteWorkFile(const QString& path, const QByteArray& bytes, unsigned rights = 0666);

// The fresh name a work file takes where the file system makes no nameless
// files, and a nameless one a moment before it replaces its target: ".~",
// the work name, a point and eight hex digits. True for such a name of the
// work name.
bool IsWorkTempOf(const QString& name, const QString& workName);
// The work name of such a fresh name; empty for any other name.
QString WorkNameOfTemp(const QString& name);
// Removes the user's own entry under such a fresh name unless a living
// writer holds it: a plain file whose lock can be taken (its writer was
// killed), or anything of his that is no plain file (a link itself, never
// what it names). Another user's entry stays. 0 when it is gone or left to
// its living writer or its owner; else the cause it stays (a file this
// user may not open, whose writer cannot be told living or not). Every
// whole write removes those of its own name, in the folder it holds.
int RemoveEndedWorkTemp(const QString& path);
// The same for an entry of a folder the caller holds.
int RemoveEndedWorkTempAt(int folder, const QByteArray& entry);

// For libraries that write a file by name: write gets the name to give
// them and raises on a fault; nothing reaches the target unless it returns.
void WriteFileWholeBy(const QString& path, const std::function<void(TWholeFile& file)>& write);
