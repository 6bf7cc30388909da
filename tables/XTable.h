#pragma once
// The table data set: given a table description and a database it builds
// its own SELECT, opens it on a private connection of its own and follows a
// master data set. Forms, lookups, reports and procedures read a described
// table through it.
#include "database/KQuery.h"
#include "database/ReadValueCheck.h"
#include "database/XTableRecord.h"
#include "dataset/FieldOrigins.h"
#include "dataset/Orders.h"
#include "dataset/XTotals.h"
#include "filters/CodeFilters.h"
#include "filters/CondGroup.h"
#include "filters/CondText.h"
#include "filters/ServFilters.h"
#include "tables/RestrictInfo.h"
#include "tables/TblInfo.h"
#include "tables/XTableTotals.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class IDataSetEvaluator;
class IQueryLookups;
class ITableGrid;
class QObject;
class TDatabase;
class TEvaluate;
class TCondItem;
class TSelVals;
class TServerStoredObject;
class TTfCom;
class TXLookupFields;
class TXQueryLookup;

// What the table-form configuration tells a data set of one of its columns.
struct TXColumnSettings {
    // 0 table field, 1 calculated, 2 computed from another table, 3
    // decoding; only kind 0 raises change processing.
    int ColumnKind = 0;
    bool ChangeByProgram = false;    // OnFieldChange
    bool ChangeByProcedure = false;  // the change procedure
    bool CheckByProgram = false;     // OnFieldCheck
    bool CheckByProcedure = false;   // the check procedure
};

// The working description a data set owns, with its key information.
class TInternalTblInfo : public TTblInfo {
public:
    // Copies the whole description; a description of the table catalogue
    // demands a primary key, one built in memory does not.
    void CopyFrom(const TTblInfo& other);
    // The name of the auto-increment field, looked up once; empty when none.
    QString GetAutoIncField();
    void ForgetKeyInfo();

    const TTblIndex* KeyIndex = nullptr;
    QStringList KeyFields;
    bool PrimaryKeyRequired = true;
    bool KeyInfoComputed = false;

private:
    QString m_autoInc;
    bool m_autoIncLooked = false;
};

// The name of the master/detail server filter of a detail data set.
inline const QString MasterDetailFilterName = QStringLiteral("MASTER/DETAIL_SERVFILTER");

// Adds the calculated fields "X_CalcCondDraw" and "X_CalcCondDrawT" (the
// colour groups' bits of each row) to a description that lacks them.
void AddColourMaskFields(TTblInfoBase& info);
// One of those two: the program's own, never offered to a user as a column.
bool IsColourMask(const TTblField& field);
// The single field of a unique index made of the description's first field.
const TTblField* UniqueFirstField(const TTblInfoBase& info);

class TXTable : public TKQuery,
                public IXTableRecord,
                public IServerFilterSource,
                public IDescribedDataSet,
                public IFieldOrigins {
public:
    TXTable();
    ~TXTable() override;

    // ---- description and database
    // Copies the description; refused while the data set is open.
    void SetTblInfo(const TTblInfo* info);
    void ApplyTblInfo(const TTblInfo* info);
    // Reads the description of the alias from the table catalogue.
    // Reads the description of the alias from the table catalogue; the
    // first forgets that it came from a table form, the second keeps it.
    void SetTableAlias(const QString& alias);
    void LoadTableAlias(const QString& alias);
    void LoadTblInfo(const QString& alias);
    void SetDatabaseByName(const QString& name);
    void SetDatabase(TDatabase* database);
    TDatabase* GetDatabase() const { return m_database; }
    void ConnectDatabase(TDatabase* database);
    void SetUseSharedDatabase(bool shared);
    QString GetDatabaseName() const override;
    TDatabase* GetPrivateDatabase() const { return m_privateDatabase; }
    TInternalTblInfo& WorkingTblInfo() { return m_tblInfo; }
    TServerStoredObject* Server() const { return m_server.get(); }
    // Replaces the server object (the batch operations run one of their own kind).
    void SetServer(std::unique_ptr<TServerStoredObject> server);

    // The key field names of the working description, computed on first use;
    // raises for a catalogue description without primary key.
    const QStringList& GetKeyFields();
    QString GetAutoIncField() { return m_tblInfo.GetAutoIncField(); }
    bool IsPrimaryKeyRequired() const { return m_tblInfo.PrimaryKeyRequired; }
    void SetPrimaryKeyRequired(bool required) { m_tblInfo.PrimaryKeyRequired = required; }
    bool HasMasterDetailFilter() const;

    // ---- the current record against the server
    // Re-reads the current record when the description asks for it (or when
    // forced); false when the record is gone or could not be read.
    bool CheckRecordOnServer(bool force);
    // Whether the current record is still on the server; with `ask` the user
    // is told when it is not.
    bool RecordStillOnServer(bool ask);
    // Writes a modified record being edited at once; false when there was
    // nothing to write.
    bool PostOrCheck();
    // Writes the current record with a statement of its own inside a
    // transaction, reads a new key back and writes the BLOB columns; a
    // failure goes to OnUpdateServerError or the server-error window, whose
    // retry runs it all again. Returns when the record is on the server,
    // else raises (a silent abort when the user was told).
    void ApplyRecord(TUpdateKind kind, bool noKeyReadBack);
    // The BLOB columns written, asked again in the server-error window on a
    // failure: 4 written (or nothing to write), else the window's answer.
    int WriteBlobFieldsWithRetry(TUpdateKind kind);

    // ---- generated statements
    // The UPDATE of every writable column by parameters (":NAME") with the
    // old key as literals; empty while InternalPost or with nothing to write.
    void BuildModifySQL();
    // The INSERT of the columns with a value or a default; with withIdentity
    // the server's new-identity tail.
    void BuildInsertSQL(bool withIdentity);
    QString BuildDeleteSQL();
    // An INSERT of values of another data set, by "target=source" pairs;
    // parameters ":SOURCE" are made on the target query when given.
    QString BuildCopyInsertSQL(const TDataSet& source, const QStringList& pairs, TQuery* target);
    // An INSERT of the current record's values as literals, for scripts.
    QString BuildInsertScript(bool allFields);
    // The SELECT of the current record's row by its key, for the BLOB writes.
    QString BuildBlobSelect();
    bool FieldValueChanged(const TField& field);
    bool RunBeforeDeleteProc();
    TKUpdateSQL UpdateSQL;
    // The INSERT text last made and what it was made of (BuildInsertSQL).
    struct TInsertText {
        const TServerStoredObject* Server = nullptr;
        bool WithIdentity = false;
        QString Table;
        std::vector<std::pair<QString, QString>> Names;  // column, parameter
        QString Text;
    };
    TInsertText m_lastInsert;
    // The SELECT of the deferred query: the current record by its key.
    void BuildDeferredSelect();
    // Closes and opens the deferred query on the current record.
    void ReopenDeferredQuery();

    // Text fields of the record being edited made fit for their columns:
    // line breaks of a single-line field become blanks (bit 0), a text
    // longer than the field is cut (bit 1). 0 outside edit and insert.
    int NormalizeTextFields();

    // ---- table-form event procedures and client filtering
    bool RunEventProc(const QString& name, int quiet);
    void RefreshClientFilter();
    void DisableAutoRefresh() { NoAutoRefresh = true; }
    void EnableAutoRefresh() { NoAutoRefresh = false; }
    void DisableCalcFields() { NoCalcFields = true; }
    void EnableCalcFields() { NoCalcFields = false; }
    // The option, and the same option of the resolver when it exists.
    void SetLookupOption1(bool on);
    void SetLookupOption2(bool on);

    // ---- the reference-book resolver
    // Made on first use and kept until the fields are built again; null
    // when no folder lends one.
    TXQueryLookup* GetQueryLookup();
    // The reference-book choice (F7) for the field; false when nothing was
    // chosen or there is no resolver.
    bool LookupFieldValue(TField* field, bool interactive, TCondItem* condition = nullptr,
                          TSelVals* selection = nullptr, QStringList* changed = nullptr);
    // The resolver's busy mark (false, and nothing set, without one) and
    // its list of the fields a check or a choice changed (none without one).
    bool GetLookupBusy();
    void SetLookupBusy(bool on);
    QStringList* GetLookupValueList();

    // ---- SELECT building
    void PrepareSelect(bool rebuild);
    // The description fields that become columns of the SELECT, in order.
    std::vector<TTblField*> SelectFields() const;
    QString BuildColumnText(const TTblField& field, const QString& alias, bool mayDefer = true) const;
    // The select items of the fields named in the text.
    QString BuildColumnList(const QString& names, const QString& alias) const;
    virtual QString GetFromText(const QString& alias, bool joins, bool useSaved, bool noLock) const;
    virtual QString BuildFromText(const QString& alias, bool joins, bool useSaved, bool noLock) const;
    QString BuildOrderBy(bool qualify, const QString& alias) const;
    QString BuildKeyList(bool conditions, bool useOld, const QString& alias, bool literal, bool qualify);
    QString BuildKeyCondition(bool useOld, bool qualify, const QString& alias, bool literal);
    QString BuildFieldCondition(const QString& name, bool useOld, bool skipNull, const QString& alias, bool literal,
                                bool qualify) const;
    QString BuildAllFieldsCondition(bool skipNull, const QString& alias) const;
    // The filter text (while filtered) and the code filters as SQL.
    // clientPart, when given, says whether some of them is left to the
    // client: a text the server cannot test, or code filters that give no SQL.
    QString BuildFilterWhere(int kind, const QString& alias, bool* clientPart = nullptr) const;
    // A filter text as the condition the server tests; empty when the
    // client alone can test it. Raises for a text the table cannot apply.
    QString FilterTextCondition(const QString& text, const QString& alias) const;
    // The text's condition goes to the server with the counts, totals and
    // searches: one the server refuses raises here, before the grid shows
    // rows the server would never agree with.
    void CheckFilterTextOnServer(const QString& text) const;
    int GetRecordCount();
    // The table's column names as the server reports them.
    virtual void GetServerColumns(QStringList& list);
    QString GetSelectText();
    // The column reference of a physical name, qualified with the alias (the
    // quoted table when the alias is empty).
    QString ColumnReference(const QString& name, const QString& alias, bool qualify) const;

    // The "Фильтр" conditions in force or the filter text names the field.
    bool UsesFieldInFilter(const QString& fieldName) const;
    bool FilterTextNamesField(const QString& fieldName) const;
    bool ColorGroupsUseField(const QString& fieldName) const;

    // ---- the calculated-fields hook: colouring masks of the current record
    void DoOnCalcFields();
    quint16 CalcCondDraw = 0;   // "X_CalcCondDraw": user colouring groups
    quint16 CalcCondDrawT = 0;  // "X_CalcCondDrawT": table-form colouring groups
    // The bits of the groups whose conditions hold for the record the
    // fields read (group n is the bit 2^(15-n)).
    quint16 ColourMask(std::array<std::unique_ptr<TCondGroup>, 16>& groups);

    // ---- BLOB, memo and picture columns: read for the current record by a
    // query of their own, written by statements of their own
    QString ReadBlobText(TField* field);
    void WriteBlobText(TField* field, const QString& text);
    // The column's raw value (bytes of a binary BLOB) for the current record.
    QVariant ReadBlobValue(TField* field);
    bool IsBlobColumn(const TField* field) const { return IsBlobField(field); }
    void WriteBlobValue(TField* field, const QVariant& value);
    // Writes the BLOB columns changed in the current record.
    void WriteBlobFields();
    int BlobReads = 0;
    // The data-set fields whose values go to the server by separate statements.
    std::vector<TField*> BlobFields;
    // Grows with every move of the cursor: a picture loaded on an earlier
    // visit is stale.
    quint64 RecordVisit = 0;

    // ---- IXTableRecord
    TDataSet* DataSet() override { return this; }
    const TTblInfoBase* GetTblInfo() const override;
    const TTblInfoBase* GetWorkingTblInfo() const override { return &m_tblInfo; }
    bool KeepsOriginalTblInfo() const override { return KeepOriginal; }
    QString GetPhysicalName() const override { return GetTblInfo()->TableName; }
    bool IsSQLServer() const override;
    TTblField* GetTblField(const TField* field) const override;
    // The data-set field of a description field alias; raises 10022.
    TField* FieldByAlias(const QString& alias) const;
    QString GetFieldNameByAlias(const QString& alias) const;
    QString GetFieldAlias(const TField* field) const;
    QString GetFieldAliasByName(const QString& name) const;
    // The field bound to the element of the array of common places; mode
    // 0 none silently, 1 a message box, 2 raises.
    TField* FieldByPlace(const QString& place, int mode) const;

    // ---- lookup columns (kind 2): joined into the SELECT, read again by
    // their own queries when a key field of the edited record changes
    // Makes the lookup items of the working description; the description
    // errors of all columns together raise one EServerError 50022.
    void BuildLookups();
    // The values of every lookup column read again for the current record.
    void NotifyLookupsOfRecord();
    std::unique_ptr<TXLookupFields> LookupFields;
    QStringList LookupTables;

    // ---- the data-set fields of the description
    // Drops what the last build made, then makes the lookup items, the
    // calculated columns' list and the data set's evaluator; the fields
    // themselves come with the SELECT and are bound when it has run.
    void BuildFields();
    void ClearFields();
    // The data set's field of a description field; a field the form does
    // not show may be left out of loading (DeferredFields).
    TField* CreateDataSetField(TTblField* field, const QString& name);
    void ForgetDeferredField(const QString& name);
    // The calculated description fields (kinds 1 and 3), in order.
    std::vector<TTblField*> CalcFields;
    // One per data set, made when a column has a formula or a check formula.
    std::unique_ptr<IDataSetEvaluator> Evaluator;

    // ---- formulas and messages of the table
    bool PrepareExpression(TEvaluate* evaluator, bool withFields);
    int EvaluateInteger(const QString& formula);
    // An error box captioned "Менеджер таблиц", the text headed by the table.
    void ShowTableMessage(const QString& text);

    // ---- re-reading and keys
    // Closes and opens keeping the position: whether the record was found
    // again (whether the data set is empty when none was saved).
    bool Reopen();
    void Requery();
    // The key values of the current record as SQL literals joined by ",".
    QString GetKeyText();
    // The key values of the current record of the data set (this one for
    // none); false, with nothing kept, when one cannot be read.
    bool SaveKeyValues(std::unique_ptr<QVariantList>& values, TDataSet* dataSet = nullptr);
    // Goes to the record with the saved key values and frees them.
    bool LocateKeyValues(std::unique_ptr<QVariantList>& values, TDataSet* dataSet = nullptr);
    void ResetAutoIncCache() { m_tblInfo.ForgetKeyInfo(); }
    void ResetKeyCache() { m_tblInfo.ForgetKeyInfo(); }

    // ---- new records
    void InitNewRecord();
    void AllocateNewKey();

    // ---- field checks and changes
    TXColumnSettings ColumnSettingsOf(const TTblField& field) const;
    void SetColumnSettings(const QString& fieldName, const TXColumnSettings& settings);
    // The checks of a value entered, in order; a refusal raises.
    void CheckFieldValue(TField* field);
    virtual void ValidateField(TField* field);
    virtual void FieldChanged(TField* field);
    void DoFieldChanged(TField* field);
    void RunFieldCheckProcedure(TField* field);
    void RunFieldChangeProcedure(TField* field);
    void MarkFieldChanged(TField* field);
    bool IsFieldMarkedChanged(const QString& fieldName) const;
    // The field-check answers of the uniqueness test: 1 refused, 2 accepted.
    int ReportFieldError(int kind, TField* field, int mode, const QString& message);

    // ---- editing through the table form's grid
    // The owning table form's grid; null without one.
    ITableGrid* TableGrid = nullptr;
    // The value of the field in the record before the current one (the last
    // record while inserting); false when there is none or the grid refuses.
    bool CopyFieldFromPrevious(TField* field);
    // The grid into or out of cell editing; the grid's resulting state, the
    // flag itself when there is no grid or the grid cannot follow.
    bool SetGridEditing(bool on, TField* field);
    // The value with the list as the reference-book selection; a refusal is
    // shown (a silent one is not) and answered false.
    bool TrySetFieldText(TField* field, const QVariant& value, const QStringList& selection);
    // The selection a reference-book check sees while TrySetFieldText runs.
    QStringList LookupSelection;
    void FillFieldGroup(TDataSet* reference, bool fill, const QString& referenceForm, int group, QStringList* changed,
                        TField* field, bool skipOwn);
    // The handler of exceptions raised writing a field from a procedure:
    // the form's internal field error is answered with ReportFieldError and
    // the kept handler comes back; any other goes to the kept handler.
    void HandleFieldException(void* sender, const std::exception& error);
    std::function<void(void* sender, const std::exception&)> SavedExceptionHandler;
    // Makes the kept handler the application's again.
    std::function<void(TXTable*)> OnRestoreExceptionHandler;

    // ---- location
    bool LocateByOrder(const QVariantList& values, const QString& fields);
    bool LocateInOrder(const QVariantList& values) { return LocateByOrder(values, QString()); }
    bool LocateByOrderKeys(const QVariantList& keys);

    // ---- IServerFilterSource
    bool FindLookupColumn(const QString& name, QString& qualifiedColumn) const override;
    bool IsCalcFieldOverTable(const QString& name) const override;
    bool HasTableForm() const override { return false; }
    bool FindLinkColumn(const QString& name, TLinkColumn& column) const override;
    // ---- IDescribedDataSet
    int TableServerType() const override { return GetTblInfo()->ServerType; }
    // ---- IFieldOrigins
    TFieldOrigin FieldOrigin(const TField* field) const override;

    // ---- settings and events
    std::function<void(TField*, TXTable*)> OnFieldCheck;
    bool EmptyFieldValid = false;
    std::function<void(TField*, const QVariant&)> OnFieldChange;
    std::function<void(TXTable*)> OnCallLookup;
    std::function<bool(TXTable*)> OnLookupFilter;
    // A failure before a delete: answer 0 passes it on, 1 aborts silently,
    // any other deletes all the same (never after the before-delete
    // procedure refused).
    std::function<void(TXTable*, const std::exception&, int& answer)> OnDeleteRecord;
    QString FieldCheckProc, FieldChangeProc;
    QString SettingsBase = QStringLiteral("CONFIG.DAT");
    QString SettingsSection;
    // The table-form component the data set was configured for.
    TTfCom* OwnerForm = nullptr;
    bool FromTfInfo = false;
    bool InternalPost = false;
    bool CommitPending = false;
    quint8 AfterPostRefresh = 0;
    bool InRecordCheck = false;
    bool NoFieldChange = false;
    bool FilterOnClient = true;
    bool ClientFiltering = false;
    bool SearchOption = true;
    bool DataChanged = false;
    bool WorkTableMode = false;
    bool ReadOnly = false;
    bool WorkTableCreated = false;
    bool RightsReadOnly = false;
    bool ExplicitKeyValues = false;
    bool RecordRefreshed = false;
    bool LookupOption1 = false;
    bool LookupOption2 = false;
    bool NoAutoRefresh = false;
    bool UpdateRunning = false;
    QString KeyText;
    int PostCount = 0;
    int CommitEvery = 50;
    QString WorkTableSource;
    // Answer codes: 1 cancel, 2 skip, 3 retry, 4 applied.
    std::function<void(TXTable*, const std::exception&, int& answer, TUpdateKind)> OnUpdateServerError;
    std::function<void(TXTable*, const std::exception&, int& answer)> OnOpenServerError;
    std::function<bool(TXTable*)> OnFilterRecord;
    std::function<void(TXTable*)> OnRecordCheck;
    // A condition's choice handed over (selection, condition item): true
    // when a value was chosen.
    std::function<bool(TSelVals*, TCondItem*)> OnDopCallLookup;
    std::function<void(TXTable*)> OnRecordCheck2;
    std::function<void(TXTable*)> OnDeleteQuery;
    std::function<void(TXTable*)> OnCalcCallLookup;
    std::function<void(TXTable*)> OnFormEvent;
    bool LookupTablesChecked = false;
    bool TableNotCreated = false;
    bool NoOpenChecks = false;
    quint8 WorkTableFill = 0;
    bool InFieldSetup = false;
    QString NewRecordProc, BeforeEditPostProc, BeforeInsertPostProc, AfterEditPostProc, AfterInsertPostProc,
        BeforeDeleteProc, AfterDeleteProc;
    quint8 LastPostState = 0;
    int NewRecordProcQuiet = 0, BeforeEditPostQuiet = 0, BeforeInsertPostQuiet = 0, BeforeDeleteQuiet = 0;
    QString SearchText;
    bool ProceduresEnabled = true;
    QString ProcText;
    bool Posted = false;
    bool DeleteProcPending = false;
    quint8 Reserved = 0;
    // The single-record query over the same table that re-reads the
    // current record.
    TKQuery DeferredQuery;

    QString TableName;
    bool LoadAllFields = true;
    bool NoLock = true;
    bool NoCalcFields = false;
    bool KeepOriginal = false;
    bool FilterActive = false;
    bool ColorGroupsUsed = false;
    bool SharedDatabase = false;
    bool DatabaseChecked = false;
    bool QuietReopen = false;
    // Fields (physical names) left out of loading: selected as typed NULLs.
    QStringList DeferredFields;
    QString SelectColumns, SelectWhere, SelectOrder;
    std::function<QString(const TXTable*, const QString& alias, bool joins, bool useSaved, bool noLock)>
        OnGetFromText;

    TOrders Orders;
    // The column totals and the key restriction a table form brings.
    TXTableTotals Totals{this};
    TRestrictInfo Restriction;
    TServFilters ServFilters;
    TServFilters ExtraServFilters;
    TCodeFilters CodeFilters;
    TCondGroup FilterGroup{QStringLiteral("Фильтр")};
    TCondGroup SearchGroup{QStringLiteral("Поиск")};
    TCondGroup InitialGroup{QStringLiteral("Исходный")};
    std::array<std::unique_ptr<TCondGroup>, 16> UserColorGroups;
    std::array<std::unique_ptr<TCondGroup>, 16> FormColorGroups;
    TDataSource SelfSource;
    std::unique_ptr<TTblInfo> SavedTblInfo;

    // ---- sort order
    // The named order (an index of that name when no order has it) becomes
    // current; an unknown name raises 10019, an empty name or an unknown
    // "_TEMPSORT" clears it. Re-queries an open data set on a change.
    void SetOrderByName(const QString& name);
    // The order whose fields equal the text's (none when none does).
    void SetOrderByFields(const QString& orderText);
    // The order list window over an open data set; whether it changed.
    bool ChooseOrder(QObject* owner);
    QString GetOrderName() const;
    QString GetOrderFieldsText() const;
    int GetOrderFieldCount() const;
    QString GetOrderField(int index) const;
    // Whether the record just posted changed a field of the current order.
    bool OrderFieldChanged();

    // ---- key restriction
    // Takes the restriction's settings (null: the own ones), binds the key
    // fields, sets the restriction filter and locks or hides the keys.
    void SetRestriction(const TRestrictInfo* restriction);
    void ClearRestriction();
    // The key values into the restricted fields of a new record.
    void ApplyRestrictionValues();

    // ---- own server filters: created on first use, never removed
    enum TOwnFilterSlot { ofRestriction = 0, ofLookupCheck = 1, ofExtra = 2, ofProcedure = 3 };
    void SetOwnServerFilter(const QString& text, int slot);
    void SetLookupCheckFilter(const QString& text) { SetOwnServerFilter(text, ofLookupCheck); }
    QString GetLookupCheckFilter() const;
    void SetExtraFilter(const QString& text) { SetOwnServerFilter(text, ofExtra); }
    QString GetExtraFilter() const;
    void SetProcedureFilter(const QString& text) { SetOwnServerFilter(text, ofProcedure); }
    // Only while the filter is switched on.
    QString GetProcedureFilter() const;
    std::array<TServFilter*, 4> RestrictionFilters{};

    // ---- client-side record filtering
    void SetOnFilterRecord(std::function<bool(TXTable*)> handler);
    // The lookup resolver's record test; failures are shown, not raised.
    void SetRecordFilterCallback(std::function<bool(TXTable*)> handler);
    void SetClientFilter(bool on);
    // A text naming a column left out of loading has the rows read again
    // with that column before it tests them.
    void SetFilterText(const QString& text, std::shared_ptr<TRecordTest> test) override;
    // The "Фильтр" group tested record by record (shown, not raised). Past a
    // second the pass shows its wait box; stopped there, the rows, the
    // current one and the conditions stay as they were.
    void SetConditionFilter(bool on);
    // Installs the record-filter handler and the filtered state.
    void ApplyClientFilter(bool refilter);
    // The data set's own record test.
    bool FilterRecord();
    // The "Фильтр" group's conditions in force applied again.
    void ApplyFilterGroup();

    // ---- filter, search and row colouring through the condition dialogs
    // With false the filter group applied as it stands; with true its
    // dialog; true when applied or confirmed.
    bool EditFilter(bool showDialog);
    // The saved filter setting of the name (empty: no conditions) applied.
    void ApplyFilterSetting(const QString& name);
    bool Find(bool first);
    bool FindFirst() { return Find(true); }
    bool FindNext() { return Find(false); }
    // 1 found (positioned), 2 not found, 6 search on the client, 7 nothing.
    int ServerSearch(bool first);
    TCondGroup* GetColorGroup(int index) const;
    TCondGroup* GetFormColorGroup(int index) const;
    void SetColorGroup(int index, std::unique_ptr<TCondGroup> group);
    void SetFormColorGroup(int index, std::unique_ptr<TCondGroup> group);
    // With true the user's colouring settings edited (true when confirmed);
    // with false every colouring group bound and prepared.
    bool EditColorGroups(bool edit);

    // ---- column totals: the quick totals window over a browsing data set
    void ShowQuickTotals();

    // ---- record refresh
    // 0 re-read (or nothing to read), 1 gone and dropped from the data set,
    // 2 gone and kept, or the re-read failed without raising.
    int RefreshRecord(bool raiseErrors, bool unused, bool deleteSilently, bool postFirst);
    // The record being edited read again from the server, the values the
    // user changed kept: the next post checks the columns he changed against
    // what he sees now. 0 re-read, 2 the record is gone (nothing changed);
    // outside editing as RefreshRecord.
    int RereadKeepingChanges();
    // The value a data field had when the edit began (or when the record
    // was read again in it): what the post expects the server still holds.
    QVariant ReadValue(const TField& field) const override;
    // Whether the edit changed the field since then.
    bool ChangedSinceRead(const TField& field) const { return !SameFieldValue(field.Value(), ReadValue(field)); }
    // The deferred query's row into the current record; 0 when it is empty.
    int CopyDeferredValues(bool allFields, bool raiseErrors);
    // The deferred columns read again when the record's key text changed.
    void RefreshDeferredFields();
    // Pictures are read again on the next visit.
    void ResetGraphicFields();

    // ---- opening checks and the table on the server
    // The cursor opening: the structure check once per opening, the missing
    // table (and the tables of the lookup columns) offered for creation,
    // every other failure through the server-error window with retry.
    void OpenCursor();
    void CheckStructureOnce();
    // Raises when the table differs from its description and is not put right.
    void CheckStructure();
    void RunServerFilterEvents();
    // Drops the table first when replace is asked (asking with ask); false,
    // with TableNotCreated set, when it was not created.
    bool CreateServerTable(bool replace, bool withIndexes, bool ask);
    bool CreateTableOnServer(bool withIndexes, bool progress, bool withTriggers);
    // Mode 1 and 2 choose the progress shown; the answer is for the table itself.
    bool ServerObjectExists(int mode);
    // Lets go of the table before it is dropped or copied.
    void ReleaseServerTable();
    bool DropServerTable(bool cautious);
    // Whether a grid cell of the field gets an edit button.
    bool HasEditButton(const TField* field) const;

    // ---- moving rows in from another data set
    // Pairs are "target=source" lines: physical target names, source field
    // names. The counts belong to the caller; copied is -1 after a move by
    // query whose row count the server did not give.
    QString CopyDataFrom(TDataSet* source, const QStringList& targetNames, const QStringList& sourceNames,
                         const QList<int>& sourceIndex, qint64& generatorValue, bool clearFirst, bool keepGenerator,
                         bool onlyViolations, bool disableTriggers, const QString& condition, bool dataTransfer,
                         bool crossDatabase);
    void TransferData(TDataSet* source, const QStringList& targetNames, const QStringList& sourceNames,
                      const QList<int>& sourceIndex, int& copied, int& violations, bool disableTriggers,
                      const QString& condition, bool crossDatabase);
    void MoveData(TDataSet* source, const QStringList& pairs, int& copied, int& violations, bool disableTriggers,
                  const QString& condition, bool crossDatabase);
    void LoadRowByRow(TDataSet* source, const QStringList& pairs, int& copied, int& violations,
                      const QString& condition);
    // Switches the server's auto-increment off while the keys are given; the
    // flag as it was asked.
    bool SetExplicitKeyValues(bool flag);
    bool HasBlobMapping(const TDataSet* source, const QStringList& pairs) const;
    bool HasOracleLob(const QStringList& pairs, bool byTargetNames) const;

    // ---- work table: a temporary "ZZX" copy of the table under generated
    // names, made at opening and dropped at closing; GetTblInfo answers the
    // table's own description meanwhile
    void KeepOriginalTblInfo(bool flag);
    void SetKeepOriginalTblInfo(bool flag);
    // A blank text gives an empty work table; any other fills it from the
    // rows that follow " FROM ".
    void SetWorkTableSource(const QString& text);
    void PrepareWorkTableInfo(bool renew);
    void CreateWorkTable();
    void LoadWorkTable();
    // The INSERT ... SELECT that copies the table's own rows (those its
    // server filter selects) into the work table; empty without fields.
    QString BuildCopyToSql(const QString& alias);
    void FillWorkTable();
    void OpenWorkTable(TDataSet* dataSet);
    void DropWorkTable();
    // True when no row was refused for a key violation.
    bool CopyRecordsFrom(TDataSet* source);
    // The work table's rows into the real table (only those the client
    // filter lets through while it is on).
    bool SaveWorkTable(TXTable* target, const QString& condition);
    std::function<void(TDataSet*)> OnBeforeOpen;

    // ---- master/detail: the detail follows the master's moves
    void FollowMaster(TXTable* master);
    void StopFollowingMaster();
    TXTable* Master() const { return m_master; }

protected:
    void CalculateFields() override;
    void InternalOpen() override;
    void InternalClose() override;
    void InternalKeptRows() override;
    void DoAfterScroll() override;
    void DoOnNewRecord() override;
    void DoBeforeEdit() override;
    void DoAfterEdit() override;
    void DoBeforeInsert() override;
    void DoAfterInsert() override;
    void DoBeforePost() override;
    void DoAfterPost() override;
    void DoBeforeDelete() override;
    void DoAfterDelete() override;
    void DoAfterCancel(bool wasInsert) override;

private:
    void BindFieldsToDescription(bool bind);
    // After the SELECT ran: the calculated fields made, the description
    // fields bound to the data set's fields.
    void BindBuiltFields();
    void BindReadFields();
    bool SelectableAsNull(const TTblField& field) const;
    // The master's fields fill the query's parameters named after them.
    void FillMasterParams(TQuery& query) const;
    // A query of the data set's own takes its parameters and the master's.
    void CopyParamsTo(TQuery& query);
    TTblField* FindDescriptionField(const QString& name) const;
    QString CheckedDirection(const QString& field, const QString& direction) const;

    // The current record's values as the deferred query read them; 1 when
    // the record is gone (dropped from the data set), 2 when the read failed.
    int RereadCurrentRecord();
    bool IsBlobField(const TField* field) const;

    // Runs a table-form event procedure with the controls held.
    bool RunHeldEventProc(QString& procedure, int quiet);
    void CommitCache();
    void InstallFieldHandlers();
    bool InsertKeyByQuery() const;
    // Writes the record; the keys a new record left to the server come
    // back in serverKeys.
    void ApplyStatement(TUpdateKind kind, bool readKey, qint64& newKey,
                        std::vector<std::pair<TField*, QVariant>>& serverKeys);
    // Whether the row the record was read from is no longer on the server
    // by its key (a server that does not answer raises).
    bool RecordGoneFromServer();
    // The edit of a row another user deleted ends: the row leaves the data
    // set and the user is told his typing was not written.
    void DropRecordDeletedOnServer();
    // The current record's row on the server, found by the key the record
    // was read with (oldKey) or by its key now: each table column's field
    // with the value read. False when there is no such row.
    bool ServerRow(bool oldKey, std::vector<std::pair<TField*, QVariant>>& row);
    // The written record's table columns as the server holds them now (its
    // triggers' work included), read in the write's transaction; empty
    // when nothing was written.
    std::vector<std::pair<TField*, QVariant>> ReadWrittenRow(TUpdateKind kind);
    // Those values into the record, as read.
    void TakeServerRow(const std::vector<std::pair<TField*, QVariant>>& row);

    TInternalTblInfo m_tblInfo;
    // The work table this data set made: the only one it drops.
    QString m_workTableMade;
    QHash<QString, TXColumnSettings> m_columnSettings;
    // The captions of the values of each decoding column.
    QHash<const TTblField*, QHash<QString, QString>> m_decodings;
    // What computes each calculated field, worked out once the fields are
    // bound: a formula, a decoding of another field, or a colouring mask.
    struct TCalcStep {
        TField* Target = nullptr;
        const QString* Formula = nullptr;
        const TField* Decoded = nullptr;
        const QHash<QString, QString>* Captions = nullptr;
        const quint16* Mask = nullptr;
    };
    std::vector<TCalcStep> m_calcSteps;
    // A formula failing on a record is told once for that record and
    // column, in a box shown from the event loop (never in the middle of a
    // grid's painting), one box after another; Cancel in one of them keeps
    // the rest of this data set's failures quiet.
    struct TCalcFailures {
        std::set<std::pair<TBookmark, const TField*>> Told;
        QStringList Waiting;
        bool Scheduled = false;
        bool Showing = false;
        bool Quiet = false;
    };
    TCalcFailures m_calcFailures;
    // The field names of the filter text, read once for each text.
    mutable struct {
        QString Text;
        QStringList Names;
    } m_filterTextNames;
    // The last filter condition the server took: set again (a saved filter
    // put back), it is not asked for again.
    mutable QString m_conditionServerTook;
    // The "Фильтр" conditions the rows were last filtered by: where a pass
    // stopped at its wait box leaves them.
    TCondGroup m_appliedFilterGroup{QStringLiteral("Фильтр")};
    void ReportCalcFailure(const TField* field, const std::exception& error);
    void ShowCalcFailures();
    QSet<QString> m_changedFields;
    // The data fields' values when the edit began, by field index.
    QVector<QVariant> m_readValues;
    // Records this data set inserted, as typed: a trigger may have given
    // the row other values, read when the record is first edited (a load
    // of many rows edits none of them).
    QSet<TBookmark> m_insertedUnread;
    bool m_insertWritten = false;
    // A conflict was told in this edit: a cancel shows the server's row.
    bool m_serverRowAfterCancel = false;
    // The row a write read back in its transaction, for a commit whose
    // answer may not come.
    std::vector<std::pair<TField*, QVariant>> m_writtenRow;
    // A write whose commit was sent and not answered: its outcome is found
    // out before the next post.
    struct TPendingWrite {
        quint64 Id = 0;
        TUpdateKind Kind = ukModify;
        std::vector<std::pair<TField*, QVariant>> Row;
        bool RecordLeft = false;  // the record was given up since
    };
    TPendingWrite m_pendingWrite;
    // What the post does once that outcome is known: written already
    // (done), write as usual, or stop (the user decides).
    enum class TSettled { Done, Write, Stop };
    TSettled SettlePendingWrite(TUpdateKind kind);
    // The modify text's check of the changed columns' read values.
    TReadValueCheck m_readCheck;
    // BLOB columns given a text in the current edit, still to be written.
    QList<TField*> m_blobsWritten;
    std::unique_ptr<TServerStoredObject> m_server;
    // The resolver and its lender, which frees it.
    TXQueryLookup* m_queryLookup = nullptr;
    IQueryLookups* m_queryLookups = nullptr;
    void DropQueryLookup();
    TDatabase* m_database = nullptr;
    TDatabase* m_privateDatabase = nullptr;
    std::unique_ptr<TDatabase> m_ownDatabase;
    TXTable* m_master = nullptr;
    int m_masterListener = 0;
    // The record-filter handler installed on the platform data set.
    enum TFilterHandler { fhNone, fhOwn, fhUser };
    TFilterHandler m_filterHandler = fhNone;
    void InstallFilterHandler(TFilterHandler handler);
    // Checks the order's fields, makes it current and re-queries when open.
    void MakeOrderCurrent(TOrder* order);
};

// The user's words for a failed record change: "Таблица ALIAS" (when a
// description is given) over what went wrong, a key violation told by the
// unique index it names when the description has one.
QString TranslateUpdateError(const TTblInfoBase* info, const std::exception& error);

// -1, 0 or 1: numbers, dates and logical values by value unless asText,
// texts by character codes; a null sorts first. Raises "Для поля данного
// типа сравнение не предусмотрено" for values of no such kind.
int CompareVariants(const QVariant& a, const QVariant& b, bool asText);
// Walks from the first record to the first whose first listed field is not
// less than the value, by value (texts as text); at the end when none is.
// False for a closed or empty data set.
bool LocateNotLess(TDataSet& dataSet, const QString& fields, const QVariant& value, bool asText);
// Puts the data set into editing: a new record when it is empty; false
// when it is editing or inserting already.
bool StartEditing(TDataSet& dataSet);
// Whether the user agreed to create the data set's missing table; only an
// administrator is offered it, and only as the parameters allow.
bool AskCreateTable(TXTable& table);

// The calculated field of a description field's type: number, text of its
// length, date or logical; false for other types.
bool CalculatedFieldDef(const TTblField& field, TDataSet::TCalcFieldDef& def);
// A calculated field named after the description field on the data set;
// null for types without one.
TField* CreateCalculatedField(TDataSet* owner, const TTblField& field);
