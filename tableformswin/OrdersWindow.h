#pragma once
// The sort-order list "Список сортировок": the usable orders of a data set
// by caption, the current one chosen; "Детали" shows the fields of the
// selected order.
#include <QDialog>

class QAction;
class QListWidget;
class QMenu;
class QPushButton;
class TOrders;

class TfrmOrders : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOrders(QWidget* owner = nullptr);

    // Lists the orders and selects the current one (the first when the
    // current one is not listed).
    void SetOrders(TOrders* orders);

    QWidget* panFixed;
    QWidget* Panel2;
    QListWidget* lstOrders;
    QWidget* Panel3;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QWidget* panPullDown;
    QListWidget* lstFields;
    QMenu* PopupMenu1;
    QAction* N1;
    QAction* N2;
    QAction* N3;
    QAction* fBottomExpanded;

public slots:
    void OkBtnClick();
    void CancelBtnClick();
    void fBottomExpandedClick();
    void lstOrdersClick();

private:
    void FillDetails();
    void FitHeight();
    TOrders* m_orders = nullptr;
};
