#pragma once
// Paradox tables (".db") through pxlib: a whole table read into memory as
// texts (alpha fields, and memo fields from the ".MB" file beside the
// table), and the writes the path stores and the file tables need. Texts
// are converted from the table's code page (866 or 1251).
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class TParadoxTable {
public:
    // Reads the table; raises the library's message when it cannot.
    explicit TParadoxTable(const QString& path);

    QStringList FieldNames;
    std::vector<QStringList> Rows;
    int CodePage = 0;
    bool Encrypted = false;

    int FieldIndex(const QString& name) const;  // without regard to case; -1 when none
    QString Value(const QStringList& row, const QString& field) const;
};

// Makes a table of text columns (name and width) with the given rows; with a
// password the table is encrypted.
void CreateParadoxTable(const QString& path, const QStringList& names, const QList<int>& widths,
                        const std::vector<QStringList>& rows, const QString& password = QString(),
                        int codePage = 1251);
// One field of a table: its name, pxlib type code (pxfAlpha, pxfLong, ...)
// and length in bytes.
struct TParadoxFieldDef {
    QString Name;
    int Type = 0;
    int Length = 0;
};
// The fields of a table, its code page and record count when asked.
std::vector<TParadoxFieldDef> ReadParadoxFields(const QString& path, int* codePage = nullptr,
                                                int* recordCount = nullptr);
// An empty table of fields of any type.
void CreateParadoxTable(const QString& path, const std::vector<TParadoxFieldDef>& fields, int codePage = 866);
// A table of fields of any type written whole with its records, in place of
// any table there. A value is a text (alpha and memo fields, in the code
// page), bytes (memo and binary contents as they are stored), an integer
// (long, short and auto-increment fields) or null (the field left empty).
// Memo and binary contents go into the ".MB" file beside the table, their
// first bytes into the record as well. Contents longer than one blob of
// the file can hold (MaxParadoxBlobBytes) are refused before anything is
// written.
void WriteParadoxTable(const QString& path, const std::vector<TParadoxFieldDef>& fields,
                       const std::vector<QList<QVariant>>& rows, int codePage = 866);
// A table with memo or binary fields and its ".MB" file, and a table and
// its primary index, are put in place as one set (see TableFiles.h), and a
// write cut short between the files is finished by the next use of the
// table: every reader and writer here calls this first, and so must any
// other code that opens, drops or renames the table's files.
void FinishParadoxTableFiles(const QString& path);
// The most bytes one memo or binary value can have in the ".MB" file.
inline constexpr qint64 MaxParadoxBlobBytes = qint64(0xFFFF) * 4096 - 9;
// Rewrites the table with its records under fields of new types of the
// same lengths (an auto-increment field made a long integer and back).
void RetypeParadoxFields(const QString& path, const std::vector<TParadoxFieldDef>& fields);
// Rewrites the table without its records.
void EmptyParadoxTable(const QString& path);
// Makes the table one with a primary index over its first fields: its
// records in key order and the index file ".PX" beside it. Raises when key
// values repeat.
void WriteParadoxPrimaryIndex(const QString& path, int keyCount);
// The table without its primary index file.
void DropParadoxPrimaryIndex(const QString& path);
// The largest value of an integer or auto-increment field; false when no
// record holds one.
bool MaxParadoxInteger(const QString& path, const QString& field, qint64& value);
// Adds an empty text column to a table, rewriting it in place.
void AddParadoxAlphaField(const QString& path, const QString& name, int width);

// Table passwords known to the session while a protected table is read.
class TParadoxPasswordScope {
public:
    explicit TParadoxPasswordScope(QString password);
    ~TParadoxPasswordScope();
    TParadoxPasswordScope(const TParadoxPasswordScope&) = delete;
    TParadoxPasswordScope& operator=(const TParadoxPasswordScope&) = delete;

private:
    QString m_password;
};
QStringList ParadoxSessionPasswords();

// The password of the path-store tables.
inline const QString PathTablePassword = QStringLiteral("HOLN_PTQ");

// The path-store table opened, its column "DESCRIPTION" added when missing;
// null when there is no such file or the column could not be added.
std::unique_ptr<TParadoxTable> OpenPathTable(const QString& path);
bool EnsureDescriptionColumn(const QString& path, TParadoxTable& table);
