#pragma once
// The group hierarchy of a data set as a tree: each record has a key, the
// key of its group and a text. Two top nodes stand for all records and for
// the top group; every record hangs under its group's node. Selecting a
// node filters the data set to that group; dragging a node moves its record
// into another group. The tree is its own item model (one column, the node's
// text): a view reads the nodes in place and hears every change.
#include <QAbstractItemModel>
#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class TDataSet;

class TGroupNode;

struct TCodes {
    QString Key;
    QString Group;
    QString Text3;
    TGroupNode* Node = nullptr;
};

class TGroupNode {
public:
    QString Text;
    TCodes* Record = nullptr;  // null for the first top node
    TGroupNode* Parent = nullptr;
    std::vector<TGroupNode*> Children;
    int Row = 0;  // the place among the parent's children, or among the top nodes
};

enum TSelectionMode { smStrict, smTotal };

class TGroupTree : public QAbstractItemModel {
    Q_OBJECT
public:
    enum TRole {
        KeyRole = Qt::UserRole + 1,  // the record's key; none for the first top node
    };

    explicit TGroupTree(QObject* parent = nullptr) : QAbstractItemModel(parent) {}

    TDataSet* DataSet = nullptr;  // not owned
    QString Caption1;
    QString Caption2;
    uint8_t KeyFieldNo = 0;
    uint8_t GroupFieldNo = 1;
    uint8_t TextFieldNo = 2;
    uint16_t SelectedItem = 1;
    QString TopGroupText;
    QString Separator;
    bool AutoFilter = true;
    TSelectionMode SelectionMode = smTotal;
    QString SQL;
    // When set, a group node takes a new caption in place: the record is
    // renamed first, and a false answer keeps the old caption.
    std::function<bool(TGroupNode* node, const QString& text)> OnEdited;

    // From a private query over the data set's table (or the own SQL), with
    // the fix-up of orphans and of children read before their group. The rows
    // are read before the tree changes: a failed read leaves it as it was.
    void BuildTree();
    // From the data set's own records, without fix-up.
    void BuildTreeFromDataSet();

    // Top-level nodes in order; the first two are the fixed ones.
    const std::vector<TGroupNode*>& TopNodes() const { return m_top; }
    const std::deque<TCodes>& Records() const { return m_records; }
    TGroupNode* FindNode(const QString& key) const;
    TCodes* NodeRecord(const TGroupNode* node) const { return node ? node->Record : nullptr; }
    QModelIndex IndexOf(const TGroupNode* node) const;
    TGroupNode* NodeOf(const QModelIndex& index) const;
    // Nodes in display order (parents before children), as the window's indexes run.
    std::vector<TGroupNode*> NodesInOrder() const;
    TGroupNode* Selected() const { return m_selected; }
    // Filters the data set by the node's group (the first top node: no
    // filter); errors are swallowed, leaving the data set as it was.
    void Select(TGroupNode* node);
    void GotoSelectedItem();
    QString GetSelectedKey() const;
    QString GetSelectedGroup() const;
    // The drop target's key, else the top group's.
    QString GetCurrentGroupKey(const TGroupNode* dropTarget) const;
    QString GetGroupPath() const;
    QString GetRecordNumber(const TGroupNode* node) const;
    void FillPathField(const QString& fieldName);
    QString JoinPath(const QString& a, const QString& b) const;

    static bool IsAncestor(const TGroupNode* ancestor, const TGroupNode* node);
    // The drop of a node: nothing onto itself, refused with "Так нельзя !"
    // into its own subtree; else its record gets the target's key as group.
    // Whether the record moved.
    bool DropNode(TGroupNode* dragged, TGroupNode* target);
    // A posted record's node brought up to date without a rebuild: a record
    // without a node gets one under the parent when the parent is its group's
    // node; a node under its group's node only takes the new caption. False
    // when neither fits (a moved or renamed record): the caller rebuilds.
    bool UpdateRecordNode(const QString& key, const QString& group, const QString& text, TGroupNode* parent);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The two fixed nodes of a filtering tree take a new caption in place,
    // the groups when OnEdited is set.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

private:
    struct TRow {
        QString Key, Group, Text, Text3;
    };
    void Reset();
    void Rebuild(const std::vector<TRow>& rows, bool fixUp, const std::optional<QString>& selectedKey);
    void LoadRows(const std::vector<TRow>& rows);
    void FixUp();
    TGroupNode* NewNode(const QString& text, TCodes* record);
    void Detach(TGroupNode* node);
    static void AddChild(TGroupNode* parent, TGroupNode* node);
    static void Renumber(const std::vector<TGroupNode*>& nodes, size_t from = 0);
    bool IsFixed(const TGroupNode* node) const;
    void AddRecord(const TCodes& record);
    std::vector<TRow> DataSetRows() const;

    std::deque<std::unique_ptr<TGroupNode>> m_nodes;
    std::deque<TCodes> m_records;
    std::vector<TGroupNode*> m_top;
    // The first record of each key: a look-up per loaded row must not walk them all.
    std::unordered_map<QString, TCodes*> m_byKey;
    TGroupNode* m_selected = nullptr;
};
