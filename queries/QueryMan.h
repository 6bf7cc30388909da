#pragma once
// The catalogue of stored queries of one DAT name ("queries.dat" for the
// program's catalogue; "trigger.dat" and "proc.dat" hold the texts of server
// objects): every query of every file of that name the configuration lists,
// one description per full name chosen by the files' priorities, and the
// file a changed description goes back to.
//
// Entries are shared: an entry or description handed out stays valid for as
// long as its holder keeps it, whatever loads and deletions happen meanwhile.
// A load reads every file aside and puts the result in place at the end.
#include "common/Service.h"
#include "database/DatCatalogue.h"
#include "queries/QueryInfo.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// "queries.dat".
extern const QString DefaultQueryDatName;
// The folder of the configured queries file, set by the DAT-path
// registration: the query catalogue's, lent with it at start-up; a test
// lends its own for a scope (TServiceScope).
struct TQueryDatFolder {
    static QString ServiceName() { return QStringLiteral("Папка файла запросов"); }
    static constexpr bool Optional = true;

    QString QueryDatFolder;
};
// The lent folder; empty when none is lent.
QString QueryDatFolder();
// A bare name: the path registered for it (a folder gets the name), else
// QueryDatFolder and the name, else the name; a name with a folder as it is.
QString ResolveQueryDatPath(const QString& name);

// One query as one DAT file holds it.
class TQueryItem {
public:
    QString FullName;  // the part path: root part, or group part "." alias part
    QString DatFile;
    int32_t Priority = 0;
    std::shared_ptr<TQueryInfo> Info = std::make_shared<TQueryInfo>();
    bool ReadOnly = false;

    // Full name, file, priority, read-only flag and the description.
    void Assign(const TQueryItem& other);
};
using TQueryItemPtr = std::shared_ptr<TQueryItem>;

class TQueryCom;
struct TLookupKey;

class TQueryCollect : public TDatEntries<TQueryItem> {
public:
    int GetReadCount() const { return ReadCount(); }
    TQueryItemPtr GetReadItem(int index) const { return ReadItem(index); }
    void SetReadItem(int index, const TQueryItemPtr& item);

    // A new entry of the catalogue over the file (blank: the main file),
    // priority 0; the caller fills the description and the priority.
    TQueryItemPtr AddItem(const QString& file) { return AddEntry(file, 0); }
    void RemoveItem(const TQueryItemPtr& item) { RemoveEntry(item); }
    // Appends an entry for every query of an open base to the read ones.
    void ReadBase(TConfigBase& base, bool keepRaw, int priority, const QString& file);
    // Chooses one entry per full name; answers the protocol of equal priorities.
    QStringList SelectItems(int systemPriority) { return Choose(systemPriority, TReplacePlace::InPlace); }

private:
    friend class TQueryMan;
};

struct TQueryListEntry {
    QString Text;
    std::shared_ptr<TQueryInfo> Info;
};
using TQueryList = std::vector<TQueryListEntry>;

// Bits of FindQueryInfo's flags.
constexpr int QI_SHOW_REASON = 1;    // say in a box why nothing is answered
constexpr int QI_NEED_DATA_SET = 2;  // refuse a query that returns no values

class TQueryMan {
public:
    explicit TQueryMan(const QString& mainFile = DefaultQueryDatName);
    virtual ~TQueryMan();
    TQueryMan(const TQueryMan&) = delete;
    TQueryMan& operator=(const TQueryMan&) = delete;

    // Reads every file of the list (from the configuration when it is empty
    // and DAT paths are in use, else the main file). The catalogue changes
    // only when every file was read: one that does not open raises an error
    // naming it.
    void Load(bool keepRaw = false);
    // Forgets the files and loads again.
    void Reload();
    bool IsLoaded() const { return m_loaded; }
    // Loads when needed and fills the list with each entry's full name and
    // description; answers the count.
    int GetQueryList(TQueryList& list, bool keepRaw = false);
    // Loads when needed; the first entry of the full name, whatever its case.
    TQueryItemPtr FindItem(const QString& fullName);
    // Copies the catalogue's description into the caller's and ties it to
    // the entry; an empty or unknown name raises.
    bool LoadQuery(const QString& fullName, TQueryInfo& info);
    // The catalogue's own description, or none (see QI_...).
    std::shared_ptr<TQueryInfo> FindQueryInfo(const QString& fullName, int flags);
    bool GroupExists(const QString& group) const;
    // Whether the description list holds one of the same alias and group.
    bool QueryExists(const TQueryInfoBase& info) const;
    static bool SameQuery(const TQueryInfoBase* a, const TQueryInfoBase* b);

    // Each entry's full name, or with captions name, " [", caption and "]";
    // reference books only when asked.
    void FillAliasList(TQueryList& list, bool withCaptions, bool referenceBooksOnly);
    // The description list's aliases, or alias, " - [", caption and "]".
    void GetAliasList(TQueryList& list, bool withCaptions);
    // Appends the description list's queries of the group (empty: all): the
    // alias (mode 0), the caption (mode 1) or the list text.
    void FillList(TQueryList& list, const QString& group, int mode) const;
    // The fields of the query: names, or name, " [", description and "]".
    void GetFieldList(const QString& fullName, QStringList& list, bool withDescriptions) const;
    static QString GetUniqueFieldName(const TQueryInfoBase& info);
    // The name and the caption of a list text "name [caption]".
    static QString AliasFromListText(const QString& text);
    static QString CaptionFromListText(const QString& text);

    // Writes one description into its file (see the rules there).
    void SaveQuery(const TQueryInfo& info);
    void DeleteQuery(const TQueryInfo& info);
    // Deletes from the file, then drops the description's entry.
    void DeleteQueryItem(const TQueryInfo& info);
    // Why the save of an entry's description (null: a new entry, as AddItem
    // makes it) or the deletion of an entry's query could not be written,
    // empty when it could: the priority rules open the file it would go to
    // read-only. Known from the last load.
    QString SaveRefusal(const TQueryItemPtr& item) const;
    QString DeleteRefusal(const TQueryItemPtr& item) const;
    // Deletes every read query of the group and forgets the group.
    void DeleteGroup(const QString& group);
    // Lists a file (resolved; a listed one takes the higher priority).
    void AddDatFile(const QString& file, int priority);

    // The first query component alive whose alias is exactly the given one.
    static TQueryCom* FindQueryComponent(const QString& alias);
    // Prepares a query from the description, without macro values.
    static void PrepareDataSet(TQuery* dataSet, const TQueryInfo& info) { info.PrepareDataSet(dataSet); }

    // The tables of the FROM clause.
    static void GetFromTables(const QString& sql, QStringList& tables);
    // Puts the ordering in place of the text's ORDER BY, or adds one.
    static void AddOrderBy(QStringList& sqlLines, const QString& order);

    // ---- putting a stored query to work (QueryRun.cpp)
    // The result window of the description, or null (no data set, no
    // fields, parameters not confirmed). Errors pass on.
    QObject* CreateQueryForm(const std::shared_ptr<TQueryInfo>& info, bool noAsk);
    QObject* CreateQueryFormByAlias(const QString& fullName, bool noAsk);
    // Shows the result window, or brings the open one forward.
    bool ShowQueryForm(const std::shared_ptr<TQueryInfo>& info, bool noAsk);
    bool ShowQueryFormByAlias(const QString& fullName, bool noAsk);
    // Runs the text without its comments in a modal result window; the
    // description's text and window are put back in every case.
    bool TestQuery(const std::shared_ptr<TQueryInfo>& info, bool noAsk);
    bool TestQueryByAlias(const QString& fullName, bool noAsk);
    // Line i becomes the value of parameter i (absent ones counted).
    static void SetParamValues(TQueryInfo& info, const QStringList& values);
    void SetParamValuesByAlias(const QString& fullName, const QStringList& values);
    void SetQueryCaption(const QString& fullName, const QString& caption);
    // Runs a data-modifying query after asking its parameters and, unless
    // told not to, a confirmation.
    void ExecuteModifyingQuery(const QString& fullName, bool noAsk, bool noConfirm);
    void OpenWizard();
    // The lookup window over an open data set of the query; true when the
    // user chose a row (the data set then stands on it).
    bool LookupByQuery(const QString& fullName, TDataSet& dataSet, const QString& captionSuffix,
                       const TLookupKey* key);
    // The result field of the row whose key fields have the values.
    static QString LookupValue(TDataSet* dataSet, const QString& keyFields, const QVariantList& keyValues,
                               const QString& resultField);

    TQueryCollect& Items() { return m_items; }
    const TQueryList& QueryList() const { return m_list; }
    const QStringList& Groups() const { return m_groups; }

    int Status = 0;           // -1: the last load failed
    QStringList DatFiles;     // lines "file=priority"
    QString MainFile;         // the DAT name the catalogue covers
    bool UseDatabasePaths = true;

    const QStringList& LoadProtocol() const { return m_protocol; }
    // Shows the protocol of duplicates; by default in the protocol window.
    std::function<void(const QStringList& lines, const QString& caption)> ShowProtocol;

private:
    void EnsureLoaded(bool keepRaw);
    void FillGroupList();
    TQueryItemPtr ResolveItem(const TQueryInfo& info);
    bool BelowWorking(const TQueryItem& item) const;
    // The files a save and a deletion of the entry's query (null: a query
    // without one) open.
    QString SaveTarget(const TQueryItem* item) const;
    QString DeleteTarget(const TQueryItem* item) const;
    QString MissingText(const QString& fullName) const;
    void DeleteQuery(const TQueryInfo& info, const TQueryItemPtr& item);

    TQueryCollect m_items;
    bool m_loaded = false;
    TQueryList m_list;
    QStringList m_groups;
    QStringList m_protocol;
};

// The program's catalogue over "queries.dat", and the two of server objects.
TQueryMan& GlobalQueryMan();
TQueryMan& TriggerQueryMan();
TQueryMan& ProcQueryMan();
void InitQueryMan();
void DoneQueryMan();
void CreateTriggerQueryMan();
void CreateProcQueryMan();
// Frees the "proc.dat" catalogue, then the "trigger.dat" one.
void ReleaseQueryMans();
