#pragma once
// The configuration base kept in the database tables CFG_CONFIGURATION,
// CFG_CONFIGDATA, CFG_METADATA, CFG_PART, CFG_COLLECTION, CFG_PROPERTY and
// CFG_BLB_PROPERTY. A base is named "~ALIAS:CONFIGURATION\NAME"; the facade
// TConfigBase hands such names to this store.
#include "configbase/CustomConfigBase.h"
#include "configbase/TblInfoBase.h"
#include "database/KQuery.h"

#include <map>
#include <memory>

class EConfigBaseDB : public EConfigBase {
public:
    using EConfigBase::EConfigBase;
};

// The configuration holds no metadata of the asked name.
class EMetadataNotFound : public EConfigBaseDB {
public:
    using EConfigBaseDB::EConfigBaseDB;
};

// The rows of one key read by one query; reads in ascending order move one
// row forward instead of searching.
class TConfigBaseDBDataCache {
public:
    TConfigBaseDBDataCache() = default;
    explicit TConfigBaseDBDataCache(const QString& sql);
    virtual ~TConfigBaseDBDataCache() = default;

    // Opens the query for the key on the alias; nothing when it already is.
    void Prepare(const QString& alias, int key);
    void Reset();
    void SetSQL(const QString& sql);
    // Positions on the row whose first field is the number.
    bool Seek(int number);
    void Assign(const TConfigBaseDBDataCache& other);
    int Key() const { return FKey; }
    TKQuery& Query() { return *FQuery; }

protected:
    int FKey = -1;
    QString FAlias;
    std::unique_ptr<TKQuery> FQuery = std::make_unique<TKQuery>();
};

class TConfigBaseDBItemsCache : public TConfigBaseDBDataCache {
public:
    using TConfigBaseDBDataCache::TConfigBaseDBDataCache;
};

// The open searches of FindFirst/FindNext, by a key that is never reused.
class TItemsCachePool {
public:
    std::pair<int, TConfigBaseDBItemsCache*> Add(const TConfigBaseDBItemsCache& cache);
    TConfigBaseDBItemsCache& Find(int key);
    void Remove(int key);
    int Count() const { return int(FItems.size()); }

private:
    std::map<int, std::unique_ptr<TConfigBaseDBItemsCache>> FItems;
    int FLastKey = 0;
};

class TConfigBaseDB : public TCustomConfigBase {
public:
    TConfigBaseDB();
    ~TConfigBaseDB() override;
    TConfigBaseDB(const TConfigBaseDB&) = delete;
    TConfigBaseDB& operator=(const TConfigBaseDB&) = delete;

    static QString ParseAlias(const QString& name);
    static QString ParseConfigurationName(const QString& name);
    static QString ParseMetadataName(const QString& name);

    void ClearPart(int part) override;
    // Always null: the handles are rows, not DAT blocks.
    const TCfgDescriptor* GetHandleInfo(int handle) override;
    bool IsReadOnly() override { return FReadOnly; }
    bool FirstProperty(int collection, TCfgPropertyRec& rec) override;
    bool NextProperty(int collection, TCfgPropertyRec& rec) override;

    bool Create(const QString& name, int blockSize) override;
    bool Open(const QString& name, bool create, const QString& typeCode, int priorityThreshold) override;
    bool OpenReadOnly(bool readOnly, const QString& name, bool create, const QString& typeCode,
                      int priorityThreshold) override;
    void Close() override;

    int OpenPart(int parent, const QString& name, bool create) override;
    bool DeletePart(int parent, const QString& name) override;
    void ClosePart(int) override {}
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

    void CopyFrom(TCustomConfigBase& source) override;

    void GetVersion(uint8_t& version, QString& typeCode) override;
    void SetVersion(uint8_t version, const QString& typeCode) override;
    bool GetPriority(uint8_t& value) override;
    void SetPriority(uint8_t value) override;

    // Attaches the store to a base by its CFG_METADATA.ID.
    void SetMetadata(int metadataId, const QString& alias);
    int FindConfigurationId(const QString& name);
    int FindMetadataId(int configurationId, const QString& name);
    // Takes the attached base out of its configuration; its rows go when no
    // configuration holds it any more.
    void DeleteMetadata();

    int MetadataId() const { return FMetadataId; }
    int ConfigurationId() const { return FConfigurationId; }
    const QString& Alias() const { return FAlias; }
    const TTblInfoBase& BlobTable() const { return FBlobTable; }
    // Queries run by the property cache since the store was made.
    int CacheQueries() const { return FCacheQueries; }
    int OpenSearches() const { return FSearchPool.Count(); }

private:
    void AttachByName(const QString& name);
    // The ID of the named part or collection row, added when asked.
    int FindOrAddRow(const QString& table, const QString& select, const QString& insert, const QString& ownerParam,
                     int owner, const QString& name, bool create);
    bool ReadValueText(int collection, int number, QString& text);
    void WriteValueText(int collection, int number, const QString& text, int type);
    // CfgPropertyCaption of a property, its names looked up.
    QString PropertyCaption(int collection, int number);
    bool ReadBlob(int collection, int number, QByteArray& bytes, int size);
    bool WriteBlob(int collection, int number, const QByteArray& bytes);
    bool DeleteBlob(int collection, int number);
    bool ReadProperty(const QString& sql, TCfgPropertyRec& rec, int collection);
    // A write changes the rows the property cache may hold.
    void Changed(int collection);
    int NewId(const QString& table);
    void Exec(const QString& sql);
    void ExecById(const QString& sql, int id);
    QString BlobTableName() const { return FBlobTable.TableName; }
    // The statement with the column VALUE named as the alias's server wants.
    QString Q(const QString& sql) const;

    int FMetadataId = 0;
    int FConfigurationId = 0;
    QString FAlias;
    TTblInfoBase FBlobTable;
    TConfigBaseDBDataCache FPropertyCache;
    TItemsCachePool FSearchPool;
    bool FReadOnly = false;
    int FCacheQueries = 0;
    bool FQuoteValue = false;
};

// Lends the facade this store for names beginning with "~".
void RegisterConfigBaseDBStores();
void ReleaseConfigBaseDBStores();
