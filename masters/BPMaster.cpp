/*
 * Loads business procedures from catalogue files, shows them as trees and carries changes over to
 * the installed side. LoadVersion fills one side's object list, LoadTree turns a list into root
 * nodes with one child per property, and the matching methods pair the nodes of the two sides.
 * Edits run through m_command, which remembers a procedure before it changes, so that
 * SaveProcedure can recognise a rename and RevertObject can put the old state back. Lists and
 * nodes hold plain pointers, while m_keep owns the procedures until DeleteObj ends the run.
 */
#include "masters/BPMaster.h"
#include "common/TextUtils.h"
#include "masters/MasterRegistration.h"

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
#include "database/DatFilePath.h"
#include "masters/MasterCommon.h"

namespace {

// These numbers serve both as positions in BPPropertyCaptions and as child indexes under a
// procedure node, so the two orders must change together. bpText has to stay last, because
// AddPropertyNodes loops over everything below it.
enum : int { bpAlias = 0, bpGroup = 1, bpCaption = 2, bpText = 3 };

TBPInfo* InfoOf(const TObjectHandle& object)
{
    return object.As<TBPInfo>();
}

// Accepts the procedure node or one of its property nodes; both lead to the same procedure. Gives
// null when there is no object node.
TBPInfo* ProcedureOfNode(const TUpgradeNode* node)
{
    TUpgradeNode* object = GetObjectNode(const_cast<TUpgradeNode*>(node));
    return object ? object->DataAs<TBPInfo>() : nullptr;
}

QString NodeText(const TBPInfoBase& info)
{
    return info.Group + QLatin1Char('.') + info.Alias;
}

// The group as the correspondence sees it: exactly "Основная" is the same
// group as none.
QString MatchedGroup(const TBPInfoBase& info)
{
    return info.Group == BPDefaultGroup() ? QString() : info.Group;
}

// A procedure without a group keeps the dot: an empty group with alias Calc gives ".Calc".
// SaveProcedure hands over two such names to tell a rename from a plain save.
QString StoredName(const TBPInfoBase& info)
{
    return BPStoredGroup(info) + QLatin1Char('.') + info.Alias;
}

QString TrimmedLines(const QString& text)
{
    return NormalizeText(text, true, false, false, false);
}

// Gives 0 for identical strings only. When CompareTextCase sees no difference, the case-sensitive
// comparison decides, so two names that differ in case alone stay two procedures.
int CompareCased(const QString& a, const QString& b)
{
    if (a == b)
        return 0;
    const int c = CompareTextCase(a, b);
    return c != 0 ? c : QString::compare(a, b);
}

// Children must be added in the order of the bp indexes, since GetSecondaryValue and
// ReplaceNodeData choose the property by node index. The node must already be in a tree.
void AddPropertyNodes(TUpgradeNode* node)
{
    const QStringList& captions = BPPropertyCaptions();
    TUpgradeTree* tree = node->Tree();
    for (int i = 0; i < bpText; ++i)
        tree->AddChild(node, captions.at(i));
    AddFlaggedNode(node, captions.at(bpText), true, true, true, true);
}

} // namespace

const QStringList& BPPropertyCaptions()
{
    static const QStringList captions = {QStringLiteral("Псевдоним процедуры"), QStringLiteral("Группа"),
                                         QStringLiteral("Описание"), QStringLiteral("Текст процедуры")};
    return captions;
}

// Broader than MatchedGroup: a group of blanks alone also counts as none here, while matching
// keeps it as a group of its own. Any other group is returned untrimmed.
QString BPStoredGroup(const TBPInfoBase& info)
{
    return info.Group.trimmed().isEmpty() || IsBPDefaultGroup(info.Group) ? QString() : info.Group;
}

int CompareProcedureNames(const TBPInfoBase& a, const TBPInfoBase& b)
{
    // Group and alias as a pair: group AB with alias C is another procedure
    // than group A with alias BC.
    int c = CompareCased(MatchedGroup(a), MatchedGroup(b));
    if (c == 0)
        c = CompareCased(a.Alias, b.Alias);
    return ObjectOrder(c);
}

TBPMaster::TBPMaster() = default;
TBPMaster::~TBPMaster() = default;

// One instance lives for the whole process and serves as both operations and services of the kind,
// so what a run leaves in its members stays until DeleteObj clears it.
TBPMaster& ProcedureMaster()
{
    static TBPMaster master;
    return master;
}

// ---- the run ----------------------------------------------------------------

std::optional<bool> TBPMaster::LoadVersion(IMasterContext& wb, bool installed, const QString& path, bool configuration)
{
    // Set for the installed side only, so that loading the new version does not overwrite it.
    if (installed)
        m_curIsConfiguration = configuration;
    TBPMan* man = &OpenSide(installed);
    TObjectList& list = installed ? *wb.ObjectsOf(true) : *wb.ObjectsOf(false);
    list.Clear();
    if (installed && configuration) {
        // Every procedure file of the configuration with its priority.
        TDatFilePath* paths = GetDatFilePaths();
        if (!paths)
            throw EDatPathsUnread();
        // The main file is chosen before the files are registered; with no name from the context
        // the catalogue keeps the one it has.
        if (!wb.ConfigurationMasterFile().isEmpty())
            man->MainFile = wb.ConfigurationMasterFile();
        if (!paths->RegisterDatFiles(OwnCatalogue(man)))
            throw EDatPathsUnread();
    } else {
        man->AddDatFile(path, 0);
        man->UsePriorities = false;
    }
    // Files and the priority switch have to be in place by now, because the list read next comes
    // from this refresh.
    man->Refresh();
    for (const TBPListEntry& e : man->CatalogueList()) {
        // The object list gets a bare pointer, so the shared one is stored here to keep the
        // procedure alive.
        m_keep.push_back(e.Info);
        list.Add(e.Text, e.Info.get());
    }
    list.SetSorted(true);
    return true;
}

// ---- object-level operations -------------------------------------------------

std::optional<bool> TBPMaster::LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed)
{
    AddObjectNodes(tree, objects, [&](int i) {
        TBPInfo* info = InfoOf(objects.Object(i));
        TUpgradeNode* node = tree.AddChild(nullptr, NodeText(*info), info);
        if (installed)
            node->SetState(nsNew);
        AddPropertyNodes(node);
    });
    return true;
}

std::optional<QString> TBPMaster::GetAlias(IMasterContext&, TUpgradeNode* node)
{
    const TBPInfo* info = ProcedureOfNode(node);
    return info ? info->Alias : QString();
}

std::optional<QString> TBPMaster::GetPrimaryValue(IMasterContext& wb, TUpgradeNode* node)
{
    TBPInfo* info = ProcedureOfNode(node);
    if (!info)
        return QString();
    return QStringLiteral("Бизнес-процедура - ") + NodeText(*info) +
           ChangeStampText(&wb, info, potProcedure, node, info->ChangedBy, info->ChangedAt);
}

std::optional<QString> TBPMaster::GetSecondaryValue(IMasterContext&, TUpgradeNode* node)
{
    const TBPInfo* info = ProcedureOfNode(node);
    if (!node || !info)
        return QString();
    if (node->Level() == 0)
        return info->Caption;
    if (node->Level() != 1)
        return QString();
    switch (node->Index()) {
    case bpAlias: return info->Alias;
    case bpGroup: return info->Group;
    case bpCaption: return info->Caption;
    // Equal up to trailing blanks and line ends; indentation counts.
    case bpText: return NormalizeText(info->Text, true, false, true, false);
    default: return QString();
    }
}

// Root nodes pair when CompareProcedureNames yields 1, property nodes when their captions agree
// after trimming. A missing node or procedure, or any deeper level, never pairs.
std::optional<bool> TBPMaster::SyncNode(IMasterContext&, TUpgradeNode* node, TUpgradeNode* other)
{
    if (!node || !other)
        return false;
    if (node->Level() == 0) {
        const TBPInfo* a = node->DataAs<TBPInfo>();
        const TBPInfo* b = other->DataAs<TBPInfo>();
        return a && b && CompareProcedureNames(*a, *b) == 1;
    }
    if (node->Level() == 1)
        return TrimmedLines(node->Text()) == TrimmedLines(other->Text());
    return false;
}

// Both handles must hold a procedure, as they are dereferenced unchecked.
std::optional<int> TBPMaster::SyncObj(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                                      const QString&, const QString&)
{
    return CompareProcedureNames(*InfoOf(newObj), *InfoOf(curObj));
}

// An empty answer means there is no objection, which is also the result without a catalogue or a
// procedure.
QString TBPMaster::WriteRefusal(IMasterContext& wb, const TUpgradeNode* node, bool deleting)
{
    TBPMan* man = CurMan(wb);
    const TBPInfo* info = node ? ProcedureOfNode(node) : nullptr;
    if (!man || !info)
        return QString();
    // A procedure goes from its file whole; a property node deletes nothing.
    if (deleting)
        return node->Level() == 0 ? man->DeleteRefusal(info->Item.lock()) : QString();
    // Asked of the catalogue list as loaded: a command state never reads a file.
    const std::shared_ptr<TBPInfo> installed = man->FindInfo(info->GetFullAlias());
    // A procedure not yet installed is not found, and a null item is passed on.
    return man->SaveRefusal(installed ? installed->Item.lock() : nullptr);
}

std::optional<QString> TBPMaster::MatchKey(IMasterContext&, TUpgradeNode* node)
{
    if (!node)
        return std::nullopt;
    if (node->Level() == 0) {
        const TBPInfo* info = node->DataAs<TBPInfo>();
        // Keeps to the same identity as CompareProcedureNames. The separator holds the pair apart:
        // group AB with alias C and group A with alias BC would otherwise both give ABC.
        return info ? MatchedGroup(*info) + QChar(1) + info->Alias : QString();
    }
    if (node->Level() == 1)
        return TrimmedLines(node->Text());
    return std::nullopt;
}

std::optional<bool> TBPMaster::ValuesEqual(IMasterContext&, TUpgradeNode* n, TUpgradeNode* c)
{
    // Texts alike as stored are alike normalised: most are, and they need
    // no normalising. The others are compared line by line up to the first
    // difference instead of normalised whole.
    if (n->Level() == 1 && n->Index() == bpText) {
        const TBPInfo* a = ProcedureOfNode(n);
        const TBPInfo* b = ProcedureOfNode(c);
        if (a && b)
            return a->Text == b->Text || NormalizedTextsEqual(a->Text.ToString(), b->Text.ToString(), true, false);
    }
    return std::nullopt;
}

// Once m_keep is emptied, pointers left in nodes or lists may be dead. The remembered command
// points at such a procedure too, so it is forgotten along with them.
bool TBPMaster::DeleteObj(IMasterContext& wb)
{
    ReleaseSides(wb);
    m_keep.clear();
    m_command.Forget();
    return true;
}

// Without a procedure both outputs keep the values the caller passed in.
bool TBPMaster::GetLoginData(IMasterContext&, TUpgradeNode* node, QString& author, QString& changed)
{
    if (const TBPInfo* info = ProcedureOfNode(node)) {
        author = info->ChangedBy;
        changed = info->ChangedAt;
    }
    return true;
}

bool TBPMaster::SetLoginData(IMasterContext& wb, TUpgradeNode* node, const QString& author, const QString& changed)
{
    TBPInfo* info = ProcedureOfNode(node);
    if (!info)
        return true;
    // The save is handed over as a callback and goes through SaveProcedure, so a rename remembered
    // by the command is handled here as well.
    SetChangeStamp(*info, author, changed, [&] { SaveProcedure(wb, *info); });
    return true;
}

std::optional<QString> TBPMaster::GetValueSort(IMasterContext&, TObjectList& objects, int index, bool)
{
    // The group is no part of it.
    const TBPInfo* info = InfoOf(objects.Object(index));
    return info->Alias + QLatin1Char(';') + info->ChangedAt;
}

std::optional<QString> TBPMaster::NaimComp(IMasterContext&, const QString&, const TObjectHandle& object)
{
    return object ? InfoOf(object)->Caption : QString();
}

void TBPMaster::ApplyComparerText(IMasterContext&, TUpgradeNode* objectNode, const QString&, const QString& text)
{
    if (TBPInfo* info = ProcedureOfNode(objectNode))
        info->Text = text;
}

std::optional<int> TBPMaster::StoredPriority(IMasterContext&, const TObjectHandle& object, int, bool)
{
    if (const TBPInfo* info = InfoOf(object))
        if (TBPItemPtr item = info->Item.lock())
            return item->Priority;
    return 0;
}

// ---- changes --------------------------------------------------------------------

void TBPMaster::SaveProcedure(IMasterContext& wb, TBPInfo& info)
{
    TBPMan* man = CurMan(wb);
    if (!man)
        return;
    // An earlier state counts only if the command remembered this very procedure; any other is
    // simply saved as it stands.
    TBPInfoBase* before = m_command.Object() == &info ? m_command.Before() : nullptr;
    if (!before) {
        man->SaveInfo(info);
        return;
    }
    // Starts as a copy of the present procedure and then takes over the remembered fields, so it
    // can be deleted or saved again under its former name. Changing alias Calc to Calc2 in group
    // Sales passes "Sales.Calc" and "Sales.Calc2".
    TBPInfo old(info);
    old.Assign(*before);
    SaveUnderNewName(
        StoredName(old), StoredName(info), [&] { man->SaveInfo(info); }, [&] { man->DeleteFromFile(old); },
        [&] { man->SaveInfo(old); });
    if (TBPItemPtr item = info.Item.lock())
        item->FullName = info.GetFullAlias();
    // The remembered names move on to the saved ones, so a second save in the same command does
    // not look like the same rename again.
    before->Group = info.Group;
    before->Alias = info.Alias;
}

std::optional<bool> TBPMaster::AddNodeData(IMasterContext& wb, TUpgradeNode* node, bool)
{
    if (!node || node->Level() != 0)
        return true;
    const TBPInfo* source = node->DataAs<TBPInfo>();
    TBPMan* man = CurMan(wb);
    if (!source || !man)
        return false;
    // A description of its own, with no catalogue item: it goes into the
    // installed catalogue's main file.
    auto info = std::make_shared<TBPInfo>();
    info->Assign(*source);
    // Saved before anything else is touched: if this throws, neither the node, the list nor m_keep
    // has changed.
    man->SaveInfo(*info);
    m_keep.push_back(info);
    // Replaces the pointer to the source, so later edits through this node reach the copy and not
    // the procedure it came from.
    node->SetData(info.get());
    if (wb.ObjectsOf(true))
        wb.ObjectsOf(true)->Add(node->Text(), info.get());
    AddPropertyNodes(node);
    return true;
}

std::optional<bool> TBPMaster::ReplaceNodeData(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool,
                                               bool whole)
{
    if (!newNode || !curNode)
        return false;
    const TBPInfo* source = ProcedureOfNode(newNode);
    TBPInfo* info = ProcedureOfNode(curNode);
    if (!source || !info)
        return false;
    if (whole) {
        if (curNode->Level() != 0)
            return true;
        // Must precede the assignment, because the remembered state supplies the old group and
        // alias that SaveProcedure compares with the new ones.
        m_command.Remember(info);
        m_command.Touch();
        info->Assign(*source);
        SaveProcedure(wb, *info);
        // The property nodes are rebuilt only after the save has gone through.
        curNode->Tree()->DeleteChildren(curNode);
        AddPropertyNodes(curNode);
        return true;
    }
    if (curNode->Level() != 1)
        return true;
    m_command.Remember(info);
    // The installed node's index picks the property. Copying the alias or the group renames the
    // procedure, and the save below then deals with the old name.
    switch (curNode->Index()) {
    case bpAlias: info->Alias = source->Alias; break;
    case bpGroup: info->Group = source->Group; break;
    case bpCaption: info->Caption = source->Caption; break;
    case bpText: info->Text = source->Text; break;
    default:
        ShowMessageBox(QStringLiteral("Нет свойства бизнес-процедуры"), QString(), MB_OK);
        return false;
    }
    m_command.Touch();
    SaveProcedure(wb, *info);
    return true;
}

// For a property node nothing is deleted and the call still reports success. The procedure object
// itself stays in m_keep, so the node's pointer remains valid until the run ends.
std::optional<bool> TBPMaster::DeleteNodeData(IMasterContext& wb, TUpgradeNode* node)
{
    if (!node || node->Level() != 0)
        return true;
    TBPInfo* info = node->DataAs<TBPInfo>();
    TBPMan* man = CurMan(wb);
    if (!info || !man)
        return false;
    // From the file that holds it; a group left empty goes too.
    man->Delete(info);
    // The entry goes by its procedure, wherever the tree shows it.
    if (wb.ObjectsOf(true)) {
        const int i = wb.ObjectsOf(true)->IndexOfObject(info);
        if (i >= 0)
            wb.ObjectsOf(true)->Delete(i);
    }
    return true;
}

// PutBack restores the remembered procedure and returns it, or null if there is nothing to undo.
// Its node is then searched among the installed roots by pointer, which works even when the
// restored name differs from the one shown.
void TBPMaster::RevertObject(IMasterContext& wb, TUpgradeNode*)
{
    TBPInfo* info = m_command.PutBack();
    if (!info)
        return;
    TUpgradeTree* tree = wb.TreeOf(true);
    for (int i = 0; tree && i < tree->RootCount(); ++i) {
        TUpgradeNode* object = tree->Root(i);
        if (object->Data() != info)
            continue;
        // A procedure node that lost its children gets them back before it is compared again.
        if (object->Count() == 0)
            AddPropertyNodes(object);
        // The comparison is run from the new side's node; without a counterpart there is nothing
        // to refresh.
        if (TUpgradeNode* n = wb.Counterpart(wb.TreeOf(false), object))
            wb.RecompareObject(n);
        break;
    }
}

// ---- registration and entry ----------------------------------------------------

void UpgradeBP(const QString& newPath, const QString& installedPath)
{
    RunDatMaster(BP, newPath, installedPath);
}

TKindList BPMasterKinds()
{
    return {TKindDescriptor{.Id = BP, .Caption = QStringLiteral("Мастер бизнес-процедур"), .MenuName = QStringLiteral("miBPMan"), .MenuGroup = 1, .MenuOrder = 7, .AutoTypeCode = QStringLiteral("BP"), .Traits = {.Stamped = true, .Movable = true, .ComparerExtension = ".vb"}, .Entry = UpgradeBP, .Operations = &ProcedureMaster(), .Services = &ProcedureMaster()}};
}
