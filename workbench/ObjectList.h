#pragma once
// A list of texts, each with the kind's object attached (not owned): the
// object lists of the two versions and the chooser's list. When sorted it
// keeps the texts in the order of CompareObjectText.
#include "workbench/ObjectHandle.h"

#include <QString>
#include <QStringList>

#include <vector>

// Order of the sorted lists: the program's order of names (CollateText),
// without regard to letter case.
int CompareObjectText(const QString& a, const QString& b);

class TObjectList {
public:
    struct TItem {
        QString Text;
        TObjectHandle Object;
    };

    int Count() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    const QString& Text(int i) const { return m_items.at(static_cast<std::size_t>(i)).Text; }
    const TObjectHandle& Object(int i) const { return m_items.at(static_cast<std::size_t>(i)).Object; }
    void SetText(int i, const QString& text);
    void SetObject(int i, TObjectHandle object) { m_items.at(static_cast<std::size_t>(i)).Object = object; }

    // Appends, or inserts at the sorted place when the list is sorted.
    int Add(const QString& text, TObjectHandle object = {});
    void Insert(int index, const QString& text, TObjectHandle object = {});
    void Delete(int index);
    // Deletes every item whose mark is set, in one pass (marks by index;
    // items past the marks stay).
    void DeleteMarked(const std::vector<char>& marks);
    void Clear() { m_items.clear(); }
    // First index of the text (without regard to letter case), or -1.
    int IndexOf(const QString& text) const;
    int IndexOfObject(const TObjectHandle& object) const;
    bool Contains(const QString& text) const { return IndexOf(text) >= 0; }

    bool Sorted() const { return m_sorted; }
    // Switching sorting on sorts the list at once (stable for equal texts).
    void SetSorted(bool sorted);
    void Sort();

    QStringList Texts() const;
    const std::vector<TItem>& Items() const { return m_items; }

private:
    std::vector<TItem> m_items;
    bool m_sorted = false;
};
