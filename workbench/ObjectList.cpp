/*
 * Keeps a list of texts with attached handles and maintains their order while sorting is on. Add,
 * SetText and Sort use one order, collation first and a plain comparison for ties, so the binary
 * search in Add finds its place. Insert places an item by index whatever the sorted flag says, so
 * on a sorted list its caller answers for the order.
 */
#include "workbench/ObjectList.h"

#include "platform/ProgramLocale.h"

#include <algorithm>
#include <utility>
#include <vector>

int CompareObjectText(const QString& a, const QString& b)
{
    const int c = CollateText(a, b, Qt::CaseInsensitive);
    if (c != 0)
        return c;
    return QString::compare(a, b, Qt::CaseInsensitive);
}

void TObjectList::SetText(int i, const QString& text)
{
    // The handle stays with its text, but after the sort index i may name another item.
    m_items.at(static_cast<std::size_t>(i)).Text = text;
    if (m_sorted)
        Sort();
}

int TObjectList::Add(const QString& text, TObjectHandle object)
{
    if (!m_sorted) {
        m_items.push_back({text, object});
        return Count() - 1;
    }
    // The search stops after equal texts, so a duplicate goes last: adding "b" to a, b, c returns
    // 2.
    const auto it = std::upper_bound(m_items.begin(), m_items.end(), text, [](const QString& t, const TItem& item) {
        return CompareObjectText(t, item.Text) < 0;
    });
    const auto pos = it - m_items.begin();
    m_items.insert(it, {text, object});
    return static_cast<int>(pos);
}

void TObjectList::Insert(int index, const QString& text, TObjectHandle object)
{
    index = std::clamp(index, 0, Count());
    m_items.insert(m_items.begin() + index, {text, object});
}

void TObjectList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_items.erase(m_items.begin() + index);
}

// Survivors slide down over the gaps in their old order. With marks 0, 1, 0 on A, B, C, D, C moves
// to 1, D to 2, and the tail from 3 is erased.
void TObjectList::DeleteMarked(const std::vector<char>& marks)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (i < marks.size() && marks[i])
            continue;
        if (kept != i)
            m_items[kept] = std::move(m_items[i]);
        ++kept;
    }
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(kept), m_items.end());
}

int TObjectList::IndexOf(const QString& text) const
{
    for (int i = 0; i < Count(); ++i) {
        if (QString::compare(m_items[static_cast<std::size_t>(i)].Text, text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TObjectList::IndexOfObject(const TObjectHandle& object) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_items[static_cast<std::size_t>(i)].Object == object)
            return i;
    }
    return -1;
}

void TObjectList::SetSorted(bool sorted)
{
    if (sorted && !m_sorted)
        Sort();
    m_sorted = sorted;
}

void TObjectList::Sort()
{
    // The order of CompareObjectText, with each text's collation key made
    // once instead of at every comparison.
    struct TKey {
        QCollatorSortKey Order;
        std::size_t Index;
    };
    // Only keys move during the sort. The items must stay put until it ends, because the tie-break
    // reads their texts by index.
    std::vector<TKey> keys;
    keys.reserve(m_items.size());
    for (std::size_t i = 0; i < m_items.size(); ++i)
        keys.push_back({CollationKey(m_items[i].Text, Qt::CaseInsensitive), i});
    std::stable_sort(keys.begin(), keys.end(), [&](const TKey& a, const TKey& b) {
        const int c = a.Order.compare(b.Order);
        if (c != 0)
            return c < 0;
        return QString::compare(m_items[a.Index].Text, m_items[b.Index].Text, Qt::CaseInsensitive) < 0;
    });
    std::vector<TItem> sorted;
    sorted.reserve(m_items.size());
    for (const TKey& key : keys)
        sorted.push_back(std::move(m_items[key.Index]));
    m_items = std::move(sorted);
}

QStringList TObjectList::Texts() const
{
    QStringList t;
    for (const TItem& i : m_items)
        t << i.Text;
    return t;
}
