#pragma once
// The group tree window: a view over TGroupTree, which is its model. The
// current node selects (and filters) through the tree; a drop moves the
// dragged node's record and the tree tells the view.
#include "tableforms/GroupTree.h"

#include <QTreeView>

#include <functional>

class TDBTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TDBTreeView(QWidget* parent = nullptr);
    ~TDBTreeView() override;

    TGroupTree Tree;

    void BuildTree() { Tree.BuildTree(); }
    void BuildTreeFromDataSet() { Tree.BuildTreeFromDataSet(); }
    void GotoSelectedItem();
    QModelIndex IndexOf(const TGroupNode* node) const { return Tree.IndexOf(node); }
    TGroupNode* NodeOf(const QModelIndex& index) const { return Tree.NodeOf(index); }
    // The drop as the mouse ends it; whether the record moved.
    bool DropOnto(const QModelIndex& dragged, const QModelIndex& target);
    // When set, the owner moves a dropped node itself.
    std::function<void(TGroupNode* dragged, TGroupNode* target)> OnDragDrop;
    // When set, the tree takes drops from other widgets (rows of a grid): the
    // node under the mouse, null outside the nodes.
    std::function<void(TGroupNode* target)> OnForeignDrop;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // After a rebuild: the tree's selected node becomes current, its group open.
    void ShowSelected();
};
