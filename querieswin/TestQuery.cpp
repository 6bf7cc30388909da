#include "querieswin/TestQuery.h"

#include "querieswin/DataSetModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

TfrmTestQuery::TfrmTestQuery(QWidget* owner, TDataSet* dataSet) : QDialog(owner), m_dataSet(dataSet)
{
    setObjectName(QStringLiteral("frmTestQuery"));
    setWindowTitle(QStringLiteral("Тест запроса"));
    resize(640, 400);
    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    m_model = new TDataSetModel(dataSet, this);
    Grid->setModel(m_model);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->verticalHeader()->setDefaultSectionSize(19);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Grid);
}

void TfrmTestQuery::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
