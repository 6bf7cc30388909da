#pragma once
// The logon dialog "Регистрация пользователя": user name, password and the
// database. TAdmUser::LogonDialog fills and reads it.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class TRegUser : public QDialog {
    Q_OBJECT
public:
    explicit TRegUser(QWidget* owner = nullptr);

    QLineEdit* Ename;
    QLineEdit* Epassw;
    QComboBox* cmbBase;
    QPushButton* Ok;
    QPushButton* Cancel;
    bool Cancelled = false;

public slots:
    void OkClick();
    void CancelClick();
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
};
