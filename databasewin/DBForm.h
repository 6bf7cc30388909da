/*
 * Declares the dialog that ShowDbSettings builds on the stack with mode 0 and a start name, fills
 * through FormShow and then runs modally. The dialog holds its TDbSettings by value, so the
 * settings live exactly as long as the window, and the public widget pointers let other code reach
 * the controls directly.
 */
#pragma once
// "Администратор базы данных": the connection settings of the logical
// databases and the workstation number, over TDbSettings.
#include "database/AliasEdit.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

class TDBForm : public QDialog {
public:
    TDBForm(std::uint8_t mode, const QString& startName, QWidget* owner = nullptr);

    void FormShow();
    void cbLogAliasesChange();
    // OK: stores; false keeps the window open.
    bool FormClose();

    // A member, not a reference: whatever has not been stored is gone once the dialog is
    // destroyed.
    TDbSettings Settings;
    QTabWidget* Tabs;
    QComboBox* cbLogAliases;
    QComboBox* cbAliases;
    QComboBox* cbTrans;
    QPlainTextEdit* Memo;
    QCheckBox* cbTerminalMode;
    QCheckBox* cbOneConnect;
    QSpinBox* geCOMP;
    QCheckBox* cbPrompt;
    QLineEdit* edUserName;
    QLineEdit* mePassword;
    QGroupBox* gbOwner;
    QRadioButton* rbCurrentUser;
    QRadioButton* rbAnotherUser;
    QLineEdit* edOwnerBase;
    QWidget* ParamsPage;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* BitBtn3;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::uint8_t m_mode;
    bool m_filling = false;
    bool m_shown = false;
};
