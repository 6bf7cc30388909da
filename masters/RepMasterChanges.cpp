// The report master's changes: adding, replacing and deleting whole
// reports and their headers, columns, parameters, bands, band items and
// groups in the installed catalogue. Every change is saved at once; the
// installed tree is rebuilt only after the save, so that a failed save
// leaves the tree as the workbench knows it and the report is read again.
#include "masters/RepMaster.h"
#include "masters/MasterTexts.h"

#include "workbench/MasterKinds.h"
#include "workbench/ObjectList.h"
#include "workbench/UpgradeTree.h"
#include "workbench/MasterContext.h"
#include "workbench/WorkbenchUtils.h"
#include "common/MessageBox.h"
#include "masters/RepMasterNodes.h"
#include "reports/XRInfo.h"

namespace {

// Copies one property through the table entry at the given position. When the table does not apply
// it, the user gets the refusal text and the false result makes the caller leave before its save,
// so nothing is written for a position that was refused.
template <class R>
bool ApplyRepOrRefuse(const TTblNodeProps<R>& props, R& cur, const R& src, int position, const char16_t* refusal)
{
    if (ApplyProperty(props, cur, src, position))
        return true;
    Refuse(QString::fromUtf16(refusal));
    return false;
}

// A null node gives null data, so callers can pass a lookup result such as a counterpart straight
// in and test once. T has to fit the role of the node; callers choose it from RepNodeRole or from
// the section the node stands in.
template <class T>
T* DataOf(const TUpgradeNode* node)
{
    return node ? node->DataAs<T>() : nullptr;
}

// "Нет" for an item of a level without owner.
QString ParentItemName(const TXRHeaderItem* item)
{
    const TXRHeaderItem* parent = item ? item->GetParent() : nullptr;
    return parent ? parent->Name : QStringLiteral("Нет");
}

// The item's own settings (and its column's); its sub-level and its place stay.
void CopyHeaderFields(TXRHeaderItem& cur, const TXRHeaderItem& src)
{
    cur.Name = src.Name;
    cur.Description = src.Description;
    cur.Caption = src.Caption;
    cur.CaptionFormula = src.CaptionFormula;
    cur.CaptionAlign = src.CaptionAlign;
    cur.Vertical = src.Vertical;
    cur.CrossQueryAlias = src.CrossQueryAlias;
    cur.CrossQueryPath = src.CrossQueryPath;
    cur.CrossKeyField = src.CrossKeyField;
    cur.NoDelete = src.NoDelete;
    cur.Reserved = src.Reserved;
    cur.Hidden = src.Hidden;
    cur.Wrap = src.Wrap;
    cur.ExcelGroupColumn = src.ExcelGroupColumn;
    cur.Fixed = src.Fixed;
    cur.Key = src.Key;
    cur.TextKey = src.TextKey;
    // Column settings are taken over only while the installed item has no sub-level and the source
    // has a column of its own. GetColumn() supplies the target when the installed item holds no
    // column yet.
    if (!cur.SubLevel && src.Column)
        (cur.Column ? cur.Column : cur.GetColumn())->Assign(*src.Column);
}

// Drops the children of the node and lets the callback fill them again from the data as it now is.
// A missing section is passed over, so the result of ReportSection can be handed in unchecked.
// Pointers to the former children must not be used after this call.
void Rebuild(TUpgradeNode* node, const std::function<void(TUpgradeNode*)>& fill)
{
    if (!node)
        return;
    node->Tree()->DeleteChildren(node);
    fill(node);
}

// For a node that stands for one element: the node itself and its data pointer stay, only the
// property nodes below it are made again.
void RebuildElement(TUpgradeNode* node)
{
    Rebuild(node, [](TUpgradeNode* n) { AddElementNodes(n, false); });
}

// Index of the element in its place in the list; -1 when absent.
int IndexInList(const TXRTotalLines& lines, const TXRTotalLine* band)
{
    // Bands are compared by address, not by name, so two bands with equal names are told apart.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].get() == band)
            return int(i);
    return -1;
}

// Where the previous sibling's element, of the node's own type, stands in
// the installed list, plus one.
template <class T, class F>
int AfterPreviousSibling(TUpgradeNode* node, F indexOf)
{
    // The tree gives the order: the node must already stand at its place among its siblings. With
    // the previous element at index 2 the result is 3. Without a previous sibling, without data on
    // it, or with an element the list does not hold, the result is 0 and the new element goes
    // first.
    TUpgradeNode* prev = node->PrevSibling();
    if (!prev || !prev->Data())
        return 0;
    const int i = indexOf(prev->DataAs<T>());
    return i < 0 ? 0 : i + 1;
}

} // namespace

// ---- helpers ----------------------------------------------------------------------

void TRepMaster::SaveInstalledReport(TUpgradeNode* node)
{
    // Works from any node inside the report, since the report is found through the node. Changes
    // made in memory must be complete before this call, as the whole description is written.
    TXRInfo* info = RepOfNode(node);
    if (!info || !CurMan())
        return;
    // The catalogue entry is looked up again by alias so that the save goes to the entry the
    // catalogue holds now. When none is found, the entry already in the description stays.
    if (TXRItemPtr item = CurMan()->FindReport(info->Alias))
        info->Item = item;
    CurMan()->SaveReport(*info);
}

// Finds the node by the name of the item, because the item may belong to the other version, where
// addresses mean nothing. Headers are searched before columns, so a header wins over a column with
// the same name. A missing or empty header section ends the search at once, without a look at the
// columns.
TUpgradeNode* TRepMaster::FindHeaderNode(const TXRHeaderItem* item, TUpgradeNode* objectNode) const
{
    if (!item || !objectNode)
        return nullptr;
    for (const QString& caption : {RepCaption::Headers, RepCaption::Columns}) {
        TUpgradeNode* section = ReportSection(objectNode, caption);
        if (!section || section->Count() == 0)
            return nullptr;
        for (int i = 0; i < section->Count(); ++i) {
            const auto* x = DataOf<TXRHeaderItem>(section->Child(i));
            if (x && x->Name == item->Name)
                return section->Child(i);
        }
    }
    return nullptr;
}

// Returns the index, in the installed level, of the nearest earlier neighbour that both versions
// have. For new items A, B, C where C is being added and the installed level holds only A at 0, B
// is not found, A is, and the result is 0; the caller adds one and places C at 1. The result -1
// means no such neighbour, which the caller turns into the first place.
int TRepMaster::FindHeaderInsertPosition(IMasterContext& wb, TUpgradeNode* curNode) const
{
    TUpgradeNode* newNode = wb.Counterpart(wb.TreeOf(false), curNode);
    const auto* newItem = DataOf<TXRHeaderItem>(newNode);
    if (!newItem || !newItem->Level())
        return -1;
    const TXRHeaderLevel* level = newItem->Level();
    const QString parentName = ParentItemName(newItem);
    TUpgradeNode* curObject = GetObjectNode(curNode);
    // Walks backwards from the direct predecessor, so the closest neighbour decides and one that
    // is still missing from the installed report is simply stepped over.
    for (int i = newItem->Index() - 1; i >= 0; --i) {
        TUpgradeNode* found = FindHeaderNode(level->GetItem(i), curObject);
        const auto* item = DataOf<TXRHeaderItem>(found);
        // The search by name covers the whole report, so a neighbour that sits under another
        // header in the installed version can turn up. Its index counts in a different level and
        // would give a wrong place; hence the comparison of the parent names. The node being
        // placed must not serve as its own neighbour either.
        if (item && found != curNode && ParentItemName(item) == parentName)
            return item->Index();
    }
    return -1;
}

// Both arguments are property nodes; the items to work on are the data of their parents. The move
// is made in memory only: the caller saves and then rebuilds the sections.
void TRepMaster::MoveHeaderItemAfterPrevious(TUpgradeNode* newProperty, TUpgradeNode* curProperty)
{
    auto* newItem = DataOf<TXRHeaderItem>(newProperty->Parent());
    auto* curItem = DataOf<TXRHeaderItem>(curProperty->Parent());
    if (!newItem || !curItem || !curItem->Level() || !newItem->Level())
        return;
    TXRHeaderLevel* level = curItem->Level();
    const int from = curItem->Index();
    int to = 0;
    if (newItem->Index() > 0) {
        const QString previous = newItem->Level()->GetItem(newItem->Index() - 1)->Name;
        TXRHeaderItem* found = level->FindItem(previous);
        // An item found below the level stands for its ancestor in the level:
        // the move stays within the installed item's own level.
        while (found && found->Level() != level)
            found = found->GetParent();
        // An item without a usable predecessor gets -1. The test below then reads as "already
        // first" for from 0, and otherwise the item goes to the front.
        const int k = found && found != curItem ? found->Index() : -1;
        if (k + 1 == from)
            return;
        // The target counts in the list after the item has been taken out. Moving from 3 behind a
        // predecessor at 0 gives 1; moving from 0 behind a predecessor at 2 gives 2, because the
        // predecessor slides down to 1 once the item leaves.
        to = k < from ? k + 1 : k;
    } else if (from == 0) {
        return;
    }
    to = std::clamp(to, 0, level->Count() - 1);
    // One adapter serves the different collections, so its accessor has to be set to this level
    // right before the shift. It holds a bare pointer to the level and is replaced before the next
    // use.
    m_adapter->At = [level](int i) -> TXRCollectionItem* { return level->GetItem(i); };
    ShiftCollectionItem(m_adapter.get(), from, to);
}

// Puts the installed item under the installed header that has the name of the new version's
// parent. An item without a parent in the new version, or whose parent has no namesake among the
// installed headers, stays where it is. Only the header section is searched, not the columns.
void TRepMaster::ReparentHeaderItem(TUpgradeNode* curProperty, TUpgradeNode* newProperty)
{
    auto* newItem = DataOf<TXRHeaderItem>(newProperty->Parent());
    auto* curItem = DataOf<TXRHeaderItem>(curProperty->Parent());
    const TXRHeaderItem* newParent = newItem ? newItem->GetParent() : nullptr;
    if (!curItem || !newParent)
        return;
    TUpgradeNode* headers = ReportSection(GetObjectNode(curProperty), RepCaption::Headers);
    for (int i = 0; headers && i < headers->Count(); ++i) {
        auto* target = DataOf<TXRHeaderItem>(headers->Child(i));
        if (target && target->Name == newParent->Name) {
            // The move changes the levels the section nodes were built from, so the loop must end
            // here and the caller rebuilds both sections after its save.
            curItem->MoveInto(target);
            return;
        }
    }
}

// Both sections are filled from the same heading tree of the report, so a change made through one
// can alter what the other shows. They are therefore always rebuilt together, which replaces the
// very nodes the command started from; callers touch no header or column node afterwards.
void TRepMaster::RefillHeaderSections(TUpgradeNode* objectNode)
{
    TXRInfo* info = RepOfNode(objectNode);
    if (!info)
        return;
    Rebuild(ReportSection(objectNode, RepCaption::Headers), [info](TUpgradeNode* n) { FillHeaders(n, info, false); });
    Rebuild(ReportSection(objectNode, RepCaption::Columns), [info](TUpgradeNode* n) { FillColumns(n, info, false); });
}

bool TRepMaster::FollowPredecessor(IMasterContext& wb, TUpgradeNode* newElement, TUpgradeNode* curElement)
{
    if (!newElement || !curElement || !curElement->Data())
        return false;
    // The role decides both which siblings count as predecessors and which collection the move
    // works on.
    const TRepNodeRole role = RepNodeRole(curElement);
    TUpgradeNode* pred = newElement->PrevSibling();
    if (role == TRepNodeRole::GroupBand) {
        // For a group band only an earlier sibling of the same band type counts; bands of another
        // type in between are skipped.
        const auto type = BandType(wb, newElement);
        while (pred && BandType(wb, pred) != type)
            pred = pred->PrevSibling();
    } else {
        // Siblings in state nsNew are passed over, so that the search settles on one that can have
        // a counterpart in the installed tree.
        while (pred && pred->State() == nsNew)
            pred = pred->PrevSibling();
    }
    // Without a predecessor, or without its counterpart, the target index stays -1, which the
    // steps below turn into the first place.
    TUpgradeNode* predCur = pred ? wb.Counterpart(wb.TreeOf(true), pred) : nullptr;
    TXRInfo* info = RepOfNode(curElement);
    int from = -1;
    int to = -1;
    switch (role) {
    case TRepNodeRole::Param:
        from = info->Params.IndexOf(DataOf<TXRParam>(curElement));
        to = predCur ? info->Params.IndexOf(DataOf<TXRParam>(predCur)) : -1;
        m_adapter->At = [info](int i) -> TXRCollectionItem* { return info->Params.GetItem(i); };
        break;
    case TRepNodeRole::Group:
        from = info->Groups.IndexOf(DataOf<TXRGroup>(curElement));
        to = predCur ? info->Groups.IndexOf(DataOf<TXRGroup>(predCur)) : -1;
        m_adapter->At = [info](int i) -> TXRCollectionItem* { return info->Groups.GetItem(i); };
        break;
    case TRepNodeRole::GroupBand: {
        // Group bands take their positions from ListIndex and are moved by MoveListItem, so the
        // shared adapter is not set in this branch.
        from = ListIndex(wb, curElement).value_or(-1);
        to = predCur ? ListIndex(wb, predCur).value_or(-1) : -1;
        break;
    }
    default: return false;
    }
    // Nothing to do when the element is not in its list or already follows its predecessor
    // directly. An element at 0 without a predecessor falls under this too, as -1 + 1 equals 0.
    if (from < 0 || to + 1 == from)
        return false;
    // Here the target is still the predecessor's own index. From 4 with the predecessor at 1 it
    // becomes 2, the place right after it. From 1 with the predecessor at 4 it stays 4, since the
    // predecessor drops to 3 when the element is taken out.
    if (to < from)
        ++to;
    if (role == TRepNodeRole::GroupBand)
        MoveListItem(wb, curElement, from, to);
    else
        ShiftCollectionItem(m_adapter.get(), from, to);
    return true;
}

// ---- add -------------------------------------------------------------------------

std::optional<bool> TRepMaster::AddNodeData(IMasterContext& wb, TUpgradeNode* node, bool)
{
    // The node already stands in the installed tree but still carries the new version's data. The
    // add functions copy from that data and then point the node at the installed copy.
    if (!node || !CurMan())
        return false;
    switch (RepNodeRole(node)) {
    case TRepNodeRole::Report: return AddReport(wb, node);
    case TRepNodeRole::Header:
        // The flag is set by AddHeaderItem while it supplies the missing header of a column. A
        // header chosen by the user alone finds it unset and is refused.
        if (!m_addingParentHeader) {
            Refuse(QStringLiteral("Корректировка не может быть выполнена.\nДля добавления заголовка необходимо добавить\n"
                                  "колонку, относящуюся к данному заголовку."));
            return false;
        }
        return AddHeaderItem(wb, node);
    case TRepNodeRole::Column: return AddHeaderItem(wb, node);
    case TRepNodeRole::Param:
    case TRepNodeRole::FreeBand:
    case TRepNodeRole::Group:
    case TRepNodeRole::BandItem:
    case TRepNodeRole::GroupBand: return AddElement(wb, node);
    // Other roles, such as property nodes, have no element of their own to add, so the command
    // passes without a save.
    default: return true;
    }
}

// Builds a separate description and a catalogue entry, saves them, and only then ties the node,
// the object list and the holders to them. Up to the save the node keeps its source data, so a
// failure leaves no reference to the half-made report.
bool TRepMaster::AddReport(IMasterContext& wb, TUpgradeNode* node)
{
    const auto* source = DataOf<TXRInfo>(node);
    if (!source)
        return false;
    // The installed version takes a copy of its own: later commands on the
    // installed report leave the new version's description alone.
    auto holder = std::make_unique<TXRInfoObj>();
    TXRInfo& info = *holder->Info;
    info.Assign(*source, false);
    info.EditorMode = 1;
    info.IsNew = true;
    TRepCollect& items = CurMan()->GetItems();
    // The entry has to exist before the save, because the description is tied to it through Item.
    TXRItemPtr item = items.AddNew(1, QString());
    item->Alias = info.Alias;
    item->Description = info.Caption;
    item->Kind = info.TemplateKind;
    item->SourceKind = info.SourceKind;
    info.Item = item;
    try {
        CurMan()->SaveReport(info);
    } catch (...) {
        // The entry was put into the catalogue before anything was stored; it is taken out again
        // so that the catalogue does not list a report that failed to save. The holder frees the
        // description when the exception leaves.
        items.RemoveItem(item);
        throw;
    }
    node->SetData(&info);
    // The object list receives a bare pointer to the entry, so a shared reference is kept here to
    // make the entry outlive it.
    m_curMan->Keep.push_back(item);
    wb.ObjectsOf(true)->Add(info.Alias, item.get());
    // Moving the holder hands over its address only. The description stays where it is, so the
    // pointer given to the node and the reference used below remain good.
    m_curMan->Add(std::move(holder), info.Alias);
    AddReportNodes(node, &info, false);
    return true;
}

// Adds a header or a column below the counterpart of its parent, adding that parent first if the
// installed report lacks it. The parent must have a node in the new tree; otherwise the function
// returns false before it changes anything.
bool TRepMaster::AddHeaderItem(IMasterContext& wb, TUpgradeNode* node)
{
    const auto* newItem = DataOf<TXRHeaderItem>(node);
    TUpgradeNode* curObject = GetObjectNode(node);
    TUpgradeNode* newObject = curObject ? wb.Counterpart(wb.TreeOf(false), curObject) : nullptr;
    const TXRHeaderItem* newParent = newItem ? newItem->GetParent() : nullptr;
    TUpgradeNode* newParentNode = FindHeaderNode(newParent, newObject);
    if (!newParentNode)
        return false;
    // The added parent passes through this function as well and checks its own parent in turn, so
    // the missing chain is climbed upwards and filled on the way back.
    if (!wb.Counterpart(wb.TreeOf(true), newParentNode)) {
        // The header the column belongs to comes first; a chain of missing
        // headers is added topmost first within this one command.
        const bool column = RepNodeRole(node) == TRepNodeRole::Column;
        const bool saved = m_addingParentHeader;
        m_addingParentHeader = true;
        TUpgradeNode* added = nullptr;
        ++m_nestedAdds;
        // An exception must not leave the counter raised or the flag set, or a later header
        // command would be taken for part of a column's add.
        try {
            added = wb.AddNode(newParentNode, true, false);
        } catch (...) {
            --m_nestedAdds;
            m_addingParentHeader = saved;
            throw;
        }
        --m_nestedAdds;
        // A header gets here only with the flag already set, so for it there is nothing to put
        // back. The column, which starts the chain, restores the earlier value.
        if (column)
            m_addingParentHeader = saved;
        if (!added)
            return false;
    }
    // Looked up anew, because the parent may have been added only a moment ago.
    TUpgradeNode* curParentNode = wb.Counterpart(wb.TreeOf(true), newParentNode);
    auto* curParent = DataOf<TXRHeaderItem>(curParentNode);
    if (!curParent)
        return false;
    TXRHeaderItem* curItem = curParent->AddSubItem();
    curItem->Assign(*newItem);
    // A header starts without items: its columns come one by one.
    if (curItem->SubLevel)
        curItem->SubLevel->Clear();
    // From here on the node stands for the installed item, while newItem still reads the new
    // version. The save and the building of the child nodes both rely on this switch.
    node->SetData(curItem);
    TXRHeaderLevel* level = curItem->Level();
    // The position -1 becomes 0, the front of the level; a neighbour at 1 gives 2. The clamp on
    // the shift keeps the target within the level, which already counts the new item.
    const int target = FindHeaderInsertPosition(wb, node) + 1;
    m_adapter->At = [level](int i) -> TXRCollectionItem* { return level->GetItem(i); };
    ShiftCollectionItem(m_adapter.get(), curItem->Index(), std::clamp(target, 0, level->Count() - 1));
    SaveInstalledReport(node);
    AddElementNodes(node, false);
    return true;
}

// The branches share one order: create the element, copy the node's present data into it, and only
// then point the node at it. Setting the data earlier would lose the source. The position comes
// from the previous sibling in the tree, and one save after the switch serves all of them.
bool TRepMaster::AddElement(IMasterContext&, TUpgradeNode* node)
{
    TXRInfo* info = RepOfNode(node);
    if (!info || !node->Data())
        return false;
    switch (RepNodeRole(node)) {
    case TRepNodeRole::Param: {
        TXRParam* p = info->Params.AddParam();
        p->Assign(*DataOf<TXRParam>(node));
        node->SetData(p);
        p->SetIndex(AfterPreviousSibling<TXRParam>(node, [info](TXRParam* prev) { return info->Params.IndexOf(prev); }));
        break;
    }
    case TRepNodeRole::FreeBand: {
        // Free bands belong to the report itself, so the band is made without an owning group.
        auto band = std::make_unique<TXRTotalLine>(nullptr);
        band->Assign(*DataOf<TXRTotalLine>(node));
        node->SetData(band.get());
        // The place is worked out before the insertion, while the list still holds only the older
        // bands. The pointer given to the node stays good after the move, since the list keeps
        // owning pointers and the band itself is not relocated.
        const int at = AfterPreviousSibling<TXRTotalLine>(
            node, [info](TXRTotalLine* line) { return IndexInList(info->TotalLines, line); });
        info->TotalLines.insert(info->TotalLines.begin() + std::min<int>(at, int(info->TotalLines.size())),
                                std::move(band));
        break;
    }
    case TRepNodeRole::Group: {
        TXRGroup* g = info->Groups.AddGroup();
        g->Assign(*DataOf<TXRGroup>(node));
        node->SetData(g);
        g->SetIndex(AfterPreviousSibling<TXRGroup>(node, [info](TXRGroup* prev) { return info->Groups.IndexOf(prev); }));
        break;
    }
    case TRepNodeRole::BandItem: {
        // Two levels up: the parent of the item is the node that groups the band's items, and the
        // parent of that is the band.
        auto* band = DataOf<TXRTotalLine>(node->Parent()->Parent());
        if (!band)
            return false;
        TXRTotalItem* item = band->AddItem(nullptr, nullptr);
        item->Assign(*DataOf<TXRTotalItem>(node));
        node->SetData(item);
        item->SetIndex(AfterPreviousSibling<TXRTotalItem>(node, [band](TXRTotalItem* prev) { return band->IndexOf(prev); }));
        break;
    }
    case TRepNodeRole::GroupBand: {
        auto* group = DataOf<TXRGroup>(node->Parent()->Parent());
        if (!group)
            return false;
        // The owning group is given at construction; DeleteElement later finds the list to erase
        // from through the Group of the band.
        auto band = std::make_unique<TXRTotalLine>(group);
        band->Assign(*DataOf<TXRTotalLine>(node));
        node->SetData(band.get());
        const int at = AfterPreviousSibling<TXRTotalLine>(
            node, [group](TXRTotalLine* line) { return IndexInList(group->Lines, line); });
        group->Lines.insert(group->Lines.begin() + std::min<int>(at, int(group->Lines.size())), std::move(band));
        break;
    }
    default: return true;
    }
    // Child nodes are built after the save, so a save that throws leaves the node without children
    // made from unsaved data.
    SaveInstalledReport(node);
    AddElementNodes(node, false);
    return true;
}

// ---- delete ----------------------------------------------------------------------

std::optional<bool> TRepMaster::DeleteNodeData(IMasterContext& wb, TUpgradeNode* node)
{
    if (!node || !CurMan())
        return false;
    // Headers and free bands are refused with a message and nothing is changed; the remaining
    // elements go through the undo in DeleteElement. Other roles have nothing to delete and pass.
    switch (RepNodeRole(node)) {
    case TRepNodeRole::Report: return DeleteReport(wb, node);
    case TRepNodeRole::Header:
        Refuse(QStringLiteral("Удаление не может быть выполнено.\nДля удаления заголовка необходимо удалить\n"
                              "все колонки, относящиеся к данному заголовку."));
        return false;
    case TRepNodeRole::FreeBand:
        Refuse(QStringLiteral("В данной версии программы удаление свободной полосы\nне может быть выполнено.\n"));
        return false;
    case TRepNodeRole::Column:
    case TRepNodeRole::Param:
    case TRepNodeRole::Group:
    case TRepNodeRole::BandItem:
    case TRepNodeRole::GroupBand: return DeleteElement(wb, node);
    default: return true;
    }
}

// The catalogue goes first: if that deletion throws, the list entry and the holder are still in
// place. After it the entry leaves the object list, and the holder is released last because the
// description is needed for both lookups.
bool TRepMaster::DeleteReport(IMasterContext& wb, TUpgradeNode* node)
{
    auto* info = DataOf<TXRInfo>(node);
    if (!info)
        return false;
    TXRItemPtr item = CurMan()->FindReport(info->Alias);
    if (!item)
        item = info->Item;
    CurMan()->DeleteReport(item, false);
    // The list entry of this very report, wherever the selection stands.
    int entry = item ? wb.ObjectsOf(true)->IndexOfObject(item.get()) : -1;
    // The list keeps entries by address. The entry found by alias may be a different object from
    // the one listed, so the entry remembered in the description is tried as well.
    if (entry < 0 && info->Item)
        entry = wb.ObjectsOf(true)->IndexOfObject(info->Item.get());
    if (entry >= 0)
        wb.ObjectsOf(true)->Delete(entry);
    // The holder is recognised by the address of its description, so a second report with the same
    // alias cannot be taken for it.
    for (auto it = m_curMan->Holders.begin(); it != m_curMan->Holders.end(); ++it) {
        if ((*it)->Info.get() != info)
            continue;
        // Keys of the alias map are in upper case. The key is removed only while it leads to this
        // holder; if another holder has taken the alias, its mapping stays.
        const QString key = info->Alias.toUpper();
        if (m_curMan->ByAlias.value(key) == it->get())
            m_curMan->ByAlias.remove(key);
        // The node still points at this description, so the holder is handed to Retire and only
        // the emptied slot is erased. The erase makes the iterator unusable, which is why the loop
        // ends right after it.
        Retire(std::move(*it));
        m_curMan->Holders.erase(it);
        break;
    }
    return true;
}

bool TRepMaster::DeleteElement(IMasterContext&, TUpgradeNode* node)
{
    TUpgradeNode* object = GetObjectNode(node);
    TXRInfo* report = RepOfNode(object);
    if (!report)
        return true;
    // A failed save puts the report back as it was, and its nodes with it:
    // the element they pointed at is gone.
    TCommandUndo undo;
    // The snapshot has to be taken before the element is destroyed. Restoring assigns the report
    // from the copy, so the old element addresses no longer count and all nodes below the object
    // are built again.
    undo.Snapshot(
        *report, [](TXRInfo& copy, const TXRInfo& source) { copy.Assign(source, false); },
        [object](TXRInfo& target, const TXRInfo& saved) {
            target.Assign(saved, false);
            object->Tree()->DeleteChildren(object);
            AddReportNodes(object, &target, false);
        });
    // Collection items are destroyed directly. A group band is owned by the list of its group, so
    // erasing its entry is what destroys it; a delete here would free it twice.
    switch (RepNodeRole(node)) {
    case TRepNodeRole::Column: delete DataOf<TXRHeaderItem>(node); break;
    case TRepNodeRole::Param: delete DataOf<TXRParam>(node); break;
    case TRepNodeRole::Group: delete DataOf<TXRGroup>(node); break;
    case TRepNodeRole::BandItem: delete DataOf<TXRTotalItem>(node); break;
    case TRepNodeRole::GroupBand: {
        auto* band = DataOf<TXRTotalLine>(node);
        if (band && band->Group) {
            TXRTotalLines& lines = band->Group->Lines;
            const int i = IndexInList(lines, band);
            if (i >= 0)
                lines.erase(lines.begin() + i);
        }
        break;
    }
    default: return true;
    }
    // The element is gone, so the node must not lead to it during the save. For the same reason
    // the save starts from the object node and not from this one.
    node->SetData(nullptr);
    undo.SaveOrUndo([&] { SaveInstalledReport(object); });
    return true;
}

// ---- replace ---------------------------------------------------------------------

std::optional<bool> TRepMaster::ReplaceNodeData(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool,
                                                bool whole)
{
    if (!curNode || !newNode || !CurMan())
        return false;
    return whole ? ReplaceWhole(wb, newNode, curNode) : ReplaceProperty(wb, newNode, curNode);
}

// Copies everything the installed node stands for from the new version: a report, a section, an
// element or a band list. The branches copy, then save, then rebuild just the nodes affected;
// nodes that hold a single value go on to ReplaceProperty.
bool TRepMaster::ReplaceWhole(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    using namespace RepCaption;
    TUpgradeNode* object = GetObjectNode(curNode);
    TXRInfo* cur = RepOfNode(curNode);
    TXRInfo* src = RepOfNode(newNode);
    if (!cur || !src)
        return false;
    const TRepNodeRole role = RepNodeRole(curNode);
    // For a property node the index among its siblings is the number of the property.
    const int pos = curNode->Index();
    switch (role) {
    case TRepNodeRole::Report: {
        // The catalogue entry is set aside and put back after the assignment, so the report stays
        // tied to the installed catalogue's entry and not to that of the new version.
        TXRItemPtr item = cur->Item;
        cur->Assign(*src, false);
        cur->Item = item;
        cur->IsNew = false;
        cur->EditorMode = 1;
        SaveInstalledReport(curNode);
        curNode->SetText(RepObjectText(*cur));
        Rebuild(curNode, [cur](TUpgradeNode* n) { AddReportNodes(n, cur, false); });
        return true;
    }
    case TRepNodeRole::ReportProp: {
        const QString& text = curNode->Text();
        // The two sections show one heading tree, so replacing either of them replaces all headers
        // and columns of the report.
        if (text == Headers || text == Columns) {
            cur->HeaderRoot()->CopyFrom(*src->HeaderRoot(), true, false);
            SaveInstalledReport(curNode);
            RefillHeaderSections(object);
        } else if (text == Params) {
            cur->Params.Assign(src->Params);
            SaveInstalledReport(curNode);
            Rebuild(curNode, [cur](TUpgradeNode* n) { FillParams(n, cur, false); });
        } else if (text == Groups) {
            cur->Groups.Assign(src->Groups);
            SaveInstalledReport(curNode);
            Rebuild(curNode, [cur](TUpgradeNode* n) { FillGroups(n, cur, false); });
        } else if (text == FreeBands) {
            // The last argument is the group that owns the copied bands: none for free bands,
            // while the bands of a group are copied below with the installed group as owner.
            CopyTotalLines(src->TotalLines, cur->TotalLines, nullptr);
            SaveInstalledReport(curNode);
            Rebuild(curNode, [cur](TUpgradeNode* n) { FillFreeBands(n, cur, false); });
        } else {
            return ReplaceProperty(wb, newNode, curNode);
        }
        return true;
    }
    case TRepNodeRole::Header:
    case TRepNodeRole::Column:
    case TRepNodeRole::Param:
    case TRepNodeRole::Group:
    case TRepNodeRole::GroupBand: return ReplaceElement(wb, newNode, curNode);
    case TRepNodeRole::FreeBand: {
        auto* band = DataOf<TXRTotalLine>(curNode);
        const auto* from = DataOf<TXRTotalLine>(newNode);
        if (!band || !from)
            return false;
        band->Assign(*from);
        SaveInstalledReport(curNode);
        RebuildElement(curNode);
        return true;
    }
    case TRepNodeRole::FreeBandProp:
    case TRepNodeRole::GroupBandProp:
        if (pos == bpItems) {
            auto* band = DataOf<TXRTotalLine>(curNode->Parent());
            const auto* from = DataOf<TXRTotalLine>(newNode->Parent());
            if (!band || !from)
                return false;
            band->Assign(*from);
            SaveInstalledReport(curNode);
            Rebuild(curNode, [band](TUpgradeNode* n) { FillBandItems(n, band, false); });
            return true;
        }
        return ReplaceProperty(wb, newNode, curNode);
    case TRepNodeRole::GroupProp:
        if (pos == gpBands) {
            auto* group = DataOf<TXRGroup>(curNode->Parent());
            const auto* from = DataOf<TXRGroup>(newNode->Parent());
            if (!group || !from)
                return false;
            CopyTotalLines(from->Lines, group->Lines, group);
            SaveInstalledReport(curNode);
            Rebuild(curNode, [group](TUpgradeNode* n) { FillGroupBands(n, group, false); });
            return true;
        }
        return ReplaceProperty(wb, newNode, curNode);
    case TRepNodeRole::BandItem: {
        auto* item = DataOf<TXRTotalItem>(curNode);
        const auto* from = DataOf<TXRTotalItem>(newNode);
        if (!item || !from)
            return false;
        item->Assign(*from);
        SaveInstalledReport(curNode);
        RebuildElement(curNode);
        return true;
    }
    default: return ReplaceProperty(wb, newNode, curNode);
    }
}

// Copies the settings of one element and, if its predecessor differs, moves it as well, all within
// one save.
bool TRepMaster::ReplaceElement(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    TUpgradeNode* object = GetObjectNode(curNode);
    const TRepNodeRole role = RepNodeRole(curNode);
    if (!curNode->Data() || !newNode->Data())
        return false;
    // Index of the child node that names the predecessor; it differs from one kind of element to
    // another.
    int predecessor = -1;
    switch (role) {
    case TRepNodeRole::Header:
    case TRepNodeRole::Column:
        CopyHeaderFields(*DataOf<TXRHeaderItem>(curNode), *DataOf<TXRHeaderItem>(newNode));
        predecessor = role == TRepNodeRole::Header ? hpPrevious : cpPrevious;
        break;
    case TRepNodeRole::Param:
        DataOf<TXRParam>(curNode)->Assign(*DataOf<TXRParam>(newNode));
        predecessor = ppPrevious;
        break;
    case TRepNodeRole::Group:
        DataOf<TXRGroup>(curNode)->Assign(*DataOf<TXRGroup>(newNode));
        predecessor = gpPrevious;
        break;
    case TRepNodeRole::GroupBand:
        DataOf<TXRTotalLine>(curNode)->Assign(*DataOf<TXRTotalLine>(newNode));
        predecessor = bpPrevious;
        break;
    default: return false;
    }
    TUpgradeNode* curPred = curNode->Child(predecessor);
    TUpgradeNode* newPred = newNode->Child(predecessor);
    // The state of the installed predecessor node tells whether the place differs. It has to be
    // read now, as the rebuilding below removes these child nodes.
    const bool moves = curPred && newPred && curPred->State() == nsDiff;
    if (role == TRepNodeRole::Header || role == TRepNodeRole::Column) {
        if (moves)
            MoveHeaderItemAfterPrevious(newPred, curPred);
        SaveInstalledReport(object);
        RefillHeaderSections(object);
        return true;
    }
    const bool moved = moves && FollowPredecessor(wb, newNode, curNode);
    SaveInstalledReport(object);
    if (moved) {
        // A move changes the order of the siblings, so the whole section is loaded again. The
        // current node may be replaced by that and is not used afterwards.
        LoadSection(wb, curNode->Parent(), newPred);
    } else {
        // Groups and bands show their name as the node text, which the copy may have changed. The
        // text of a parameter node is left as it is.
        if (role != TRepNodeRole::Param)
            curNode->SetText(role == TRepNodeRole::Group ? DataOf<TXRGroup>(curNode)->Name
                                                         : DataOf<TXRTotalLine>(curNode)->Name);
        RebuildElement(curNode);
    }
    return true;
}

// Carries over one value. The index of the node selects the entry in the property table, so the
// order of the property nodes must agree with the tables. Places, parents and column widths are
// not plain values and are handled apart; a refusal returns before the save.
bool TRepMaster::ReplaceProperty(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    TUpgradeNode* object = GetObjectNode(curNode);
    TUpgradeNode* curElement = curNode->Parent();
    TUpgradeNode* newElement = newNode->Parent();
    const int pos = curNode->Index();
    // "Предыдущий параметр", "Предыдущая группа", "Предыдущая полоса": the
    // element follows its new predecessor; the section is rebuilt once saved.
    const auto followPredecessor = [&] {
        // The report is saved even when the element did not move; only the rebuilding depends on a
        // move.
        const bool moved = FollowPredecessor(wb, newElement, curElement);
        SaveInstalledReport(object);
        if (moved)
            LoadSection(wb, curElement->Parent(), newNode);
        return true;
    };
    switch (RepNodeRole(curNode)) {
    case TRepNodeRole::ReportProp: {
        TXRInfo* cur = RepOfNode(curNode);
        const TXRInfo* src = RepOfNode(newNode);
        if (!cur || !src || !ApplyRepOrRefuse(ReportNodeProps(), *cur, *src, pos, u"Нет свойства отчета"))
            return false;
        SaveInstalledReport(object);
        // The first two properties are the ones after which the text of the report node is made
        // again.
        if (pos <= 1)
            object->SetText(RepObjectText(*cur));
        return true;
    }
    case TRepNodeRole::HeaderProp:
    case TRepNodeRole::ColumnProp: {
        const bool column = RepNodeRole(curNode) == TRepNodeRole::ColumnProp;
        auto* cur = DataOf<TXRHeaderItem>(curElement);
        const auto* src = DataOf<TXRHeaderItem>(newElement);
        if (!cur || !src)
            return false;
        // The parent property has the same position for headers and columns, the predecessor does
        // not, so the latter depends on the role.
        if (pos == hpParent || pos == (column ? cpPrevious : hpPrevious)) {
            if (pos == hpParent)
                ReparentHeaderItem(curNode, newNode);
            else
                MoveHeaderItemAfterPrevious(newNode, curNode);
            SaveInstalledReport(object);
            RefillHeaderSections(object);
            return true;
        }
        if (column && pos == cpWidth) {
            // A source without a column counts as width 0. Going from 120 to 80 asks the user
            // first, going from 80 to 120 does not; any answer but yes leaves the report unchanged
            // and unsaved.
            const int32_t width = src->Column ? src->Column->Width : 0;
            TXRColumn* target = cur->Column ? cur->Column : cur->GetColumn();
            if (width < target->Width &&
                ShowMessageBox(QStringLiteral("Ширина колонки \"") + cur->Description +
                                   QStringLiteral("\" будет уменьшена.\nВы уверены?"),
                               MasterCaption(Rep), MB_YESNO | MB_ICONQUESTION) != IDYES)
                return false;
            target->Width = width;
        } else if (!ApplyRepOrRefuse(column ? ColumnNodeProps() : HeaderNodeProps(), *cur, *src, pos,
                                  column ? u"Нет свойства колонки" : u"Нет свойства заголовка")) {
            return false;
        }
        SaveInstalledReport(object);
        // A new caption changes the node text of headers and columns alike, a new name only that
        // of a header.
        if (pos == hpCaption || (!column && pos == hpName))
            curElement->SetText(column ? ColumnNodeText(*cur) : HeaderNodeText(*cur));
        return true;
    }
    case TRepNodeRole::ParamProp: {
        if (pos == ppPrevious)
            return followPredecessor();
        auto* cur = DataOf<TXRParam>(curElement);
        const auto* src = DataOf<TXRParam>(newElement);
        if (!cur || !src || !ApplyRepOrRefuse(ParamNodeProps(), *cur, *src, pos, u"Нет свойства параметра"))
            return false;
        SaveInstalledReport(object);
        return true;
    }
    case TRepNodeRole::FreeBandProp:
    case TRepNodeRole::GroupBandProp: {
        const bool group = RepNodeRole(curNode) == TRepNodeRole::GroupBandProp;
        // Only a band inside a group has a predecessor property; for a free band the same position
        // is turned away by the range test below.
        if (group && pos == bpPrevious)
            return followPredecessor();
        auto* cur = DataOf<TXRTotalLine>(curElement);
        const auto* src = DataOf<TXRTotalLine>(newElement);
        // For free bands the positions after the items are outside their properties. The test
        // stands before the table call, so such a position ends without a refusal message.
        if (!cur || !src || (!group && pos > bpItems) ||
            !ApplyRepOrRefuse(BandNodeProps(), *cur, *src, pos, u"Нет свойства полосы"))
            return false;
        SaveInstalledReport(object);
        if (pos == bpTitle)
            curElement->SetText(cur->Name);
        return true;
    }
    case TRepNodeRole::GroupProp: {
        if (pos == gpPrevious)
            return followPredecessor();
        auto* cur = DataOf<TXRGroup>(curElement);
        const auto* src = DataOf<TXRGroup>(newElement);
        if (!cur || !src || !ApplyRepOrRefuse(GroupNodeProps(), *cur, *src, pos, u"Нет свойства группы"))
            return false;
        SaveInstalledReport(object);
        // Position 1 is the property whose change is shown in the text of the group node, which
        // repeats the name.
        if (pos == 1)
            curElement->SetText(cur->Name);
        return true;
    }
    case TRepNodeRole::BandItemProp: {
        auto* cur = DataOf<TXRTotalItem>(curElement);
        const auto* src = DataOf<TXRTotalItem>(newElement);
        if (!cur || !src || !ApplyRepOrRefuse(BandItemNodeProps(), *cur, *src, pos, u"Нет свойства элемента"))
            return false;
        SaveInstalledReport(object);
        // The text of the item node is its name, so it is refreshed only when the title was the
        // property replaced, and only after the save has succeeded.
        if (pos == ipTitle)
            curElement->SetText(cur->Name);
        return true;
    }
    default: return false;
    }
}
