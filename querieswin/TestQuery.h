#pragma once
// "Тест запроса": the rows of a test run, read only; Esc closes it. The
// data set stays its caller's.
#include <QDialog>

class QTableView;
class TDataSet;
class TDataSetModel;

class TfrmTestQuery : public QDialog {
    Q_OBJECT
public:
    TfrmTestQuery(QWidget* owner, TDataSet* dataSet);

    QTableView* Grid;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TDataSet* m_dataSet;
    TDataSetModel* m_model;
};
