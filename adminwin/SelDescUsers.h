/*
 * The creator calls FormShow() before showing the dialog and reads the choice from Model
 * afterwards; the widgets are public as well.
 */
#pragma once
// "Измененеие конфигурационных параметров для других операторов": a thin
// window over TSelDescUsersModel.
#include "admin/SpreadChoice.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

class TSelDescUsers : public QDialog {
    Q_OBJECT
public:
    TSelDescUsers(const std::vector<TDescript*>& changed, QWidget* owner = nullptr);

    TSelDescUsersModel Model;
    QLabel* SelDesc;
    QTreeWidget* rclbSelDesc;
    QLabel* SelUsers;
    QTreeWidget* rclbSelUsers;
    QPushButton* buSelAllDesc;
    QPushButton* buSelAllUsers;
    QPushButton* buClearAllDesc;
    QPushButton* buClearAllUsers;
    QPushButton* buOK;
    QPushButton* buCancel;
    QPushButton* buHelp;

    void FormShow();

private:
    // Has to follow each change of Model, since the widgets do not watch it.
    void Refresh();
};
