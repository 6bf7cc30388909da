#pragma once
// The server object: turns metadata operations on one table of one logical
// database into the statements of that database's server. Every operation
// takes a numbered template of its server, fills its "%NAME" placeholders and
// the messages of the operation, and hands the text on to be run; "$#"
// separates the statements of one text.
#include "common/DbmsKind.h"
#include "database/ServerEM.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <QScopeGuard>

#include <array>
#include <functional>
#include <optional>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

class EServerError;
class TCallRestrCond;
class TDataSet;
class TField;
class TKQuery;
class TQuery;
class TTblField;
class TTblIndex;
class TTblInfoBase;
class TTblTrigger;
class TWaitBox;
class IServerErrorWindow;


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

// An entry of a batch of stored objects: its list text, the CREATE text of
// its description (empty for an entry that is no stored object) and a tag
// by which the caller keeps its own object with the entry.
struct TStoredObjectEntry {
    QString Text;
    QString CreateSql;
    int Tag = -1;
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
    // The server name of the object a CREATE text makes, its "%OBJECT_NAME"
    // and "%TABLE_NAME" filled; without a named object, the name without
    // its owner part.
    QString GetObjectNameFromText(const QString& name, int kind, const QString& text) const;
    void PutTableMacro(QString& text) const;
    QString CatalogueSqlName(const QString& name) const;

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
    virtual int ExecuteStatement(const QString& statement);

    // Runs a text of statements separated by "$#" under the object's modes:
    // every statement executed, or the last one opened as a query on the
    // data set (on OpenQuery() without one). True when every statement ran
    // or was skipped; an empty text is a success that runs nothing.
    bool ExecSql(const QString& text);
    bool OpenSql(const QString& text, TQuery* dataSet = nullptr);
    bool RunStatements(const QString& text, bool executeOnly, TQuery* dataSet);
    void SplitStatements(const QString& text);

    // Mode words: error 0x01 ask, 0x02 raise, 0x04 silent; answer 0x10 a
    // failed statement may be skipped, 0x20 not; progress 0x100/0x200 a
    // progress box, 0x400 none. The lowest bit of a group wins; a group
    // without a bit stays. SetModes holds for the next operation only.
    TServerStoredObject& SetModes(int flags);
    void SetInitModes(int flags);
    void SetErrorMode(int mode);
    void SetAnswerMode(int mode);
    void SetProgressMode(int mode);
    // Ends an operation: the modes back to the initial ones, the progress
    // box closed; nothing while HoldModes is set.
    void RestoreFromInit();
    // A cancellable box takes the cancel also without a CancelQuestion.
    void ShowProgress(bool show, bool cancellable = false);
    void UpdateProgress(const QString& text, const QString& status);
    // The progress box's cancel handler. It runs inside the wait window's
    // event processing, so it only marks the cancel; the running operation
    // raises the silent abort once that processing has returned.
    void CancelProgress();
    int ShowErrorDialog(const EServerError& error, bool skipAllowed);
    TWaitBox* ProgressBox() const { return m_progressBox.get(); }
    IServerErrorWindow* ErrorDialog() const { return m_errorDialog.get(); }

    // ---- tables
    virtual bool TableExists(const QString& name = QString());
    // False for a blank name and for a kind the server cannot look up.
    virtual bool ObjectExists(const QString& name, int kind);
    // Prefix 0 tables, 6 indexes, 7 fields; empty for another number.
    QString GetTempObjectName(int prefix) const;
    void FlushSchemaCache();
    virtual bool GetTableList(QStringList* list);
    virtual bool GetColumnList(QStringList& list);
    virtual QString GetColumnListText();
    QString GetAutoIncColumnName();
    // -1 when the count fails.
    int GetRecordCount(const QString& table = QString(), const QString& condition = QString());
    bool CreateTable(bool withIndexes, bool withAutoInc, bool withTriggers, qint64 startValue);
    bool CreateTableCopy(const QString& copyName, bool withGenerator);
    bool DropTable(bool cautious);
    virtual bool RenameTable(const QString& newName);
    bool ClearTable();
    virtual bool CreateIndex(const TTblIndex* index, bool dropFirst);
    bool CreateIndexes(bool dropAllFirst, bool withPrimary, bool uniqueOnly);
    virtual bool DropIndex(const TTblIndex* index);
    // Each server drops the indexes of its own catalogue.
    virtual bool DropAllIndexes(bool withPrimary);
    // The table's catalogued triggers; the first failure stops them.
    virtual bool CreateTriggers(bool dropFirst);

    // ---- triggers and stored objects of the catalogues
    // The statement of an object: a blank text is the catalogue's (kind 1
    // triggers, kind 16 procedures), "%OBJECT_NAME" and "%TABLE_NAME" filled.
    QString BuildObjectText(const QString& name, int kind, const QString& text) const;
    bool CreateTrigger(const TTblTrigger& trigger, bool dropFirst);
    // Under the name the trigger's CREATE text gives it.
    bool DropTriggerByName(const TTblTrigger& trigger);
    // The auto-increment, update and delete triggers only withSystem.
    bool DropAllTriggers(bool withSystem);
    // Not all: the auto-increment trigger stays enabled.
    bool DisableTriggers(bool all);
    bool DisableTrigger(const QString& name);
    bool EnableTrigger(const QString& name);
    bool EnableAllTriggers();
    bool CreateObject(int kind, const QString& name, const QString& text);
    // Replaces an existing object, asking first when ask is set; the
    // MSSQL name clashes with objects of other kinds go to the list.
    bool CreateObjectAsk(const QString& name, const QString& text, bool ask, QStringList* list);
    bool DropProcedure(const QString& name);
    bool DropFunction(const QString& name);
    bool DropView(const QString& name);
    bool DropType(const QString& name);
    // False for a blank name and for a kind that cannot be dropped.
    bool DropObjectByKind(int kind, const QString& name);

    // ---- restructuring through a temporary table
    // 0 no leftover temporary table, 6 it is the data source, 7 it is not
    // used, 2 refused (raises with options).
    int CheckTempTable(const TCallRestrCond* options);
    // Moves the table aside under the temporary name and answers it; a
    // previous answer 7 drops the leftover without asking.
    virtual QString RestructureTable(const TCallRestrCond* options, int previous);
    // The defaults of DeferredDefaultFields; true when one was set.
    bool ApplyDeferredDefaults();
    // Drops every index and makes the description's again; the failures,
    // counted and listed only for a table of automatic creation.
    int RecreateIndexes(QStringList* failures);

    // ---- generators, sequences and auto-increment
    bool CreateSequence(const QString& name, qint64 startValue);
    bool RecreateGenerator(qint64 startValue, const QString& field);
    bool SetGeneratorValue(qint64 value);
    bool DropSequence(const QString& name);
    bool DropGenerator();
    bool CreateAutoIncTrigger(const QString& field);
    bool DropAutoIncTrigger();
    bool CreateUpdateTrigger();
    bool DropUpdateTrigger();
    bool CreateDeleteTrigger();
    bool DropDeleteTrigger();
    bool DropTrigger(const QString& name);
    bool GetMaxAutoInc(qint64& value, const QString& field);
    // The value kept in the database, or with the connection flag the value
    // the connection was last given; set only when it was read.
    bool GetCurrentAutoInc(qint64& value, bool connection);
    bool GetNextAutoInc(qint64& value);
    virtual bool DisableAutoInc();
    virtual bool EnableAutoInc();

    // ---- loading rows by query
    virtual QString CastFieldExpression(QString& expression, const TTblField* tblField, const TField* dataField);
    bool LoadTableByQuery(const QString& sourceTable, const QString& sourceFields, const QString& targetTable,
                          const QString& targetFields, const QString& condition, const QString& sourceOwner,
                          const QString& targetOwner);
    // Pairs "target=source".
    bool LoadTableByFieldMap(const QString& sourceTable, const QString& targetTable, const QStringList& pairs,
                             const QString& condition);
    bool LoadTableFromDataSet(const QString& sourceTable, const QString& targetTable, const QStringList& pairs,
                              const TDataSet* sourceData, const QString& condition, const QString& sourceOwner,
                              const QString& targetOwner);
    // Raises an EServerError of the message unless the error mode is
    // silent; then whether a failure may be skipped.
    bool ReportFailure(const QString& message, const QString& caption);

    // ---- structure on the server
    void ReadTableInfo(TTblInfoBase& info, const QString& name, bool detectAutoInc);
    virtual void ReadFields(TTblInfoBase& info, const QString& name, bool detectAutoInc);
    // True when a difference of a kind the options switch on was found; the
    // list gets every difference.
    bool CompareStructure(QStringList* list, const TCallRestrCond& options, bool notOracle);
    // False when a difference whose option is on was found.
    bool CompareField(const TTblField& serverField, const TTblField& tblField, QStringList* list, bool typeOption,
                      bool sizeOption, bool decimalsOption, bool notOracle, bool notNullOption);
    virtual void SyncGenerator(qint64 currentValue, const QString& field);
    // A column default as the description keeps it, from the catalogue's text.
    virtual QString CatalogDefaultText(const QString& catalogText) const;

    virtual bool IsObjectValid(const QString& createText);
    virtual void RecompileInvalidObjects(QStringList& report);
    // Puts the type objects of a batch in the order they can be dropped in,
    // dependents first; false where the server has no such order.
    virtual bool OrderDependentTypes(std::vector<TStoredObjectEntry>& list);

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
    // Why the last failed statement failed (the engine's cause, in the
    // user's words where its kind is known), for lists of failures.
    QString LastFailureCause;
    QStringList StatementList;

    bool OwnsTblInfo() const { return m_ownsTblInfo; }
    TKQuery* OpenQuery() const { return m_openQuery.get(); }

protected:
    TServerStoredObject(const TTblInfoBase* info, bool ownsTblInfo, uint8_t serverKind);
    void SetTypeMap(const TTypeConversion* rows, int count);
    // Why the update trigger the description asks for cannot be built; empty
    // when it can, or when none is asked for.
    virtual QString UpdateTriggerRefusal() const;
    // Opens a catalogue query and reads all its rows, the given columns by
    // name (all columns in order when none are given); false when it fails.
    bool ReadCatalogRows(const QString& text, const QStringList& columns, std::vector<QVariantList>& rows);
    // Runs the drop of each row of an index list under a skip-allowed answer
    // mode; a row answers what its counted statement gave, or nothing when it
    // ran none. Stops at the first failure; the answer is the last one given,
    // true when none was, false when the list cannot be read.
    bool DropListedIndexes(const QString& listText, const QStringList& columns,
                           const std::function<std::optional<bool>(const QVariantList&)>& dropRow);
    // Opens a text that gives one number; false when it gives none.
    virtual bool ReadAutoIncValue(const QString& text, qint64& value);
    // Runs an action under another error mode and puts the mode back.
    template <class F>
    auto WithErrorMode(int mode, F action);

private:
    bool IsFileServer() const { return ServerKind == skParadox || ServerKind == skDBase; }
    // Fills a placeholder of the current statement text.
    void Fill(const QString& name, const QString& value);
    bool PutsTableName(const QString& macro, const QString& value) const;
    QString Finish();
    QStringList m_filled;  // the values Fill put into SqlText, until Finish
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

    // The current modes; 0 acts as the initial one.
    int CurrentErrorMode() const { return ErrorMode ? ErrorMode : InitErrorMode; }
    int CurrentAnswerMode() const { return AnswerMode ? AnswerMode : InitAnswerMode; }
    int CurrentProgressMode() const { return ProgressMode ? ProgressMode : InitProgressMode; }
    void Attempt(const QString& statement, TQuery* query);
    // The first column of a new table whose definition the engine refuses
    // when asked to prepare (never to run) a table of that column alone;
    // empty when it takes each, or cannot tell.
    QString RefusedColumn(const TTblInfoBase& info);
    // Raises the silent abort the progress box's cancel asked for.
    void RaisePendingCancel();
    // Opens a text and answers whether it found a row (true when it opened nothing).
    bool FindsRow(const QString& text);
    // The first value of the open result set, closed afterwards.
    bool ReadFirstValue(QVariant& value);
    void ReadList(QStringList& list);
    void ShowUnconvertedColumns(const QStringList& lines);

    const TTblInfoBase* m_tblInfo = nullptr;
    // The table whose creation runs: a definition the engine refuses is
    // named by its column.
    const TTblInfoBase* m_newTable = nullptr;
    std::unique_ptr<TTblInfoBase> m_ownInfo;
    const bool m_ownsTblInfo;
    bool m_constructing = true;
    const TTypeConversion* m_typeMap = nullptr;
    int m_typeCount = 0;
    std::unique_ptr<TKQuery> m_openQuery;
    std::unique_ptr<TWaitBox> m_progressBox;
    QString m_progressStatus;  // the status line of the open box
    std::unique_ptr<IServerErrorWindow> m_errorDialog;
    bool m_abortPending = false;
};

template <class F>
auto TServerStoredObject::WithErrorMode(int mode, F action)
{
    const int saved = ErrorMode;
    ErrorMode = mode;
    const auto restore = qScopeGuard([this, saved] { ErrorMode = saved; });
    return action();
}

// Scope of one operation of a server object: the outermost scope returns
// the object's modes to their initial values and closes its progress box.
class TLocal_RestoreFromInit {
public:
    explicit TLocal_RestoreFromInit(TServerStoredObject* object);
    virtual ~TLocal_RestoreFromInit();
    TLocal_RestoreFromInit(const TLocal_RestoreFromInit&) = delete;
    TLocal_RestoreFromInit& operator=(const TLocal_RestoreFromInit&) = delete;

private:
    TServerStoredObject* m_object;
    bool m_restore;
};

// Whether the field is a key field of the description's primary index.
bool IsPrimaryKeyField(const TTblInfoBase* info, const TTblField& field);
// The name of the description's auto-increment field, empty when none.
QString FindAutoIncField(const TTblInfoBase& info);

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
