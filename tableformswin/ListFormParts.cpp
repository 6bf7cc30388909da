/*
 * Builds and refills the plain widgets of the list windows: buttons, a flat column list, a count
 * label and a button frame, which are added to the caller's layout as they are made. The rows
 * travel through callbacks asked by index, so the widgets know nothing of the model behind them.
 * FillListTree pulls texts and selection in, and ReadListTree hands the current line and the
 * selection back. Both count top-level lines from 0, so the order of the lines must not change
 * between the two calls.
 */
#include "tableformswin/ListFormParts.h"

#include <QBoxLayout>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

QPushButton* AddListButton(QBoxLayout* layout, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    // In a dialog a push button is auto-default and would answer Enter; this leaves the key to the
    // window.
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
}

QTreeWidget* AddListTree(QBoxLayout* layout, QWidget* parent, const QString& name, const QStringList& headers,
                         std::initializer_list<int> widths)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(name);
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setColumnCount(int(headers.size()));
    tree->setHeaderLabels(headers);
    tree->header()->setDefaultAlignment(Qt::AlignCenter);
    int section = 0;
    // 24 pixels are added to the columns: widths of 100, 60 and 40 give a least width of 224.
    int least = 24;
    for (int width : widths) {
        tree->header()->resizeSection(section++, width);
        least += width;
    }
    tree->header()->setSectionsClickable(true);
    tree->header()->setSectionsMovable(false);
    tree->setMinimumWidth(least);
    layout->addWidget(tree, 1);
    return tree;
}

QLabel* AddCountLabel(QBoxLayout* layout, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("NumItemsLabel"));
    layout->addWidget(label);
    return label;
}

QFrame* AddButtonPanel(QBoxLayout* layout, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    return panel;
}

void FillListTree(QTreeWidget* tree, const TListTreeRows& rows)
{
    // Held to the end of the function, because clearing, the new current line and the selection
    // would otherwise signal an owner that might read a half-filled tree back.
    const QSignalBlocker block(tree);
    tree->clear();
    for (int i = 0; i < rows.Count; ++i) {
        auto* line = new QTreeWidgetItem(rows.Texts(i));
        if (rows.CentreThird)
            line->setTextAlignment(2, Qt::AlignCenter);
        tree->addTopLevelItem(line);
    }
    // An index of −1 or past the end gives null here, and then no line becomes current. NoUpdate
    // moves only the current line; the loop below sets the selection.
    if (QTreeWidgetItem* current = tree->topLevelItem(rows.Current))
        tree->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (int i = 0; i < rows.Count; ++i)
        tree->topLevelItem(i)->setSelected(rows.MultiSelect ? rows.Selected(i) : i == rows.Current);
    if (QTreeWidgetItem* current = tree->currentItem())
        tree->scrollToItem(current);
}

void ReadListTree(QTreeWidget* tree, int& current, bool multiSelect, const std::function<void(int, bool)>& select)
{
    QTreeWidgetItem* line = tree->currentItem();
    current = line ? tree->indexOfTopLevelItem(line) : -1;
    if (multiSelect)
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            select(i, tree->topLevelItem(i)->isSelected());
}
