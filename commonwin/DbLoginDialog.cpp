/*
 * Asks for a user name and password in a modal window and serves as the login prompt of the
 * default database session. Installing hands RunDbLoginDialog to the session; when called, it
 * builds the dialog, waits for it to close and copies the entries out on acceptance.
 */
#include "commonwin/DbLoginDialog.h"

#include "platform/db/Database.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The cursor starts in the first field still to be filled: the password when a user name is given,
// otherwise the name.
TDbLoginDialog::TDbLoginDialog(const QString& databaseName, const QString& userName, QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("DbLoginDialog"));
    setWindowTitle(QStringLiteral("Вход в базу данных"));
    auto* form = new QFormLayout(this);
    DatabaseLabel = new QLabel(databaseName, this);
    form->addRow(QStringLiteral("База данных:"), DatabaseLabel);
    UserName = new QLineEdit(userName, this);
    UserName->setObjectName(QStringLiteral("UserName"));
    form->addRow(QStringLiteral("Имя пользователя:"), UserName);
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Пароль:"), Password);
    auto* buttons = new QDialogButtonBox(this);
    // The default button lets Enter accept the dialog.
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    (userName.isEmpty() ? UserName : Password)->setFocus();
}

// Both references are written only after OK; on cancel they keep the caller's values and the
// result is false.
bool RunDbLoginDialog(const QString& databaseName, QString& userName, QString& password)
{
    TDbLoginDialog dialog(databaseName, userName, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    userName = dialog.UserName->text();
    password = dialog.Password->text();
    return true;
}

void InstallDbLoginDialog()
{
    TSession::Default().SetLoginDialog(RunDbLoginDialog);
}

void RemoveDbLoginDialog()
{
    // An empty handler replaces the dialog function.
    TSession::Default().SetLoginDialog({});
}
