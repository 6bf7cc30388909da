#pragma once
// "Тест запроса": the rows of a test run, read only; Esc closes it. The
// data set stays its caller's.
#include "controls/DBGrid.h"

#include <QDialog>

class TDataSet;

class TfrmTestQuery : public QDialog {
    Q_OBJECT
public:
    TfrmTestQuery(QWidget* owner, TDataSet* dataSet);

    TPreXDBGrid* Grid;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TDataSet* m_dataSet;
};
