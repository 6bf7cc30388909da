#pragma once
// The running main menu as plain data: the lines of the menu bar (the
// menu's items as the current user may use them) and the items that take
// the buttons of the two tool panels. The window that shows it is the view;
// every line and button runs its item through the menu administration.
#include "common/Service.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TCustMenuItem;
class TCustMenuItems;

struct TMenuLine {
    // Null for the extra menu-administrator line.
    TCustMenuItem* Item = nullptr;
    QString Caption;
    bool Separator = false;
    // The key in portable text ("Ctrl+R"); empty: none.
    QString ShortCut;
    bool Enabled = true;
    bool Visible = true;
    // The line lists the main window's child windows.
    bool WindowList = false;
    // The extra line: runs the menu editor.
    bool RunsEditor = false;
    std::vector<TMenuLine> Lines;
};

struct TMainMenuModel {
    std::vector<TMenuLine> Lines;
    // Per panel (0 upper, 1 lower), the item of each button in button order;
    // the buttons beyond stay hidden.
    std::vector<TCustMenuItem*> Buttons[2];
    // What was left out (a key text that names no key) and why.
    QStringList Notes;
};

// The access level of the current user to an item: 0 full, 1 read only,
// 2 unavailable.
using TMenuItemLevel = std::function<int(const TCustMenuItem&)>;

struct TMainMenuInput {
    TMenuItemLevel Level;
    // Buttons on the upper and the lower panel.
    int ButtonCount[2] = {0, 0};
    // The current user is an administrator (type 1).
    bool Administrator = false;
    // "kfg_MAAccess": the menu-administrator line stays usable to an
    // administrator whatever the rights say.
    bool MAAccess = false;
};

TMainMenuModel BuildMainMenuModel(const TCustMenuItems& items, const TMainMenuInput& input);
// -1 when the item's code is nowhere in the level or its accessible
// submenus, 0 found but unavailable, 1 found and available.
int FindAccessibleItem(const TCustMenuItems& level, const TCustMenuItem& item, const TMenuItemLevel& access);
// An item that runs the menu editor (system procedure 1).
bool RunsMenuEditor(const TCustMenuItem& item);

enum class TChildArrangement { Cascade, TileVertical, TileHorizontal };

// The program's main window as the menu administration binds it.
class IMainMenuView {
public:
    virtual ~IMainMenuView() = default;
    virtual bool HasMainMenu() const = 0;
    virtual int ToolButtonCount(int panel) const = 0;
    // The menu bar and the buttons made anew from the model.
    virtual void ShowMainMenu(const TMainMenuModel& model) = 0;
    virtual int ChildWindowCount() const = 0;
    virtual void ArrangeChildWindows(TChildArrangement how) = 0;
    // Last first, the events processed before the first and after each
    // close; a window closed by another meanwhile is not closed twice.
    virtual void CloseAllChildWindows() = 0;
    virtual void CloseMainWindow() = 0;
};

// The menu editor run by system procedure 1 and the extra line.
class IMenuEditor {
public:
    static QString ServiceName() { return QStringLiteral("Редактор меню"); }
    virtual ~IMenuEditor() = default;
    // Edits the menu's items; saves through SetItems.
    virtual void EditMenu(class TMenuAdmin& menu) = 0;
};
