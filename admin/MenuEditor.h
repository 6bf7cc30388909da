#pragma once
// The menu editor without its window: a working copy of the menu's items,
// the item shown on each side, the stores that check what the controls hold,
// the commands that add, delete, move, cut, copy and paste items, and the
// save. Every change moves the edited item, the items above it and its main
// item into the working layer. Boxes go through ShowOwnedMessageBox with
// Owner; the window only shows and asks.
#include "admin/EventLog.h"
#include "admin/MenuAdmin.h"
#include "reports/XREditModel.h"  // AliasFromDisplayText

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TAccessMenuIt;
class TAdmUser;

// What the controls of one side hold for the item shown.
struct TMenuItemFields {
    QString Code;
    QString Caption;
    QString Prefix;
    bool NoDelete = false;
    bool Hidden = false;
    bool WindowMenu = false;  // main items only
    // Submenu items.
    QString ShortCut;
    int SystemProcedure = -1;  // the selected line; -1 none
    int Kind = -1;             // the checked kind; -1 none
    QString TableFormText;     // "ALIAS - [caption]"
    QString ActivatorName;     // the selected activator's; empty none
    QString ActivatorParam;
    QString ReportAlias;       // the selected template's; empty none
    QString QueryText;         // the whole line
    QString ProcedureText;     // "ALIAS - [caption]"
    QString ModuleText;
    QString FunctionText;
    bool ToolButton = false;
    int Panel = 0;
    QByteArray Picture;        // a BMP image; empty none
    int NumGlyphs = 0;
};

// The control a refused store leaves the focus in.
enum class TMenuEditFocus { None, Code, Caption, ShortCut };

// An item as the list and the tree show it.
QString MenuItemDisplayText(const TCustMenuItem& item);
// The add-in module as its edit shows it, and back.
QString AddInModuleDisplay(const QString& module);
QString AddInModuleFromText(const QString& text);
QString AddInFunctionFromText(const QString& text);
// Width and height of a BMP image; false when the data is not one.
bool BitmapSize(const QByteArray& data, int& width, int& height);
// The number of variants a picture loads with: width by height, at least 1.
int GlyphVariants(const QByteArray& bitmap);

class TMenuEditModel {
public:
    // The working copy of the items; the user's access records of the users module.
    explicit TMenuEditModel(const TCustMenuItems& items, TAdmUser* users = nullptr);
    ~TMenuEditModel();
    TMenuEditModel(const TMenuEditModel&) = delete;
    TMenuEditModel& operator=(const TMenuEditModel&) = delete;

    TCustMenuItems& WorkItems() { return m_work; }
    QWidget* Owner = nullptr;
    // Off while the window fills its controls.
    bool Tracking = false;
    bool ShowHidden = false;
    // "Сохранить" is enabled.
    bool Changed = false;
    // The caption was typed or shown non-empty: pickers leave it alone.
    bool CaptionFixed = false;
    TCustMenuItem* CurrentMain = nullptr;
    TCustMenuItem* CurrentSub = nullptr;
    // The last refused store was the submenu item's (else the main item's).
    bool RefusedSub = false;
    TDBCacheEventLog Events;

    // The main items the list shows, in collection order.
    std::vector<TCustMenuItem*> ListedMainItems() const;
    // The items of a level the tree shows.
    std::vector<TCustMenuItem*> ListedItems(const TCustMenuItems& level) const;
    bool Listed(const TCustMenuItem& item) const { return ShowHidden || !item.Hidden; }

    // Makes the item current and gives the fields it shows; its access
    // record is looked up or made (a made one is a change once tracking is on).
    TMenuItemFields SelectMain(TCustMenuItem* item);
    // The submenu item (null for the tree's root).
    TMenuItemFields SelectSub(TCustMenuItem* item);
    TAccessMenuIt* AccessRecord(const TCustMenuItem* item) const;
    // Whether "Удалить" of a side is enabled for the item.
    bool Deletable(const TCustMenuItem* item) const;
    // The layer line: priority, ":" and file.
    static QString LayerText(const TCustMenuItem& item);

    void MarkItemChanged(TCustMenuItem* item = nullptr);
    // False: the user must correct something; focus names the control.
    bool StoreMainItem(TMenuItemFields& main, TMenuItemFields& sub, TMenuEditFocus& focus);
    bool StoreSubItem(TMenuItemFields& sub, TMenuEditFocus& focus);
    bool CheckItemCode(TCustMenuItem& item, TMenuItemFields& fields);
    bool CanDeleteItem(const TCustMenuItem& item, bool noDeleteChecked) const;

    // Main list commands; each returns the item to show next (or null).
    TCustMenuItem* AddMainItem();
    // False when refused or not confirmed; shown is the main item to show.
    bool DeleteMainItem(bool noDeleteChecked, TCustMenuItem*& shown);
    // -1 up, +1 down; false when it cannot move.
    bool MoveMainItem(int step);

    // Submenu commands on the selected item (null: the tree's root).
    TCustMenuItem* AddSubItem(TCustMenuItem* selected);
    // The first item of the new submenu; null when none was made.
    TCustMenuItem* CreateSubmenu(TCustMenuItem* selected);
    // False when refused; next is the item to select afterwards (null: the root).
    bool DeleteSubItem(bool noDeleteChecked, TCustMenuItem*& next);
    // The moved item (which stays current), or null when it cannot move.
    TCustMenuItem* MoveSubItem(int step);
    void SwapSubItems(TCustMenuItem* neighbour, TCustMenuItem* moving);

    // The rights window closed with "Применить": its record and events are
    // taken; with the role model a submenu may take the same rights.
    void ApplyAccess(TCustMenuItem* item, const TAccessMenuIt& edited, const TDBCacheEventLog& events, bool roleModel);
    // Gives every listed item of the submenu the source's rights.
    void PropagateAccess(TCustMenuItems* level, const TAccessMenuIt* source);

    // ---- actions of the current submenu item
    // Writes the parameter controls of the item's kind into it.
    static void StoreItemAction(TCustMenuItem& item, const TMenuItemFields& fields, TAccessMenuIt* record);
    // The kind's radio button: the former kind's controls are kept in the
    // item, then the fields show the new kind's parameters.
    void ChooseKind(int kind, TMenuItemFields& fields);
    // The fields of a kind as the item holds them.
    void LoadKindFields(const TCustMenuItem& item, TMenuItemFields& fields) const;
    // Whether a picker's name becomes the caption; then it does.
    bool PickCaption(TMenuItemFields& fields, const QString& name);
    // A picture file's data; a refused one (not a bitmap) keeps the old.
    bool LoadPicture(const QByteArray& data, TMenuItemFields& fields);
    // Looks up the table-form and procedure display texts (null: not known).
    std::function<QString(const QString& alias)> TableFormCaption;
    std::function<QString(const QString& alias)> ProcedureCaption;
    static QString DisplayText(const QString& alias, const QString* caption);

    // ---- clipboard
    enum TClipMode { cmNone = 0, cmCut = 1, cmCopy = 2 };
    TCustMenuItem* ClipItem = nullptr;
    int ClipMode = cmNone;
    // The pop-up's commands remember even no item (a paste then fails).
    void SetCut(TCustMenuItem* item) { ClipItem = item; ClipMode = cmCut; }
    void SetCopy(TCustMenuItem* item) { ClipItem = item; ClipMode = cmCopy; }
    void CutMenuItem(TCustMenuItem* item)
    {
        if (item)
            SetCut(item);
    }
    void CopyMenuItem(TCustMenuItem* item)
    {
        if (item)
            SetCopy(item);
    }
    // The pasted item, or null when refused (with its message).
    TCustMenuItem* PasteMenuItem(TCustMenuItem* target, bool fromTree);
    void RenewItemCodes(TCustMenuItem& item);

    // ---- save
    // Stores the shown items and saves through the menu; an error passes
    // through with "Сохранить" on and the events kept.
    bool SaveMenu(TMenuAdmin& menu, TMenuItemFields& main, TMenuItemFields& sub, TMenuEditFocus& focus);
    // True when the window may close.
    bool AskSaveChanges(TMenuAdmin& menu, TMenuItemFields& main, TMenuItemFields& sub, TMenuEditFocus& focus);

private:
    int Box(const QString& text, const QString& caption, quint16 flags) const;
    void MoveToWorkingLayer(TCustMenuItem& item) const;
    TAccessMenuIt* LookUpRecord(const TCustMenuItem& item, bool markMade);
    void StoreToolButton(TCustMenuItem& item, const TMenuItemFields& fields);
    void StorePicture(TCustMenuItem& item, const TMenuItemFields& fields) const;
    // Forgets pointers into the subtree about to go.
    void Forget(const TCustMenuItem* gone);

    TCustMenuItems m_work;
    TAdmUser* m_users;
};

// ---- application titles
struct TTitleTexts {
    QString DefaultCaption;
    QString DefaultTitle;
    // Current when the dialog opened; empty disables its edit.
    QString Caption;
    QString Title;
};
// Writes "TITLES" of the working layer's menu file and applies the texts;
// false when nothing changed. A menu file that does not open raises an
// error; nothing is then stored or applied.
bool StoreApplicationTitles(const TTitleTexts& taken, const QString& caption, const QString& title, TAdmUser& users);
