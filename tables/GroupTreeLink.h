#pragma once
// The group tree that the window of a table's form shows. Report texts name
// its selected node and how it selects; the table-form windows lend it.
#include <QString>

#include <vector>

class TXTable;

// One node on the way from the selected node up to the root.
struct TTreeNodeFacts {
    int AbsoluteIndex = 0;  // the node's place among all nodes, in tree order
    QString Code;           // the group code the tree keeps with the node
};

struct TTreeSelection {
    QString Text;                   // the selected node's text
    bool ThroughSubGroups = false;  // the node selects its sub-groups too
    std::vector<TTreeNodeFacts> Path;  // the selected node, then its parents
};

class ITableGroupTree {
public:
    static QString ServiceName() { return QStringLiteral("Дерево групп окна таблицы"); }
    static constexpr bool Optional = true;
    virtual ~ITableGroupTree() = default;
    // The selected node of the first shown group tree on the window of the
    // table's form; false when there is no such tree or nothing is selected.
    virtual bool FindSelection(const TXTable& table, TTreeSelection& selection) const = 0;
};
