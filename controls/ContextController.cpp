/*
 * Keeps a list of checkable lines in step with a select-all flag, and turns table columns into
 * such lines and back. Bind sets the starting flag, Fill copies Source into a working list, clicks
 * change that copy alone, and ApplyColumnChooser writes the answer into the columns. Source itself
 * stays as given, so another Fill starts from it again.
 */
#include "controls/ContextController.h"

#include "configbase/TfInfoBase.h"

#include <algorithm>

void TContextSimpleController::Bind(bool hasSelectAll)
{
    m_hasBox = hasSelectAll;
    m_selectAll = InitialSelectAll;
    m_filled = false;
}

void TContextSimpleController::Fill()
{
    // The flags in Source count only when there is a box and it is off; without a box, or with it
    // on, every line starts checked.
    const bool allChecked = !(m_hasBox && !m_selectAll);
    m_items.clear();
    for (const TItem& line : Source)
        m_items.push_back({line.Text.isEmpty() ? QStringLiteral("(Пусто)") : line.Text,
                           allChecked || line.Checked});
    // all_of is true for an empty list, so with a box an empty Source turns it on.
    const bool every = std::all_of(m_items.begin(), m_items.end(), [](const TItem& i) { return i.Checked; });
    if (m_hasBox) {
        if (every && !m_selectAll)
            m_selectAll = true;
        else if (!every && m_selectAll)
            m_selectAll = false;
    }
    m_filled = true;
}

void TContextSimpleController::ItemClick(int index)
{
    if (index < 0 || index >= int(m_items.size()))
        return;
    m_selected = index;
    TItem& item = m_items[size_t(index)];
    if (!item.Checked) {
        if (SingleChoice)
            for (TItem& other : m_items)
                other.Checked = false;
        item.Checked = true;
    } else {
        item.Checked = false;
        // The box follows without touching the other items: only a click
        // on the box itself sets them all.
        m_selectAll = false;
    }
}

void TContextSimpleController::SelectAllClick(bool checked)
{
    m_selectAll = checked;
    for (TItem& item : m_items)
        item.Checked = checked;
}

bool TContextSimpleController::AnyChecked() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const TItem& i) { return i.Checked; });
}

namespace {

bool HiddenInTableEditing(const TTfColumn& c) { return c.HiddenInEdit; }

}  // namespace

std::vector<TContextSimpleController::TItem> ColumnChooserLines(const TTfColumns& columns)
{
    std::vector<TContextSimpleController::TItem> lines;
    for (int i = 0; i < columns.Count(); ++i) {
        const TTfColumn* c = columns.GetItem(i);
        if (!HiddenInTableEditing(*c))
            lines.push_back({c->Caption, c->LayoutHidden <= 0});
    }
    return lines;
}

void ApplyColumnChooser(TTfColumns& columns, const std::vector<TContextSimpleController::TItem>& lines)
{
    size_t line = 0;
    for (int i = 0; i < columns.Count() && line < lines.size(); ++i) {
        TTfColumn* c = columns.GetItem(i);
        if (HiddenInTableEditing(*c))
            continue;
        const bool shown = lines[line++].Checked;
        c->LayoutHidden = shown ? 0 : 1;
        if (!shown)
            c->GridColumn = nullptr;
    }
}

QPoint KeepPanelOnScreen(QRect panel, const QRect& screen)
{
    // right() is the last pixel inside: on a screen from 0 to 1919 a panel 256 wide at x 1800 ends
    // at 2055 and moves to 1664.
    if (panel.right() > screen.right())
        panel.moveRight(screen.right());
    if (panel.bottom() > screen.bottom())
        panel.moveBottom(screen.bottom());
    return panel.topLeft();
}
