/*
 * Keeps a check list over an object list and finally cuts that object list down to the checked
 * entries. m_entries owns the entries, while m_rows points to the same entries in display order,
 * so sorting touches only m_rows. Fill ties the choice to a list and to the kind's remembered
 * selection, SetGroup rebuilds the entries for one group, and Apply writes both back. Entries
 * refer to objects by position, so the object list must stay alive and unchanged between Fill and
 * Apply.
 */
#include "workbench/ObjectChoice.h"

#include "workbench/CfgUpgrade.h"
#include "workbench/ObjectList.h"

#include <algorithm>

namespace {

// The part before the first dot: "a.b.c" gives "a", and an alias without a dot gives an empty
// group.
QString GroupOf(const QString& alias)
{
    const qsizetype dot = alias.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : alias.left(dot);
}

}  // namespace

TObjectChoice::TObjectChoice(MasterKind kind) : m_kind(kind) {}

TObjectChoice::~TObjectChoice() = default;

bool TObjectChoice::Describes() const
{
    return KindTraits(m_kind).ChooserDescribes;
}

// Needs m_objects set and a valid index, which both calling loops ensure. NaimComp has to be
// assigned before Fill, or the descriptions stay empty.
void TObjectChoice::Add(int index)
{
    auto entry = std::make_unique<TUChekedItem>();
    entry->Alias = m_objects->Text(index);
    entry->Data = m_objects->Object(index);
    entry->Index = index;
    if (Describes() && NaimComp)
        entry->Description = NaimComp(entry->Alias, entry->Data);
    // The raw pointer is taken before the move; it stays good because the entry itself does not
    // move when the vectors grow.
    m_rows.push_back(entry.get());
    m_entries.push_back(std::move(entry));
}

void TObjectChoice::Fill(TObjectList* objects)
{
    Clear();
    m_objects = objects;
    // Kinds beyond the array have no remembered selection: nothing is pre-checked for them and
    // Apply stores nothing.
    m_selection = UpgradeSettings() && m_kind < DatMasterKindCount ? &UpgradeSettings()->SelObjLists[m_kind] : nullptr;
    const bool groups = KindTraits(m_kind).ChooserGroups;
    if (groups)
        m_groups.append(QString());
    QString lastGroup;
    bool anyGroup = false;
    for (int i = 0; objects && i < objects->Count(); ++i) {
        Add(i);
        TUChekedItem* entry = m_rows.back();
        // The separator belongs to the prefix, so a remembered "Ord;;;" does not match the alias
        // "Orders".
        const QString head = entry->Alias + QStringLiteral(";;;");
        if (m_selection) {
            for (const QString& line : *m_selection) {
                if (line.startsWith(head)) {
                    // Where the kind describes its objects the description must match too, so an
                    // object whose description has changed comes up unchecked.
                    entry->Checked = !Describes() || line.mid(head.size()) == entry->Description;
                    break;
                }
            }
        }
        if (groups) {
            const QString g = GroupOf(entry->Alias);
            if (!anyGroup || g != lastGroup) {
                // An ungrouped run at the start adds nothing, as the empty entry for all is
                // already there.
                if (!g.isEmpty() || anyGroup)
                    m_groups.append(g);
                lastGroup = g;
                anyGroup = true;
            }
        }
    }
    m_sortColumn = 0;
    // Sorting comes after the group runs are collected, since those follow the order of the object
    // list. Being stable, it leaves equal aliases in list order.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const TUChekedItem* a, const TUChekedItem* b) {
        return CompareObjectText(a->Alias, b->Alias) < 0;
    });
}

// The entries are made anew, so earlier check marks are lost. Objects outside the group get no
// entry, and Apply removes them from the object list.
void TObjectChoice::SetGroup(const QString& group)
{
    m_rows.clear();
    m_entries.clear();
    for (int i = 0; m_objects && i < m_objects->Count(); ++i) {
        if (group.isEmpty() || GroupOf(m_objects->Text(i)) == group)
            Add(i);
    }
    const int column = m_sortColumn;
    m_sortColumn = -1;
    SortBy(column);
}

bool TObjectChoice::SortBy(int column)
{
    if (column < 0 || column > 1 || (column == 1 && !Describes()))
        return false;
    std::stable_sort(m_rows.begin(), m_rows.end(), [column](const TUChekedItem* a, const TUChekedItem* b) {
        return CompareObjectText(column == 0 ? a->Alias : a->Description,
                                 column == 0 ? b->Alias : b->Description) < 0;
    });
    m_sortColumn = column;
    return true;
}

TUChekedItem* TObjectChoice::Item(int row) const
{
    return row >= 0 && row < Count() ? m_rows[static_cast<std::size_t>(row)] : nullptr;
}

void TObjectChoice::SetChecked(int row, bool checked)
{
    if (TUChekedItem* e = Item(row))
        e->Checked = checked;
}

void TObjectChoice::SetAllChecked(bool checked)
{
    for (TUChekedItem* e : m_rows)
        e->Checked = checked;
}

int TObjectChoice::CheckedCount() const
{
    return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(), [](const auto* e) { return e->Checked; }));
}

int TObjectChoice::FirstChecked() const
{
    for (int r = 0; r < Count(); ++r)
        if (Item(r)->Checked)
            return r;
    return -1;
}

int TObjectChoice::LastChecked() const
{
    for (int r = Count() - 1; r >= 0; --r)
        if (Item(r)->Checked)
            return r;
    return -1;
}

QString TObjectChoice::CounterText() const
{
    return QStringLiteral("Выбрано %1 из %2").arg(CheckedCount()).arg(Count());
}

// An object is kept only if a checked entry points at its position. The positions are outdated
// afterwards, so another Apply needs a new Fill first.
void TObjectChoice::Apply()
{
    if (!m_objects)
        return;
    const auto count = static_cast<std::size_t>(m_objects->Count());
    std::vector<char> keep(count, 0);
    std::vector<const TUChekedItem*> byIndex(count, nullptr);
    for (const auto& e : m_entries) {
        if (e->Index >= 0 && static_cast<std::size_t>(e->Index) < count) {
            keep[static_cast<std::size_t>(e->Index)] = e->Checked ? 1 : 0;
            byIndex[static_cast<std::size_t>(e->Index)] = e.get();
        }
    }
    // Going from the end keeps the lower positions valid. byIndex shrinks in step: with 0 and 2 of
    // four objects kept, its slot 1 then holds the entry made for object 2.
    for (int i = m_objects->Count() - 1; i >= 0; --i) {
        if (!keep[static_cast<std::size_t>(i)]) {
            m_objects->Delete(i);
            byIndex.erase(byIndex.begin() + i);
        }
    }
    if (KindTraits(m_kind).PairsByAction) {
        // Items are copied together with their entries before the list is cleared, so each
        // description stays with its object through the sort.
        std::vector<std::pair<TObjectList::TItem, const TUChekedItem*>> rows;
        for (int i = 0; i < m_objects->Count(); ++i)
            rows.push_back({m_objects->Items()[static_cast<std::size_t>(i)], byIndex[static_cast<std::size_t>(i)]});
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return CompareObjectText(a.first.Text, b.first.Text) < 0; });
        m_objects->Clear();
        byIndex.clear();
        for (const auto& r : rows) {
            m_objects->Insert(m_objects->Count(), r.first.Text, r.first.Object);
            byIndex.push_back(r.second);
        }
        m_objects->SetSorted(false);
    }
    if (m_selection) {
        m_selection->clear();
        for (int i = 0; i < m_objects->Count(); ++i) {
            // The line has the form Fill looks for: alias, separator, then the description if the
            // kind has one.
            QString line = m_objects->Text(i) + QStringLiteral(";;;");
            if (Describes() && byIndex[static_cast<std::size_t>(i)])
                line += byIndex[static_cast<std::size_t>(i)]->Description;
            m_selection->append(line);
        }
    }
}

// m_objects stays set, so Apply must come before Clear; with no entries left it would delete every
// object from the list.
void TObjectChoice::Clear()
{
    m_rows.clear();
    m_entries.clear();
    m_groups.clear();
}
