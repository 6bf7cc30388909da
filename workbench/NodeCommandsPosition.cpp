// An added collection item goes to the place its counterpart has in the
// new version; the installed section is then rebuilt in the new order. The
// kind says where its items live and rebuilds its sections.
#include "workbench/CompareServices.h"
#include "workbench/Workbench.h"
#include "workbench/WorkbenchUtils.h"

// Hands back the collection that holds the property's item and the item's place in it. Both
// outputs are written only once a collection is found, so the caller has to start them at a "not
// found" value: PositionAddedItem passes -1 and null and stops while the index is still negative.
void TWorkbench::GetItemCollection(TUpgradeNode* curProperty, int& index, TPositionedCollection*& collection)
{
    if (!curProperty || !curProperty->Parent())
        return;
    int i = -1;
    TPositionedCollection* c = CompareServices(Kind).ItemCollection(*this, curProperty, i);
    if (!c)
        return;
    index = i;
    collection = c;
}

void TWorkbench::ReloadSection(TUpgradeNode* curSection, TUpgradeNode* newProperty)
{
    if (curSection)
        CompareServices(Kind).LoadSection(*this, curSection, newProperty);
}

void TWorkbench::ReloadItemNode(TUpgradeNode* curItem, TUpgradeNode* newProperty)
{
    if (curItem)
        CompareServices(Kind).LoadItemNode(*this, curItem, newProperty);
}

// Finds the item's nearest usable predecessor in the new tree, looks up that node's counterpart in
// the installed tree and moves the added item right behind it. curProperty may point into nodes
// deleted here, so it comes back null or pointing at the rebuilt leaf, unless the item already
// stood in place and keepPointer was set.
void TWorkbench::PositionAddedItem(TUpgradeNode* newProperty, TUpgradeNode*& curProperty, bool keepPointer)
{
    if (!newProperty || !newProperty->Parent() || !curProperty || !curProperty->Parent() ||
        !curProperty->Parent()->Parent())
        return;
    TCompareServices& services = CompareServices(Kind);
    TUpgradeNode* e = newProperty->Parent();
    TUpgradeNode* curItem = curProperty->Parent();
    const TItemPlacement placement = services.ItemPlacement(curProperty);
    if (placement == TItemPlacement::None)
        return;
    const bool bands = placement == TItemPlacement::Bands;
    const bool list = placement == TItemPlacement::List;

    TUpgradeNode* pred = e->PrevSibling();
    // Bands are ordered only among their own type, so siblings of another type are passed over.
    if (bands) {
        const std::optional<int> type = services.BandType(*this, e);
        while (pred && services.BandType(*this, pred) != type)
            pred = pred->PrevSibling();
    } else {
        while (pred && pred->State() == nsNew)
            pred = pred->PrevSibling();
    }
    // With no predecessor or no counterpart, t becomes -1 outside the list case, which means the
    // front.
    TUpgradeNode* predCur = pred ? FindCorrespondingNode(tvCur, pred) : nullptr;

    int c = -1, t = -1;
    TPositionedCollection* collection = nullptr;
    if (bands) {
        c = services.ListIndex(*this, curItem).value_or(-1);
        t = predCur ? services.ListIndex(*this, predCur).value_or(-1) : -1;
    } else if (list) {
        c = services.ListIndex(*this, curItem).value_or(-1);
        t = e->Index();
    } else {
        GetItemCollection(curProperty, c, collection);
        t = predCur ? predCur->Index() : -1;
    }
    if (c < 0)
        return;

    // The item already follows its predecessor, as with t = 1 and c = 2, so the order stands and
    // at most its own leaves are reloaded.
    if (t + 1 == c) {
        if (keepPointer)
            return;
        TUpgradeTree* tree = curItem->Tree();
        {
            const bool saved = NodeEventsOn;
            NodeEventsOn = false;
            tree->DeleteChildren(curItem);
            NodeEventsOn = saved;
        }
        ReloadItemNode(curItem, newProperty);
        curProperty = nullptr;
        return;
    }

    TUpgradeTree* tree = curItem->Tree();
    tree->BeginUpdate();
    // The destructor ends the update on each way out, an exception included.
    struct TRepaint {
        TUpgradeTree* Tree;
        ~TRepaint() { Tree->EndUpdate(); }
    } repaint{tree};
    // Moving back, the item lands behind the predecessor: t = 1, c = 5 gives 2. Moving forward,
    // taking the item out shifts the predecessor down by one, so t is already the final place.
    if (t < c)
        ++t;
    if (bands || list)
        services.MoveListItem(*this, curItem, c, t);
    else
        ShiftCollectionItem(collection, c, t);

    // The section must be read before the deletion, which destroys curItem and curProperty with
    // it.
    TUpgradeNode* section = curItem->Parent();
    {
        const bool saved = NodeEventsOn;
        NodeEventsOn = false;
        tree->DeleteChildren(section);
        NodeEventsOn = saved;
    }
    ReloadSection(section, newProperty);
    if (keepPointer) {
        curProperty = nullptr;
        // The old leaf is gone, so the item is found again by its new place and the leaf by its
        // text; without a match curProperty stays null.
        if (TUpgradeNode* item = section->Child(t)) {
            for (int i = 0; i < item->Count(); ++i) {
                if (item->Child(i)->Text() == newProperty->Text()) {
                    curProperty = item->Child(i);
                    break;
                }
            }
        }
    } else {
        curProperty = nullptr;
    }
}
