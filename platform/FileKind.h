#pragma once
// What a file on disk holds, told from its first bytes: a DAT container, a
// configuration (".cfg" or path-store INI text), other text such as a saved
// protocol, or something else. Every write to a file the user named asks
// first, so that one kind of file is never written over another.
#include <QByteArray>
#include <QString>

enum class TFileKind {
    Missing,        // nothing at the path
    Folder,
    Empty,          // a file of no bytes: any kind may be written into it
    Dat,            // a configuration base
    Configuration,  // INI text: sections and key=value lines
    Text,           // any other text (a protocol, a report)
    Other,          // binary of another kind
};

TFileKind DetectFileKind(const QString& path);
// The kind of a file by its first bytes (`whole` when they are all of it).
TFileKind FileKindOfBytes(const QByteArray& head, bool whole);
// The kind in words, for messages ("dat-файл", "cfg-файл", ...).
QString FileKindText(TFileKind kind);
// Raises an Exception that says why, before anything is written, when the
// path is a folder or a file of another kind than the write makes. A missing
// or empty file may be written.
void CheckWriteTarget(const QString& path, TFileKind writes);
// The same for a kind already found.
void RefuseWriteOverKind(const QString& path, TFileKind found, TFileKind writes);
