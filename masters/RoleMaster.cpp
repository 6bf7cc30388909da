/*
 * Loads the roles of two versions, shows them as a tree and writes accepted differences into the
 * installed side. LoadVersion fills an object list from a role file, and LoadTree then turns each
 * listed object into a top node with property nodes below it. SyncNode, MatchKey and SyncObj pair
 * the two sides, while AddNodeData, ReplaceNodeData and DeleteNodeData save through the installed
 * side's manager. Lists and nodes hold plain pointers; m_keep and m_infos hold what they point at
 * until DeleteObj, which must therefore come last.
 */
#include "masters/RoleMaster.h"

#include "masters/ObjectNodes.h"
#include "workbench/NodeFlags.h"
#include "workbench/ObjectList.h"
#include "workbench/ToolServices.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/MasterContext.h"
#include "workbench/WorkbenchUtils.h"
#include "workbench/MasterRun.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "masters/ChangeStamp.h"
#include "masters/MasterRegistration.h"

namespace {

// Positions of the property nodes under a role. They must follow the order of RoleCaptions,
// because AddRoleProperties adds one child per caption and the switches below read Index() against
// these values.
enum : int { rpName = 0, rpTitle = 1, rpEnabled = 2 };

TRoleItem* RoleItemOf(const TObjectHandle& object)
{
    return object.As<TRoleItem>();
}

// Property nodes are added without data of their own, so the role is taken from the object node
// they belong to. Null when there is no object node or it carries no role.
TRoleInfo* RoleOfNode(TUpgradeNode* node)
{
    TUpgradeNode* o = GetObjectNode(node);
    return o ? o->DataAs<TRoleInfo>() : nullptr;
}

// Text of a top node: designation ADM with title Clerk gives "ADM:Clerk".
QString RoleText(const TRoleInfo& info)
{
    return info.RoleName + QLatin1Char(':') + info.RoleDesc;
}

void AddRoleProperties(TUpgradeNode* node)
{
    for (const QString& caption : RoleCaptions())
        AddChildNode(node, caption);
}

// Roles are told apart as the role file tells them: without regard to case.
int CompareDesignations(const QString& a, const QString& b)
{
    return CompareTextNoCase(a, b);
}

} // namespace

const QStringList& RoleCaptions()
{
    static const QStringList captions{QStringLiteral("Обозначение роли"), QStringLiteral("Наименование роли"),
                                      QStringLiteral("Включена")};
    return captions;
}

TRoleMaster::TRoleMaster() = default;
TRoleMaster::~TRoleMaster() = default;

// One instance serves every run, so whatever a run leaves in its members stays until DeleteObj
// clears it.
TRoleMaster& RoleMaster()
{
    static TRoleMaster master;
    return master;
}

// ---- the run ----------------------------------------------------------------

std::optional<bool> TRoleMaster::LoadVersion(IMasterContext& wb, bool installed, const QString& path, bool)
{
    // The manager needs its file name before FillRoleList reads the roles.
    TRoleMan* man = &OpenSide(installed);
    man->FileName = path;
    TObjectList& list = installed ? *wb.ObjectsOf(true) : *wb.ObjectsOf(false);
    list.Clear();
    TRoleList roles;
    man->FillRoleList(&roles, false);
    for (const TRoleListEntry& entry : roles) {
        // The list takes only a plain pointer, and the local role list ends with this method;
        // m_keep keeps the entry alive for the list.
        m_keep.push_back(entry.Item);
        list.Add(entry.Text, entry.Item.get());
    }
    list.SetSorted(true);
    return true;
}

std::optional<bool> TRoleMaster::LoadTree(IMasterContext& wb, TUpgradeTree& tree, TObjectList& objects, bool installed)
{
    TRoleMan* man = Side(wb, installed);
    AddObjectNodes(tree, objects, [&](int i) {
        if (!objects.Object(i))
            return;
        auto info = std::make_unique<TRoleInfo>();
        // The list entry only supplies the designation; the full description is read afresh into
        // an object that the node can show and change.
        man->ReadRole(RoleItemOf(objects.Object(i))->Info.RoleName, *info);
        TUpgradeNode* node = tree.AddChild(nullptr, RoleText(*info), info.get());
        // Moving the unique_ptr does not move the description itself, so the pointer already given
        // to the node stays good.
        m_infos.push_back(std::move(info));
        if (installed)
            node->SetState(nsNew);
        AddRoleProperties(node);
    });
    return true;
}

// ---- texts and matching -------------------------------------------------------

std::optional<QString> TRoleMaster::GetPrimaryValue(IMasterContext& wb, TUpgradeNode* node)
{
    TRoleInfo* info = RoleOfNode(node);
    // A property node at level 1 still gets its role's heading; only deeper nodes get an empty
    // text.
    if (!info || node->Level() > 1)
        return QString();
    return QStringLiteral("Роль - ") + info->RoleName +
           ChangeStampText(&wb, info, potRole, node, info->ChangedBy, info->ChangedAt);
}

std::optional<QString> TRoleMaster::GetSecondaryValue(IMasterContext&, TUpgradeNode* node)
{
    TRoleInfo* info = RoleOfNode(node);
    if (!node || !info)
        return QString();
    if (node->Level() == 0)
        return info->RoleDesc;
    if (node->Level() != 1)
        return QString();
    switch (node->Index()) {
    case rpName: return info->RoleName;
    case rpTitle: return info->RoleDesc;
    case rpEnabled: return info->Enabled ? QStringLiteral("Да") : QStringLiteral("Нет");
    default: return QString();
    }
}

// Top nodes pair by designation, so a changed title is still the same role. Property nodes pair by
// caption, and deeper nodes never pair.
std::optional<bool> TRoleMaster::SyncNode(IMasterContext&, TUpgradeNode* a, TUpgradeNode* b)
{
    if (a->Level() == 0) {
        auto* x = a->DataAs<TRoleInfo>();
        auto* y = b->DataAs<TRoleInfo>();
        return x && y && CompareDesignations(x->RoleName, y->RoleName) == 0;
    }
    if (a->Level() == 1)
        return a->Text() == b->Text();
    return false;
}

// Must agree with SyncNode: nodes that pair there need the same key. Lower case gives "Admin" and
// "ADMIN" the one key "admin".
std::optional<QString> TRoleMaster::MatchKey(IMasterContext&, TUpgradeNode* node)
{
    if (node->Level() == 0) {
        auto* x = node->DataAs<TRoleInfo>();
        return x ? x->RoleName.toLower() : QString();
    }
    return node->Text();
}

std::optional<int> TRoleMaster::SyncObj(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                                        const QString&, const QString&)
{
    const int c = CompareDesignations(RoleItemOf(newObj)->Info.RoleName, RoleItemOf(curObj)->Info.RoleName);
    return ObjectOrder(c);
}

std::optional<QString> TRoleMaster::NaimComp(IMasterContext&, const QString&, const TObjectHandle& object)
{
    return object ? RoleItemOf(object)->Info.RoleDesc : QString();
}

// ---- changes ------------------------------------------------------------------

void TRoleMaster::SaveRoleOfNode(IMasterContext& wb, TUpgradeNode* node)
{
    TRoleInfo* info = RoleOfNode(node);
    TRoleMan* man = Side(wb, true);
    if (!info || !man)
        return;
    // The description's own entry: a new spelling of the designation is a
    // rename of that role, never a save over another.
    if (!info->Item)
        info->Item = man->FindRole(info->RoleName);
    man->SaveRole(*info);
}

// The copy in before must be taken ahead of the change. Without the restore, the tree would go on
// showing values that the file did not accept; the exception still reaches the caller.
void TRoleMaster::SaveOrRestore(IMasterContext& wb, TUpgradeNode* node, const TRoleInfo& before)
{
    try {
        SaveRoleOfNode(wb, node);
    } catch (...) {
        if (TRoleInfo* info = RoleOfNode(node))
            info->Assign(before);
        throw;
    }
}

std::optional<bool> TRoleMaster::AddNodeData(IMasterContext& wb, TUpgradeNode* node, bool)
{
    // Property nodes need no step of their own: they belong to a role that is added whole.
    if (node->Level() != 0)
        return true;
    TRoleMan* man = Side(wb, true);
    auto* source = node->DataAs<TRoleInfo>();
    if (!man || !source)
        return true;
    // The node still points at the source role here. The installed side gets its own entry and its
    // own copy, so later edits do not reach the source description.
    TRoleItemPtr item = man->GetItems().Add();
    auto copy = std::make_unique<TRoleInfo>();
    copy->Assign(*source);
    copy->IsNew = true;
    copy->Item = item;
    try {
        man->SaveRole(*copy);
    } catch (...) {
        // A failed save must not leave an unsaved entry among the manager's items. The node, the
        // list and the members are still untouched at this point.
        man->GetItems().Remove(item);
        throw;
    }
    // Only after a successful save does the node switch to the copy, which m_infos then owns.
    node->SetData(copy.get());
    m_infos.push_back(std::move(copy));
    m_keep.push_back(item);
    wb.ObjectsOf(true)->Add(node->Text(), item.get());
    AddRoleProperties(node);
    return true;
}

// With whole set, a top node takes over the complete role; otherwise a property node takes over
// the one field at its position. Both ways end in a save of the full role, undone in memory if it
// fails.
std::optional<bool> TRoleMaster::ReplaceNodeData(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool,
                                                 bool whole)
{
    TRoleInfo* from = RoleOfNode(newNode);
    TRoleInfo* to = RoleOfNode(curNode);
    if (!from || !to)
        return true;
    TRoleInfo before;
    before.Assign(*to);
    if (whole) {
        if (curNode->Level() != 0)
            return true;
        // IsNew tells about the installed entry, so the value that Assign brings from the other
        // side is put back.
        const bool isNew = to->IsNew;
        to->Assign(*from);
        to->IsNew = isNew;
        SaveOrRestore(wb, curNode, before);
        // Text and property nodes are rebuilt only once the save has succeeded, so a failure
        // leaves the tree as it was.
        curNode->SetText(RoleText(*to));
        curNode->Tree()->DeleteChildren(curNode);
        AddRoleProperties(curNode);
        return true;
    }
    if (curNode->Level() != 1)
        return true;
    // Position 2, for instance, copies only Enabled and leaves designation and title alone. An
    // unknown position shows a message and returns before any save.
    switch (curNode->Index()) {
    case rpName: to->RoleName = from->RoleName; break;
    case rpTitle: to->RoleDesc = from->RoleDesc; break;
    case rpEnabled: to->Enabled = from->Enabled; break;
    default:
        ShowMessageBox(QStringLiteral("Нет свойства роли"), QString(), MB_OK);
        return true;
    }
    SaveOrRestore(wb, curNode, before);
    return true;
}

std::optional<bool> TRoleMaster::DeleteNodeData(IMasterContext& wb, TUpgradeNode* node)
{
    if (node->Level() != 0)
        return true;
    TRoleInfo* info = RoleOfNode(node);
    TRoleMan* man = Side(wb, true);
    if (!info || !man)
        return true;
    TRoleItemPtr item = info->Item ? info->Item : man->FindRole(info->RoleName);
    if (!item)
        return true;
    // The role leaves the manager first; if that raises, the list still has its entry. The local
    // item keeps the pointer usable for the search that follows.
    man->DeleteRole(item);
    const int index = wb.ObjectsOf(true)->IndexOfObject(item.get());
    if (index >= 0)
        wb.ObjectsOf(true)->Delete(index);
    return true;
}

bool TRoleMaster::GetLoginData(IMasterContext&, TUpgradeNode* node, QString& author, QString& changed)
{
    if (const TRoleInfo* info = RoleOfNode(node)) {
        author = info->ChangedBy;
        changed = info->ChangedAt;
    }
    return true;
}

// The stamp goes to SetChangeStamp together with the step that saves the role, so the stamp's
// storage uses the same path as the other changes.
bool TRoleMaster::SetLoginData(IMasterContext& wb, TUpgradeNode* node, const QString& author, const QString& changed)
{
    if (TRoleInfo* info = RoleOfNode(node))
        SetChangeStamp(*info, author, changed, [&] { SaveRoleOfNode(wb, node); });
    return true;
}

// Joins designation and change time, as in "ADM;" followed by the text of ChangedAt.
std::optional<QString> TRoleMaster::GetValueSort(IMasterContext&, TObjectList& objects, int index, bool)
{
    const TRoleInfo& info = RoleItemOf(objects.Object(index))->Info;
    return info.RoleName + QLatin1Char(';') + info.ChangedAt;
}

// Call this only when the tree and the lists are no longer read, since their pointers lead into
// these two vectors. LoadVersion and LoadTree only append, so without the clearing the shared
// instance would carry the entries of one run into the next.
bool TRoleMaster::DeleteObj(IMasterContext& wb)
{
    ReleaseSides(wb);
    m_infos.clear();
    m_keep.clear();
    return true;
}

// ---- registration and entry ------------------------------------------------------

void UpgradeRO(const QString& newPath, const QString& installedPath)
{
    RunDatMaster(RO, newPath, installedPath);
}

TKindList RoleMasterKinds()
{
    // The same instance is given for both operations and services, so matching and changing work
    // on the same loaded sides.
    return {TKindDescriptor{.Id = RO, .Caption = QStringLiteral("Менеджер ролей"), .MenuName = QStringLiteral("miRoleMan"), .MenuGroup = 0, .MenuOrder = 3, .AutoTypeCode = QStringLiteral("RO"), .Traits = {.Stamped = true, .Movable = true, .ChoosesFileType = false}, .Entry = UpgradeRO, .Operations = &RoleMaster(), .Services = &RoleMaster()}};
}
