/*
 * Gathers the items without a submenu for the tool panels and reads or rewrites their positions.
 * One recursive walk does the gathering, with a predicate choosing the buttons. The lists hold
 * pointers into the menu, so sorting or moving entries rearranges the list alone until a position
 * is written back. The order class works on such a list and changes the items themselves only in
 * Apply.
 */
#include "admin/ToolPositions.h"

#include "admin/MenuAdmin.h"

#include <algorithm>
#include <utility>

namespace {

template <class Keep>
void Collect(const TCustMenuItems& items, TMenuItemList& list, const Keep& keep)
{
    for (int i = 0; i < items.Count(); ++i) {
        TCustMenuItem* item = items.GetItem(i);
        if (!item)
            continue;
        if (item->SubItems)
            Collect(*item->SubItems, list, keep);
        else if (keep(*item))
            list.push_back(item);
    }
}

}  // namespace

void CollectToolButtons(const TCustMenuItems& items, int panel, TMenuItemList& list)
{
    Collect(items, list, [panel](const TCustMenuItem& item) { return item.ToolPanel == panel; });
}

void CollectAllToolButtons(const TCustMenuItems& items, TMenuItemList& list)
{
    Collect(items, list, [](const TCustMenuItem& item) { return item.ToolPanel >= 0; });
}

void SortByToolPosition(TMenuItemList& list)
{
    const int count = static_cast<int>(list.size());
    for (int i = 0; i + 1 < count; ++i)
        for (int j = count - 1; j > i; --j)
            if (list[size_t(i)]->ToolPosition > list[size_t(j)]->ToolPosition)
                std::swap(list[size_t(i)], list[size_t(j)]);
}

int NextToolPosition(const TCustMenuItems& items, int panel)
{
    TMenuItemList list;
    CollectToolButtons(items, panel, list);
    // Starts at -1 so that a panel without buttons gives 0; positions 0 and 4 give 5.
    int highest = -1;
    for (const TCustMenuItem* item : list)
        highest = std::max(highest, int(item->ToolPosition));
    return highest + 1;
}

void CompactToolPositions(const TCustMenuItems& items, int panel)
{
    TMenuItemList list;
    CollectToolButtons(items, panel, list);
    int highest = 0;
    for (const TCustMenuItem* item : list)
        highest = std::max(highest, int(item->ToolPosition));
    // Repeats and gaps are tolerated while the highest position stays below the count: 0, 2, 5 on
    // three buttons becomes 0, 1, 2, but 0, 1, 1 is left alone.
    if (highest < static_cast<int>(list.size()))
        return;
    SortByToolPosition(list);
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->ToolPosition = int32_t(i);
}

TToolButtonOrder::TToolButtonOrder(const TCustMenuItems& items)
{
    for (int panel : {0, 1})
        CollectToolButtons(items, panel, m_list);
    SortByToolPosition(m_list);
}

TMenuItemList TToolButtonOrder::PanelItems(int panel) const
{
    TMenuItemList result;
    for (TCustMenuItem* item : m_list)
        if (item->ToolPanel == panel)
            result.push_back(item);
    return result;
}

bool TToolButtonOrder::Move(const TCustMenuItem* item, int step)
{
    if (!item)
        return false;
    const auto found = std::find_if(m_list.begin(), m_list.end(),
                                    [item](const TCustMenuItem* e) { return e->Code == item->Code; });
    if (found == m_list.end())
        return false;
    const int i = int(found - m_list.begin());
    const int count = int(m_list.size());
    // Buttons of the other panel are stepped over and stay where they are: in A1 B1 A2, with A and
    // B for the panels, moving A2 up gives A2 B1 A1.
    for (int j = i + step; j >= 0 && j < count; j += step) {
        if (m_list[size_t(j)]->ToolPanel != item->ToolPanel)
            continue;
        std::swap(m_list[size_t(i)], m_list[size_t(j)]);
        m_changed = true;
        return true;
    }
    return false;
}

void TToolButtonOrder::Apply() const
{
    for (int panel : {0, 1}) {
        int32_t next = 0;
        for (TCustMenuItem* item : m_list)
            if (item->ToolPanel == panel)
                item->ToolPosition = next++;
    }
}
