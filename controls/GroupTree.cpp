/*
 * Builds a tree of groups from rows that each name their own key and their parent's key, and keeps
 * it in step with the data set. Rows come from a query or the data set itself; Reset lays down two
 * top nodes, LoadRows hangs each row under its group if that is already known, and FixUp then
 * moves the rows that came too early. Nodes and records point at each other, and a key index finds
 * the node of a group. Selecting a node can filter the data set, and dropping one rewrites its
 * group field.
 */
#include "controls/GroupTree.h"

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
    TControlsOff(const TControlsOff&) = delete;
    TControlsOff& operator=(const TControlsOff&) = delete;

private:
    TDataSet* m_dataSet;
};

}  // namespace

TGroupNode* TGroupTree::NewNode(const QString& text, TCodes* record)
{
    // m_nodes owns the nodes; the child lists, m_top and the records hold plain pointers that end
    // with the next Reset.
    m_nodes.push_back(std::make_unique<TGroupNode>());
    TGroupNode* node = m_nodes.back().get();
    node->Text = text;
    node->Record = record;
    if (record)
        record->Node = node;
    return node;
}

void TGroupTree::Detach(TGroupNode* node)
{
    if (!node->Parent)
        return;
    // Place is the node's own position in its parent's list, so it must stay valid while siblings
    // come and go. A top node has no parent and stays in m_top until the caller removes it.
    node->Parent->Children.erase(node->Place);
    node->Parent = nullptr;
}

void TGroupTree::AddChild(TGroupNode* parent, TGroupNode* node, bool first)
{
    node->Parent = parent;
    node->Place = parent->Children.insert(first ? parent->Children.begin() : parent->Children.end(), node);
}

void TGroupTree::AddRecord(const TCodes& record)
{
    m_records.push_back(record);
    // Of records with the same key the first is the one found. The index and the nodes point into
    // m_records, so its elements must not move as it grows.
    m_byKey.try_emplace(record.Key, &m_records.back());
}

void TGroupTree::Reset()
{
    m_selected = nullptr;
    m_top.clear();
    m_records.clear();
    m_byKey.clear();
    m_nodes.clear();
    m_top.push_back(NewNode(Caption1, nullptr));
    // The second top node has a record that is its own group, so rows naming TopGroupText find it
    // like any other group.
    AddRecord({TopGroupText, TopGroupText, QString(), nullptr});
    m_top.push_back(NewNode(Caption2, &m_records.back()));
}

TGroupNode* TGroupTree::FindNode(const QString& key) const
{
    const auto it = m_byKey.find(key);
    return it == m_byKey.end() ? nullptr : it->second->Node;
}

void TGroupTree::LoadRows(const std::vector<TRow>& rows)
{
    for (const TRow& row : rows) {
        // Looked up before the row itself is added, so a row that names itself as its group lands
        // under the second top node instead of becoming its own parent.
        TGroupNode* parent = FindNode(row.Group);
        if (!parent)
            parent = m_top[1];
        AddRecord({row.Key, row.Group, row.Text3, nullptr});
        AddChild(parent, NewNode(row.Text, &m_records.back()), false);
    }
}

bool TGroupTree::IsAncestor(const TGroupNode* ancestor, const TGroupNode* node)
{
    for (const TGroupNode* p = node ? node->Parent : nullptr; p; p = p->Parent)
        if (p == ancestor)
            return true;
    return false;
}

void TGroupTree::FixUp()
{
    TGroupNode* lastOrphan = nullptr;
    // If B of group A was loaded before A, it hangs under the second top node until it is moved
    // here. A row whose group does not exist becomes a top node. Going backwards and inserting in
    // front keeps the moved rows in their loaded order.
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
        TGroupNode* node = it->Node;
        TGroupNode* group = FindNode(it->Group);
        if (!group) {
            Detach(node);
            m_top.erase(std::remove(m_top.begin(), m_top.end(), node), m_top.end());
            // Walking backwards: each orphan goes before the one after it.
            auto at = lastOrphan ? std::find(m_top.begin(), m_top.end(), lastOrphan) : m_top.begin() + 2;
            m_top.insert(at, node);
            // Orphans X, Y, Z are met as Z, Y, X; each goes in front of the last one placed,
            // giving X, Y, Z after the two fixed top nodes.
            lastOrphan = node;
        } else if (group != node && !IsAncestor(group, node) && !IsAncestor(node, group)) {
            Detach(node);
            AddChild(group, node, true);
        }
    }
}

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
    auto* table = dynamic_cast<TXTable*>(DataSet);
    TKQuery query;
    if (auto* source = dynamic_cast<TQuery*>(DataSet))
        query.DatabaseName = source->DatabaseName;
    if (table)
        query.DatabaseName = table->GetDatabaseName();
    // A given SQL comes first, then a SELECT built for a table, and else the data set's own rows.
    // The query must yield key, group and text in that order, with an optional fourth column.
    if (!SQL.isEmpty()) {
        query.SetSQL(SQL);
    } else if (table) {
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
    // Read before Reset, which clears the selection and the record that holds the key.
    const QString selectedKey = GetSelectedKey();
    const bool hadSelection = m_selected && m_selected->Record;
    Reset();
    std::vector<TRow> rows;
    if (ownQuery) {
        const int columns = query.FieldCount();
        for (query.First(); !query.Eof(); query.Next())
            rows.push_back({query.Fields(0)->AsString(), query.Fields(1)->AsString(), query.Fields(2)->AsString(),
                            columns > 3 ? query.Fields(3)->AsString() : QString()});
    } else {
        rows = DataSetRows();
    }
    LoadRows(rows);
    if (hadSelection)
        m_selected = FindNode(selectedKey);
    FixUp();
    query.Close();
}

void TGroupTree::BuildTreeFromDataSet()
{
    if (!DataSet)
        return;
    if (!DataSet->Active())
        DataSet->Open();
    TControlsOff off(DataSet);
    Reset();
    // No FixUp follows here, so a row listed ahead of its group stays under the second top node.
    LoadRows(DataSetRows());
}

std::vector<TGroupNode*> TGroupTree::NodesInOrder() const
{
    std::vector<TGroupNode*> out;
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
    m_selected = node;
    if (!AutoFilter || !DataSet || !node)
        return;
    try {
        if (node->Text != Caption1 && node->Record) {
            // The key as a value, never as filter text: any character matches itself.
            const QString key = node->Record->Key;
            TField* group = DataSet->Fields(GroupFieldNo);
            // The key is captured by value because the filter outlives this call and the record
            // goes with the next Reset.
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
    // Reset names the second top node from Caption2, so its present text is carried over to the
    // next build.
    if (m_top.size() > 1)
        Caption2 = m_top[1]->Text;
}

void TGroupTree::GotoSelectedItem()
{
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
    if (a.isEmpty() || b.isEmpty())
        return a + b;
    return a + Separator + b;
}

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
    // Climbs from the record's group and puts each key in front: group G2 inside G1 gives G1,
    // Separator, G2. The loop stops at a top node; the test after it adds the key of an orphan
    // group but not TopGroupText.
    for (; node && node->Parent; node = node->Parent) {
        if (node->Record && node->Record->Key != TopGroupText)
            path = JoinPath(node->Record->Key, path);
    }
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
    // The number after the last child, unless the current record is itself a child of this node.
    // With three children and no match it is 4; if the second matches it is 2.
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
    // The post handlers are set aside so that they do not run for each record written below.
    auto before = std::move(DataSet->BeforePost);
    auto after = std::move(DataSet->AfterPost);
    DataSet->BeforePost = nullptr;
    DataSet->AfterPost = nullptr;
    const bool filtered = DataSet->Filtered();
    // Moves the handlers back, so it can run only once. An edit left open by a failure is
    // cancelled before the filter changes, and the handlers return last.
    auto restore = [&] {
        if (DataSet->State() != dsBrowse)
            DataSet->Cancel();
        DataSet->SetFiltered(filtered);
        DataSet->BeforePost = std::move(before);
        DataSet->AfterPost = std::move(after);
    };
    try {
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
    if (!dragged || !target || dragged == target || !dragged->Record)
        return false;
    // Hanging a node under its own descendant would close a loop that the walks up the parents
    // never leave.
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
        // The filter set by Select may hide the dragged record, so it is off while the record is
        // looked up.
        DataSet->SetFiltered(false);
        if (LocateByFieldNo(DataSet, KeyFieldNo, dragged->Record->Key)) {
            const QString key = GetCurrentGroupKey(target);
            DataSet->Edit();
            DataSet->Fields(GroupFieldNo)->SetAsString(key);
            DataSet->Post();
            // The tree changes only after the post went through, so a refused post leaves it as it
            // was. An orphan has no parent to detach from and must be taken out of m_top, or it
            // would appear twice.
            Detach(dragged);
            m_top.erase(std::remove(m_top.begin(), m_top.end(), dragged), m_top.end());
            AddChild(target, dragged, false);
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
