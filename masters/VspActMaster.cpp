/*
 * Loads the new version's and the installed list of preparatory or final operations, shows each
 * operation as a tree node with one line per property, and carries additions, replacements, moves
 * and deletions into the installed list. Loading comes first and fills both lists and their object
 * lists; the trees are built from those, and texts are worked out on demand from the operation
 * behind a node. Edits run inside ChangeAndSave, which records the old state before saving, and
 * the tree and object list are brought up to date afterwards. One master serves both kinds, so
 * loading also sets the flag that tells which line layout applies.
 */
#include "masters/VspActMaster.h"

#include "masters/ChangeStamp.h"
#include "masters/MasterCommon.h"
#include "masters/MasterRegistration.h"
#include "masters/MenuMaster.h"
#include "masters/ObjectNodes.h"
#include "masters/DisplayTexts.h"
#include "workbench/NodeFlags.h"
#include "workbench/ObjectList.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/MasterContext.h"
#include "workbench/WorkbenchUtils.h"
#include "workbench/MasterRun.h"
#include "admin/MenuAdmin.h"
#include "common/MessageBox.h"
#include "database/DatFilePath.h"

#include <algorithm>

namespace {

// These values are also the tree positions of the lines. The previous-operation line has no name
// here and is the literal 4 in the switches below.
enum : int { vlName = 0, vlAction = 1, vlUserChange = 2, vlRunOnce = 3 };

TVspActItem* ActionOfNode(TUpgradeNode* node)
{
    TUpgradeNode* o = GetObjectNode(node);
    return o ? o->DataAs<TVspActItem>() : nullptr;
}

// The lines carry captions only, no data. LineText later finds the value from the line's index and
// its parent's operation, so the order made here must agree with VspActLineCaptions and
// LineOfPosition.
void AddActionLines(TUpgradeNode* node, bool final)
{
    for (const QString& caption : VspActLineCaptions(final))
        AddChildNode(node, caption);
}

// The line a position stands for, the same for both kinds; -1 for none.
int LineOfPosition(int position, bool final)
{
    // The last line is the previous operation in both layouts, but at a different position.
    // Position 3 gives 4 in a preparatory run, where there is no run-once line, and vlRunOnce in a
    // final run, where position 4 gives 4.
    const int count = final ? 5 : 4;
    if (position < 0 || position >= count)
        return -1;
    if (position == count - 1)
        return 4;  // "Предыдущая операция"
    return position;
}

// In a configuration a changed operation is written into the menu file of
// the working priority (where it overrides a copy of lower priority): one
// left at a lower priority would be skipped by the save, the change lost.
void KeepWritable(const TVspActItems& list, TVspActItem* item)
{
    // A list with a file name comes from a single file, so priorities play no part there.
    // LoadVersion leaves the name unset for a configuration.
    if (!list.FileName.isEmpty() || !item)
        return;
    // The priority is only ever raised: with a working priority of 2, an item at 0 becomes 2 and
    // an item at 3 stays at 3.
    const int working = GetDatFilePaths()->GetUserPriority();
    if (item->Priority < working)
        item->Priority = working;
}

// The object list gets plain pointers to the items of the list, so it has to be filled after
// loading and must drop an entry when its operation leaves the list.
void FillObjects(const TVspActItems& list, TObjectList& objects)
{
    objects.Clear();
    for (int i = 0; i < list.Count(); ++i)
        objects.Add(list.GetItem(i)->Caption, list.GetItem(i));
}

} // namespace

QStringList VspActLineCaptions(bool final)
{
    QStringList captions{QStringLiteral("Наименование операции"), QStringLiteral("Вызываемый объект"),
                         QStringLiteral("Действия при смене пользователя")};
    // The run-once line exists only for final operations and must stay before the
    // previous-operation line, which LineOfPosition expects to be last.
    if (final)
        captions << QStringLiteral("Выполняется один раз");
    captions << QStringLiteral("Предыдущая операция");
    return captions;
}

// Two operations count as the same when their action texts match. Caption, user-change mode and
// position are not looked at, so a renamed operation still finds its counterpart.
bool SameVspAction(const TVspActItem& a, const TVspActItem& b)
{
    return MenuItemActionText(a) == MenuItemActionText(b);
}

TVspActMaster::TVspActMaster() = default;
TVspActMaster::~TVspActMaster() = default;

// Both kinds share this one object, created on the first call. Its lists, menu administration and
// layout flag therefore carry over from one run to the next unless they are released or set again.
TVspActMaster& VspActMaster()
{
    static TVspActMaster master;
    return master;
}

// Finds which version an operation belongs to by looking it up in both lists. Null means it is in
// neither, or that the lists are not loaded.
const TVspActItems* TVspActMaster::ListOf(const TVspActItem* item) const
{
    for (TVspActItems* list : {m_curMan.get(), m_newMan.get()})
        if (list && list->IndexOf(item) >= 0)
            return list;
    return nullptr;
}

// ---- the run ----------------------------------------------------------------

bool TVspActMaster::PrepareVspAct(IMasterRun& wb, QString newPath, QString installedPath)
{
    // An earlier run's workbench has released its menu administration.
    m_menu.reset();
    return wb.PrepareRun(newPath, installedPath);
}

std::optional<bool> TVspActMaster::LoadVersion(IMasterContext& wb, bool installed, const QString& path,
                                               bool configuration)
{
    const bool preparatory = wb.RunKind() == BegAct;
    // Set here as well as in LoadTree, because the line mapping depends on it and the object
    // outlives a single run.
    m_final = !preparatory;
    TVspActItems* list = &OpenSide(installed, preparatory);
    // Only the installed side can be a configuration; the new version is read from its path even
    // when the flag is set.
    if (!installed || !configuration) {
        list->FileName = path;
    } else {
        // The configuration's menu files, each with its priority.
        m_menu = std::make_unique<TMenuAdmin>();
        m_menu->NoRightsSave = true;
        TDatFilePath* paths = GetDatFilePaths();
        if (!paths)
            throw EDatPathsUnread();
        if (!paths->RegisterDatFiles(OwnCatalogue(m_menu.get())))
            throw EDatPathsUnread();
        list->Menu = m_menu.get();
    }
    // The file name or the menu must be set on the list by now, since the list is all the loader
    // is given.
    LoadVspActions(*list);
    FillObjects(*list, installed ? *wb.ObjectsOf(true) : *wb.ObjectsOf(false));
    return true;
}

// ---- tree and texts -------------------------------------------------------------

std::optional<bool> TVspActMaster::LoadTree(IMasterContext& wb, TUpgradeTree& tree, TObjectList& objects, bool installed)
{
    // Positions are read against this flag, so it must match the lines added below: five per
    // operation in a final run, four in a preparatory one.
    m_final = wb.RunKind() == EndAct;
    AddObjectNodes(tree, objects, [&](int i) {
        auto* action = objects.Object(i).As<TVspActItem>();
        TUpgradeNode* node = tree.AddChild(nullptr, objects.Text(i), action);
        if (installed)
            node->SetState(nsNew);
        AddActionLines(node, m_final);
    });
    return true;
}

std::optional<QString> TVspActMaster::GetPrimaryValue(IMasterContext& wb, TUpgradeNode* node)
{
    TVspActItem* action = ActionOfNode(node);
    // Operation nodes and their property lines both get the operation's heading; anything deeper
    // gets an empty text.
    if (!action || node->Level() > 1)
        return QString();
    return QStringLiteral("Операция - ") + action->Caption +
           ChangeStampText(&wb, action, potAction, node, action->EditedBy, action->EditedAt);
}

QString TVspActMaster::LineText(IMasterContext&, TUpgradeNode* line) const
{
    // Expects a line directly under an operation node, which GetSecondaryValue ensures by checking
    // the level.
    const auto* action = line->Parent()->DataAs<TVspActItem>();
    if (!action)
        return QString();
    switch (LineOfPosition(line->Index(), m_final)) {
    case vlName: return action->Caption;
    case vlAction: return MenuItemActionText(*action);
    case vlUserChange: return UserChangeModeText(action->ChangeUserMode);
    case vlRunOnce: return action->RunOnce ? QStringLiteral("Да") : QStringLiteral("Нет");
    case 4: {
        // The predecessor is taken from the operation's own version. The first operation, at index
        // 0, and one found in no list, at -1, both show the "none" text.
        const TVspActItems* list = ListOf(action);
        const int index = list ? list->IndexOf(action) : -1;
        return index > 0 ? list->GetItem(index - 1)->Caption : QStringLiteral("<Нет>");
    }
    default: return QString();
    }
}

std::optional<QString> TVspActMaster::GetSecondaryValue(IMasterContext& wb, TUpgradeNode* node)
{
    if (!node)
        return QString();
    if (node->Level() == 0) {
        const auto* action = node->DataAs<TVspActItem>();
        return action ? MenuItemActionText(*action) : QString();
    }
    return node->Level() == 1 ? LineText(wb, node) : QString();
}

std::optional<bool> TVspActMaster::SyncNode(IMasterContext&, TUpgradeNode* a, TUpgradeNode* b)
{
    // Operations are paired by action text and property lines by caption. A differing value on a
    // line therefore does not unpair it.
    if (a->Level() == 0) {
        auto* x = a->DataAs<TVspActItem>();
        auto* y = b->DataAs<TVspActItem>();
        return x && y && SameVspAction(*x, *y);
    }
    if (a->Level() == 1)
        return a->Text() == b->Text();
    return false;
}

// Must follow the same rule as SyncNode, action text for operations and caption for lines, or
// nodes with equal keys would fail the pairwise check.
std::optional<QString> TVspActMaster::MatchKey(IMasterContext&, TUpgradeNode* node)
{
    if (node->Level() == 0) {
        auto* x = node->DataAs<TVspActItem>();
        return x ? MenuItemActionText(*x) : QString();
    }
    return node->Text();
}

std::optional<QString> TVspActMaster::ActionText(IMasterContext&, const TObjectHandle& object)
{
    return object ? MenuItemActionText(*object.As<TVspActItem>()) : QString();
}

std::optional<int> TVspActMaster::StoredPriority(IMasterContext&, const TObjectHandle& object, int type, bool)
{
    // Zero is the answer for other object types and for an empty handle, so callers cannot tell it
    // from a stored priority of 0.
    if (type != potAction || !object)
        return 0;
    return object.As<TVspActItem>()->Priority;
}

// ---- changes ------------------------------------------------------------------

template <class Change>
void TVspActMaster::ChangeAndSave(IMasterContext& wb, Change change)
{
    // Edits always go to the installed list, which must be loaded because the result is used
    // without a check.
    TVspActItems& list = *CurMan(wb);
    TCommandUndo undo;
    undo.Add([&list, order = list.Items()] { list.SetItems(order); });
    // Order and item contents are recorded separately: the first step restores which items are
    // listed and where, the snapshots cover their fields. Both must be taken before the change
    // runs. Every item is covered because a change is free to touch any of them.
    for (const TVspActItemPtr& item : list.Items())
        undo.Snapshot(*item);
    undo.SaveOrUndo([&] {
        change(list);
        SaveVspActions(list);
    });
}

void TVspActMaster::RecompareAll(IMasterContext& wb)
{
    // Moving one operation also changes the previous-operation value of its neighbours, so both
    // trees are gone over again. In A B C D, moving C to the front gives C A B D and changes that
    // value for C, A and D.
    wb.MarkSubtree(wb.TreeOf(false), nullptr, false);
    wb.MarkSubtree(wb.TreeOf(true), nullptr, true);
    wb.CompareNodes(wb.TreeOf(false), nullptr, false, false, false, nullptr, wb.TreeOf(true));
}

std::optional<bool> TVspActMaster::AddNodeData(IMasterContext& wb, TUpgradeNode* node, bool)
{
    auto* source = node->DataAs<TVspActItem>();
    if (node->Level() != 0 || !source)
        return true;
    TVspActItem* added = nullptr;
    ChangeAndSave(wb, [&](TVspActItems& list) {
        added = list.Add();
        added->Assign(*source);
        // The new version's priority has no meaning in the installed files, so it is cleared
        // before KeepWritable lifts it to the working one where that applies.
        added->Priority = 0;
        KeepWritable(list, added);
        TUpgradeNode* prev = node->PrevSibling();
        // The node already stands in its place in the tree, so its previous sibling gives the
        // position. Without one, or when the sibling is not in the installed list, the result is
        // -1 and the operation goes to the front. With four items after adding and the sibling at
        // 0, the last item moves from 3 to 1.
        const int after = prev ? list.IndexOf(prev->DataAs<TVspActItem>()) : -1;
        list.Move(list.Count() - 1, after + 1);
    });
    // Until here the node pointed at the new version's operation; from now on it must point at the
    // installed copy, which later edits look up in the installed list.
    node->SetData(added);
    AddActionLines(node, m_final);
    wb.ObjectsOf(true)->Add(node->Text(), added);
    RecompareAll(wb);
    return true;
}

void TVspActMaster::CopyPosition(IMasterContext& wb, TVspActItem* newOp, TVspActItem* curOp)
{
    TVspActItems& incoming = *Side(wb, false);
    const int newIndex = incoming.IndexOf(newOp);
    ChangeAndSave(wb, [&](TVspActItems& list) {
        const int curIndex = list.IndexOf(curOp);
        KeepWritable(list, curOp);
        // An operation that is first in the new version, or not found there, goes to the front of
        // the installed list.
        if (newIndex > 0) {
            const TVspActItem* prevOp = incoming.GetItem(newIndex - 1);
            TUpgradeNode* prevNode = nullptr;
            // Pairing is known only between tree nodes, so the predecessor's node is looked up
            // first and its counterpart then leads to the installed operation.
            for (int i = 0; i < wb.TreeOf(false)->RootCount() && !prevNode; ++i)
                if (wb.TreeOf(false)->Root(i)->Data() == prevOp)
                    prevNode = wb.TreeOf(false)->Root(i);
            // This leaves only the change function, without a move; ChangeAndSave still goes on to
            // save.
            if (!prevNode)
                return;
            TUpgradeNode* counterpart = wb.Counterpart(wb.TreeOf(true), prevNode);
            // A predecessor with no installed counterpart gives -1, which places the operation
            // first.
            const int target =
                counterpart ? list.IndexOf(counterpart->DataAs<TVspActItem>()) : -1;
            // The operation belongs right after the target, and taking it out shifts whatever
            // followed it. From 3 with the target at 0 it moves to 1; from 0 with the target at 2
            // it moves to 2, because the target itself slides down to 1.
            if (curIndex != target + 1)
                list.Move(curIndex, target < curIndex ? target + 1 : target);
        } else if (curIndex != 0) {
            list.Move(curIndex, 0);
        }
    });
    RecompareAll(wb);
}

std::optional<bool> TVspActMaster::ReplaceNodeData(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode,
                                                   bool, bool whole)
{
    if (!curNode || !newNode)
        return true;
    if (whole) {
        auto* to = curNode->DataAs<TVspActItem>();
        auto* from = newNode->DataAs<TVspActItem>();
        if (curNode->Level() != 0 || !to || !from)
            return true;
        TUpgradeNode* prev = newNode->PrevSibling();
        // This index comes from the new version's list and is used directly as a place in the
        // installed one, unlike in CopyPosition, which goes through the counterpart.
        const int after = prev ? Side(wb, false)->IndexOf(prev->DataAs<TVspActItem>()) : -1;
        ChangeAndSave(wb, [&](TVspActItems& list) {
            // The installed operation keeps its own file.
            const int priority = to->Priority;
            const QString file = to->FileName;
            to->Assign(*from);
            to->Priority = priority;
            to->FileName = file;
            KeepWritable(list, to);
            // The installed list may be shorter than the new one, so the place is capped at its
            // last index: after 4 in a list of three gives min(5, 2), which is 2.
            const int target = std::min(after + 1, list.Count() - 1);
            list.Move(list.IndexOf(to), target);
        });
        // The property lines are built afresh under the same node, so the operation keeps its node
        // and data pointer.
        curNode->Tree()->DeleteChildren(curNode);
        ShowCaption(wb, curNode, *to);
        AddActionLines(curNode, m_final);
        RecompareAll(wb);
        return true;
    }
    if (curNode->Level() != 1)
        return true;
    auto* to = curNode->Parent()->DataAs<TVspActItem>();
    auto* from = newNode->Parent()->DataAs<TVspActItem>();
    if (!to || !from)
        return true;
    const int line = LineOfPosition(curNode->Index(), m_final);
    if (line < 0) {
        ShowMessageBox(QStringLiteral("Нет свойства операции"), QString(), MB_OK);
        return true;
    }
    // Position is not a field of the operation, so it cannot be copied in the switch below and is
    // handled as a move.
    if (line == 4) {
        CopyPosition(wb, from, to);
        return true;
    }
    ChangeAndSave(wb, [&](TVspActItems& list) {
        KeepWritable(list, to);
        switch (line) {
        case vlName: to->Caption = from->Caption; break;
        case vlAction:
            // The action is spread over several fields that depend on its kind. They are copied
            // together so that no target of the old kind is left beside the new one.
            to->ActionKind = from->ActionKind;
            to->TableFormAlias = from->TableFormAlias;
            to->ReportAlias = from->ReportAlias;
            to->QueryText = from->QueryText;
            to->ProcedureText = from->ProcedureText;
            to->ActivatorName = from->ActivatorName;
            to->ActivatorParam = from->ActivatorParam;
            to->AddInModule = from->AddInModule;
            to->AddInFunction = from->AddInFunction;
            to->SystemProcedure = from->SystemProcedure;
            break;
        case vlUserChange: to->ChangeUserMode = from->ChangeUserMode; break;
        case vlRunOnce: to->RunOnce = from->RunOnce; break;
        default: break;
        }
    });
    if (line == vlName)
        ShowCaption(wb, curNode->Parent(), *to);
    return true;
}

void TVspActMaster::ShowCaption(IMasterContext& wb, TUpgradeNode* node, TVspActItem& action)
{
    // The tree and the object list name an operation by its caption.
    node->SetText(action.Caption);
    TObjectList& objects = *wb.ObjectsOf(true);
    // The entry is found by object, not by text, because the list still holds the old caption and
    // captions may repeat.
    const int index = objects.IndexOfObject(&action);
    if (index >= 0)
        objects.SetText(index, action.Caption);
}

std::optional<bool> TVspActMaster::DeleteNodeData(IMasterContext& wb, TUpgradeNode* node)
{
    auto* action = node->DataAs<TVspActItem>();
    if (node->Level() != 0 || !action)
        return true;
    TVspActItemPtr taken;
    ChangeAndSave(wb, [&](TVspActItems& list) { taken = list.Take(list.IndexOf(action)); });
    // The tree node and the object list still hold this operation's pointer at this point, so the
    // removed item is handed to Retire instead of simply going out of scope.
    Retire(std::move(taken));
    const int index = wb.ObjectsOf(true)->IndexOfObject(action);
    if (index >= 0)
        wb.ObjectsOf(true)->Delete(index);
    return true;
}

bool TVspActMaster::GetLoginData(IMasterContext&, TUpgradeNode* node, QString& author, QString& changed)
{
    // When the node has no operation the two output strings keep what the caller put in them, and
    // the answer is still true.
    if (const TVspActItem* action = ActionOfNode(node)) {
        author = action->EditedBy;
        changed = action->EditedAt;
    }
    return true;
}

bool TVspActMaster::SetLoginData(IMasterContext& wb, TUpgradeNode* node, const QString& author, const QString& changed)
{
    TVspActItem* action = ActionOfNode(node);
    if (!action)
        return true;
    // The stamp is stored in the operation itself, so writing it saves the whole list and may
    // raise the operation's priority like any other edit.
    ChangeAndSave(wb, [&](TVspActItems& list) {
        KeepWritable(list, action);
        action->EditedBy = author;
        action->EditedAt = changed;
    });
    return true;
}

std::optional<QString> TVspActMaster::GetValueSort(IMasterContext&, TObjectList& objects, int index, bool)
{
    const auto* action = objects.Object(index).As<TVspActItem>();
    // The operation is read without a check, so the index must name an entry that has one.
    return action->Caption + QLatin1Char(';') + action->EditedAt;
}

bool TVspActMaster::DeleteObj(IMasterContext& wb)
{
    // The order matters: the installed list refers to the menu administration, so the lists go
    // first, then the file paths, which are freed only if this run read a configuration, and the
    // administration last.
    ReleaseSides(wb);
    if (m_menu)
        FreeDatFilePaths();
    m_menu.reset();
    return true;
}

// ---- registration and entry ------------------------------------------------------

void UpgradeVspAct(bool preparatory, const QString& newPath, const QString& installedPath)
{
    RunUpgradeMaster(preparatory ? BegAct : EndAct, [&](IMasterRun& wb) {
        return VspActMaster().PrepareVspAct(wb, newPath, installedPath);
    });
}

TKindList VspActMasterKinds()
{
    // Both kinds point at the same master object; the flag passed by the entry function selects
    // the run kind, from which loading derives the line layout.
    return {TKindDescriptor{.Id = BegAct, .Caption = QStringLiteral("Мастер подготовительных действий"), .MenuName = QStringLiteral("miVspActBeg"), .MenuGroup = 1, .MenuOrder = 8, .Traits = {.Stamped = true, .FileFilterEntry = 2, .ChooserDescribes = false, .PairsByAction = true}, .Entry = [](const QString& n, const QString& c) { UpgradeVspAct(true, n, c); }, .Operations = &VspActMaster(), .Services = &VspActMaster()},
            TKindDescriptor{.Id = EndAct, .Caption = QStringLiteral("Мастер заключительных действий"), .MenuName = QStringLiteral("miVspActEnd"), .MenuGroup = 1, .MenuOrder = 9, .Traits = {.Stamped = true, .FileFilterEntry = 2, .ChooserDescribes = false, .PairsByAction = true}, .Entry = [](const QString& n, const QString& c) { UpgradeVspAct(false, n, c); }, .Operations = &VspActMaster(), .Services = &VspActMaster()}};
}
