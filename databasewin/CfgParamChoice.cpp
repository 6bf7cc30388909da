/*
 * Shows tab-separated lines as a two-column list and gives back the first column of the current
 * one. The constructor fills the list and marks the preselected line; OK or a double click
 * accepts, and the caller then asks for ChosenDesignation.
 */
#include "databasewin/CfgParamChoice.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmCfgParamChoice::TfrmCfgParamChoice(const QStringList& lines, int selected, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCfgParamChoice"));
    setWindowTitle(QStringLiteral("Зарегистрированные параметры конфигурации"));
    List = new QTreeWidget(this);
    List->setRootIsDecorated(false);
    List->setColumnCount(2);
    List->setHeaderLabels({QStringLiteral("Обозначение"), QStringLiteral("Наименование")});
    List->headerItem()->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    // The line is split at its first tab only: "A<TAB>B<TAB>C" gives "A" and "B<TAB>C", and a line
    // without a tab leaves the second column empty. The list owns the items.
    for (const QString& line : lines)
        new QTreeWidgetItem(List, {line.section(u'\t', 0, 0), line.section(u'\t', 1)});
    // Twice the width and height of the plain chooser, and of both sections.
    List->setColumnWidth(0, 2 * 100);
    List->setColumnWidth(1, 2 * 200);
    // An index out of range, such as -1, preselects nothing.
    if (selected >= 0 && selected < List->topLevelItemCount())
        List->setCurrentItem(List->topLevelItem(selected));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(List, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(List);
    layout->addWidget(buttons);
    resize(2 * 320, 2 * 240);
}

// Reads the current line even after a cancel, so the caller has to look at the dialog's result
// first.
QString TfrmCfgParamChoice::ChosenDesignation() const
{
    const QTreeWidgetItem* item = List->currentItem();
    return item ? item->text(0) : QString();
}
