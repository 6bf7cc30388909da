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
    QPushButton* BitBtn3;  // "Выбрать группу"
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* SaveBtn;
    QPushButton* HelpBtn;  // the editor has no help topic of its own

    void OnShowSetup();
    // The directory group chosen in the chooser.
    void BitBtn3Click();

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
    QPushButton* HelpBtn;   // beside "Выход"
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn2;  // beside "OK"

    void ShowForm();
    void Refresh();
};

// "Роли": one role picked for a user. A click on a column title sorts by
// it, keeping the current role; OK without a current line cancels.
class TSelRoleForm : public QDialog {
    Q_OBJECT
public:
    TSelRoleForm(TRoleListModel& model, QWidget* owner = nullptr);

    TRoleListModel& Model;
    QLabel* StatusLabel;
    QTreeWidget* ListBox;  // "Имя роли", "Описание"
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    // Null until OK.
    TRoleItemPtr Chosen;

    void ShowForm();

private:
    void Refresh();
    void Choose();
};

void RegisterRoleWindows();
void ReleaseRoleWindows();
