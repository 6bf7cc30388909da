#pragma once
// The files of local tables (Paradox, dBase): names that stay inside the
// tables' folder, files found whatever their letter case, and a table put
// in place with the files that go with it (its memo file, its primary
// index) as one set, so that a kill leaves the old set or the new one.
#include "platform/WholeFile.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

// A table's file name must stay inside its folder: no separators, no "..".
void CheckTableFileName(const QString& name);
// The file of that path, its name (extension included) in whatever case it
// has on disk, as tables named in capitals are often stored in small
// letters; the path itself when there is none.
QString FindFileAnyCase(const QString& path);

// The files of a set are each written whole under a work name beside their
// targets ("T.DB.new"), then a record of their renames is written in one
// step ("T.DB.set"), and only then are they renamed, the table first, and
// the record removed. Given up before its record, a set leaves no work file.
// Only the files the set wrote go in place, each held open meanwhile and
// named in the record with its number: a work name that no longer holds
// its file, or a target that does not hold it once exchanged with the work
// name, fails the set (what went in place goes back, the old file stands),
// naming the file and the table, and what another hand put there is never
// taken for the table. An old file goes back only when its work name still
// holds that very file: when another hand removed it, the new set, written
// whole, is put in place from the files held, and the message says so.
// Work names are the set's own, each file made new: the user's own entry
// under one (a killed write's) goes, a link itself, never written through;
// another user's is never removed: the user is told whose it is and the
// file takes the next name ("T.DB.new2"), the record too ("T.DB.set2"). A
// target that is a link is replaced by its new file.
// From its first work file named to its last rename the set holds a lock on
// its folder (released by the system on a kill), and a finish of any set of
// the folder waits for it: a reader in another process never takes a work
// file for one left by a kill. A process that holds the lock calls no finish.
class TTableFileSet {
public:
    // The table and the extensions of the files that may go with it.
    TTableFileSet(const QString& tablePath, const QStringList& companions);
    // The same for a table whose name its writer walked (its entry, the
    // folder held; `tablePath` names it in messages, its last part the
    // entry): every file of the set in that folder.
    TTableFileSet(const TNameWalk& table, const QString& tablePath, const QStringList& companions);
    ~TTableFileSet();
    TTableFileSet(const TTableFileSet&) = delete;
    TTableFileSet& operator=(const TTableFileSet&) = delete;

    // The new contents of the table or of a file of its set, written whole
    // under the work name; its faults name the target.
    std::unique_ptr<TWholeFile> Open(const QString& target);
    // Commits a file opened through Open: it is named as a work file under
    // the set's lock.
    void CommitFile(TWholeFile& file);
    // Puts the files committed through Open in place; raises on a fault,
    // naming the file and the table.
    void Commit();

private:
    void Lock();
    void Unlock();
    // A file of the set put in place goes back under its work name, and the
    // file it replaced (`old`) takes the target's name again; false when
    // either is no longer where it was.
    bool PutBack(const QString& target, bool replacing, const TFileId& old);

    // The table's folder, walked once and held, and the table's entry there.
    const TNameWalk& Place();
    TNameWalk m_place;
    QString m_table;
    QStringList m_companions;
    std::vector<QString> m_targets;
    // The file under each work name, held open until the set is in place:
    // its number then names no other file, even once another hand removes
    // its name (a number freed would soon be another's).
    struct THeld {
        QByteArray Work;  // the work entry it took
        TFileId Id;
        int Fd = -1;
    };
    std::map<QByteArray, THeld> m_written;  // by target entry
    // What stood in the way under the set's names, told once the set is done.
    QStringList m_notes;
    void Tell();
    void CloseHeld();
    bool m_recorded = false;
    bool m_named = false;  // a work file of the set was named
    int m_folder = -1;     // the locked folder
};

// A fault of putting a file of the table's set in place, naming the file
// and, for a companion, the table.
QString SetFailedText(const QString& table, const QString& file, const QString& cause);

// Finishes a set whose write a kill cut short: does the renames its record
// names, or removes the work files of a write killed before its record,
// and those a killed writer left under fresh names ("T.DB.new.0a1b2c3d").
// The record is found as the table is, whatever the letter case; only a
// plain file is one, anything else under its name goes unread, and so does
// one another than the table's writers can have made (never obeyed). Each
// file it names is renamed only when it is a plain file of the record's
// owner, and is seen in place once renamed; otherwise the finish fails
// naming the entry and what it is, the record left for its owner. Of the
// work files only the user's own go; another user's entries under the
// set's names stay. Every reader and writer of the table calls this first,
// and so does any code that opens, drops or renames its files. Waits while
// a set of the folder is being put in place.
void FinishTableFileSet(const QString& tablePath, const QStringList& companions);
// The same for the table's entry a writer walked, in the folder it holds.
void FinishTableFileSet(const TNameWalk& table, const QStringList& companions);

// The steps of putting a set in place, each called when it is done: a test
// ends the process there to see what a kill leaves, or puts an entry of
// its own under a name of the set; and a finish about to wait for a set
// being put in place. FileWritten comes before a file of the set takes its
// work name, WorkNameChecked before a work file seen under its work name
// is renamed. None by default.
enum class TTableFileSetStep {
    WorkFilesWritten,
    RecordWritten,
    TableRenamed,
    AllRenamed,
    FinishWaits,
    FileWritten,
    WorkNameChecked
};
extern void (*TableFileSetStepHook)(TTableFileSetStep step);
