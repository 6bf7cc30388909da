#include "controls/DBTreeView.h"

#include <QDropEvent>
#include <QHeaderView>

#include <functional>

TDBTreeView::TDBTreeView(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    connect(this, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_filling)
            ApplySelection();
    });
}

void TDBTreeView::Fill()
{
    m_filling = true;
    clear();
    m_items.clear();
    m_nodes.clear();
    std::function<void(TGroupNode*, QTreeWidgetItem*)> add = [&](TGroupNode* node, QTreeWidgetItem* parent) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setText(0, node->Text);
        m_items[node] = item;
        m_nodes[item] = node;
        for (TGroupNode* child : node->Children)
            add(child, item);
    };
    for (TGroupNode* node : Tree.TopNodes())
        add(node, nullptr);
    if (QTreeWidgetItem* item = ItemOf(Tree.Selected())) {
        if (item->parent())
            item->parent()->setExpanded(true);
        setCurrentItem(item);
    }
    m_filling = false;
}

void TDBTreeView::BuildTree()
{
    Tree.BuildTree();
    Fill();
}

void TDBTreeView::BuildTreeFromDataSet()
{
    Tree.BuildTreeFromDataSet();
    Fill();
}

void TDBTreeView::GotoSelectedItem()
{
    Tree.GotoSelectedItem();
    m_filling = true;
    setCurrentItem(ItemOf(Tree.Selected()));
    m_filling = false;
}

void TDBTreeView::ApplySelection()
{
    TGroupNode* node = NodeOf(currentItem());
    if (node && m_items.count(Tree.TopNodes()[1]))
        Tree.TopNodes()[1]->Text = m_items[Tree.TopNodes()[1]]->text(0);
    Tree.Select(node);
    if (Tree.AutoFilter) {
        const bool fixed = node && (node->Text == Tree.Caption1 || node->Text == Tree.Caption2);
        setEditTriggers(fixed ? QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked
                              : QAbstractItemView::NoEditTriggers);
    }
}

QTreeWidgetItem* TDBTreeView::ItemOf(const TGroupNode* node) const
{
    auto it = m_items.find(node);
    return it == m_items.end() ? nullptr : it->second;
}

TGroupNode* TDBTreeView::NodeOf(QTreeWidgetItem* item) const
{
    auto it = m_nodes.find(item);
    return it == m_nodes.end() ? nullptr : it->second;
}

bool TDBTreeView::DropOnto(QTreeWidgetItem* dragged, QTreeWidgetItem* target)
{
    const bool moved = Tree.DropNode(NodeOf(dragged), NodeOf(target));
    if (moved)
        Fill();
    return moved;
}

void TDBTreeView::dropEvent(QDropEvent* event)
{
    // The model moves the record; the items follow it, never the view's own move.
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    DropOnto(currentItem(), target);
}
