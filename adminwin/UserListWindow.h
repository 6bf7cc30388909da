#pragma once
// "Список пользователей" and the user card: thin windows over
// TUserListModel.
#include "admin/UserList.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;

class TFDescUser : public QDialog {
    Q_OBJECT
public:
    explicit TFDescUser(QWidget* owner = nullptr);

    QLineEdit* EName;
    QLineEdit* EFIO;
    QLineEdit* edADIdentifier;
    QPushButton* BitBtn3;  // "Выбрать пользователя"
    QGroupBox* RGAdm;
    QButtonGroup* Types;
    QPushButton* BitBtn1;  // save
    QPushButton* BitBtn2;  // cancel
    bool Saved = false;

    void SetCard(const TUserCard& card);
    TUserCard Card() const;
    // "Сохранить": the two main entries are required, then asked.
    void BitBtn1Click();
    // The directory user: his name, and the login and full name when empty.
    void BitBtn3Click();
};

class TFListUser : public QDialog {
    Q_OBJECT
public:
    explicit TFListUser(QWidget* owner = nullptr);

    TUserListModel Model;
    QTabWidget* pcPages;
    QWidget* tsOptions;
    QPushButton* btnName;
    QPushButton* btnFIO;
    QTableWidget* SG;
    QPushButton* BitBtn1;  // "Добавить"
    QPushButton* BitBtn5;  // "Изменить"
    QPushButton* BitBtn2;  // "Удалить"
    QPushButton* BitBtn3;  // "Пароль"
    QPushButton* BitBtn4;  // "Выход"
    QGroupBox* RGAdm;
    QButtonGroup* Types;
    QListWidget* clbRoles;
    QPushButton* AddRoleBtn;
    QPushButton* DeleteRoleBtn;
    QPushButton* btnImport;   // "Импорт"
    QPushButton* btnModules;  // "По модулям"
    QSpinBox* edMinPasswordLength;
    QSpinBox* edPeriodOfValidity;

    // Reloads the users and fills the grid (the window's activation).
    void FormActivate();
    void FillGrid();
    void BitBtn1Click();
    void BitBtn5Click();
    // The users of a directory unit added, closed, with a protocol.
    void btnImportClick();
    // Cleared while the import's windows are open.
    bool ClearOnDeactivate = true;
    // The card shown modally; tests answer it in code.
    std::function<void(TFDescUser&)> RunCard;

private:
    void ShowRow(int row);
    bool RunCardWindow(TFDescUser& card);
};

void RegisterUserListWindow();
void ReleaseUserListWindow();
