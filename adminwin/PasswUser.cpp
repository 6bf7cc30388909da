/*
 * Collects a password change and refuses to close on acceptance until the entries pass. Both
 * buttons end in done(), which asks FormCloseQuery() first; that runs PasswordEntryError() over
 * the fields and shows its text if there is one. MinLength and StoredHash steer the checks, so
 * they have to be set before the user presses the button. Accepted and the fields hold the
 * outcome; saving the new password is left to the caller.
 */
#include "adminwin/PasswUser.h"

#include "admin/PasswordHash.h"
#include "common/MessageBox.h"

#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

QString PasswordEntryError(const QString& current, const QString& newPassword, const QString& confirmation,
                           int minLength, const QString& storedHash)
{
    // The first failing check wins, so a wrong current password is reported before anything about
    // the new one. Blanks around the stored hash are ignored, but letter case counts.
    if (!storedHash.isEmpty() && TPasswordHash().HashText(current) != storedHash.trimmed())
        return QStringLiteral("Неверный текущий пароль");
    // This comparison does not depend on the stored hash: two empty fields already fail here.
    if (newPassword == current)
        return QStringLiteral("Новый пароль идентичен старому");
    if (newPassword.length() < minLength)
        return QStringLiteral("Пароль должен быть не менее ") + QString::number(minLength) +
               QStringLiteral(" символов");
    if (confirmation != newPassword)
        return QStringLiteral("Новый пароль и его подтверждение не совпадают");
    return QString();
}

TFPasswUser::TFPasswUser(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FPasswUser"));
    setWindowTitle(QStringLiteral("Пароль пользователя"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(380, 232);

    int y = 12;
    // Captures y by reference, so each call places one caption with its field and moves 32 pixels
    // down. The five rows start at 12, 44, 76, 108 and 140, which leaves y at 172 and puts the
    // buttons at 184.
    auto row = [this, &y](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        label->setGeometry(12, y + 2, 190, 20);
        field->setGeometry(208, y, 160, 24);
        y += 32;
    };
    Euser = new QLineEdit(this);
    Euser->setObjectName(QStringLiteral("Euser"));
    Euser->setReadOnly(true);
    row(QStringLiteral("Пользователь"), Euser);
    Epassw = new QLineEdit(this);
    Epassw->setObjectName(QStringLiteral("Epassw"));
    Epassw->setEchoMode(QLineEdit::Password);
    row(QStringLiteral("Текущий пароль :"), Epassw);
    Enewpassw = new QLineEdit(this);
    Enewpassw->setObjectName(QStringLiteral("Enewpassw"));
    Enewpassw->setEchoMode(QLineEdit::Password);
    row(QStringLiteral("Новый пароль"), Enewpassw);
    Eoknewpassw = new QLineEdit(this);
    Eoknewpassw->setObjectName(QStringLiteral("Eoknewpassw"));
    Eoknewpassw->setEchoMode(QLineEdit::Password);
    row(QStringLiteral("Подтверждение пароля"), Eoknewpassw);
    deExpDate = new QDateEdit(this);
    deExpDate->setObjectName(QStringLiteral("deExpDate"));
    deExpDate->setCalendarPopup(true);
    deExpDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    row(QStringLiteral("Срок действия пароля"), deExpDate);

    BitBtn1 = new QPushButton(QStringLiteral("Применить"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(136, y + 12, 110, 28);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(258, y + 12, 110, 28);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool TFPasswUser::FormCloseQuery(int result)
{
    // Cancelling skips the checks, so the window can be left with any entries.
    if (result != QDialog::Accepted) {
        Accepted = false;
        return true;
    }
    const QString error =
        PasswordEntryError(Epassw->text(), Enewpassw->text(), Eoknewpassw->text(), MinLength, StoredHash);
    if (!error.isEmpty()) {
        ShowOwnedMessageBox(this, error, QStringLiteral("Ошибка ввода"), MB_OK | MB_ICONHAND);
        return false;
    }
    Accepted = true;
    return true;
}

// accept() and reject() both go through done(); leaving out the base call keeps the dialog open
// with its entries intact.
void TFPasswUser::done(int result)
{
    if (FormCloseQuery(result))
        QDialog::done(result);
}
