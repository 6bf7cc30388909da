#pragma once
// "Изменение структуры таблицы": the old table of a data set chosen and its
// columns paired with the fields of the new description, then the table
// rebuilt with the rows carried over.
#include "tables/TableRestructure.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QLabel;
class QPushButton;
class QTabWidget;
class TTblInfoBase;

class TTblRestructForm : public QDialog {
    Q_OBJECT
public:
    explicit TTblRestructForm(QWidget* owner = nullptr);
    ~TTblRestructForm() override;

    // False when no old table can be looked for.
    bool Prepare(TXTable& table, int mode);

    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
    QCheckBox* MoveDataChk;
    QTabWidget* Pages;
    QLineEdit* DbAliasEdit;
    QComboBox* OldNameCmb;
    QLineEdit* NewNameEdit;
    QListWidget* DstFieldsList;
    QListWidget* SrcFieldsList;
    QLabel* DstStatusBar;
    QLabel* SrcStatusBar;

    bool FCheckVersion = true;
    // The database's version marks and this program's version; the
    // configuration database's by default.
    std::function<int(int record)> ReadVersionMark;
    std::function<void(int version, int record)> WriteVersionMark;

    const TTblRestruct& Mapping() const { return m_map; }
    bool UserChose() const { return m_userChose; }
    int CurrentSource() const { return m_currentSource; }

public slots:
    void ClickOldName();
    void MoveDataChkClick();
    void SelectDstField();
    void SelectSrcField();
    void OkBtnClick();
    void HelpBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowLists();
    void UpdateStatus();
    void ShowError(const QString& text);

    TXTable* FTable = nullptr;
    const TTblInfoBase* FTblInfo = nullptr;
    QString FWantedName;
    int FMode = -1;
    bool m_userChose = false;
    int m_currentSource = -1;
    QStringList m_destAliases;
    TTblRestruct m_map;
};

// Lends the dialog and the table editor to the table layer.
void RegisterTableEditorWindows();
void ReleaseTableEditorWindows();
