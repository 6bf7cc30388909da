#pragma once
// The group tree window over TGroupTree: shows its nodes, filters the data
// set by the chosen node and moves records by dragging nodes.
#include "controls/GroupTree.h"

#include <QTreeWidget>

#include <map>

class TDBTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TDBTreeView(QWidget* parent = nullptr);

    TGroupTree Tree;

    void BuildTree();
    void BuildTreeFromDataSet();
    void GotoSelectedItem();
    void ApplySelection();
    QTreeWidgetItem* ItemOf(const TGroupNode* node) const;
    TGroupNode* NodeOf(QTreeWidgetItem* item) const;
    // The drop as the mouse ends it; whether the record moved.
    bool DropOnto(QTreeWidgetItem* dragged, QTreeWidgetItem* target);

protected:
    void dropEvent(QDropEvent* event) override;

private:
    void Fill();
    std::map<const TGroupNode*, QTreeWidgetItem*> m_items;
    std::map<QTreeWidgetItem*, TGroupNode*> m_nodes;
    bool m_filling = false;
};
