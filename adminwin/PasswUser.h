#pragma once
// The password window "Пароль пользователя": the current password, the new
// one twice, and the new password's expiry date.
#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPushButton;

// Why the window may not close with these entries; empty when it may. The
// current password is checked against the stored hash unless that is empty.
QString PasswordEntryError(const QString& current, const QString& newPassword, const QString& confirmation,
                           int minLength, const QString& storedHash);

class TFPasswUser : public QDialog {
    Q_OBJECT
public:
    explicit TFPasswUser(QWidget* owner = nullptr);

    QLineEdit* Epassw;       // current password
    QLineEdit* Enewpassw;    // new password
    QLineEdit* Eoknewpassw;  // its confirmation
    QLineEdit* Euser;
    QDateEdit* deExpDate;
    QPushButton* BitBtn1;  // "Применить"
    QPushButton* BitBtn2;  // "Отмена"
    bool Accepted = false;
    int MinLength = 0;
    QString StoredHash;  // "HASHP" of the user; empty: not checked

    // Whether the window may close with the result; shows why not.
    bool FormCloseQuery(int result);

    void done(int result) override;
};
