// The query master's changes: adding, replacing and deleting queries and
// their parameters, macro parameters, fields, columns and buttons in the
// installed catalogue, each written at once. The SQL text and the three
// groups bound to it travel together unless an administrator works.
#include "masters/QryMaster.h"
#include "masters/QryMasterProps.h"
#include "masters/MasterTexts.h"

#include "workbench/CfgUpgrade.h"
#include "workbench/ObjectList.h"
#include "workbench/UpgradeTree.h"
#include "workbench/MasterContext.h"
#include "common/MessageBox.h"
#include "masters/CfgItemsAccess.h"
#include "masters/QryMasterNodes.h"
#include "masters/MasterCommon.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace {

// Closing part shared by the refusals to add, replace or delete a single element of a group bound
// to the SQL text; the caller puts its own first sentence in front.
const QString& OnlyTextTail()
{
    static const QString tail = QStringLiteral("Можно заменить только текст запроса.\n"
                                               "При этом одновременно будут заменены все поля,\n"
                                               "параметры и макропараметры запроса.");
    return tail;
}

// Without a settings object the answer is false, so the user gets the restricted path.
bool IsAdministrator()
{
    return UpgradeSettings() && UpgradeSettings()->IsSupervisor;
}

// Only an explicit Yes lets the command go on; every other outcome of the box counts as a refusal.
bool Confirm(IMasterContext& wb, const QString& text)
{
    return ShowMessageBox(text, wb.RunCaption(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Meant for the groups bound to the text: whatever is neither Params nor MacroParams gets the
// wording for fields, so a caller has to check the group first, as ReplaceGroup does.
QString GroupConfirmation(TQryGroup group)
{
    switch (group) {
    case TQryGroup::Params:
        return QStringLiteral("При замене параметров будут также заменены текст запроса, поля и макропараметры "
                              "запроса.\nВыполнить операцию ?");
    case TQryGroup::MacroParams:
        return QStringLiteral("При замене макропараметров будут также заменены текст запроса, поля и параметры "
                              "запроса.\nВыполнить операцию ?");
    default:
        return QStringLiteral("При замене полей будут также заменены текст запроса, параметры и макропараметры "
                              "запроса.\nВыполнить операцию ?");
    }
}

// Calls f with the query's collection of the group (the same one of two
// queries with f2); the groups hold different item types.
template <class F>
void WithCollection(TQueryInfo& q, TQryGroup group, F&& f)
{
    // f is compiled for every collection type, so it must be a generic callable. For None it isn't
    // called at all, and whatever the caller expected it to set keeps its initial value.
    switch (group) {
    case TQryGroup::Params: f(q.Params); break;
    case TQryGroup::MacroParams: f(q.MacroParams); break;
    case TQryGroup::Fields: f(q.Fields); break;
    case TQryGroup::Columns: f(q.Columns); break;
    case TQryGroup::Buttons: f(q.ToolBar); break;
    case TQryGroup::None: break;
    }
}

// Two-query form of WithCollection: f gets the same group of both queries, source first.
template <class F>
void WithCollections(const TQueryInfo& src, TQueryInfo& dst, TQryGroup group, F&& f)
{
    // The const is dropped only so that one generic f fits both sides; f must treat its first
    // argument as read-only, because it is the new version's own data.
    auto& s = const_cast<TQueryInfo&>(src);
    switch (group) {
    case TQryGroup::Params: f(s.Params, dst.Params); break;
    case TQryGroup::MacroParams: f(s.MacroParams, dst.MacroParams); break;
    case TQryGroup::Fields: f(s.Fields, dst.Fields); break;
    case TQryGroup::Columns: f(s.Columns, dst.Columns); break;
    case TQryGroup::Buttons: f(s.ToolBar, dst.ToolBar); break;
    case TQryGroup::None: break;
    }
}

// Macro parameters are named by their position.
void RenumberMacroNodes(TUpgradeNode* group, int skip = -1)
{
    // Other groups are left alone, so callers may pass any element's parent without checking its
    // kind.
    if (!group || QryGroupOfCaption(group->Text()) != TQryGroup::MacroParams)
        return;
    // Numbers start at 1 and pass over the child at skip, which is about to leave the tree. With
    // three children and skip 1, child 0 becomes number 1, child 2 becomes number 2, and child 1
    // keeps its text.
    int n = 0;
    for (int i = 0; i < group->Count(); ++i)
        if (i != skip)
            group->Child(i)->SetText(QStringLiteral("Параметр ") + QString::number(++n));
}

// Drops the group's child nodes and builds them again from the installed query. The group node
// itself survives, but pointers to its former children must not be used afterwards.
void RebuildQryGroup(TUpgradeNode* groupNode, TQueryInfo* info)
{
    groupNode->Tree()->DeleteChildren(groupNode);
    AddGroupNodesQry(groupNode, info, false);
}

// Name under which the catalogue stores the query. It uses StoredGroup(), unlike ObjectText, and
// with an empty group it would start with a dot, which is why full names are set to the bare alias
// in that case.
QString QryStoredName(const TQueryInfo& info)
{
    return info.StoredGroup() + QLatin1Char('.') + info.Alias;
}

// Text of the query's node and list entry, built from Group and not from the stored group.
QString ObjectText(const TQueryInfo& info)
{
    return info.Group + QLatin1Char('.') + info.Alias;
}

} // namespace

void TQryMaster::CopyDescription(const TQueryInfoBase& source, TQueryInfoBase& target)
{
    // These four have to be read before Assign, which would overwrite them with the source's
    // values. For a query just added, the target is a fresh entry, so it keeps that entry's own
    // initial values.
    const std::int32_t excel = target.ExcelAccess;
    const std::int32_t dbf = target.DbfAccess;
    const QString excelList = target.ExcelAccessList;
    const QString dbfList = target.DbfAccessList;
    target.Assign(source);
    target.ExcelAccess = excel;
    target.DbfAccess = dbf;
    target.ExcelAccessList = excelList;
    target.DbfAccessList = dbfList;
}

// Common last step of the changes to an existing query. It relies on Remember having run before
// the first change: the remembered description tells a plain save from a move to another name.
void TQryMaster::SaveQueryOfNode(IMasterContext& wb, TUpgradeNode* node)
{
    TQueryInfo* info = QueryOfNode(node);
    TQueryMan* man = CurMan(wb);
    if (!info || !man)
        return;
    // What the command remembers counts only if it belongs to this very query; otherwise the save
    // is treated as one without a change of name.
    TQueryInfoBase* before = m_command.Object() == info ? m_command.Before() : nullptr;
    const bool moved = before && (before->Group != info->Group || before->Alias != info->Alias);
    if (!moved) {
        man->SaveQuery(*info);
        return;
    }
    // The query moves to its new group and alias: the stored copy under the
    // old names goes, in the same file.
    TQueryInfo old(*info);
    // The copy of the current query takes back the remembered description, so it carries the old
    // group and alias needed to find the stored copy.
    old.Assign(*before);
    // The helper gets both names and three actions: write under the new name, delete the old copy,
    // write the old copy again. If it throws, nothing below runs, and the entry, the node and the
    // list keep the old names.
    SaveUnderNewName(
        QryStoredName(old), QryStoredName(*info), [&] { man->SaveQuery(*info); }, [&] { man->DeleteQuery(old); },
        [&] { man->SaveQuery(old); });
    if (TQueryItemPtr item = info->Item.lock())
        item->FullName = info->StoredGroup().isEmpty() ? info->Alias : QryStoredName(*info);
    // From now on the new names count as the known ones. Without this, a second save in the same
    // command would again see a move, say from A.x to B.x, and delete the old copy once more.
    before->Group = info->Group;
    before->Alias = info->Alias;
    // The query's node and list entry follow the new names.
    if (TUpgradeNode* object = GetObjectNode(node))
        object->SetText(ObjectText(*info));
    if (wb.ObjectsOf(true)) {
        const int i = wb.ObjectsOf(true)->IndexOfObject(info);
        if (i >= 0)
            wb.ObjectsOf(true)->SetText(i, ObjectText(*info));
    }
}

// ---- adding -----------------------------------------------------------------

std::optional<bool> TQryMaster::AddNodeData(IMasterContext& wb, TUpgradeNode* node, bool)
{
    // The last argument is ignored, since additions are written at once. Level 0 is a query and
    // level 2 an element; other levels report success without doing anything.
    if (!node)
        return false;
    switch (node->Level()) {
    case 0:
        return AddQuery(wb, node);
    case 2:
        return AddElement(wb, node);
    default:
        return true;
    }
}

// The node comes in pointing at the new version's query and leaves pointing at the installed copy.
bool TQryMaster::AddQuery(IMasterContext& wb, TUpgradeNode* node)
{
    const auto* source = node->DataAs<const TQueryInfo>();
    TQueryMan* man = CurMan(wb);
    if (!source || !man)
        return false;
    // A new entry over the installed catalogue's main file, priority 0.
    TQueryItemPtr item = man->Items().AddItem(QString());
    TQueryInfo* info = item->Info.get();
    // The full name can be set only after the copy, because group and alias arrive with the
    // description.
    try {
        CopyDescription(*source, *info);
        item->FullName = info->StoredGroup().isEmpty() ? info->Alias : QryStoredName(*info);
        man->SaveQuery(*info);
    } catch (...) {
        // A failed copy or save must not leave an entry in the catalogue that no file holds. The
        // node is untouched at this point and still points at its source.
        man->Items().RemoveItem(item);
        throw;
    }
    // Taken into m_keep before the node and the object list receive the raw pointer.
    m_keep.push_back(item->Info);
    node->SetData(info);
    if (wb.ObjectsOf(true))
        wb.ObjectsOf(true)->Add(node->Text(), info);
    AddPropertyNodesQry(node, info, false);
    return true;
}

// Until SetData below, the node's data is the new version's element, while QueryOfNode already has
// to give the installed query that receives it.
bool TQryMaster::AddElement(IMasterContext& wb, TUpgradeNode* node)
{
    const TQryGroup group = QryElementGroup(node);
    if (group == TQryGroup::None)
        return true;
    if (QryGroupBoundToText(group) && !IsAdministrator()) {
        Refuse(QStringLiteral("Добавить параметр, макропараметр или поле нельзя.\n") + OnlyTextTail());
        return false;
    }
    TQueryInfo* info = QueryOfNode(node);
    if (!info || !node->Data())
        return false;
    // After the installed counterpart of the nearest preceding element that
    // the installed version has too; first when there is none.
    int target = 0;
    // The search runs in the new version's tree. If the siblings are P, Q and the added R, Q is
    // new as well and P's counterpart has index 2, then Q is skipped and target becomes 3.
    TUpgradeNode* n = NewCounterpart(wb, node);
    while (n && n->State() == nsNew)
        n = n->PrevSibling();
    if (n) {
        TUpgradeNode* c = wb.Counterpart(wb.TreeOf(true), n);
        target = c ? c->Index() + 1 : 0;
    }
    // Remember must come before the first change, since both the check for a new name and the way
    // back after a failure depend on the state it keeps.
    Remember(info);
    Touch();
    TObjectHandle added;
    WithCollection(*info, group, [&](auto& items) {
        using T = std::remove_reference_t<decltype(*items.GetItem(0))>;
        // Add appends, then the item moves into place: with three installed items and target 2,
        // the new one lands at index 3 and moves to 2. The minimum keeps target from running past
        // the last index.
        T* item = items.Add();
        item->Assign(*node->DataAs<const T>());
        MoveCfgItem(items, items.Count() - 1, std::min(target, items.Count() - 1));
        added = item;
    });
    // The node switches to the installed element before its property nodes are built, so it no
    // longer refers to the new version's data.
    node->SetData(added);
    SaveQueryOfNode(wb, node);
    AddElementPropertyNodesQry(node);
    RenumberMacroNodes(node->Parent());
    return true;
}

// ---- replacing --------------------------------------------------------------

std::optional<bool> TQryMaster::ReplaceNodeData(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool,
                                                bool whole)
{
    if (!newNode || !curNode)
        return false;
    TQueryInfo* info = QueryOfNode(curNode);
    if (!info || !QueryOfNode(newNode))
        return false;
    // Done once here for all branches, so each replacing method only needs Touch before it changes
    // something.
    Remember(info);
    // The same level means different things depending on whole: at level 1, false replaces a
    // single query property and true replaces a group.
    if (!whole) {
        switch (curNode->Level()) {
        case 1:
            return ReplaceQueryProperty(wb, newNode, curNode);
        case 3: {
            const TQryGroup group = QryElementGroup(curNode);
            if (QryGroupBoundToText(group) && !IsAdministrator()) {
                Refuse(QStringLiteral("Замена не может быть выполнена.\n") + OnlyTextTail());
                return false;
            }
            // Columns go their own way because one of their properties is a position, which is
            // changed by moving the column and not by copying a value.
            if (group == TQryGroup::Columns)
                return ReplaceColumnProperty(wb, newNode, curNode);
            return ReplaceElementProperty(wb, newNode, curNode);
        }
        default:
            return true;
        }
    }
    switch (curNode->Level()) {
    case 0:
        return ReplaceWholeQuery(wb, newNode, curNode);
    case 1:
        return ReplaceGroup(wb, newNode, curNode);
    case 2:
        return ReplaceElement(wb, newNode, curNode);
    default:
        return true;
    }
}

// Group and alias come over with the description, so the save may turn into a move. The nodes are
// rebuilt only after the save, so a failed write leaves the old ones standing.
bool TQryMaster::ReplaceWholeQuery(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    TQueryInfo* info = QueryOfNode(curNode);
    Touch();
    CopyDescription(*QueryOfNode(newNode), *info);
    SaveQueryOfNode(wb, curNode);
    curNode->Tree()->DeleteChildren(curNode);
    AddPropertyNodesQry(curNode, info, false);
    return true;
}

bool TQryMaster::ReplaceGroup(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    const TQryGroup group = QryGroupOfCaption(curNode->Text());
    if (group == TQryGroup::None)
        return true;
    // An administrator replaces just this group; anyone else must agree to take the text and the
    // other bound groups along.
    if (QryGroupBoundToText(group) && !IsAdministrator()) {
        if (!Confirm(wb, GroupConfirmation(group)))
            return false;
        ReplaceQueryText(wb, newNode, curNode);
        return true;
    }
    TQueryInfo* info = QueryOfNode(curNode);
    Touch();
    WithCollections(*QueryOfNode(newNode), *info, group, [](auto& src, auto& dst) { dst.Assign(src); });
    SaveQueryOfNode(wb, curNode);
    RebuildQryGroup(curNode, info);
    return true;
}

// Pairs the nodes of the two queries by position, so both query nodes must have their children in
// the same order.
void TQryMaster::ReplaceQueryText(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    TUpgradeNode* newQuery = newNode->Parent();
    TUpgradeNode* curQuery = curNode->Parent();
    const TQueryInfo* source = QueryOfNode(newNode);
    TQueryInfo* info = QueryOfNode(curNode);
    // From the SQL text up to the columns: the text and the bound groups
    // that differ, and always the node the command was given on.
    for (int i = qpSql; i < qpColumns; ++i) {
        TUpgradeNode* n = newQuery->Child(i);
        TUpgradeNode* c = curQuery->Child(i);
        // For example, with the command given on the fields, a differing text and equal
        // parameters, the text and the fields are copied and the parameters stay as they are.
        if (!n || !c || (n->State() != nsDiff && c != curNode))
            continue;
        if (i == qpSql) {
            Touch();
            info->SQL = source->SQL;
            continue;
        }
        const TQryGroup group = QryGroupOfCaption(c->Text());
        if (!QryGroupBoundToText(group))
            continue;
        Touch();
        WithCollections(*source, *info, group, [](auto& src, auto& dst) { dst.Assign(src); });
        // Only children are deleted, so curNode remains valid for the save after the loop even if
        // it is the group rebuilt here.
        RebuildQryGroup(c, info);
    }
    // One save after the loop writes the text and its groups together, never a text without its
    // matching parameters.
    SaveQueryOfNode(wb, curNode);
}

bool TQryMaster::ReplaceElement(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    const TQryGroup group = QryElementGroup(curNode);
    if (QryGroupBoundToText(group) && !IsAdministrator()) {
        Refuse(QStringLiteral("Замена не может быть выполнена.\n") + OnlyTextTail());
        return false;
    }
    if (!newNode->Data() || !curNode->Data() || group == TQryGroup::None)
        return true;
    Touch();
    TQueryInfo* info = QueryOfNode(curNode);
    // The collection serves only to find the element type; the copy goes straight from node to
    // node, and the element keeps its place in the list.
    WithCollection(*info, group, [&](auto& items) {
        using T = std::remove_reference_t<decltype(*items.GetItem(0))>;
        curNode->DataAs<T>()->Assign(*newNode->DataAs<const T>());
    });
    if (group != TQryGroup::Columns) {
        SaveQueryOfNode(wb, curNode);
        curNode->Tree()->DeleteChildren(curNode);
        AddElementPropertyNodesQry(curNode);
        return true;
    }
    // A column that stands elsewhere in the new version moves there; its
    // nodes are rebuilt in either case.
    TUpgradeNode* object = GetObjectNode(curNode);
    // The node's state still comes from the comparison, because Assign changed the data but not
    // the tree. It therefore still tells whether the column stood elsewhere.
    TUpgradeNode* prev = nullptr;
    for (int i = 0; i < curNode->Count(); ++i)
        if (curNode->Child(i)->Text() == QryCaption::PrevColumn)
            prev = curNode->Child(i);
    if (prev && prev->State() == nsDiff) {
        if (TUpgradeNode* newPrev = NewCounterpart(wb, prev))
            wb.PositionAddedItem(newPrev, prev, false);
    } else {
        LoadItemNode(wb, curNode, nullptr);
    }
    try {
        // Saved through the query's node, fetched before the move, because curNode may no longer
        // exist here.
        SaveQueryOfNode(wb, object);
    } catch (...) {
        // The column's node may be gone with its rebuilt group.
        RevertObject(wb, object);
        throw;
    }
    return true;
}

bool TQryMaster::ReplaceQueryProperty(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    const TQueryInfo& s = *QueryOfNode(newNode);
    TQueryInfo& d = *QueryOfNode(curNode);
    const int position = curNode->Index();
    if (position == qpSql && !IsAdministrator()) {
        if (!Confirm(wb, QStringLiteral("При замене текста запроса будут также заменены поля, параметры и "
                                        "макропараметры запроса.\nВыполнить операцию ?")))
            return false;
        ReplaceQueryText(wb, newNode, curNode);
        return true;
    }
    // Only positions below qpParams are single values that can be copied here; the rest is refused
    // before anything is touched.
    if (position < 0 || position >= qpParams) {
        Refuse(QStringLiteral("Нет свойства запроса"));
        return false;
    }
    Touch();
    ApplyProperty(QueryNodeProps(), d, s, position);
    SaveQueryOfNode(wb, curNode);
    return true;
}

// The node's index among its siblings picks the property, so the order of the nodes must match the
// order of the property table.
bool TQryMaster::ReplaceElementProperty(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    const int p = curNode->Index();
    TUpgradeNode* source = newNode->Parent();
    TUpgradeNode* target = curNode->Parent();
    if (!source->Data() || !target->Data())
        return false;
    const TQryGroup group = QryElementGroup(curNode);
    bool known = true;
    // R is deduced from the property table and decides how both nodes' data is read, so each case
    // must pass the table belonging to its group.
    auto apply = [&]<class R>(const TTblNodeProps<R>& props, const QString& refusal) {
        known = ApplyProperty(props, *target->DataAs<R>(), *source->DataAs<const R>(), p);
        if (!known)
            Refuse(refusal);
    };
    switch (group) {
    case TQryGroup::Params:
        apply(QryParamNodeProps(), QStringLiteral("Нет свойства параметра"));
        break;
    case TQryGroup::MacroParams:
        apply(QryMacroParamNodeProps(), QStringLiteral("Нет свойства макропараметра"));
        break;
    case TQryGroup::Fields:
        apply(QryFieldNodeProps(), QStringLiteral("Нет свойства поля"));
        break;
    case TQryGroup::Buttons:
        apply(QryButtonNodeProps(), QStringLiteral("Нет свойства кнопки"));
        // The button's node shows its hint.
        if (known && p == 1)
            target->SetText(target->DataAs<TTfToolItem>()->Hint);
        break;
    default:
        return true;
    }
    // An unknown property changed nothing, so the command ends without marking the query as
    // changed or saving it.
    if (!known)
        return false;
    Touch();
    SaveQueryOfNode(wb, curNode);
    return true;
}

// curNode is taken by reference because moving the column can rebuild its nodes; after the move it
// refers to the node that took its place.
bool TQryMaster::ReplaceColumnProperty(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode*& curNode)
{
    const int p = curNode->Index();
    const auto* sp = newNode->Parent()->DataAs<const TTfColumn>();
    auto* dp = curNode->Parent()->DataAs<TTfColumn>();
    if (!sp || !dp)
        return false;
    const TTfColumn& s = *sp;
    TTfColumn& d = *dp;
    if (p < 0 || p > qcPrevColumn) {
        Refuse(QStringLiteral("Нет свойства колонки"));
        return false;
    }
    // Only a narrower column needs consent: going from 120 to 80 asks, from 80 to 120 doesn't. A
    // No returns before anything is changed.
    if (p == qcWidth && s.Width < d.Width &&
        !Confirm(wb, QStringLiteral("Ширина колонки \"") + d.Caption + QStringLiteral("\" будет уменьшена.\nВы уверены?")))
        return false;
    // Fetched before the move, since the save and a possible revert need a node that outlives the
    // column's own.
    TUpgradeNode* object = GetObjectNode(curNode);
    Touch();
    if (p == qcPrevColumn)
        // The column moves to the new version's place; curNode follows it.
        wb.PositionAddedItem(newNode, curNode, true);
    else
        ApplyProperty(QryColumnNodeProps(), d, s, p);
    // The column node's title is built from these properties, so it must be refreshed after the
    // copy.
    if (p == qcName || p == qcFieldName || p == qcCalcName)
        curNode->Parent()->SetText(TfColumnTitleText(QryColumnTitle(d)));
    try {
        SaveQueryOfNode(wb, object);
    } catch (...) {
        RevertObject(wb, object);
        throw;
    }
    return true;
}

// ---- deleting ---------------------------------------------------------------

QString TQryMaster::WriteRefusal(IMasterContext& wb, const TUpgradeNode* node, bool deleting)
{
    // An empty string means there is nothing to object to, which is also the answer when the
    // catalogue isn't loaded.
    TQueryMan* man = CurMan(wb);
    const TQueryInfo* info = node ? QueryOfNode(node) : nullptr;
    // Asked of the catalogue as loaded: a command state never reads a file.
    if (!man || !info || !man->IsLoaded())
        return QString();
    // A query goes from its file whole, an element by a save of its query;
    // other nodes delete nothing.
    if (deleting)
        return node->Level() == 0   ? man->DeleteRefusal(info->Item.lock())
               : node->Level() == 2 ? man->SaveRefusal(info->Item.lock())
                                    : QString();
    // Looked up by name in the installed catalogue, not through the query's own entry, so a node
    // of the new version is answered for the installed query it would overwrite.
    const QString fullName = info->StoredGroup().isEmpty() ? info->Alias : QryStoredName(*info);
    return man->SaveRefusal(man->FindItem(fullName));
}

// Only data and the object list change here; the node itself stays in the tree when this returns.
std::optional<bool> TQryMaster::DeleteNodeData(IMasterContext& wb, TUpgradeNode* node)
{
    if (!node)
        return false;
    switch (node->Level()) {
    case 0:
        return DeleteQuery(wb, node);
    case 2:
        return DeleteElement(wb, node);
    default:
        return true;
    }
}

bool TQryMaster::DeleteQuery(IMasterContext& wb, TUpgradeNode* node)
{
    TQueryInfo* info = QueryOfNode(node);
    TQueryMan* man = CurMan(wb);
    if (!info || !man)
        return false;
    // The catalogue goes first: if it throws, the list entry is still there. Afterwards info
    // serves to find that entry.
    man->DeleteQueryItem(*info);
    // The entry goes by its query, wherever the tree shows it.
    if (wb.ObjectsOf(true)) {
        const int i = wb.ObjectsOf(true)->IndexOfObject(info);
        if (i >= 0)
            wb.ObjectsOf(true)->Delete(i);
    }
    return true;
}

bool TQryMaster::DeleteElement(IMasterContext& wb, TUpgradeNode* node)
{
    const TQryGroup group = QryElementGroup(node);
    if (group == TQryGroup::None)
        return true;
    if (QryGroupBoundToText(group) && !IsAdministrator()) {
        Refuse(QStringLiteral("Удаление не может быть выполнено.\n") + OnlyTextTail());
        return false;
    }
    TQueryInfo* info = QueryOfNode(node);
    if (!info || !node->Data())
        return false;
    // Remember without Touch: if the save fails, the element is put back below, so the query has
    // no change left to undo.
    Remember(info);
    WithCollection(*info, group, [&](auto& items) {
        using T = std::remove_reference_t<decltype(*items.GetItem(0))>;
        const int index = items.IndexOf(node->DataAs<T>());
        std::unique_ptr<T> taken = TakeCfgItem(items, index);
        // Nothing was taken out, so there is nothing to write.
        if (!taken)
            return;
        try {
            SaveQueryOfNode(wb, node);
        } catch (...) {
            // Back at its old index, so the order of the elements is the same as before the
            // command.
            PutCfgItem(items, index, std::move(taken));
            throw;
        }
        // Ownership is handed over instead of ending here, because the node still points at the
        // element after this method returns.
        Retire(std::move(taken));
    });
    // The deleted element's node is still among its siblings, so its index is passed to be left
    // out of the count.
    RenumberMacroNodes(node->Parent(), node->Index());
    return true;
}
