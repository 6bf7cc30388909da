#pragma once
// "Управление сортировками": keeps the grid's temporary order as a named
// user sort, renames user sorts, marks the default one and deletes them.
// What it decides is dataset/ManageSorts.h's.
#include "dataset/ManageSorts.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TOrders;

class TfrmManageSorts : public QDialog {
    Q_OBJECT
public:
    explicit TfrmManageSorts(TOrders& orders, QWidget* owner = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QListWidget* lstTempFields;
    QLineEdit* edNewName;
    QCheckBox* cbDefault;
    QPushButton* btnAdd;
    QListWidget* lstOrders;
    QPushButton* btnDelete;
    QPushButton* btnClose;

    void btnAddClick();
    void btnDeleteClick();
    void lstOrdersClick();

private:
    TManageSorts m_model;
    void ShowState();
    void FitTexts();
};

void RegisterManageSortsWindow();
void ReleaseManageSortsWindow();
