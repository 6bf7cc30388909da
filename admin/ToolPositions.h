#pragma once
// Positions of menu items on the two tool panels (0 upper, 1 lower): a
// panel's buttons are the items without a submenu that carry its number,
// ordered by their positions. Used when an item changes panel, by the order
// dialog and by the building of the main menu's panels.
#include <vector>

class TCustMenuItem;
class TCustMenuItems;

using TMenuItemList = std::vector<TCustMenuItem*>;

// Depth first in menu order; a group is descended into, never collected.
void CollectToolButtons(const TCustMenuItems& items, int panel, TMenuItemList& list);
// Every button of either panel, in the same walk.
void CollectAllToolButtons(const TCustMenuItems& items, TMenuItemList& list);
// Entries exchanged in place while an earlier one stands higher; equal
// positions keep their order.
void SortByToolPosition(TMenuItemList& list);
// The position of a button newly put on the panel: one past the highest.
int NextToolPosition(const TCustMenuItems& items, int panel);
// Renumbers the panel 0, 1, 2 ... in position order once its highest
// position has reached the number of its buttons; else leaves it.
void CompactToolPositions(const TCustMenuItems& items, int panel);

// The same operations under the names the item editor uses.
inline void CollectPanelItems(const TCustMenuItems& items, int panel, TMenuItemList& list)
{
    CollectToolButtons(items, panel, list);
}
inline void CollectToolButtonItems(const TCustMenuItems& items, TMenuItemList& list)
{
    CollectAllToolButtons(items, list);
}
inline void SortItemsByPosition(TMenuItemList& list) { SortByToolPosition(list); }
inline int NextPanelPosition(const TCustMenuItems& items, int panel) { return NextToolPosition(items, panel); }
inline void CompactPanelPositions(const TCustMenuItems& items, int panel) { CompactToolPositions(items, panel); }

// The order of the dialog "Панели инструментов": the buttons of both panels
// in one list, moved within their own panel, numbered densely on OK.
class TToolButtonOrder {
public:
    explicit TToolButtonOrder(const TCustMenuItems& items);

    // The buttons of the panel in list order.
    TMenuItemList PanelItems(int panel) const;
    // Moves the button up or down past the nearest one of its panel; false
    // when it cannot move.
    bool MoveUp(const TCustMenuItem* item) { return Move(item, -1); }
    bool MoveDown(const TCustMenuItem* item) { return Move(item, +1); }
    bool Changed() const { return m_changed; }
    // Each panel's buttons get 0, 1, 2 ... in list order.
    void Apply() const;

private:
    bool Move(const TCustMenuItem* item, int step);
    TMenuItemList m_list;
    bool m_changed = false;
};
