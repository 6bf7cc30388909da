#pragma once
// "Права доступа к пункту меню." and "Права пользователя.": thin windows
// over TAccessEdit and TAcsUserEdit of the classic rights model.
#include "admin/AccessEdit.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

class TFAcsUser : public QDialog {
    Q_OBJECT
public:
    explicit TFAcsUser(QWidget* owner = nullptr);

    TAcsUserEdit Edit;
    QLineEdit* Euser;
    QLineEdit* Eitem;
    QGroupBox* GBtype;
    QRadioButton* RBfull;
    QRadioButton* RBhalf;
    QRadioButton* RBveto;
    QGroupBox* GBactiv;
    QComboBox* CBparactiv;
    QCheckBox* cbAutoriz;
    QPushButton* BitBtn3;  // "Применить"
    QPushButton* BitBtn2;  // "Отмена"

    // Puts the model on the controls; call after setting Edit.
    void FormShow();

private:
    void Refresh();
};

class TFAccess : public QDialog {
    Q_OBJECT
public:
    explicit TFAccess(QWidget* owner = nullptr);

    TAccessEdit Edit;
    QLineEdit* Eitem;
    QGroupBox* RGtype;
    QRadioButton* RGitems[3];
    QLabel* Lspis;
    QListWidget* LBalluser;
    QListWidget* LBseluser;
    QToolButton* SBAdd;
    QToolButton* SBremuv;
    QPushButton* BBacsuser;  // "Права пользователя"
    QGroupBox* GBactiv;
    QComboBox* CBactacs;
    QPushButton* BitBtn3;  // "Применить"
    QPushButton* BitBtn2;  // "Отмена"
    QPushButton* SpeedButton1;  // "Справка"

    void FormShow();
    // Opens the rights of the selected listed user.
    void BBacsuserClick();
    // Answers the rights window in tests; runs it modally by default.
    std::function<int(TFAcsUser&)> RunUserWindow;

private:
    void Refresh();
};

// The role model's window over TAccessNewEdit.
class TFAccessNew : public QDialog {
    Q_OBJECT
public:
    explicit TFAccessNew(QWidget* owner = nullptr);

    TAccessNewEdit Edit;
    QLineEdit* Eitem;
    QListWidget* LBalluser;
    QListWidget* LBseluser;
    QListWidget* LBbanuser;
    QToolButton* SBAdd;
    QToolButton* SBremuv;
    QToolButton* SBAddBan;
    QToolButton* SBRemoveBan;
    QPushButton* BBacsuser;
    QGroupBox* GBactiv;
    QComboBox* CBactacs;
    QPushButton* BitBtn3;  // "Применить"
    QPushButton* BitBtn2;  // "Отмена"
    QPushButton* SpeedButton1;  // "Справка"

    void FormShow();
    void BBacsuserClick();
    std::function<int(TFAcsUser&)> RunUserWindow;

private:
    void Refresh();
};
