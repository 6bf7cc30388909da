/*
 * Compares and updates the actions that fields of a table form set off, grouped by form and group
 * name. Rows of each version are read into groups and actions, which become tree nodes; add,
 * replace and delete write to the installed table first and touch objects and nodes only if that
 * succeeds. The tree has four levels: group, group property, action under the fields node, action
 * property. Level and child index decide what a node means. The master owns the objects, while
 * lists and nodes hold plain pointers, valid until DeleteObj.
 */
#include "masters/LActMaster.h"

#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "commonwin/Progress.h"
#include "masters/MasterRegistration.h"
#include "platform/Exception.h"
#include "workbench/UpgradeTree.h"
#include "workbench/MasterContext.h"
#include "workbench/MasterRun.h"

#include <QCoreApplication>

namespace {

// The fields caption must stay last, because AddGroupPropertyNodes hangs the actions under the
// last node it adds, and FieldsPosition must equal its index.
const char* const GroupCaptions[] = {"Имя табличной формы", "Имя группы", "Инициирующие поля"};
// A property node's index selects the field in ActionValue and CopyActionValue, so a caption moved
// here has to move in both switches as well.
const char* const ActionCaptions[] = {"Имя инициирующего поля", "Номер по порядку", "Функция", "Точность",
                                      "Группа является текущей"};
constexpr int FieldsPosition = 2;

QString ActionValue(const TLAct& a, int position)
{
    switch (position) {
    case 0: return a.Field;
    case 1: return QString::number(a.Number);
    case 2: return a.FuncKey;
    // A NULL precision shows as empty text, which keeps it apart from a stored 0.
    case 3: return a.PrecNull ? QString() : QString::number(a.Prec);
    case 4: return a.Active;
    default: return QString();
    }
}

void CopyActionValue(TLAct& to, const TLAct& from, int position)
{
    switch (position) {
    case 0: to.Field = from.Field; break;
    case 1: to.Number = from.Number; break;
    case 2: to.FuncKey = from.FuncKey; break;
    case 3:
        // The number and its null flag travel together. With the number alone, an old NULL flag
        // would hide the new precision, because InsertSql looks at the flag first.
        to.Prec = from.Prec;
        to.PrecNull = from.PrecNull;
        break;
    case 4: to.Active = from.Active; break;
    default: break;
    }
}

// ID stands at position 7, counted from 0, and SaveActionRow passes that number on; a column put
// before ID changes it.
const QString Columns = QStringLiteral("SELECT TAB_FORM, AGROUP, FIELD_N, NPP, FUNC_NO, PREC, IS_ACTIVE, ID FROM ");

QString GroupCondition(const QString& tabForm, const QString& group)
{
    return QStringLiteral(" WHERE TAB_FORM = ") + SqlText(tabForm) + QStringLiteral(" AND AGROUP = ") + SqlText(group);
}

// Form, group, number and field together name the place of one action. Function, precision, the
// active mark and ID are not part of it, so they can differ between versions while the place stays
// the same.
QString PlaceCondition(const TLAct& a)
{
    return GroupCondition(a.TabForm, a.Group) + QStringLiteral(" AND NPP = ") + QString::number(a.Number) +
           QStringLiteral(" AND FIELD_N=") + SqlText(a.Field);
}

}  // namespace

// The full name, which stays distinct across groups: form T, group G, field F and number 2 give
// "T. Группа G. Поле F. Номер 2". NodeCaption leaves out form and group, since the node already
// stands under them.
QString TLAct::EntryText() const
{
    return TabForm + QStringLiteral(". Группа ") + Group + QStringLiteral(". Поле ") + Field +
           QStringLiteral(". Номер ") + QString::number(Number);
}

QString TLAct::NodeCaption() const
{
    return Field + QStringLiteral(". Номер ") + QString::number(Number);
}

void TLActHeader::Assign(const TLActHeader& other)
{
    // Without this check, assigning a header to itself would clear the very list it is about to
    // copy.
    if (&other == this)
        return;
    TabForm = other.TabForm;
    Group = other.Group;
    Actions.Clear();
    // Only pointers are copied, so afterwards both headers refer to the same TLAct objects.
    for (const TObjectList::TItem& item : other.Actions.Items())
        Actions.Add(item.Text, item.Object);
}

QString TLActHeader::GroupText() const
{
    return TabForm + QStringLiteral(". Группа ") + Group + QLatin1Char('.');
}

// ---- statements ---------------------------------------------------------------

QString TLActMaster::LoadSql(const TVersionTables& t)
{
    // The left join keeps actions whose function number has no row in LST_FUNC; an inner join
    // would drop them from the comparison. The sort order is needed too: LoadActionList opens a
    // new group whenever form or group changes, so the rows of one group must arrive together.
    return QStringLiteral("SELECT a1.TAB_FORM, a1.AGROUP, a1.FIELD_N, a1.NPP, a1.FUNC_NO,  a1.PREC, a1.IS_ACTIVE, "
                          "a1.ID, a2.FUNC, a2.COMMNT FROM ") +
           t.Chosen + QStringLiteral(" a1 LEFT JOIN ") + t.Named(QStringLiteral("LST_FUNC")) +
           QStringLiteral(" a2 ON a1.FUNC_NO = a2.FUNC_NO ORDER BY a1.TAB_FORM, a1.AGROUP, a1.FIELD_N, a1.NPP");
}

QString TLActMaster::SelectGroupSql(const QString& table, const QString& tabForm, const QString& group)
{
    return Columns + table + GroupCondition(tabForm, group);
}

QString TLActMaster::SelectPlaceSql(const QString& table, const TLAct& a)
{
    return Columns + table + PlaceCondition(a);
}

QString TLActMaster::SelectKeySql(const QString& table, const QString& id)
{
    return Columns + table + QStringLiteral(" WHERE ID = ") + SqlText(id);
}

QString TLActMaster::DeleteGroupSql(const QString& table, const QString& tabForm, const QString& group)
{
    return QStringLiteral("DELETE FROM ") + table + GroupCondition(tabForm, group);
}

QString TLActMaster::DeletePlaceSql(const QString& table, const TLAct& a)
{
    return QStringLiteral("DELETE FROM ") + table + PlaceCondition(a);
}

QString TLActMaster::InsertSql(const QString& table, const TLAct& a)
{
    const QString sep = QStringLiteral(", ");
    // The ID is written as the action carries it, so a whole action taken from the new version
    // brings its new ID into the installed table.
    return QStringLiteral("INSERT INTO ") + table +
           QStringLiteral(" (TAB_FORM, AGROUP, FIELD_N, NPP, FUNC_NO, PREC, IS_ACTIVE, ID) VALUES (") +
           SqlText(a.TabForm) + sep + SqlText(a.Group) + sep + SqlText(a.Field) + sep + QString::number(a.Number) +
           sep + SqlText(a.FuncKey) + sep + (a.PrecNull ? QStringLiteral("NULL") : QString::number(a.Prec)) + sep +
           SqlText(a.Active) + sep + SqlText(a.Id) + QLatin1Char(')');
}

// ---- the run ------------------------------------------------------------------

bool TLActMaster::PrepareLAct(IMasterRun& wb)
{
    return PrepareTableList(wb, Title(), [&](bool isNew) { return LoadActionList(wb, isNew); });
}

// Each object is allocated on its own, so the returned address stays valid when the container
// grows. Lists and node data rely on that.
TLActHeader* TLActMaster::Keep(const TLActHeader& group)
{
    m_groups.push_back(std::make_unique<TLActHeader>(group));
    return m_groups.back().get();
}

TLAct* TLActMaster::Keep(const TLAct& action)
{
    m_actions.push_back(std::make_unique<TLAct>(action));
    return m_actions.back().get();
}

bool TLActMaster::LoadActionList(IMasterContext& wb, bool isNew)
{
    // ObjectsOf(true) is the installed side and ObjectsOf(false) the new one. VersionTables takes
    // its flag in the same sense, hence the negation of isNew below.
    TObjectList& list = isNew ? *wb.ObjectsOf(false) : *wb.ObjectsOf(true);
    // Declared outside the try block so that the handler can release the query before the error
    // box opens.
    std::unique_ptr<TKQuery> q;
    try {
        const TVersionTables t = VersionTables(LAct, !isNew);
        q = AliasQuery(t.Alias);
        q->SetSQL(LoadSql(t));
        q->Open();
        QCoreApplication::processEvents();
        list.Clear();
        TLActHeader* current = nullptr;
        while (!q->Eof()) {
            // A stop leaves at once: the group being read is not listed yet, and false reports the
            // load as incomplete.
            if (WaitClick().Stopped)
                return false;
            const QString tabForm = q->Fields(0)->AsString();
            const QString group = q->Fields(1)->AsString();
            // A change of form or group closes the current group. Rows (A, 1), (A, 1), (A, 2) give
            // two groups: the third row lists the first group with its two actions and then opens
            // the second.
            if (current && (current->TabForm != tabForm || current->Group != group)) {
                list.Add(current->GroupText(), current);
                current = nullptr;
            }
            if (!current)
                current = Keep(TLActHeader(tabForm, group));
            TLAct a;
            a.TabForm = tabForm;
            a.Group = group;
            a.Field = q->Fields(2)->AsString();
            a.Number = q->Fields(3)->AsInteger();
            a.FuncKey = q->Fields(4)->AsString();
            a.PrecNull = q->Fields(5)->IsNull();
            a.Prec = a.PrecNull ? 0 : q->Fields(5)->AsInteger();
            a.Active = q->Fields(6)->AsString();
            a.Id = q->Fields(7)->AsString();
            a.Function = q->Fields(8)->AsString();
            a.Comment = q->Fields(9)->AsString();
            TLAct* kept = Keep(a);
            current->Actions.Add(kept->EntryText(), kept);
            q->Next();
        }
        // The loop lists a group only when the next one begins, so the last group is added here.
        // For an empty table current is still null and the list stays empty.
        if (current)
            list.Add(current->GroupText(), current);
        q.reset();
        QCoreApplication::processEvents();
        return !WaitClick().Stopped;
    } catch (const std::exception& e) {
        q.reset();
        ShowErrorBox(ErrorText(e), Title(), true);
        return false;
    }
}

// ---- tree and texts -----------------------------------------------------------

void TLActMaster::AddGroupPropertyNodes(TUpgradeTree& tree, TUpgradeNode* node, bool installed)
{
    TUpgradeNode* last = nullptr;
    for (const char* caption : GroupCaptions)
        last = tree.AddChild(node, QString::fromUtf8(caption));
    AddActionNodes(tree, last, installed);
}

// The node passed in must be a direct child of a group node, because the actions are read from its
// parent's data.
void TLActMaster::AddActionNodes(TUpgradeTree& tree, TUpgradeNode* node, bool installed)
{
    const auto* group = node->Parent()->DataAs<const TLActHeader>();
    for (int i = 0; i < group->Actions.Count(); ++i) {
        TLAct* a = group->Action(i);
        TUpgradeNode* n = tree.AddChild(node, a->NodeCaption(), a);
        // Only the first load of the installed tree marks nodes this way. Nodes built after an add
        // or a replace come with installed as false and keep the state AddChild gives them.
        if (installed)
            n->SetState(nsNew);
        AddActionPropertyNodes(tree, n);
    }
}

void TLActMaster::AddActionPropertyNodes(TUpgradeTree& tree, TUpgradeNode* node)
{
    for (const char* caption : ActionCaptions)
        tree.AddChild(node, QString::fromUtf8(caption));
}

std::optional<bool> TLActMaster::LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed)
{
    // The update bracket spans the whole build, so the tree is told once about all groups and not
    // after each node.
    tree.BeginUpdate();
    for (int i = 0; i < objects.Count(); ++i) {
        TUpgradeNode* node = tree.AddChild(nullptr, objects.Text(i), objects.Object(i));
        if (installed)
            node->SetState(nsNew);
        AddGroupPropertyNodes(tree, node, installed);
    }
    tree.EndUpdate();
    return true;
}

// Climbs from any of the four levels to the group's caption; from level 2 down the text also names
// the action, by its own caption or its parent's.
std::optional<QString> TLActMaster::GetPrimaryValue(IMasterContext&, TUpgradeNode* node)
{
    if (!node)
        return QString();
    const QString head = QStringLiteral("Табличная форма - ");
    switch (node->Level()) {
    case 0: return head + node->Text() + QLatin1Char('.');
    case 1: return head + node->Parent()->Text() + QLatin1Char('.');
    case 2: return head + node->Parent()->Parent()->Text() + QStringLiteral(". Поле - ") + node->Text() + QLatin1Char('.');
    case 3:
        return head + node->Parent()->Parent()->Parent()->Text() + QStringLiteral(". Поле - ") +
               node->Parent()->Text() + QLatin1Char('.');
    default: return QString();
    }
}

// Property nodes at levels 1 and 3 are created without data, so their value comes from the
// parent's object, chosen by the node's index. Groups and actions carry their object themselves.
std::optional<QString> TLActMaster::GetSecondaryValue(IMasterContext&, TUpgradeNode* node)
{
    if (!node)
        return QString();
    switch (node->Level()) {
    case 0: {
        const auto* g = node->DataAs<const TLActHeader>();
        return QStringLiteral("Табличная форма - ") + g->TabForm + QStringLiteral(". Группа - ") + g->Group +
               QStringLiteral(".\n");
    }
    case 1: {
        const auto* g = node->Parent()->DataAs<const TLActHeader>();
        switch (node->Index()) {
        case 0: return g->TabForm;
        case 1: return g->Group;
        // The fields node shows just a count. Two groups with three different actions each read
        // the same here; the difference appears in the nodes below.
        case 2: return QStringLiteral("Инициирующих полей - ") + QString::number(g->Actions.Count());
        default: return QString();
        }
    }
    case 2: {
        const auto* a = node->DataAs<const TLAct>();
        return QStringLiteral("Инициирующее поле - ") + a->Field + QStringLiteral(". Номер - ") +
               QString::number(a->Number) + QStringLiteral(".\n");
    }
    case 3: return ActionValue(*node->Parent()->DataAs<const TLAct>(), node->Index());
    default: return QString();
    }
}

// Nodes pair by caption. For an action that means field and number: one with another function is
// still the same node with a changed property, while one with another number is a different node.
std::optional<bool> TLActMaster::SyncNode(IMasterContext&, TUpgradeNode* node, TUpgradeNode* other)
{
    return node->Text() == other->Text();
}

// ---- changes ------------------------------------------------------------------

std::optional<bool> TLActMaster::AddNodeData(IMasterContext& wb, TUpgradeNode* node, bool)
{
    TUpgradeTree& tree = *node->Tree();
    if (node->Level() == 0) {
        // On entry the node still carries the new version's object. It is swapped for a kept copy
        // after the rows are stored, so a failed save leaves node and lists as they were.
        const auto* source = node->DataAs<const TLActHeader>();
        if (!SaveActionGroup(*source, true))
            return false;
        // The copy shares the new group's actions.
        TLActHeader* copy = Keep(*source);
        if (!wb.ObjectsOf(true)->Contains(node->Text()))
            wb.ObjectsOf(true)->Add(node->Text(), copy);
        node->SetData(copy);
        AddGroupPropertyNodes(tree, node, false);
        return true;
    }
    if (node->Level() == 2) {
        const auto* source = node->DataAs<const TLAct>();
        if (!SaveActionRow(*source, true))
            return false;
        TLAct* copy = Keep(*source);
        // The action hangs under the fields node, which hangs under the group, so the owning
        // header is two parents up.
        node->Parent()->Parent()->DataAs<TLActHeader>()->Actions.Add(node->Text(), copy);
        node->SetData(copy);
        AddActionPropertyNodes(tree, node);
        return true;
    }
    return true;
}

// Replaces the whole group in the table, then in memory, then in the tree. The rebuilt node is
// either the group node, which gets its property nodes and actions again, or its fields node,
// which gets only the actions.
bool TLActMaster::SaveGroupAndRebuild(TUpgradeNode* newGroupNode, TUpgradeNode* curGroupNode,
                                      TUpgradeNode* rebuilt)
{
    const auto* source = newGroupNode->DataAs<const TLActHeader>();
    auto* target = curGroupNode->DataAs<TLActHeader>();
    if (!SaveActionGroup(*source, false))
        return false;
    target->Assign(*source);
    TUpgradeTree& tree = *rebuilt->Tree();
    // The old action nodes still point at the actions the group held before, so they are removed
    // and built again from the assigned list.
    tree.DeleteChildren(rebuilt);
    if (rebuilt == curGroupNode)
        AddGroupPropertyNodes(tree, rebuilt, false);
    else
        AddActionNodes(tree, rebuilt, false);
    return true;
}

std::optional<bool> TLActMaster::ReplaceNodeData(IMasterContext&, TUpgradeNode* newNode, TUpgradeNode* curNode, bool,
                                                 bool)
{
    if (!newNode || !curNode)
        return false;
    switch (curNode->Level()) {
    case 0: return SaveGroupAndRebuild(newNode, curNode, curNode);
    case 1: {
        // The initiating fields stand for the whole group: it is replaced,
        // and the actions are built again under this node.
        if (curNode->Index() == FieldsPosition)
            return SaveGroupAndRebuild(newNode->Parent(), curNode->Parent(), curNode);
        auto* target = curNode->Parent()->DataAs<TLActHeader>();
        const auto* source = newNode->Parent()->DataAs<const TLActHeader>();
        // The change is made on a working copy, and target is assigned only after the save
        // succeeds.
        TLActHeader changed(*target);
        if (curNode->Index() == 0)
            changed.TabForm = source->TabForm;
        else
            changed.Group = source->Group;
        if (!SaveActionGroup(changed, false))
            return false;
        target->Assign(changed);
        return true;
    }
    case 2: {
        auto* target = curNode->DataAs<TLAct>();
        const auto* source = newNode->DataAs<const TLAct>();
        if (!SaveActionRow(*source, false))
            return false;
        target->Assign(*source);
        curNode->Tree()->DeleteChildren(curNode);
        AddActionPropertyNodes(*curNode->Tree(), curNode);
        return true;
    }
    case 3: {
        auto* target = curNode->Parent()->DataAs<TLAct>();
        // One property is changed by writing the full row again. If the installed precision is 2
        // and the new one NULL, the copy takes the NULL and keeps its other fields, the installed
        // ID among them.
        TLAct changed = *target;
        CopyActionValue(changed, *newNode->Parent()->DataAs<const TLAct>(), curNode->Index());
        if (!SaveActionRow(changed, false))
            return false;
        target->Assign(changed);
        return true;
    }
    default: return true;
    }
}

std::optional<bool> TLActMaster::DeleteNodeData(IMasterContext& wb, TUpgradeNode* node)
{
    if (node->Level() == 0) {
        if (!DeleteActionGroup(*node->DataAs<const TLActHeader>()))
            return false;
        // The entry is found by object address and not by text, so the node must carry the very
        // pointer that was listed.
        wb.ObjectsOf(true)->Delete(wb.ObjectsOf(true)->IndexOfObject(node->Data()));
        return true;
    }
    if (node->Level() == 2)
        return DeleteActionRow(*node->DataAs<const TLAct>());
    // Levels 1 and 3 are single properties, which cannot be deleted on their own.
    return false;
}

// Empties the lists before freeing what they point to, and frees the groups before the actions
// they refer to. Node data taken from these objects must not be used after this call.
bool TLActMaster::DeleteObj(IMasterContext& wb)
{
    wb.ObjectsOf(false)->Clear();
    wb.ObjectsOf(true)->Clear();
    m_groups.clear();
    m_actions.clear();
    return true;
}

// Writes a group as a set. An insert requires that no row with this form and group exists, a
// replace that at least one does; otherwise the conflict is reported before anything is written.
bool TLActMaster::SaveActionGroup(const TLActHeader& group, bool insert)
{
    return WriteInstalled(LAct, [&](TInstalledWork& w, const TVersionTables& t) {
        const bool found = !w.Open(SelectGroupSql(t.Chosen, group.TabForm, group.Group)).Eof();
        if (insert && found)
            return DataConflict(QStringLiteral("Ошибка в данных. Действия для данной таблицы и группы уже имеются."));
        if (!insert && !found)
            return DataConflict(QStringLiteral("Ошибка в данных. Строка для замены отсутствует."));
        // Deleting must come before the inserts, since the same condition would also match the new
        // rows. With five installed rows and three new ones, five go and three come, so actions
        // missing from the new group disappear.
        if (!insert)
            w.Exec(DeleteGroupSql(t.Chosen, group.TabForm, group.Group));
        for (int i = 0; i < group.Actions.Count(); ++i)
            w.Exec(InsertSql(t.Chosen, *group.Action(i)));
        w.Commit();
        return true;
    });
}

bool TLActMaster::SaveActionRow(const TLAct& action, bool insert)
{
    return WriteInstalled(LAct, [&](TInstalledWork& w, const TVersionTables& t) {
        // CheckRowPlace gets two queries, one by the action's place and one by its ID, because a
        // row can clash on either. Nothing is written unless it agrees.
        if (!CheckRowPlace(w, SelectPlaceSql(t.Chosen, action), 7, action.Id, SelectKeySql(t.Chosen, action.Id),
                           insert,
                           QStringLiteral("Ошибка в данных. Действие для данной таблицы, группы и поля с данным "
                                          "номером уже имеется.")))
            return false;
        // The old row is removed by place and not by ID, so it is found even when the incoming
        // action has another ID.
        if (!insert)
            w.Exec(DeletePlaceSql(t.Chosen, action));
        w.Exec(InsertSql(t.Chosen, action));
        w.Commit();
        return true;
    });
}

bool TLActMaster::DeleteActionGroup(const TLActHeader& group)
{
    return WriteInstalled(LAct, [&](TInstalledWork& w, const TVersionTables& t) {
        return DeleteRows(w, DeleteGroupSql(t.Chosen, group.TabForm, group.Group), true);
    });
}

bool TLActMaster::DeleteActionRow(const TLAct& action)
{
    return WriteInstalled(LAct, [&](TInstalledWork& w, const TVersionTables& t) {
        return DeleteRows(w, DeletePlaceSql(t.Chosen, action), false);
    });
}

// ---- registration and entry -----------------------------------------------------

TLActMaster& LActMaster()
{
    // Created on first use and shared by the run and the descriptor's operations. Both need the
    // same instance, since it owns the objects that the loaded lists point to.
    static TLActMaster master;
    return master;
}

void UpgradeLAct()
{
    RunUpgradeMaster(LAct, [](IMasterRun& wb) { return LActMaster().PrepareLAct(wb); });
}

TKindList LActMasterKinds()
{
    // The entry ignores its two string arguments. Operations holds the address of the static
    // master, which stays valid after this function returns.
    return {TKindDescriptor{.Id = LAct, .Caption = QStringLiteral("Мастер списка действий"), .MenuName = QStringLiteral("miLAct"), .MenuGroup = 2, .MenuOrder = 1, .Traits = {.ObjectLevel = true, .TableKept = true, .TrustsReplace = true, .ProtocolOnShow = true}, .Entry = [](const QString&, const QString&) { UpgradeLAct(); }, .Operations = &LActMaster()}};
}
