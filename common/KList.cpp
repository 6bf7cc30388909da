/*
 * Provides the untyped bases of the list classes. TXList keeps bare pointers and never frees what
 * they point to. TBaseTTList wraps one and adds ownership: items are freed through DeleteItem,
 * with failures reported in a message box, and copied through AddCopy. TBaseTVList instead keeps
 * elements of a fixed size side by side in one block of memory, which it grows itself.
 */
#include "common/KList.h"

#include "common/MessageBox.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

[[noreturn]] void ListError(const char* what, int value)
{
    throw EListError(QStringLiteral("%1 (%2)").arg(QLatin1String(what)).arg(value));
}

} // namespace

// --- TXList

void TXList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        ListError("List index out of bounds", index);
}

void TXList::SetCapacity(int capacity)
{
    // Capacity may not fall below the number of entries. It is tracked separately from the
    // vector's own, which reserve() does not shrink.
    if (capacity < Count() || capacity > MaxListSize)
        ListError("List capacity out of bounds", capacity);
    m_items.reserve(static_cast<size_t>(capacity));
    m_capacity = capacity;
}

void TXList::SetCount(int count)
{
    if (count < 0 || count > MaxListSize)
        ListError("List count out of bounds", count);
    if (count > m_capacity)
        SetCapacity(count);
    // New entries are null; entries cut off are dropped without being freed.
    m_items.resize(static_cast<size_t>(count), nullptr);
}

void TXList::Grow()
{
    // Small lists grow in small steps and large ones by a quarter: 0, 4, 8, 12, 28, 44, 60, 76,
    // 95.
    int delta = 4;
    if (m_capacity > 64)
        delta = m_capacity / 4;
    else if (m_capacity > 8)
        delta = 16;
    SetCapacity(std::min(m_capacity + delta, MaxListSize));
}

int TXList::Add(void* item)
{
    if (Count() == m_capacity)
        Grow();
    m_items.push_back(item);
    return Count() - 1;
}

void TXList::Insert(int index, void* item)
{
    // An index equal to Count() is allowed and appends.
    if (index < 0 || index > Count())
        ListError("List index out of bounds", index);
    if (Count() == m_capacity)
        Grow();
    m_items.insert(m_items.begin() + index, item);
}

void TXList::Delete(int index)
{
    CheckIndex(index);
    m_items.erase(m_items.begin() + index);
}

void* TXList::Get(int index) const
{
    CheckIndex(index);
    return m_items[static_cast<size_t>(index)];
}

void TXList::Put(int index, void* item)
{
    CheckIndex(index);
    m_items[static_cast<size_t>(index)] = item;
}

void* TXList::Last() const
{
    // On an empty list this asks for index -1 and so raises EListError.
    return Get(Count() - 1);
}

int TXList::IndexOf(const void* item) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

void TXList::Move(int from, int to)
{
    if (from == to)
        return;
    // Both indexes are checked before anything is removed, so a bad one leaves the list intact.
    // The target is the position in the finished list: moving 0 to 2 in A B C D gives B C A D.
    CheckIndex(to);
    void* item = Get(from);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, item);
}

void TXList::Exchange(int a, int b)
{
    CheckIndex(a);
    CheckIndex(b);
    std::swap(m_items[static_cast<size_t>(a)], m_items[static_cast<size_t>(b)]);
}

void TXList::Pack()
{
    // The remaining entries keep their order, but those after a null move down, so indexes held by
    // callers may no longer fit.
    m_items.erase(std::remove(m_items.begin(), m_items.end(), nullptr), m_items.end());
}

void TXList::Sort(TCompare compare)
{
    // A merge sort stays inside the list even for a comparison that
    // contradicts itself.
    std::stable_sort(m_items.begin(), m_items.end(), [compare](void* a, void* b) { return compare(a, b) < 0; });
}

void TXList::Clear()
{
    m_items.clear();
    m_items.shrink_to_fit();
    // The capacity must fall with the storage, so that the next Add grows from zero again.
    m_capacity = 0;
}

// --- TBaseTTList

TBaseTTList::TBaseTTList(bool ownsItems) : m_ownsItems(ownsItems) {}

TBaseTTList::~TBaseTTList() = default;

void* TBaseTTList::GetItemAt(int index) const
{
    return m_list.Get(index);
}

void TBaseTTList::FreeItemReporting(int index)
{
    // An Exception from an item's destructor ends here, so the caller can go on to clear the slot
    // and free the remaining items. EAbort is caught first to keep it away from the message.
    try {
        DeleteItem(index);
    } catch (const EAbort&) {
        // A silent abort of an item's destructor reports nothing either.
    } catch (const Exception&) {
        ShowOwnedMessageBox(nullptr, QStringLiteral("Ошибка удаления элемента списка"),
                            QCoreApplication::applicationName(), MB_ICONEXCLAMATION);
    }
}

// Shrinking also packs out nulls that were there before. With five entries, the first of them
// null, SetCount(4) frees the last, packs down to three and then adds one null to reach four.
void TBaseTTList::SetCount(int count)
{
    if (count < 0)
        ListError("List count out of bounds", count);
    if (count < Count())
        FreeRange(count, Count() - 1);
    // Packing may have left fewer entries than asked; the rest are empty.
    if (count > Count())
        m_list.SetCount(count);
}

void TBaseTTList::Delete(int index)
{
    m_list.Get(index); // index check before anything is freed
    if (m_ownsItems)
        FreeItemReporting(index);
    m_list.Delete(index);
}

void TBaseTTList::FreeRange(int first, int last)
{
    if (first > last)
        return;
    // Both ends are checked before the first item is freed, so a bad range changes nothing.
    m_list.Get(first);
    m_list.Get(last);
    for (int i = last; i >= first; --i) {
        if (m_ownsItems)
            FreeItemReporting(i);
        // The slot is emptied right after its item is freed, so the list does not keep a dangling
        // pointer while later destructors run. Packing waits until the loop is over because it
        // would shift the indexes.
        m_list.Put(i, nullptr);
    }
    m_list.Pack();
}

void TBaseTTList::Clear()
{
    if (Count() > 0)
        FreeRange(0, Count() - 1);
    else
        m_list.Pack();
}

void TBaseTTList::ClearOwned()
{
    const bool was = m_ownsItems;
    // Ownership is switched on only for this call and restored on an exception too; otherwise the
    // list would later free items that belong to others.
    m_ownsItems = true;
    try {
        Clear();
    } catch (...) {
        m_ownsItems = was;
        throw;
    }
    m_ownsItems = was;
}

void TBaseTTList::Put(int index, void* item, bool freeOld)
{
    m_list.Get(index);
    // Here freeOld decides, not m_ownsItems. The held item is freed before the new one is stored,
    // so the same pointer must not be passed in again with freeOld set.
    if (freeOld)
        FreeItemReporting(index);
    m_list.Put(index, item);
}

void TBaseTTList::ReleaseAt(int index, bool freeItem)
{
    m_list.Get(index);
    if (freeItem)
        FreeItemReporting(index);
    // The slot stays as a null, so Count() and the other indexes do not change. Without freeItem
    // the item is left to the caller.
    m_list.Put(index, nullptr);
}

// Searches from the front and returns the first match. Null entries are passed to compare as well,
// so it must accept them.
int TBaseTTList::FindBy(const void* key, TKeyCompare compare) const
{
    for (int i = 0; i < Count(); ++i)
        if (compare(key, m_list.Get(i)) == 0)
            return i;
    return -1;
}

void TBaseTTList::Assign(const TBaseTTList& other)
{
    if (&other == this)
        return; // clearing first would lose the very items to copy
    Clear();
    for (int i = 0; i < other.Count(); ++i)
        AddCopy(other.GetItemAt(i));
}

// --- TBaseTVList

TBaseTVList::TBaseTVList(quint16 elementSize) : m_elementSize(elementSize) {}

TBaseTVList::~TBaseTVList()
{
    // Elements are destroyed by the derived list's Clear; the block itself
    // must not outlive the list even when a derived list forgot to clear.
    std::free(m_data);
}

void* TBaseTVList::AddSlot()
{
    if (m_count == m_capacity) {
        // Capacity runs 0, 4, 8, 16, 32, 48. Growing may move the block, so slot pointers obtained
        // earlier must not be used after another AddSlot.
        const int delta = m_capacity < 5 ? 4 : (m_capacity <= 8 ? 8 : 16);
        const size_t bytes = static_cast<size_t>(m_capacity + delta) * m_elementSize;
        // A size of zero is raised to one byte, because realloc may then return null without
        // having failed. The old pointer is replaced only after success, so the list stays usable
        // when memory runs out.
        char* grown = static_cast<char*>(std::realloc(m_data, bytes ? bytes : 1));
        if (!grown)
            throw std::bad_alloc();
        m_data = grown;
        m_capacity += delta;
    }
    char* slot = m_data + static_cast<size_t>(m_count) * m_elementSize;
    // The caller receives zeroed bytes, not a constructed element.
    std::memset(slot, 0, m_elementSize);
    ++m_count;
    return slot;
}

void TBaseTVList::CheckIndex(int index) const
{
    if (index < 0 || index >= m_count)
        throw EListError(QStringLiteral("TBaseTVList: Выход за границы массива"));
}

void* TBaseTVList::Slot(int index) const
{
    CheckIndex(index);
    return m_data + static_cast<size_t>(index) * m_elementSize;
}

void TBaseTVList::Clear()
{
    // Elements are destroyed while the block still exists. Resetting the pointer and both counters
    // afterwards lets the list be filled again and keeps the destructor from freeing the block
    // twice.
    for (int i = 0; i < m_count; ++i)
        DestroyItem(i);
    std::free(m_data);
    m_data = nullptr;
    m_capacity = 0;
    m_count = 0;
}
