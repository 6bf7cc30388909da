#pragma once
// The server object: turns metadata operations on one table of one logical
// database into the statements of that database's server. Every operation
// takes a numbered template of its server, fills its "%NAME" placeholders and
// the messages of the operation, and hands the text on to be run; "$#"
// separates the statements of one text.
#include "database/ServerEM.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

class TKQuery;
class TTblField;
class TTblIndex;
class TTblInfoBase;

// Servers of table descriptions and server objects.
enum : uint8_t {
    skParadox = 0,
    skDBase = 1,
    skDBase2 = 2,  // a description type only: its object is the dBase one
    skMssql = 3,
    skInterbase = 4,
    skOracle = 7,
};

// Kinds of the objects a name may stand for.
enum : int {
    okTable = 0,
    okTrigger = 1,
    okAutoIncTrigger = 2,
    okSequence = 3,
    okTableGenerator = 4,
    okIndex = 6,
    okView = 8,
    okConstraint = 10,
    okUnknown = 12,
    okUpdateTrigger = 13,
    okDeleteTrigger = 14,
    okTempTable = 15,
    okProcedure = 16,
    okFunction = 17,
    okAnyObject = 18,
    okType = 19,
};

// One row of a server's type conversion table between the field types of
// descriptions and the column types of the server.
struct TTypeConversion {
    const char* ServerType;  // written into column definitions
    int DataType;            // data-set field type of such a column
    int TblType;             // description field type
    int TblSubType;          // description subtype; 0 is the type's default row
    int Length;              // -1 none, 0 the field's, >0 fixed, <-1 fields up to |Length|
    int Decimals;            // -1 none, 0 the field's, >0 fixed
    const char* CatalogName;  // type key of the server's structure query
    int DefaultSize;
    int CatalogScale;
};

class TServerStoredObject {
public:
    virtual ~TServerStoredObject();
    TServerStoredObject(const TServerStoredObject&) = delete;
    TServerStoredObject& operator=(const TServerStoredObject&) = delete;

    // ---- binding
    // Raises "Не указан TblInfo" without a description and "TblInfo относится
    // к другому серверу" for one of another server (the binding then stays).
    void SetTblInfo(const TTblInfoBase* info);
    void SetDatabaseName(const QString& alias);
    const TTblInfoBase* TblInfo() const { return m_tblInfo; }
    QString GetTableName() const { return WorkTableName; }

    // ---- operations and templates
    void SelectOperation(int templateId);
    void SetMessageMacro(const QString& value, const QString& name);
    static void RemoveCommentMarkers(QString& text);
    virtual QString GetSqlTemplate(int templateId) const;

    // ---- names
    virtual QString QuoteIdentifier(const QString& name) const;
    virtual QString GetColumnReference(const QString& name, const QString& table, bool qualify,
                                       const QString& owner) const;
    virtual QString GetTableReference(const QString& name, const QString& owner) const;
    virtual QString GetObjectSqlName(const QString& name, int kind) const;
    virtual QString GetObjectCatalogName(const QString& name, int kind) const;
    QString GetAutoIncFieldName() const;
    static int KindOfTypeWord(const QString& typeWord);

    // ---- statement texts; an empty text means there is nothing to run
    QString BuildCreateTableSql(const TTblInfoBase* info = nullptr);
    QString BuildCreatePrimaryKeySql(const TTblIndex* index);
    QString BuildCreateIndexSql(const TTblIndex* index);
    virtual QString BuildCreateSequence(const QString& name, qint64 startValue);
    virtual QString BuildCreateGenerator(qint64 startValue, const QString& field);
    virtual QString BuildSetGenerator(qint64 value);
    QString BuildAutoIncTriggerSql(const QString& field);
    QString BuildDropTableSql(const QString& name);
    QString BuildDropConstraintSql(const QString& name);
    QString BuildDropPrimaryKeySql(const TTblIndex* index);
    QString BuildDropIndexByNameSql(const QString& name);
    QString BuildDropIndexSql(const TTblIndex* index);
    QString BuildDropSequenceSql(const QString& name);
    QString BuildDropTriggerSql(const QString& name);
    QString BuildDropGeneratorSql();
    QString BuildDropAutoIncTriggerSql();
    QString BuildClearTableSql();
    QString BuildIndexListSql();
    QString BuildObjectExistsSql(const QString& name, int kind);
    QString BuildTableExistsSql(const QString& name);
    QString BuildSetDefaultSql(const QString& fieldName);
    QString BuildUpdateTriggerSql();
    QString BuildDropUpdateTriggerSql();
    QString BuildDeleteTriggerSql();
    QString BuildDropDeleteTriggerSql();
    QString BuildRenameTableSql(const QString& newName);
    QString BuildTableListSql();
    QString BuildColumnListSql();
    QString BuildMaxAutoIncSql(const QString& field);
    QString BuildDatabaseAutoIncSql();
    QString BuildFieldPropertiesSql();
    QString BuildConnectionAutoIncSql();
    virtual QString GetFieldTypeSql(const TTblField& field, const QString& columnName, bool select);
    QString BuildDisableAutoIncSql();
    QString BuildEnableAutoIncSql();
    QString BuildNextAutoIncSql();
    // The column list is the table's own, as its column list reads it.
    QString BuildCopyTableSql(const QString& copyName, const QString& columnList);
    QString BuildAutoIncFieldSql();
    QString BuildInsertToSql(const QString& table, const QString& fields);
    QString BuildInsertSelectSql(const QString& sourceTable, const QString& sourceFields, const QString& targetTable,
                                 const QString& targetFields, const QString& condition);
    QString BuildTriggerListSql();
    QString BuildEnableTriggerSql(const QString& name);
    QString BuildDisableTriggerSql(const QString& name);
    QString BuildDropProcedureSql(const QString& name);
    QString BuildDropFunctionSql(const QString& name);
    QString BuildDropViewSql(const QString& name);
    QString BuildDropTypeSql(const QString& name);
    QString BuildEnableAllTriggersSql();
    QString BuildDisableAllTriggersSql();
    QString BuildInsertValuesSql(const QString& table, const QString& fields, const QString& values,
                                 const QString& followUp);
    virtual QString BuildInsert(const QString& table, const QString& followUp);
    QString MakeSelectSql(const QString& fields, const QString& table, const QString& condition = {},
                          const QString& grouping = {}, const QString& groupCondition = {},
                          const QString& order = {});
    QString BuildCountSql(const QString& table, const QString& condition = {});

    // ---- types and column definitions
    // Raises "Неопределённый для конвертации тип поля" when no row serves the field.
    const TTypeConversion& FindTypeConversion(const TTblField& field) const;
    QString GetFieldTypeText(const TTblField& field) const;
    // Fills "%DEF_VALUE" of the text; whether the field has a default here.
    bool FillDefaultValue(QString& text, const TTblField& field) const;
    QString BuildFieldDefinition(const TTblField& field);
    const TTypeConversion* TypeMap() const { return m_typeMap; }
    int TypeMapCount() const { return m_typeCount; }

    // ---- running
    // Runs one statement of a split text on the object's database; a COMMIT
    // statement commits the database's open transaction. Rows affected.
    int ExecuteStatement(const QString& statement);

    virtual bool IsObjectValid(const QString& createText);
    virtual void RecompileInvalidObjects(QStringList& report);

    // ---- state
    QString DatabaseAlias;
    int8_t OperationId = 0;
    int InsertedRows = -1;
    QStringList DeferredDefaultFields;
    QString ObjectNameParam;
    const uint8_t ServerKind;
    QString SqlText;
    QString DateDefaultToken;
    QString UserDefaultToken;
    std::array<QString, 2> DefaultExpressions;  // current date, current user
    int InitAnswerMode = 0x20;
    int AnswerMode = 0;
    bool Idle = true;
    bool HoldModes = false;
    std::array<QString, 8> TempNamePrefixes;
    QString NullToken = QStringLiteral("NULL");
    QString NotNullToken = QStringLiteral("NOT NULL");
    QString WorkTableName;
    TServerEM CurrentEM;
    int InitErrorMode = 1;
    int ErrorMode = 0;
    QString CancelQuestion;
    bool Cancelled = false;
    int InitProgressMode = 0x100;
    int ProgressMode = 0;
    QString ProgressCaption;

    bool OwnsTblInfo() const { return m_ownsTblInfo; }
    TKQuery* OpenQuery() const { return m_openQuery.get(); }

protected:
    TServerStoredObject(const TTblInfoBase* info, bool ownsTblInfo, uint8_t serverKind);
    void SetTypeMap(const TTypeConversion* rows, int count);

private:
    bool IsFileServer() const { return ServerKind == skParadox || ServerKind == skDBase; }
    // Fills a placeholder of the current statement text.
    void Fill(const QString& name, const QString& value);
    QString Finish();
    // The object's table as a statement names it: checked, and quoted as a
    // full name for file tables.
    QString TableNameText() const;
    QString CheckedTableName() const;
    QString BareTableName() const;
    QString FullTableName() const;
    QString IndexFieldList(const TTblIndex& index) const;
    QString BuildFieldDefinition(const TTblField& field, const TTblInfoBase* keyInfo);
    // Selects the operation, fills the statement's and the messages'
    // placeholders in order and gives the text.
    using TSqlValues = std::initializer_list<std::pair<QString, QString>>;
    QString Build(int templateId, TSqlValues statement, TSqlValues messages);
    QString BuildTableOnly(int templateId, bool emptyWithoutTable = false);
    QString BuildCatalogQuery(int templateId);
    QString BuildObjectOnly(int templateId, const QString& name);
    QString BuildTableObject(int templateId, const QString& name);

    const TTblInfoBase* m_tblInfo = nullptr;
    std::unique_ptr<TTblInfoBase> m_ownInfo;
    const bool m_ownsTblInfo;
    bool m_constructing = true;
    const TTypeConversion* m_typeMap = nullptr;
    int m_typeCount = 0;
    std::unique_ptr<TKQuery> m_openQuery;
};

// Names that go into statements unquoted must be plain identifiers: letters,
// digits, "_" and "$", with one "." after an owner. Raise otherwise.
void CheckSqlTableName(const QString& name);
void CheckSqlObjectName(const QString& name);
// A value filled into a statement text must not split it.
void CheckSqlValue(const QString& value);

// The new objects belong to the caller.
std::unique_ptr<TServerStoredObject> CreateStoredObject(const TTblInfoBase* info, bool ownsTblInfo);
std::unique_ptr<TServerStoredObject> CreateStoredObjectByType(int serverType, bool ownsTblInfo,
                                                              const QString& alias);
// Null for a database of a server without its own object.
std::unique_ptr<TServerStoredObject> CreateStoredObjectForAlias(const QString& alias, bool ownsTblInfo,
                                                                bool connect);
