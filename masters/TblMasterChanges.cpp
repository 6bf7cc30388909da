// The table master's changes: adding, replacing and deleting tables,
// fields, indexes, triggers, value-list lines and additional links of the
// installed catalogue, each saved at once when the workbench asks.
#include "masters/TblMaster.h"
#include "masters/MasterTexts.h"

#include "workbench/ObjectList.h"
#include "workbench/UpgradeTree.h"
#include "workbench/MasterContext.h"
#include "common/MessageBox.h"
#include "masters/CfgItemsAccess.h"
#include "masters/TblMasterNodes.h"
#include "masters/TblMasterProps.h"

#include <functional>

namespace {

// An element as it was, put back into the same object.
template <class T>
void SnapshotElement(TCommandUndo& undo, T* element)
{
    undo.Snapshot(*element);
}

// A TTblField* picks this overload over the template because a plain function wins at an equal
// match. Other element types take the plain copy above; a field needs its own restore because it
// owns link objects that tree nodes point at.
void SnapshotElement(TCommandUndo& undo, TTblField* field)
{
    undo.Snapshot(*field, [](TTblField& target, const TTblField& saved) {
        // The field's additional links keep their objects.
        auto links = TakeCfgItems(target.ImportedLookups);
        // Assign runs while the current link objects are held outside the field, so it cannot
        // overwrite or destroy them. They go back in afterwards, and nodes that carry a
        // TImportedLookup keep valid pointers after an undo.
        target.Assign(saved);
        PutCfgItems(target.ImportedLookups, std::move(links));
    });
}

// A table's own properties; its elements are put back one by one.
void SnapshotTable(TCommandUndo& undo, TTblInfo* table)
{
    undo.Snapshot(
        *table, [](TTblInfo& copy, const TTblInfo& source) { copy.Assign(source, true); },
        [](TTblInfo& target, const TTblInfo& saved) {
            // The new flag and the catalogue entry describe where this table stands in the
            // installed catalogue, not what it contains. They are read before Assign and set again
            // after it, so an undo does not change them.
            const bool isNew = target.IsNew();
            auto item = target.Item;
            target.Assign(saved, true);
            target.SetNew(isNew);
            target.Item = item;
        });
}

// A property at a position carried over by its element's list; a position
// without a rule is refused with the element's text.
template <class R>
bool ApplyOrRefuse(const TTblNodeProps<R>& props, R& cur, const R& src, int position, const QString& refusal)
{
    // The position is a node's index among its siblings, so each property list must stay in the
    // same order as the nodes built for it. False means that the caller has to stop before saving.
    if (ApplyProperty(props, cur, src, position))
        return true;
    Refuse(refusal);
    return false;
}

bool ApplyTableProperty(TTblInfo& cur, const TTblInfo& src, int position)
{
    return ApplyOrRefuse(TableNodeProps(), cur, src, position, QStringLiteral("Нет свойства таблицы"));
}

bool ApplyLookupProperty(TTblField& cur, const TTblField& src, int position)
{
    // Used for a single lookup property and, position by position, when ReplaceWhole carries over
    // the whole lookup.
    return ApplyOrRefuse(LookupNodeProps(), cur, src, position, QStringLiteral("Нет свойства поля"));
}

bool ApplyExtraLookupProperty(TImportedLookup& cur, const TImportedLookup& src, int position)
{
    return ApplyOrRefuse(ExtraLookupNodeProps(), cur, src, position,
                         QStringLiteral("Нет свойства дополнительной связи"));
}

bool ApplyIndexProperty(TTblIndex& cur, const TTblIndex& src, int position)
{
    return ApplyOrRefuse(IndexNodeProps(), cur, src, position, QStringLiteral("Нет свойства индекса"));
}

bool ApplyTriggerProperty(TTblTrigger& cur, const TTblTrigger& src, int position)
{
    return ApplyOrRefuse(TriggerNodeProps(), cur, src, position, QStringLiteral("Нет свойства триггера"));
}

// The field's value list rebuilt from the items of its installed group in
// their order: the n-th old item stands for the n-th old line; `changed`
// contributes newLine (in place of its old line unless it was just added),
// `removed` contributes nothing.
QString RebuildValueList(const TTblField& field, const TUpgradeNode* group, const TUpgradeNode* changed,
                         const QString& newLine, bool changedIsAdded, const TUpgradeNode* removed)
{
    // A field whose HasValueList is off counts as having no old lines, whatever its ValueList text
    // holds.
    const QStringList old = field.HasValueList ? ValueListLines(field.ValueList) : QStringList();
    QStringList lines;
    // k counts old lines while i counts nodes, and the two part at an added or removed item. With
    // old lines A, B, C and a new item X standing second, the nodes give A, X, B, C, because k
    // stays at B while X is written. Removing B instead skips its line and gives A, C; replacing B
    // by X skips it too and gives A, X, C.
    int k = 0;
    for (int i = 0; i < group->Count(); ++i) {
        const TUpgradeNode* item = group->Child(i);
        if (item == removed) {
            ++k;
        } else if (item == changed) {
            lines << newLine;
            if (!changedIsAdded)
                ++k;
        } else {
            // QStringList::value returns an empty string past the end, so a group with more items
            // than old lines yields empty lines instead of an out-of-range access.
            lines << old.value(k++);
        }
    }
    return JoinValueListLines(lines);
}

// The line a value-list item of the new tree stands for.
QString ValueLineOfItem(const TUpgradeNode* newItem)
{
    // The item's index in its group serves as the line number, so the new tree's group must list
    // the lines in their stored order. An index past the last line gives an empty string.
    const TTblField* field = FieldOfNode(newItem);
    return field ? ValueListLines(field->ValueList).value(newItem->Index()) : QString();
}

} // namespace

// ---- helpers ------------------------------------------------------------------

void TTblMaster::SaveTableOfNode(IMasterContext& wb, TUpgradeNode* node)
{
    TTblInfo* info = TblOfNode(node);
    TTblMan* man = CurMan(wb);
    if (!info || !man)
        return;
    // The description in the node may be a different object from the one the catalogue entry now
    // holds, so the entry is looked up again by alias and linked before the save. If none is
    // found, the earlier link stays.
    if (TTblItemPtr item = man->FindItem(info->Alias))
        info->Item = item;
    // The whole table is written even when only one property or element changed, so other changes
    // still held in this description go out with it.
    man->SaveTblInfo(*info, false);
}

// Callers alter the description first, call this, and only then update the nodes, so a failed save
// leaves the tree's data as it was. Without saveNow the change simply stays in memory and the
// collected undo steps are dropped unused.
void TTblMaster::SaveOrUndo(IMasterContext& wb, TUpgradeNode* node, bool saveNow, TCommandUndo& undo)
{
    if (saveNow)
        undo.SaveOrUndo([&] { SaveTableOfNode(wb, node); });
}

TUpgradeNode* TTblMaster::NewCounterpart(IMasterContext& wb, TUpgradeNode* curNode)
{
    // The flag of TreeOf means "installed": false is the new version's tree, true the installed
    // one.
    return wb.Counterpart(wb.TreeOf(false), curNode);
}

int TTblMaster::TargetPosition(IMasterContext& wb, TUpgradeNode*, TUpgradeNode* newElementNode)
{
    // The nearest predecessor in the new version that has an installed
    // counterpart; in a batch the new ones added before count as well, so
    // that they keep their order.
    for (TUpgradeNode* p = newElementNode ? newElementNode->PrevSibling() : nullptr; p; p = p->PrevSibling()) {
        TUpgradeNode* cp = wb.Counterpart(wb.TreeOf(true), p);
        // An installed node that still carries the same object as the new node has not been added
        // yet: AddElement switches the data to the installed copy only after its work is done.
        // Such a node has no position in the installed collection and is passed over.
        if (!cp || !cp->Data() || cp->Data() == p->Data())
            continue;
        TTblInfo* table = TblOfNode(cp);
        if (!table)
            return 0;
        int index = -1;
        switch (TblNodeRole(cp)) {
        case TTblNodeRole::Field: index = table->Fields.IndexOf(cp->DataAs<TTblField>()); break;
        case TTblNodeRole::Index: index = table->Indexes.IndexOf(cp->DataAs<TTblIndex>()); break;
        case TTblNodeRole::Trigger: index = table->Triggers.IndexOf(cp->DataAs<TTblTrigger>()); break;
        default: break;
        }
        // For example, the new version has A, B, X and the installed one A, C. Adding X while B is
        // still missing passes over B, finds A at 0 and returns 1, so the result is A, X, C. A
        // counterpart that is not in the collection gives -1, and the search goes on further back.
        if (index >= 0)
            return index + 1;
    }
    // No predecessor is installed, so the element goes to the front.
    return 0;
}

int TTblMaster::FieldMoveTarget(IMasterContext& wb, TUpgradeNode* newField, TUpgradeNode* curField)
{
    TTblInfo* table = TblOfNode(curField);
    auto* field = curField->DataAs<TTblField>();
    if (!table || !field)
        return -1;
    const int from = table->Fields.IndexOf(field);
    int predecessor = -1;
    // As for an added element: the nearest predecessor with an installed
    // counterpart (new ones added earlier in a batch included).
    for (TUpgradeNode* p = newField ? newField->PrevSibling() : nullptr; p; p = p->PrevSibling()) {
        if (TUpgradeNode* cp = wb.Counterpart(wb.TreeOf(true), p); cp && cp->Data() && cp->Data() != p->Data()) {
            predecessor = table->Fields.IndexOf(cp->DataAs<TTblField>());
            break;
        }
    }
    // The target counts positions after the field has been taken out. With A, B, C, D, moving D
    // behind A gives predecessor 0 < from 3, so D goes to 1. Moving A behind C gives predecessor 2
    // > from 0; C slips to 1 once A is out, so A goes to 2, which is the predecessor's old index.
    // Without a predecessor the field goes to 0.
    int to = predecessor < 0 ? 0 : (predecessor < from ? predecessor + 1 : predecessor);
    // Also covers a field already in place, so callers can treat any result of 0 or more as a real
    // move that needs an undo step and a rebuilt group.
    if (from < 0 || to == from)
        return -1;
    return to;
}

void TTblMaster::RebuildFieldsGroup(TUpgradeNode*& curNode, int fieldPosition)
{
    // Everything needed from the old nodes is read before the children are deleted, since curNode
    // itself lies below the group. Level 2 is the field and level 3 one of its properties; a field
    // node leaves propertyPosition at -1.
    TUpgradeNode* field = AncestorAtLevel(curNode, 2);
    const int propertyPosition = curNode->Level() == 3 ? curNode->Index() : -1;
    TUpgradeNode* group = field->Parent();
    TUpgradeTree* tree = group->Tree();
    // Must be asked before DeleteChildren, while the selected node still exists. A selection
    // outside this group is left alone.
    const bool wasSelected = tree->Selected() && tree->Selected()->HasAsParent(group);
    tree->DeleteChildren(group);
    BuildGroupChildren(group, TblOfNode(group), false);
    // The group's children stand in the order of the Fields collection, so the field's collection
    // index is also its child index.
    TUpgradeNode* moved = group->Child(fieldPosition);
    curNode = propertyPosition >= 0 && moved ? moved->Child(propertyPosition) : moved;
    if (wasSelected && curNode)
        tree->Select(curNode);
}

// ---- add ----------------------------------------------------------------------

std::optional<bool> TTblMaster::AddNodeData(IMasterContext& wb, TUpgradeNode* node, bool saveNow)
{
    // Group and property nodes own no element that could be added, so they count as done without
    // touching the catalogue.
    switch (TblNodeRole(node)) {
    case TTblNodeRole::Table: return AddTable(wb, node, saveNow);
    case TTblNodeRole::Field:
    case TTblNodeRole::Index:
    case TTblNodeRole::Trigger: return AddElement(wb, node, saveNow);
    case TTblNodeRole::ValueItem: return AddValueItem(wb, node, saveNow);
    case TTblNodeRole::ExtraLookup: return AddExtraLookup(wb, node, saveNow);
    default: return true;
    }
}

bool TTblMaster::AddTable(IMasterContext& wb, TUpgradeNode* node, bool saveNow)
{
    // Until the add succeeds, the installed tree's node carries the new version's description. src
    // serves as the source of the copy and as the data to put back after a failed save.
    auto* src = node->DataAs<TTblInfo>();
    TTblMan* man = CurMan(wb);
    if (!src || !man)
        return false;
    TTblCollect& items = man->GetItems();
    // Into the catalogue's default file: the file itself for a single DAT
    // file, the master file (or the main one) of a configuration.
    TTblItemPtr item = items.AddItem(man->CurrentFile());
    m_keep.push_back(item);
    m_infos.push_back(item->TblInfo);
    TTblInfo& info = *item->TblInfo;
    // The installed catalogue gets its own copy, so later changes to it do not reach the new
    // version's description. The entry link is set after Assign so that it points at the installed
    // entry in any case.
    info.Assign(*src);
    info.Item = item;
    // Its first save logs a created description, not a changed one.
    info.SetNew(true);
    item->Stale = false;
    // The entry joined the collection before Assign gave it its alias, so the collection is told
    // here that aliases have changed.
    items.AliasesChanged();
    node->SetData(&info);
    wb.ObjectsOf(true)->Add(info.Alias, item.get());
    if (saveNow) {
        try {
            man->SaveTblInfo(info, false);
        } catch (...) {
            // A whole table is rolled back by hand: the node returns to the new version's
            // description, then the list entry and the catalogue entry go, and the exception
            // travels on. The entry is searched by object, since its index in the list is not
            // known here. m_keep still holds the item, so it outlives its removal.
            node->SetData(src);
            const int at = wb.ObjectsOf(true)->IndexOfObject(item.get());
            if (at >= 0)
                wb.ObjectsOf(true)->Delete(at);
            items.RemoveItem(item);
            throw;
        }
    }
    // The children are built from the installed copy, and only after the save, so a failed add
    // leaves none pointing at it.
    BuildTableChildren(node, &info, false);
    return true;
}

bool TTblMaster::AddElement(IMasterContext& wb, TUpgradeNode* node, bool saveNow)
{
    TTblInfo* table = TblOfNode(node);
    if (!table || !node->Data())
        return false;
    TUpgradeNode* newNode = NewCounterpart(wb, node);
    // Worked out before the element is added, so the index refers to the collection as it stands
    // now.
    const int position = TargetPosition(wb, node, newNode);
    TCommandUndo undo;
    auto add = [&](auto* src, auto& items) {
        auto* element = items.Add();
        element->Assign(*src);
        // Add appends, and the move then brings the element to its place. With three elements and
        // the predecessor last, position is 3, which equals Count() - 1 after the add, so the
        // element stays at the end. The min keeps the target inside the collection.
        MoveCfgItem(items, items.Count() - 1, std::min(position, items.Count() - 1));
        // The undo finds the element by its pointer, not by the position it was given, so it
        // removes this very object wherever it stands.
        undo.Add([&items, element] { items.Delete(items.IndexOf(element)); });
        return element;
    };
    TObjectHandle element;
    switch (TblNodeRole(node)) {
    case TTblNodeRole::Field: element = add(node->DataAs<TTblField>(), table->Fields); break;
    case TTblNodeRole::Index: element = add(node->DataAs<TTblIndex>(), table->Indexes); break;
    case TTblNodeRole::Trigger: element = add(node->DataAs<TTblTrigger>(), table->Triggers); break;
    default: return true;
    }
    SaveOrUndo(wb, node, saveNow, undo);
    // Comes after the save: if that fails, the node still carries the new version's element and
    // can be added again. The rebuild then makes the property nodes follow the installed copy.
    node->SetData(element);
    RebuildElementNode(node, false);
    return true;
}

bool TTblMaster::AddValueItem(IMasterContext& wb, TUpgradeNode* node, bool saveNow)
{
    TTblField* field = FieldOfNode(node);
    if (!field)
        return false;
    // A value line has no object of its own, only a place in the field's text. The new tree's item
    // supplies the line, and the node's place in the installed group decides where it goes.
    TUpgradeNode* newItem = NewCounterpart(wb, node);
    TCommandUndo undo;
    SnapshotElement(undo, field);
    field->ValueList = RebuildValueList(*field, node->Parent(), node, ValueLineOfItem(newItem), true, nullptr);
    // The field may have had no list before; its first added line switches the list on.
    field->HasValueList = true;
    SaveOrUndo(wb, node, saveNow, undo);
    return true;
}

bool TTblMaster::AddExtraLookup(IMasterContext& wb, TUpgradeNode* node, bool saveNow)
{
    TTblField* field = FieldOfNode(node);
    auto* src = node->DataAs<TImportedLookup>();
    if (!field || !src)
        return false;
    // Additional links are appended at the end; unlike fields, indexes and triggers, no position
    // is taken from the new version.
    TImportedLookup* link = field->ImportedLookups.Add();
    link->Assign(*src);
    TCommandUndo undo;
    undo.Add([field, link] { field->ImportedLookups.Delete(field->ImportedLookups.IndexOf(link)); });
    SaveOrUndo(wb, node, saveNow, undo);
    node->SetData(link);
    RebuildElementNode(node, false);
    return true;
}

// ---- replace --------------------------------------------------------------------

std::optional<bool> TTblMaster::ReplaceNodeData(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode,
                                                bool saveNow, bool whole)
{
    if (!newNode || !curNode)
        return false;
    // The value-list node is a single property of its field, so it is carried over as one text and
    // its item nodes are rebuilt, whatever the caller passed as whole.
    if (newNode->Text() == TblCaption::ValueList)
        whole = false;
    return whole ? ReplaceWhole(wb, newNode, curNode, saveNow) : ReplaceProperty(wb, newNode, curNode, saveNow);
}

bool TTblMaster::ReplaceWhole(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow)
{
    TTblInfo* cur = TblOfNode(curNode);
    TTblInfo* src = TblOfNode(newNode);
    if (!cur || !src)
        return false;
    TCommandUndo undo;
    TUpgradeTree* tree = curNode->Tree();
    // Replaced elements are retired, not destroyed: the old nodes (which the
    // workbench puts back when the save fails) still point at them.
    auto replaceAll = [&](auto& curItems, const auto& srcItems) {
        // The old objects move into a shared holder, which the undo step and the caller both keep.
        // After a failed save the undo moves the same objects back, so pointers in the old nodes
        // stay right; after a good save the caller hands the holder to Retire.
        auto old = std::make_shared<std::decay_t<decltype(TakeCfgItems(curItems))>>(TakeCfgItems(curItems));
        curItems.Assign(srcItems);
        undo.Add([&curItems, old] {
            PutCfgItems(curItems, std::move(*old));
        });
        return old;
    };
    const TTblNodeRole role = TblNodeRole(curNode);
    const QString& text = curNode->Text();

    if (role == TTblNodeRole::Table) {
        // The snapshot covers only the table's own properties; each replaceAll below adds the undo
        // step for its own collection. Together they restore the complete table.
        SnapshotTable(undo, cur);
        auto fields = replaceAll(cur->Fields, src->Fields);
        auto indexes = replaceAll(cur->Indexes, src->Indexes);
        auto triggers = replaceAll(cur->Triggers, src->Triggers);
        // Replacing the content must not turn the table into another catalogue entry or change
        // whether its next save counts as the first, so both values are carried across Assign.
        const bool isNew = cur->IsNew();
        auto item = cur->Item;
        cur->Assign(*src, true);
        cur->SetNew(isNew);
        cur->Item = item;
        SaveOrUndo(wb, curNode, saveNow, undo);
        Retire(fields);
        Retire(indexes);
        Retire(triggers);
        // The old child nodes point at retired elements, so they are dropped and built anew from
        // the installed description.
        tree->DeleteChildren(curNode);
        BuildTableChildren(curNode, cur, false);
        return true;
    }
    if (role == TTblNodeRole::TableProp && (text == TblCaption::Fields || text == TblCaption::Indexes ||
                                            text == TblCaption::Triggers)) {
        // The three collections give holders of different types. shared_ptr<void> takes any of
        // them and still destroys the content by its real type.
        std::shared_ptr<void> old;
        if (text == TblCaption::Fields)
            old = replaceAll(cur->Fields, src->Fields);
        else if (text == TblCaption::Indexes)
            old = replaceAll(cur->Indexes, src->Indexes);
        else
            old = replaceAll(cur->Triggers, src->Triggers);
        SaveOrUndo(wb, curNode, saveNow, undo);
        Retire(old);
        tree->DeleteChildren(curNode);
        BuildGroupChildren(curNode, cur, false);
        return true;
    }
    if (role == TTblNodeRole::Field) {
        auto* curField = curNode->DataAs<TTblField>();
        auto* srcField = newNode->DataAs<TTblField>();
        if (!curField || !srcField)
            return false;
        SnapshotElement(undo, curField);
        // The old links leave the field before Assign, which would otherwise work on the very
        // objects the link nodes still point at. The undo step puts these objects back, and Retire
        // takes them over after the save.
        auto links = std::make_shared<std::vector<std::unique_ptr<TImportedLookup>>>(
            TakeCfgItems(curField->ImportedLookups));
        undo.Add([curField, links] { PutCfgItems(curField->ImportedLookups, std::move(*links)); });
        curField->Assign(*srcField);
        // A field whose predecessor differs also takes the new version's place.
        TUpgradeNode* prev = newNode->Child(fpPrevField);
        int to = -1;
        if (prev && prev->State() == nsDiff) {
            to = FieldMoveTarget(wb, newNode, curNode);
            if (to >= 0) {
                // The starting index is taken before the move. The undo looks up the field's
                // current index and moves it back to this one, so it does not depend on where the
                // field was put.
                const int from = cur->Fields.IndexOf(curField);
                MoveCfgItem(cur->Fields, from, to);
                undo.Add([cur, curField, from] { MoveCfgItem(cur->Fields, cur->Fields.IndexOf(curField), from); });
            }
        }
        SaveOrUndo(wb, curNode, saveNow, undo);
        Retire(links);
        // A move changes the predecessor shown by other fields as well. In A, B, C, D, moving D
        // behind A also makes D the predecessor of B, so the whole group is rebuilt; without a
        // move the field's own node is enough.
        if (to >= 0)
            RebuildFieldsGroup(curNode, to);
        else
            RebuildElementNode(curNode, false);
        return true;
    }
    // These elements are changed in place: the object stays the same and only its content is
    // assigned, so the node's pointer remains valid and just its children need rebuilding.
    if (role == TTblNodeRole::Index || role == TTblNodeRole::Trigger || role == TTblNodeRole::ExtraLookup) {
        if (!curNode->Data() || !newNode->Data())
            return false;
        if (role == TTblNodeRole::Index) {
            auto* c = curNode->DataAs<TTblIndex>();
            SnapshotElement(undo, c);
            c->Assign(*newNode->DataAs<TTblIndex>());
        } else if (role == TTblNodeRole::Trigger) {
            auto* c = curNode->DataAs<TTblTrigger>();
            SnapshotElement(undo, c);
            c->Assign(*newNode->DataAs<TTblTrigger>());
        } else {
            auto* c = curNode->DataAs<TImportedLookup>();
            SnapshotElement(undo, c);
            c->Assign(*newNode->DataAs<TImportedLookup>());
        }
        SaveOrUndo(wb, curNode, saveNow, undo);
        RebuildElementNode(curNode, false);
        return true;
    }
    if (role == TTblNodeRole::FieldProp && text == TblCaption::Lookup) {
        TTblField* curField = FieldOfNode(curNode);
        TTblField* srcField = FieldOfNode(newNode);
        if (!curField || !srcField)
            return false;
        SnapshotElement(undo, curField);
        // The lookup's properties belong to the field itself, so they are copied one position at a
        // time under one snapshot and written by one save; the field's other properties stay
        // untouched.
        for (int position = 0; position < LookupPropertyCaptions().size(); ++position)
            ApplyLookupProperty(*curField, *srcField, position);
        SaveOrUndo(wb, curNode, saveNow, undo);
        return true;
    }
    if (role == TTblNodeRole::FieldProp && text == TblCaption::ExtraLookups) {
        TTblField* curField = FieldOfNode(curNode);
        TTblField* srcField = FieldOfNode(newNode);
        if (!curField || !srcField)
            return false;
        auto old = replaceAll(curField->ImportedLookups, srcField->ImportedLookups);
        SaveOrUndo(wb, curNode, saveNow, undo);
        Retire(old);
        tree->DeleteChildren(curNode);
        BuildExtraLookupNodes(curNode, curField, false);
        return true;
    }
    // What has no branch above, such as a plain property or a value-list line, is the same change
    // with or without whole.
    return ReplaceProperty(wb, newNode, curNode, saveNow);
}

bool TTblMaster::ReplaceProperty(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow)
{
    TCommandUndo undo;
    // The index among the siblings is the property's number, and the same number is applied to
    // both versions, so both trees must build their property nodes in the same order.
    const int position = curNode->Index();
    switch (TblNodeRole(curNode)) {
    case TTblNodeRole::TableProp: {
        TTblInfo* cur = TblOfNode(curNode);
        TTblInfo* src = TblOfNode(newNode);
        if (!cur || !src)
            return false;
        SnapshotTable(undo, cur);
        if (!ApplyTableProperty(*cur, *src, position))
            return false;
        SaveOrUndo(wb, curNode, saveNow, undo);
        return true;
    }
    case TTblNodeRole::FieldProp: {
        TTblField* cur = FieldOfNode(curNode);
        TTblField* src = FieldOfNode(newNode);
        if (!cur || !src)
            return false;
        SnapshotElement(undo, cur);
        int moveTo = -1;
        if (position == fpPrevField) {
            // The field takes the new version's place among the fields.
            TTblInfo* table = TblOfNode(curNode);
            // The property node's parent is the field node, and the move is worked out between the
            // two field nodes. This property is not copied as a value: a field's predecessor
            // follows from its place in the collection.
            moveTo = FieldMoveTarget(wb, newNode->Parent(), curNode->Parent());
            if (moveTo >= 0) {
                const int from = table->Fields.IndexOf(cur);
                MoveCfgItem(table->Fields, from, moveTo);
                undo.Add([table, cur, from] { MoveCfgItem(table->Fields, table->Fields.IndexOf(cur), from); });
            }
        } else {
            // Only shortening asks: going from 50 to 30 needs a Yes, going from 30 to 50 does not.
            // Any other answer returns before the field is changed or saved.
            if (position == fpLength && src->Length < cur->Length &&
                ShowMessageBox(QStringLiteral("Длина поля ") + cur->Alias + QStringLiteral(" будет уменьшена.\nВы уверены?"),
                               wb.RunCaption(), MB_YESNO | MB_ICONQUESTION) != IDYES)
                return false;
            if (!ApplyOrRefuse(FieldNodeProps(), *cur, *src, position, QStringLiteral("Нет свойства поля")))
                return false;
        }
        SaveOrUndo(wb, curNode, saveNow, undo);
        if (position == fpValueList) {
            curNode->Tree()->DeleteChildren(curNode);
            BuildValueListItems(curNode, cur, false);
        }
        // Must stay the last use of the tree here, because the rebuild deletes the node that
        // curNode pointed at and sets it to the new one.
        if (moveTo >= 0)
            RebuildFieldsGroup(curNode, moveTo);
        return true;
    }
    case TTblNodeRole::IndexProp: {
        TTblIndex* cur = IndexOfNode(curNode);
        TTblIndex* src = IndexOfNode(newNode);
        if (!cur || !src)
            return false;
        SnapshotElement(undo, cur);
        if (!ApplyIndexProperty(*cur, *src, position))
            return false;
        SaveOrUndo(wb, curNode, saveNow, undo);
        // Position 0 is the index's name, which is also the caption of the parent node, so that
        // caption has to follow. The trigger branch below does the same.
        if (position == 0)
            curNode->Parent()->SetText(cur->IndexName);
        return true;
    }
    case TTblNodeRole::TriggerProp: {
        TTblTrigger* cur = TriggerOfNode(curNode);
        TTblTrigger* src = TriggerOfNode(newNode);
        if (!cur || !src)
            return false;
        SnapshotElement(undo, cur);
        if (!ApplyTriggerProperty(*cur, *src, position))
            return false;
        SaveOrUndo(wb, curNode, saveNow, undo);
        if (position == 0)
            curNode->Parent()->SetText(cur->TriggerName);
        return true;
    }
    case TTblNodeRole::ValueItem: {
        TTblField* cur = FieldOfNode(curNode);
        if (!cur)
            return false;
        SnapshotElement(undo, cur);
        // The item replaces an existing line, so changedIsAdded is false and its old line is
        // skipped; otherwise the old text would slip down to the next item. Only this line changes
        // in the field's text.
        cur->ValueList = RebuildValueList(*cur, curNode->Parent(), curNode, ValueLineOfItem(newNode), false, nullptr);
        cur->HasValueList = true;
        SaveOrUndo(wb, curNode, saveNow, undo);
        curNode->SetText(newNode->Text());
        return true;
    }
    case TTblNodeRole::LookupProp: {
        TTblField* cur = FieldOfNode(curNode);
        TTblField* src = FieldOfNode(newNode);
        if (!cur || !src)
            return false;
        SnapshotElement(undo, cur);
        if (!ApplyLookupProperty(*cur, *src, position))
            return false;
        SaveOrUndo(wb, curNode, saveNow, undo);
        return true;
    }
    case TTblNodeRole::ExtraLookupProp: {
        // An additional link is an object of its own, so the snapshot covers just the link and not
        // the field around it.
        TImportedLookup* cur = ExtraLookupOfNode(curNode);
        TImportedLookup* src = ExtraLookupOfNode(newNode);
        if (!cur || !src)
            return false;
        SnapshotElement(undo, cur);
        if (!ApplyExtraLookupProperty(*cur, *src, position))
            return false;
        SaveOrUndo(wb, curNode, saveNow, undo);
        return true;
    }
    default:
        // An element node replaced without whole ends here: nothing is altered or saved, and the
        // call counts as done.
        return true;
    }
}

// ---- delete -----------------------------------------------------------------------

std::optional<bool> TTblMaster::DeleteNodeData(IMasterContext& wb, TUpgradeNode* node)
{
    switch (TblNodeRole(node)) {
    case TTblNodeRole::Table: return DeleteTable(wb, node);
    case TTblNodeRole::Field:
    case TTblNodeRole::Index:
    case TTblNodeRole::Trigger:
    case TTblNodeRole::ValueItem:
    case TTblNodeRole::ExtraLookup: return DeleteElement(wb, node);
    default: return true;
    }
}

bool TTblMaster::DeleteTable(IMasterContext& wb, TUpgradeNode* node)
{
    TTblInfo* info = TblOfNode(node);
    TTblMan* man = CurMan(wb);
    if (!info || !man)
        return false;
    // The entry is found by alias in the installed catalogue; if there is none, nothing is deleted
    // and the command reports failure.
    TTblItemPtr item = man->FindItem(info->Alias);
    if (!item)
        return false;
    // The entry stays alive for the node until the run ends.
    m_keep.push_back(item);
    // Deletes at once and without an undo step. The list entry is removed afterwards, so an
    // exception here leaves the list as it was.
    man->DeleteTblInfo(item, false);
    // The list entry of exactly this entry (the list may be sorted otherwise
    // than the tree).
    const int at = wb.ObjectsOf(true)->IndexOfObject(item.get());
    if (at >= 0)
        wb.ObjectsOf(true)->Delete(at);
    return true;
}

bool TTblMaster::DeleteElement(IMasterContext& wb, TUpgradeNode* node)
{
    TTblInfo* table = TblOfNode(node);
    if (!table)
        return false;
    TCommandUndo undo;
    // The element leaves its collection but lives on: the node still
    // carries it, and a failed save puts the very object back.
    auto takeOut = [&](auto& items, auto* element) {
        // The index is remembered so that a failed save puts the element back in its old place,
        // not at the end.
        const int index = items.IndexOf(element);
        auto holder = std::make_shared<decltype(TakeCfgItem(items, index))>(TakeCfgItem(items, index));
        // An empty holder means nothing was taken out, so there is nothing to undo or retire.
        if (!*holder)
            return;
        undo.Add([&items, index, holder] { PutCfgItem(items, index, std::move(*holder)); });
        // Retiring before the save does not stand in the way of an undo: the holder is shared, and
        // the undo step moves the element out of it back into the collection.
        Retire(holder);
    };
    switch (TblNodeRole(node)) {
    case TTblNodeRole::Field: takeOut(table->Fields, node->DataAs<TTblField>()); break;
    case TTblNodeRole::Index: takeOut(table->Indexes, node->DataAs<TTblIndex>()); break;
    case TTblNodeRole::Trigger: takeOut(table->Triggers, node->DataAs<TTblTrigger>()); break;
    case TTblNodeRole::ExtraLookup: {
        TTblField* field = FieldOfNode(node);
        if (!field)
            return false;
        takeOut(field->ImportedLookups, node->DataAs<TImportedLookup>());
        break;
    }
    case TTblNodeRole::ValueItem: {
        TTblField* field = FieldOfNode(node);
        if (!field)
            return false;
        SnapshotElement(undo, field);
        field->ValueList = RebuildValueList(*field, node->Parent(), nullptr, QString(), false, node);
        // Removing the last line leaves an empty text, and the field then counts as having no
        // value list at all.
        field->HasValueList = !field->ValueList.isEmpty();
        break;
    }
    default:
        return true;
    }
    // Deletions are saved at once, with no saveNow choice; the nodes themselves are not touched
    // here.
    SaveOrUndo(wb, node, true, undo);
    return true;
}
