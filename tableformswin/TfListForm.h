#pragma once
// "Мастер табличных форм": the descriptions of a table-form catalogue in
// three sortable columns, as the master, as a chooser of one description or
// of several to import. The list and its commands live in TTfListModel.
#include "tableforms/TfList.h"

#include <QDialog>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;

class TTfListForm : public QDialog {
    Q_OBJECT
public:
    TTfListForm(TTfMan& man, QWidget* owner = nullptr);

    TTfListModel& Model() { return m_model; }
    // The chooser's modes, set before the modal run.
    void SetChooser(bool multiSelect);
    void SetReadOnly(bool readOnly) { m_model.ReadOnlyMode = readOnly; }

    QTreeWidget* TfList;
    QLabel* NumItemsLabel;
    QPushButton* NewBtn;
    QPushButton* DelBtn;
    QPushButton* ChngBtn;
    QPushButton* NewFromBtn;
    QPushButton* ImportBtn;
    QPushButton* CompBtn;
    QPushButton* CompDBtn;
    QPushButton* CompLBtn;
    QPushButton* TblManBtn;
    QFrame* PanelExit;
    QPushButton* ExitBtn;
    QPushButton* HelpBtn;
    QPushButton* OpenBtn;
    QFrame* PanelOk;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn2;
    QMenu* PopupMenu1;
    QAction* mnTable;
    QAction* mnForm;
    QAction* mnPriority;

public slots:
    void ShowForm();
    void NewBtnClick();
    void NewFromBtnClick();
    void ChngBtnClick();
    void DelBtnClick();
    void OpenBtnClick();
    void OkBtnClick();
    void ImportBtnClick();
    void CompBtnClick();
    void CompDBtnClick();
    void CompLBtnClick();
    void TblManBtnClick();
    void HelpBtnClick();
    void TfListClick();
    void HeaderSectionClick(int section);
    void mnTableClick(QAction* action);
    void UpdateCaption();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TTfListModel m_model;
    bool m_filling = false;
    void Rebuild();
    void ApplyButtons();
    template <class F>
    void Guarded(F&& command);
};

void RegisterTfListWindow();
void ReleaseTfListWindow();
