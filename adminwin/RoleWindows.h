#pragma once
// "Менеджер ролей", "Описание роли" and "Роли": thin windows over the role
// models.
#include "admin/RoleEdit.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class TRoleEditForm : public QDialog {
    Q_OBJECT
public:
    TRoleEditForm(TRoleEditModel& model, QWidget* owner = nullptr);

    TRoleEditModel& Model;
    QLineEdit* RoleNameEdit;
    QLineEdit* RoleDescEdit;
    QCheckBox* RoleEnabledCheckBox;
    QLineEdit* edADGroup;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* SaveBtn;

    void OnShowSetup();

protected:
    void reject() override;

private:
    void Changed();
};

// The list of roles over a model; the list and the chooser share it.
class TRoleListForm : public QDialog {
    Q_OBJECT
public:
    TRoleListForm(TRoleListModel& model, QWidget* owner = nullptr);

    TRoleListModel& Model;
    QLabel* NumItemsLabel;
    QTreeWidget* RoleList;  // "Обозначение", "Наименование роли"
    QPushButton* NewBtn;
    QPushButton* DelBtn;
    QPushButton* ChngBtn;
    QPushButton* NewFromBtn;
    QPushButton* ImportBtn;
    QPushButton* ExitBtn;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

    void ShowForm();
    void Refresh();
};

void RegisterRoleWindows();
void ReleaseRoleWindows();
