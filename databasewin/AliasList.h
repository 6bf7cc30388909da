#pragma once
// The logical-database list "Псевдонимы баз данных" and its editor
// "Редактирование псевдонима": thin windows over the rules of AliasEdit.h.
#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TAlEditForm : public QDialog {
public:
    explicit TAlEditForm(QWidget* owner);
    // Name being edited, empty for a new one.
    QString EditedName;
    QLineEdit* edAlias;
    QPlainTextEdit* meAlias;
    QComboBox* cbTypeAlias;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

    // The name checks of leaving the name field; false puts the focus back.
    bool edAliasExit();
    void OkBtnClick();
};

class TAliasListForm : public QDialog {
public:
    explicit TAliasListForm(QWidget* owner = nullptr);
    QListWidget* lbAliases;
    QPushButton* NewBtn;
    QPushButton* DelBtn;
    QPushButton* EditBtn;
    QPushButton* ExitBtn;
    QPushButton* HelpBtn;

    void FormShow();
    void lbAliasesClick();
    void NewBtnClick();
    void DelBtnClick();
    void EditBtnClick();

    // Fills the editor before it is shown (tests answer it here).
    std::function<void(TAlEditForm&)> OnEditor;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int RunEditor(TAlEditForm& editor);
};
