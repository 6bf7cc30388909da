/*
 * Plugs database tables into the upgrade workbench: it loads the table descriptions of a new and
 * an installed version from DAT files, shows them as trees and answers what the comparison and the
 * merge ask about their nodes. LoadVersion comes first, filling one object list per side and
 * keeping shared owners of the items, because lists and trees are handed plain pointers. LoadTree
 * then adds the table nodes and leaves their contents to a builder that runs later. Whole tables
 * are compared by stored images, single nodes by key and value. DeleteDopObj drops those images,
 * DeleteObj the objects themselves.
 */
#include "masters/TblMaster.h"
#include "masters/MasterRegistration.h"
#include "masters/MasterCommon.h"
#include "masters/MasterTexts.h"

#include "masters/ObjectNodes.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/MasterKinds.h"
#include "workbench/ObjectList.h"
#include "workbench/ToolServices.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/MasterContext.h"
#include "workbench/MasterRun.h"
#include "workbench/WorkbenchUtils.h"
#include "common/MessageBox.h"
#include "database/DatFilePath.h"
#include "common/TextUtils.h"
#include "commonwin/WaitBox.h"
#include "masters/CfgItemsAccess.h"
#include "masters/ChangeStamp.h"
#include "masters/StoredImages.h"
#include "masters/TblMasterNodes.h"
#include "masters/TblMasterTexts.h"
#include "platform/Exception.h"

#include <QApplication>

namespace {

// The object lists are filled with TTblItem pointers in LoadVersion, which is what this cast
// relies on. Callers here dereference the result at once, so a handle that may be empty has to be
// tested first, as NaimComp and DeleteDopObj do.
TTblItem* ItemOf(const TObjectHandle& object)
{
    return object.As<TTblItem>();
}


// Gives up the stored bytes while the items and their read properties stay. StoredImagesEqual must
// have run before: emptied item images agree with each other, so tables with equal counts would
// pass its item checks whatever they contain.
void FreeImages(TTblInfo& info)
{
    info.FreeRawParts();
    for (const auto& f : info.Fields)
        f->RawData = QByteArray();
    for (const auto& i : info.Indexes)
        i->RawData = QByteArray();
    for (const auto& t : info.Triggers)
        t->RawData = QByteArray();
}

} // namespace

// ---- the table master's collections as the workbench moves their items ----

struct TTblMaster::TCollectionAdapter : TTypedPositions<TTblField> {
    // Borrowed from the table last passed to ItemCollection and null until then, hence the tests
    // in both methods.
    TTblFields* Fields = nullptr;
    TTblField* ItemAt(int position) override { return Fields ? Fields->GetItem(position) : nullptr; }
    void SetItemPosition(TTblField* item, int position) override
    {
        if (Fields)
            MoveCfgItem(*Fields, Fields->IndexOf(item), position);
    }
};

TTblMaster::TTblMaster() : m_adapter(std::make_unique<TCollectionAdapter>()) {}

// Defined here, after the adapter, because unique_ptr needs the complete type of
// TCollectionAdapter to delete it.
TTblMaster::~TTblMaster() = default;

// The one instance, built on the first call. TableMasterKinds hands out its address, which stays
// valid until the program ends.
TTblMaster& TableMaster()
{
    static TTblMaster master;
    return master;
}

// ---- the run ----------------------------------------------------------------

std::optional<bool> TTblMaster::LoadVersion(IMasterContext& wb, bool installed, const QString& path, bool configuration)
{
    // The configuration flag concerns the installed side alone; loading the new version leaves it
    // untouched and takes the single-file branch below.
    if (installed)
        m_curIsConfiguration = configuration;
    TTblMan* man = &OpenSide(installed);
    TObjectList& list = installed ? *wb.ObjectsOf(true) : *wb.ObjectsOf(false);
    list.Clear();
    if (installed && m_curIsConfiguration) {
        // Every DAT file of the configuration with its priority, through the
        // configuration's DAT paths.
        TDatFilePath* paths = GetDatFilePaths();
        if (!paths)
            throw EDatPathsUnread();
        if (!wb.ConfigurationMasterFile().isEmpty())
            man->SetCurrentFile(wb.ConfigurationMasterFile());
        // The files have to be registered before LoadCatalog runs, since the catalogue is read
        // through what the manager knows by then. A failure raises instead of going on with an
        // incomplete set of files.
        if (!paths->RegisterDatFiles(OwnCatalogue(man)))
            throw EDatPathsUnread();
    } else {
        man->SetCurrentFile(path);
        man->AddDatFile(path, 0);
        // With a single file at priority 0 there is nothing to rank.
        man->SetUsePriorities(false);
    }
    // Fields, indexes and triggers with their stored images, index names as stored.
    man->LoadCatalog(TBL_READ_NO_TRANSLATE, true);
    // The load makes the file of highest priority the default one: new and
    // moved tables of a configuration go into the file of the working
    // priority.
    TTblCollect& items = man->GetItems();
    for (int i = 0; i < items.Count(); ++i) {
        TTblItemPtr item = items.GetItem(i);
        // The list gets a plain pointer, so this shared owner keeps the item alive until
        // DeleteObj.
        m_keep.push_back(item);
        // The description is held separately because tree nodes point at it directly, not at its
        // item.
        m_infos.push_back(item->TblInfo);
        const TTblInfo& info = *item->TblInfo;
        // The installed side shows the alias alone, the new side also the caption: alias CLIENT
        // with caption Clients reads "CLIENT - [Clients]".
        const QString text = installed ? info.Alias : info.Alias + QStringLiteral(" - [") + info.Caption + QLatin1Char(']');
        list.Add(text, item.get());
    }
    list.SetSorted(true);
    return true;
}

// ---- object-level operations -------------------------------------------------

std::optional<bool> TTblMaster::LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed)
{
    // A table's own nodes are built when something first looks inside it:
    // the comparison for the tables that differ, the user for the rest.
    tree.SetChildBuilder([installed](TUpgradeNode* node) {
        // Runs long after LoadTree has returned, which is why the side flag is captured by value.
        BuildTableChildren(node, node->DataAs<TTblInfo>(), installed);
    });
    AddObjectNodes(tree, objects, [&](int i) { AddTableNode(tree, ItemOf(objects.Object(i))->TblInfo.get(), installed, true); });
    return true;
}

std::optional<QString> TTblMaster::GetAlias(IMasterContext&, TUpgradeNode* node)
{
    const TTblInfo* info = TblOfNode(node);
    return info ? info->Alias : QString();
}

std::optional<QString> TTblMaster::GetPrimaryValue(IMasterContext& wb, TUpgradeNode* node)
{
    return TblPrimaryValue(&wb, node);
}

std::optional<QString> TTblMaster::GetSecondaryValue(IMasterContext&, TUpgradeNode* node)
{
    return TblSecondaryValue(node);
}

std::optional<bool> TTblMaster::SyncNode(IMasterContext&, TUpgradeNode* node, TUpgradeNode* other)
{
    return TblSyncNode(node, other);
}

std::optional<int> TTblMaster::SyncObj(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                                       const QString&, const QString&)
{
    // Case is ignored, as in MatchKey, so CLIENT and Client count as the same table in both
    // places.
    const int c = CompareTextNoCase(ItemOf(newObj)->TblInfo->Alias, ItemOf(curObj)->TblInfo->Alias);
    return ObjectOrder(c);
}

// Goes from cheap to costly: sizes and counts first, then item lengths, then the bytes. The count
// test must stay ahead of the item helpers, which loop over the first collection and index the
// second with the same number.
bool TTblMaster::StoredImagesEqual(const TTblInfo& a, const TTblInfo& b)
{
    if (a.RawPart.size() != b.RawPart.size())
        return false;
    if (a.Fields.Count() != b.Fields.Count() || a.Indexes.Count() != b.Indexes.Count() ||
        a.Triggers.Count() != b.Triggers.Count())
        return false;
    if (!ImageLengthsEqual(a.Fields, b.Fields) || !ImageLengthsEqual(a.Indexes, b.Indexes) ||
        !ImageLengthsEqual(a.Triggers, b.Triggers))
        return false;
    if (!StoredImageEqual(a.RawPart, b.RawPart))
        return false;
    return ItemImagesEqual(a.Fields, b.Fields) && ItemImagesEqual(a.Indexes, b.Indexes) &&
           ItemImagesEqual(a.Triggers, b.Triggers);
}

std::optional<bool> TTblMaster::ObjIsEqu(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                                         const QString&, const QString&)
{
    return StoredImagesEqual(*ItemOf(newObj)->TblInfo, *ItemOf(curObj)->TblInfo);
}

std::optional<QString> TTblMaster::AddText(IMasterContext&, const TObjectHandle& newObj, const QString&)
{
    return ItemOf(newObj)->TblInfo->Alias;
}

bool TTblMaster::DeleteDopObj(IMasterContext& wb)
{
    for (TObjectList* list : {wb.ObjectsOf(false), wb.ObjectsOf(true)}) {
        if (!list)
            continue;
        for (const auto& entry : list->Items())
            if (entry.Object)
                FreeImages(*ItemOf(entry.Object)->TblInfo);
    }
    return true;
}

bool TTblMaster::DeleteObj(IMasterContext& wb)
{
    // The sides are released while the items and descriptions are still held. Once the two vectors
    // are cleared, nothing here keeps alive what list entries and nodes point at, so neither may
    // be used afterwards.
    ReleaseSides(wb);
    m_keep.clear();
    m_infos.clear();
    return true;
}

bool TTblMaster::GetLoginData(IMasterContext&, TUpgradeNode* node, QString& author, QString& changed)
{
    const TTblInfo* info = TblOfNode(node);
    if (!info)
        return true;
    author = info->ChangedBy;
    changed = info->ChangedAt;
    return true;
}

bool TTblMaster::SetLoginData(IMasterContext& wb, TUpgradeNode* node, const QString& author, const QString& changed)
{
    TTblInfo* info = TblOfNode(node);
    if (!info)
        return true;
    // Saving is passed in as a callback, so the stamp and the writing of the table stay one
    // operation of SetChangeStamp.
    SetChangeStamp(*info, author, changed, [&] { SaveTableOfNode(wb, node); });
    return true;
}

std::optional<QString> TTblMaster::GetValueSort(IMasterContext&, TObjectList& objects, int index, bool)
{
    const TTblInfo& info = *ItemOf(objects.Object(index))->TblInfo;
    // Alias first, so the change time decides only between entries with the same alias.
    return info.Alias + QLatin1Char(';') + info.ChangedAt;
}

std::optional<QString> TTblMaster::NaimComp(IMasterContext&, const QString&, const TObjectHandle& object)
{
    return object ? ItemOf(object)->TblInfo->Caption : QString();
}

std::optional<QString> TTblMaster::DatabaseTypeCaption(IMasterContext& wb, bool newVersion)
{
    // Side takes an "installed" flag, the opposite of newVersion.
    TTblMan* man = Side(wb, !newVersion);
    if (!man)
        return std::nullopt;
    // The server type is read from the description of this one table; without it, or without a
    // loaded side, there is no answer.
    TTblItemPtr item = man->GetItems().Find(QStringLiteral("CFGDB_VAL"));
    if (!item)
        return std::nullopt;
    return GetServerTypeName(item->TblInfo->ServerType);
}

std::optional<int> TTblMaster::StoredPriority(IMasterContext& wb, const TObjectHandle& object, int,
                                              bool installedSelection)
{
    auto* info = object.As<TTblInfo>();
    if (installedSelection) {
        // Looked up by alias in the installed catalogue, so a table that exists only in the new
        // version gets 0.
        if (TTblMan* man = CurMan(wb))
            if (TTblItemPtr item = man->FindItem(info->Alias))
                return item->Priority;
        return 0;
    }
    // The description holds its item weakly; once the item is gone the priority falls back to 0.
    if (TTblItemPtr item = info->Item.lock())
        return item->Priority;
    return 0;
}

// ---- what the comparison needs -----------------------------------------------

std::optional<QString> TTblMaster::MatchKey(IMasterContext&, TUpgradeNode* node)
{
    // Nodes of the two trees are paired by this key. Even levels hold the named things: 0 the
    // table, 2 a field, index or trigger, 4 a line beneath a property.
    if (!node)
        return std::nullopt;
    switch (node->Level()) {
    case 0: {
        const auto* info = node->DataAs<const TTblInfo>();
        return (info ? info->Alias : node->Text()).toUpper();
    }
    case 2:
        // The element's name as its node shows it; the group keeps fields,
        // indexes and triggers of one name apart.
        return node->Parent()->Text() + QChar(1) + node->Text();
    case 4:
        // A value line is keyed by its code instead of its full text, so a line whose description
        // alone changed still finds its partner and shows as changed, not as deleted and added.
        if (node->Parent()->Text() == TblCaption::ValueList)
            return ValueCodeOfDisplay(node->Text());
        return node->Text();
    default:
        return node->Text();
    }
}

bool TTblMaster::MatchedByOccurrence(const TUpgradeNode* parent)
{
    // The lines of a value list.
    return parent && parent->Text() == TblCaption::ValueList;
}

namespace {

// Drops the four characters of the prefix in either case: "dbo.Clients" gives "Clients", and a
// name without it is returned whole. The remaining name keeps its case.
QString WithoutDboPrefix(const QString& name)
{
    return name.startsWith(QStringLiteral("DBO."), Qt::CaseInsensitive) ? name.mid(4) : name;
}
} // namespace

// Answers only where tables need a rule of their own; an empty optional leaves the decision to the
// caller. The first two rules can only declare equality, while the value-list rule can also
// declare a difference.
std::optional<bool> TTblMaster::ValuesEqual(IMasterContext&, TUpgradeNode* n, TUpgradeNode* c)
{
    const int level = n->Level();
    const QString& text = n->Text();
    // The administrator's special comparison lets a shorter field pass.
    if (TCompareRules::IsSupervisor() && TCompareRules::IsSpecProps() && level == 3 &&
        GrandparentText(n) == TblCaption::Fields && text == FieldPropertyCaptions().at(fpLength)) {
        const TTblField* nf = FieldOfNode(n);
        const TTblField* cf = FieldOfNode(c);
        // With 20 in the new version and 30 in the installed one the lengths count as equal; 40
        // against 30 falls through to the ordinary comparison.
        if (nf && cf && nf->Length < cf->Length)
            return true;
    }
    // Without the DBMS the physical names are compared without the owner.
    if (TCompareRules::CompNoTypeBD() && text == TblPropertyCaptions().at(tpTableName)) {
        const TTblInfo* nt = TblOfNode(n);
        const TTblInfo* ct = TblOfNode(c);
        if (nt && ct && WithoutDboPrefix(nt->TableName) == WithoutDboPrefix(ct->TableName))
            return true;
    }
    // A value-list line: the lines of both lists at the nodes' positions.
    if (level == 4 && ParentText(n) == TblCaption::ValueList) {
        const TTblField* nf = FieldOfNode(n);
        const TTblField* cf = FieldOfNode(c);
        if (nf && cf) {
            // Identical lists settle it without splitting them into lines.
            if (nf->ValueList == cf->ValueList)
                return true;
            const QStringList nl = ValueListLines(nf->ValueList);
            const QStringList cl = ValueListLines(cf->ValueList);
            const bool nIn = n->Index() < nl.size();
            const bool cIn = c->Index() < cl.size();
            // A position outside both lists counts as equal, outside one of them as different:
            // index 2 exists in a list of three lines but not in one of two.
            return nIn == cIn && (nIn ? nl.at(n->Index()) : QString()) == (cIn ? cl.at(c->Index()) : QString());
        }
    }
    return std::nullopt;
}

// Returns an empty text when no installed catalogue is loaded or the node belongs to no table.
QString TTblMaster::WriteRefusal(IMasterContext& wb, const TUpgradeNode* node, bool deleting)
{
    TTblMan* man = CurMan(wb);
    const TTblInfo* info = node ? TblOfNode(node) : nullptr;
    if (!man || !info)
        return QString();
    // Asked of the catalogue as loaded: a command state never reads a file.
    const TTblItemPtr item = man->GetItems().Find(info->Alias);
    // A table goes from its own file; a change of a part saves the table.
    if (deleting && node->Level() == 0)
        return man->DeleteRefusal(item);
    return man->SaveRefusal(item);
}

bool TTblMaster::BlocksAddMerge(const TUpgradeNode* node)
{
    // The link to a reference book travels with its field.
    if (node->Level() % 2 == 0)
        return node->Level() == 4 && ParentText(node) == TblCaption::Lookup;
    return node->Text() == TblCaption::Lookup;
}

bool TTblMaster::IsGrowthNode(const TUpgradeNode* d)
{
    return TblNodeRole(d) == TTblNodeRole::FieldProp &&
           (d->Text() == FieldPropertyCaptions().at(fpLength) || d->Text() == FieldPropertyCaptions().at(fpDecimals));
}

bool TTblMaster::AllowsGrowth(const TUpgradeNode* d, const TUpgradeNode* e)
{
    // A length or precision is raised only within the same type and never shrinks.
    const TTblField* nf = FieldOfNode(d);
    const TTblField* cf = FieldOfNode(e);
    // Within one type and subtype a length of 50 may replace 30, and an equal length passes too;
    // 20 over 30 is turned down.
    return nf && cf && nf->FieldType == cf->FieldType && nf->SubType == cf->SubType && nf->Length >= cf->Length;
}

std::optional<bool> TTblMaster::DeleteAllowed(const TUpgradeNode* node)
{
    if (TblNodeRole(node) == TTblNodeRole::ValueItem)
        return true;
    return std::nullopt;
}

bool TTblMaster::KeepsChildrenOnReplace(const TUpgradeNode* n)
{
    return n->Text() == TblCaption::Lookup || TblNodeRole(n) == TTblNodeRole::Field;
}

TItemPlacement TTblMaster::ItemPlacement(const TUpgradeNode*)
{
    return TItemPlacement::Collection;
}

// Expects a property node directly below a field node, since the field is taken from the parent.
// One adapter serves all tables and is pointed anew on each call, so the result must be used
// before the next call and not after the table's description is gone.
TPositionedCollection* TTblMaster::ItemCollection(IMasterContext&, TUpgradeNode* curProperty, int& index)
{
    TTblInfo* info = TblOfNode(curProperty);
    if (!info || !curProperty->Parent())
        return nullptr;
    m_adapter->Fields = &info->Fields;
    index = info->Fields.IndexOf(curProperty->Parent()->DataAs<TTblField>());
    return m_adapter.get();
}

bool TTblMaster::LoadSection(IMasterContext&, TUpgradeNode* section, TUpgradeNode*)
{
    TTblInfo* info = TblOfNode(section);
    if (!info || !section || section->Level() != 1)
        return true;
    // The old children go first, otherwise the rebuilt group would list its elements twice.
    section->Tree()->DeleteChildren(section);
    BuildGroupChildren(section, info, false);
    return true;
}

bool TTblMaster::LoadItemNode(IMasterContext&, TUpgradeNode* item, TUpgradeNode*)
{
    if (item)
        RebuildElementNode(item, false);
    return true;
}

bool TTblMaster::ReportsOwnText(const TUpgradeNode* node)
{
    return TblNodeRole(node) == TTblNodeRole::ValueItem;
}

bool TTblMaster::InSkippableSection(const TUpgradeNode* node)
{
    return TblNodeRole(node) == TTblNodeRole::LookupProp;
}

bool TTblMaster::StartsSkip(const TUpgradeNode* node, const QString& curValue, const QString& newValue)
{
    // Without a link on either side the rest of the link is left out.
    const QString none = TblLookupLinkText(0);
    // The first line of the lookup holds the link itself, so it alone can start the skip; the text
    // for link 0 stands for "no link".
    return TblNodeRole(node) == TTblNodeRole::LookupProp && node->Index() == 0 &&
           (curValue == none || newValue == none);
}

void TTblMaster::RevertObject(IMasterContext& wb, TUpgradeNode* curObject)
{
    // Drop what a failed command changed but did not save: read the
    // installed description again from its DAT file.
    TTblInfo* info = TblOfNode(curObject);
    TTblMan* man = CurMan(wb);
    // A new table has no stored description to go back to.
    if (!info || !man || info->IsNew())
        return;
    TTblItemPtr item = man->FindItem(info->Alias);
    if (!item)
        return;
    // Read into a local first, so an exception while reading leaves the description as it was.
    // Assign then refills the existing object, and nodes pointing at it stay valid.
    TTblInfo fresh;
    man->LoadTblInfo(info->Alias, fresh, TBL_READ_NO_TRANSLATE);
    info->Assign(fresh);
    info->Item = item;
    TUpgradeTree* tree = curObject->Tree();
    // The child nodes still show the abandoned change and refer to the table's parts, so they are
    // rebuilt from the restored description.
    tree->DeleteChildren(curObject);
    BuildTableChildren(curObject, info, false);
}

// ---- registration and entry ----------------------------------------------------

void UpgradeTbl(const QString& newPath, const QString& installedPath)
{
    RunDatMaster(Tbl, newPath, installedPath);
}

TKindList TableMasterKinds()
{
    // Operations and Services point to the same instance, so the state set by LoadVersion is seen
    // through both.
    return {TKindDescriptor{.Id = Tbl, .Caption = QStringLiteral("Мастер таблиц"), .MenuName = QStringLiteral("miTblMan"), .MenuGroup = 0, .MenuOrder = 0, .AutoTypeCode = QStringLiteral("TB"), .Traits = {.ObjectLevel = true, .Stamped = true, .DefersSave = true, .TrustsReplace = true, .Movable = true, .SkipsEqualObjects = true, .ComparesDbms = true}, .Entry = UpgradeTbl, .Operations = &TableMaster(), .Services = &TableMaster()}};
}
