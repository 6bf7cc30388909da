/*
 * Runs the upgrade of table forms between a new and an installed version. LoadVersion reads the
 * forms of one side from DAT files into objects owned by the master, and LoadTree builds nodes
 * that point into those objects. The later calls go from a node back to its form and work on that
 * same description in memory, which is then saved, or read again by RevertObject when a command
 * fails. The raw stored images serve the equality pass and must still be there when it runs:
 * DeleteDopObj frees them, and DeleteObj at the end releases everything else.
 */
#include "masters/TfMaster.h"
#include "masters/MasterRegistration.h"
#include "masters/MasterCommon.h"

#include "masters/ObjectNodes.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/MasterKinds.h"
#include "workbench/ObjectList.h"
#include "workbench/ToolServices.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/MasterContext.h"
#include "workbench/WorkbenchUtils.h"
#include "workbench/MasterRun.h"
#include "common/TextUtils.h"
#include "database/DatFilePath.h"
#include "masters/CfgItemsAccess.h"
#include "masters/ChangeStamp.h"
#include "masters/StoredImages.h"
#include "masters/TfMasterNodes.h"
#include "masters/TfMasterTexts.h"

namespace {

TfInfoObj* ObjOf(const TObjectHandle& object)
{
    return object.As<TfInfoObj>();
}

// Both collections must have the same count: the loop runs over the first and indexes the second.
// StoredImagesEqual checks the counts before it calls this. The name is compared as well as the
// stored image, so orders with equal images but different names count as different.
bool OrderImagesEqual(const TOrders& a, const TOrders& b)
{
    for (int i = 0; i < a.Count(); ++i) {
        if (CompareTextCase(a.GetItem(i)->Name, b.GetItem(i)->Name) != 0 ||
            !StoredImageEqual(a.GetItem(i)->RawData, b.GetItem(i)->RawData))
            return false;
    }
    return true;
}

// Relies on equal counts, as the loop is bounded by the first collection alone. Columns are
// compared by position, so the same fields in another order are a difference.
bool ColumnFieldsEqual(const TTfColumns& a, const TTfColumns& b)
{
    for (int i = 0; i < a.Count(); ++i)
        if (a.GetItem(i)->FieldName != b.GetItem(i)->FieldName)
            return false;
    return true;
}

bool ColorImagesEqual(const TTfInfo& a, const TTfInfo& b)
{
    for (int k = 0; k < TfColorSlots; ++k) {
        const TCondGroup* x = a.RowColors[std::size_t(k)].get();
        const TCondGroup* y = b.RowColors[std::size_t(k)].get();
        if (!x && !y)
            return true;
        // A colour group present on one side only is a difference. The counts are compared before
        // the images so that ItemImagesEqual gets collections of equal length.
        if (!x || !y || x->Count() != y->Count() || !ItemImagesEqual(*x, *y))
            return false;
    }
    return true;
}

} // namespace

// ---- the installed collections as the workbench moves their items ------------------

struct TTfMaster::TCollectionAdapter : TPositionedCollection {
    // Info and Role are set by ItemCollection before the adapter is handed out; with Info null,
    // ExchangeItems does nothing.
    TTfInfo* Info = nullptr;
    TTfNodeRole Role = TTfNodeRole::None;

    // Swaps two items by two moves. Both pointers are taken before the first move, because a
    // position may name another item afterwards; the current place of each item is then found
    // again with IndexOf. The index function turns a node position into a collection index, and
    // both positions must name existing items.
    template <class T, class Index>
    static void Exchange(TCfgItems<T>& items, int a, int b, Index index)
    {
        T* first = items.GetItem(index(a));
        T* second = items.GetItem(index(b));
        MoveCfgItem(items, items.IndexOf(first), index(b));
        MoveCfgItem(items, items.IndexOf(second), index(a));
    }
    // The collection index of the button the group shows at a position.
    int ButtonIndex(int position) const
    {
        // The counter goes up only for listed buttons, since the right side of && is skipped for
        // the others. With listed, hidden, listed in the toolbar, position 0 gives index 0 and
        // position 1 gives index 2.
        for (int i = 0, shown = 0; i < Info->ToolBar.Count(); ++i)
            if (TfButtonListed(*Info->ToolBar.GetItem(i)) && shown++ == position)
                return i;
        return -1;
    }
    // The group's position of a button is looked up at each step: the
    // first move changes the collection the second one looks in.
    void ExchangeItems(int a, int b) override
    {
        if (!Info)
            return;
        // For every collection but the toolbar the node position is the collection index itself.
        const auto same = [](int position) { return position; };
        const auto button = [this](int position) { return ButtonIndex(position); };
        switch (Role) {
        case TTfNodeRole::Tree: Exchange(Info->Trees, a, b, same); break;
        case TTfNodeRole::Column: Exchange(Info->Columns, a, b, same); break;
        case TTfNodeRole::Cond: Exchange(Info->Conds, a, b, same); break;
        case TTfNodeRole::Total: Exchange(Info->Totals, a, b, same); break;
        case TTfNodeRole::Order: Exchange(Info->Orders, a, b, same); break;
        case TTfNodeRole::Button: Exchange(Info->ToolBar, a, b, button); break;
        default: break;
        }
    }
    // The node position of an element in its group: the group lists only
    // some buttons, the other collections whole.
    int PositionOf(const TUpgradeNode* element) const
    {
        if (Role != TTfNodeRole::Button)
            return TfElementIndex(*Info, element);
        // The reverse of ButtonIndex: counts the listed buttons before the wanted one. With
        // listed, hidden, listed, the third button is at position 1. A button the group does not
        // list gives -1.
        const TTfToolItem* item = TfButtonOfNode(element);
        for (int i = 0, shown = 0; item && i < Info->ToolBar.Count(); ++i) {
            const TTfToolItem* b = Info->ToolBar.GetItem(i);
            if (b == item)
                return TfButtonListed(*b) ? shown : -1;
            shown += TfButtonListed(*b) ? 1 : 0;
        }
        return -1;
    }
};

TTfMaster::TTfMaster() : m_adapter(std::make_unique<TCollectionAdapter>()) {}

// Defined here, where TCollectionAdapter is a complete type, because the unique_ptr to it needs
// the full type to delete it.
TTfMaster::~TTfMaster() = default;

// The one instance is created at the first call, so registration and all later callers share its
// loaded objects and its adapter.
TTfMaster& TableFormMaster()
{
    static TTfMaster master;
    return master;
}

// ---- the run ---------------------------------------------------------------------

std::optional<bool> TTfMaster::LoadVersion(IMasterContext& wb, bool installed, const QString& path, bool configuration)
{
    // Kept in a member only when the installed side loads; the new side is read from a single file
    // whatever the argument says.
    if (installed)
        m_curIsConfiguration = configuration;
    TTfMan* man = &OpenSide(installed);
    auto& objects = installed ? m_curObjs : m_newObjs;
    objects.clear();
    TObjectList& list = installed ? *wb.ObjectsOf(true) : *wb.ObjectsOf(false);
    list.Clear();
    if (installed && m_curIsConfiguration) {
        // Every DAT file of the configuration with its priority.
        TDatFilePath* paths = GetDatFilePaths();
        if (!paths)
            throw EDatPathsUnread();
        // The current file is chosen before the DAT files are registered; without a configuration
        // master file the manager keeps its own choice.
        if (!wb.ConfigurationMasterFile().isEmpty())
            man->SetCurrentFile(wb.ConfigurationMasterFile());
        if (!paths->RegisterDatFiles(OwnCatalogue(man)))
            throw EDatPathsUnread();
    } else {
        // A single file needs no ranking between files, so it is added with priority 0 and
        // priorities are switched off.
        man->SetCurrentFile(path);
        man->AddDatFile(path, 0);
        man->SetUsePriorities(false);
    }
    // A file that does not open ends the run with its message here.
    TTfCollect& items = man->GetItems();
    // Two parallel lists for the bulk load: entry i of infos receives the description of entry i
    // of loaded. The pointers stay valid while the object vector takes in more entries, because
    // each object is allocated on its own and only its owner moves.
    std::vector<TTfItemPtr> loaded;
    std::vector<TTfInfo*> infos;
    objects.reserve(std::size_t(items.Count()));
    for (int i = 0; i < items.Count(); ++i) {
        auto obj = std::make_unique<TfInfoObj>();
        obj->Item = items.GetItem(i);
        loaded.push_back(obj->Item);
        infos.push_back(&obj->Info);
        objects.push_back(std::move(obj));
    }
    // The stored images stay until the identity pass is over.
    man->LoadTfInfos(loaded, infos, true);
    for (const auto& obj : objects) {
        // A second reference keeps the catalogue item alive until DeleteObj, apart from the object
        // that also holds it.
        m_keep.push_back(obj->Item);
        // The list receives a plain pointer; ownership stays with the master's vector, which must
        // outlive the use of the list.
        list.Add(obj->Item->Alias, obj.get());
    }
    list.SetSorted(true);
    return true;
}

// ---- object-level operations ---------------------------------------------------

std::optional<bool> TTfMaster::LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed)
{
    // A form's own nodes are built when something first looks inside it.
    tree.SetChildBuilder([installed](TUpgradeNode* node) {
        // The builder runs later, after this call has returned, so it captures the side flag by
        // value.
        BuildFormChildren(node, node->DataAs<TTfInfo>(), installed);
    });
    AddObjectNodes(tree, objects, [&](int i) { AddFormNode(tree, &ObjOf(objects.Object(i))->Info, installed, true); });
    return true;
}

std::optional<QString> TTfMaster::GetPrimaryValue(IMasterContext& wb, TUpgradeNode* node)
{
    return TfPrimaryValue(&wb, node);
}

std::optional<QString> TTfMaster::GetSecondaryValue(IMasterContext&, TUpgradeNode* node)
{
    return TfSecondaryValue(node);
}

std::optional<bool> TTfMaster::SyncNode(IMasterContext&, TUpgradeNode* node, TUpgradeNode* other)
{
    return TfSyncNode(node, other);
}

std::optional<int> TTfMaster::SyncObj(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                                      const QString&, const QString&)
{
    // Forms of the two versions are paired by alias without regard to case: "Orders" and "ORDERS"
    // are the same form.
    const int c = CompareTextNoCase(ObjOf(newObj)->Item->Alias, ObjOf(curObj)->Item->Alias);
    return ObjectOrder(c);
}

bool TTfMaster::StoredImagesEqual(const TTfInfo& a, const TTfInfo& b)
{
    // The checks go from cheap to costly: sizes and counts, then image lengths, then the bytes.
    // The counts must come first, since the helpers for columns and orders index both collections
    // by the count of one.
    if (a.RawPart.size() != b.RawPart.size() || a.Columns.Count() != b.Columns.Count() ||
        a.Conds.Count() != b.Conds.Count() || a.Totals.Count() != b.Totals.Count() ||
        a.Orders.Count() != b.Orders.Count() || a.ToolBar.Count() != b.ToolBar.Count())
        return false;
    // Field names are compared apart from the column images, so columns with equal images but
    // different fields do not pass as equal.
    if (!ImageLengthsEqual(a.Columns, b.Columns) || !ColumnFieldsEqual(a.Columns, b.Columns) ||
        !ImageLengthsEqual(a.Conds, b.Conds) || !ImageLengthsEqual(a.Totals, b.Totals) ||
        !ImageLengthsEqual(a.Orders, b.Orders) || !ImageLengthsEqual(a.ToolBar, b.ToolBar))
        return false;
    if (!StoredImageEqual(a.RawPart, b.RawPart) || !ItemImagesEqual(a.Columns, b.Columns) ||
        !ItemImagesEqual(a.Conds, b.Conds) || !ItemImagesEqual(a.Totals, b.Totals) ||
        !OrderImagesEqual(a.Orders, b.Orders) || !ItemImagesEqual(a.ToolBar, b.ToolBar))
        return false;
    if (!ColorImagesEqual(a, b))
        return false;
    // The first group tree lives in "PROPERTY"; the further ones are stored
    // apart and count as well.
    if (a.RawTrees.size() != b.RawTrees.size())
        return false;
    for (std::size_t i = 0; i < a.RawTrees.size(); ++i)
        if (!StoredImageEqual(a.RawTrees[i], b.RawTrees[i]))
            return false;
    return true;
}

std::optional<bool> TTfMaster::ObjIsEqu(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                                        const QString&, const QString&)
{
    return StoredImagesEqual(ObjOf(newObj)->Info, ObjOf(curObj)->Info);
}

std::optional<QString> TTfMaster::AddText(IMasterContext&, const TObjectHandle& newObj, const QString&)
{
    return ObjOf(newObj)->Item->Alias;
}

bool TTfMaster::DeleteDopObj(IMasterContext&)
{
    // Frees the raw copies on both sides but keeps the descriptions. StoredImagesEqual reads those
    // copies, so it has to run before this.
    for (auto* objects : {&m_newObjs, &m_curObjs})
        for (const auto& obj : *objects)
            obj->Info.FreeRawCopies();
    return true;
}

bool TTfMaster::DeleteObj(IMasterContext& wb)
{
    // After this the object lists and tree nodes filled from these objects hold pointers to
    // destroyed descriptions and must not be used.
    ReleaseSides(wb);
    m_curObjs.clear();
    m_newObjs.clear();
    m_keep.clear();
    return true;
}

bool TTfMaster::GetLoginData(IMasterContext&, TUpgradeNode* node, QString& author, QString& changed)
{
    // For a node that belongs to no form the two output strings keep the values the caller gave
    // them, and the result is still true.
    if (const TTfInfo* info = TfOfNode(node)) {
        author = info->ChangedBy;
        changed = info->ChangedAt;
    }
    return true;
}

bool TTfMaster::SetLoginData(IMasterContext& wb, TUpgradeNode* node, const QString& author, const QString& changed)
{
    TTfInfo* info = TfOfNode(node);
    if (!info)
        return true;
    // The form is written through the callback, so the stamp helper needs to know nothing of how a
    // form is saved.
    SetChangeStamp(*info, author, changed, [&] { SaveFormOfNode(wb, node); });
    return true;
}

std::optional<QString> TTfMaster::GetValueSort(IMasterContext&, TObjectList& objects, int index, bool)
{
    const TTfInfo& info = ObjOf(objects.Object(index))->Info;
    // Alias first, then the time of change, so entries sort by name and equal names by the text of
    // the time.
    return info.Alias + QLatin1Char(';') + info.ChangedAt;
}

std::optional<QString> TTfMaster::NaimComp(IMasterContext&, const QString&, const TObjectHandle& object)
{
    return object ? ObjOf(object)->Item->Caption : QString();
}

std::optional<int> TTfMaster::StoredPriority(IMasterContext& wb, const TObjectHandle& object, int,
                                             bool installedSelection)
{
    auto* info = object.As<TTfInfo>();
    if (installedSelection) {
        // The installed side is asked by alias through the manager, so a form with the same alias
        // answers even when the object passed in comes from the new version. No manager or no such
        // form gives 0.
        if (TTfMan* man = CurMan(wb))
            if (TTfItemPtr item = man->FindItem(info->Alias))
                return item->Priority;
        return 0;
    }
    // A form deleted from the installed version has no item any more.
    if (TTfItemPtr item = info->Item.lock())
        return item->Priority;
    return 0;
}

// ---- what the comparison needs -------------------------------------------------

std::optional<QString> TTfMaster::MatchKey(IMasterContext&, TUpgradeNode* node)
{
    if (!node)
        return std::nullopt;
    return TfMatchKey(node);
}

// Returns the reason why the form cannot be written; without a manager or a form there is nothing
// to ask and the text is empty.
QString TTfMaster::WriteRefusal(IMasterContext& wb, const TUpgradeNode* node, bool deleting)
{
    TTfMan* man = CurMan(wb);
    const TTfInfo* info = node ? TfOfNode(node) : nullptr;
    if (!man || !info)
        return QString();
    // Asked of the catalogue as loaded: a command state never reads a file.
    const TTfItemPtr item = man->GetItems().Find(info->Alias);
    // A form goes from its own file; a change of a part saves the form.
    if (deleting && node->Level() == 0)
        return man->DeleteRefusal(item);
    return man->SaveRefusal(item);
}

bool TTfMaster::BlocksAddMerge(const TUpgradeNode* node)
{
    // The links to a reference book travel with their column or condition.
    const TTfNodeRole role = TfNodeRole(node);
    // Covers both the link node itself, recognised by its caption under a column or condition, and
    // the properties beneath it.
    return role == TTfNodeRole::ColumnLookupProp || role == TTfNodeRole::CondLookupProp ||
           ((role == TTfNodeRole::ColumnProp || role == TTfNodeRole::CondProp) && node->Text() == TfCaption::Lookup);
}

std::optional<bool> TTfMaster::DeleteAllowed(const TUpgradeNode* node)
{
    // Only print forms and reports are answered here; an empty optional leaves the decision to the
    // caller.
    const TTfNodeRole role = TfNodeRole(node);
    if (role == TTfNodeRole::PrintForm || role == TTfNodeRole::Report)
        return true;
    return std::nullopt;
}

bool TTfMaster::KeepsChildrenOnReplace(const TUpgradeNode* node)
{
    // Level 2 nodes are the elements of a group, such as a column or an order. The link node below
    // a column or condition has children of its own and is treated the same way. The node must not
    // be null.
    const TTfNodeRole role = TfNodeRole(node);
    return node->Level() == 2 || ((role == TTfNodeRole::ColumnProp || role == TTfNodeRole::CondProp) &&
                                  node->Text() == TfCaption::Lookup);
}

TItemPlacement TTfMaster::ItemPlacement(const TUpgradeNode*)
{
    return TItemPlacement::Collection;
}

// Takes a property node and works on its parent, the element to be moved. The element must be at
// level 2, directly inside a group.
TPositionedCollection* TTfMaster::ItemCollection(IMasterContext&, TUpgradeNode* curProperty, int& index)
{
    TUpgradeNode* element = curProperty ? curProperty->Parent() : nullptr;
    TTfInfo* info = TfOfNode(curProperty);
    if (!info || !element || element->Level() != 2)
        return nullptr;
    // One adapter serves all calls and is pointed at the new form and role each time, so a
    // collection returned earlier must not be used after the next call. The master keeps
    // ownership.
    m_adapter->Info = info;
    m_adapter->Role = TfNodeRole(element);
    // The index is written even when the result is null: it is then -1, for an element that has no
    // position in its group.
    index = m_adapter->PositionOf(element);
    return index < 0 ? nullptr : m_adapter.get();
}

bool TTfMaster::LoadSection(IMasterContext&, TUpgradeNode* section, TUpgradeNode*)
{
    TTfInfo* info = TfOfNode(section);
    if (!info || !section || section->Level() != 1)
        return true;
    // The old child nodes go first, otherwise the rebuilt group would show its elements twice.
    // Nodes of another level are left alone and still report success.
    section->Tree()->DeleteChildren(section);
    BuildTfGroupChildren(section, info, false);
    return true;
}

bool TTfMaster::LoadItemNode(IMasterContext&, TUpgradeNode* item, TUpgradeNode*)
{
    if (item)
        RebuildTfElementNode(item, false);
    return true;
}

bool TTfMaster::ReportsOwnText(const TUpgradeNode* node)
{
    const TTfNodeRole role = TfNodeRole(node);
    return role == TTfNodeRole::PrintForm || role == TTfNodeRole::Report;
}

void TTfMaster::RevertObject(IMasterContext& wb, TUpgradeNode* curObject)
{
    // Drop what a failed command changed but did not save: read the
    // installed description again from its DAT file.
    TTfInfo* info = TfOfNode(curObject);
    TTfMan* man = CurMan(wb);
    if (!info || !man)
        return;
    // A new form is not read again; its description stays as it is and only its nodes are rebuilt.
    if (!info->IsNew()) {
        TTfItemPtr item = man->FindItem(info->Alias);
        if (!item)
            return;
        // The stored form is read into a separate description first, so the current one is not
        // touched until the reading is done.
        TTfInfo fresh;
        man->LoadTfInfoFromItem(item, fresh, false, false, false);
        // Must come before Assign: the old elements are taken out and handed to Retire while the
        // tree's nodes, deleted only further down, can still refer to them. Assign then fills the
        // same description object, so the form node's pointer to it stays valid.
        RetireElements(*info);
        info->Assign(fresh);
        // Ties the refreshed description to the item just found, which StoredPriority later reads
        // through this reference.
        info->Item = item;
    }
    TUpgradeTree* tree = curObject->Tree();
    tree->DeleteChildren(curObject);
    BuildFormChildren(curObject, info, false);
}

void TTfMaster::RetireElements(TTfInfo& info)
{
    // Empties a collection by taking all its items out and passing the ownership of each to
    // Retire.
    auto retireAll = [this](auto& items) {
        for (auto& item : TakeCfgItems(items))
            Retire(std::move(item));
    };
    retireAll(info.Trees);
    // This pointer, like Current and Previous of the orders, refers to an item of a collection
    // being emptied, so it is cleared along with it.
    info.CurrentTree = nullptr;
    retireAll(info.Columns);
    retireAll(info.Conds);
    retireAll(info.Totals);
    info.Orders.Current = info.Orders.Previous = nullptr;
    retireAll(info.Orders);
    retireAll(info.ToolBar);
    for (auto& color : info.RowColors)
        Retire(std::move(color));
}

// ---- registration and entry ------------------------------------------------------

void UpgradeTf(const QString& newPath, const QString& installedPath)
{
    // Entry point named in the registration below; the shared DAT runner does the work for the
    // table form kind.
    RunDatMaster(Tf, newPath, installedPath);
}

TKindList TableFormMasterKinds()
{
    // Operations and services are the same master instance, so both see the same loaded versions.
    // The traits tell the workbench how to treat this kind, for example that saving is deferred
    // and equal objects are skipped.
    return {TKindDescriptor{.Id = Tf, .Caption = QStringLiteral("Мастер табличных форм"), .MenuName = QStringLiteral("miTfMan"), .MenuGroup = 1, .MenuOrder = 0, .AutoTypeCode = QStringLiteral("TF"), .Traits = {.ObjectLevel = true, .Stamped = true, .DefersSave = true, .Movable = true, .SkipsEqualObjects = true}, .Entry = UpgradeTf, .Operations = &TableFormMaster(), .Services = &TableFormMaster()}};
}
