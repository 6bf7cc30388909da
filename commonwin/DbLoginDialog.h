#pragma once
// The database login dialog of the default session: asked for a user name
// and password when a database object connects with its login prompt on.
#include <QDialog>

class QLineEdit;
class QLabel;

class TDbLoginDialog : public QDialog {
    Q_OBJECT
public:
    TDbLoginDialog(const QString& databaseName, const QString& userName, QWidget* owner = nullptr);

    QLabel* DatabaseLabel;
    QLineEdit* UserName;
    QLineEdit* Password;
};

// Shows the dialog; true when confirmed, with the entered values.
bool RunDbLoginDialog(const QString& databaseName, QString& userName, QString& password);
// Makes it the default session's login dialog (start-up), and takes it back.
void InstallDbLoginDialog();
void RemoveDbLoginDialog();
