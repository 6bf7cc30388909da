#pragma once
// "Заполнение таблицы данными": the source database and table, the pairs of
// destination and source fields (marks drawn beside them) and the query
// options, over the load kept in TTblLoad.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class TTblLoad;

class TTblLoadForm : public QDialog {
    Q_OBJECT
public:
    TTblLoadForm(TTblLoad& load, QWidget* owner = nullptr);

    QTabWidget* Pages;
    QWidget* FieldsPage;
    QListWidget* DstFieldsList;
    QLabel* DstStatusBar;
    QListWidget* SrcFieldsList;
    QLabel* SrcStatusBar;
    QWidget* DataSourcePage;
    QComboBox* SrcAliasCmb;
    QComboBox* SrcTableCmb;
    QLabel* lbWhere;
    QLineEdit* edWhere;
    QCheckBox* cbUseQuery;
    QCheckBox* cbOneServer;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

    // Shows the load's state: lists, marks, status bars and buttons.
    void Reload();

public slots:
    void SrcAliasCmbClick();
    void SelectSrcTable();
    void SelectDstField();
    void SelectSrcField();
    void cbUseQueryClick();
    void cbOneServerClick();
    void OkBtnClick();
    void HelpBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Runs an action of the user, showing what it raises.
    template <class F>
    void Guarded(F action);
    void RefreshMarks();
    TTblLoad& m_load;
    bool m_loading = false;
};

void RegisterTblLoadWindow();
void ReleaseTblLoadWindow();
