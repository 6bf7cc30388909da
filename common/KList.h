#pragma once
// The system's typed owning list TTList<T> over the untyped TBaseTTList, which
// wraps a pointer list TXList and a flag that says whether the list frees its
// items; and TBaseTVList, a growable array of fixed-size values.
#include "platform/Exception.h"

#include <QString>

#include <type_traits>
#include <vector>

class EListError : public Exception {
public:
    using Exception::Exception;
};

// Pointer list with the platform list's rules (index errors raise
// EListError) and its own growth step: capacity above 64 grows by a
// quarter, 9..64 by 16, up to 8 by 4.
class TXList {
public:
    static constexpr int MaxListSize = 134217727;
    using TCompare = int (*)(void* a, void* b);

    int Count() const { return static_cast<int>(m_items.size()); }
    int Capacity() const { return m_capacity; }
    void SetCapacity(int capacity);
    void SetCount(int count);

    int Add(void* item);
    void Insert(int index, void* item);
    void Delete(int index);
    void* Get(int index) const;
    void Put(int index, void* item);
    void* Last() const;
    int IndexOf(const void* item) const;
    void Move(int from, int to);
    void Exchange(int a, int b);
    void Pack();
    void Sort(TCompare compare);
    void Clear();

private:
    void Grow();
    void CheckIndex(int index) const;

    std::vector<void*> m_items;
    int m_capacity = 0;
};

class TBaseTTList {
public:
    using TCompare = int (*)(void* a, void* b);
    using TKeyCompare = int (*)(const void* key, void* item);

    explicit TBaseTTList(bool ownsItems);
    virtual ~TBaseTTList();
    TBaseTTList(const TBaseTTList&) = delete;
    TBaseTTList& operator=(const TBaseTTList&) = delete;

    virtual void* GetItemAt(int index) const;
    virtual void AddCopy(const void* item) = 0;
    // Frees the item at the index; each typed list supplies it.
    virtual void DeleteItem(int index) = 0;

    bool OwnsItems() const { return m_ownsItems; }
    int Count() const { return m_list.Count(); }
    int Capacity() const { return m_list.Capacity(); }
    void SetCapacity(int capacity) { m_list.SetCapacity(capacity); }
    // Frees (when owning) and drops the entries from the new count on, packs
    // the list; a larger count adds empty entries.
    void SetCount(int count);
    void Delete(int index);
    void FreeRange(int first, int last);
    void Clear();
    // Clear as if the list owned its items, whatever its flag.
    void ClearOwned();
    void Put(int index, void* item, bool freeOld);
    void ReleaseAt(int index, bool freeItem);
    void Move(int from, int to) { m_list.Move(from, to); }
    void Exchange(int a, int b) { m_list.Exchange(a, b); }
    int IndexOf(const void* item) const { return m_list.IndexOf(item); }
    int FindBy(const void* key, TKeyCompare compare) const;
    void Sort(TCompare compare) { m_list.Sort(compare); }
    void Pack() { m_list.Pack(); }
    void Assign(const TBaseTTList& other);

protected:
    int AddRaw(void* item) { return m_list.Add(item); }
    void* RawAt(int index) const { return m_list.Get(index); }
    void* RawLast() const { return m_list.Last(); }

private:
    // Frees one item through DeleteItem; a failure of the system's own
    // kind is shown and the deletion goes on.
    void FreeItemReporting(int index);

    TXList m_list;
    bool m_ownsItems;
};

template <class T>
class TTList : public TBaseTTList {
public:
    explicit TTList(bool ownsItems = true) : TBaseTTList(ownsItems) {}
    ~TTList() override { Clear(); }

    T* Add(T* item)
    {
        AddRaw(item);
        return item;
    }
    T* Items(int index) const { return static_cast<T*>(RawAt(index)); }
    T* operator[](int index) const { return Items(index); }
    T* Last() const { return static_cast<T*>(RawLast()); }
    int IndexOf(const T* item) const { return TBaseTTList::IndexOf(item); }
    // Deletes the entry of the item (freeing it when owning); false when absent.
    bool Remove(T* item)
    {
        const int i = IndexOf(item);
        if (i < 0)
            return false;
        Delete(i);
        return true;
    }

    void* GetItemAt(int index) const override { return RawAt(index); }

    void AddCopy(const void* item) override
    {
        if constexpr (std::is_copy_constructible_v<T>) {
            AddRaw(item ? new T(*static_cast<const T*>(item)) : nullptr);
        } else {
            throw EListError(QStringLiteral("Элементы списка нельзя копировать"));
        }
    }

    void DeleteItem(int index) override
    {
        T* item = static_cast<T*>(RawAt(index));
        if (item)
            delete item;
    }
};

// A growable array of values of one size. Elements are plain bytes moved
// with the block; a derived list destroys one element in DestroyItem and
// calls Clear from its own destructor.
class TBaseTVList {
public:
    explicit TBaseTVList(quint16 elementSize);
    virtual ~TBaseTVList();
    TBaseTVList(const TBaseTVList&) = delete;
    TBaseTVList& operator=(const TBaseTVList&) = delete;

    virtual void DestroyItem(int index) = 0;

    int Count() const { return m_count; }
    int Capacity() const { return m_capacity; }
    quint16 ElementSize() const { return m_elementSize; }
    // Room for one more element (zero bytes); returns it.
    void* AddSlot();
    void CheckIndex(int index) const;
    void* Slot(int index) const;
    void Clear();

private:
    int m_capacity = 0;
    int m_count = 0;
    char* m_data = nullptr;
    quint16 m_elementSize;
};
