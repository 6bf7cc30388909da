#pragma once
// The name tables of the procedure language: chained hash tables keyed by
// text. The bucket count doubles from 32 up to 256 as entries come; a key's
// hash is kept in its cell so growing never rehashes, and removal never
// shrinks a table.
#include "procedures/Refs.h"

#include <QString>

template <class K, class V>
class T_HashTable {
public:
    static constexpr quint16 MaxCount = 65535;

    struct Cell {
        K Key;
        quint16 Hash;
        V Value;
        Cell* Next;
    };

    explicit T_HashTable(const V& defaultValue) : m_default(defaultValue) { m_buckets = new Cell*[32](); }
    virtual ~T_HashTable()
    {
        Clear();
        delete[] m_buckets;
    }
    T_HashTable(const T_HashTable&) = delete;
    T_HashTable& operator=(const T_HashTable&) = delete;

    virtual quint16 HashKey(const K& key) const = 0;
    virtual bool KeysEqual(const K& key, const K& cellKey) const = 0;

    // The link that points at the cell of the key; it points at nothing when
    // the key is absent.
    Cell** Find(const K& key) const
    {
        Cell** link = &m_buckets[HashKey(key) & m_mask];
        while (*link && !KeysEqual(key, (*link)->Key))
            link = &(*link)->Next;
        return link;
    }

    const V& Lookup(const K& key) const
    {
        Cell* cell = *Find(key);
        return cell ? cell->Value : m_default;
    }

    // True for a new entry; false when the key's value was replaced.
    bool Insert(const K& key, const V& value)
    {
        if (Cell* cell = *Find(key)) {
            cell->Value = value;
            return false;
        }
        if (m_count == MaxCount)
            RaiseTooManyEntries();
        if (quint16(m_count >> 1) & quint16(~m_mask))
            Grow();
        const quint16 hash = HashKey(key);
        Cell*& head = m_buckets[hash & m_mask];
        head = new Cell{key, hash, value, head};
        ++m_count;
        return true;
    }

    void Remove(const K& key)
    {
        Cell** link = Find(key);
        if (Cell* cell = *link) {
            *link = cell->Next;
            delete cell;
            --m_count;
        }
    }

    void Clear()
    {
        for (int b = m_mask; b >= 0; --b) {
            while (Cell* cell = m_buckets[b]) {
                m_buckets[b] = cell->Next;
                delete cell;
            }
        }
        m_count = 0;
    }

    quint16 Count() const { return m_count; }
    int BucketCount() const { return m_mask + 1; }
    const V& DefaultValue() const { return m_default; }

private:
    void Grow()
    {
        if (m_mask == 255)
            return;
        const quint16 newMask = quint16(m_mask * 2 + 1);
        Cell** fresh = new Cell*[newMask + 1]();
        for (int b = m_mask; b >= 0; --b) {
            while (Cell* cell = m_buckets[b]) {
                m_buckets[b] = cell->Next;
                Cell*& head = fresh[cell->Hash & newMask];
                cell->Next = head;
                head = cell;
            }
        }
        delete[] m_buckets;
        m_buckets = fresh;
        m_mask = newMask;
    }

    Cell** m_buckets;
    quint16 m_mask = 31;
    quint16 m_count = 0;
    V m_default;
};

// The code page 1251 code of a character; "?" for one outside the code page.
quint8 Cp1251Code(QChar c);

// The hash of a name: its characters in code page 1251, from the last to
// the first, case folded unless the table is case-sensitive.
quint16 NameHash(const QString& key, bool caseSensitive);
bool NamesEqual(const QString& a, const QString& b, bool caseSensitive);

template <class V>
class T_StrHashTable : public T_HashTable<QString, V> {
public:
    T_StrHashTable(bool caseSensitive, const V& defaultValue)
        : T_HashTable<QString, V>(defaultValue), m_caseSensitive(caseSensitive)
    {
    }
    quint16 HashKey(const QString& key) const override { return NameHash(key, m_caseSensitive); }
    bool KeysEqual(const QString& key, const QString& cellKey) const override
    {
        return NamesEqual(key, cellKey, m_caseSensitive);
    }
    bool CaseSensitive() const { return m_caseSensitive; }

private:
    bool m_caseSensitive;
};

// A case-insensitive table of members held through counted references; an
// absent name gives an empty reference.
template <class T>
class T_StrRefHashTable : public T_StrHashTable<T_HRef<T>> {
public:
    T_StrRefHashTable() : T_StrHashTable<T_HRef<T>>(false, T_HRef<T>()) {}
    T* Get(const QString& name) const { return this->Lookup(name).Get(); }
};
