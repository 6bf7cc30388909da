#pragma once
// Pieces the master list windows of this folder share: the list tree with
// its count label, the column of command buttons, the exit and choice panels
// that swap when the window chooses, and the tree refilled from its model.
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

class QBoxLayout;
class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

QPushButton* AddListButton(QBoxLayout* layout, const QString& name, const QString& caption);

// A three-column list without a root, headers centred and clickable; the
// widths set the sections and the least width of the list.
QTreeWidget* AddListTree(QBoxLayout* layout, QWidget* parent, const QString& name, const QStringList& headers,
                         std::initializer_list<int> widths);
QLabel* AddCountLabel(QBoxLayout* layout, QWidget* parent);

// A frame of stacked buttons without margins, added under the commands.
QFrame* AddButtonPanel(QBoxLayout* layout, QWidget* parent);

struct TListTreeRows {
    int Count = 0;
    int Current = -1;
    bool MultiSelect = false;
    std::function<QStringList(int)> Texts;
    std::function<bool(int)> Selected;  // asked only in a multiple choice
    bool CentreThird = false;
};

// Refills the tree without its selection signals: lines, current line,
// selection, and scrolls to the current one.
void FillListTree(QTreeWidget* tree, const TListTreeRows& rows);

// Puts the tree's current line (−1 for none) in `current`, then, in a
// multiple choice, hands every line's selection to `select`.
void ReadListTree(QTreeWidget* tree, int& current, bool multiSelect, const std::function<void(int, bool)>& select);
