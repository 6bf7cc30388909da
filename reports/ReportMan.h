#pragma once
// The report template catalogue: which templates exist, in which report DAT
// file ("REPMAN.DAT" and its siblings, type "RE") each lies and with which
// priority. It reads five properties of each template, resolves an alias
// that several files define, and loads, stores, renames and deletes whole
// templates, logging every change.
//
// Entries are shared: an entry handed out stays valid for as long as its
// holder keeps it, whatever reloads and deletions happen meanwhile; a load
// reads every file aside and puts the result in place at the end.
#include "configbase/ConfigBase.h"
#include "platform/Exception.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TConfigBase;
class TCustomConfigBase;
class QObject;
class TXRInfo;

class TXRItem {
public:
    bool IsNew = true;        // not stored in any DAT file yet
    QString Alias;            // the name of its part
    QString Description;      // PROPERTIES 1
    QString SourceTable;      // PROPERTIES 3
    QString TableForm;        // PROPERTIES 18
    QString DatFile;          // blank: the catalogue's main file
    int32_t Priority = 0;
    bool ReadOnly = false;    // the file was opened read-only
    uint8_t Kind = 1;         // PROPERTIES 7: 1 own template, 2 composite, 3 the external engine's
    uint8_t SourceKind = 2;   // PROPERTIES 2: 0 table, 1 query, 2 set by a program

    void Assign(const TXRItem& source) { *this = source; }
};
using TXRItemPtr = std::shared_ptr<TXRItem>;

// The report engine's and the catalogue's error, from a string-table number.
class EXReportError : public Exception {
public:
    explicit EXReportError(int ident);
    EXReportError(int ident, const QString& arg);
    EXReportError(int ident, const QStringList& args);
    int Ident() const { return m_ident; }

private:
    int m_ident;
};
// The text of a report message number; empty for an unknown one.
QString ReportMessageText(int ident);

struct TXRListEntry {
    QString Text;
    TXRItemPtr Item;
};
using TXRItemList = std::vector<TXRListEntry>;

// The visible templates (one per alias) and every entry read, duplicates included.
class TRepCollect {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    TXRItemPtr GetItem(int index) const;
    void SetItem(int index, const TXRItem& source);
    int IndexOf(const TXRItem* item) const;
    int GetListCount() const { return static_cast<int>(m_all.size()); }
    TXRItemPtr GetListItem(int index) const;
    void SetListItem(int index, const TXRItemPtr& item);

    // A new entry over the file (blank: the main file), priority 0.
    TXRItemPtr AddNew(int kind, const QString& fileName);
    void RemoveItem(const TXRItemPtr& item);
    void Clear();
    // Appends an entry for every child of the part.
    void ReadFile(TConfigBase& base, int parentPart, int priority, bool clearFirst, const QString& fileName);
    // Chooses one entry per alias; answers the protocol of equal priorities.
    QStringList ResolveDuplicates(int systemPriority);

    // The file of the highest priority of the last load.
    QString MainFile;

private:
    friend class TReportMan;
    std::vector<TXRItemPtr> m_items;
    std::vector<TXRItemPtr> m_all;
};

class TReportMan {
public:
    TReportMan();
    virtual ~TReportMan();
    TReportMan(const TReportMan&) = delete;
    TReportMan& operator=(const TReportMan&) = delete;

    // Registers a DAT file: a listed one keeps the higher priority.
    void SetMainFile(const QString& fileName, int priority);
    void LoadCatalogue();
    bool IsLoaded() const { return m_loaded; }

    TRepCollect& GetItems();
    // The first entry of the alias, compared without regard to case.
    TXRItemPtr FindReport(const QString& alias);
    void ListDescriptions(TXRItemList* list, bool all);
    void ListItems(TXRItemList& list, bool withDescription, bool all);
    void ListAllItems(TXRItemList& list, bool withDescription, bool all);
    // The templates' names, each with its entry, for a choice list; without
    // all, those a program fills (source kind 2) are left out.
    void FillList(TXRItemList& list, bool all = false);

    // An unknown alias raises 13011.
    void LoadReport(const QString& alias, TXRInfo& info, bool keepRaw);
    void LoadReportItem(const TXRItemPtr& item, TXRInfo& info, bool keepRaw);
    // Several reports read with one opening of each DAT file; side by side
    // where every template is read in editor mode (no workplace settings
    // are opened or made).
    void LoadReportItems(const std::vector<std::pair<TXRItemPtr, TXRInfo*>>& reports, bool keepRaw);
    // Opens the DAT file of each entry once, read-only, and calls read with it
    // for every entry stored there (the entry's index); a file that cannot be
    // opened ends the read (EAbort). With sideBySide a file of many entries
    // is read in parts at once (ReadInParallel): read must then not change
    // what the read of another entry uses.
    void ReadItems(const std::vector<TXRItemPtr>& items,
                   const std::function<void(TCustomConfigBase& base, std::size_t index)>& read,
                   bool sideBySide = false);
    void SaveReport(TXRInfo& info);
    void DeleteReport(const TXRItemPtr& item, bool reload);
    // Why the save of an entry's template (null: a new entry, as AddNew
    // makes it) or the entry's deletion could not be written, empty when it
    // could: the priority rules open the file it would go to read-only.
    // Known from the last load.
    QString SaveRefusal(const TXRItemPtr& item) const;
    QString DeleteRefusal(const TXRItemPtr& item) const;
    bool CheckAlias(const TXRInfo& info);

    // The template of an entry in its editor (kind 1) or in the external
    // engine's designer (kind 3); kind 2 is refused. A source template is
    // the content of a new entry. True when the editor closed with OK.
    bool EditReport(QObject* owner, const TXRItemPtr& item, bool readOnly, const TXRInfo* source);
    // Builds the template of the program's catalogue and outputs it; an
    // error is shown in the catalogue's box and answers false.
    bool RunReport(QObject* owner, const QString& alias);
    // The list window: a browser, or with chosenAlias a chooser of one
    // alias (or of several into chosenAliases); false when a chooser was
    // not closed with OK.
    bool ShowList(QObject* owner, QString* chosenAlias, QStringList* chosenAliases, bool importMode);
    // An error box captioned "Менеджер отчетов".
    static void ReportError(const QString& text);

    // What the last load could not read (missing or failing files); empty
    // when every file was read.
    QStringList LoadRemarks;
    // Lines "file=priority", in order.
    QStringList DatFiles;
    QString MainFile;
    QString ImportFolder;
    bool UsePriorities = true;
    int SystemPriority = 0;

    // The open list window refreshes its selected row after a save.
    std::function<void()> OnSaved;
    // Shows a protocol (lines, caption, options); by default the protocol window.
    std::function<void(const QStringList& lines, const QString& caption, quint16 options)> ShowProtocol;

private:
    void EnsureLoaded();
    void ShowDuplicates();
    QString FileOf(const TXRItem& item) const;
    // The save of the entry goes to the main file, and the file a save opens.
    bool SavesAside(const TXRItem& item) const;
    QString SaveTarget(const TXRItem& item) const;
    TXRItemPtr ResolveItem(const TXRInfo& info);

    TRepCollect m_items;
    bool m_loaded = false;
    // The loaded files the priority rules open read-only, with the words.
    TPriorityRefusals m_lowFiles;
};

// The program's catalogue: made at start-up, freed at exit.
TReportMan* GetReportMan();
void InitReportMan();
void DoneReportMan();
