#pragma once
// The table-form catalogue: which table-form descriptions exist, in which
// DAT files ("TFMAN.DAT", type "TF") they lie and with which priority. A
// user's own file may override a system file's description of the same
// alias. It reads the files lazily, resolves duplicates by priority, writes
// descriptions back into the right file with an audit event, and keeps the
// components registered for table forms.
#include "platform/Exception.h"
#include "tableforms/TfInfo.h"
#include "tables/TblMan.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class TPositionParams;
class TRestrictInfo;
class TRestrictParam;
class TTfCom;
class TXTable;
enum class TTfOpenCaller;

// String resources of the catalogue.
enum : int {
    TFS_NoTfAlias = 12010, // "Не задан псевдоним табличной формы"
    TFS_NoTfInfo = 12011,  // "Нет описания табличной формы\nс псевдонимом '%s'"
    TFS_BadTfInfo = 12012, // "Ошибка в описании табличной формы '%s'"
};
QString TfManString(int id);

class ETfError : public Exception {
public:
    ETfError(int code, const QString& message) : Exception(message), m_code(code) {}
    static ETfError Res(int id) { return ETfError(id, TfManString(id)); }
    static ETfError ResFmt(int id, const QString& argument);
    int Code() const { return m_code; }

private:
    int m_code;
};

// One description in one DAT file.
class TTfItem {
public:
    virtual ~TTfItem() = default;

    bool New = true;       // never stored
    QString Alias;
    QString TblAlias;      // property 2
    QString Caption;       // property 1
    QString ScreenForm;    // property 17
    QString DatFile;
    int Priority = 0;
    bool CanLookup = false;    // property 3
    bool ReadOnlyFile = false; // the file opened read-only when the item was read
    // One-shot requests for the next opening.
    bool ReadOnlyRequest = false;
    QString ReadOnlyReason;
    bool AuthorizationRequest = false;
    QPointer<QObject> OpenWindow;  // the form's window, closed when its description goes

    // The stored members; not the requests, the reason or the window.
    virtual void Assign(const TTfItem& other);
    void SetReadOnlyRequest(bool value, const QString* reason = nullptr);
};
using TTfItemPtr = std::shared_ptr<TTfItem>;

// The catalogue proper (one item per alias) and every item read, the
// overridden ones too.
class TTfCollect {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    TTfItemPtr GetItem(int index) const;
    int IndexOf(const TTfItem* item) const;
    // A new item over the file (blank: the default file), priority 0.
    TTfItemPtr AddItem(const QString& datFile);
    void RemoveItem(const TTfItemPtr& item);
    // The first item whose alias equals the text whatever the letter case.
    TTfItemPtr Find(const QString& alias) const;

    const std::vector<TTfItemPtr>& AllItems() const { return m_all; }
    const QString& DefaultFile() const { return m_defaultFile; }

private:
    friend class TTfMan;
    std::vector<TTfItemPtr> m_items;
    std::vector<TTfItemPtr> m_all;
    QString m_defaultFile;
};

struct TTfListEntry {
    QString Text;
    TTfItemPtr Item;
};
using TTfList = std::vector<TTfListEntry>;

class TTfMan {
public:
    TTfMan();
    virtual ~TTfMan();
    TTfMan(const TTfMan&) = delete;
    TTfMan& operator=(const TTfMan&) = delete;

    // DAT files to load, in order; the last one added becomes the current file.
    void AddDatFile(const QString& path, int priority);
    const std::vector<TTblDatFile>& DatFiles() const { return m_datFiles; }
    const QString& CurrentFile() const { return m_currentFile; }
    void SetCurrentFile(const QString& path) { m_currentFile = path; }
    bool UsePriorities() const { return m_usePriorities; }
    void SetUsePriorities(bool value) { m_usePriorities = value; }
    // Why the save of an item (null: a new form) or its deletion could not
    // be written, empty when it could: the priority rules open the file it
    // would go to read-only. Known from the last load.
    QString SaveRefusal(const TTfItemPtr& item) const;
    QString DeleteRefusal(const TTfItemPtr& item) const;

    // Reads the items of every file. The catalogue changes only when all
    // files were read: a file that does not open raises an error naming it.
    void LoadCatalog();
    bool IsLoaded() const { return m_loaded; }
    void SetLoaded(bool value) { m_loaded = value; }
    TTfCollect& GetItems();
    TTfItemPtr FindItem(const QString& alias);
    void ListAliases(TTfList& list);
    // Every item read, duplicates too; items without an alias left out.
    void ListAllAliases(TTfList& list);

    void LoadTfInfo(const QString& alias, TTfInfo& info, bool keepRaw, bool withTableType, bool mergeTypeButtons);
    void LoadTfInfoFromItem(const TTfItemPtr& item, TTfInfo& info, bool keepRaw, bool withTableType,
                            bool mergeTypeButtons);
    // The descriptions of many items, each DAT file opened once: infos[i]
    // is read from items[i].
    void LoadTfInfos(const std::vector<TTfItemPtr>& items, const std::vector<TTfInfo*>& infos, bool keepRaw);
    // Writes the description into its item's file (the current file when
    // the item's priority is below the working one) and logs the change.
    void SaveTfInfo(TTfInfo& info, bool withTableType);
    void DeleteTfInfo(const TTfItemPtr& item, bool reload);
    // The editor "Табличная форма" over a copy of the given description, else
    // of the item's stored one (an empty one for a new item without an
    // alias); true when it closed with OK. Saved, when given, tells whether
    // the editor stored the description at least once.
    bool EditTfInfo(QObject* owner, const TTfItemPtr& item, bool readOnly, const TTfInfo* info = nullptr,
                    bool* saved = nullptr);

    // The list window (TfList.cpp): the master without an out alias, else a
    // chooser of one alias, or of several into the result list; false when
    // a chooser was cancelled.
    bool ExecuteMaster(QObject* owner, QString* outAlias, QStringList* resultList, bool importing, bool choosing);
    // The folder in which the list window's file dialog last ended.
    QString ImportFolder;

    void RegisterTfCom(TTfCom* component);
    void UnregisterTfCom(TTfCom* component);
    // The component registered last for the alias (exactly or by a "*"
    // prefix), else for the table type.
    TTfCom* FindTfCom(const QString& alias, const QString& tableType, bool lookupMode) const;

    // Every "@" of the text replaced by the value.
    static QString SubstituteKeyValue(const QString& text, const QString& value);

    // The data set's server filter "BranchSF" switched on, or made when
    // access by branches is on, its table has the branch field and one
    // branch is worked in; the form's branch column is then hidden.
    static void SetBranchFilter(TXTable& dataSet);
    // Switches an existing "BranchSF" off.
    static void ClearBranchFilter(TXTable& dataSet);

    // ---- openings (TfOpen.cpp). Each checks the rights first, shows its
    // errors and leaves nothing made when it answers false.
    // True when a window was shown or brought forward, or the component
    // stopped the opening.
    bool OpenForm(QObject* owner, const TTfItemPtr& item, TTfCom* component, bool modal,
                  TTfOpenCaller caller);
    // A description in hand, modally; in record mode the record's screen
    // form, the text then the preset key value (else the reason).
    bool ShowFormModal(QObject* owner, const TTfInfo& info, bool recordMode, const QString& text, bool readOnly,
                       TTfOpenCaller caller, bool lookupAuthorize = false);
    // A reference-book choice over the data set; true when a record was
    // chosen (the data set stands on it).
    bool Lookup(TXTable& dataSet, QObject* caller, const TPositionParams* position, TXTable* positionDataSet,
                const TRestrictInfo* restriction, const QString& alias);
    bool LookupRestricted(TXTable& dataSet, QObject* caller, const TPositionParams* position,
                          TXTable* positionDataSet, const TRestrictParam* restriction, const QString& alias);
    // The group data set of the current tree, opened; null without a
    // separate group table. In a tree lookup a restriction on a tree's group
    // field is cut before that key; elsewhere it switches the tree off.
    static std::unique_ptr<TXTable> PrepareTreeDataSet(bool treeLookup, TTfInfo& info, TXTable& dataSet,
                                                       bool skipRestrictions);
    // The code filter of the user's own records (Authorization.cpp).
    static void SetAuthorizationFilter(TXTable& dataSet);
    // The user's server filter of a form whose server-filter bits are not 0;
    // false when the data set is not to be shown.
    static bool ApplyUserFilter(TTfCom& component);
    // The window's filter dialog over the user's server filter, without
    // questions; true when confirmed.
    static bool EditUserFilter(TXTable& dataSet);
    // The user's server filter takes the conditions of the filter group
    // now in force (a filter schema loaded into it).
    static void ApplyGroupToUserFilter(TXTable& dataSet);
    // The lookup window's start: the saved conditions, when bit 0 asks.
    static void ApplySavedUserFilter(TXTable& dataSet, const TTfInfo& info);

    // The chooser "Табличные формы": the forms without the one of the
    // first argument, or, when it reads "TblType=TYPE", only the forms over
    // tables of that type; only lookup forms when asked; the current alias
    // preselected. The chosen item, or null (an error is shown).
    TTfItemPtr SelectTableForm(QObject* owner, const QString& excludedOrFilter, bool onlyLookup,
                               const QString& currentAlias);

    // The table catalogue that tells a form's table type and database; the
    // program's when none.
    TTblMan* Tables = nullptr;
    // The lines of the last load's protocol of duplicates.
    const QStringList& LoadProtocol() const { return m_loadProtocol; }
    // Shows the protocol of duplicates; by default in the protocol window.
    std::function<void(const QStringList& lines, const QString& caption)> ShowProtocol;
    // The open list window refreshes its lines after a save.
    std::function<void()> OnSaved;

private:
    TTfCollect m_items;
    bool m_loaded = false;
    std::vector<TTblDatFile> m_datFiles;
    QString m_currentFile;
    bool m_usePriorities = true;
    QStringList m_loadProtocol;
    std::vector<TTfCom*> m_components;
    // The loaded files the priority rules open read-only, with the words.
    TPriorityRefusals m_lowFiles;

    void EnsureLoaded();
    // The file a save of the item goes to: an item below the working
    // priority moves into the current file.
    QString SaveTarget(const TTfItem& item) const;
    std::vector<TTfItemPtr> Resolve(const std::vector<TTfItemPtr>& all, QStringList& protocol) const;
};

// What the table-form chooser shows: its caption, the rows in catalogue
// order and the alias to preselect.
struct TTfChooserRows {
    QString Caption;
    std::vector<TTfItemPtr> Items;
    QString CurrentAlias;
};
TTfChooserRows TfChooserRows(TTfMan& man, const QString& excludedOrFilter, bool onlyLookup,
                             const QString& currentAlias);

// The chooser window, lent by the window library.
class ITableFormChooser {
public:
    static QString ServiceName() { return QStringLiteral("Выбор табличной формы"); }
    virtual ~ITableFormChooser() = default;
    virtual TTfItemPtr Choose(QObject* owner, const TTfChooserRows& rows) = 0;
};

// The table-form editor window, lent by its window library.
class ITableFormEditor {
public:
    static QString ServiceName() { return QStringLiteral("Редактор табличной формы"); }
    virtual ~ITableFormEditor() = default;
    // Runs modally over the working copy (its item and new flag set); true
    // when it closed with OK; saved tells whether it stored the description.
    virtual bool Edit(TTfMan& man, QObject* owner, TTfInfo& info, bool readOnly, bool& saved) = 0;
};

// A warning captioned "Менеджер табличных форм" naming the form.
void ShowTfManagerMessage(const QString& alias, const QString& text);

// The program's catalogue, made on first use and freed by the finaliser.
TTfMan& GlobalTfMan();

// The caption of a field of a table form: a field of the given description,
// else of the form's table, else the title of the form's column of that
// name; "???" and false otherwise. The catalogues are the global ones when
// none are given.
bool GetTfFieldCaption(const TTfItemPtr& item, const QString& fieldName, QString& caption, TTfMan* man = nullptr,
                       const TTblInfoBase* table = nullptr);
// The form's table with its calculated (and, when asked, its lookup)
// columns as further fields, for the field choosers.
void BuildTfFieldTable(const TTfItemPtr& item, TTblInfo& table, bool withLookup, TTfMan* man = nullptr);
// The same over a table description and a form description at hand (the
// editor's working copy).
void BuildTfFieldTable(const TTblInfo& own, const TTfInfoBase& info, TTblInfo& table, bool withLookup);
void FreeGlobalTfMan();
