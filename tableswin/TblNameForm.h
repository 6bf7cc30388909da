#pragma once
// "Выбор таблицы из базы": a physical table of a known database and what to
// do with the described fields (keep, add the new columns, replace).
#include <QDialog>

class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;

class TTblNameForm : public QDialog {
    Q_OBJECT
public:
    explicit TTblNameForm(QWidget* owner = nullptr);

    QComboBox* AliasesCmb;
    QListWidget* TablesList;
    QRadioButton* DoNothingRbtn;
    QRadioButton* AppendRbtn;
    QRadioButton* ReplaceRbtn;
    QPushButton* SelectBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

    int FDatabaseIndex = -1;
    QString FTableName;
    int FFieldAction = 0;

    void PrepareTblNameForm();
    // Lists the chosen database's tables; fromUser focuses the list.
    void SelectDatabase(bool fromUser);
    void SelectBtnClick();
    void HelpBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
};
