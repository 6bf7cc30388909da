#pragma once
// The view of a workbench tree: a small item model over TUpgradeTree and a
// tree view that carries the user's expanding, collapsing and selecting
// back to the tree (whose events then run the workbench's handlers).
#include "workbench/UpgradeTree.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QTreeView>

// The side of the state pictures of nsNew and nsDiff.
constexpr int StatePictureSize = 16;

// The selection of the tree the keyboard is not in is drawn in this colour.
QColor UnfocusedSelectionColour(const QPalette& palette);

class TUpgradeTreeModel : public QAbstractItemModel, public TUpgradeTreeObserver {
    Q_OBJECT
public:
    explicit TUpgradeTreeModel(TUpgradeTree& tree, QObject* parent = nullptr);
    ~TUpgradeTreeModel() override;

    TUpgradeTree& Tree() const { return m_tree; }
    QModelIndex IndexOf(const TUpgradeNode* node) const;
    TUpgradeNode* NodeOf(const QModelIndex& index) const;
    // Pictures of nsNew and nsDiff, shared with the window's legend.
    static QIcon StateIcon(NodeState state);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

    void BeginInsert(TUpgradeNode* parent, int first, int last) override;
    void EndInsert() override;
    void BeginRemove(TUpgradeNode* parent, int first, int last) override;
    void EndRemove() override;
    void BeginReset() override;
    void EndReset() override;
    void NodeChanged(TUpgradeNode* node) override;
    void ExpandedChanged(TUpgradeNode* node) override;
    void SelectionChanged(TUpgradeNode* node) override;

signals:
    void ExpandNode(const QModelIndex& index, bool expanded);
    void SelectNode(const QModelIndex& index);
    void ResetDone();

private:
    TUpgradeTree& m_tree;
    bool m_resetting = false;
};

class TUpgradeTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TUpgradeTreeView(TUpgradeTree& tree, QWidget* parent = nullptr);
    TUpgradeTreeModel* Model() const { return m_model; }
    TUpgradeTree& Tree() const { return m_model->Tree(); }
    // Expands and selects in the view what the tree holds (after a reset).
    void SyncFromTree();

    // Key presses the workbench takes before the view; true means consumed.
    std::function<bool(int key, Qt::KeyboardModifiers modifiers)> OnKey;

signals:
    void Entered();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void ShowKeyboard(bool has);
    TUpgradeTreeModel* m_model;
    bool m_syncing = false;
    QPalette m_keyboardPalette;
};
