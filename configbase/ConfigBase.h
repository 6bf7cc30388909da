#pragma once
// The one door to every configuration base: callers open a base by name and
// the facade picks the store. A name beginning with "~" is a base kept in the
// database tables; any other name is a DAT file, found through the DAT-name
// redirection of the configuration in use.
#include "common/Service.h"
#include "configbase/CustomConfigBase.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TConfigBaseFile;

class TConfigBase : public TCustomConfigBase {
public:
    TConfigBase() = default;
    ~TConfigBase() override;
    TConfigBase(const TConfigBase&) = delete;
    TConfigBase& operator=(const TConfigBase&) = delete;

    const TCfgDescriptor* GetHandleInfo(int handle) override;
    bool IsReadOnly() override;
    bool FirstProperty(int collection, TCfgPropertyRec& rec) override;
    bool NextProperty(int collection, TCfgPropertyRec& rec) override;

    bool Create(const QString& name, int blockSize) override;
    bool Open(const QString& name, bool create, const QString& typeCode, int priorityThreshold) override;
    bool OpenReadOnly(bool readOnly, const QString& name, bool create, const QString& typeCode,
                      int priorityThreshold) override;
    void Close() override;

    int OpenPart(int parent, const QString& name, bool create) override;
    bool DeletePart(int parent, const QString& name) override;
    void ClosePart(int part) override;
    int OpenCollection(int part, const QString& name, bool create) override;
    bool DeleteCollection(int part, const QString& name) override;
    void CloseCollection(int collection) override;
    bool FindFirst(int part, QString& name, TCfgSearchRec& rec) override;
    bool FindNext(int part, QString& name, TCfgSearchRec& rec) override;

    bool ReadBool(int collection, int number, bool& value) override;
    bool ReadByte(int collection, int number, uint8_t& value) override;
    bool ReadShort(int collection, int number, int16_t& value) override;
    bool ReadInt(int collection, int number, int32_t& value) override;
    bool ReadLong(int collection, int number, int32_t& value) override;
    bool ReadFloat(int collection, int number, double& value) override;
    bool ReadString(int collection, int number, QString& value) override;
    bool ReadBinary(int collection, int number, void* buffer, int size) override;

    void WriteBool(int collection, int number, bool value) override;
    void WriteByte(int collection, int number, uint8_t value) override;
    void WriteShort(int collection, int number, int16_t value) override;
    void WriteInt(int collection, int number, int32_t value) override;
    void WriteLong(int collection, int number, int32_t value) override;
    void WriteFloat(int collection, int number, double value) override;
    void WriteText(int collection, int number, const char* text) override;
    void WriteString(int collection, int number, const QString& value) override;
    void WriteBinary(int collection, int number, const void* buffer, int size) override;
    int GetBinarySize(int collection, int number) override;

    int OpenPath(int parent, const QString& path, bool lastIsCollection, bool create) override;

    void GetVersion(uint8_t& version, QString& typeCode) override;
    void SetVersion(uint8_t version, const QString& typeCode) override;
    bool GetPriority(uint8_t& value) override;
    void SetPriority(uint8_t value) override;
    QString PriorityRefusal(int threshold) override;

    // A base of a file reading what `first` read of it (TConfigBaseFile::OpenImageOf).
    bool OpenImageOf(const TConfigBaseFile& first);

    // The store in use, none while no base is open.
    TCustomConfigBase* GetStore() const { return m_store.get(); }

private:
    TCustomConfigBase& Store();
    // Closes the current store and makes a new one for a resolved name.
    TCustomConfigBase& MakeStore(const QString& resolvedName);

    std::unique_ptr<TCustomConfigBase> m_store;
};

// Opens a base for the lifetime of the object and closes it at the end,
// whether or not the opening succeeded.
class TCfgBaseOpen {
public:
    TCfgBaseOpen(TCustomConfigBase& base, const QString& name, bool create, const QString& typeCode);
    ~TCfgBaseOpen();
    TCfgBaseOpen(const TCfgBaseOpen&) = delete;
    TCfgBaseOpen& operator=(const TCfgBaseOpen&) = delete;

    bool IsOpen() const { return m_opened; }
    explicit operator bool() const { return m_opened; }

private:
    TCustomConfigBase& m_base;
    bool m_opened = false;
};

// The database store is built over the database layer, which comes later in
// the build order; it registers its maker here at start-up. Until then a
// database-store name is refused.
class IConfigBaseDBStores {
public:
    static QString ServiceName() { return QStringLiteral("Хранилище метаданных в базе данных"); }
    virtual ~IConfigBaseDBStores() = default;
    virtual std::unique_ptr<TCustomConfigBase> NewStore() = 0;
};

// The words for a file the priority rules open read-only: its own priority
// lies below the priority a writer needs.
QString PriorityReadOnlyText(int filePriority, int writablePriority);

// The files of a catalogue's last load that a save would find read-only by
// the priority rules, each with the words the save would be refused with. A
// load opens every file anyway and notes it here; a command state asks
// without opening any (a failed opening shows a box).
class TPriorityRefusals {
public:
    // The open base of the file, as a writer opening it with the threshold
    // would find it.
    void Note(TConfigBase& base, const QString& file, int threshold);
    // Why a save opening the file would be refused; empty when it would not
    // be, or the file was not noted.
    QString Of(const QString& file) const;

private:
    QHash<QString, QString> m_files;  // by the name the file resolves to
};

// DAT-name redirection: a process-wide list of lines NAME "|" PATH, where PATH
// is a full file name, a folder, or a database-store name.
void RegisterDatFilePath(const QString& name, const QString& path);
QString LookupDatFilePath(const QString& name);
// Every base name passes here: a name with a folder part is kept; a bare name
// follows its redirection, or else lies in the working folder at start-up.
// A file path is matched against the disk whatever the letter case of its
// folders and file name.
QString ResolveDatFileName(const QString& name);
// Empties the redirection list (the program's finaliser, tests).
void ClearDatFilePaths();
// The lines of the redirection list, in order.
QStringList GetDatFileRedirections();
// The working folder at start-up, with a trailing separator.
QString GetDefaultDatFolder();
