// Counterpart matching, comparison and marking of the two trees.
#include "workbench/Comparison.h"

#include "commonwin/Progress.h"
#include "workbench/WorkbenchUtils.h"
#include "common/TextUtils.h"
#include "commonwin/WaitBox.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QVector>

#include <vector>

// Matches the children of one parent against the children of its
// counterpart. With the kind's match keys the occurrence search is an index
// look-up; without them it scans as the definition says.
class TLevelMatcher {
public:
    TLevelMatcher(TComparison& cmp, TUpgradeTree* walked, TUpgradeNode* parent, TUpgradeTree* other,
                  TUpgradeNode* otherParent)
        : m_cmp(cmp), m_walked(walked), m_parent(parent), m_other(other), m_otherParent(otherParent)
    {
    }

    // Counterpart of child (the walked children must be passed in order,
    // each exactly once, so the occurrence counts stay right).
    TUpgradeNode* Next(TUpgradeNode* child)
    {
        // A plain leaf pairs by index and leaves the counting out; CountKeysBefore makes up for it
        // when a later sibling needs a key.
        if (!child->HasChildren() && !ChildlessByOccurrence(child))
            return m_other->ChildAt(m_otherParent, child->Index());
        if (!HasKey(child))
            return nullptr;
        // Childless siblings matched by position need no key; their keys
        // count only towards the occurrences of the ones that follow.
        CountKeysBefore(child->Index());
        std::optional<QString> key;
        // One missing key ends key matching for the whole level, since occurrence numbers from an
        // incomplete index would be wrong.
        if (m_useKeys && !(key = m_cmp.ElementKey(child)))
            m_useKeys = false;
        // Seen below counts this child itself, so the next CountKeysBefore starts after it.
        m_counted = child->Index() + 1;
        if (m_useKeys && BuildIndex()) {
            // Taken only after BuildIndex, whose insertions may rehash m_slots and invalidate a
            // reference.
            TSlot& slot = m_slots[*key];
            // With two nodes in the slot, the third walked child of that key gets occurrence 3 and
            // no counterpart, so CompareNodes marks it new.
            const int occurrence = ++slot.Seen;
            return occurrence > slot.Nodes.size() ? nullptr : slot.Nodes.at(occurrence - 1);
        }
        // The scan counts occurrences afresh from the tree, so it can take over in mid-level.
        return m_cmp.FindChildCounterpart(m_other, m_otherParent, child);
    }

private:
    struct TSlot {
        QVector<TUpgradeNode*> Nodes;  // the other side's children of this key
        int Seen = 0;                  // walked children of this key so far
    };

    static bool HasKey(const TUpgradeNode* n) { return !(n->Level() == 0 && !n->Data()); }

    // All children passed share one parent: ask the kind once.
    bool ChildlessByOccurrence(TUpgradeNode* child)
    {
        if (m_byOccurrence < 0)
            m_byOccurrence = m_cmp.MatchedByOccurrence(child->Parent()) ? 1 : 0;
        return m_byOccurrence == 1;
    }

    void CountKeysBefore(int index)
    {
        if (!m_useKeys || m_counted >= index)
            return;
        for (; m_counted < index && m_useKeys; ++m_counted) {
            TUpgradeNode* x = m_walked->ChildAt(m_parent, m_counted);
            if (!HasKey(x))
                continue;
            if (std::optional<QString> k = m_cmp.ElementKey(x))
                ++m_slots[*k].Seen;
            else
                m_useKeys = false;
        }
    }

    bool BuildIndex()
    {
        if (m_built)
            return m_useKeys;
        m_built = true;
        const int n = m_other->ChildCount(m_otherParent);
        for (int i = 0; i < n; ++i) {
            TUpgradeNode* x = m_other->ChildAt(m_otherParent, i);
            if (!HasKey(x))
                continue;
            std::optional<QString> k = m_cmp.ElementKey(x);
            if (!k) {
                m_useKeys = false;
                return false;
            }
            // Tree order makes Nodes[k - 1] the k-th occurrence.
            m_slots[*k].Nodes.push_back(x);
        }
        return true;
    }

    TComparison& m_cmp;
    TUpgradeTree* m_walked;
    TUpgradeNode* m_parent;
    TUpgradeTree* m_other;
    TUpgradeNode* m_otherParent;
    bool m_useKeys = true;
    bool m_built = false;
    // -1 until the kind is asked, then 0 or 1.
    int m_byOccurrence = -1;
    int m_counted = 0;  // leading walked children whose keys are counted
    QHash<QString, TSlot> m_slots;
};

namespace {
bool Cancelled() { return WaitClick().Stopped; }

// The status line names the object being compared. Thousands of objects
// go by in a second: it is repainted (and a click on cancel taken) a few
// times a second, not once per object.
class TStatusPace {
public:
    // The first call is due at once; then 40 ms must pass, so at most about 25 messages a second
    // appear.
    bool Due()
    {
        if (m_timer.isValid() && m_timer.elapsed() < IntervalMs)
            return false;
        m_timer.start();
        return true;
    }

private:
    static constexpr qint64 IntervalMs = 40;
    QElapsedTimer m_timer;
};

}  // namespace

TComparison::TComparison()
{
    NewObjects = &m_newObjects;
    CurObjects = &m_curObjects;
    tvNew = &m_newTree;
    tvCur = &m_curTree;
}

void TComparison::SwapSides()
{
    // Only the pointers change places: NewTree() and CurTree() keep naming the same trees, and a
    // second call restores the first state.
    std::swap(NewObjects, CurObjects);
    std::swap(tvNew, tvCur);
    m_swapped = !m_swapped;
}

int TComparison::OccurrenceNumber(TUpgradeNode* node)
{
    // Numbers start at 1: among siblings A, B, A the last gets 2.
    int k = 1;
    TUpgradeTree* tree = node->Tree();
    for (int i = 0; i < node->Index(); ++i) {
        if (SyncNode(tree->ChildAt(node->Parent(), i), node))
            ++k;
    }
    return k;
}

TUpgradeNode* TComparison::KthSame(TUpgradeTree* other, TUpgradeNode* otherParent, TUpgradeNode* node, int k)
{
    const int n = other->ChildCount(otherParent);
    for (int i = 0; i < n; ++i) {
        TUpgradeNode* x = other->ChildAt(otherParent, i);
        // SyncNode is tested first, so k goes down only on a match and reaches 0 at the k-th one;
        // k must be at least 1.
        if (SyncNode(node, x) && --k == 0)
            return x;
    }
    return nullptr;
}

TUpgradeNode* TComparison::FindChildCounterpart(TUpgradeTree* other, TUpgradeNode* otherParent, TUpgradeNode* node)
{
    if (!other || !node)
        return nullptr;
    // TLevelMatcher::Next falls back to this method, so both must choose between position and
    // occurrence by the same test.
    if (!node->HasChildren() && !MatchedByOccurrence(node->Parent()))
        return other->ChildAt(otherParent, node->Index());
    return KthSame(other, otherParent, node, OccurrenceNumber(node));
}

TUpgradeNode* TComparison::FindCorrespondingNode(TUpgradeTree* other, TUpgradeNode* node)
{
    if (!other || !node)
        return nullptr;
    std::vector<TUpgradeNode*> path;
    // Gathered from the node up, then followed from the root down, because each level's
    // counterpart is the parent searched for the next. Childless nodes too go by occurrence here.
    for (TUpgradeNode* a = node; a; a = a->Parent())
        path.push_back(a);
    TUpgradeNode* found = nullptr;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        found = KthSame(other, found, *it, OccurrenceNumber(*it));
        if (!found)
            return nullptr;
    }
    return found;
}

// ---- comparison ------------------------------------------------------------

void TComparison::CompareNodes(TUpgradeTree* walked, TUpgradeNode* parent, bool showProgress, bool stopAtFirst,
                              bool structureOnly, TUpgradeNode* otherParent, TUpgradeTree* other)
{
    // Expects marks prepared as RecompareObject does it: the walked nodes reset to none, the other
    // side premarked by MarkSubtree. The walk takes the new mark off each part it matches, so what
    // stays new exists only on the other side.
    if (!walked || !other)
        return;
    const bool objectLevel = ObjectLevel();
    TLevelMatcher matcher(*this, walked, parent, other, otherParent);
    const int count = walked->ChildCount(parent);
    // Objects the pre-pass found identical: a full catalogue has thousands.
    QSet<QString> skip;
    if (objectLevel && !parent) {
        skip.reserve(SkipObjects.size());
        // Names are folded here and at the look-up, so case does not matter.
        for (const QString& name : SkipObjects)
            skip.insert(name.toCaseFolded());
    }
    TStatusPace pace;
    for (int i = 0; i < count; ++i) {
        TUpgradeNode* c = walked->ChildAt(parent, i);
        if (showProgress && pace.Due())
            WaitMessage(QStringLiteral("сравнение ") + TrimText(c->Text()), WAIT_STATUS);
        TUpgradeNode* x = matcher.Next(c);
        const bool below = c->Level() > 0;
        if (x) {
            if (objectLevel && c->Level() == 0 && skip.contains(c->Text().toCaseFolded())) {
                // The subtree is not walked, so the premark must be taken off here or the
                // identical object would count as new.
                x->SetState(nsNone);
                if (Cancelled())
                    return;
                continue;
            }
            if (x->State() == nsNew)
                x->SetState(nsNone);
            if (c->HasChildren()) {
                CompareNodes(walked, c, false, stopAtFirst, structureOnly, x, other);
                // MarkNodePath has also marked the ancestors, so each level returns in turn up to
                // the object; there below is false and the loop goes on to the next object.
                if (stopAtFirst && below && (c->State() == nsDiff || c->State() == nsNew))
                    return;
                // An extra leaf on the other side is never visited: with 3 equal children here and
                // 4 there, only the counts tell the difference.
                if (c->State() == nsNone && c->Count() != x->Count()) {
                    MarkNodePath(c, nsDiff);
                    MarkNodePath(x, nsDiff);
                    if (stopAtFirst && below)
                        return;
                } else if (c->State() == nsNone) {
                    const int xl = x->Level();
                    // Equal counts prove nothing about deeper parts: a node under x still marked
                    // new was matched by no walked node. Next runs in depth-first order, so the
                    // subtree ends at the first node not deeper than x.
                    for (TUpgradeNode* d = x->Next(); d && d->Level() > xl; d = d->Next()) {
                        if (d->State() == nsNew) {
                            MarkNodePath(c, nsDiff);
                            MarkNodePath(x, nsDiff);
                            if (stopAtFirst && below)
                                return;
                            break;
                        }
                    }
                }
            } else {
                // A leaf against a node with children differs even with structureOnly; only the
                // value test is left out then.
                if (x->HasChildren() || (!structureOnly && !NodeValuesEqual(c, x))) {
                    MarkNodePath(c, nsDiff);
                    MarkNodePath(x, nsDiff);
                    if (stopAtFirst)
                        return;
                }
            }
        } else {
            MarkNodePath(c, nsNew);
            // Nothing was found to mark on the other side, so its parent takes the mark; for
            // objects that parent is null and MarkNodePath does nothing.
            MarkNodePath(otherParent, nsDiff);
            if (stopAtFirst && below)
                return;
        }
        if (Cancelled())
            return;
    }
}

// ---- marks -----------------------------------------------------------------

void TComparison::MarkNodePath(TUpgradeNode* node, NodeState state)
{
    if (!node)
        return;
    // Nodes deeper than level 7 get no mark here, but their ancestors do: marking a level 9 node
    // leaves it and its level 8 parent alone and sets levels 7 to 0 to different.
    if (node->Level() <= 7)
        node->SetState(state);
    for (TUpgradeNode* a = node->Parent(); a; a = a->Parent()) {
        if (a->Level() <= 7)
            a->SetState(nsDiff);
    }
}

void TComparison::MarkSubtree(TUpgradeTree* tree, TUpgradeNode* parent, bool markNew)
{
    if (!tree)
        return;
    TUpgradeNode* d = parent ? parent->FirstChild() : tree->First();
    const int floor = parent ? parent->Level() : -1;
    for (; d && d->Level() > floor; d = d->Next()) {
        // Plain leaves are left unmarked even with markNew; an extra one shows through the counts
        // of children in CompareNodes.
        const bool premark =
            markNew && (d->HasChildren() || MatchedByOccurrence(d->Parent()));
        d->SetState(premark ? nsNew : nsNone);
    }
}

void TComparison::RecompareObject(TUpgradeNode* node)
{
    TUpgradeNode* o = GetObjectNode(node);
    if (!o)
        return;
    // Old marks go before the new walk, because CompareNodes tests counts and leftovers only while
    // a node's state is still none.
    o->SetState(nsNone);
    MarkSubtree(tvNew, o, false);
    TUpgradeNode* x = FindChildCounterpart(tvCur, nullptr, o);
    if (!x)
        return;
    x->SetState(nsNone);
    MarkSubtree(tvCur, x, true);
    CompareNodes(tvNew, o, false, false, false, x, tvCur);
    bool differs = false;
    const int xl = x->Level();
    for (TUpgradeNode* d = x->Next(); d && d->Level() > xl;) {
        if (d->State() == nsNew || d->State() == nsDiff)
            differs = true;
        if (d->State() == nsNew) {
            // Premarking also marked the parts inside; with those cleared, a missing section
            // carries one mark at its top.
            MarkSubtree(tvCur, d, false);
            // The part present only here is marked at its top; go past it.
            const int dl = d->Level();
            TUpgradeNode* e = d->Next();
            while (e && e->Level() > dl)
                e = e->Next();
            d = e;
            continue;
        }
        d = d->Next();
    }
    // An installed-only leaf is never visited by the walk: the numbers of
    // children tell it, as in the first comparison.
    if (o->State() == nsNone && o->Count() != x->Count())
        differs = true;
    if (differs) {
        x->SetState(nsDiff);
        // Both sides of a differing pair carry the mark, so that the new
        // object is neither counted nor hidden as identical.
        o->SetState(nsDiff);
    }
}

void TComparison::ClearNewSubtrees(TUpgradeTree* tree, TUpgradeNode* parent)
{
    if (!tree)
        return;
    const int n = tree->ChildCount(parent);
    for (int i = 0; i < n; ++i) {
        TUpgradeNode* c = tree->ChildAt(parent, i);
        // The top node keeps its mark; only the marks below it go.
        if (c->State() == nsNew)
            MarkSubtree(tree, c, false);
    }
}

TUpgradeNode* TComparison::FindNextMarked(TUpgradeNode* node, bool visibleOnly)
{
    return node && node->Tree() ? node->Tree()->NextMarked(node, visibleOnly) : nullptr;
}

TUpgradeNode* TComparison::FindPrevMarked(TUpgradeNode* node, bool visibleOnly)
{
    return node && node->Tree() ? node->Tree()->PrevMarked(node, visibleOnly) : nullptr;
}

TComparison::TCounts TComparison::Counts() const
{
    TCounts c;
    for (int i = 0; i < tvNew->RootCount(); ++i) {
        // Only objects, the roots, are counted. Of 10 new-side objects with 2 new and 3 different,
        // the other 5 are what HideIdentical removes.
        const NodeState s = tvNew->Root(i)->State();
        ++c.NewAll;
        if (s == nsNew)
            ++c.NewNew;
        else if (s == nsDiff)
            ++c.Diff;
    }
    for (int i = 0; i < tvCur->RootCount(); ++i) {
        ++c.CurAll;
        if (tvCur->Root(i)->State() == nsNew)
            ++c.CurNew;
    }
    return c;
}
