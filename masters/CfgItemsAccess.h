#pragma once
// Moving items of the description collections without destroying them: a
// moved or removed field keeps its address, so the tree nodes and the undo
// steps that point at it stay valid.
#include "configbase/CfgRecordIO.h"

#include <algorithm>
#include <memory>
#include <vector>

template <class T>
struct TCfgItemsAccess : TCfgItems<T> {
    static std::vector<std::unique_ptr<T>>& Items(TCfgItems<T>& c) { return c.*(&TCfgItemsAccess::m_items); }
};

template <class T>
void MoveCfgItem(TCfgItems<T>& items, int from, int to)
{
    auto& v = TCfgItemsAccess<T>::Items(items);
    const int n = static_cast<int>(v.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    if (from < to)
        std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + to + 1);
    else
        std::rotate(v.begin() + to, v.begin() + from, v.begin() + from + 1);
}

// Takes the item out of the collection; null for a bad position.
template <class T>
std::unique_ptr<T> TakeCfgItem(TCfgItems<T>& items, int index)
{
    auto& v = TCfgItemsAccess<T>::Items(items);
    if (index < 0 || index >= static_cast<int>(v.size()))
        return nullptr;
    std::unique_ptr<T> item = std::move(v[static_cast<std::size_t>(index)]);
    v.erase(v.begin() + index);
    return item;
}

template <class T>
void PutCfgItem(TCfgItems<T>& items, int index, std::unique_ptr<T> item)
{
    auto& v = TCfgItemsAccess<T>::Items(items);
    index = std::clamp(index, 0, static_cast<int>(v.size()));
    v.insert(v.begin() + index, std::move(item));
}

// Takes every item out, leaving the collection empty.
template <class T>
std::vector<std::unique_ptr<T>> TakeCfgItems(TCfgItems<T>& items)
{
    std::vector<std::unique_ptr<T>> taken;
    taken.swap(TCfgItemsAccess<T>::Items(items));
    return taken;
}

template <class T>
void PutCfgItems(TCfgItems<T>& items, std::vector<std::unique_ptr<T>> taken)
{
    TCfgItemsAccess<T>::Items(items).swap(taken);
}
