#pragma once
// Selecting the records of a group tree's node in a table form's data set:
// the group fields of the current tree, the condition of a node (strict or
// through its subgroups), the key-restriction slot, the tree's own query,
// the start node and the tree the operator last used. Shared by the tree
// table-form window and the tree lookup window.
//
// Codes come from table rows: they go into conditions as SQL literals only
// (numeric codes only as digits), and "no group" is a real null test.
#include <QString>
#include <QStringList>

#include <vector>

class TGroupNode;
class TGroupTree;
class TServFilter;
class TTfInfoBase;
class TTfTreeFilter;
class TTreeInfoItem;
class TTblInfo;
class TTblField;
class TXTable;

// The fields of the form's table that hold a record's group code: mode 1
// the tree's group field, mode 2 the entries of its group code fields
// ("FIELD" or "FIELD=KIND", separated by ";").
struct TTreeGroupFields {
    QStringList Names;                   // names in the table, checked identifiers
    std::vector<const TTblField*> Fields; // their descriptions (null: not described)
    QStringList Kinds;                   // parallel to Names; empty means any kind
    bool NumericKey = false;             // the (last) group field is numeric
    int ServerType = 4;                  // the table description's

    int Count() const { return int(Names.size()); }
    bool IsCharacter(int i) const;
    int Size(int i) const;
    // Whether field i serves a group of the kind.
    bool Serves(int i, const QString& kind) const;
};

// Raises "Недопустимое имя поля: '...'" for anything but an identifier.
QString CheckedFieldName(const QString& name);

// Mode 1: the group field of the tree; mode 2: the group code fields. An
// entry names a description field alias, else a data-set field; one that
// names neither is left out.
TTreeGroupFields TreeGroupFields(const TTreeInfoItem& tree, const TTblInfo& table, const TXTable* dataSet);

// The node's place among the nodes shown: 0 all records, 1 the top group
// node, 2 any group.
int NodePlace(const TGroupTree& tree, const TGroupNode* node);

// What a node selects by a filter.
struct TTreeNodeSelection {
    int Place = 0;      // NodePlace
    QString Code;       // the group's code, the top group code without one
    QString Kind;       // the group's kind, empty for none
    // Through selection: the codes and kinds of every descendant, depth first.
    std::vector<std::pair<QString, QString>> Subgroups;
};
TTreeNodeSelection NodeSelection(const TGroupTree& tree, const TGroupNode* node, bool through,
                                 const QString& topGroupCode);

// The condition of the node over the group fields (empty for node 0).
// Numeric keys: digits only, anything else "<0", matching no record; text
// keys: SQL literals. Node 1 also takes the records without a group. The
// fields' names are quoted, after the alias and "." when one is given.
QString TreeFilterCondition(const TTreeGroupFields& fields, const TTreeNodeSelection& node,
                            const QString& alias = QString());

// The program filter takes the node: its place, codes and kinds.
void FeedTreeFilter(TTfTreeFilter& filter, const TTreeNodeSelection& node);

// The slot of the key restriction that the tree's group field uses: the
// one naming the field, else the one after the last used (at most the last).
int TreeRestrictionSlot(const TXTable& dataSet, const QString& groupField);

// The node of `to` at the place of `node` in `from`: the two top nodes by
// place, a group by its code (node 0 when `to` has no such group).
TGroupNode* CorrespondingNode(const TGroupTree& from, const TGroupNode* node, const TGroupTree& to);

// The first slot of the key restriction on the group field goes: the slots
// before it stay in force, none at all removes the restriction. False when
// no slot names the field.
bool DropTreeRestrictionSlot(TXTable& dataSet, const QString& groupField);

// Selection by key restriction. A node other than node 0 (`user`: chosen by
// the user) puts the group code into the slot; node 0 or a call from code
// empties it (from code also the key fields from the slot on) and, when no
// slot is left, removes the restriction, takes the first default prefix
// search order not led by the group field and goes to the first record.
void ApplyTreeRestriction(TXTable& dataSet, const QString& groupField,
                          const TTreeNodeSelection* node, bool user);

// Selection by filter through the tree's own server filter of the data set
// (made on first use, kept by the caller) or its program filter (made on
// first use, registered as "TfTreeFilter"). `node` null (or node 0) takes
// the tree's selection away. Raises what the data set raises.
struct TTreeFilterState {
    TServFilter* ServerFilter = nullptr;
    TTfTreeFilter* ProgramFilter = nullptr;  // owned by the data set's code filters
    QStringList Values;                      // the program filter's kinds, kept for it
    // The data set's own client filtering before the tree's.
    bool HadClientFilter = false;
};
void ApplyTreeFilter(TXTable& dataSet, const TTreeInfoItem& tree, const TTreeGroupFields& fields,
                     TTreeFilterState& state, const TTreeNodeSelection* node);
// The tree's filters leave the data set (the window closes).
void RemoveTreeFilter(TXTable& dataSet, TTreeFilterState& state);

// "Режим: строгий отбор" or "Режим: сквозной отбор".
QString SelectionModeText(bool strict);

// The tree's own query: code, group and name (and kind) of the tree's data
// set (the form's table in mode 1, the group table in mode 2), under the
// kept filter (mode 1), the group flag, the branch and the tree's extra
// condition, which may carry its own "FROM ... WHERE ...". Ordered by code
// for a negative start group, else by name. The branch code is a literal.
struct TTreeSqlInput {
    QString KeptFilter;  // mode 1: the window's filter, null comparisons made real
    QString BranchCode;  // empty or "*": no branch condition
    bool BranchAccess = false;
};
QString BuildTreeSql(const TXTable& treeDataSet, const TTreeInfoItem& tree, const TTreeSqlInput& input);

// The node the tree opens on: the default element's node when it exists,
// else by the start group: 0 node 0, 1 the top group node, n the (n-1)-th
// subgroup of the top group node (its last when fewer). A restriction that
// carries one value more than key fields opens on that value's node.
TGroupNode* StartNode(const TGroupTree& tree, const TTreeInfoItem& setting, const QString& restrictionValue);

// The operator's last tree of the form, in the configuration parameter
// "Tree" + the last 11 characters of the alias.
QString TreeChoiceDesignation(const QString& formAlias);
// Makes the remembered tree current when it is on and has a mode.
void LoadTreeChoice(TTfInfoBase& info);
// Stores the current tree's name; nothing without one.
void SaveTreeChoice(const TTfInfoBase& info);
// Without a current tree: the default tree of the normal mode, and when
// none is marked so, the operator's last one.
void ChooseNormalTree(TTfInfoBase& info);
