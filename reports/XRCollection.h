#pragma once
// The ordered collections of the report model: a collection owns its items,
// an item knows its collection, and deleting an item takes it out of it.
#include <algorithm>
#include <vector>

class TXRCollectionBase;

class TXRCollectionItem {
public:
    TXRCollectionItem() = default;
    virtual ~TXRCollectionItem();
    TXRCollectionItem(const TXRCollectionItem&) = delete;
    TXRCollectionItem& operator=(const TXRCollectionItem&) = delete;

    TXRCollectionBase* Collection() const { return m_collection; }
    // The place in the collection; -1 outside one.
    int Index() const;
    // Moves the item to another place of its collection.
    void SetIndex(int index);

private:
    friend class TXRCollectionBase;
    TXRCollectionBase* m_collection = nullptr;
};

class TXRCollectionBase {
public:
    TXRCollectionBase() = default;
    virtual ~TXRCollectionBase();
    TXRCollectionBase(const TXRCollectionBase&) = delete;
    TXRCollectionBase& operator=(const TXRCollectionBase&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    int IndexOf(const TXRCollectionItem* item) const;
    // Frees every item.
    void Clear();
    void Move(int from, int to);

protected:
    TXRCollectionItem* At(int index) const
    {
        return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)] : nullptr;
    }
    // Takes the item in at the end (index -1) or before the given place.
    void Adopt(TXRCollectionItem* item, int index = -1);
    // Takes the item out of its collection and appends it here.
    void TakeItem(TXRCollectionItem* item);
    // Orders the items by a comparison of the derived collection.
    template <class Less>
    void SortItems(Less less)
    {
        std::stable_sort(m_items.begin(), m_items.end(), less);
    }

private:
    friend class TXRCollectionItem;
    void Detach(TXRCollectionItem* item);
    std::vector<TXRCollectionItem*> m_items;
};

// Typed access for a collection of one item class.
template <class T>
class TXRCollection : public TXRCollectionBase {
public:
    T* GetItem(int index) const { return static_cast<T*>(At(index)); }
    T* First() const { return GetItem(0); }
    T* Last() const { return GetItem(Count() - 1); }
    // Moves an item of another collection of this kind to the end of this one.
    void MoveIn(T* item) { TakeItem(item); }
    // The item at the index takes the source's settings.
    void SetItem(int index, const T& source)
    {
        if (T* item = GetItem(index))
            item->Assign(source);
    }

protected:
    T* Append(T* item, int index = -1)
    {
        Adopt(item, index);
        return item;
    }
};
