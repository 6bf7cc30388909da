#pragma once
// The light tree behind each side of the workbench: nodes with a text, a
// state picture and a data word owned by the master kind. Everything the
// comparison and the node commands do to a tree is a method here, so they
// run without any window; a view follows through the observer.
#include "workbench/ObjectHandle.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// State picture of a node.
enum NodeState : int8_t {
    nsNone = -1,
    nsNew = 1,
    nsDiff = 2,
};

class TUpgradeTree;

class TUpgradeNode {
public:
    const QString& Text() const { return m_text; }
    NodeState State() const { return m_state; }
    // The kind's object for object and item nodes, the flag word for
    // property leaves; never owned by the node.
    const TObjectHandle& Data() const { return m_data; }
    // The object the node stands for, null when it stands for none of type T.
    template <class T>
    T* DataAs() const
    {
        return m_data.template As<T>();
    }
    std::uintptr_t DataWord() const { return m_data.Bits(); }

    TUpgradeNode* Parent() const { return m_parent; }
    TUpgradeTree* Tree() const { return m_tree; }
    int Level() const { return m_level; }
    // Position among the siblings (roots count as siblings).
    int Index() const { return m_index; }
    bool Expanded() const { return m_expanded; }
    // A node whose children are still to be built has children; asking for
    // them builds them (see TUpgradeTree::SetChildBuilder).
    bool HasChildren() const { return m_pending || !m_children.empty(); }
    bool ChildrenPending() const { return m_pending; }
    int Count() const { return static_cast<int>(Children().size()); }
    TUpgradeNode* Child(int i) const;
    TUpgradeNode* FirstChild() const { return Children().empty() ? nullptr : m_children.front(); }
    TUpgradeNode* LastChild() const { return Children().empty() ? nullptr : m_children.back(); }
    TUpgradeNode* NextSibling() const;
    TUpgradeNode* PrevSibling() const;
    bool IsFirstSibling() const { return m_index == 0; }

    // Pre-order walks over the whole tree.
    TUpgradeNode* Next() const;
    TUpgradeNode* Prev() const;
    // Pre-order over the nodes built so far: children still to be built
    // stay so.
    TUpgradeNode* NextBuilt() const;
    // The same over the nodes a view shows (children of expanded nodes only).
    TUpgradeNode* NextVisible() const;
    TUpgradeNode* PrevVisible() const;
    // Whether every ancestor is expanded.
    bool IsVisible() const;
    bool HasAsParent(const TUpgradeNode* ancestor) const;

    // Changes go through the tree so that a view hears of them.
    void SetText(const QString& text);
    void SetState(NodeState state);
    void SetData(TObjectHandle data);
    void SetDataWord(std::uintptr_t word) { SetData(TObjectHandle::Word(word)); }

private:
    friend class TUpgradeTree;
    // Inline: a comparison asks for children millions of times.
    const std::vector<TUpgradeNode*>& Children() const
    {
        if (m_pending)
            BuildChildren();
        return m_children;
    }
    void BuildChildren() const;
    TUpgradeNode* NextAfterSubtree() const;
    // Packed: a full catalogue's trees hold hundreds of thousands of nodes.
    QString m_text;
    TObjectHandle m_data;
    TUpgradeNode* m_parent = nullptr;
    TUpgradeTree* m_tree = nullptr;
    int m_index = 0;
    int16_t m_level = 0;
    NodeState m_state = nsNone;
    bool m_expanded : 1 = false;
    bool m_pending : 1 = false;
    // Owned by the tree, which keeps its nodes in blocks of its own.
    std::vector<TUpgradeNode*> m_children;
};

// What a view needs to hear to stay in step with a tree.
class TUpgradeTreeObserver {
public:
    virtual ~TUpgradeTreeObserver() = default;
    virtual void BeginInsert(TUpgradeNode* parent, int first, int last) = 0;
    virtual void EndInsert() = 0;
    virtual void BeginRemove(TUpgradeNode* parent, int first, int last) = 0;
    virtual void EndRemove() = 0;
    virtual void BeginReset() = 0;
    virtual void EndReset() = 0;
    virtual void NodeChanged(TUpgradeNode* node) = 0;
    virtual void ExpandedChanged(TUpgradeNode* node) = 0;
    virtual void SelectionChanged(TUpgradeNode* node) = 0;
};

class TUpgradeTree {
public:
    TUpgradeTree() = default;
    ~TUpgradeTree();
    TUpgradeTree(const TUpgradeTree&) = delete;
    TUpgradeTree& operator=(const TUpgradeTree&) = delete;

    // Children of parent; a null parent means the roots.
    int ChildCount(const TUpgradeNode* parent) const;
    TUpgradeNode* ChildAt(const TUpgradeNode* parent, int i) const;
    int RootCount() const { return static_cast<int>(m_roots.size()); }
    TUpgradeNode* Root(int i) const { return ChildAt(nullptr, i); }
    TUpgradeNode* First() const { return m_roots.empty() ? nullptr : m_roots.front(); }
    TUpgradeNode* Last() const;
    bool IsEmpty() const { return m_roots.empty(); }
    // Nodes in the whole tree.
    int Count() const { return m_count; }

    // Appends a child to parent (null: a root).
    TUpgradeNode* AddChild(TUpgradeNode* parent, const QString& text, TObjectHandle data = {});
    TUpgradeNode* AddChildFirst(TUpgradeNode* parent, const QString& text, TObjectHandle data = {});
    // Creates a child of parent at position (clamped to 0..count).
    TUpgradeNode* InsertChild(TUpgradeNode* parent, int position, const QString& text, TObjectHandle data = {});
    // A sibling right before or after node.
    TUpgradeNode* InsertBefore(TUpgradeNode* node, const QString& text, TObjectHandle data = {});
    TUpgradeNode* InsertAfter(TUpgradeNode* node, const QString& text, TObjectHandle data = {});
    // Room for count children of parent, for a caller that knows how many
    // it adds.
    void ReserveChildren(TUpgradeNode* parent, int count);
    // Children built only when first asked for: a full catalogue holds
    // thousands of objects nobody opens. The builder adds the children of a
    // node marked with DeferChildren the first time anything asks for them;
    // a view hears nothing of it (to the view they were always there).
    void SetChildBuilder(std::function<void(TUpgradeNode*)> builder) { m_builder = std::move(builder); }
    // False (nothing deferred) without a builder or when node has children.
    bool DeferChildren(TUpgradeNode* node);
    // Moves a node (with its subtree) under newParent at position.
    void MoveTo(TUpgradeNode* node, TUpgradeNode* newParent, int position);

    // Deletes the node with its subtree; a deleted selection moves nowhere
    // (the tree then has none), the caller selects what it wants first.
    void Delete(TUpgradeNode* node);
    void DeleteChildren(TUpgradeNode* node);
    void Clear();

    TUpgradeNode* Selected() const { return m_selected; }
    // Selects a node (null clears); OnChange fires when the selection changes.
    void Select(TUpgradeNode* node);
    void Expand(TUpgradeNode* node, bool recursive = false);
    void Collapse(TUpgradeNode* node, bool recursive = false);
    void FullCollapse();

    // Next or previous node in pre-order whose state is nsNew or nsDiff;
    // visibleOnly keeps to the nodes a view shows.
    TUpgradeNode* NextMarked(const TUpgradeNode* from, bool visibleOnly) const;
    TUpgradeNode* PrevMarked(const TUpgradeNode* from, bool visibleOnly) const;
    // Calls visit for every node in pre-order; stops when it returns false.
    void Walk(const std::function<bool(TUpgradeNode*)>& visit) const;

    // Several changes shown at once; the view resets at the end.
    void BeginUpdate();
    void EndUpdate();

    void SetObserver(TUpgradeTreeObserver* observer) { m_observer = observer; }
    TUpgradeTreeObserver* Observer() const { return m_observer; }

    // Fired when a node's expanded flag or the selection changes, by a
    // program step or by the user through a view.
    std::function<void(TUpgradeNode*)> OnChange;
    std::function<void(TUpgradeNode*)> OnExpanded;
    std::function<void(TUpgradeNode*)> OnCollapsed;

private:
    friend class TUpgradeNode;
    using TNodeList = std::vector<TUpgradeNode*>;
    TNodeList& Siblings(TUpgradeNode* parent);
    const TNodeList& Siblings(const TUpgradeNode* parent) const;
    TUpgradeNode* NewNode();
    void FreeSubtree(TUpgradeNode* node, bool reuse);
    void ReleaseAllNodes();
    void Renumber(TUpgradeNode* parent, int from);
    void SetLevels(TUpgradeNode* node, int level);
    int CountSubtree(const TUpgradeNode* node) const;
    bool SelectionInside(const TUpgradeNode* node) const;
    void Changed(TUpgradeNode* node);
    bool Notifying() const { return m_observer && m_updateLevel == 0 && !m_building; }
    void BuildPending(TUpgradeNode* node);

    TNodeList m_roots;
    // Node storage: a full catalogue shows millions of nodes; one heap block
    // each costs more than building them. Blocks grow to large ones that the
    // system may back with huge pages.
    struct TNodeBlock {
        TUpgradeNode* Nodes = nullptr;
        std::size_t Capacity = 0;
        bool Mapped = false;  // a large page of its own, else from malloc
    };
    std::vector<TNodeBlock> m_blocks;
    std::size_t m_blockUsed = 0;
    std::vector<TUpgradeNode*> m_freeNodes;
    TUpgradeNode* m_selected = nullptr;
    TUpgradeTreeObserver* m_observer = nullptr;
    int m_count = 0;
    int m_updateLevel = 0;
    bool m_building = false;
    std::function<void(TUpgradeNode*)> m_builder;
};
