#pragma once
// The dialog "Выбор типа документа": the document types of one register,
// code and name, one chosen by OK or a double click.
#include <QDialog>
#include <QStringList>

class QPushButton;
class QTableWidget;

class TSelecTip : public QDialog {
    Q_OBJECT
public:
    explicit TSelecTip(QWidget* owner = nullptr);
    ~TSelecTip() override;

    // Rows of "code<TAB>name"; the current one selected.
    void SetRows(const QStringList& rows, int current);
    int CurrentRow() const;

    QTableWidget* DBGrid1;
    QPushButton* bnOk;
    QPushButton* bnCancel;

public slots:
    void DBGrid1DblClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormResize();
};

// The dialog shown modally over the rows; the row chosen, -1 when cancelled.
int SelectDocTypeRow(const QStringList& rows, int current);
