/*
 * Shows the logon fields and records in Cancelled how the user left. The buttons lead to OkClick()
 * or CancelClick(), which set the flag before the dialog closes, so it is settled by the time a
 * modal run returns. The state of the fields when the window is shown decides where the focus
 * goes.
 */
#include "adminwin/RegUser.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

TRegUser::TRegUser(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("RegUser"));
    setWindowTitle(QStringLiteral("Регистрация пользователя"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(360, 160);

    auto* nameLabel = new QLabel(QStringLiteral("Введите Ваше имя :"), this);
    nameLabel->setGeometry(12, 14, 180, 20);
    Ename = new QLineEdit(this);
    Ename->setObjectName(QStringLiteral("Ename"));
    Ename->setGeometry(198, 12, 150, 24);

    auto* passwordLabel = new QLabel(QStringLiteral("Введите Ваш пароль :"), this);
    passwordLabel->setGeometry(12, 46, 180, 20);
    Epassw = new QLineEdit(this);
    Epassw->setObjectName(QStringLiteral("Epassw"));
    Epassw->setEchoMode(QLineEdit::Password);
    Epassw->setGeometry(198, 44, 150, 24);

    auto* baseLabel = new QLabel(QStringLiteral("Выберите базу данных :"), this);
    baseLabel->setGeometry(12, 78, 180, 20);
    cmbBase = new QComboBox(this);
    cmbBase->setObjectName(QStringLiteral("cmbBase"));
    cmbBase->setGeometry(198, 76, 150, 24);

    Ok = new QPushButton(QStringLiteral("&Применить"), this);
    Ok->setObjectName(QStringLiteral("Ok"));
    Ok->setGeometry(110, 120, 110, 28);
    Ok->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("&Выход"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Cancel->setGeometry(238, 120, 110, 28);
    connect(Ok, &QPushButton::clicked, this, &TRegUser::OkClick);
    connect(Cancel, &QPushButton::clicked, this, &TRegUser::CancelClick);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TRegUser::OkClick()
{
    // Cleared explicitly, so a dialog shown again after a cancel does not keep the old true.
    Cancelled = false;
    QDialog::accept();
}

void TRegUser::CancelClick()
{
    Cancelled = true;
    // The base version is named because the overridden reject() calls this method; an unqualified
    // call would recurse without end.
    QDialog::reject();
}

// Closing the window another way is a cancel as well.
void TRegUser::reject()
{
    CancelClick();
}

void TRegUser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TRegUser::FormShow()
{
    // With a name already filled in, the password is the next thing to type. With no name, or with
    // the password field disabled, the focus goes to the database box, provided that is enabled.
    if (Epassw->isEnabled() && !Ename->text().isEmpty())
        Epassw->setFocus();
    else if (cmbBase->isEnabled())
        cmbBase->setFocus();
}
