#pragma once
// The table catalogue: which table descriptions exist, in which table DAT
// files ("TBLMAN.DAT", type "TB") they lie and with which priority. It reads
// its files lazily, keeps only the properties of each description until the
// full one is needed, resolves descriptions found in several files by
// priority, writes descriptions back to the right file and logs each change.
//
// Entries are shared: an entry or description handed out stays valid for as
// long as its holder keeps it, whatever reloads and deletions happen meanwhile.
#include "common/Service.h"
#include "configbase/ConfigBase.h"
#include "tables/TblInfo.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QObject;

class TCustomConfigBase;
class TDatabase;
class TXTable;

class TTblItem : public std::enable_shared_from_this<TTblItem> {
public:
    TTblItem() = default;
    virtual ~TTblItem() = default;
    TTblItem(const TTblItem&) = delete;
    TTblItem& operator=(const TTblItem&) = delete;

    // The catalogue's copy of the description (after a load: properties
    // only). A fresh read or a save puts a new object here; one handed out
    // before stays as it was for its holders.
    std::shared_ptr<TTblInfo> TblInfo = std::make_shared<TTblInfo>();
    QString DatFile;
    int Priority = 0;
    // The full description must be read before use.
    bool Stale = true;
    // The file was opened read-only when the entry was read.
    bool ReadOnly = false;

    // The whole description, DatFile, Priority, Stale and ReadOnly.
    virtual void Assign(const TTblItem& other);

    // The table's cached lookup data set and how many users hold it.
    std::shared_ptr<TXTable> LookupTable;
    int UseCount = 0;
};
using TTblItemPtr = std::shared_ptr<TTblItem>;

// A catalogue's DAT file and the priority it was listed with.
struct TTblDatFile {
    QString Path;
    int Priority = 0;
};

// The priorities of the installation.
struct TTblPriorities {
    int System = 40;   // objects at or below it are read-only
    int Working = 50;  // new and changed objects go into a file of it
    int Writable = 50; // files below it open read-only
};
// The priorities of the current configuration's DAT-path resolver; without
// a configuration the defaults of a "PRIORITY.DAT" without entries hold.
TTblPriorities GetTblPriorities();
// The threshold handed to TConfigBase::Open: the writable priority with
// priorities in force, else 0.
int TblReadOnlyThreshold(bool usePriorities);
// Whether an object may not be changed.
bool TblIsReadOnlyByPriority(bool usePriorities, bool readOnlyFlag, int priority);

// The audit event that a change of a description writes: the message and a
// second text. The event log lends it at start-up (it writes nothing while
// the log is inactive).
class IMetaDataChanges {
public:
    static QString ServiceName() { return QStringLiteral("Журнал изменений метаданных"); }
    virtual ~IMetaDataChanges() = default;
    virtual void Write(const QString& message, const QString& message1) = 0;
};
void WriteMetaDataChange(const QString& message, const QString& message1);

// The catalogue itself: the merged entries in order, every entry read by
// the last load (the merged ones and the losing duplicates), and the file of
// highest priority of that load.
class TTblCollect {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    TTblItemPtr GetItem(int index) const;
    int IndexOf(const TTblItem* item) const;
    // A new entry of the catalogue over the file (empty: the default file),
    // priority 0, an empty description, Stale set.
    TTblItemPtr AddItem(const QString& datFile);
    // Takes the entry out of the catalogue and of the loaded entries.
    void RemoveItem(const TTblItemPtr& item);
    // The first entry whose alias equals the text without regard to case.
    TTblItemPtr Find(const QString& alias) const;

    const std::vector<TTblItemPtr>& AllItems() const { return m_all; }
    const QString& DefaultFile() const { return m_defaultFile; }
    // Entries changed their aliases: the lookup index is built anew.
    void AliasesChanged() { m_indexValid = false; }

private:
    friend class TTblMan;
    std::vector<TTblItemPtr> m_items;
    std::vector<TTblItemPtr> m_all;
    QString m_defaultFile;
    mutable QHash<QString, TTblItemPtr> m_index;  // lower-case alias -> first entry
    mutable bool m_indexValid = false;

    void RebuildIndex() const;
};

struct TTblListEntry {
    QString Text;
    TTblItemPtr Item;
};
using TTblList = std::vector<TTblListEntry>;

class TTblMan {
public:
    TTblMan();
    virtual ~TTblMan();
    TTblMan(const TTblMan&) = delete;
    TTblMan& operator=(const TTblMan&) = delete;

    TTblCollect& GetItems();
    TTblItemPtr FindItem(const QString& alias);

    // The entry's own description, read in full when it is stale. An
    // unknown alias raises "Нет описания таблицы".
    std::shared_ptr<TTblInfo> GetTblInfo(const QString& alias);
    // Reads the stored description of the alias into the caller's one.
    void LoadTblInfo(const QString& alias, TTblInfo& info, int options);
    bool FillTblInfo(QString alias, TTblInfo& info, int options);
    // The caller's description for an entry: a new entry gives an empty
    // description on the main database "TALVEK".
    void GetItemTblInfo(const TTblItemPtr& item, TTblInfo& info);

    // Writes the description into its entry's file at once (see the save
    // rules there) and logs the change.
    void SaveTblInfo(TTblInfo& info, bool translateIndexNames);
    // Deletes the entry's description from its file and the entry from the
    // catalogue; with rebuild a losing duplicate of the alias comes forward.
    void DeleteTblInfo(const TTblItemPtr& item, bool rebuild);

    // Why the save of an entry (null: a new description) or its deletion
    // could not be written, empty when it could: the priority rules open
    // the file it would go to read-only. Known from the last load.
    QString SaveRefusal(const TTblItemPtr& item) const;
    QString DeleteRefusal(const TTblItemPtr& item) const;

    // DAT files to load, in order.
    void AddDatFile(const QString& path, int priority);
    void SetDatFiles(const std::vector<TTblDatFile>& files);
    const std::vector<TTblDatFile>& DatFiles() const { return m_datFiles; }
    const QString& CurrentFile() const { return m_currentFile; }
    void SetCurrentFile(const QString& path) { m_currentFile = path; }

    // Reads every description of every file. The catalogue changes only when
    // all files were read: a file that does not open raises an error and
    // leaves the catalogue as it was.
    void LoadCatalog(int options = TBL_READ_PROPERTIES, bool rawCopies = false);
    // Reads the catalogue again as its files now stand (a master of this run
    // may have changed them), the way it was read last; a catalogue that
    // names no file yet stays as it is.
    void Reload();
    void LoadCatalogAndFill(TTblList& list, bool detailed, int options, bool rawCopies);
    void FillList(TTblList& list, bool detailed);
    bool IsLoaded() const { return m_loaded; }

    bool UsePriorities() const { return m_usePriorities; }
    void SetUsePriorities(bool value) { m_usePriorities = value; }
    int SystemPriority() const { return m_systemPriority; }

    // The lines of the last load's protocol of duplicates.
    const QStringList& LoadProtocol() const { return m_loadProtocol; }
    // Shows the protocol of duplicates; by default in the protocol window.
    std::function<void(const QStringList& lines, const QString& caption)> ShowProtocol;
    // The open list window refreshes its current entry after a save.
    std::function<void()> OnSaved;

    // The last folder chosen for an import or a comparison.
    QString LastImportFolder;

    // ---- the editor and the chooser of the window libraries (TblManEdit.cpp)
    // Runs the table editor on a copy of the description (or the entry's
    // own); true when it saved. Errors are shown and answered false.
    bool EditTblInfo(QObject* owner, const TTblItemPtr& item, const TTblInfo* info, bool readOnly);
    // The database names the editor offers: the engine's, asked once, then
    // the logical databases.
    QStringList EditorDatabaseNames();
    // The chosen entry of the table chooser, or null.
    TTblItemPtr SelectTable(QObject* owner, const QString& excludedAlias, const QString& currentAlias);
    // Runs the list window over the catalogue: as the master without a
    // result alias, else as a chooser of one alias or, with a result list,
    // of several (appended in list order); importing opens it view-only.
    // False when a chooser was cancelled or the run failed (the error shown).
    bool ExecuteMaster(QObject* owner, QString* resultAlias, bool importing, QStringList* resultList);

    // ---- the shared lookup data sets (LookupTables.cpp)
    // An open data set of the table, cached in its entry and counted per
    // user; null, after a message, when it cannot be had.
    TXTable* GetLookupTable(const QString& alias);
    // Hands a data set back; the last user closes it (it stays cached).
    void ReleaseLookupTable(TXTable* table);
    // Frees the cached data sets nobody holds.
    void ReleaseUnusedTables();
    int OpenLookups() const { return m_openLookups; }
    int MaxLookups = 25;

    // ---- commands on physical tables (TblCommands.cpp)
    // The physical tables of a database: its server object's list, or the
    // table files of a folder database.
    static void GetTableNames(const QString& databaseName, QStringList& list);
    // The session's database of that name, opened; an engine error becomes
    // "Ошибка базы данных:".
    static TDatabase* OpenDatabase(const QString& databaseName);
    // The data set that carries out the commands on a description.
    TXTable& GetWorkTable();
    bool CreateTable(const TTblInfo& info, bool replace);
    bool CreateIndex(const TTblInfo& info, const TTblIndex* index);
    bool CreateIndexes(const TTblInfo& info, bool withPrimary);
    bool DropIndexes(const TTblInfo& info, bool withPrimary);
    // The description's triggers on the server, from the texts of the
    // trigger-query catalogue; a name that is no plain identifier is refused.
    bool CreateTrigger(const TTblInfo& info, const TTblTrigger& trigger);
    bool CreateTriggers(const TTblInfo& info);
    bool DropTrigger(const TTblInfo& info, const TTblTrigger& trigger);
    // Every trigger of the table but the system's own ones.
    bool DropTriggers(const TTblInfo& info);
    bool CheckTable(const TTblInfo& info);
    bool TableExists(const TTblInfo& info);
    bool DropTable(const TTblInfo& info);
    bool OpenTableByAlias(const QString& alias, TXTable& table);
    // Drops a table that has no description (with its generator or
    // sequence when asked); raises the table's own error.
    static void DropPhysicalTable(const QString& tableName, int serverType, const QString& databaseName,
                                  bool withGenerator);
    static void FlushTableInfo(const QString& tableName, const QString& databaseName);
    static void RefreshTableInfo(const TTblInfo& info);
    // Drops, after one question that names them, the generated "ZZX"
    // objects of the connection's own user; answers the number dropped,
    // -1 when the question was declined.
    static int DropTemporaryObjects(const QString& databaseName);

private:
    QStringList m_databaseNames;
    std::unique_ptr<TXTable> m_workTable;
    void FreeLookup(TTblItem& item);
    int m_openLookups = 0;
    // The entries holding lookup data sets, the most recently handed out
    // first; the catalogue's own order stays as it was read. Held here, so
    // that a reload of the catalogue leaves a borrowed data set alive.
    std::vector<TTblItemPtr> m_lookupOrder;
    TTblCollect m_items;
    bool m_loaded = false;
    int m_loadOptions = TBL_READ_PROPERTIES;
    bool m_loadRawCopies = false;
    int m_systemPriority = 0;
    std::vector<TTblDatFile> m_datFiles;
    QString m_currentFile;
    // The loaded files the priority rules open read-only, with the words.
    TPriorityRefusals m_lowFiles;
    bool m_usePriorities = true;
    QStringList m_loadProtocol;

    void EnsureLoaded();
    // The file a save of the entry goes to: an entry below the working
    // priority moves into the current file.
    QString SaveTarget(const TTblItem& item) const;
    // Merges the loaded entries into a catalogue by alias and priority.
    std::vector<TTblItemPtr> Merge(const std::vector<TTblItemPtr>& all, QStringList& protocol) const;
    // The entry of this catalogue the description belongs to.
    TTblItemPtr ResolveItem(const TTblInfo& info);
    // False when the item's file holds no description of its alias.
    bool ReadItem(const TTblItem& item, TTblInfo& info, int options);
};

// The table editor window, lent by its window library.
class ITableEditorWindow {
public:
    static QString ServiceName() { return QStringLiteral("Редактор описания таблицы"); }
    virtual ~ITableEditorWindow() = default;
    // Runs modally over the working copy; true when it saved (the copy then
    // holds what was saved).
    virtual bool Edit(TTblMan& man, QObject* owner, TTblInfo& info, const QStringList& databases,
                      bool readOnly) = 0;
};

// One run of the table master's list window.
struct TTblMasterRun {
    QString Caption;
    bool Chooser = false;
    bool MultiSelect = false;
    bool Importing = false;
    // Out: what the user confirmed.
    QString ChosenAlias;
    QStringList ChosenAliases;
};

// The list window, lent by its window library. While it runs, saves of the
// catalogue refresh its current entry.
class ITableMasterWindow {
public:
    static QString ServiceName() { return QStringLiteral("Мастер таблиц баз данных"); }
    virtual ~ITableMasterWindow() = default;
    // Modal; true when the window closed with OK (a chooser confirmed).
    virtual bool Run(TTblMan& man, QObject* owner, TTblMasterRun& run) = 0;
};

// The choosers the table-form windows lend: a table type (an empty name for
// "<нет>") and a catalogue entry.
class ITableChoosers {
public:
    static QString ServiceName() { return QStringLiteral("Выбор таблицы и типа таблицы"); }
    static constexpr bool Optional = true;
    virtual ~ITableChoosers() = default;
    // True when the user chose; the name is then the chosen type.
    virtual bool SelectTableType(QObject* owner, QString& typeName) = 0;
    // The catalogue's entries without the excluded alias, the current one
    // preselected; the chosen entry or null.
    virtual TTblItemPtr SelectTable(TTblMan& man, QObject* owner, const QString& excludedAlias,
                                    const QString& currentAlias) = 0;
    // The caption of a table type; empty when the catalogue has none.
    virtual QString TableTypeCaption(const QString& typeName, bool& known) = 0;
};

// "Таблица:  NAME\n" before the message, unless the name is empty or the
// message already holds that heading.
QString FormatTableMessage(const QString& tableName, const QString& message);
// Error box captioned "Менеджер таблиц".
void ShowTableError(TTblMan* catalogue, const QString& tableName, const QString& message);

// The program's catalogue, made on first use and freed by the finaliser.
TTblMan& GlobalTblMan();
void FreeGlobalTblMan();
