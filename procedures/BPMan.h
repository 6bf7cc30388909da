#pragma once
// The business-procedure catalogue: which procedures the procedure DAT files
// ("BP.dat" and further files of a configuration, type "BP") hold, which of
// several copies of one procedure counts, and into which file a changed
// procedure goes. One global catalogue serves the whole program; it also
// owns the four global tables of the procedure language.
//
// Entries are shared: an entry or description handed out stays valid for as
// long as its holder keeps it, whatever loads and deletions happen meanwhile.
// A load reads every file aside and puts the result in place at the end.
#include "database/DatCatalogue.h"
#include "procedures/BPGlobals.h"
#include "procedures/BPInfo.h"

class TEvIds;
class TMasOb;

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// What a run says of a procedure the catalogue does not know, before the alias.
const QString& BPNotFoundPrefix();

// One procedure as one DAT file holds it.
class TBPItem {
public:
    QString FullName;  // the part path: root part, or group part "." alias part
    QString DatFile;
    int32_t Priority = 0;
    std::shared_ptr<TBPInfo> Info = std::make_shared<TBPInfo>();
    bool ReadOnly = false;  // the file was open read-only when it was read

    // Full name, file, priority, read-only flag and the description's texts.
    void Assign(const TBPItem& other);
};
using TBPItemPtr = std::shared_ptr<TBPItem>;

// The catalogue (one entry per full name, in load order), every entry the
// last load read (the losing copies too), and the file of highest priority.
class TBPCollect : public TDatEntries<TBPItem> {
public:
    int GetListCount() const { return ReadCount(); }
    TBPItemPtr GetListItem(int index) const { return ReadItem(index); }

    // A new entry of the catalogue over the file (blank: the main file) with
    // the working priority.
    TBPItemPtr AddItem(const QString& file);
    // Takes the entry out of the catalogue and of the loaded entries.
    void RemoveAndFree(const TBPItemPtr& item) { RemoveEntry(item); }
    // Appends an entry for every procedure of an open base to the loaded ones.
    void LoadBase(TConfigBase& base, const QString& file, int priority);
    // Chooses one entry per full name; answers the protocol of equal priorities.
    QStringList ResolveDuplicates(int systemPriority) { return Choose(systemPriority, TReplacePlace::AtEnd); }

private:
    friend class TBPMan;
};

struct TBPListEntry {
    QString Text;
    std::shared_ptr<TBPInfo> Info;
};
using TBPList = std::vector<TBPListEntry>;

class TBPMan {
public:
    TBPMan();
    virtual ~TBPMan();
    TBPMan(const TBPMan&) = delete;
    TBPMan& operator=(const TBPMan&) = delete;

    // Lists a DAT file (resolved; a listed one takes the higher priority)
    // and makes it the main file.
    void AddDatFile(const QString& file, int priority);
    // Reads every listed file. The catalogue changes only when all of them
    // were read: a file that does not open raises an error naming it.
    void Load();
    bool IsLoaded() const { return m_loaded; }
    // Loads when needed and fills the list with each entry's full name and
    // description; answers the count.
    int GetList(TBPList& list);
    // The same, each name followed by " [", the caption and "]" when asked.
    void FillList(TBPList& list, bool withCaption);
    // Reads the catalogue again into the catalogue list.
    void Refresh();
    // The procedure in the component library's wizard; its description as
    // the refreshed catalogue has it, or none when the user cancelled.
    std::shared_ptr<TBPInfo> EditInWizard(const QString& fullAlias);
    // The wizard's own window; the catalogue is refreshed afterwards.
    bool RunWizard();

    // From the catalogue list (no load): the description of the full alias,
    // whatever its case.
    std::shared_ptr<TBPInfo> FindInfo(const QString& fullAlias) const;
    // Refreshes when needed; the first entry of the full alias, whatever its case.
    TBPItemPtr FindItem(const QString& fullAlias);
    // Copies the catalogue's description into the caller's and ties it to
    // the entry; an empty or unknown alias raises.
    void LoadInfo(const QString& fullAlias, TBPInfo& info);

    // Writes one description into its file: below the working priority (with
    // priorities in use) into the main file, else into the entry's own file;
    // a description without an entry into the main file.
    void SaveInfo(const TBPInfo& info);
    void DeleteFromFile(const TBPInfo& info);
    // Why the save of an entry's description (null: a new procedure) or its
    // deletion could not be written, empty when it could: the priority
    // rules open the file it would go to read-only. Known from the last load.
    QString SaveRefusal(const TBPItemPtr& item) const;
    QString DeleteRefusal(const TBPItemPtr& item) const;
    // Deletes from the file, then drops the description's entry.
    void Delete(const TBPInfo* info);
    // Deletes every loaded procedure of the group and forgets the group.
    void DeleteGroup(const QString& group);

    bool GroupExists(const QString& group) const;
    // Whether the catalogue list holds a procedure of that group and alias.
    bool Exists(const TBPInfoBase& info) const;
    // Whether a loaded procedure of the group has the description's alias.
    bool ExistsInGroup(const QString& group, const TBPInfoBase& info) const;
    // Appends the catalogue list's procedures of the group (empty: all): the
    // alias (mode 0), the caption (mode 1) or the list text.
    void FillListByGroup(TBPList& list, const QString& group, int mode) const;

    TBPCollect& Items() { return m_items; }
    // The snapshot taken by the last GetList into it (Refresh).
    const TBPList& CatalogueList() const { return m_list; }
    const QStringList& Groups() const { return m_groups; }
    // The language's functions, classes, constants and keywords.
    TBPGlobalTables& Tables() { return m_tables; }

    // Running procedures. No procedure error reaches the caller: it is shown
    // and the result is "ошибка"; a silent abort while the text is prepared
    // leaves the result empty. The used object is the caller's component or
    // data set (may be none), the scope an evaluator scope the procedure's
    // formulas also see, the places those of the calling form.
    void ExecuteProcedure(const QString& text, void* usedObject, QString& result, bool useObject,
                          const QString& name, TEvIds* scope, TMasOb* places);
    // Raises "Нет бизнес-процедуры с псевдонимом " + alias for an alias the
    // catalogue list does not hold.
    void ExecuteByAlias(const QString& fullAlias, void* usedObject, QString& result, bool useObject,
                        TEvIds* scope, TMasOb* places);
    // 0 after a complete run; the line of an error the run showed.
    int RunText(const QStringList& lines, const QString& name);
    int RunProcedureText(const QString& text, const QString& name);
    // One run for a component library: the lines, when it passes them, are
    // prepared in place of the text, as a program's run takes its lines. An
    // error is shown in a box without caption and the result is then 0.
    int ExecuteText(const QStringList* lines, const QString& text);

    // Lines "file=priority", in the order added.
    QStringList DatFiles;
    // The file new procedures go to.
    QString MainFile = QStringLiteral("bp.dat");
    bool UsePriorities = true;

    // The protocol of duplicates of the last load.
    const QStringList& LoadProtocol() const { return m_protocol; }
    // Shows it; by default in the protocol window.
    std::function<void(const QStringList& lines, const QString& caption)> ShowProtocol;

private:
    void EnsureLoaded();
    TBPItemPtr ResolveItem(const TBPInfo& info);
    QString TargetFile(const TBPItem& item) const;
    // The file a save of the entry (null: a new procedure) opens.
    QString SaveTarget(const TBPItem* item) const;
    void DeleteFromFile(const TBPInfo& info, const TBPItemPtr& item);

    TBPGlobalTables m_tables;
    TBPCollect m_items;
    bool m_loaded = false;
    TBPList m_list;
    QStringList m_groups;
    QStringList m_protocol;
};

// The program's catalogue: made by InitBPMan (or by the first use of the
// language's tables) and freed by DoneBPMan.
TBPMan& GlobalBPMan();
void InitBPMan();
void DoneBPMan();
