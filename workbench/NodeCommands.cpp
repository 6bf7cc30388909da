// The node commands: add, replace, merge and delete. Each changes the
// installed version through the kind and keeps both trees in step; a step
// that fails leaves the installed tree as it was.
#include "workbench/CompareServices.h"
#include "workbench/MasterDispatch.h"
#include "workbench/Workbench.h"
#include "workbench/WorkbenchUtils.h"
#include "commonwin/PlatformHelpers.h"

#include <vector>

namespace {
// Texts, marks, data and expansion of a subtree, to put back after a kind
// failed half way.
struct TSubtreeSnapshot {
    // A plain copy of one node's values, with its children nested in tree order. It holds no node
    // pointers, so it stays usable after the nodes it was taken from are deleted.
    QString Text;
    NodeState State = nsNone;
    TObjectHandle Data;
    bool Expanded = false;
    std::vector<TSubtreeSnapshot> Children;
};

// Recurses depth first through the subtree. The node must not be null.
TSubtreeSnapshot TakeSnapshot(const TUpgradeNode* node)
{
    TSubtreeSnapshot s;
    s.Text = node->Text();
    s.State = node->State();
    s.Data = node->Data();
    s.Expanded = node->Expanded();
    s.Children.reserve(static_cast<std::size_t>(node->Count()));
    for (int i = 0; i < node->Count(); ++i)
        s.Children.push_back(TakeSnapshot(node->Child(i)));
    return s;
}

void RestoreChildren(TUpgradeTree* tree, TUpgradeNode* node, const TSubtreeSnapshot& s);

// Works in turn with RestoreChildren, which calls back here for each child. The node passed in is
// kept and only its values are reset, so a caller's pointer to it survives.
void RestoreNode(TUpgradeTree* tree, TUpgradeNode* node, const TSubtreeSnapshot& s)
{
    node->SetText(s.Text);
    node->SetState(s.State);
    node->SetData(s.Data);
    RestoreChildren(tree, node, s);
    // Expansion is set once the children exist again; each child has already been given its own by
    // then.
    if (s.Expanded)
        tree->Expand(node);
    else
        tree->Collapse(node);
}

// Drops whatever children the node has now and builds new ones from the snapshot. Pointers to the
// old descendants are dead afterwards.
void RestoreChildren(TUpgradeTree* tree, TUpgradeNode* node, const TSubtreeSnapshot& s)
{
    tree->DeleteChildren(node);
    for (const TSubtreeSnapshot& c : s.Children)
        RestoreNode(tree, tree->AddChild(node, c.Text, c.Data), c);
}

// Marks of a subtree whose shape does not change.
void RestoreStates(TUpgradeNode* node, const TSubtreeSnapshot& s)
{
    // Pairs children by position, so it fits only a subtree that had no nodes added, removed or
    // moved since the snapshot. The double bound keeps a differing count from running past either
    // list. Unlike RestoreNode it leaves the nodes themselves, and pointers to them, alive.
    node->SetState(s.State);
    for (int i = 0; i < node->Count() && i < static_cast<int>(s.Children.size()); ++i)
        RestoreStates(node->Child(i), s.Children[static_cast<std::size_t>(i)]);
}

// Sets a flag for the length of a scope and puts the earlier value back, also when an exception
// leaves the scope. Since it restores what it found rather than a fixed value, scopes on the same
// flag may nest.
struct TFlagScope {
    bool& Flag;
    bool Saved;
    TFlagScope(bool& flag, bool value) : Flag(flag), Saved(flag) { Flag = value; }
    ~TFlagScope() { Flag = Saved; }
};

// The kind's trait settles it for all nodes; without the trait the kind's services decide by the
// single node.
bool KeepsChildrenOnReplace(int kind, const TUpgradeNode* n)
{
    if (KindTraits(kind).KeepsChildrenOnReplace)
        return true;
    return CompareServices(kind).KeepsChildrenOnReplace(n);
}

// Set by ApplyDifferences when one of its steps did not go through.
bool g_stepFailed = false;
}  // namespace

// Joins the ancestors' texts from the root down and leaves out the node's own. For C under B under
// A with "/" the result is "A/B"; a top-level node gives an empty string.
QString TWorkbench::NodePath(TUpgradeNode* node, const QString& separator)
{
    if (!node || node->Level() == 0)
        return QString();
    QStringList parts;
    for (TUpgradeNode* a = node->Parent(); a; a = a->Parent())
        parts.prepend(a->Text());
    return parts.join(separator);
}

// Finds where a node of the new tree belongs in the installed one. The result has three readings:
// a sibling to insert after (asFirstChild false), a parent to insert under as first child
// (asFirstChild true, null meaning the top level), or no place at all (null with asFirstChild
// false), as when the parent has no counterpart.
TUpgradeNode* TWorkbench::FindInsertionPoint(TUpgradeNode* node, bool& asFirstChild)
{
    asFirstChild = false;
    if (!node)
        return nullptr;
    TUpgradeNode* p = node->Parent();
    TUpgradeNode* q = p ? FindCorrespondingNode(tvCur, p) : nullptr;
    if (node->Level() > 0 && !q)
        return nullptr;
    TUpgradeTree* tree = node->Tree();
    TUpgradeNode* remembered = nullptr;
    // The last match wins, which is the nearest preceding sibling present in both trees. With A,
    // B, C, D in the new version and A, C installed, D goes after C and B goes after A.
    for (int i = 0; i < node->Index(); ++i) {
        if (TUpgradeNode* x = FindChildCounterpart(tvCur, q, tree->ChildAt(p, i)))
            remembered = x;
    }
    if (remembered)
        return remembered;
    asFirstChild = true;
    return q;
}

// Takes the pair FindInsertionPoint delivers: found is the parent when asFirstChild is set,
// otherwise the preceding sibling. The inserted node starts with the text and data of the new
// version's node.
TUpgradeNode* TWorkbench::InsertCounterpartNode(TUpgradeNode* found, TUpgradeNode* node, bool asFirstChild)
{
    if (!node)
        return nullptr;
    if (asFirstChild) {
        if (found)
            return tvCur->InsertChild(found, 0, node->Text(), node->Data());
        if (tvCur->IsEmpty()) {
            tvCur->BeginUpdate();
            TUpgradeNode* c = tvCur->AddChild(nullptr, node->Text(), node->Data());
            tvCur->EndUpdate();
            return c;
        }
        return tvCur->InsertChild(nullptr, 0, node->Text(), node->Data());
    }
    if (!found)
        return nullptr;
    return tvCur->InsertAfter(found, node->Text(), node->Data());
}

// The node is put into the installed tree first and its data added through the kind second, so a
// refusal or an exception has to take the node out again. Returns the installed node, or null when
// nothing was added. A merge passes refresh as false and refreshes once at its end.
TUpgradeNode* TWorkbench::AddNode(TUpgradeNode* node, bool saveNow, bool refresh)
{
    bool asFirst = false;
    TUpgradeNode* r = FindInsertionPoint(node, asFirst);
    TUpgradeNode* c = InsertCounterpartNode(r, node, asFirst);
    if (!c)
        return nullptr;
    TUpgradeTree* cur = c->Tree();
    // Looked up now because c is gone once undo has deleted it. For a top-level node there is no
    // enclosing object to revert, hence null.
    TUpgradeNode* object = c->Level() > 0 ? GetObjectNode(c) : nullptr;
    // A kind that failed half way reads its installed object again.
    auto undo = [&] {
        TFlagScope events(NodeEventsOn, false);
        cur->Delete(c);
        if (object)
            CompareServices(Kind).RevertObject(*this, object);
    };
    bool added = false;
    try {
        added = AddNodeData(c, saveNow);
    } catch (...) {
        undo();
        throw;
    }
    if (!added) {
        undo();
        return nullptr;
    }
    if (RefreshOnAdd && refresh) {
        RecompareObject(node);
        if (KindTraits(Kind).Stamped && node->Level() > 0)
            StampLastChange(node, c);
        UpdateCounters();
    }
    if (TCompareRules::MasterProt())
        Changes.Add(TChangeAction::Added, node);
    return c;
}

// Overwrites the installed counterpart with the new version's node. Fails without touching
// anything when there is no counterpart.
bool TWorkbench::ReplaceNode(TUpgradeNode* node, bool saveNow, bool refresh)
{
    if (!node)
        return false;
    TUpgradeNode* c = FindCorrespondingNode(tvCur, node);
    if (!c)
        return false;
    TUpgradeTree* cur = c->Tree();
    bool whole = false;
    std::optional<TSubtreeSnapshot> saved;
    if (node->HasChildren() || c->HasChildren()) {
        whole = true;
        // The snapshot is taken only when children are really removed; putBack tells by it whether
        // there is a subtree to rebuild.
        if (c->HasChildren() && !KeepsChildrenOnReplace(Kind, node)) {
            saved = TakeSnapshot(c);
            TFlagScope events(NodeEventsOn, false);
            cur->DeleteChildren(c);
        }
    }
    // Rebuilds the children below c but keeps c itself, so c is still valid for finding the object
    // to revert.
    auto putBack = [&] {
        if (saved) {
            TFlagScope events(NodeEventsOn, false);
            TFlagScope sync(Syncing, true);
            RestoreChildren(cur, c, *saved);
        }
        CompareServices(Kind).RevertObject(*this, GetObjectNode(c));
    };
    bool replaced = false;
    try {
        replaced = ReplaceNodeData(node, c, saveNow, whole);
    } catch (...) {
        putBack();
        throw;
    }
    if (!replaced) {
        putBack();
        return false;
    }
    if (refresh) {
        RecompareObject(node);
        if (KindTraits(Kind).Stamped && node->Level() > 0)
            StampLastChange(node, FindCorrespondingNode(tvCur, node));
        UpdateCounters();
    }
    if (TCompareRules::MasterProt())
        Changes.Add(node->HasChildren() ? TChangeAction::ObjectReplaced : TChangeAction::PropertyReplaced, node);
    return true;
}

// Walks the children of a differing node: new ones are added whole, differing ones with children
// are descended into, differing leaves are replaced. Failure travels through g_stepFailed, since
// the recursion returns nothing; the loop condition stops the outer levels too.
void TWorkbench::ApplyDifferences(TUpgradeNode* node, TUpgradeNode* last)
{
    if (!node)
        return;
    for (int i = 0; i < node->Count() && !g_stepFailed; ++i) {
        TUpgradeNode* d = node->Child(i);
        if (d->State() == nsNew && !KindTraits(Kind).LazyContent) {
            if (!AddNode(d, d == last, false))
                g_stepFailed = true;
        } else if (d->State() == nsDiff) {
            if (d->HasChildren())
                ApplyDifferences(d, last);
            else if (!ReplaceNode(d, d == last, false))
                g_stepFailed = true;
        }
        if (node->State() == nsNone)
            break;
    }
}

// Brings the differences below a node into the installed version as one unit: either the steps all
// go through, or trees, change list and protocol are put back.
bool TWorkbench::MergeNode(TUpgradeNode* node)
{
    if (!node)
        return false;
    TUpgradeNode* c = FindCorrespondingNode(tvCur, node);
    if (!c)
        return false;
    const TKindTraits& traits = KindTraits(Kind);
    // The steps follow the marks, so an object not yet compared in full must be compared first.
    // Lazy kinds do this on each merge, object-level kinds once per object name, remembered
    // without regard to case. It happens before the snapshots, so a rollback returns to the
    // freshly compared marks.
    if (node->Level() == 0 &&
        (traits.LazyContent ||
         (traits.ObjectLevel && !FullyCompared.contains(node->Text(), Qt::CaseInsensitive)))) {
        CompareNodes(tvNew, node, false, false, false, c, tvCur);
        if (!traits.LazyContent)
            FullyCompared.append(node->Text());
    }

    // What a failed step has to put back: the installed object's subtree,
    // the marks of the new object, the lines written so far.
    TUpgradeNode* newObject = GetObjectNode(node);
    // The whole enclosing object is saved, even if the merge starts at a deeper node, because the
    // rollback reverts by object.
    TUpgradeNode* curObject = GetObjectNode(c);
    const TSubtreeSnapshot curSaved = TakeSnapshot(curObject);
    const TSubtreeSnapshot newSaved = TakeSnapshot(newObject);
    // Counts taken before the first line is written. With 10 change lines now and 3 successful
    // steps, a later failure cuts 13 back to 10.
    const int changeLines = Changes.Count();
    const int protocolLines = Protocol.size();
    auto rollBack = [&] {
        {
            TFlagScope events(NodeEventsOn, false);
            TFlagScope sync(Syncing, true);
            // The installed side needs its nodes rebuilt, since steps may have added or removed
            // some; on the new side only marks are put back. The node c may be among those
            // replaced and must not be used after this.
            RestoreNode(curObject->Tree(), curObject, curSaved);
            RestoreStates(newObject, newSaved);
        }
        Changes.TruncateTo(changeLines);
        while (Protocol.size() > protocolLines)
            Protocol.removeLast();
        CompareServices(Kind).RevertObject(*this, curObject);
        UpdateCounters();
    };

    if (TCompareRules::MasterProt())
        Protocol.append(QStringLiteral("Обновлен объект ") + NodePath(node, QStringLiteral("/")) +
                        QStringLiteral("/") + node->Text() + QStringLiteral("."));
    TUpgradeNode* last = nullptr;
    const int level = node->Level();
    for (TUpgradeNode* d = node->Next(); d && d->Level() > level; d = d->Next()) {
        if (d->State() == nsNew || (!d->HasChildren() && d->State() == nsDiff))
            last = d;
    }
    // The flag is shared by the whole file, so it is cleared before the steps and again on both
    // failing ways out.
    g_stepFailed = false;
    try {
        ApplyDifferences(node, last);
    } catch (...) {
        g_stepFailed = false;
        rollBack();
        throw;
    }
    if (g_stepFailed) {
        g_stepFailed = false;
        rollBack();
        return false;
    }
    // The steps ran without refreshing, so comparison, stamp and counters are brought up to date
    // here, once.
    RecompareObject(node);
    if (KindTraits(Kind).Stamped && node->Level() > 0)
        StampLastChange(node, c);
    UpdateCounters();
    return true;
}

// Takes a node of the installed tree. Its object's counterpart in the new tree is looked up before
// anything is removed, because the marks there must change afterwards.
bool TWorkbench::DeleteNode(TUpgradeNode* d)
{
    if (!d)
        return false;
    TUpgradeNode* o = GetObjectNode(d);
    TUpgradeNode* m = o ? FindCorrespondingNode(tvNew, o) : nullptr;
    const bool whole = d->Level() == 0;
    bool deleted = false;
    try {
        deleted = DeleteNodeData(d);
    } catch (...) {
        // The master put the object back as it was, its nodes built again
        // where their data went: they are compared again.
        if (m && !whole)
            RecompareObject(m);
        throw;
    }
    if (!deleted)
        return false;
    // Recorded while d still exists; the next step destroys it.
    if (TCompareRules::MasterProt())
        Changes.Add(TChangeAction::Deleted, d);
    {
        TFlagScope events(NodeEventsOn, false);
        d->Tree()->Delete(d);
    }
    if (m) {
        // With the whole object gone, its counterpart counts as new. Here o must not be touched
        // any more; in the other branch d lay below o, which is still there.
        if (whole) {
            m->SetState(nsNew);
            MarkSubtree(tvNew, m, false);
        } else {
            m->SetState(nsNone);
            o->SetState(nsNone);
            MarkSubtree(tvNew, m, false);
            const int ol = o->Level();
            // Marks the rest of the installed object as new ahead of the comparison. A node
            // already marked so is passed over with its subtree: from level 2 the walk skips
            // levels 3 and deeper until it meets level 2 or less. The loop header has no step, so
            // each path advances e itself.
            for (TUpgradeNode* e = o->Next(); e && e->Level() > ol;) {
                if (e->State() == nsNew) {
                    const int el = e->Level();
                    e = e->Next();
                    while (e && e->Level() > el)
                        e = e->Next();
                    continue;
                }
                e->SetState(nsNew);
                e = e->Next();
            }
            CompareNodes(tvNew, m, false, false, false, o, tvCur);
            if (KindTraits(Kind).Stamped)
                StampLastChange(m, o);
        }
    }
    UpdateCounters();
    if (KindTraits(Kind).FixedOrder) {
        MarkSubtree(tvNew, nullptr, false);
        MarkSubtree(tvCur, nullptr, true);
        CompareNodes(tvNew, nullptr, false, false, false, nullptr, tvCur);
    }
    return true;
}

// If the object now equals the new version, it takes over that version's author and date; if
// differences remain, or there is no new node, the current user and time are used. The choice
// rests on the object's mark, so callers compare the object before calling.
void TWorkbench::StampLastChange(TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    QString author, changed;
    TUpgradeNode* o = newNode ? GetObjectNode(newNode) : nullptr;
    if (newNode && o && o->State() == nsNone)
        GetLoginData(newNode, author, changed);
    else
        GetUserAndTimeStamp(author, changed);
    SetLoginData(curNode, author, changed);
    // The stamp has just changed the installed side, so the object is compared once more.
    if (newNode)
        RecompareObject(newNode);
}
