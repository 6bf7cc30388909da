#pragma once
// Paths as the system's files write them ("C:\TALVEK\DAT\TBLMAN.DAT",
// "..\help\Talvek2.chm", "dat/tblman.dat") turned into paths of this
// machine, and files found whatever the letter case of each component.
#include <QString>

// "\" and "/" both separate; blanks around the path are dropped; a drive
// letter ("C:\x", "c:/x") names the root folder, a drive letter without a
// separator ("C:x") the base folder. "." and ".." are resolved.
// The result uses "/" and no trailing separator. Empty when the path is blank.
QString NormalizeSysPath(const QString& path);

bool IsAbsoluteSysPath(const QString& path);

// Whether the path, made absolute against the base folder and cleaned, is
// the folder itself or lies below it (letter case aside, as the system's
// files name paths whatever their case).
bool IsInsideFolder(const QString& path, const QString& folder, const QString& baseFolder);

// The path made absolute against the base folder (itself taken as given,
// relative to the current folder when it is relative) and cleaned.
// A blank path gives the base folder.
QString ResolveSysPath(const QString& path, const QString& baseFolder);

// Outcome of a look-up: either the existing path as spelled on disk, or the
// first component that could not be found and the folder it was sought in.
struct TPathLookup {
    QString Path;
    QString MissingPart;
    QString SearchedFolder;
    bool Found() const { return !Path.isEmpty(); }
    // "Не найден файл или папка "X" в папке "Y"" for a failed look-up.
    QString ErrorText() const;
};

// Finds the file or folder, each component matched first exactly and then
// whatever its letter case (the first such name in sorted order when
// several differ only in case).
TPathLookup FindPathNoCase(const QString& path, const QString& baseFolder);

// The existing path as spelled on disk, or empty when not found.
QString FindExistingPath(const QString& path, const QString& baseFolder);
