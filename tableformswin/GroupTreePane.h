#pragma once
// The group tree beside a table form's grid: the tree selector, the tree,
// the selection-mode line and the tree's local menu. Choosing a node limits
// the data set to the group's records (strict or through, by filter or by
// key restriction, as the tree says). The tree window and the tree lookup
// both hold one.
#include "tableforms/TreeSelection.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class TDBTreeView;
class TGroupNode;
class TTfInfo;
class TXTable;

class TGroupTreePane : public QWidget {
    Q_OBJECT
public:
    explicit TGroupTreePane(QWidget* parent = nullptr);
    ~TGroupTreePane() override;

    // Binds the pane to the form's data set and its current tree (the
    // group data set of a mode-2 tree is the opener's), builds the tree and
    // selects the start node. `restrictionValue`: a key value one beyond the
    // key fields names the start group.
    void Setup(TXTable* dataSet, TTfInfo* info, TXTable* groups, const QString& keptFilter,
               const QString& restrictionValue);
    TDBTreeView* Tree() const { return m_tree; }
    QComboBox* Chooser() const { return m_trees; }
    QMenu* Menu() const { return m_menu; }
    TXTable* TreeDataSet() const;
    const TTreeGroupFields& GroupFields() const { return m_fields; }
    QString GroupField() const { return m_groupField; }
    TTfInfo* Info() const { return m_info; }
    QString StatusText() const;
    bool StatusShown() const;

    bool StrictSelection = true;
    // The tree of a reference book: its menu in the reference book's order.
    bool LookupMenu = false;
    // The form's table cannot be written.
    bool ReadOnly = false;
    // The groups of the current tree cannot be changed: the table's in mode
    // 1, the group table's by the user's rights in mode 2.
    bool TreeReadOnly() const { return m_treeReadOnly; }
    // Said before a command of the menu changes data; true stops it.
    std::function<bool()> Locked;
    // After the selection moved the data set.
    std::function<void()> OnSelected;
    // After another tree became current.
    std::function<void()> OnTreeSwitched;
    // After the menu was made anew (each set-up): the window's own items.
    std::function<void(QMenu*)> OnMenuBuilt;
    // Renames the group's record; when set, the menu offers "Изменить" for
    // trees whose groups may be edited. False keeps the old caption.
    std::function<bool(TGroupNode* node, const QString& text)> OnRenamed;
    // Starts editing the selected group's caption in place.
    void EditGroupClick();

    // The node's records in the data set; `user` false: a call from code,
    // which takes the tree's selection away.
    void NodeChanged(bool user);
    void ToggleSelectionMode();
    void RefreshTree();
    void DefNodeItemClick();
    // Another tree of the selector; false (the old one kept) when refused.
    bool SwitchTree(int index);
    // The tree's filters leave the data set.
    void Release();
    // Selects the node in the view (and so in the data set).
    void SelectNode(const TGroupNode* node);

private:
    void BuildMenu();
    // Pending changes of the data set posted (or cancelled); false while it
    // still edits, and the node may not change.
    bool LeaveEditing();
    bool GroupsEditable() const;

    TDBTreeView* m_tree = nullptr;
    QComboBox* m_trees = nullptr;
    QLabel* m_status = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_editItem = nullptr;
    TXTable* m_dataSet = nullptr;
    TTfInfo* m_info = nullptr;
    TXTable* m_groups = nullptr;
    std::unique_ptr<TXTable> m_ownGroups;
    TTreeGroupFields m_fields;
    TTreeFilterState m_filterState;
    QString m_groupField;
    QString m_keptFilter;
    bool m_quiet = false;
    bool m_treeReadOnly = false;
};
