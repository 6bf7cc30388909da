/*
 * Finds the group tree on the window of a table's form and describes its selected node to callers
 * that have only the table. The service object looks up the tree, then climbs from the selected
 * node to its top parent, noting for each step the place among all nodes and the record key. It
 * keeps nothing between calls, so an answer holds for the window as it is at that moment.
 */
#include "tableformswin/GroupTreeLink.h"

#include "common/Service.h"
#include "controls/DBTreeView.h"
#include "tableforms/TfCom.h"
#include "tables/GroupTreeLink.h"
#include "tables/XTable.h"

#include <QStackedWidget>
#include <QTabWidget>

#include <functional>

namespace {

// The tab widget whose page the widget is, with the page's index.
QTabWidget* TabOfPage(QWidget* page, int& index)
{
    // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
    // grandparent, not its parent.
    auto* stack = page ? qobject_cast<QStackedWidget*>(page->parentWidget()) : nullptr;
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    index = tabs ? tabs->indexOf(page) : -1;
    return index >= 0 ? tabs : nullptr;
}

// The node's place among all nodes of the tree in the order they are shown
// expanded; -1 when it is not in the tree.
int AbsoluteIndexOf(const TGroupTree& tree, const TGroupNode* node)
{
    int count = 0;
    int found = -1;
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        // A node is counted before its children: with top nodes A and B and two children under A,
        // A is 0, the children 1 and 2, B 3. Testing found here also stops the outer levels once
        // an inner one has hit.
        for (int row = 0; found < 0 && row < tree.rowCount(parent); ++row) {
            const QModelIndex index = tree.index(row, 0, parent);
            if (tree.NodeOf(index) == node) {
                found = count;
                return;
            }
            ++count;
            walk(index);
        }
    };
    walk(QModelIndex());
    return found;
}

class TTableGroupTree : public ITableGroupTree {
public:
    bool FindSelection(const TXTable& table, TTreeSelection& selection) const override
    {
        const TDBTreeView* tree = FindGroupTree(table);
        const TGroupNode* node = tree ? tree->Tree.Selected() : nullptr;
        if (!node)
            return false;
        selection.Text = node->Text;
        selection.ThroughSubGroups = tree->Tree.SelectionMode == smTotal;
        // The path runs upwards, the selected node first and its top node last. A node without a
        // record gives an empty key.
        for (const TGroupNode* at = node; at; at = at->Parent)
            selection.Path.push_back({AbsoluteIndexOf(tree->Tree, at), at->Record ? at->Record->Key : QString()});
        return true;
    }
};
TTableGroupTree g_groupTree;

}  // namespace

TDBTreeView* FindGroupTree(const TXTable& table)
{
    auto* window = table.OwnerForm ? qobject_cast<QWidget*>(table.OwnerForm->Window.data()) : nullptr;
    if (!window)
        return nullptr;
    for (TDBTreeView* tree : window->findChildren<TDBTreeView*>()) {
        QWidget* parent = tree->parentWidget();
        int index = -1;
        if (QTabWidget* tabs = TabOfPage(parent, index)) {
            // A visible tab is one that is not hidden; it need not be the current one, so a tree
            // on a page behind another still counts.
            if (tabs->isTabVisible(index) || tree->isVisible())
                return tree;
        } else if (parent && parent->isVisible()) {
            return tree;
        }
    }
    return nullptr;
}

void RegisterGroupTreeLink()
{
    TService<ITableGroupTree>::Register(&g_groupTree);
}

void ReleaseGroupTreeLink()
{
    TService<ITableGroupTree>::Unregister(&g_groupTree);
}
