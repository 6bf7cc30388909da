#pragma once
// A small growable array and a list on it, for argument lists. Reading past
// the capacity grows the array to the larger of the wanted size and twice the
// old capacity.
#include "procedures/BPError.h"

#include <memory>
#include <utility>

template <class T>
class T_Array {
public:
    static constexpr int MaxCapacity = 32767;

    explicit T_Array(int capacity) : m_capacity(qBound(0, capacity, MaxCapacity))
    {
        m_items = std::make_unique<T[]>(size_t(m_capacity));
    }
    T_Array(const T_Array&) = delete;
    T_Array& operator=(const T_Array&) = delete;
    virtual ~T_Array() = default;

    int Capacity() const { return m_capacity; }

    // The element at the index, growing the array first when it lies beyond.
    T& At(int index)
    {
        if (index < 0)
            throw ListIndexError(-1);
        if (index >= m_capacity)
            Grow(index + 1);
        return m_items[size_t(index)];
    }

private:
    void Grow(int size)
    {
        if (size > MaxCapacity)
            RaiseArrayTooLarge();
        const int capacity = std::min(std::max(size, m_capacity * 2), MaxCapacity);
        auto fresh = std::make_unique<T[]>(size_t(capacity));
        for (int i = 0; i < m_capacity; ++i)
            fresh[size_t(i)] = std::move(m_items[size_t(i)]);
        m_items = std::move(fresh);
        m_capacity = capacity;
    }

    std::unique_ptr<T[]> m_items;
    int m_capacity;
};

template <class T>
class T_List : public T_Array<T> {
public:
    explicit T_List(int capacity) : T_Array<T>(capacity) {}

    int Count() const { return m_count; }
    T& Append()
    {
        T& item = this->At(m_count);
        ++m_count;
        return item;
    }

protected:
    void SetCount(int count) { m_count = count; }

private:
    int m_count = 0;
};
