#pragma once
// The main menu as metadata: a tree of menu items kept in the menu files of
// a configuration ("ADMIN.DAT", type "ME"), each file with a priority. The
// menu administration loads every file, merges them into one tree (an item
// defined by several files shows once, from the file of the highest
// priority; a submenu of several files shows once with the items of all of
// them) and writes every item back into its own file.
//
// Stored form, under the part "MNUADM": a leaf item is a collection named by
// its code; a submenu item a part named by its code whose first child, the
// collection "__SUBMNU__", holds the item's own properties, followed by its
// items in the same form. The order of a level comes from the items'
// positions, not from the order of the children.
#include "configbase/CfgRecord.h"

#include "admin/MainMenu.h"
#include "common/Registration.h"

#include <QByteArray>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TCustMenuItems;
class TActivator;
class TAcsUser;

// Action kinds of an item.
enum : int32_t {
    makSystemProcedure = 0,
    makTableForm = 1,
    makActivator = 2,
    makReport = 3,
    makQuery = 4,
    makProcedure = 5,
    makAddIn = 6,
};
// The highest number of a system procedure.
constexpr int MaxSystemProcedure = 37;
// The caption of a system procedure; "<нет>" for 0, empty for the unused
// numbers and those outside the table.
QString SystemProcedureCaption(int number);

class TCustMenuItem {
public:
    explicit TCustMenuItem(TCustMenuItems* level = nullptr) : m_level(level) {}
    virtual ~TCustMenuItem();
    TCustMenuItem(const TCustMenuItem&) = delete;
    TCustMenuItem& operator=(const TCustMenuItem&) = delete;

    QString Code;          // the name of its collection or part; unique in the menu
    QString Caption;       // "-" makes a separator
    QString MergePrefix;
    QString ShortCut;      // such as "Ctrl+R"
    int32_t ActionKind = makSystemProcedure;
    QString TableFormAlias;
    QString ReportAlias;
    QString QueryText;     // alias and caption in square brackets
    QString ProcedureText; // the same form
    QString ActivatorName;
    QString ActivatorParam;
    QString AddInModule;
    QString AddInFunction;
    int32_t SystemProcedure = 0;
    bool NoDelete = false;
    bool WindowMenu = false;
    int32_t ToolPanel = -1;  // -1 none, 0 upper, 1 lower
    int32_t ToolPosition = 0;
    QByteArray GlyphData;    // the image of a BMP file
    int32_t NumGlyphs = 1;
    QString Path;            // "\" and the code of every item from the top down to this one
    QString Position;        // place in its level, a decimal integer; empty until assigned
    bool Hidden = false;
    // The level of a submenu; null for a leaf.
    std::unique_ptr<TCustMenuItems> SubItems;
    QString FileName;
    int32_t Priority = -1;
    bool ReadOnly = false;
    // 0 not settled, 1 no duplicate in the menu, 2 a duplicate exists.
    uint8_t MergeState = 0;
    // The menu editor's node of the item; copied with it, never stored.
    void* EditorNode = nullptr;

    // The level whose item list holds the item, and the submenu item of
    // that level (null on the top level).
    TCustMenuItems* Level() const { return m_level; }
    TCustMenuItem* Parent() const;

    void ReadProperties(TCustomConfigBase& base, int collection);
    void WriteProperties(TCustomConfigBase& base, int collection) const;
    // Every field but the submenu, the picture data copied.
    void AssignProperties(const TCustMenuItem& other);
    // The properties and a deep copy of the submenu.
    virtual void Assign(const TCustMenuItem& other);

    QString GetActionText() const;
    // Path without its last element; "Нет" when that is empty.
    QString GetParentPath() const;
    // The identity of two items in the merge.
    bool SameAction(const TCustMenuItem& other) const;
    // Whether the item or one of its ancestors has this item's code.
    bool CodeInAncestors(const TCustMenuItem* item) const;
    // Gives the item and its ancestors the file and its header priority.
    static void SetFileAndPriority(TCustMenuItem* item, const QString& fileName);

    static const TCfgRecordTable<TCustMenuItem>& Props();

private:
    friend class TCustMenuItems;
    TCustMenuItems* m_level;
};

// One level of the tree: the items shown, in menu order, and the item list
// of every item loaded or added for the level, in load order, including the
// duplicates the merge took out of the menu. The level owns the items of its
// list; saving walks the list.
class TCustMenuItems {
public:
    explicit TCustMenuItems(TCustMenuItem* owner = nullptr) : m_owner(owner) {}
    ~TCustMenuItems();
    TCustMenuItems(const TCustMenuItems&) = delete;
    TCustMenuItems& operator=(const TCustMenuItems&) = delete;

    TCustMenuItem* Owner() const { return m_owner; }
    // The file of an item added without one; on the top level the menu file
    // of the highest priority after a load.
    QString DefaultFile;

    // The items shown.
    int Count() const { return static_cast<int>(m_shown.size()); }
    TCustMenuItem* GetItem(int index) const;
    void SetItem(int index, const TCustMenuItem& source);
    int IndexOf(const TCustMenuItem* item) const;
    // Every item of the level, shown or not.
    int ListCount() const { return static_cast<int>(m_list.size()); }
    TCustMenuItem* GetListItem(int index) const;

    void Clear();
    // A new item at the end; with the working file it goes into the
    // "ADMIN.DAT" of the working priority, else into the file (the level's
    // default when empty) with priority 0.
    TCustMenuItem* AddItem(const QString& fileName, bool useWorkingFile);
    void DeleteItem(TCustMenuItem* item);
    // A deep copy of the other level's items, merged and sorted.
    void Assign(const TCustMenuItems& other);

    void LoadPart(TCustomConfigBase& base, int part, int priority, const QString& fileName);
    // Settles the items several files define, then the positions; a
    // position that is not an integer raises "'<text>' is not a valid
    // integer value".
    void Merge();
    void SortItems();
    // Positions as integers, then priorities, then captions without regard to case.
    static int CompareItems(const TCustMenuItem& a, const TCustMenuItem& b);
    // Writes the items of the file: each item into its own file, and a
    // submenu of another file as a frame wherever it holds items of this one.
    void SavePart(TCustomConfigBase& base, int part, const QString& fileName) const;

    static QString MakePath(const TCustMenuItem* item);
    // The first item of the whole tree with that path, depth first.
    TCustMenuItem* FindByPath(const QString& path) const;
    // The first item of this level or below whose trimmed code equals it.
    TCustMenuItem* FindByCode(const QString& code) const;
    bool CanDeleteAll() const;
    // Moves the item to the index its position names, when within the level.
    void ApplyStoredPosition(TCustMenuItem* item);
    QString PreviousCaption(const TCustMenuItem* item) const;
    // Exchanges the places of two items of the level: their positions, and
    // both go to the working file with its priority.
    void SwapItems(TCustMenuItem* a, TCustMenuItem* b);

    // Takes the item out of the level without destroying it (its submenu
    // goes with it); null when the level does not hold it.
    std::unique_ptr<TCustMenuItem> TakeItem(TCustMenuItem* item);
    // Puts a taken item into this level, shown at the index (clamped).
    TCustMenuItem* InsertItem(std::unique_ptr<TCustMenuItem> item, int index);
    // Moves the shown item at from to to; every shown item's position then
    // is its index, so that a save keeps this order.
    void MoveShownItem(int from, int to);

    // Takes the other level's items, list and menu order (a finished load).
    void TakeFrom(TCustMenuItems& other);

private:
    friend class TCustMenuItem;
    TCustMenuItems* Top();
    const TCustMenuItems* Top() const;
    TCustMenuItem* Adopt(std::unique_ptr<TCustMenuItem> item, bool show);
    TCustMenuItem* FindByPathBelow(const QString& path) const;
    bool HoldsItemsOf(const QString& fileName) const;
    void Show(TCustMenuItem* item);
    void CheckPositions() const;

    TCustMenuItem* m_owner;
    std::vector<std::unique_ptr<TCustMenuItem>> m_list;
    std::vector<TCustMenuItem*> m_shown;
};

Q_DECLARE_METATYPE(TCustMenuItem*)

class TMenuAdmin {
public:
    TMenuAdmin();
    virtual ~TMenuAdmin();
    TMenuAdmin(const TMenuAdmin&) = delete;
    TMenuAdmin& operator=(const TMenuAdmin&) = delete;

    // Registers a menu file; a listed one keeps the higher priority.
    void SetMainFile(const QString& fileName, int priority = 0);
    QString GetFileName() const { return MainFile; }
    QString FileByPriority(int priority) const;
    TCustMenuItems* GetItems() { return &m_items; }
    // Takes a copy of the level and saves it.
    void SetItems(const TCustMenuItems& level);

    // Reads every menu file. The menu changes only when every file was
    // read: a file that does not open raises an error naming it and the
    // menu stays as it was; until a load succeeds, saving is refused.
    void Load(bool reloadRights);
    // Writes every writable menu file; refused after a load that failed.
    void Save();
    bool LoadedCompletely() const { return m_loadFailure.isEmpty(); }

    static QString NewItemCode();

    // ---- the running menu (MenuRun.cpp)
    // Binds the menu to the program's main window once: loads it with the
    // rights, reloads the query and procedure catalogues, builds the menu.
    void Init(IMainMenuView* mainForm);
    // The menu bar and the tool buttons of the bound window made anew.
    void BuildMainMenu();
    // What the last build showed.
    const TMainMenuModel& MainMenu() const { return m_mainMenu; }
    // Reloads the menu and runs the menu editor, when the user may.
    void RunEditor();
    // A main-menu line or tool button: what the item stands for, with the
    // user's access taken again.
    void RunItem(TCustMenuItem& item);
    // A preparatory or final action; the text a procedure returned.
    QString RunAction(TCustMenuItem& action);
    void CloseAllMdiChildren();
    // The user's access to an item; by default the users module's.
    std::function<void(const TCustMenuItem&, TAcsUser&)> ItemAccess;
    int ItemLevel(const TCustMenuItem& item);

    // ---- activators (registration order; not owned)
    void RegisterActivator(TActivator* activator);
    void UnregisterActivator(TActivator* activator);
    // One line per activator: its name, " - [", its description and "]".
    void FillActivatorList(QStringList& lines, std::vector<TActivator*>* objects = nullptr) const;
    TActivator* FindActivator(const QString& name) const;
    std::vector<TActivator*> Activators() const;

    bool Initialized = false;
    IMainMenuView* MainForm = nullptr;
    QString MainFile;
    int32_t SystemPriority = -1;
    bool NoRightsSave = false;
    bool UsePriorities = true;
    // Lines "file=priority" in registration order.
    QStringList Files;

private:
    enum class TLaunch { Menu, Action };
    QString Run(TCustMenuItem& item, TLaunch launch);
    void RunTableForm(TCustMenuItem& item, TLaunch launch, const TAcsUser& access);
    void RunQuery(TCustMenuItem& item, TLaunch launch);

    TCustMenuItems m_items;
    QString m_loadFailure;
    TMainMenuModel m_mainMenu;
    std::vector<QPointer<TActivator>> m_activators;
};

// System procedures: the built-in operations menu items call by number,
// each a command of the program that the folder owning the operation
// registers at start-up.
QString SystemProcedureCommandId(int number);
[[nodiscard]] TRegistration RegisterSystemProcedure(int number, std::function<void()> handler);
// Several at once: all of them or, when one is refused, none.
[[nodiscard]] TRegistrations RegisterSystemProcedures(std::vector<std::pair<int, std::function<void()>>> procedures);
// Runs the number's operation; an unregistered one says it is not in this
// build. 0 and the unused numbers do nothing.
void RunSystemProcedure(int number);

// The program's menu administration: made on first use, freed at exit.
TMenuAdmin& GlobalMenuAdmin();
void FreeGlobalMenuAdmin();

// The alias of a list text "ALIAS [caption]": its first word, trimmed.
QString AliasFromListText(const QString& text);
