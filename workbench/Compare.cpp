// The workbench's part of the comparison: the kind's equality of two leaves
// and the trees following each other as nodes are expanded and collapsed.
#include "workbench/CompareServices.h"
#include "workbench/MasterDispatch.h"
#include "workbench/NodeFlags.h"
#include "workbench/Workbench.h"

bool TWorkbench::NodeValuesEqual(TUpgradeNode* n, TUpgradeNode* c)
{
    // A missing node equals nothing, not even another missing node.
    if (!n || !c)
        return false;
    // The leaves of the kinds served by an update object carry the row's
    // node object, not a flag word: every one of them is compared.
    if (!KindTraits(Kind).UpdateObject && (!IsComparedNode(n) || !IsComparedNode(c)))
        return true;
    // The kind's own comparison decides if it gives an answer, false included. Only an empty
    // result falls through to the secondary values.
    if (std::optional<bool> equal = CompareServices(Kind).ValuesEqual(*this, n, c))
        return *equal;
    return GetSecondaryValue(n) == GetSecondaryValue(c);
}

void TWorkbench::CollapseCounterpart(TUpgradeTree* other, TUpgradeNode* node)
{
    Syncing = true;
    if (TUpgradeNode* x = FindCorrespondingNode(other, node))
        other->Collapse(x);
    Syncing = false;
}

void TWorkbench::ExpandCounterpart(TUpgradeTree* other, TUpgradeNode* node)
{
    // The function has several returns, so a guard clears the flag on each of them, and also when
    // a load or comparison throws.
    struct TSyncScope {
        bool& flag;
        explicit TSyncScope(bool& f) : flag(f) { flag = true; }
        ~TSyncScope() { flag = false; }
    } sync(Syncing);
    if (!node || !other)
        return;
    const TKindTraits& traits = KindTraits(Kind);
    TCompareServices& services = CompareServices(Kind);
    // Content is loaded only while its node has no children, so expanding the object again does
    // not load it twice.
    auto fillContent = [&](TUpgradeNode* object, bool markNew) {
        if (TUpgradeNode* content = services.LazyContentNode(*this, object)) {
            if (!content->HasChildren())
                services.LoadLazyContent(*this, content, markNew);
        }
    };
    // This comes before the search for the counterpart, so the object's own content is filled even
    // when the other tree has no match.
    if (traits.LazyContent && node->Level() == 0)
        fillContent(node, false);
    TUpgradeNode* x = FindCorrespondingNode(other, node);
    if (!x)
        return;
    if (traits.LazyContent && x->Level() == 0)
        fillContent(x, true);
    if (node->Level() == 0) {
        // Kinds without an object level need no comparison here; the counterpart is just opened.
        if (!traits.ObjectLevel) {
            other->Expand(x);
            return;
        }
        // Whichever tree was clicked, the new version's node is passed first and the current one
        // second. FullyCompared keeps the new node's caption, so an object is compared once,
        // regardless of case. Kinds with lazy content skip that list and are compared at every
        // expansion.
        if (other == tvNew) {
            if (traits.LazyContent || !FullyCompared.contains(x->Text(), Qt::CaseInsensitive)) {
                CompareNodes(tvNew, x, false, false, false, node, tvCur);
                if (traits.LazyContent)
                    CompareNodes(tvCur, node, false, false, false, x, tvNew);
                else
                    FullyCompared.append(x->Text());
            }
        } else {
            if (traits.LazyContent || !FullyCompared.contains(node->Text(), Qt::CaseInsensitive)) {
                CompareNodes(tvNew, node, false, false, false, x, tvCur);
                if (!traits.LazyContent)
                    FullyCompared.append(node->Text());
            }
        }
    }
    // The counterpart opens last, when its content has been loaded and compared.
    other->Expand(x);
}

