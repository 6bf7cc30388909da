/*
 * Matches the stored queries of a new release with the installed ones and answers the workbench's
 * questions while it shows, compares, moves and reverts them. LoadVersion fills one side's object
 * list with raw pointers and keeps the owning pointers in m_keep; LoadTree then hangs nodes on
 * those objects, and later calls find their query through the node or the handle. ObjIsEqu needs
 * the raw blocks that DeleteDopObj frees, so it has to come first. DeleteObj ends the run by
 * emptying the state held in the one static master.
 */
#include "masters/QryMaster.h"
#include "masters/MasterRegistration.h"

#include "masters/ObjectNodes.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/NodeFlags.h"
#include "workbench/ObjectList.h"
#include "workbench/ToolServices.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/MasterContext.h"
#include "workbench/MasterRun.h"
#include "database/DatFilePath.h"
#include "masters/CfgItemsAccess.h"
#include "masters/MasterCommon.h"
#include "masters/QryMasterNodes.h"
#include "masters/QryMasterTexts.h"

namespace {

TQueryInfo* QryInfoOf(const TObjectHandle& object)
{
    return object.As<TQueryInfo>();
}

// Compares two collections item by item on their raw blocks. The loop runs to a.Count(), so b must
// hold at least as many items; StoredBlocksEqual compares the counts before calling it.
template <class C>
bool BlocksEqual(const C& a, const C& b)
{
    for (int i = 0; i < a.Count(); ++i)
        if (a.GetItem(i)->RawData != b.GetItem(i)->RawData)
            return false;
    return true;
}

} // namespace

// ---- the installed columns as the workbench moves them ----

struct TQryMaster::TColumnsAdapter : TTypedPositions<TTfColumn> {
    // Null until ItemCollection points it at the columns of a query. The pointer is borrowed: the
    // columns belong to the query description.
    TTfColumns* Columns = nullptr;
    TTfColumn* ItemAt(int position) override { return Columns ? Columns->GetItem(position) : nullptr; }
    void SetItemPosition(TTfColumn* item, int position) override
    {
        // The source index is looked up at the moment of the move, so positions shifted by an
        // earlier move do no harm.
        if (Columns)
            MoveCfgItem(*Columns, Columns->IndexOf(item), position);
    }
};

TQryMaster::TQryMaster() : m_adapter(std::make_unique<TColumnsAdapter>()) {}

// Defined here and not in the header because unique_ptr needs the complete TColumnsAdapter to
// destroy it.
TQryMaster::~TQryMaster() = default;

TQryMaster& QueryMaster()
{
    // Created on the first call and shared by all later ones, so whatever a run leaves in the
    // members is still there for the next run unless DeleteObj clears it.
    static TQryMaster master;
    return master;
}

// ---- the run ----------------------------------------------------------------

std::optional<bool> TQryMaster::LoadVersion(IMasterContext& wb, bool installed, const QString& path, bool configuration)
{
    // Loading the new side must not overwrite what was noted for the installed one.
    if (installed)
        m_curIsConfiguration = configuration;
    TQueryMan* man = &OpenSide(installed);
    TObjectList& list = installed ? *wb.ObjectsOf(true) : *wb.ObjectsOf(false);
    list.Clear();
    // The new side takes the single-file branch even when configuration is true.
    if (installed && configuration) {
        // Every query file of the configuration with its priority.
        if (!wb.ConfigurationMasterFile().isEmpty())
            man->MainFile = wb.ConfigurationMasterFile();
        TDatFilePath* paths = GetDatFilePaths();
        if (!paths)
            throw EDatPathsUnread();
        // Registration has to precede GetQueryList below, which reads through the same manager. A
        // failure leaves by exception, with the list already cleared.
        if (!paths->RegisterDatFiles(OwnCatalogue(man)))
            throw EDatPathsUnread();
    } else {
        man->MainFile = path;
        man->UseDatabasePaths = false;
    }
    // The stored blocks are kept for the identical-object pass.
    TQueryList entries;
    man->GetQueryList(entries, true);
    // Both sides append to the same vector, hence the old size in the sum. The object lists get
    // bare pointers, so m_keep is what guarantees that the queries outlive this method.
    m_keep.reserve(m_keep.size() + entries.size());
    for (const TQueryListEntry& e : entries) {
        m_keep.push_back(e.Info);
        // A text with a dot is taken as the full name. Otherwise it is built: group "Stock" and
        // alias "Items" give "Stock.Items".
        const QString text =
            e.Text.contains(QLatin1Char('.')) ? e.Text : e.Info->Group + QLatin1Char('.') + e.Info->Alias;
        list.Add(text, e.Info.get());
    }
    list.SetSorted(true);
    return true;
}

// ---- object-level operations -------------------------------------------------

std::optional<bool> TQryMaster::LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed)
{
    // A query's own nodes are built when something first looks inside it.
    tree.SetChildBuilder(
        [installed](TUpgradeNode* node) { AddPropertyNodesQry(node, node->DataAs<TQueryInfo>(), installed); });
    // The child builder set above runs after this method has returned, which is why it captures
    // installed by value. The lambda here borrows objects and tree by reference and must not be
    // kept.
    AddObjectNodes(tree, objects, [&](int i) { AddQueryNode(tree, QryInfoOf(objects.Object(i)), installed, true); });
    return true;
}

std::optional<QString> TQryMaster::GetAlias(IMasterContext&, TUpgradeNode* node)
{
    const TQueryInfo* info = QueryOfNode(node);
    return info ? info->Alias : QString();
}

std::optional<QString> TQryMaster::GetPrimaryValue(IMasterContext& wb, TUpgradeNode* node)
{
    return QryPrimaryValue(&wb, node);
}

std::optional<QString> TQryMaster::GetSecondaryValue(IMasterContext&, TUpgradeNode* node)
{
    return QrySecondaryValue(node);
}

std::optional<bool> TQryMaster::SyncNode(IMasterContext&, TUpgradeNode* node, TUpgradeNode* other)
{
    return QrySyncNode(node, other);
}

std::optional<int> TQryMaster::SyncObj(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                                       const QString&, const QString&)
{
    return CompareQueryNames(*QryInfoOf(newObj), *QryInfoOf(curObj));
}

bool TQryMaster::StoredBlocksEqual(const TQueryInfo& a, const TQueryInfo& b)
{
    // Sizes and counts go first: they settle most differences cheaply, and equal counts are what
    // BlocksEqual relies on. A query with 3 columns against one with 4 is unequal before a block
    // is read.
    if (a.RawData.size() != b.RawData.size())
        return false;
    if (a.Params.Count() != b.Params.Count() || a.MacroParams.Count() != b.MacroParams.Count() ||
        a.Fields.Count() != b.Fields.Count() || a.Columns.Count() != b.Columns.Count() ||
        a.ToolBar.Count() != b.ToolBar.Count())
        return false;
    if (a.RawData != b.RawData)
        return false;
    return BlocksEqual(a.Params, b.Params) && BlocksEqual(a.MacroParams, b.MacroParams) &&
           BlocksEqual(a.Fields, b.Fields) && BlocksEqual(a.Columns, b.Columns) && BlocksEqual(a.ToolBar, b.ToolBar);
}

std::optional<bool> TQryMaster::ObjIsEqu(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                                         const QString&, const QString&)
{
    return StoredBlocksEqual(*QryInfoOf(newObj), *QryInfoOf(curObj));
}

std::optional<QString> TQryMaster::AddText(IMasterContext&, const TObjectHandle& newObj, const QString&)
{
    const TQueryInfo* info = QryInfoOf(newObj);
    return info->Group + QLatin1Char('.') + info->Alias;
}

bool TQryMaster::DeleteDopObj(IMasterContext& wb)
{
    // Goes through both sides, since the raw blocks were loaded for both. StoredBlocksEqual has
    // nothing to compare afterwards; the descriptions themselves stay in use.
    for (TObjectList* list : {wb.ObjectsOf(false), wb.ObjectsOf(true)}) {
        if (!list)
            continue;
        for (const auto& entry : list->Items())
            if (entry.Object)
                QryInfoOf(entry.Object)->FreeRawData();
    }
    return true;
}

bool TQryMaster::DeleteObj(IMasterContext& wb)
{
    // Once m_keep is cleared, the raw pointers handed to lists and nodes may dangle, so nothing
    // should follow them after this call. The pending command is forgotten too, so that a later
    // RevertObject cannot restore a query of this run.
    ReleaseSides(wb);
    m_keep.clear();
    m_command.Forget();
    return true;
}

bool TQryMaster::GetLoginData(IMasterContext&, TUpgradeNode* node, QString& author, QString& changed)
{
    // Without a query the two output strings keep what the caller put in them, and the result is
    // still true.
    if (const TQueryInfo* info = QueryOfNode(node)) {
        author = info->ChangedBy;
        changed = info->ChangedAt;
    }
    return true;
}

bool TQryMaster::SetLoginData(IMasterContext& wb, TUpgradeNode* node, const QString& author, const QString& changed)
{
    TQueryInfo* info = QueryOfNode(node);
    TQueryMan* man = CurMan(wb);
    if (!info || !man)
        return true;
    // Saving is passed in as a callback, so the stamp and the write to the installed file stay one
    // operation.
    SetChangeStamp(*info, author, changed, [&] { man->SaveQuery(*info); });
    return true;
}

std::optional<QString> TQryMaster::GetValueSort(IMasterContext&, TObjectList& objects, int index, bool)
{
    const TQueryInfo* info = QryInfoOf(objects.Object(index));
    // The change stamp follows the name, so entries sort by name first: "Stock.Items;" and then
    // the stamp.
    return info->Group + QLatin1Char('.') + info->Alias + QLatin1Char(';') + info->ChangedAt;
}

std::optional<QString> TQryMaster::NaimComp(IMasterContext&, const QString&, const TObjectHandle& object)
{
    return object ? QryInfoOf(object)->Caption : QString();
}

void TQryMaster::ApplyComparerText(IMasterContext&, TUpgradeNode* objectNode, const QString& nodeText,
                                   const QString& text)
{
    TQueryInfo* info = QueryOfNode(objectNode);
    if (!info)
        return;
    // The node's caption selects the field, and any caption not listed goes to the main SQL. Only
    // the description in memory changes; nothing is saved here.
    const QStringList& captions = QryPropertyCaptions();
    if (nodeText == captions.at(qpModifySql))
        info->ModifySQL = text;
    else if (nodeText == captions.at(qpInsertSql))
        info->InsertSQL = text;
    else if (nodeText == captions.at(qpDeleteSql))
        info->DeleteSQL = text;
    else if (nodeText == captions.at(qpTreeQuery))
        info->TreeQuery = text;
    else
        info->SQL = text;
}

std::optional<int> TQryMaster::StoredPriority(IMasterContext&, const TObjectHandle& object, int, bool)
{
    // Item is a weak reference, so it is locked before use. A missing object or an item already
    // gone gives priority 0.
    if (const TQueryInfo* info = QryInfoOf(object))
        if (TQueryItemPtr item = info->Item.lock())
            return item->Priority;
    return 0;
}

// ---- what the comparison needs -----------------------------------------------

std::optional<QString> TQryMaster::MatchKey(IMasterContext&, TUpgradeNode* node)
{
    if (!node)
        return std::nullopt;
    return QryMatchKey(node);
}

std::optional<bool> TQryMaster::ValuesEqual(IMasterContext&, TUpgradeNode* n, TUpgradeNode* c)
{
    // The administrator's special comparison lets a narrower column pass.
    if (TCompareRules::IsSupervisor() && TCompareRules::IsSpecProps() && n->Level() == 3 &&
        n->Text() == QryCaption::ColumnWidth && QryElementGroup(n) == TQryGroup::Columns) {
        // A new width of 50 against an installed 80 counts as equal. With 80 against 50 the test
        // fails and the ordinary comparison decides.
        const auto* nc = n->Parent()->DataAs<const TTfColumn>();
        const auto* cc = c->Parent()->DataAs<const TTfColumn>();
        if (nc && cc && nc->Width < cc->Width)
            return true;
    }
    // Texts alike as stored are alike normalised, without normalising them.
    if (n->Level() == 1 && IsComparedNode(n)) {
        const TQueryInfo* a = QueryOfNode(n);
        const TQueryInfo* b = QueryOfNode(c);
        const int i = n->Index();
        // Dereferences both queries, so it may be called only behind the a && b test below.
        auto same = [&](QString TQueryInfoBase::*text) { return a->*text == b->*text; };
        if (a && b &&
            ((i == qpSql && same(&TQueryInfoBase::SQL)) || (i == qpModifySql && same(&TQueryInfoBase::ModifySQL)) ||
             (i == qpInsertSql && same(&TQueryInfoBase::InsertSQL)) ||
             (i == qpDeleteSql && same(&TQueryInfoBase::DeleteSQL))))
            return true;
    }
    // No verdict: the caller's own comparison decides. This method answers true or nothing, but
    // not false.
    return std::nullopt;
}

// Levels 0, 1 and 2 are the query, its groups and their elements; an element's property at level 3
// gives false.
bool TQryMaster::KeepsChildrenOnReplace(const TUpgradeNode* node)
{
    // A column is replaced in place: its nodes follow it when it moves. The
    // query, a group and an element rebuild their branches themselves after
    // the question or the refusal a replace may bring: until then the
    // installed tree stays on screen as it is.
    return node->Level() <= 2;
}

TItemPlacement TQryMaster::ItemPlacement(const TUpgradeNode*)
{
    return TItemPlacement::Collection;
}

// Offers a collection for columns only; other groups get null and index stays untouched. The one
// adapter is re-aimed on each successful call, so a pointer returned earlier then works on the
// columns of the latest query.
TPositionedCollection* TQryMaster::ItemCollection(IMasterContext&, TUpgradeNode* curProperty, int& index)
{
    TQueryInfo* info = QueryOfNode(curProperty);
    if (!info || !curProperty->Parent() || QryElementGroup(curProperty) != TQryGroup::Columns)
        return nullptr;
    m_adapter->Columns = &info->Columns;
    index = info->Columns.IndexOf(curProperty->Parent()->DataAs<TTfColumn>());
    return m_adapter.get();
}

bool TQryMaster::LoadSection(IMasterContext&, TUpgradeNode* section, TUpgradeNode*)
{
    TQueryInfo* info = QueryOfNode(section);
    if (!info || section->Level() != 1)
        return true;
    // The old children must go first, or the rebuilt group would show its elements twice.
    section->Tree()->DeleteChildren(section);
    AddGroupNodesQry(section, info, false);
    return true;
}

bool TQryMaster::LoadItemNode(IMasterContext&, TUpgradeNode* item, TUpgradeNode*)
{
    if (!item || item->Level() != 2)
        return true;
    item->Tree()->DeleteChildren(item);
    // The element's own text is renewed as well, because a replaced property may be part of it.
    item->SetText(QryElementNodeText(QryElementGroup(item), item));
    AddElementPropertyNodesQry(item);
    return true;
}

void TQryMaster::RevertObject(IMasterContext& wb, TUpgradeNode*)
{
    // Only a command that changed the installed query and then failed puts
    // it back; the node handed in may be gone with a rebuilt section, so the
    // query's node is looked up afresh.
    TQueryInfo* info = m_command.PutBack();
    if (!info)
        return;
    TUpgradeTree* tree = wb.TreeOf(true);
    TUpgradeNode* object = nullptr;
    // Nodes are matched by the address of their query, and the search stops at the first hit. A
    // missing tree simply finds nothing.
    for (int i = 0; tree && i < tree->RootCount() && !object; ++i)
        if (tree->Root(i)->Data() == info)
            object = tree->Root(i);
    if (!object)
        return;
    // Events are off while the branch is torn down and rebuilt, so no handler sees it half built.
    // The previous state is restored instead of switching events on outright, as the caller may
    // have had them off.
    const bool eventsWere = wb.SetNodeEventsOn(false);
    tree->DeleteChildren(object);
    AddPropertyNodesQry(object, info, false);
    wb.SetNodeEventsOn(eventsWere);
    // The comparison starts from the new release's node, so an installed query without a
    // counterpart is not compared again.
    if (TUpgradeNode* n = wb.Counterpart(wb.TreeOf(false), object))
        wb.RecompareObject(n);
}

TUpgradeNode* TQryMaster::NewCounterpart(IMasterContext& wb, TUpgradeNode* curNode)
{
    return wb.Counterpart(wb.TreeOf(false), curNode);
}

// ---- registration and entry ----------------------------------------------------

void UpgradeQry(const QString& newPath, const QString& installedPath)
{
    RunDatMaster(Qry, newPath, installedPath);
}

TKindList QueryMasterKinds()
{
    // Operations and Services are the same static object, so both interfaces see one state. Id
    // must match the kind UpgradeQry passes to RunDatMaster.
    return {TKindDescriptor{.Id = Qry, .Caption = QStringLiteral("Мастер запросов"), .MenuName = QStringLiteral("miQryMan"), .MenuGroup = 1, .MenuOrder = 6, .AutoTypeCode = QStringLiteral("QR"), .Traits = {.ObjectLevel = true, .Stamped = true, .TrustsReplace = true, .Movable = true, .SkipsEqualObjects = true, .ComparerExtension = ".sql", .FileFilterEntry = 3, .ChooserGroups = true}, .Entry = UpgradeQry, .Operations = &QueryMaster(), .Services = &QueryMaster()}};
}
