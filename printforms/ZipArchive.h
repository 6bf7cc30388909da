#pragma once
// Parts of zip-based office documents (OpenOffice and Word alike) taken out
// into a folder and put back. The document is rebuilt in memory and written
// whole, so a failure leaves it as it was; every failure names the file.
#include <QString>
#include <QStringList>

class TNameWalk;

// Adds or replaces the files of the folder given by the names, relative to
// the folder ("content.xml", "Pictures/*.*": a last part with "*" or "?" is
// a mask, a folder is taken with everything in it). The entries the document
// already holds keep their order and compression.
void PackArchive(const QString& folder, const QStringList& names, const QString& document);
// The same for a document whose place the caller walked to and holds (its
// folder and entry): read and written there, never by its name walked anew.
void PackArchive(const QString& folder, const QStringList& names, const TNameWalk& place, const QString& document);

// Writes the named entries of the document into the folder, a work folder
// of the caller's (the parts are not synced), subfolders made as needed; names the document lacks are passed over. The names
// taken out.
QStringList UnpackArchive(const QString& document, const QStringList& names, const QString& folder);
// The same for a document in a place the caller holds.
QStringList UnpackArchive(const TNameWalk& place, const QString& document, const QStringList& names,
                          const QString& folder);

// The names of every entry of the archive, in its order.
QStringList ArchiveEntryNames(const QString& document);
// One entry's bytes; raises when the entry is missing.
QByteArray ReadArchiveEntry(const QString& document, const QString& name);
