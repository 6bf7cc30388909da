/*
 * Shows a data set in a read-only grid that selects whole rows and fills the dialog.
 */
#include "querieswin/TestQuery.h"

#include "controls/DBGrid.h"

#include <QKeyEvent>
#include <QVBoxLayout>

TfrmTestQuery::TfrmTestQuery(QWidget* owner, TDataSet* dataSet) : QDialog(owner), m_dataSet(dataSet)
{
    setObjectName(QStringLiteral("frmTestQuery"));
    setWindowTitle(QStringLiteral("Тест запроса"));
    resize(640, 400);
    Grid = new TPreXDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->ReadOnly = true;
    Grid->SetOptions((Grid->Options() & ~dgEditing) | dgRowSelect);
    Grid->SetDataSet(dataSet);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Grid);
}

void TfrmTestQuery::keyPressEvent(QKeyEvent* event)
{
    // Taken before QDialog sees the key: its own Escape handling calls reject(), while this goes
    // through close(). Other keys pass on unchanged.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
