/*
 * Keeps both sides of the ownership link in step: the owner's list and the item's back pointer
 * change together in Adopt and Detach. Deleting an item detaches it first, so Clear can delete
 * from the back until the list is empty. Moving within a collection changes the order alone.
 */
#include "reports/XRCollection.h"

TXRCollectionItem::~TXRCollectionItem()
{
    if (m_collection)
        m_collection->Detach(this);
}

int TXRCollectionItem::Index() const
{
    return m_collection ? m_collection->IndexOf(this) : -1;
}

void TXRCollectionItem::SetIndex(int index)
{
    if (m_collection)
        m_collection->Move(Index(), index);
}

TXRCollectionBase::~TXRCollectionBase()
{
    Clear();
}

int TXRCollectionBase::IndexOf(const TXRCollectionItem* item) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

void TXRCollectionBase::Clear()
{
    // An item's destructor may free further items of this collection.
    while (!m_items.empty())
        delete m_items.back();
}

void TXRCollectionBase::Move(int from, int to)
{
    const int count = Count();
    if (from < 0 || from >= count || from == to)
        return;
    // The target is the place after removal, so count - 1 means the end: moving 1 to 3 in A B C D
    // gives A C D B.
    to = std::clamp(to, 0, count - 1);
    TXRCollectionItem* item = m_items[static_cast<size_t>(from)];
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, item);
}

void TXRCollectionBase::Adopt(TXRCollectionItem* item, int index)
{
    item->m_collection = this;
    if (index < 0 || index >= Count())
        m_items.push_back(item);
    else
        m_items.insert(m_items.begin() + index, item);
}

void TXRCollectionBase::TakeItem(TXRCollectionItem* item)
{
    // Leaving the old owner first keeps two collections from deleting the same item.
    if (item->m_collection)
        item->m_collection->Detach(item);
    Adopt(item);
}

void TXRCollectionBase::Detach(TXRCollectionItem* item)
{
    std::erase(m_items, item);
    item->m_collection = nullptr;
}
