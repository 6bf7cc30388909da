/*
 * Implements the node tree: walks, edits, selection, expansion and the storage of nodes. Links are
 * plain pointers, and a node finds its siblings through its parent's list and its own index, so
 * edits renumber the list they touch. Children may be deferred; access through Children() or
 * Siblings() runs the builder, while code reading m_children directly sees only what is built.
 * Structural edits are bracketed by Begin and End calls to the observer, silenced during an update
 * or a build.
 */
#include "workbench/UpgradeTree.h"

#include "common/ThreadHeap.h"

#include <algorithm>
#include <cstdlib>
#include <new>


void TUpgradeNode::BuildChildren() const
{
    // Const walks may trigger the build, hence the cast: to a caller the children were there all
    // along.
    if (m_tree)
        m_tree->BuildPending(const_cast<TUpgradeNode*>(this));
}

TUpgradeNode* TUpgradeNode::Child(int i) const
{
    if (i < 0 || i >= Count())
        return nullptr;
    return m_children[static_cast<std::size_t>(i)];
}

TUpgradeNode* TUpgradeNode::NextSibling() const
{
    // ChildAt takes a null parent as the root list, so roots need no case of their own, and it
    // returns null past the last sibling.
    return m_tree ? m_tree->ChildAt(m_parent, m_index + 1) : nullptr;
}

TUpgradeNode* TUpgradeNode::PrevSibling() const
{
    return m_tree && m_index > 0 ? m_tree->ChildAt(m_parent, m_index - 1) : nullptr;
}

// Climbs until this node or an ancestor has a following sibling, and gives null once the last
// root's branch is done. The node's own children are passed over.
TUpgradeNode* TUpgradeNode::NextAfterSubtree() const
{
    for (const TUpgradeNode* n = this; n; n = n->m_parent) {
        if (TUpgradeNode* s = n->NextSibling())
            return s;
    }
    return nullptr;
}

TUpgradeNode* TUpgradeNode::Next() const
{
    if (!Children().empty())
        return m_children.front();
    return NextAfterSubtree();
}

TUpgradeNode* TUpgradeNode::NextBuilt() const
{
    if (!m_children.empty())
        return m_children.front();
    return NextAfterSubtree();
}

// The node before this one in pre-order is the deepest last descendant of the previous sibling, or
// the parent for a first child. The descent builds deferred children on its way.
TUpgradeNode* TUpgradeNode::Prev() const
{
    TUpgradeNode* p = PrevSibling();
    if (!p)
        return m_parent;
    while (p->HasChildren())
        p = p->LastChild();
    return p;
}

TUpgradeNode* TUpgradeNode::NextVisible() const
{
    // The expanded flag is tested first, so stepping over a collapsed node does not build its
    // children.
    if (m_expanded && !Children().empty())
        return m_children.front();
    return NextAfterSubtree();
}

TUpgradeNode* TUpgradeNode::PrevVisible() const
{
    TUpgradeNode* p = PrevSibling();
    if (!p)
        return m_parent;
    while (p->m_expanded && p->HasChildren())
        p = p->LastChild();
    return p;
}

bool TUpgradeNode::IsVisible() const
{
    for (const TUpgradeNode* p = m_parent; p; p = p->m_parent) {
        if (!p->m_expanded)
            return false;
    }
    return true;
}

bool TUpgradeNode::HasAsParent(const TUpgradeNode* ancestor) const
{
    if (!ancestor)
        return false;
    for (const TUpgradeNode* p = m_parent; p; p = p->m_parent) {
        if (p == ancestor)
            return true;
    }
    return false;
}

void TUpgradeNode::SetText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    if (m_tree)
        m_tree->Changed(this);
}

void TUpgradeNode::SetState(NodeState state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (m_tree)
        m_tree->Changed(this);
}

void TUpgradeNode::SetData(TObjectHandle data)
{
    m_data = data;
}

// ---------------------------------------------------------------------------

TUpgradeTree::~TUpgradeTree()
{
    m_observer = nullptr;
    OnChange = nullptr;
    m_selected = nullptr;
    ReleaseAllNodes();
}

// Destructors must run while the blocks still exist. Slots in m_freeNodes were destroyed when they
// were freed, so they are only forgotten here, not destroyed again.
void TUpgradeTree::ReleaseAllNodes()
{
    // The blocks go as a whole: no slot is kept for reuse.
    for (TUpgradeNode* n : m_roots)
        FreeSubtree(n, false);
    m_roots.clear();
    m_freeNodes.clear();
    for (const TNodeBlock& b : m_blocks) {
        if (b.Mapped)
            UnmapLargePage(b.Nodes);
        else
            std::free(b.Nodes);
    }
    m_blocks.clear();
    m_blockUsed = 0;
}

namespace {

constexpr std::size_t HugePage = LargePageSize;
constexpr std::size_t FirstBlockNodes = 256;

} // namespace

// Takes a freed slot first, then the next unused place in the last block. Blocks are never moved
// or resized, so a node pointer stays valid until that node is deleted.
TUpgradeNode* TUpgradeTree::NewNode()
{
    if (!m_freeNodes.empty()) {
        TUpgradeNode* slot = m_freeNodes.back();
        m_freeNodes.pop_back();
        return new (slot) TUpgradeNode();
    }
    // m_blockUsed counts within the last block only; the earlier ones are full. Capacities run
    // 256, 512, 1024 nodes and so on until the byte size reaches the cap.
    if (m_blocks.empty() || m_blockUsed == m_blocks.back().Capacity) {
        // Each block doubles the last, up to one huge page of nodes.
        std::size_t bytes = m_blocks.empty() ? FirstBlockNodes * sizeof(TUpgradeNode)
                                             : std::min(m_blocks.back().Capacity * sizeof(TUpgradeNode) * 2, HugePage);
        void* raw = nullptr;
        if (bytes == HugePage)
            raw = MapLargePage();
        else
            raw = std::malloc(bytes);
        if (!raw)
            throw std::bad_alloc();
        // The last field records how the memory was obtained, since ReleaseAllNodes must give it
        // back the same way. The division rounds down, so a remainder too small for a node stays
        // unused.
        m_blocks.push_back({static_cast<TUpgradeNode*>(raw), bytes / sizeof(TUpgradeNode), bytes == HugePage});
        m_blockUsed = 0;
    }
    return new (m_blocks.back().Nodes + m_blockUsed++) TUpgradeNode();
}

// Destroys children before the node, whose destructor takes the child list with it. Sibling lists,
// m_count and the selection are left to the caller.
void TUpgradeTree::FreeSubtree(TUpgradeNode* node, bool reuse)
{
    for (TUpgradeNode* c : node->m_children)
        FreeSubtree(c, reuse);
    node->~TUpgradeNode();
    if (reuse)
        m_freeNodes.push_back(node);
}

TUpgradeTree::TNodeList& TUpgradeTree::Siblings(TUpgradeNode* parent)
{
    if (!parent)
        return m_roots;
    // Called for its effect: deferred children are built before the caller gets the list to
    // change.
    parent->Children();
    return parent->m_children;
}

const TUpgradeTree::TNodeList& TUpgradeTree::Siblings(const TUpgradeNode* parent) const
{
    return parent ? parent->Children() : m_roots;
}

// Only sets the flag, which makes HasChildren true at once. The builder runs on the first access
// to the list.
bool TUpgradeTree::DeferChildren(TUpgradeNode* node)
{
    if (!node || node->m_tree != this || !node->m_children.empty() || !m_builder)
        return false;
    node->m_pending = true;
    return true;
}

void TUpgradeTree::BuildPending(TUpgradeNode* node)
{
    // Cleared before the builder runs, because its AddChild calls ask for this same list and would
    // otherwise start the build again.
    node->m_pending = false;
    if (!m_builder)
        return;
    // A builder may itself trigger another node's build. Restoring the previous value keeps the
    // observer silent until the outermost build ends, also when a builder throws.
    const bool outer = m_building;
    m_building = true;
    try {
        m_builder(node);
    } catch (...) {
        m_building = outer;
        throw;
    }
    m_building = outer;
}

int TUpgradeTree::ChildCount(const TUpgradeNode* parent) const
{
    return static_cast<int>(Siblings(parent).size());
}

TUpgradeNode* TUpgradeTree::ChildAt(const TUpgradeNode* parent, int i) const
{
    const auto& s = Siblings(parent);
    if (i < 0 || i >= static_cast<int>(s.size()))
        return nullptr;
    return s[static_cast<std::size_t>(i)];
}

TUpgradeNode* TUpgradeTree::Last() const
{
    if (m_roots.empty())
        return nullptr;
    TUpgradeNode* n = m_roots.back();
    while (n->HasChildren())
        n = n->LastChild();
    return n;
}

void TUpgradeTree::Renumber(TUpgradeNode* parent, int from)
{
    auto& s = Siblings(parent);
    for (std::size_t i = static_cast<std::size_t>(std::max(0, from)); i < s.size(); ++i)
        s[i]->m_index = static_cast<int>(i);
}

// Goes through built children only; deferred ones take their level from the parent when they are
// created.
void TUpgradeTree::SetLevels(TUpgradeNode* node, int level)
{
    node->m_level = int16_t(level);
    for (TUpgradeNode* c : node->m_children)
        SetLevels(c, level + 1);
}

// Counts built nodes only, which matches m_count: a deferred child enters it when InsertChild
// creates it.
int TUpgradeTree::CountSubtree(const TUpgradeNode* node) const
{
    int n = 1;
    for (const TUpgradeNode* c : node->m_children)
        n += CountSubtree(c);
    return n;
}

TUpgradeNode* TUpgradeTree::InsertChild(TUpgradeNode* parent, int position, const QString& text, TObjectHandle data)
{
    // Fetched first, since this may build deferred children, and the position has to be clamped
    // against the full list.
    auto& s = Siblings(parent);
    position = std::clamp(position, 0, static_cast<int>(s.size()));
    TUpgradeNode* node = NewNode();
    node->m_text = text;
    node->m_data = data;
    node->m_parent = parent;
    node->m_tree = this;
    node->m_level = int16_t(parent ? parent->m_level + 1 : 0);
    if (Notifying())
        m_observer->BeginInsert(parent, position, position);
    s.insert(s.begin() + position, node);
    // Only the new node and those after it change index: an insert at 1 into a, b, c moves b to 2
    // and c to 3.
    Renumber(parent, position);
    ++m_count;
    if (Notifying())
        m_observer->EndInsert();
    return node;
}

TUpgradeNode* TUpgradeTree::AddChild(TUpgradeNode* parent, const QString& text, TObjectHandle data)
{
    return InsertChild(parent, ChildCount(parent), text, data);
}

TUpgradeNode* TUpgradeTree::AddChildFirst(TUpgradeNode* parent, const QString& text, TObjectHandle data)
{
    return InsertChild(parent, 0, text, data);
}

TUpgradeNode* TUpgradeTree::InsertBefore(TUpgradeNode* node, const QString& text, TObjectHandle data)
{
    if (!node)
        return AddChild(nullptr, text, data);
    return InsertChild(node->m_parent, node->m_index, text, data);
}

TUpgradeNode* TUpgradeTree::InsertAfter(TUpgradeNode* node, const QString& text, TObjectHandle data)
{
    if (!node)
        return AddChild(nullptr, text, data);
    return InsertChild(node->m_parent, node->m_index + 1, text, data);
}

void TUpgradeTree::ReserveChildren(TUpgradeNode* parent, int count)
{
    if (count > 0)
        Siblings(parent).reserve(static_cast<std::size_t>(count));
}

void TUpgradeTree::MoveTo(TUpgradeNode* node, TUpgradeNode* newParent, int position)
{
    // A node cannot go under itself or its own descendant, which would cut the branch off from the
    // roots in a cycle.
    if (!node || node->m_tree != this || newParent == node || (newParent && newParent->HasAsParent(node)))
        return;
    TUpgradeNode* oldParent = node->m_parent;
    auto& from = Siblings(oldParent);
    const int oldIndex = node->m_index;
    // A move is shown as a reset: views rarely see one and it keeps the
    // observer small.
    const bool notify = Notifying();
    if (notify)
        m_observer->BeginReset();
    TUpgradeNode* owned = from[static_cast<std::size_t>(oldIndex)];
    from.erase(from.begin() + oldIndex);
    Renumber(oldParent, oldIndex);
    auto& to = Siblings(newParent);
    // The position counts in the list after the node was taken out. Within one parent holding a,
    // b, c, d, moving a to 2 gives b, c, a, d.
    position = std::clamp(position, 0, static_cast<int>(to.size()));
    owned->m_parent = newParent;
    SetLevels(owned, newParent ? newParent->m_level + 1 : 0);
    to.insert(to.begin() + position, owned);
    Renumber(newParent, position);
    if (notify)
        m_observer->EndReset();
}

bool TUpgradeTree::SelectionInside(const TUpgradeNode* node) const
{
    return m_selected && (m_selected == node || m_selected->HasAsParent(node));
}

void TUpgradeTree::Delete(TUpgradeNode* node)
{
    if (!node || node->m_tree != this)
        return;
    // Done while the subtree is still linked, as the test climbs parent pointers. The observer
    // hears of it even inside BeginUpdate, but OnChange is not fired.
    if (SelectionInside(node)) {
        m_selected = nullptr;
        if (m_observer)
            m_observer->SelectionChanged(nullptr);
    }
    TUpgradeNode* parent = node->m_parent;
    const int index = node->m_index;
    // Taken before FreeSubtree, after which the nodes can no longer be read.
    const int removed = CountSubtree(node);
    if (Notifying())
        m_observer->BeginRemove(parent, index, index);
    auto& s = Siblings(parent);
    s.erase(s.begin() + index);
    Renumber(parent, index);
    m_count -= removed;
    FreeSubtree(node, true);
    if (Notifying())
        m_observer->EndRemove();
}

void TUpgradeTree::DeleteChildren(TUpgradeNode* node)
{
    // Deferred children are cancelled rather than built just to be deleted. Such a node has an
    // empty list, so the next check returns.
    if (node)
        node->m_pending = false;
    if (!node || node->m_children.empty())
        return;
    // Only a selection below the node is dropped; the node itself may stay selected.
    if (m_selected && m_selected->HasAsParent(node)) {
        m_selected = nullptr;
        if (m_observer)
            m_observer->SelectionChanged(nullptr);
    }
    const int last = node->Count() - 1;
    int removed = 0;
    for (const auto& c : node->m_children)
        removed += CountSubtree(c);
    if (Notifying())
        m_observer->BeginRemove(node, 0, last);
    for (TUpgradeNode* c : node->m_children)
        FreeSubtree(c, true);
    node->m_children.clear();
    m_count -= removed;
    if (Notifying())
        m_observer->EndRemove();
}

void TUpgradeTree::Clear()
{
    if (m_observer)
        m_observer->BeginReset();
    m_selected = nullptr;
    ReleaseAllNodes();
    m_count = 0;
    if (m_observer)
        m_observer->EndReset();
}

void TUpgradeTree::Select(TUpgradeNode* node)
{
    if (node && node->m_tree != this)
        return;
    if (m_selected == node)
        return;
    // Set before anyone is told, so a handler that reads Selected() sees the new node, and one
    // that selects it again returns at once. The observer comes before OnChange.
    m_selected = node;
    if (m_observer)
        m_observer->SelectionChanged(node);
    if (OnChange)
        OnChange(node);
}

void TUpgradeTree::Expand(TUpgradeNode* node, bool recursive)
{
    if (!node || node->m_tree != this)
        return;
    // A node without children is never flagged as expanded. HasChildren does not build deferred
    // ones, so this step alone leaves them pending.
    if (!node->m_expanded && node->HasChildren()) {
        node->m_expanded = true;
        if (m_observer)
            m_observer->ExpandedChanged(node);
        if (OnExpanded)
            OnExpanded(node);
    }
    if (recursive) {
        // Children() builds the list before m_children is indexed, so a recursive expand builds
        // the entire subtree. The size is read afresh each round because the callbacks may change
        // the list.
        for (std::size_t i = 0; i < node->Children().size(); ++i)
            Expand(node->m_children[i], true);
    }
}

void TUpgradeTree::Collapse(TUpgradeNode* node, bool recursive)
{
    if (!node || node->m_tree != this)
        return;
    if (recursive) {
        // Reads m_children directly: unbuilt children have nothing to collapse and stay unbuilt.
        // Descendants close before the node itself.
        for (std::size_t i = 0; i < node->m_children.size(); ++i)
            Collapse(node->m_children[i], true);
    }
    if (node->m_expanded) {
        node->m_expanded = false;
        if (m_observer)
            m_observer->ExpandedChanged(node);
        if (OnCollapsed)
            OnCollapsed(node);
    }
}

void TUpgradeTree::FullCollapse()
{
    for (std::size_t i = 0; i < m_roots.size(); ++i)
        Collapse(m_roots[i], true);
}

static bool IsMarked(const TUpgradeNode* n)
{
    return n->State() == nsNew || n->State() == nsDiff;
}

// The search starts after from, so a marked start node is not returned. Without visibleOnly it
// goes through Next, which builds deferred children and so finds marks inside them.
TUpgradeNode* TUpgradeTree::NextMarked(const TUpgradeNode* from, bool visibleOnly) const
{
    if (!from)
        return nullptr;
    for (TUpgradeNode* n = visibleOnly ? from->NextVisible() : from->Next(); n;
         n = visibleOnly ? n->NextVisible() : n->Next()) {
        if (IsMarked(n))
            return n;
    }
    return nullptr;
}

TUpgradeNode* TUpgradeTree::PrevMarked(const TUpgradeNode* from, bool visibleOnly) const
{
    if (!from)
        return nullptr;
    for (TUpgradeNode* n = visibleOnly ? from->PrevVisible() : from->Prev(); n;
         n = visibleOnly ? n->PrevVisible() : n->Prev()) {
        if (IsMarked(n))
            return n;
    }
    return nullptr;
}

void TUpgradeTree::Walk(const std::function<bool(TUpgradeNode*)>& visit) const
{
    // The next node is taken after visit returns, so visit must not delete the node it is given.
    // Children it adds there are still walked.
    for (TUpgradeNode* n = First(); n; n = n->Next()) {
        if (!visit(n))
            return;
    }
}

void TUpgradeTree::BeginUpdate()
{
    // Calls nest, and only the outermost pair reaches the observer. The level rises even without
    // an observer, and while it is above zero Notifying() is false, so single edits are covered by
    // the closing reset.
    if (m_updateLevel++ == 0 && m_observer)
        m_observer->BeginReset();
}

void TUpgradeTree::EndUpdate()
{
    // An unmatched call is ignored, which keeps the level from going negative.
    if (m_updateLevel == 0)
        return;
    if (--m_updateLevel == 0 && m_observer)
        m_observer->EndReset();
}

void TUpgradeTree::Changed(TUpgradeNode* node)
{
    if (Notifying())
        m_observer->NodeChanged(node);
}
