#pragma once
// The choice of the objects to compare, without its window: the objects of
// one version with check marks, pre-checked as chosen last time for the
// kind, narrowed to a group, sorted by a column, and finally applied to the
// object list and remembered.
#include "workbench/MasterKinds.h"
#include "workbench/ObjectHandle.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TObjectList;

// One entry of the check list.
class TUChekedItem {
public:
    bool Checked = false;
    TObjectHandle Data;
    QString Alias;
    QString Description;
    // Position of the object in the object list being narrowed.
    int Index = -1;
};

class TObjectChoice {
public:
    explicit TObjectChoice(MasterKind kind);
    ~TObjectChoice();
    TObjectChoice(const TObjectChoice&) = delete;
    TObjectChoice& operator=(const TObjectChoice&) = delete;

    // The kind's naming of an object: alias and object give the description.
    std::function<QString(const QString& alias, const TObjectHandle& object)> NaimComp;

    // Every object of the list, checked as in the kind's last selection.
    void Fill(TObjectList* objects);
    // The groups of the group box: runs of equal alias prefixes, as the list
    // brings them, after an empty entry for all; none where the kind has no groups.
    const QStringList& Groups() const { return m_groups; }
    // Only the objects of a group (all for an empty one), none checked.
    void SetGroup(const QString& group);
    // Sorts by alias (0) or description (1); false when the column cannot sort.
    bool SortBy(int column);
    int SortColumn() const { return m_sortColumn; }

    bool Describes() const;
    int Count() const { return static_cast<int>(m_rows.size()); }
    TUChekedItem* Item(int row) const;
    void SetChecked(int row, bool checked);
    void SetAllChecked(bool checked);
    int CheckedCount() const;
    int FirstChecked() const;
    int LastChecked() const;
    QString CounterText() const;

    // Narrows the object list to the checked objects (by position, so that
    // aliases equal but for letter case cannot be mixed up) and remembers
    // the choice for the kind.
    void Apply();
    void Clear();

private:
    void Add(int index);

    MasterKind m_kind;
    TObjectList* m_objects = nullptr;
    QStringList* m_selection = nullptr;
    QStringList m_groups;
    int m_sortColumn = 0;
    std::vector<std::unique_ptr<TUChekedItem>> m_entries;
    std::vector<TUChekedItem*> m_rows; // in the order shown
};
