#pragma once
// The comparison of the two versions: the trees and object lists of both
// sides, which nodes stand for the same element, and the marks (new,
// different) that the comparison leaves on them. What makes two nodes the
// same element, and two leaves equal, the kind decides through the hooks.
#include "workbench/ObjectList.h"
#include "workbench/UpgradeTree.h"

#include <QString>
#include <QStringList>

#include <optional>

class TComparison {
public:
    TComparison();
    virtual ~TComparison() = default;
    TComparison(const TComparison&) = delete;
    TComparison& operator=(const TComparison&) = delete;

    TObjectList* NewObjects = nullptr;
    TObjectList* CurObjects = nullptr;
    // The trees themselves, as the window shows them (never swapped).
    TUpgradeTree& NewTree() { return m_newTree; }
    TUpgradeTree& CurTree() { return m_curTree; }
    bool SidesSwapped() const { return m_swapped; }

    // Objects whose full comparison has been made, and objects the byte
    // pre-pass found identical (their full comparison is skipped).
    QStringList FullyCompared;
    QStringList SkipObjects;
    // While one tree follows the other, the node events are not acted on.
    bool Syncing = false;
    bool NodeEventsOn = true;

    // ---- counterparts ----
    TUpgradeNode* FindCorrespondingNode(TUpgradeTree* other, TUpgradeNode* node);
    TUpgradeNode* FindChildCounterpart(TUpgradeTree* other, TUpgradeNode* otherParent, TUpgradeNode* node);

    // ---- comparison and marks ----
    // Compares the children of parent in walked with the children of
    // otherParent in other; with stopAtFirst the walk ends at the first
    // difference below the objects, with structureOnly leaves are not
    // compared by value.
    void CompareNodes(TUpgradeTree* walked, TUpgradeNode* parent, bool showProgress, bool stopAtFirst,
                      bool structureOnly, TUpgradeNode* otherParent, TUpgradeTree* other);
    void MarkNodePath(TUpgradeNode* node, NodeState state);
    void MarkSubtree(TUpgradeTree* tree, TUpgradeNode* parent, bool markNew);
    void RecompareObject(TUpgradeNode* node);
    void ClearNewSubtrees(TUpgradeTree* tree, TUpgradeNode* parent);
    TUpgradeNode* FindNextMarked(TUpgradeNode* node, bool visibleOnly);
    TUpgradeNode* FindPrevMarked(TUpgradeNode* node, bool visibleOnly);

    // Objects of each side and how many are new or different.
    struct TCounts {
        int NewAll = 0, NewNew = 0, Diff = 0, CurAll = 0, CurNew = 0;
    };
    TCounts Counts() const;

protected:
    // The two sides; SwapSides exchanges them (and the object lists), so
    // that a command meant for the installed side can work on the new one.
    TUpgradeTree* tvNew = nullptr;
    TUpgradeTree* tvCur = nullptr;

    // What the kind decides: whether two nodes of one level stand for the
    // same element, whether two leaves are equal, a key that makes the
    // counterpart search an index look-up (none: a scan), whether the
    // childless children of a parent match by occurrence, and whether the
    // top-level objects are compared one by one.
    virtual bool SyncNode(TUpgradeNode* node, TUpgradeNode* other) = 0;
    virtual bool NodeValuesEqual(TUpgradeNode* node, TUpgradeNode* counterpart) = 0;
    virtual std::optional<QString> ElementKey(TUpgradeNode* node) = 0;
    virtual bool MatchedByOccurrence(const TUpgradeNode* parent) = 0;
    virtual bool ObjectLevel() const = 0;

    void SwapSides();

private:
    friend class TLevelMatcher;
    int OccurrenceNumber(TUpgradeNode* node);
    TUpgradeNode* KthSame(TUpgradeTree* other, TUpgradeNode* otherParent, TUpgradeNode* node, int k);

    TUpgradeTree m_newTree;
    TUpgradeTree m_curTree;
    TObjectList m_newObjects;
    TObjectList m_curObjects;
    bool m_swapped = false;
};
