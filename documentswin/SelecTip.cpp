/*
 * Shows a modal list of document types in two columns, code and name, and gives back the index of
 * the row chosen. SelectDocTypeRow is the way in: it builds the dialog, fills the grid through
 * SetRows, runs it and reads CurrentRow after acceptance. OK and a double click both end in
 * accept. The window's placement is read at the end of construction and written back by the
 * destructor.
 */
#include "documentswin/SelecTip.h"

#include "commonwin/ModalRun.h"
#include "commonwin/WindowPlacement.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kSelecTipPlacement = QStringLiteral("SelectTip");

}  // namespace

TSelecTip::TSelecTip(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SelecTip"));
    setWindowTitle(QStringLiteral("Выбор типа документа"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setMinimumSize(379, 214);
    resize(379, 214);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    DBGrid1 = new QTableWidget(0, 2, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Тип"), QStringLiteral("Наименование документа")});
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setColumnWidth(0, 35);
    DBGrid1->setColumnWidth(1, 300);
    root->addWidget(DBGrid1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bnOk = new QPushButton(QStringLiteral("ОК"), this);
    bnOk->setObjectName(QStringLiteral("bnOk"));
    bnOk->setDefault(true);
    bnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    root->addLayout(buttons);

    connect(bnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, &TSelecTip::DBGrid1DblClick);
    RestoreWindowPlacement(this, kSelecTipPlacement);
}

TSelecTip::~TSelecTip()
{
    SaveWindowPlacement(this, kSelecTipPlacement);
}

void TSelecTip::SetRows(const QStringList& rows, int current)
{
    DBGrid1->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        // The text before the first tab is the code; everything after it, further tabs included,
        // is the name. A row without a tab gets an empty name.
        auto* code = new QTableWidgetItem(rows.at(i).section(u'\t', 0, 0));
        code->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        DBGrid1->setItem(i, 0, code);
        DBGrid1->setItem(i, 1, new QTableWidgetItem(rows.at(i).section(u'\t', 1)));
    }
    // An index outside the rows, such as -1, selects nothing.
    if (current >= 0 && current < rows.size())
        DBGrid1->selectRow(current);
}

int TSelecTip::CurrentRow() const
{
    return DBGrid1->currentRow();
}

void TSelecTip::DBGrid1DblClick()
{
    accept();
}

void TSelecTip::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TSelecTip::FormResize()
{
    // The name column takes what the code column leaves: at the initial width 379 - 35 - 44 = 300,
    // the width set in the constructor.
    DBGrid1->setColumnWidth(1, width() - DBGrid1->columnWidth(0) - 44);
}

int SelectDocTypeRow(const QStringList& rows, int current)
{
    TSelecTip dialog;
    dialog.SetRows(rows, current);
    // The row is read while the dialog still exists. Accepting with no current row gives -1 too,
    // the same as cancelling.
    return ExecModal(dialog) == QDialog::Accepted ? dialog.CurrentRow() : -1;
}
