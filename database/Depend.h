#pragma once
// A small dependency graph of named items: a cycle check by depth-first
// search, then an order by weight, where an item weighs the number of items
// it depends on plus their weights, so that the most dependent come last.
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TDepend {
public:
    class TBaseDependItem {
    public:
        virtual ~TBaseDependItem() = default;
        // Whether the item refers to the name; a blank name asks whether it
        // refers to anything at all.
        virtual bool DependsOn(const QString& name) const = 0;
        virtual QString GetName() const = 0;

        bool Visited = false;
        std::vector<int> DependIndexes;  // items this one depends on
        int Weight = -1;                 // negative: not computed
        TDepend* Owner = nullptr;
        int OrigIndex = 0;
    };
    using TListDepend = std::vector<TBaseDependItem*>;

    TDepend() = default;
    TDepend(const TDepend&) = delete;
    TDepend& operator=(const TDepend&) = delete;

    void Add(std::unique_ptr<TBaseDependItem> item) { m_items.push_back(std::move(item)); }
    int Count() const { return int(m_items.size()); }
    TBaseDependItem* Items(int index) const { return m_items[size_t(index)].get(); }

    // True when the graph has no cycle; else CycleStart and CycleEnd mark it.
    bool CheckCycles();
    // False on a cycle, with Ordered left empty.
    bool Order();

    TListDepend Ordered;
    std::vector<int> Path;
    int CycleStart = -1;
    int CycleEnd = -1;

private:
    bool Search(int k);
    int WeightOf(TBaseDependItem* item);

    std::vector<std::unique_ptr<TBaseDependItem>> m_items;
};

class TDependNamedItem : public TDepend::TBaseDependItem {
public:
    explicit TDependNamedItem(const QString& name) : Name(name) {}
    QString GetName() const override { return Name; }
    QString Name;
};

class TDependItem : public TDependNamedItem {
public:
    using TDependNamedItem::TDependNamedItem;
    bool DependsOn(const QString& name) const override
    {
        return name.trimmed().isEmpty() ? !Refs.isEmpty() : Refs.contains(name);
    }
    QStringList Refs;
};
