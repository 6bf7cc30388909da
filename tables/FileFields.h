#pragma once
// Whole files kept in records: a field bound to a place tagged "XFILE" or
// "IXFILE" holds the file itself (a BLOB field) or the key of its row in
// the table's side table. Stored content: the file's name, one zero byte,
// the file's bytes. Opening, unloading, loading and deleting, with the
// dialogs and the desktop's opener asked through requests.
#include "common/Service.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TField;
class TTblField;
class TXTable;

constexpr int FileBlockSize = 8192;

// Operations, in the order the user is offered them.
enum TFileOperation { foOpen = 0, foExtract = 1, foLoad = 2, foDelete = 3 };

// The text after the first "@" of the place equals the tag, without regard
// to case; false when there is no "@".
bool HasPlaceTag(const QString& place, const QString& tag);

struct TFileFieldEntry {
    QString Description;
    TField* Field = nullptr;
};
// Visits the file fields of the table's description in order ("IXFILE"
// only when asked); without routine and list it stops at the first. True
// when any field was taken.
bool ForEachFileField(TXTable& table, const std::function<void(TXTable&, const TTblField&)>& visit,
                      std::vector<TFileFieldEntry>* list, bool onlyIx);
bool HasFileFields(TXTable& table);
// The side rows of the current record's "IXFILE" fields go; the fields keep
// their keys (the record itself is being deleted).
void DeleteIxFiles(TXTable& table);

// The list chooser for several file fields; lent by the window library.
class IFileFieldListRequest : public IHook<int, const QStringList&, const QString&> {
public:
    static QString ServiceName() { return QStringLiteral("Выбор из списка"); }
    static constexpr bool Optional = true;
};
// The desktop's program for the file's type opens a copy; lent by the
// window library.
class IFileOpenRequest : public IHook<void, const QString&> {
public:
    static QString ServiceName() { return QStringLiteral("Открытие файла программой просмотра"); }
    static constexpr bool Optional = true;
};

// The only file field, or the one the user picks; null when none or cancelled.
TField* ChooseFileField(TXTable& table);
// What the grid showing the field allows; absent when no grid shows it.
struct TFileGridAccess {
    bool ReadOnly = false;        // the grid
    bool ColumnReadOnly = false;  // the field's column
};
// The chosen operation, below 0 when cancelled; loading and deleting are
// offered only where the field may be written.
int AskFileOperation(TField* field, const TFileGridAccess* grid);

// One operation (posting pending changes first, after asking when the
// record is being edited); the path is the target folder or the file to
// load, empty to ask.
void RunFileOperation(TXTable& table, TField* field, int operation, const QString& path);
void FileFieldCommand(TXTable& table, const TFileGridAccess* grid);
// For procedures: the record of the table whose key field equals the key
// value (bound), then the menu or one operation on the named field.
void FileFieldCommandByKey(const QString& tableAlias, const QString& keyField, const QString& keyValue);
void RunFileOperationByKey(const QString& tableAlias, const QString& keyField, const QString& keyValue,
                           const QString& fieldName, int operation, const QString& path);

// The last component of a stored name, refused when nothing safe is left.
QString SafeStoredFileName(const QString& stored);
// Programs and scripts are never handed to the desktop's opener.
bool IsProgramFileName(const QString& name);

// Writes the field's file into the target folder (asking for the path when
// the target is empty) and answers its path; empty when nothing was written.
QString ExtractFieldFile(TField* field, const QString& target, TXTable& table);
// Unloads into the private folder and hands the copy to the desktop's opener.
void OpenFieldFile(TField* field, TXTable& table);
// The stored content of a file: name, zero byte, bytes.
QByteArray FileContent(const QString& path);
// Loads the file into a BLOB field of the current record.
void LoadFileIntoBlob(TField* field, const QString& path);
void LoadFileIntoField(TField* field, const QString& path);
void StoreFieldFile(TField* field, TXTable& table, const QString& path);
bool AskLoadFieldFile(TField* field, TXTable& table, const QString& path);
