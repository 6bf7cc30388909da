// The table-form master's changes: adding, replacing and deleting table
// forms, their elements and single properties in the installed catalogue,
// each saved at once when the workbench asks.
#include "masters/TfMaster.h"
#include "masters/MasterTexts.h"

#include "workbench/ObjectList.h"
#include "workbench/UpgradeTree.h"
#include "workbench/MasterContext.h"
#include "workbench/WorkbenchUtils.h"
#include "common/MessageBox.h"
#include "masters/CfgItemsAccess.h"
#include "masters/TblMasterNodes.h"
#include "masters/TfMasterNodes.h"
#include "masters/TfMasterProps.h"

#include <algorithm>
#include <functional>

// What a failed save puts back: the description as it was before the
// change (its elements anew; the changed ones are retired, since the nodes
// the workbench puts back still point at them).
namespace {

// Copies the property at one position of the table from src to cur through ApplyProperty. When
// that yields false, the user is told with the given text and the caller gets false, so it can
// stop before saving.
template <class R>
bool ApplyTfOrRefuse(const TTblNodeProps<R>& props, R& cur, const R& src, int position, const QString& refusal)
{
    if (ApplyProperty(props, cur, src, position))
        return true;
    Refuse(refusal);
    return false;
}

// The number an added condition or total gets: one more than the largest
// in the collection, 0 for an empty one.
template <class C, class F>
int32_t NextNumber(const C& items, F number)
{
    // Starting from 0 also covers an empty collection and one that holds only negative numbers.
    // Numbers 2, 5 and 3 give 3, then 6, then still 6, so the added one becomes 6; gaps are not
    // filled.
    int32_t next = 0;
    for (const auto& item : items)
        next = std::max(next, number(*item) + 1);
    return next;
}

// The list text of a print-form or report group from the captions of its
// children, leaving one out.
QString ListTextOf(const TUpgradeNode* group, const TUpgradeNode* without = nullptr)
{
    // The text follows the order of the child nodes. Children A, B and C give "A;B;C", and with B
    // left out "A;C"; a group without children gives an empty list.
    QStringList pieces;
    for (int i = 0; i < group->Count(); ++i)
        if (group->Child(i) != without)
            pieces << group->Child(i)->Text();
    return pieces.join(QLatin1Char(';'));
}

// Returns the field itself, not a copy, so callers assign through it. Every role other than
// PrintForm leads to the report templates, so call it only for a print-form or a report node.
QString& ListOf(TTfInfo& info, TTfNodeRole role)
{
    return role == TTfNodeRole::PrintForm ? info.PrintForms : info.ReportTemplates;
}

// The caption an element node shows for its element.
QString ElementCaption(const TUpgradeNode* node)
{
    // Reads the caption from the element's data and not from the node, so it is right straight
    // after an Assign, while the node still shows its old text. The data is dereferenced
    // unchecked: an element node must carry an object of the type its role stands for.
    switch (TfNodeRole(node)) {
    case TTfNodeRole::Tree: return node->DataAs<const TTreeInfoItem>()->TreeName;
    case TTfNodeRole::Column: return TfColumnCaption(*node->DataAs<const TTfColumn>());
    case TTfNodeRole::Cond: return TfCondCaption(*node->DataAs<const TCondItem>());
    case TTfNodeRole::Total: return node->DataAs<const TXTotal>()->Name;
    case TTfNodeRole::Order: return node->DataAs<const TOrder>()->Caption;
    case TTfNodeRole::Button: return TfButtonCaption(*node->DataAs<const TTfToolItem>());
    case TTfNodeRole::Color: return node->DataAs<const TCondGroup>()->Name;
    default: return node->Text();
    }
}

// The position of the "previous" property of an element role.
int PrevPosition(TTfNodeRole role)
{
    // The value is compared with a node's index among its siblings and used as a child index. -1
    // means that the role has no place to take over, as with colourings, and callers then skip the
    // move.
    switch (role) {
    case TTfNodeRole::Tree: return ttrPrev;
    case TTfNodeRole::Column: return tcpPrev;
    case TTfNodeRole::Cond: return tcdPrev;
    case TTfNodeRole::Total: return ttoPrev;
    case TTfNodeRole::Order: return torPrev;
    case TTfNodeRole::Button: return tbtPrev;
    default: return -1;
    }
}

} // namespace

// ---- helpers ----------------------------------------------------------------------

void TTfMaster::SaveFormOfNode(IMasterContext& wb, TUpgradeNode* node)
{
    // Any node of the form will do, since the whole description is found from it and written as
    // one; there is no saving of a single element. Without a description or an installed catalogue
    // nothing is written.
    TTfInfo* info = TfOfNode(node);
    TTfMan* man = CurMan(wb);
    if (!info || !man)
        return;
    // The link is refreshed by alias before the write. If the catalogue has no item of that alias,
    // the description keeps the link it had.
    if (TTfItemPtr item = man->FindItem(info->Alias))
        info->Item = item;
    man->SaveTfInfo(*info, false);
}

// The undo steps must be recorded before the change is made, and the change must be complete
// before this call. Without saveNow this neither writes nor restores anything, and the changed
// description waits for a later save.
void TTfMaster::SaveOrUndo(IMasterContext& wb, TUpgradeNode* node, bool saveNow, TCommandUndo& undo)
{
    if (saveNow)
        undo.SaveOrUndo([&] { SaveFormOfNode(wb, node); });
}

// Must be called before the first change to the description, as it records the state at the time
// of the call. Both info and this master have to outlive the undo, because the restoring step
// works on them.
void TTfMaster::SnapshotForm(TCommandUndo& undo, TTfInfo* info)
{
    undo.Snapshot(*info, [this](TTfInfo& target, const TTfInfo& saved) {
        // The new flag and the catalogue link are taken from the description as it stands at the
        // time of the undo and set again after Assign, so putting back the contents does not
        // change which item the description belongs to.
        const bool isNew = target.IsNew();
        auto item = target.Item;
        // The present elements have to leave before Assign fills the collections again: nodes may
        // still point at them, so they are kept alive instead of being overwritten or freed.
        RetireElements(target);
        target.Assign(saved);
        target.SetNew(isNew);
        target.Item = item;
    });
}

// The flag false picks the new version's tree, while true, as in TargetPosition, picks the
// installed one.
TUpgradeNode* TTfMaster::NewCounterpart(IMasterContext& wb, TUpgradeNode* curNode)
{
    return wb.Counterpart(wb.TreeOf(false), curNode);
}

// Gives the index at which the new element is to stand, not that of its predecessor. With new
// order A, B, X and installed A, B, C, the nearest predecessor of X is B at index 1, so the result
// is 2.
int TTfMaster::TargetPosition(IMasterContext& wb, TUpgradeNode* newElementNode)
{
    // The nearest predecessor in the new version that has an installed
    // counterpart; in a batch the new ones added before count as well, so
    // that they keep their order.
    for (TUpgradeNode* p = newElementNode ? newElementNode->PrevSibling() : nullptr; p; p = p->PrevSibling()) {
        // A node of the installed tree that still carries the very object of the new version has
        // not been added yet, so it has no index in the installed collection and the search goes
        // on to the one before it.
        TUpgradeNode* cp = wb.Counterpart(wb.TreeOf(true), p);
        if (!cp || !cp->Data() || cp->Data() == p->Data())
            continue;
        const TTfInfo* info = TfOfNode(cp);
        const int index = info ? TfElementIndex(*info, cp) : -1;
        if (index >= 0)
            return index + 1;
    }
    // No predecessor has an installed counterpart, or there is no new node at all: the element
    // goes to the front.
    return 0;
}

// ---- add --------------------------------------------------------------------------

std::optional<bool> TTfMaster::AddNodeData(IMasterContext& wb, TUpgradeNode* node, bool saveNow)
{
    // The node is one of the installed tree that still carries the new version's object. Each add
    // step copies that object into the installed description and, where the role has data of its
    // own, points the node at the copy. Other roles change nothing and answer true.
    switch (TfNodeRole(node)) {
    case TTfNodeRole::Form: return AddForm(wb, node, saveNow);
    case TTfNodeRole::Tree:
    case TTfNodeRole::Column:
    case TTfNodeRole::Cond:
    case TTfNodeRole::Total:
    case TTfNodeRole::Order:
    case TTfNodeRole::Button: return AddElement(wb, node, saveNow);
    case TTfNodeRole::PrintForm:
    case TTfNodeRole::Report: return AddListItem(wb, node, saveNow);
    case TTfNodeRole::Color: return AddColor(wb, node, saveNow);
    case TTfNodeRole::ExtraLookup: return AddExtraLookup(wb, node, saveNow);
    default: return true;
    }
}

// Creates the catalogue item, the description and the list entry first and saves last. If the save
// throws, these steps are taken back one by one, since there is no earlier description that a
// snapshot could restore.
bool TTfMaster::AddForm(IMasterContext& wb, TUpgradeNode* node, bool saveNow)
{
    auto* src = node->DataAs<TTfInfo>();
    TTfMan* man = CurMan(wb);
    if (!src || !man)
        return false;
    TTfCollect& items = man->GetItems();
    // Into the catalogue's main file, the one of the highest priority.
    TTfItemPtr item = items.AddItem(man->CurrentFile());
    item->Alias = src->Alias;
    item->Caption = src->Caption;
    m_keep.push_back(item);
    // The installed side gets a copy of its own: the new version's
    // description keeps its own catalogue item whatever becomes of this one.
    auto obj = std::make_unique<TfInfoObj>();
    // The description lives inside a heap object, so its address stays the same when obj is moved
    // into m_curObjs. The node and the object list can therefore hold plain pointers to it.
    TTfInfo& info = obj->Info;
    info.Assign(*src);
    info.Item = item;
    // Its first save logs a created description, not a changed one.
    info.SetNew(true);
    obj->Item = item;
    node->SetData(&info);
    wb.ObjectsOf(true)->Add(info.Alias, obj.get());
    TfInfoObj* added = obj.get();
    m_curObjs.push_back(std::move(obj));
    if (saveNow) {
        try {
            man->SaveTfInfo(info, false);
        } catch (...) {
            // The node gets the new version's description back, so that the form counts as not yet
            // added and the command can be repeated. The unused copy stays in m_curObjs and the
            // item in m_keep, which keeps pointers taken meanwhile valid.
            node->SetData(src);
            // The entry is looked up by object and not assumed to be the last, because the list
            // may place entries in an order of its own.
            const int at = wb.ObjectsOf(true)->IndexOfObject(added);
            if (at >= 0)
                wb.ObjectsOf(true)->Delete(at);
            items.RemoveItem(item);
            info.Item.reset();
            throw;
        }
    }
    // The children are built from the installed copy, not from src, so that later changes to them
    // reach the installed description. This comes after the save, so a failed one leaves the
    // node's children as they were.
    BuildFormChildren(node, &info, false);
    return true;
}

// Copies one element of the new version into the installed collection at the place TargetPosition
// finds. The position is worked out first, while the node still carries the new version's object.
bool TTfMaster::AddElement(IMasterContext& wb, TUpgradeNode* node, bool saveNow)
{
    TTfInfo* info = TfOfNode(node);
    if (!info || !node->Data())
        return false;
    const int position = TargetPosition(wb, NewCounterpart(wb, node));
    TCommandUndo undo;
    SnapshotForm(undo, info);
    auto add = [&](auto* src, auto& items) {
        auto* element = items.Add();
        element->Assign(*src);
        // Add puts the element at the end, from where it is moved to its place. With three
        // installed elements and position 2 it goes from index 3 to 2, and the former third one
        // follows it. The limit keeps the target inside the collection.
        MoveCfgItem(items, items.Count() - 1, std::min(position, items.Count() - 1));
        return element;
    };
    TObjectHandle element;
    switch (TfNodeRole(node)) {
    case TTfNodeRole::Tree: element = add(node->DataAs<TTreeInfoItem>(), info->Trees); break;
    case TTfNodeRole::Column: element = add(node->DataAs<TTfColumn>(), info->Columns); break;
    case TTfNodeRole::Cond: {
        // The number is taken before the copy joins the collection, so the number the copy brings
        // along cannot raise it. It is then set after Assign, which would otherwise have the last
        // word. Totals are handled the same way below.
        const int32_t number = NextNumber(info->Conds, [](const TCondItem& c) { return c.Id; });
        auto* cond = add(node->DataAs<TCondItem>(), info->Conds);
        cond->Id = number;
        element = cond;
        break;
    }
    case TTfNodeRole::Total: {
        const int32_t number = NextNumber(info->Totals, [](const TXTotal& t) { return t.Number; });
        auto* total = add(node->DataAs<TXTotal>(), info->Totals);
        total->Number = number;
        element = total;
        break;
    }
    case TTfNodeRole::Order: element = add(node->DataAs<TOrder>(), info->Orders); break;
    case TTfNodeRole::Button: element = add(node->DataAs<TTfToolItem>(), info->ToolBar); break;
    default: return true;
    }
    SaveOrUndo(wb, node, saveNow, undo);
    // The node turns to the installed copy only after the save. If an exception leaves the save,
    // the node still carries the new version's element, which outlives the restored description.
    node->SetData(element);
    RebuildTfElementNode(node, false);
    return true;
}

// Print forms and reports have no objects of their own, only a text in the description. The whole
// list is therefore written anew from the captions under the parent, this node's among them: A and
// B with C added give "A;B;C".
bool TTfMaster::AddListItem(IMasterContext& wb, TUpgradeNode* node, bool saveNow)
{
    TTfInfo* info = TfOfNode(node);
    if (!info)
        return false;
    TCommandUndo undo;
    SnapshotForm(undo, info);
    ListOf(*info, TfNodeRole(node)) = ListTextOf(node->Parent());
    SaveOrUndo(wb, node, saveNow, undo);
    return true;
}

// Colourings sit in a fixed row of slots, not in a growing collection, so adding one means filling
// the first empty slot. When none is empty, the user is told and nothing changes.
bool TTfMaster::AddColor(IMasterContext& wb, TUpgradeNode* node, bool saveNow)
{
    TTfInfo* info = TfOfNode(node);
    auto* src = node->DataAs<TCondGroup>();
    if (!info || !src)
        return false;
    auto free = std::find_if(info->RowColors.begin(), info->RowColors.end(), [](const auto& c) { return !c; });
    if (free == info->RowColors.end()) {
        Refuse(QStringLiteral("Превышен лимит раскрасок поля. Добавить нельзя!"));
        return false;
    }
    // Slots count from 0 and colouring numbers from 1: with slots 0 and 1 taken, the new one goes
    // into slot 2 and gets number 3, whatever number it had in the new version.
    const int slot = int(free - info->RowColors.begin());
    TCommandUndo undo;
    SnapshotForm(undo, info);
    *free = std::make_unique<TCondGroup>(QString(), 0xFFFFFF, true, 0, true);
    TCondGroup* color = free->get();
    color->Assign(*src);
    color->Number = slot + 1;
    SaveOrUndo(wb, node, saveNow, undo);
    node->SetData(color);
    RebuildTfElementNode(node, false);
    return true;
}

// The link goes to the end of the list of the column that the node stands under. Unlike the
// elements in AddElement, it takes over no place from the new version.
bool TTfMaster::AddExtraLookup(IMasterContext& wb, TUpgradeNode* node, bool saveNow)
{
    TTfInfo* info = TfOfNode(node);
    TTfColumn* column = TfColumnOfNode(node);
    auto* src = node->DataAs<TImportedLookup>();
    if (!info || !column || !src)
        return false;
    TCommandUndo undo;
    SnapshotForm(undo, info);
    TImportedLookup* link = column->ImportedLookups.Add();
    link->Assign(*src);
    SaveOrUndo(wb, node, saveNow, undo);
    node->SetData(link);
    RebuildTfElementNode(node, false);
    return true;
}

// ---- replace ----------------------------------------------------------------------

std::optional<bool> TTfMaster::ReplaceNodeData(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode,
                                               bool saveNow, bool whole)
{
    if (!newNode || !curNode)
        return false;
    // The two lists are list texts: always replaced as a property.
    if (TfNodeRole(newNode) == TTfNodeRole::FormProp &&
        (newNode->Index() == tfpPrintForms || newNode->Index() == tfpReports))
        whole = false;
    return whole ? ReplaceWhole(wb, newNode, curNode, saveNow) : ReplaceProperty(wb, newNode, curNode, saveNow);
}

// The role of the installed node decides; the new node is expected to be its counterpart of the
// same role. Roles without a whole of their own end in ReplaceProperty, which records its own
// undo.
bool TTfMaster::ReplaceWhole(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow)
{
    const TTfNodeRole role = TfNodeRole(curNode);
    switch (role) {
    case TTfNodeRole::Form: return ReplaceForm(wb, newNode, curNode, saveNow);
    case TTfNodeRole::FormProp: return ReplaceGroup(wb, newNode, curNode, saveNow);
    case TTfNodeRole::Tree:
    case TTfNodeRole::Column:
    case TTfNodeRole::Cond:
    case TTfNodeRole::Total:
    case TTfNodeRole::Order:
    case TTfNodeRole::Button:
    case TTfNodeRole::Color: return ReplaceElement(wb, newNode, curNode, saveNow);
    default: break;
    }
    TTfInfo* info = TfOfNode(curNode);
    if (!info)
        return false;
    TCommandUndo undo;
    // A link to a reference book: every one of its properties.
    auto copyAll = [&](const auto& props, auto* cur, const auto* src) {
        if (!cur || !src)
            return false;
        SnapshotForm(undo, info);
        // Goes through the whole property table, so a property added to the table is carried over
        // here without further change. A position that ApplyProperty turns down is passed over.
        for (int position = 0; position < int(props.size()); ++position)
            ApplyProperty(props, *cur, *src, position);
        SaveOrUndo(wb, curNode, saveNow, undo);
        return true;
    };
    if (role == TTfNodeRole::ColumnProp && curNode->Index() == tcpLookup)
        return copyAll(TfColumnLookupNodeProps(), TfColumnOfNode(curNode), TfColumnOfNode(newNode));
    if (role == TTfNodeRole::CondProp && curNode->Index() == tcdLookup)
        return copyAll(TfCondLookupNodeProps(), TfCondOfNode(curNode), TfCondOfNode(newNode));
    if (role == TTfNodeRole::ColumnProp && curNode->Index() == tcpExtraLookups) {
        TTfColumn* cur = TfColumnOfNode(curNode);
        const TTfColumn* src = TfColumnOfNode(newNode);
        if (!cur || !src)
            return false;
        SnapshotForm(undo, info);
        // The old links are taken out and retired before Assign, because the child nodes point at
        // them until they are deleted below.
        for (auto& link : TakeCfgItems(cur->ImportedLookups))
            Retire(std::move(link));
        cur->ImportedLookups.Assign(src->ImportedLookups);
        SaveOrUndo(wb, curNode, saveNow, undo);
        curNode->Tree()->DeleteChildren(curNode);
        BuildTfExtraLookupNodes(curNode, cur, false);
        return true;
    }
    if (role == TTfNodeRole::ExtraLookup) {
        auto* cur = curNode->DataAs<TImportedLookup>();
        const auto* src = newNode->DataAs<const TImportedLookup>();
        if (!cur || !src)
            return false;
        SnapshotForm(undo, info);
        // The contents are copied into the existing link, so its address and the node's pointer to
        // it stay valid. Only the text and the children need renewing.
        cur->Assign(*src);
        SaveOrUndo(wb, curNode, saveNow, undo);
        curNode->SetText(newNode->Text());
        RebuildTfElementNode(curNode, false);
        return true;
    }
    return ReplaceProperty(wb, newNode, curNode, saveNow);
}

// Overwrites the installed description in place, so the node and the object list go on pointing at
// the same object. What belongs to the installation is put aside before Assign and set again after
// it.
bool TTfMaster::ReplaceForm(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow)
{
    TTfInfo* cur = TfOfNode(curNode);
    const TTfInfo* src = TfOfNode(newNode);
    if (!cur || !src)
        return false;
    TCommandUndo undo;
    SnapshotForm(undo, cur);
    // Who may export the installed form's rows is the installation's
    // decision: a release must not widen it, for CSV no more than for
    // Excel and DBF.
    const int32_t excel = cur->ExcelAccess, dbf = cur->DbfAccess, csv = cur->CsvAccess;
    const QString excelList = cur->ExcelAccessList, dbfList = cur->DbfAccessList, csvList = cur->CsvAccessList;
    // Whether the description is new and which catalogue item it belongs to are facts of the
    // installed side. Without setting them again, the result would depend on what Assign takes
    // over from the new version.
    const bool isNew = cur->IsNew();
    const auto item = cur->Item;
    RetireElements(*cur);
    cur->Assign(*src);
    cur->SetNew(isNew);
    cur->Item = item;
    cur->ExcelAccess = excel;
    cur->DbfAccess = dbf;
    cur->CsvAccess = csv;
    cur->ExcelAccessList = excelList;
    cur->DbfAccessList = dbfList;
    cur->CsvAccessList = csvList;
    SaveOrUndo(wb, curNode, saveNow, undo);
    // The old child nodes stand for elements that have been retired, so they are dropped and built
    // anew from the description as it now is.
    curNode->Tree()->DeleteChildren(curNode);
    BuildFormChildren(curNode, cur, false);
    return true;
}

// Replaces all elements under one group of the form. In most cases the installed elements are
// retired and copies of the new ones take their place; events and colourings have fixed slots and
// are handled in place.
bool TTfMaster::ReplaceGroup(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow)
{
    TTfInfo* cur = TfOfNode(curNode);
    const TTfInfo* src = TfOfNode(newNode);
    if (!cur || !src)
        return false;
    TCommandUndo undo;
    SnapshotForm(undo, cur);
    // Retiring comes before Assign, since the nodes of the group point at the old items until the
    // children are rebuilt at the end.
    auto replaceAll = [this](auto& curItems, const auto& srcItems) {
        for (auto& item : TakeCfgItems(curItems))
            Retire(std::move(item));
        curItems.Assign(srcItems);
    };
    switch (curNode->Index()) {
    case tfpTrees:
        // The current tree may be one of the elements about to be retired, so the pointer is
        // cleared before they leave.
        cur->CurrentTree = nullptr;
        replaceAll(cur->Trees, src->Trees);
        break;
    case tfpEvents:
        cur->AssignEvents(*src);
        break;
    case tfpColumns:
        replaceAll(cur->Columns, src->Columns);
        break;
    case tfpConds:
        // The casts bring both sides down to the item collection that Conds is built on, so
        // replaceAll works on that base instead of on the type of Conds itself.
        replaceAll(static_cast<TCfgItems<TCondItem>&>(cur->Conds), static_cast<const TCfgItems<TCondItem>&>(src->Conds));
        break;
    case tfpOrders:
        // Both pointers may refer to orders that are about to be retired, so they are cleared
        // first, like the current tree above.
        cur->Orders.Current = cur->Orders.Previous = nullptr;
        for (auto& item : TakeCfgItems(cur->Orders))
            Retire(std::move(item));
        cur->Orders.Assign(src->Orders);
        break;
    case tfpButtons:
        replaceAll(cur->ToolBar, src->ToolBar);
        break;
    case tfpTotals:
        // Each copy numbered one above every installed total, its own
        // copied number included.
        for (auto& item : TakeCfgItems(cur->Totals))
            Retire(std::move(item));
        for (const auto& total : src->Totals) {
            TXTotal* copy = cur->Totals.Add();
            copy->Assign(*total);
            // With the old totals gone, numbers 1, 2 and 3 become 2, 3 and 4: the first copy holds
            // 1 and gets 2, the second holds 2 beside that 2 and gets 3, the third holds 3 and
            // gets 4.
            copy->Number = total->Number;
            copy->Number = NextNumber(cur->Totals, [](const TXTotal& t) { return t.Number; });
        }
        break;
    case tfpColors:
        for (int k = 0; k < TfColorSlots; ++k) {
            auto& target = cur->RowColors[std::size_t(k)];
            const auto& source = src->RowColors[std::size_t(k)];
            // The first slot that is empty on both sides ends the loop, so colourings are expected
            // to fill the row from the front without gaps. AddColor and DeleteElement keep them
            // so.
            if (!target && !source)
                break;
            // The new version has fewer colourings: with three installed and one new, slot 0 is
            // overwritten and slots 1 and 2 are retired.
            if (!source) {
                Retire(std::move(target));
                continue;
            }
            if (target) {
                // The slot shows the new colouring, its name too.
                for (auto& cond : TakeCfgItems(*target))
                    Retire(std::move(cond));
                target->AssignWithName(*source);
                continue;
            }
            target = std::make_unique<TCondGroup>(QString(), 0xFFFFFF, true, 0, true);
            target->Assign(*source);
            target->Number = k + 1;
        }
        break;
    default:
        // The remaining groups are plain properties. ReplaceProperty saves and renews nodes
        // itself, so the steps after the switch are left out for them.
        return ReplaceProperty(wb, newNode, curNode, saveNow);
    }
    SaveOrUndo(wb, curNode, saveNow, undo);
    curNode->Tree()->DeleteChildren(curNode);
    BuildTfGroupChildren(curNode, cur, false);
    return true;
}

// Copies the new element's contents into the installed object, which stays at its address, so the
// node keeps its data pointer. Only parts held inside the element, such as a column's links or a
// colouring's conditions, are retired and replaced.
bool TTfMaster::ReplaceElement(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow)
{
    TTfInfo* info = TfOfNode(curNode);
    const bool cur = curNode->Data() != nullptr;
    const bool src = newNode->Data() != nullptr;
    if (!info || !cur || !src)
        return false;
    TCommandUndo undo;
    SnapshotForm(undo, info);
    const TTfNodeRole role = TfNodeRole(curNode);
    switch (role) {
    case TTfNodeRole::Tree: curNode->DataAs<TTreeInfoItem>()->Assign(*newNode->DataAs<const TTreeInfoItem>()); break;
    case TTfNodeRole::Column: {
        auto* column = curNode->DataAs<TTfColumn>();
        for (auto& link : TakeCfgItems(column->ImportedLookups))
            Retire(std::move(link));
        column->Assign(*newNode->DataAs<const TTfColumn>());
        break;
    }
    case TTfNodeRole::Cond: curNode->DataAs<TCondItem>()->Assign(*newNode->DataAs<const TCondItem>()); break;
    case TTfNodeRole::Total: curNode->DataAs<TXTotal>()->Assign(*newNode->DataAs<const TXTotal>()); break;
    case TTfNodeRole::Order: curNode->DataAs<TOrder>()->Assign(*newNode->DataAs<const TOrder>()); break;
    case TTfNodeRole::Button: curNode->DataAs<TTfToolItem>()->Assign(*newNode->DataAs<const TTfToolItem>()); break;
    case TTfNodeRole::Color: {
        auto* color = curNode->DataAs<TCondGroup>();
        for (auto& cond : TakeCfgItems(*color))
            Retire(std::move(cond));
        color->AssignWithName(*newNode->DataAs<const TCondGroup>());
        break;
    }
    default: return true;
    }
    curNode->SetText(ElementCaption(curNode));
    // An element whose predecessor differs also takes the new version's
    // place; the workbench then builds its group anew.
    const int prev = PrevPosition(role);
    // The "previous" property is a child node of the element, found by its position. Roles without
    // one give null here and keep their place.
    TUpgradeNode* newPrev = prev >= 0 ? newNode->Child(prev) : nullptr;
    TUpgradeNode* curPrev = prev >= 0 ? curNode->Child(prev) : nullptr;
    if (newPrev && curPrev && newPrev->State() == nsDiff) {
        // The object's node is fetched before the move, because the move has the group built anew
        // and curNode may not survive it. The save then starts from the object's node, which leads
        // to the same description.
        TUpgradeNode* object = GetObjectNode(curNode);
        wb.PositionAddedItem(newPrev, curPrev, false);
        SaveOrUndo(wb, object, saveNow, undo);
        return true;
    }
    SaveOrUndo(wb, curNode, saveNow, undo);
    RebuildTfElementNode(curNode, false);
    return true;
}

// The role of the installed node picks the property table, and its index among its siblings picks
// the property. The order of the nodes must therefore match the order of the tables and of the
// event slots.
bool TTfMaster::ReplaceProperty(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow)
{
    TTfInfo* info = TfOfNode(curNode);
    const TTfInfo* srcInfo = TfOfNode(newNode);
    if (!info || !srcInfo)
        return false;
    TCommandUndo undo;
    SnapshotForm(undo, info);
    const int position = curNode->Index();
    TUpgradeNode* parent = curNode->Parent();
    // The element's place: the workbench moves it and rebuilds its group.
    auto move = [&] {
        // Taken before the move for the same reason as in ReplaceElement: curNode may be gone once
        // its group has been rebuilt.
        TUpgradeNode* object = GetObjectNode(curNode);
        wb.PositionAddedItem(newNode, curNode, false);
        SaveOrUndo(wb, object, saveNow, undo);
        return true;
    };
    auto apply = [&](const auto& props, auto* cur, const auto* src, const QString& refusal) {
        if (!cur || !src)
            return false;
        // A refused property ends the command before the save, so nothing is written.
        if (!ApplyTfOrRefuse(props, *cur, *src, position, refusal))
            return false;
        SaveOrUndo(wb, curNode, saveNow, undo);
        return true;
    };
    // A property of an element: its place is moved, the others carried
    // over, and the element's node captioned anew (its name may have changed).
    auto element = [&](const auto& props, auto* cur, const auto* src, const QString& refusal) {
        // The "previous" property is no value that could be copied: it tells where the element
        // stands, so replacing it means moving the element.
        if (position == PrevPosition(TfNodeRole(parent)))
            return move();
        if (!apply(props, cur, src, refusal))
            return false;
        parent->SetText(ElementCaption(parent));
        return true;
    };
    switch (TfNodeRole(curNode)) {
    case TTfNodeRole::FormProp:
        if (position > tfpTotalsByLoop) {
            Refuse(QStringLiteral("Нет свойства табличной формы"));
            return false;
        }
        if (!apply(TfFormNodeProps(), info, srcInfo, QStringLiteral("Нет свойства табличной формы")))
            return false;
        // These two properties are shown as one child node for each entry of the list, so a
        // changed text needs new children.
        if (position == tfpPrintForms || position == tfpReports) {
            curNode->Tree()->DeleteChildren(curNode);
            BuildTfGroupChildren(curNode, info, false);
        }
        return true;
    case TTfNodeRole::Event:
        // The index goes straight into the array of events, so it is checked first; the exception
        // leaves before anything has been changed.
        if (position < 0 || position >= TfEventCount)
            throw Exception(QStringLiteral("Не удалось заменить событие табличной формы"));
        info->Events[std::size_t(position)] = srcInfo->Events[std::size_t(position)];
        SaveOrUndo(wb, curNode, saveNow, undo);
        return true;
    case TTfNodeRole::TreeProp:
        return element(TfTreeNodeProps(), TfTreeOfNode(curNode), TfTreeOfNode(newNode),
                       QStringLiteral("Нет свойства дерева групп"));
    case TTfNodeRole::ColumnProp:
        return element(TfColumnNodeProps(), TfColumnOfNode(curNode), TfColumnOfNode(newNode),
                       QStringLiteral("Нет свойства колонки"));
    case TTfNodeRole::CondProp:
        return element(TfCondNodeProps(), TfCondOfNode(curNode), TfCondOfNode(newNode),
                       QStringLiteral("Нет свойства условия"));
    case TTfNodeRole::TotalProp:
        return element(TfTotalNodeProps(), TfTotalOfNode(curNode), TfTotalOfNode(newNode),
                       QStringLiteral("Нет свойства итога"));
    case TTfNodeRole::OrderProp:
        return element(TfOrderNodeProps(), TfOrderOfNode(curNode), TfOrderOfNode(newNode),
                       QStringLiteral("Нет свойства сортировки"));
    case TTfNodeRole::ButtonProp:
        return element(TfButtonNodeProps(), TfButtonOfNode(curNode), TfButtonOfNode(newNode),
                       QStringLiteral("Нет свойства кнопки"));
    // The roles from here on use apply alone: they have no "previous" property to move by, and the
    // caption of the parent node is left as it is.
    case TTfNodeRole::ColumnLookupProp:
        return apply(TfColumnLookupNodeProps(), TfColumnOfNode(curNode), TfColumnOfNode(newNode),
                     QStringLiteral("Нет свойства колонки"));
    case TTfNodeRole::CondLookupProp:
        return apply(TfCondLookupNodeProps(), TfCondOfNode(curNode), TfCondOfNode(newNode),
                     QStringLiteral("Нет свойства условия"));
    case TTfNodeRole::ColorProp:
        return apply(TfColorNodeProps(), TfColorOfNode(curNode), TfColorOfNode(newNode),
                     QStringLiteral("Нет свойства условия"));
    case TTfNodeRole::ExtraLookupProp:
        return apply(ExtraLookupNodeProps(), TfExtraLookupOfNode(curNode), TfExtraLookupOfNode(newNode),
                     QStringLiteral("Нет свойства дополнительной связи"));
    default:
        // A single print-form alias or report template is not a property.
        return true;
    }
}

// ---- delete -----------------------------------------------------------------------

std::optional<bool> TTfMaster::DeleteNodeData(IMasterContext& wb, TUpgradeNode* node)
{
    // All parts of a form share DeleteElement; only the form itself also leaves the catalogue and
    // the object list. Roles that cannot be deleted on their own change nothing and answer true.
    switch (TfNodeRole(node)) {
    case TTfNodeRole::Form: return DeleteForm(wb, node);
    case TTfNodeRole::Tree:
    case TTfNodeRole::Column:
    case TTfNodeRole::Cond:
    case TTfNodeRole::Total:
    case TTfNodeRole::Order:
    case TTfNodeRole::Button:
    case TTfNodeRole::Color:
    case TTfNodeRole::PrintForm:
    case TTfNodeRole::Report:
    case TTfNodeRole::ExtraLookup: return DeleteElement(wb, node);
    default: return true;
    }
}

bool TTfMaster::DeleteForm(IMasterContext& wb, TUpgradeNode* node)
{
    TTfInfo* info = TfOfNode(node);
    TTfMan* man = CurMan(wb);
    if (!info || !man)
        return false;
    // The description holds its item weakly. If the item is gone or no longer stands in the
    // catalogue, the one with the same alias is used; if there is none either, the command answers
    // false with nothing changed.
    TTfItemPtr item = info->Item.lock();
    if (!item || man->GetItems().IndexOf(item.get()) < 0)
        item = man->FindItem(info->Alias);
    if (!item)
        return false;
    // The item stays alive for the node until the run ends.
    m_keep.push_back(item);
    man->DeleteTfInfo(item, false);
    // The list entry of exactly this description (the list may be sorted
    // otherwise than the tree).
    for (int i = 0; i < wb.ObjectsOf(true)->Count(); ++i) {
        // An entry matches by the description itself or by the catalogue item. The loop ends after
        // the deletion, since the entries behind it have moved up by one.
        auto* obj = wb.ObjectsOf(true)->Object(i).As<TfInfoObj>();
        if (obj && (&obj->Info == info || obj->Item == item)) {
            wb.ObjectsOf(true)->Delete(i);
            break;
        }
    }
    // The description no longer belongs to any item.
    info->Item.reset();
    return true;
}

// Takes the element out, saves, and only then retires it. It does not use SnapshotForm, which
// would restore copies in place of the objects the nodes point at.
bool TTfMaster::DeleteElement(IMasterContext& wb, TUpgradeNode* node)
{
    TTfInfo* info = TfOfNode(node);
    if (!info)
        return false;
    // A failed save puts the same element object back where it stood: the
    // nodes still carry it, and a repeated command finds it again.
    TCommandUndo undo;
    std::function<void()> retire;
    auto takeOut = [&](auto& items, auto* element) {
        const int index = items.IndexOf(element);
        // The element sits behind a shared pointer because both the undo step and the retire step
        // need it and std::function takes only copyable callables, which a lambda holding a
        // move-only pointer is not.
        auto taken = std::make_shared<decltype(TakeCfgItem(items, index))>(TakeCfgItem(items, index));
        undo.Add([&items, index, taken] {
            if (*taken)
                PutCfgItem(items, index, std::move(*taken));
        });
        // Put off until after the save: up to then the undo step must still be able to give the
        // object back to its collection.
        retire = [this, taken] { Retire(std::move(*taken)); };
    };
    // Remembers a field's value now and writes it back on undo, so it has to be called before the
    // field is changed. The field is held by reference and must outlive the undo.
    auto keep = [&](auto& field) { undo.Add([&field, old = field] { field = old; }); };
    const TTfNodeRole role = TfNodeRole(node);
    switch (role) {
    case TTfNodeRole::Tree:
        // An old pointer can be restored here because the undo puts the very same tree object
        // back, not a copy.
        keep(info->CurrentTree);
        if (info->CurrentTree == node->Data())
            info->CurrentTree = nullptr;
        takeOut(info->Trees, node->DataAs<TTreeInfoItem>());
        break;
    case TTfNodeRole::Column: takeOut(info->Columns, node->DataAs<TTfColumn>()); break;
    case TTfNodeRole::Cond: takeOut(info->Conds, node->DataAs<TCondItem>()); break;
    case TTfNodeRole::Total: takeOut(info->Totals, node->DataAs<TXTotal>()); break;
    case TTfNodeRole::Order: {
        auto* order = node->DataAs<TOrder>();
        keep(info->Orders.Current);
        keep(info->Orders.Previous);
        if (info->Orders.Current == order)
            info->Orders.Current = nullptr;
        if (info->Orders.Previous == order)
            info->Orders.Previous = nullptr;
        takeOut(info->Orders, order);
        break;
    }
    case TTfNodeRole::Button: takeOut(info->ToolBar, node->DataAs<TTfToolItem>()); break;
    case TTfNodeRole::ExtraLookup: {
        TTfColumn* column = TfColumnOfNode(node);
        if (!column)
            return false;
        takeOut(column->ImportedLookups, node->DataAs<TImportedLookup>());
        break;
    }
    case TTfNodeRole::Color: {
        // The colouring leaves the description too, so that the tree and the
        // file agree; the later ones close up behind it.
        auto& colors = info->RowColors;
        auto at = std::find_if(colors.begin(), colors.end(), [&](const auto& c) { return c.get() == node->Data(); });
        if (at == colors.end())
            return true;
        const auto index = at - colors.begin();
        auto taken = std::make_shared<std::remove_reference_t<decltype(*at)>>(std::move(*at));
        // Moving the colouring out leaves an empty slot, which the rotation carries to the end: A,
        // B, C, empty without B becomes A, C, empty, empty.
        std::rotate(at, at + 1, colors.end());
        undo.Add([&colors, index, taken] {
            // The reverse way: the empty last slot is brought back to the old index, which moves
            // the later colourings up by one, and the colouring returns there. A, C, empty, empty
            // becomes A, empty, C, empty and then A, B, C, empty.
            std::rotate(colors.begin() + index, colors.end() - 1, colors.end());
            colors[std::size_t(index)] = std::move(*taken);
        });
        retire = [this, taken] { Retire(std::move(*taken)); };
        break;
    }
    case TTfNodeRole::PrintForm:
    case TTfNodeRole::Report:
        // The old text is remembered first; then the list is written anew from the captions of the
        // other children. There is no object to take out, so retire stays empty.
        keep(ListOf(*info, role));
        ListOf(*info, role) = ListTextOf(node->Parent(), node);
        break;
    default:
        return true;
    }
    // A deletion has no saveNow choice and is written at once.
    SaveOrUndo(wb, node, true, undo);
    if (retire)
        retire();
    return true;
}
