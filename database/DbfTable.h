#pragma once
// dBASE tables (".dbf") with dBASE IV memo files (".dbt"), read and written
// byte by byte without a database engine: a 32-byte header, 32-byte field
// descriptors, fixed-length records; memos in blocks that begin with an
// 8-byte block header. Files come from other programs too: every length a
// header gives is checked against the file before anything is read by it.
#include "database/DbfField.h"
#include "database/TableFiles.h"
#include "platform/WholeFile.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

using TDBFFieldMap = std::map<QString, std::unique_ptr<TDBFField>>;

// The two open files of a table and their byte layout.
class TDBFFile {
public:
    static constexpr int DescriptorSize = 32;
    static constexpr int CountOffset = 4;
    static constexpr quint16 NewMemoBlockLength = 1024;

    TDBFFile();
    virtual ~TDBFFile();
    TDBFFile(const TDBFFile&) = delete;
    TDBFFile& operator=(const TDBFFile&) = delete;

    void Create(const QString& fileName, const TDBFFieldMap& fields);
    // Read only: the header and descriptors, no memo file.
    bool ReadOnly = false;
    // Create makes the files aside, Open works on copies made aside, and
    // Close puts the table and its memo file in place as one set; a fault
    // before leaves the old files as they were, a kill the old set or the
    // new one.
    bool WriteWhole = false;
    // Opens an existing file; a missing one is not made.
    void Open(const QString& fileName);
    void Close();
    // One field object per descriptor, in the map under its name.
    void CreateFields(TDBFFieldMap& fields);
    void WriteRecord(const TDBFFieldMap& fields);
    void ReadRecord(const TDBFFieldMap& fields);
    bool IsDeleted();
    bool SeekRecord(int index);
    void SeekEnd();
    void Empty();

    bool MemoFlag = false;
    bool OemFlag = true;
    int FieldCount() const { return m_fieldCount; }
    quint32 RecordCount() const { return m_recordCount; }
    int HeaderLength() const { return m_headerLength; }
    int RecordLength() const { return m_recordLength; }
    quint16 MemoBlockLength() const { return m_blockLength; }
    const QString& FileName() const { return m_fileName; }
    // The 32-byte image of a descriptor.
    const char* DescriptorAt(int index) const { return m_descriptors.data() + size_t(index) * DescriptorSize; }
    const QString& MemoFileName() const { return m_memoFileName; }

private:
    void InitHeader();
    // The table's name for the memo file's header, in code page 866.
    QByteArray MemoName() const;
    void WriteHeader(const TDBFFieldMap& fields);
    void BuildDescriptors(const TDBFFieldMap& fields);
    void WriteDescriptors();
    void WriteMemoHeader();
    void ReadHeader();
    void ReadMemoHeader();
    // The memo file beside the table, as it is spelled on disk when there is one.
    void MakeMemoFileName();
    void WriteMemo(TDBFFieldMemo& memo);
    void WriteRecordCount();
    void UnmapHeader();
    // The field objects of the descriptors, in descriptor order.
    void ResolveFields(const TDBFFieldMap& fields);
    void WriteAt(int fd, qint64 offset, const char* data, qint64 size, const QString& error);
    qint64 FileSize(int fd) const;
    [[noreturn]] void Damaged(const QString& file, const QString& why) const;
    // A file of the table that could not be opened: missing, or the cause unsaid.
    [[noreturn]] void OpenFailed(const QString& file, int error) const;

    char m_header[32] = {};
    quint32 m_nextFreeBlock = 0;
    QByteArray m_memoName;
    quint16 m_blockLength = 0;
    std::vector<char> m_descriptors;
    std::vector<TDBFField*> m_ordered;
    QByteArray m_record;
    QByteArray m_memoBuffer;
    int m_fd = -1;
    char* m_mappedHeader = nullptr;
    int m_memoFd = -1;
    // The table's entry, its folder walked once and held: the memo file and
    // the set's files are reached there.
    TNameWalk m_place;
    QByteArray m_memoEntry;
    std::unique_ptr<TTableFileSet> m_set;
    std::unique_ptr<TWholeFile> m_whole;
    std::unique_ptr<TWholeFile> m_wholeMemo;
    qint64 m_recordPosition = 0;
    QString m_fileName;
    QString m_memoFileName;
    int m_fieldCount = 0;
    quint32 m_recordCount = 0;
    int m_headerLength = 0;
    int m_recordLength = 0;
    bool m_recordRead = false;  // the buffer holds the record at the position
};

class TDBFTable {
public:
    enum TState { dsClosed = 0, dsOpen = 1, dsInserting = 3 };

    TDBFTable();
    virtual ~TDBFTable();
    TDBFTable(const TDBFTable&) = delete;
    TDBFTable& operator=(const TDBFTable&) = delete;

    // A column for a data-set field; raises for a type a DBF cannot hold.
    void AddField(const TField& field);
    // The same under another name (an export's own column names).
    void AddField(const TField& field, const QString& name);
    // The same as a column of another letter the field can be written as
    // (DbfLettersOfFieldType); raises for one it cannot.
    void AddField(const TField& field, const QString& name, char letter);
    // A column from a 32-byte descriptor image.
    void AddFieldDef(const char* descriptor);
    // A new table. Live by default: each posted record is in the file at
    // once, for readers of the file while it grows. With WrittenWhole (an
    // export, a table made for a description) it is made aside and appears
    // under its name whole at CloseTable, or not at all; so does an
    // existing table opened with it.
    void CreateTable();
    bool WrittenWhole = false;
    // With the append flag the records stay and new ones follow them;
    // without it the table is emptied first.
    void OpenTable(bool append);
    void Append();
    void EmptyAndAppend();
    void SetFieldValue(const QString& name, const TField& field);
    void Post();
    void CloseTable();
    // After a fault: a table written whole is dropped and the file keeps
    // its old bytes; a live one is closed as it stands.
    void AbandonTable();
    // The first, or next, record that is not deleted, read into the fields.
    bool First();
    bool Next();
    TDBFField* FieldByName(const QString& name) const;
    TDBFField* FieldByNumber(int number) const;
    int FieldCount() const { return int(m_fields.size()); }
    TDBFFile* File() const { return m_file.get(); }

    QString TableName;
    // Put directly before the table name: it ends with its separator.
    QString Folder;
    TState State() const { return m_state; }

private:
    void CheckNewField(const TDBFField& field) const;
    void AddChecked(std::unique_ptr<TDBFField> field);
    bool ReadFrom(int index);
    QString Path() const;
    void DropFile();

    std::unique_ptr<TDBFFile> m_file;
    TDBFFieldMap m_fields;
    TState m_state = dsClosed;
    int m_current = -1;
    bool m_end = false;
};

struct TDbfColumn {
    QString Name;
    char Letter = 'C';
    int Width = 0;
    int Decimals = 0;
};
// The columns of a table file, read without writing; a damaged header is
// refused like an opening.
std::vector<TDbfColumn> ReadDbfColumns(const QString& path);

// A dBase table and its memo file written whole go in place as one set: a
// write a kill cut short is finished, or its work files removed, by the
// next use of the table. Every reader and writer of a dBase table here
// calls this first, and so must any other code that opens, drops or renames
// its files.
void FinishDbfTableFiles(const QString& path);

// An existing table file opened to have bytes of its header changed where
// it stands, never through a link: a table that is one is first replaced
// by a copy of the file it names, put in place as the table's set is, the
// file named left as it was. -1 with errno when it cannot be opened, or
// when such a copy may not be put in place (EACCES, EPERM: a folder the
// user may not write; EROFS); any other failure of the copy raises, naming
// the table.
int OpenDbfToChange(const QString& path);
