#pragma once
// What every master does alike with its list of objects: one top node per
// object, the tree's painting held back until the last (and released when
// a node cannot be built), and the order of two objects for the lists'
// merge.
#include "workbench/ObjectList.h"
#include "workbench/UpgradeTree.h"

// Calls addNode with the index of every object of the list.
template <class AddNode>
void AddObjectNodes(TUpgradeTree& tree, TObjectList& objects, AddNode addNode)
{
    tree.BeginUpdate();
    try {
        for (int i = 0; i < objects.Count(); ++i)
            addNode(i);
    } catch (...) {
        tree.EndUpdate();
        throw;
    }
    tree.EndUpdate();
}

// The answer of SyncObj from a comparison of the two names: 0 the new
// object comes first, 1 both are one object, 2 the installed one comes first.
inline int ObjectOrder(int comparison)
{
    return comparison < 0 ? 0 : (comparison == 0 ? 1 : 2);
}
