/*
 * Shows the rows of two databases as two trees and carries additions, replacements and deletions
 * into the installed one. Run loads the catalogue and starts the comparison, and LoadTree opens a
 * version's tables and builds its nodes. A node holds the key of its row, not a position, so a
 * method has to make that row current before it reads or writes the data set shared by all rows of
 * the table. The commands run inside InTransaction, and the operations class passes the calls it
 * receives to the object held by RunningTableUpgrade.
 */
#include "masters/UpgradeFromTable.h"

#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "database/TableQuery.h"
#include "database/Transaction.h"
#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "tables/TblInfo.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/ToolServices.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/MasterContext.h"
#include "workbench/MasterRun.h"

namespace {

// Only spaces at the end go: "AB  " gives "AB", while a leading space or a trailing tab stays.
QString TrimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// A changed row goes to the database at once.
void ApplyCached(TDataSet& ds)
{
    // Without cached updates there is nothing to apply here, as Post or Delete has written the row
    // itself.
    if (ds.CachedUpdates) {
        ds.ApplyUpdates();
        ds.CommitUpdates();
    }
}

// Takes back the changes of a data set whose write failed.
void DropCached(TDataSet& ds)
{
    // This is called from catch blocks that rethrow, so an error raised here is swallowed to let
    // the first one reach the user.
    try {
        if (ds.State() == dsEdit || ds.State() == dsInsert)
            ds.Cancel();
        if (ds.CachedUpdates)
            ds.CancelUpdates();
    } catch (...) {
    }
}

// "CHILD=PARENT": the child's field and the parent's.
void SplitLink(const QString& link, QString& childField, QString& parentField)
{
    // "ID_METHODS=ID" gives the child field ID_METHODS and the parent field ID. Without an equals
    // sign the whole text is the child field and the parent field is empty.
    const qsizetype eq = link.indexOf(QLatin1Char('='));
    childField = (eq < 0 ? link : link.left(eq)).trimmed();
    parentField = eq < 0 ? QString() : link.mid(eq + 1).trimmed();
}

// A shown field: described, no auto-increment, not the key.
const TTblField* ShownField(const TMetaDataItem& item, const QString& alias)
{
    // A column that the description lacks, such as one computed in the SQL, gets no node.
    const TTblField* f = item.TblInfo ? item.TblInfo->FindField(alias) : nullptr;
    if (!f || f->SubType == 15 || f->Alias == item.KeyField)
        return nullptr;
    return f;
}

}  // namespace

UUpgradeFromTable::UUpgradeFromTable() = default;

UUpgradeFromTable::~UUpgradeFromTable()
{
    NewMetaData.reset();
    CurMetaData.reset();
}

IMasterContext& UUpgradeFromTable::RunContext() const
{
    if (!Context)
        throw Exception(QStringLiteral("Нет окна обновления."));
    return *Context;
}

TNodeObject* UUpgradeFromTable::MakeObject(const QString& fieldName, const QString& keyValue, TMetaDataItem* item)
{
    // The objects belong to this class and nodes hold plain pointers to them. Each one is
    // allocated separately, so a pointer stays good while the list grows.
    m_objects.push_back(std::make_unique<TNodeObject>(fieldName, keyValue, item));
    return m_objects.back().get();
}

TNodeObject* UUpgradeFromTable::ObjectOf(const TUpgradeNode* node)
{
    // Null means a group node as well as no node at all; callers tell groups from rows and fields
    // by it.
    return node ? node->DataAs<TNodeObject>() : nullptr;
}

TDatabase* UUpgradeFromTable::InstalledDatabase() const
{
    if (!CurMetaData || CurMetaData->Count() == 0 || !CurMetaData->GetRoot().DataSet)
        throw Exception(QStringLiteral("Обновляемая версия не загружена."));
    // The root stands for all installed tables: OpenAll opens them under one alias, so a
    // transaction on this database covers the whole command.
    return CurMetaData->GetRoot().DataSet->Database();
}

bool UUpgradeFromTable::MakeCurrent(const TNodeObject& object)
{
    // This moves the one cursor the table has, so the row stays current only until another row of
    // the same table is asked for.
    return object.MetaDataItem && object.MetaDataItem->LocateKey(object.KeyValue);
}

bool UUpgradeFromTable::Run(IMasterRun& run)
{
    Context = &run;
    // Tables that a derived class defined beforehand are kept. An empty set only keeps the pointer
    // from being null, and LoadTree refuses it with an error.
    if (!NewMetaData)
        NewMetaData = std::make_unique<TMetaData>();
    if (!CurMetaData)
        CurMetaData = std::make_unique<TMetaData>();
    if (!CheckSystemDatFile(nullptr, &TblMan))
        return false;
    // The catalogue has to be loaded before the comparison starts, since OpenAll reads the table
    // descriptions through it.
    TblMan.LoadCatalog();
    if (!run.SelectVersions(Title, DatFileName, NewVersionText, CurVersionText))
        return false;
    return run.PrepareComparison();
}

bool UUpgradeFromTable::LoadTree(TUpgradeTree& tree)
{
    // The version is told by the tree itself: the context's tree for false is the new version's,
    // and any other counts as installed.
    const bool isNew = &tree == RunContext().TreeOf(false);
    TMetaData* data = isNew ? NewMetaData.get() : CurMetaData.get();
    const QString alias = UpgradeSettings() ? (isNew ? UpgradeSettings()->NewBDEAlias : UpgradeSettings()->CurBDEAlias)
                                          : QString();
    bool updating = false;
    try {
        if (!data || data->Count() == 0)
            throw Exception(QStringLiteral("Не заданы таблицы обновления."));
        data->OpenAll(alias, TblMan);
        TMetaDataItem& root = data->GetRoot();
        TDataSet& ds = *root.DataSet;
        tree.BeginUpdate();
        updating = true;
        // The loop depends on the root's cursor staying on its row while the children load;
        // LoadNodeChildren goes through the child tables with their own data sets.
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TUpgradeNode* node =
                tree.AddChild(nullptr, root.GetNodeText(), MakeObject(QString(), root.GetKeyValue(), &root));
            LoadNodeChildren(node, root, isNew);
            if (!isNew)
                node->SetState(nsNew);
        }
        updating = false;
        tree.EndUpdate();
    } catch (const std::exception& e) {
        // An error in OpenAll comes before BeginUpdate, so the flag keeps EndUpdate from being
        // called without its counterpart.
        if (updating)
            tree.EndUpdate();
        ShowErrorBox(QString::fromUtf8(e.what()), Title, true);
        return false;
    }
    return true;
}

void UUpgradeFromTable::LoadGroupRows(TUpgradeNode* group, TMetaDataItem& parent, TMetaDataItem& child, bool isNew)
{
    QString childField, parentField;
    SplitLink(child.LinkFields, childField, parentField);
    // The children are selected by the parent's value itself: no filter text
    // is built from data.
    const QString parentValue = parent.DataSet->FieldByName(parentField)->AsString();
    TUpgradeTree* tree = group->Tree();
    const QString caption = child.Caption();
    int count = 0;
    for (int recNo : child.RowsWhere(childField, parentValue)) {
        // The row is made current before its text and key are read and before the recursion, which
        // reads the link value for the next level from it.
        child.GoToRow(recNo);
        ++count;
        QString text = child.GetNodeText();
        // A table without a name field gives its caption for every row. The position under the
        // parent tells such rows apart: with the caption X they read "X 1", "X 2" and so on.
        if (text == caption)
            text = caption + QLatin1Char(' ') + QString::number(count);
        TUpgradeNode* row = tree->AddChild(group, text, MakeObject(QString(), child.GetKeyValue(), &child));
        if (!isNew)
            row->SetState(nsNew);
        LoadNodeChildren(row, child, isNew);
    }
}

// Builds the nodes below a row: first one group for each child table with its rows, which come
// back here through LoadGroupRows, then one leaf for each shown field. The recursion ends at
// tables that no other table names as its parent.
void UUpgradeFromTable::LoadNodeChildren(TUpgradeNode* node, TMetaDataItem& item, bool isNew)
{
    TMetaData* data = isNew ? NewMetaData.get() : CurMetaData.get();
    const TNodeObject* object = ObjectOf(node);
    TUpgradeTree* tree = node->Tree();
    for (int i = 0; i < data->Count(); ++i) {
        TMetaDataItem& child = data->GetItem(i);
        if (child.ParentTable != item.TableName)
            continue;
        // The link value is read from the current row, so the cursor must stand on this node's
        // row. Comparing the keys first avoids a search when it already does.
        if (object && item.GetKeyValue() != object->KeyValue && !item.LocateKey(object->KeyValue))
            throw Exception(QStringLiteral("Объект не найден"));
        TUpgradeNode* group = tree->AddChild(node, child.Caption());
        if (!isNew)
            group->SetState(nsNew);
        LoadGroupRows(group, item, child, isNew);
    }
    // A table without child tables never reaches the check in the loop, so the row is settled here
    // before its key and fields are read.
    if (object && item.GetKeyValue() != object->KeyValue && !item.LocateKey(object->KeyValue))
        throw Exception(QStringLiteral("Объект не найден"));
    const QString key = item.GetKeyValue();
    for (int f = 0; f < item.DataSet->FieldCount(); ++f) {
        const QString alias = item.DataSet->Fields(f)->FieldName();
        const TTblField* description = ShownField(item, alias);
        if (!description)
            continue;
        // The leaf keeps the field's name and the row's key, not the value; GetSecondaryValue
        // reads the value when it is asked for.
        TUpgradeNode* leaf = tree->AddChild(node, description->Caption, MakeObject(alias, key, &item));
        if (!isNew)
            leaf->SetState(nsNew);
    }
}

QString UUpgradeFromTable::GetPrimaryValue(TUpgradeNode* node)
{
    QString text;
    // Walks up to the root and puts each row's part in front, passing over groups and fields. A
    // field of method 3 in mirroring A gives the mirroring's caption with 'A', a comma, then the
    // method's caption with '3'. A row that is no longer found shows an empty name.
    for (TUpgradeNode* n = node; n; n = n->Parent()) {
        const TNodeObject* object = ObjectOf(n);
        if (!object || !object->FieldName.isEmpty() || !object->MetaDataItem)
            continue;
        TMetaDataItem& item = *object->MetaDataItem;
        QString value;
        if (MakeCurrent(*object) && !item.NameField.isEmpty())
            value = item.DataSet->FieldByName(item.NameField)->AsString();
        const QString part = item.Caption() + QStringLiteral(" '") + value + QLatin1Char('\'');
        text = text.isEmpty() ? part : part + QStringLiteral(", ") + text;
    }
    return text;
}

QString UUpgradeFromTable::GetSecondaryValue(TUpgradeNode* node)
{
    if (!node)
        return QString();
    const TNodeObject* object = ObjectOf(node);
    // Without an object the node is a group, described by its number of rows; an empty group gives
    // an empty text.
    if (!object) {
        if (node->HasChildren())
            return QStringLiteral("Число записей - ") + QString::number(node->Count());
        return QString();
    }
    if (!MakeCurrent(*object))
        return QString();
    TMetaDataItem& item = *object->MetaDataItem;
    if (!object->FieldName.isEmpty()) {
        const QString value = item.DataSet->FieldByName(object->FieldName)->AsString();
        return value.isEmpty() ? QStringLiteral("<пусто>") : value;
    }
    QStringList lines;
    for (const auto& f : item.TblInfo->Fields) {
        if (f->SubType == 15 || f->Alias == item.KeyField)
            continue;
        // A described field that the query does not return is passed over instead of raising an
        // error, as FieldByName would do.
        const TField* field = item.DataSet->FindField(f->Alias);
        if (!field)
            continue;
        lines << f->Caption.trimmed() + QStringLiteral(" - ") + field->AsString().trimmed();
    }
    return lines.join(QLatin1Char('\n'));
}

bool UUpgradeFromTable::SyncNode(TUpgradeNode* node, TUpgradeNode* other)
{
    const TNodeObject* a = ObjectOf(node);
    const TNodeObject* b = ObjectOf(other);
    // Rows pair by key even when their names differ, and padding at the end does not count: "A1  "
    // pairs with "A1". Groups and fields have no such key and pair by their text below.
    if (a && b && a->FieldName.isEmpty() && b->FieldName.isEmpty())
        return TrimRight(a->KeyValue) == TrimRight(b->KeyValue);
    return node && other && node->Text() == other->Text();
}

// Runs the command and commits it, or rolls everything back, shows the error and returns false.
// The commands signal failure by raising, so a step that merely returns early still leads to a
// commit.
bool UUpgradeFromTable::InTransaction(TUpgradeNode* rebuildNode, const std::function<void()>& command)
{
    try {
        TXTransaction tx(InstalledDatabase());
        tx.Start();
        try {
            command();
            tx.Commit();
        } catch (...) {
            // A failing roll-back must not hide the error that caused it, which is rethrown below.
            try {
                tx.Rollback();
            } catch (...) {
            }
            throw;
        }
    } catch (const std::exception& e) {
        // The transaction object is gone by now. That matters because ReopenAll does nothing while
        // the database is still inside a transaction.
        RebuildAfterFailure(rebuildNode);
        ShowExceptionMessage(&e);
        return false;
    }
    return true;
}

void UUpgradeFromTable::RebuildAfterFailure(TUpgradeNode* node)
{
    // The installed data sets may hold changes the roll-back took back.
    try {
        if (CurMetaData)
            CurMetaData->ReopenAll();
        if (!node)
            return;
        TUpgradeTree* tree = node->Tree();
        const TNodeObject* object = ObjectOf(node);
        // A row gets its children again from the database, or none if the row is not found, and a
        // group gets its rows again. A field node has nothing below it to rebuild. Errors on the
        // way are dropped, so that the message about the failed command still appears.
        if (object && object->FieldName.isEmpty()) {
            tree->DeleteChildren(node);
            if (MakeCurrent(*object))
                LoadNodeChildren(node, *object->MetaDataItem, false);
        } else if (!object) {
            ReloadGroup(node);
        }
    } catch (...) {
    }
}

void UUpgradeFromTable::ReloadGroup(TUpgradeNode* group)
{
    const TNodeObject* parent = ObjectOf(group->Parent());
    if (!parent || !MakeCurrent(*parent))
        return;
    TMetaDataItem& parentItem = *parent->MetaDataItem;
    for (int i = 0; i < CurMetaData->Count(); ++i) {
        TMetaDataItem& child = CurMetaData->GetItem(i);
        // A group carries no object, so its table is found by the caption among the child tables
        // of the parent row's table; the first match is taken.
        if (child.ParentTable == parentItem.TableName && child.Caption() == group->Text()) {
            group->Tree()->DeleteChildren(group);
            LoadGroupRows(group, parentItem, child, false);
            return;
        }
    }
}

void UUpgradeFromTable::CopyNodeData(TUpgradeNode* node)
{
    // Copies the node's row and then everything below it, so a parent row is written before the
    // rows that link to it. Groups and fields have no row of their own and only pass the call on
    // to their children.
    const TNodeObject* object = ObjectOf(node);
    if (object && object->FieldName.isEmpty() && MakeCurrent(*object)) {
        TMetaDataItem* target = CurMetaData->FindTable(object->MetaDataItem->TableName);
        if (!target || !target->DataSet)
            throw Exception(QStringLiteral("Ошибка при добавлении данных"));
        TDataSet& source = *object->MetaDataItem->DataSet;
        TDataSet& ds = *target->DataSet;
        try {
            ds.Append();
            for (int i = 0; i < ds.FieldCount(); ++i) {
                TField* field = ds.Fields(i);
                if (field->ReadOnly)
                    continue;
                // Values are matched by field name, so the column order of the two tables may
                // differ. A column the new version lacks stays as Append left it.
                if (const TField* from = source.FindField(field->FieldName()))
                    field->SetValue(from->Value());
            }
            ds.Post();
            ApplyCached(ds);
        } catch (...) {
            DropCached(ds);
            // The indexes are dropped after a failure too, because Append and the cancelling may
            // have shifted the row numbers.
            target->RowsChanged();
            throw;
        }
        target->RowsChanged();
    }
    for (int i = 0; i < node->Count(); ++i)
        CopyNodeData(node->Child(i));
}

void UUpgradeFromTable::AddRows(TUpgradeNode* node)
{
    // The node given belongs to the installed tree, while the data comes from its counterpart in
    // the new version's tree.
    TUpgradeNode* counterpart = RunContext().Counterpart(RunContext().TreeOf(false), node);
    if (!counterpart)
        throw Exception(QStringLiteral("Ошибка при добавлении данных"));
    CopyNodeData(counterpart);
    const TNodeObject* object = ObjectOf(counterpart);
    if (!object) {
        // The copied rows have no nodes in the installed tree yet, so the group is filled again
        // from the database.
        ReloadGroup(node);
        return;
    }
    TMetaDataItem* item = CurMetaData->FindTable(object->MetaDataItem->TableName);
    if (!item)
        throw Exception(QStringLiteral("Ошибка при добавлении данных"));
    if (!object->FieldName.isEmpty()) {
        // A field of a row both versions have: the installed row's own field.
        const TNodeObject* parent = ObjectOf(node->Parent());
        node->SetData(MakeObject(object->FieldName, parent ? parent->KeyValue : QString(), item));
        return;
    }
    // The key is read from the current installed row, which is the one just appended, since the
    // child rows went into other tables. The children are then rebuilt so that their objects point
    // at installed rows.
    node->SetData(MakeObject(QString(), item->GetKeyValue(), item));
    node->Tree()->DeleteChildren(node);
    LoadNodeChildren(node, *item, false);
}

bool UUpgradeFromTable::AddNodeData(TUpgradeNode* node)
{
    if (!node)
        return false;
    // With no node to rebuild, a failure only reopens the data sets.
    if (!InTransaction(nullptr, [&] { AddRows(node); }))
        return false;
    // This has to follow the commit, as ReopenAll returns at once inside a transaction. Reopening
    // also puts appended rows into the query's order.
    CurMetaData->ReopenAll();
    return true;
}

void UUpgradeFromTable::DeleteRows(TUpgradeNode* node)
{
    // The rows below go first, the reverse of CopyNodeData, so no child row is left pointing at a
    // deleted parent, which a foreign key would refuse.
    for (int i = 0; i < node->Count(); ++i)
        DeleteRows(node->Child(i));
    const TNodeObject* object = ObjectOf(node);
    if (!object || !object->FieldName.isEmpty() || !MakeCurrent(*object))
        return;
    TMetaDataItem& item = *object->MetaDataItem;
    TDataSet& ds = *item.DataSet;
    try {
        ds.Delete();
        ApplyCached(ds);
    } catch (...) {
        DropCached(ds);
        item.RowsChanged();
        throw;
    }
    item.RowsChanged();
}

bool UUpgradeFromTable::DeleteNodeData(TUpgradeNode* node)
{
    if (!node)
        return false;
    // The data sets drop the rows as they are deleted, so nothing is reopened after a success,
    // unlike after an addition or a replacement.
    return InTransaction(nullptr, [&] { DeleteRows(node); });
}

void UUpgradeFromTable::ReplaceRows(TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    // A node with children is replaced as a whole: its rows are deleted and the new version's are
    // added. DeleteRows finds the rows through the nodes, so the nodes may be removed only after
    // it.
    if (curNode->HasChildren()) {
        DeleteRows(curNode);
        curNode->Tree()->DeleteChildren(curNode);
        AddRows(curNode);
        return;
    }
    const TNodeObject* newObject = ObjectOf(newNode);
    const TNodeObject* curObject = ObjectOf(curNode);
    if (!curObject && newNode && !newObject) {
        // A group without rows takes the new version's rows.
        CopyNodeData(newNode);
        ReloadGroup(curNode);
        return;
    }
    // From here on a single field is replaced. Both rows can be current at once because each
    // version has its own data sets.
    if (!newObject || !curObject || !MakeCurrent(*newObject) || !MakeCurrent(*curObject))
        throw Exception(QStringLiteral("Ошибка синхронизации данных"));
    TMetaDataItem& item = *curObject->MetaDataItem;
    TDataSet& ds = *item.DataSet;
    const QVariant value = newObject->MetaDataItem->DataSet->FieldByName(newObject->FieldName)->Value();
    const bool renames = !item.NameField.isEmpty() && curObject->FieldName == item.NameField;
    // The old name has to be read before the edit, since it is what finds the row's node
    // afterwards.
    const QString oldName = renames ? ds.FieldByName(item.NameField)->AsString().trimmed() : QString();
    try {
        ds.Edit();
        ds.FieldByName(curObject->FieldName)->SetValue(value);
        ds.Post();
        ApplyCached(ds);
    } catch (...) {
        DropCached(ds);
        item.RowsChanged();
        throw;
    }
    item.RowsChanged();
    // The row's node takes the new name once the row has it.
    if (renames)
        for (TUpgradeNode* n = curNode; n; n = n->Parent())
            if (n->Text().trimmed() == oldName) {
                // The search goes up from the field's leaf. When a row named A becomes B, the leaf
                // shows its caption and is passed over, and the nearest node reading A is renamed.
                n->SetText(value.toString());
                break;
            }
}

bool UUpgradeFromTable::ReplaceNodeData(TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    if (!curNode)
        return false;
    // A failed replace of a node with children gets its children back from
    // the installed database.
    if (!InTransaction(curNode->HasChildren() ? curNode : nullptr, [&] { ReplaceRows(newNode, curNode); }))
        return false;
    CurMetaData->ReopenAll();
    return true;
}

std::unique_ptr<UUpgradeFromTable>& RunningTableUpgrade()
{
    // One update object exists at a time. The reference lets a start function put its object here
    // and RunTableUpgrade release it.
    static std::unique_ptr<UUpgradeFromTable> running;
    return running;
}

namespace {

class TTableUpgradeOperations : public TMasterOperations {
public:
    std::optional<bool> LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList&, bool) override
    {
        // The flag for the installed version is not passed on; the update object tells the version
        // from the tree.
        return Ask([&](UUpgradeFromTable& u) { return u.LoadTree(tree); });
    }
    std::optional<QString> GetPrimaryValue(IMasterContext&, TUpgradeNode* node) override
    {
        return Ask([&](UUpgradeFromTable& u) { return u.GetPrimaryValue(node); });
    }
    std::optional<QString> GetSecondaryValue(IMasterContext&, TUpgradeNode* node) override
    {
        return Ask([&](UUpgradeFromTable& u) { return u.GetSecondaryValue(node); });
    }
    std::optional<bool> SyncNode(IMasterContext&, TUpgradeNode* node, TUpgradeNode* other) override
    {
        return Ask([&](UUpgradeFromTable& u) { return u.SyncNode(node, other); });
    }
    std::optional<bool> AddNodeData(IMasterContext&, TUpgradeNode* node, bool) override
    {
        return Ask([&](UUpgradeFromTable& u) { return u.AddNodeData(node); });
    }
    std::optional<bool> ReplaceNodeData(IMasterContext&, TUpgradeNode* newNode, TUpgradeNode* curNode, bool,
                                        bool) override
    {
        return Ask([&](UUpgradeFromTable& u) { return u.ReplaceNodeData(newNode, curNode); });
    }
    std::optional<bool> DeleteNodeData(IMasterContext&, TUpgradeNode* node) override
    {
        return Ask([&](UUpgradeFromTable& u) { return u.DeleteNodeData(node); });
    }
    // The run that made the update object releases its objects.
    bool DeleteObj(IMasterContext&) override { return true; }

private:
    template <class Call>
    static auto Ask(Call call) -> std::optional<decltype(call(std::declval<UUpgradeFromTable&>()))>
    {
        // The result type follows the call, so a bool comes back as an optional bool. Outside a
        // run there is no object to ask and the answer is empty.
        if (UUpgradeFromTable* running = RunningTableUpgrade().get())
            return call(*running);
        return std::nullopt;
    }
};

} // namespace

TMasterOperations& TableUpgradeOperations()
{
    // The kind descriptors keep the address of this object, so it has to outlive every run. It
    // holds no state and can serve all table-kept kinds.
    static TTableUpgradeOperations operations;
    return operations;
}

TKindTraits TableUpgradeTraits()
{
    return {.ObjectLevel = true, .TableKept = true, .UpdateObject = true, .TrustsReplace = true,
            .LoaderDecides = true, .KeepsChildrenOnReplace = true, .ReleasesHidden = true,
            .KeepsObjectLists = false, .ProtocolOnShow = true};
}

void RunTableUpgrade(MasterKind kind, const std::function<bool(IMasterRun&)>& start)
{
    // The guard releases the update object when the run has returned or raised an error. Tree
    // nodes point at its objects without owning them, so it must not go earlier.
    struct TRelease {
        ~TRelease() { RunningTableUpgrade().reset(); }
    } release;
    RunUpgradeMaster(kind, start);
}
