#pragma once
// The server objects of local file tables: Paradox tables (".DB", through
// pxlib) and dBase tables (".DBF", through our DBF module) in the folder of
// a logical database. There is no local SQL engine: the statements of the
// operations are built as for any server, and then done on the files as
// they mean (create from the description, drop, rename and empty the file
// set, the maximum of a column). Indexes other than files already on disk
// are not built, but for the primary index of a Paradox table; the object
// says so in its protocol.
#include "database/ServerStoredObject.h"

#include <functional>

// One column of a table file as the engine's field definitions give it:
// the key is the data-set field type code the type rows are looked up by.
struct TFileColumn {
    QString Name;
    int TypeCode = 0;
    int Size = 0;
    int Precision = 0;
    int Scale = 0;
    bool Required = false;
};

class TFSStoredObject : public TServerStoredObject {
public:
    ~TFSStoredObject() override;

    QString GetColumnReference(const QString& name, const QString& table, bool qualify,
                               const QString& owner) const override;
    QString BuildInsert(const QString& table, const QString& followUp) override;
    bool CreateIndex(const TTblIndex* index, bool dropFirst) override;
    bool DropAllIndexes(bool withPrimary) override;
    bool RenameTable(const QString& newName) override;
    // From the file alone, whatever its content.
    bool TableExists(const QString& name = QString()) override;
    bool ObjectExists(const QString& name, int kind) override;
    bool GetTableList(QStringList* list) override;
    bool GetColumnList(QStringList& list) override;
    QString GetColumnListText() override;
    void ReadFields(TTblInfoBase& info, const QString& name, bool detectAutoInc) override;
    // A table is named with its file's extension in statements and without
    // it in the catalogue.
    QString GetObjectSqlName(const QString& name, int kind) const override;
    QString GetObjectCatalogName(const QString& name, int kind) const override;

    // The engine's add-index call on a table file: 0 when done, else the
    // engine's code. By default AddIndexFile.
    std::function<int(const QString& tablePath, const TTblIndex& index)> AddIndexCall;
    // What the files could not be given (indexes not built).
    QStringList Protocol;

    // The folder of the object's database, ending with "/".
    QString Folder() const;
    // The path of a table's file in that folder, found whatever the case of
    // its extension, once a write of its files that a kill cut short is
    // finished; the name must not leave the folder.
    QString TablePath(const QString& name) const;
    virtual QString Extension() const = 0;

protected:
    TFSStoredObject(const TTblInfoBase* info, bool ownsTblInfo, uint8_t kind);
    int ExecuteStatement(const QString& statement) override;
    bool ReadAutoIncValue(const QString& text, qint64& value) override;

    // The extensions of the files that belong to one table.
    virtual bool IsTableSetFile(const QString& suffix) const = 0;
    // Finishes a write of the table's files that a kill cut short, before
    // the file set is used.
    virtual void FinishInterruptedWrite(const QString& path) const = 0;
    virtual void CreateTableFile(const QString& path, const TTblInfoBase& info) = 0;
    virtual void EmptyTableFile(const QString& path) = 0;
    virtual std::vector<TFileColumn> ReadColumns(const QString& path) const = 0;
    virtual bool MaxInteger(const QString& path, const QString& field, qint64& value) const = 0;
    // The index definitions kept on disk: name and whether primary.
    virtual std::vector<std::pair<QString, bool>> IndexDefinitions(const QString& path) const = 0;
    virtual void DropIndexFile(const QString& path, const QString& indexName) = 0;
    // Builds an index the format can keep; the others are noted in the
    // protocol and answer 0.
    virtual int AddIndexFile(const QString& tablePath, const TTblIndex& index);
    // Called once when the first add-index call answers 9997.
    virtual bool RepairsProductionIndex() const { return false; }
    void ResetProductionIndex(const QString& basePath);

private:
    QStringList TableSet(const QString& path) const;
};

class TParadoxStoredObject : public TFSStoredObject {
public:
    TParadoxStoredObject(const TTblInfoBase* info, bool ownsTblInfo);
    ~TParadoxStoredObject() override;
    QString GetSqlTemplate(int templateId) const override;
    // The description's auto-increment field made a long integer, and back.
    bool DisableAutoInc() override;
    bool EnableAutoInc() override;
    QString Extension() const override { return QStringLiteral(".DB"); }

protected:
    bool IsTableSetFile(const QString& suffix) const override;
    void FinishInterruptedWrite(const QString& path) const override;
    void CreateTableFile(const QString& path, const TTblInfoBase& info) override;
    void EmptyTableFile(const QString& path) override;
    std::vector<TFileColumn> ReadColumns(const QString& path) const override;
    bool MaxInteger(const QString& path, const QString& field, qint64& value) const override;
    std::vector<std::pair<QString, bool>> IndexDefinitions(const QString& path) const override;
    void DropIndexFile(const QString& path, const QString& indexName) override;
    // The primary index through pxlib: its key must be the table's first fields.
    int AddIndexFile(const QString& tablePath, const TTblIndex& index) override;

private:
    bool SwitchAutoInc(bool on);
};

class TDBaseStoredObject : public TFSStoredObject {
public:
    TDBaseStoredObject(const TTblInfoBase* info, bool ownsTblInfo);
    ~TDBaseStoredObject() override;
    QString GetSqlTemplate(int templateId) const override;
    bool DisableAutoInc() override { return true; }
    bool EnableAutoInc() override { return true; }
    QString Extension() const override { return QStringLiteral(".DBF"); }

protected:
    bool IsTableSetFile(const QString& suffix) const override;
    void FinishInterruptedWrite(const QString& path) const override;
    void CreateTableFile(const QString& path, const TTblInfoBase& info) override;
    void EmptyTableFile(const QString& path) override;
    std::vector<TFileColumn> ReadColumns(const QString& path) const override;
    bool MaxInteger(const QString& path, const QString& field, qint64& value) const override;
    std::vector<std::pair<QString, bool>> IndexDefinitions(const QString& path) const override;
    void DropIndexFile(const QString& path, const QString& indexName) override;
    bool RepairsProductionIndex() const override { return true; }
};

// Whether a logical database is a folder of file tables.
bool IsLocalAlias(const QString& alias);
// The folder of such a database, ending with "/"; raises when it has none.
QString LocalAliasFolder(const QString& alias);
// The file of a table of a folder database: its name as given, or with
// ".DB" or ".DBF" added, found whatever the case of the extension once a
// write of its files that a kill cut short is finished.
QString FindLocalTableFile(const QString& alias, const QString& tableName);
// The column names of a Paradox or dBase table file.
QStringList ReadFileTableFieldNames(const QString& path);
