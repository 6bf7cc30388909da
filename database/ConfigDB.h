#pragma once
// Configuration parameters: the declarations (TDescript), the text forms of
// their values, and TConfigDB, which tells the whole system the value of a
// parameter as of today for the current operator. Values are dated rows of
// "X_VALUE"; declarations live in the program (registered arrays and the
// main window's TCfgDBdef) and in "X_DESCR".
#include "common/ConfigAccess.h"
#include "common/MValue.h"
#include "common/Service.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TCfgDBdef;
class TKQuery;
class TTblInfoBase;

// Value types of a declaration.
constexpr int cfgInteger = 0;
constexpr int cfgFloat = 1;
constexpr int cfgText = 2;
constexpr int cfgDate = 3;
constexpr int cfgLogical = 4;

class TDescript {
public:
    // Built by the registry for itself: owned by it.
    TDescript();
    // A module's static declaration: its module frees it, never the registry.
    TDescript(const QString& designation, const QString& name, int valueType, bool perOperator,
              const QString& defaultText, bool noCache = false, int branchFlags = 0, int branchOptions = 0);
    // Every field, Owned and CacheStamp included; no extra values, not open to all.
    TDescript(const TDescript& other);
    TDescript& operator=(const TDescript&) = delete;
    virtual ~TDescript();

    QString Designation;
    QString Name;
    int ValueType = cfgInteger;
    bool PerOperator = false;
    QString DefaultText;  // declaration form
    TMValue Value;
    // Generation of TConfigDB when Value was set; -1: ValueText waits to be parsed.
    int CacheStamp = 0;
    bool NoCache = false;
    QString ValueText;  // stored form
    bool Owned = true;
    int BranchFlags = 0;    // bit 2: the value may come from the branch data
    int BranchOptions = 0;  // read by the branch service
    bool NotForOthers = false;
    std::unique_ptr<std::vector<std::unique_ptr<TDescript>>> ExtraValues;
    bool OpenToAll = false;
};

bool IsBranchParameter(const TDescript& descript);
// Stored text -> value by the declaration's type. A float text that does not
// convert raises the conversion error.
void ParseValueText(const TDescript& descript, TMValue& target, const QString& text);
void StoreValueText(TDescript& descript, const QString& text, int generation);
// The stored text of Value.
void FormatValueText(const TDescript& descript, QString& result);
// The declaration default in stored form: a date "dd.mm.yyyy" becomes "yyyymmdd".
QString DefaultValueText(const TDescript& descript);
// The default of a parameter known only from "X_DESCR".
QString DescrDefaultText(int valueType);

// A module's own declarations, made from its table; the registry keeps the
// list (see TConfigDB::ModuleDescripts) and lists its items while they are
// registered.
class TDescriptList {
public:
    TDescript& Add(std::unique_ptr<TDescript> descript);
    const std::vector<TDescript*>& Items() const { return m_items; }
    TDescript* operator[](std::size_t index) const { return m_items.at(index); }
    TDescript* Find(const QString& designation) const;

private:
    std::vector<std::unique_ptr<TDescript>> m_owned;
    std::vector<TDescript*> m_items;
};

// What the configuration database needs of the users part: the current
// operator, his rights, the branch data and the event log. Lent by the users
// folder at start-up.
class IConfigOperator {
public:
    static QString ServiceName() { return QStringLiteral("Текущий оператор"); }
    virtual ~IConfigOperator() = default;
    virtual QString OperatorCode() = 0;
    virtual QString OperatorName() = 0;
    virtual bool IsAdministrator() = 0;
    virtual bool BranchAccessEnabled() = 0;
    // 0 nothing applies, 1 Value set, 2 nothing found and the default
    // applies, 3 the text put into ValueText.
    virtual int ReadBranchValue(TDescript& descript) = 0;
    // Non-zero when the branch data took the value.
    virtual int WriteBranchValue(TDescript& descript, const TMValue& value) = 0;
    virtual void WriteEvent(const QString& caption, const QString& message) = 0;
};

// The event log reads its catalogue of enabled events anew once the
// configuration database opens. Lent by the users folder at start-up.
// Brings a described table into line with its description (the structure
// check and repair of the tables folder); true when it was put right.
// Lent at start-up; without it the table stays as it is.
class ITableStructureHook : public IHook<bool, const QString&> {
public:
    static QString ServiceName() { return QStringLiteral("Реструктуризация таблицы по описанию"); }
};

class IEventCatalogueReload {
public:
    static QString ServiceName() { return QStringLiteral("Перечитывание каталога событий"); }
    virtual ~IEventCatalogueReload() = default;
    virtual void MarkForReload() = 0;
};

// The window library's chooser of the registered declarations: lines
// "designation<TAB>name" with the current one; the line chosen, -1 when
// cancelled. With no one to ask nothing is chosen.
class IConfigParamRequest {
public:
    static QString ServiceName() { return QStringLiteral("Выбор параметра конфигурации"); }
    virtual ~IConfigParamRequest() = default;
    virtual int ChooseConfigParam(const QStringList& lines, int selected) = 0;
};

// What the opening of the configuration database needs of the later
// folders: table descriptions, stored queries and the identifiers of the
// formula language. Lent by the document services at start-up.
class IConfigDBSupport {
public:
    static QString ServiceName() { return QStringLiteral("Проверка базы конфигурации"); }
    virtual ~IConfigDBSupport() = default;
    // The description of a table alias; raises the catalogue's error for an
    // unknown alias.
    virtual std::unique_ptr<TTblInfoBase> TableDescription(const QString& alias) = 0;
    // The parameter names of a stored query of a query file (for the table
    // alias); raises when it cannot be read.
    virtual QStringList StoredQueryParams(const QString& datFile, const QString& query, const QString& tableAlias) = 0;
    // The identifiers of one opening: a new scope, parameters with an alias
    // (type as "XAR_TYPE"), the system identifiers, and the scope offered to
    // every new evaluator or dropped.
    virtual void BeginIdentifiers() = 0;
    virtual void AddParameterIdentifier(const QString& designation, const QString& alias, const QString& name,
                                        int valueType) = 0;
    virtual void AddSystemIdentifiers() = 0;
    virtual void PublishIdentifiers() = 0;
    virtual void DropIdentifiers() = 0;
};

class TConfigDB : public IConfigParams {
public:
    TConfigDB();
    ~TConfigDB() override;
    TConfigDB(const TConfigDB&) = delete;
    TConfigDB& operator=(const TConfigDB&) = delete;

    // 0 not opened; positive opened; negative while reopening.
    int Generation = 0;
    bool DefRegistered = false;
    TCfgDBdef* Def = nullptr;
    QString DatabaseName;
    // The condition on the operator code; the code is bound as ":cod_oper".
    QString OperCondition;
    QString OperCode;  // the code OperCondition was built with
    std::vector<TDescript*> Registered;
    bool Collect = false;
    bool LogChanges = false;
    bool PredOper = false;
    std::function<void()> OnOpened;

    // Lookup (modes: 0 registry, 1 and the component, 2 and "X_DESCR",
    // 3 and more raise for an unknown designation; -1 the chooser,
    // -2 and less the export).
    TDescript* FindDescript(const QString& designation, int mode);
    void RegisterDescripts(TDescript* first, int count);
    void RegisterDescripts(const std::vector<TDescript*>& descripts);
    // A module's declarations: made by `make` on first use and kept here
    // until DropModuleDescripts or Clear; not registered by this.
    TDescriptList& ModuleDescripts(const QString& module, const std::function<void(TDescriptList&)>& make);
    // Registers those of the list that are not registered yet.
    void RegisterOnce(const TDescriptList& list);
    // Out of the registry, then freed.
    void DropModuleDescripts(const QString& module);
    bool IsOperatorDependent(const TDescript& descript);

    bool GetDescriptString(TDescript& descript, QString& value);
    bool GetDescriptInteger(TDescript& descript, int& value);
    bool GetDescriptFloat(TDescript& descript, double& value);
    bool GetDescriptDate(TDescript& descript, TDateTime& value);
    bool GetDescriptBool(TDescript& descript, bool& value);
    bool GetString(const QString& designation, QString& value, int mode = 3);
    bool GetInteger(const QString& designation, int& value, int mode);
    bool GetFloat(const QString& designation, double& value, int mode = 3);
    bool GetDate(const QString& designation, TDateTime& value, int mode = 3);
    bool GetBool(const QString& designation, bool& value, int mode = 3);
    // IConfigParams: mode 3.
    bool GetInteger(const QString& designation, int& value) override { return GetInteger(designation, value, 3); }
    bool GetString(const QString& designation, QString& value) override { return GetString(designation, value, 3); }

    bool ReadValue(TDescript& descript, QString& text);
    void LoadValues(TDescript* const* descripts, int count);
    void LoadValues(const std::vector<TDescript*>& descripts) { LoadValues(descripts.data(), int(descripts.size())); }
    // One declaration's condition in the batch query; its designation is bound
    // as ":oboz<n>", n the number of conditions before it.
    void AddValueCondition(const TDescript& descript, QStringList& lines, int& conditions);
    void ListValues(QStringList& list);

    void Invalidate();
    void CloseQueries();
    // The databases it was opened on are gone: the queries go, and the next
    // opening is made anew; values cached before count as stale. The
    // registry stays.
    void Close();
    // Back to the state before the first opening: the registry empty (the
    // declarations it owns and the modules' lists freed), no queries; a
    // registered component stays.
    void Clear();

    // Writing (the flag and the period carry no behaviour).
    bool WriteValue(TDescript& descript, const QString& text, int flag, TDateTime begin, TDateTime end,
                    const QString& operCode, const QString& operName, bool skipDefault);
    bool SetDescriptString(TDescript& descript, const QString& value, int flag, TDateTime begin, TDateTime end);
    bool SetDescriptInteger(TDescript& descript, int value, int flag, TDateTime begin, TDateTime end);
    bool SetDescriptFloat(TDescript& descript, double value, int flag, TDateTime begin, TDateTime end);
    bool SetDescriptDate(TDescript& descript, TDateTime value, int flag, TDateTime begin, TDateTime end);
    bool SetDescriptBool(TDescript& descript, bool value, int flag, TDateTime begin, TDateTime end);
    bool SetString(const QString& designation, const QString& value, int flag, TDateTime begin, TDateTime end);
    bool SetInteger(const QString& designation, int value, int flag, TDateTime begin, TDateTime end);
    bool SetFloat(const QString& designation, double value, int flag, TDateTime begin, TDateTime end);
    bool SetDate(const QString& designation, TDateTime value, int flag, TDateTime begin, TDateTime end);
    bool SetBool(const QString& designation, bool value, int flag, TDateTime begin, TDateTime end);

    // Opening (see ConfigCheckText).
    bool Open(bool checkVersion);
    // With a component: registers it (one per program). Without: opens again
    // and shows the findings in the configuration warning.
    bool RegisterDef(TCfgDBdef* def, bool checkVersion);
    // Forgets the component when it goes (the registration outlives no window).
    void UnregisterDef(TCfgDBdef* def);

    // The prepared queries, for the tests of their texts.
    TKQuery* ValueQuery() const { return m_valueQuery.get(); }
    TKQuery* OperValueQuery() const { return m_operValueQuery.get(); }
    TKQuery* DescrQuery() const { return m_descrQuery.get(); }

private:
    bool ReadDescrTable(TDescript& descript, QString& error);
    // Reads the value unless the cache holds it as the expected type.
    void Refresh(TDescript& descript, int expectedType);
    // Modes -2 (the missing declarations) and -3 (the table emptied first).
    void ExportDescripts(bool replaceAll);
    TDescript* ChooseDescript(const QString& designation);
    void PrepareQueries(const TTblInfoBase& valueInfo, const TTblInfoBase& descrInfo, const TTblInfoBase* branchInfo);
    void AddParameterIdentifiers(IConfigDBSupport& support);
    void CheckVersions();
    void BuildOperCondition();
    void BindOperator(TKQuery& query) const;

    std::unique_ptr<TKQuery> m_valueQuery;
    std::unique_ptr<TKQuery> m_operValueQuery;
    std::unique_ptr<TKQuery> m_descrQuery;
    bool m_systemIdsRegistered = false;
    // The generation at the last Close: the next opening counts on from it.
    int m_closedGeneration = 0;
    std::vector<std::pair<QString, std::unique_ptr<TDescriptList>>> m_moduleLists;
};

// The program's configuration database.
TConfigDB& ConfigDB();
// The findings of the last opening; empty when it succeeded.
QString& ConfigCheckText();
// The configuration warning: "Отсутствует или повреждена база конфигурации!"
// and the message; answers 2, the end of the caller's attempts.
int ShowConfigFix(const QString& message, int mask);

// The two fixed days that bound a row without neighbours.
QDate ConfigFirstDay();  // 01.01.1900
QDate ConfigLastDay();   // 07.12.2095
