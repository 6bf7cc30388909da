/*
 * Loads key, group and text rows into a tree that is its own Qt item model, then follows
 * selections, drops and new captions. A build reads all rows first and only then rebuilds the
 * model: the two fixed top nodes, each record under a group already loaded, then an optional pass
 * that moves the rest. Deques own the nodes and records; the other links are raw pointers, and
 * model indexes carry the node pointer. A node therefore lives until the next rebuild, and
 * structural changes must stay between the model's begin and end calls.
 */
#include "tableforms/GroupTree.h"

#include "common/MessageBox.h"
#include "database/KQuery.h"
#include "database/ServerStoredObject.h"
#include "filters/ExprParser.h"
#include "platform/db/DataSet.h"
#include "tables/XTable.h"

#include <algorithm>
#include <exception>
#include <functional>

namespace {

// Re-enables the data set's controls however the work ends.
class TControlsOff {
public:
    explicit TControlsOff(TDataSet* dataSet) : m_dataSet(dataSet) { m_dataSet->DisableControls(); }
    ~TControlsOff() { m_dataSet->EnableControls(); }
    // A copy would enable the controls a second time against one disabling, so copying is
    // forbidden.
    TControlsOff(const TControlsOff&) = delete;
    TControlsOff& operator=(const TControlsOff&) = delete;

private:
    TDataSet* m_dataSet;
};

}  // namespace

// Creates a node owned by m_nodes and links it with its record both ways. The node is not in the
// tree yet: the caller puts it into m_top or passes it to AddChild.
TGroupNode* TGroupTree::NewNode(const QString& text, TCodes* record)
{
    m_nodes.push_back(std::make_unique<TGroupNode>());
    TGroupNode* node = m_nodes.back().get();
    node->Text = text;
    node->Record = record;
    if (record)
        record->Node = node;
    return node;
}

void TGroupTree::Renumber(const std::vector<TGroupNode*>& nodes, size_t from)
{
    for (size_t i = from; i < nodes.size(); ++i)
        nodes[i]->Row = int(i);
}

// Row serves as the index into the siblings, so it must be exact here; the siblings behind the gap
// are renumbered at once. The node's own Row stays stale until AddChild sets it.
void TGroupTree::Detach(TGroupNode* node)
{
    std::vector<TGroupNode*>& siblings = node->Parent ? node->Parent->Children : m_top;
    siblings.erase(siblings.begin() + node->Row);
    Renumber(siblings, size_t(node->Row));
    node->Parent = nullptr;
}

void TGroupTree::AddChild(TGroupNode* parent, TGroupNode* node)
{
    node->Parent = parent;
    node->Row = int(parent->Children.size());
    parent->Children.push_back(node);
}

void TGroupTree::AddRecord(const TCodes& record)
{
    // Appending to a deque leaves its elements in place, so the record pointers held by nodes and
    // by m_byKey stay good as more records arrive.
    m_records.push_back(record);
    // A repeated key keeps its first record in the map; the later record still gets a node, but
    // FindNode does not return it.
    m_byKey.try_emplace(record.Key, &m_records.back());
}

void TGroupTree::Reset()
{
    // All raw pointers go together with the nodes and records they point to. Call this only inside
    // a model reset, since views may still hold indexes with the old node pointers.
    m_selected = nullptr;
    m_top.clear();
    m_records.clear();
    m_byKey.clear();
    m_nodes.clear();
    m_top.push_back(NewNode(Caption1, nullptr));
    // The top group is a record of its own, entered first: rows whose group is TopGroupText find
    // it by the ordinary look-up, and a loaded row with the same key cannot displace it.
    AddRecord({TopGroupText, TopGroupText, QString(), nullptr});
    m_top.push_back(NewNode(Caption2, &m_records.back()));
    Renumber(m_top);
}

void TGroupTree::Rebuild(const std::vector<TRow>& rows, bool fixUp, const std::optional<QString>& selectedKey)
{
    beginResetModel();
    Reset();
    LoadRows(rows);
    // The old node is gone, so the selection is found again by key; it becomes null when the key
    // was not loaded. FixUp moves nodes without replacing them, so the pointer survives it.
    if (selectedKey)
        m_selected = FindNode(*selectedKey);
    if (fixUp)
        FixUp();
    endResetModel();
}

TGroupNode* TGroupTree::FindNode(const QString& key) const
{
    const auto it = m_byKey.find(key);
    return it == m_byKey.end() ? nullptr : it->second->Node;
}

void TGroupTree::LoadRows(const std::vector<TRow>& rows)
{
    for (const TRow& row : rows) {
        // Only rows read earlier can be found. A row that precedes its group, has an unknown group
        // or names itself as group lands under the top group for now; FixUp sorts out the first
        // two cases.
        TGroupNode* parent = FindNode(row.Group);
        if (!parent)
            parent = m_top[1];
        AddRecord({row.Key, row.Group, row.Text3, nullptr});
        AddChild(parent, NewNode(row.Text, &m_records.back()));
    }
}

// Follows the parent links upwards. A node does not count as its own ancestor, and a null node has
// none.
bool TGroupTree::IsAncestor(const TGroupNode* ancestor, const TGroupNode* node)
{
    for (const TGroupNode* p = node ? node->Parent : nullptr; p; p = p->Parent)
        if (p == ancestor)
            return true;
    return false;
}

void TGroupTree::FixUp()
{
    // Walking backwards, a node that moves goes first among its group's
    // children and an orphan before the orphan after it: both end in load
    // order. Each node is visited once, still in its load-time place, so a
    // move leaves a hole there and the children are packed once at the end:
    // thousands of moves cost no more than one pass.
    std::unordered_map<TGroupNode*, std::vector<TGroupNode*>> firsts;  // last moved first
    std::vector<TGroupNode*> orphans;                                    // last found first
    auto unlink = [](TGroupNode* node) {
        node->Parent->Children[size_t(node->Row)] = nullptr;
        node->Parent = nullptr;
    };
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
        TGroupNode* node = it->Node;
        if (!node->Parent)
            continue;  // the top group's own node
        // Now that every record is loaded, a missing group means a real orphan. A found group
        // takes the node unless the node is the group itself, already lies below it, or is above
        // it, where the move would close a loop.
        TGroupNode* group = FindNode(it->Group);
        if (!group) {
            unlink(node);
            orphans.push_back(node);
        } else if (group != node && !IsAncestor(group, node) && !IsAncestor(node, group)) {
            unlink(node);
            node->Parent = group;
            firsts[group].push_back(node);
        }
    }
    // Example: rows 1 and 2 belong to group 5, which is read after them. The backward walk
    // collects 2, 1 for node 5; reading that list in reverse puts 1, 2 ahead of the children node
    // 5 already had. Nodes that neither gained nor lost a child are skipped.
    for (const auto& owned : m_nodes) {
        TGroupNode* node = owned.get();
        const auto moved = firsts.find(node);
        std::vector<TGroupNode*> children;
        if (moved != firsts.end())
            children.assign(moved->second.rbegin(), moved->second.rend());
        else if (std::find(node->Children.begin(), node->Children.end(), nullptr) == node->Children.end())
            continue;
        std::copy_if(node->Children.begin(), node->Children.end(), std::back_inserter(children),
                     [](const TGroupNode* child) { return child != nullptr; });
        node->Children = std::move(children);
        Renumber(node->Children);
    }
    // Orphans become top nodes behind the two fixed ones, whose places 0 and 1 other methods rely
    // on.
    m_top.insert(m_top.end(), orphans.rbegin(), orphans.rend());
    Renumber(m_top);
}

// Moves the data set's cursor to the end and does not bring it back. Rows hold no fourth text
// here.
std::vector<TGroupTree::TRow> TGroupTree::DataSetRows() const
{
    std::vector<TRow> rows;
    TField* key = DataSet->Fields(KeyFieldNo);
    TField* group = DataSet->Fields(GroupFieldNo);
    TField* text = DataSet->Fields(TextFieldNo);
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
        rows.push_back({key->AsString(), group->AsString(), text->AsString(), QString()});
    return rows;
}

void TGroupTree::BuildTree()
{
    if (!DataSet)
        return;
    // The rows come from the first source that applies: the own SQL, a SELECT over the table's
    // three fields, or the data set itself when it is no table.
    auto* table = dynamic_cast<TXTable*>(DataSet);
    TKQuery query;
    if (auto* source = dynamic_cast<TQuery*>(DataSet))
        query.DatabaseName = source->DatabaseName;
    if (table)
        query.DatabaseName = table->GetDatabaseName();
    if (!SQL.isEmpty()) {
        query.SetSQL(SQL);
    } else if (table) {
        // The table has to be open before its fields can be asked for their names.
        if (!table->Active())
            table->Open();
        const TServerStoredObject* server = table->Server();
        auto name = [&](int no) { return server->QuoteIdentifier(table->Fields(no)->FieldName()); };
        query.SetSQL(QStringLiteral("SELECT ") + name(KeyFieldNo) + QStringLiteral(", ") + name(GroupFieldNo)
                     + QStringLiteral(", ") + name(TextFieldNo) + QStringLiteral(" FROM ")
                     + server->QuoteIdentifier(table->GetPhysicalName()) + QStringLiteral(" ORDER BY ")
                     + name(GroupFieldNo));
    }
    const bool ownQuery = !SQL.isEmpty() || table;
    if (ownQuery)
        query.Open();
    else if (!DataSet->Active())
        DataSet->Open();

    TControlsOff off(DataSet);
    std::optional<QString> selectedKey;
    // Remembered as a key because the rebuild destroys the node. The first top node has no record,
    // so selecting it is not carried over.
    if (m_selected && m_selected->Record)
        selectedKey = m_selected->Record->Key;
    std::vector<TRow> rows;
    if (ownQuery) {
        // The own SQL must return key, group and text in this order, whatever the field numbers
        // say; a fourth column is optional and goes into Text3.
        const int columns = query.FieldCount();
        for (query.First(); !query.Eof(); query.Next())
            rows.push_back({query.Fields(0)->AsString(), query.Fields(1)->AsString(), query.Fields(2)->AsString(),
                            columns > 3 ? query.Fields(3)->AsString() : QString()});
    } else {
        rows = DataSetRows();
    }
    query.Close();
    Rebuild(rows, true, selectedKey);
}

void TGroupTree::BuildTreeFromDataSet()
{
    if (!DataSet)
        return;
    if (!DataSet->Active())
        DataSet->Open();
    TControlsOff off(DataSet);
    Rebuild(DataSetRows(), false, std::nullopt);
}

std::vector<TGroupNode*> TGroupTree::NodesInOrder() const
{
    std::vector<TGroupNode*> out;
    // Depth first: a node, then its whole subtree, then its next sibling.
    std::function<void(TGroupNode*)> walk = [&](TGroupNode* node) {
        out.push_back(node);
        for (TGroupNode* child : node->Children)
            walk(child);
    };
    for (TGroupNode* node : m_top)
        walk(node);
    return out;
}

void TGroupTree::Select(TGroupNode* node)
{
    // The selection is kept even when no filter is wanted or the data set is missing.
    m_selected = node;
    if (!AutoFilter || !DataSet || !node)
        return;
    try {
        if (node->Text != Caption1 && node->Record) {
            // The key as a value, never as filter text: any character matches itself.
            const QString key = node->Record->Key;
            TField* group = DataSet->Fields(GroupFieldNo);
            // Passes only the records directly in the group, not those of its subgroups. The key
            // is captured by value because the node may be gone when the filter runs; the field is
            // a plain pointer and must outlive the handler.
            DataSet->SetFilterHandler([group, key](TDataSet*) { return group->AsString() == key; });
            if (DataSet->Filtered())
                DataSet->Refilter();
            else
                DataSet->SetFiltered(true);
        } else {
            DataSet->SetFiltered(false);
        }
    } catch (const std::exception&) {
    }
    // Picks up the second top node's present text, since IsFixed recognises that node by Caption2.
    if (m_top.size() > 1)
        Caption2 = m_top[1]->Text;
}

void TGroupTree::GotoSelectedItem()
{
    // SelectedItem counts nodes in display order from 0; a number past the end leaves the
    // selection alone.
    const std::vector<TGroupNode*> nodes = NodesInOrder();
    if (SelectedItem < nodes.size())
        Select(nodes[SelectedItem]);
}

QString TGroupTree::GetSelectedKey() const
{
    return m_selected && m_selected->Record ? m_selected->Record->Key : QString();
}

QString TGroupTree::GetSelectedGroup() const
{
    return m_selected && m_selected->Record ? m_selected->Record->Group : QString();
}

QString TGroupTree::GetCurrentGroupKey(const TGroupNode* dropTarget) const
{
    return dropTarget && dropTarget->Record ? dropTarget->Record->Key : TopGroupText;
}

QString TGroupTree::JoinPath(const QString& a, const QString& b) const
{
    // An empty part adds no separator, so a path can be started from an empty string.
    if (a.isEmpty() || b.isEmpty())
        return a + b;
    return a + Separator + b;
}

// Builds the path for the data set's current record from its group upwards, using the tree as last
// built. With separator ".", a record in group 3, itself in group 1 of the top group, gives "3"
// and then "1.3"; the top group's key is left out.
QString TGroupTree::GetGroupPath() const
{
    if (!DataSet)
        return QString();
    const QString key = DataSet->Fields(KeyFieldNo)->AsString();
    const QString group = DataSet->Fields(GroupFieldNo)->AsString();
    if (key == TopGroupText || group == TopGroupText)
        return QString();
    // Every record counts, however many there are.
    const TGroupNode* node = FindNode(group);
    QString path;
    for (; node && node->Parent; node = node->Parent) {
        if (node->Record && node->Record->Key != TopGroupText)
            path = JoinPath(node->Record->Key, path);
    }
    // The loop stops at a node without a parent. For an orphan's branch that is a real record,
    // whose key still belongs in the path.
    if (node && node->Record && node->Record->Key != TopGroupText)
        path = JoinPath(node->Record->Key, path);
    return path;
}

QString TGroupTree::GetRecordNumber(const TGroupNode* node) const
{
    if (!node)
        return QString();
    QString path;
    for (const TGroupNode* n = node; n && n->Parent; n = n->Parent)
        if (n->Record)
            path = JoinPath(n->Record->Key, path);
    const QString key = DataSet ? DataSet->Fields(KeyFieldNo)->AsString() : QString();
    // The number is the current record's place among the node's children, counted from 1, or the
    // next free place when it is not there. Under path "1.3" with four children, the second gives
    // "1.3.2" and an outsider "1.3.5".
    int ordinal = int(node->Children.size()) + 1;
    int i = 0;
    for (const TGroupNode* child : node->Children) {
        ++i;
        if (child->Record && child->Record->Key == key) {
            ordinal = i;
            break;
        }
    }
    return JoinPath(path, QString::number(ordinal));
}

void TGroupTree::FillPathField(const QString& fieldName)
{
    if (!DataSet)
        return;
    TControlsOff off(DataSet);
    // The post handlers are set aside so that they do not run for every record written below. They
    // are then cleared explicitly because a moved-from function has no guaranteed state.
    auto before = std::move(DataSet->BeforePost);
    auto after = std::move(DataSet->AfterPost);
    DataSet->BeforePost = nullptr;
    DataSet->AfterPost = nullptr;
    const bool filtered = DataSet->Filtered();
    auto restore = [&] {
        // A failed write can leave the record in edit; it is cancelled before the filter and the
        // handlers return.
        if (DataSet->State() != dsBrowse)
            DataSet->Cancel();
        DataSet->SetFiltered(filtered);
        DataSet->BeforePost = std::move(before);
        DataSet->AfterPost = std::move(after);
    };
    try {
        // The filter would hide records, and every record needs its path.
        DataSet->SetFiltered(false);
        TField* field = DataSet->FieldByName(fieldName);
        for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) {
            DataSet->Edit();
            field->SetAsString(GetGroupPath());
            DataSet->Post();
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

bool TGroupTree::DropNode(TGroupNode* dragged, TGroupNode* target)
{
    // The first top node has no record and so cannot be dragged.
    if (!dragged || !target || dragged == target || !dragged->Record)
        return false;
    if (IsAncestor(dragged, target)) {
        ShowMessageBox(QStringLiteral("Так нельзя !"), QString(), 0);
        return false;
    }
    if (!DataSet)
        return false;
    TControlsOff off(DataSet);
    const bool filtered = DataSet->Filtered();
    bool moved = false;
    try {
        DataSet->SetFiltered(false);
        // The record is posted before the tree changes, so a failed post leaves the node where it
        // was. If the record is not found, nothing moves and the answer is false.
        if (LocateByFieldNo(DataSet, KeyFieldNo, dragged->Record->Key)) {
            const QString key = GetCurrentGroupKey(target);
            DataSet->Edit();
            DataSet->Fields(GroupFieldNo)->SetAsString(key);
            DataSet->Post();
            const int row = dragged->Row;
            // The model wants the destination as counted before the move. Within one parent of
            // three children, row 1 goes to end 3, and Detach and AddChild then leave it at row 2.
            const int end = int(target->Children.size());
            // False only for a node already last under the target: nothing moves.
            const bool told = beginMoveRows(IndexOf(dragged->Parent), row, row, IndexOf(target), end);
            Detach(dragged);
            AddChild(target, dragged);
            if (told)
                endMoveRows();
            // The record's copy of the group must follow, because UpdateRecordNode compares
            // against it.
            dragged->Record->Group = key;
            moved = true;
        }
    } catch (...) {
        if (DataSet->State() != dsBrowse)
            DataSet->Cancel();
        DataSet->SetFiltered(filtered);
        throw;
    }
    DataSet->SetFiltered(filtered);
    return moved;
}

bool TGroupTree::UpdateRecordNode(const QString& key, const QString& group, const QString& text,
                                  TGroupNode* parent)
{
    const auto isGroupNode = [&group](const TGroupNode* node) {
        return node && node->Record && node->Record->Key == group;
    };
    TGroupNode* node = FindNode(key);
    if (!node) {
        // Under another node than its group's it would stand in the wrong place.
        if (!isGroupNode(parent))
            return false;
        // The new node goes last, so its row is the present child count, which the model must hear
        // before the child is added.
        const int row = int(parent->Children.size());
        beginInsertRows(IndexOf(parent), row, row);
        m_records.push_back({key, group, QString(), nullptr});
        m_byKey[key] = &m_records.back();
        AddChild(parent, NewNode(text, &m_records.back()));
        endInsertRows();
        return true;
    }
    // A different group, or a node standing elsewhere than under its group, cannot be mended by a
    // caption change; the caller has to rebuild.
    if (!node->Record || node->Record->Group != group || !isGroupNode(node->Parent))
        return false;
    if (node->Text != text) {
        node->Text = text;
        const QModelIndex index = IndexOf(node);
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    }
    return true;
}

// Compares texts, not places, so Caption2 has to follow when the second top node is renamed;
// setData and Select see to that.
bool TGroupTree::IsFixed(const TGroupNode* node) const
{
    return node->Text == Caption1 || node->Text == Caption2;
}

QModelIndex TGroupTree::IndexOf(const TGroupNode* node) const
{
    // The index carries the node pointer, which NodeOf reads back; Row must therefore be current
    // whenever an index is made.
    return node ? createIndex(node->Row, 0, const_cast<TGroupNode*>(node)) : QModelIndex();
}

TGroupNode* TGroupTree::NodeOf(const QModelIndex& index) const
{
    // An index of another model holds a foreign pointer, so it is turned away before the cast.
    return index.isValid() && index.model() == this ? static_cast<TGroupNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TGroupTree::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || parent.column() > 0)
        return QModelIndex();
    const TGroupNode* owner = NodeOf(parent);
    const std::vector<TGroupNode*>& nodes = owner ? owner->Children : m_top;
    // An invalid parent means the top level, so row 0 there is the first fixed node.
    return row < int(nodes.size()) ? createIndex(row, 0, nodes[size_t(row)]) : QModelIndex();
}

QModelIndex TGroupTree::parent(const QModelIndex& child) const
{
    const TGroupNode* node = NodeOf(child);
    return node ? IndexOf(node->Parent) : QModelIndex();
}

int TGroupTree::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const TGroupNode* node = NodeOf(parent);
    // A valid index that yields no node belongs to another model and has no rows; only the invalid
    // index stands for the top level.
    return int(node ? node->Children.size() : (parent.isValid() ? 0 : m_top.size()));
}

int TGroupTree::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant TGroupTree::data(const QModelIndex& index, int role) const
{
    const TGroupNode* node = NodeOf(index);
    if (!node)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return node->Text;
    case KeyRole:
        return node->Record ? QVariant(node->Record->Key) : QVariant();
    default:
        return QVariant();
    }
}

Qt::ItemFlags TGroupTree::flags(const QModelIndex& index) const
{
    const TGroupNode* node = NodeOf(index);
    if (!node)
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    const bool fixed = IsFixed(node);
    // A fixed node needs AutoFilter to be editable, any other node needs OnEdited and a record.
    if ((AutoFilter && fixed) || (OnEdited && !fixed && node->Record))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TGroupTree::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TGroupNode* node = NodeOf(index);
    if (!node || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // OnEdited is asked before the text changes, so a refusal leaves nothing to undo. Fixed nodes
    // are captions only and skip it.
    if (OnEdited && !IsFixed(node) && !OnEdited(node, value.toString()))
        return false;
    node->Text = value.toString();
    if (m_top.size() > 1 && node == m_top[1])
        Caption2 = node->Text;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}
