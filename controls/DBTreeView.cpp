#include "controls/DBTreeView.h"

#include <QDropEvent>

namespace {

// A drag from another widget (rows of a grid); a drop without a source
// widget is the tree's own.
bool IsForeign(const QDropEvent* event, const QObject* tree)
{
    return event->source() != nullptr && event->source() != tree;
}

}  // namespace

TDBTreeView::TDBTreeView(QWidget* parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setModel(&Tree);
    connect(&Tree, &QAbstractItemModel::modelReset, this, &TDBTreeView::ShowSelected);
}

TDBTreeView::~TDBTreeView()
{
    // The tree goes before the view's base: let go of it first.
    setModel(nullptr);
}

void TDBTreeView::ShowSelected()
{
    const TGroupNode* node = Tree.Selected();
    if (!node)
        return;
    if (node->Parent)
        expand(IndexOf(node->Parent));
    setCurrentIndex(IndexOf(node));
}

void TDBTreeView::GotoSelectedItem()
{
    Tree.GotoSelectedItem();
    setCurrentIndex(IndexOf(Tree.Selected()));
}

void TDBTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    // The tree's own choice coming back through the view selects nothing again.
    TGroupNode* node = NodeOf(current);
    if (node != Tree.Selected())
        Tree.Select(node);
}

bool TDBTreeView::DropOnto(const QModelIndex& dragged, const QModelIndex& target)
{
    if (OnDragDrop) {
        OnDragDrop(NodeOf(dragged), NodeOf(target));
        return true;
    }
    return Tree.DropNode(NodeOf(dragged), NodeOf(target));
}

void TDBTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    if (IsForeign(event, this) && OnForeignDrop) {
        event->acceptProposedAction();
        return;
    }
    QTreeView::dragEnterEvent(event);
}

void TDBTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    if (IsForeign(event, this) && OnForeignDrop) {
        event->acceptProposedAction();
        return;
    }
    QTreeView::dragMoveEvent(event);
}

void TDBTreeView::dropEvent(QDropEvent* event)
{
    // The tree moves the record and then its node; never the view's own move.
    const QModelIndex target = indexAt(event->position().toPoint());
    if (IsForeign(event, this)) {
        if (!OnForeignDrop)
            return event->ignore();
        event->acceptProposedAction();
        OnForeignDrop(NodeOf(target));
        return;
    }
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    DropOnto(currentIndex(), target);
}
