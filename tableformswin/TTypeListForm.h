#pragma once
// "Мастер типов таблиц": the types of a table-type catalogue in three
// columns, as the master or as a chooser of one or several types. The list
// and its commands live in TTTypeListModel.
#include "tableforms/TTypeList.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;

class TTTypeListForm : public QDialog {
    Q_OBJECT
public:
    TTTypeListForm(TTTypeMan& man, QWidget* owner = nullptr);

    TTTypeListModel& Model() { return m_model; }
    // The chooser's modes, set before the modal run.
    void SetChooser(bool multiSelect, bool readOnly);
    void SetReadOnly(bool readOnly) { m_model.ReadOnly = readOnly; }

    QTreeWidget* TTypeList;
    QLabel* NumItemsLabel;
    QPushButton* NewBtn;
    QPushButton* NewFromBtn;
    QPushButton* ImportBtn;
    QPushButton* DelBtn;
    QPushButton* ChngBtn;
    QFrame* PanelExit;
    QPushButton* ExitBtn;
    QPushButton* HelpBtn;
    QFrame* PanelOk;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn2;

public slots:
    void ShowForm();
    void NewBtnClick();
    void NewFromBtnClick();
    void DelBtnClick();
    void ChngBtnClick();
    void OkBtnClick();
    void ImportBtnClick();
    void HelpBtnClick();
    void TTypeListClick();
    void HeaderSectionClick(int section);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TTTypeListModel m_model;
    bool m_filling = false;
    void Rebuild();
    void ApplyButtons();
};

void RegisterTTypeWindows();
void ReleaseTTypeWindows();
