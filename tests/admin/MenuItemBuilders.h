#pragma once
// Menu items made in code for the tests of the running menu, and a main
// window that counts the menus it is shown.
#include "admin/MenuAdmin.h"

#include <memory>

inline TCustMenuItem* AddMenuItem(TCustMenuItems& level, const QString& code, const QString& caption,
                                  int kind = makSystemProcedure)
{
    TCustMenuItem* item = level.AddItem(QString(), false);
    item->Code = code;
    item->Caption = caption;
    item->ActionKind = kind;
    return item;
}

// A table-form item, on a tool panel when one is given.
inline TCustMenuItem* AddToolItem(TCustMenuItems& level, const QString& code, const QString& caption,
                                  int panel = -1, int position = 0)
{
    TCustMenuItem* item = AddMenuItem(level, code, caption, makTableForm);
    item->ToolPanel = panel;
    item->ToolPosition = position;
    return item;
}

inline TCustMenuItem* AddSubmenu(TCustMenuItems& level, const QString& code, const QString& caption)
{
    TCustMenuItem* item = AddMenuItem(level, code, caption);
    item->SubItems = std::make_unique<TCustMenuItems>(item);
    return item;
}

class TCountingView : public IMainMenuView {
public:
    int Shown = 0;
    TMainMenuModel Last;
    bool HasMainMenu() const override { return true; }
    int ToolButtonCount(int) const override { return 0; }
    void ShowMainMenu(const TMainMenuModel& model) override
    {
        ++Shown;
        Last = model;
    }
    int ChildWindowCount() const override { return 0; }
    void ArrangeChildWindows(TChildArrangement) override {}
    void CloseAllChildWindows() override {}
    void CloseMainWindow() override {}
};

