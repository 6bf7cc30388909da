#pragma once
// "Мастер таблиц баз данных": the list of a table catalogue's descriptions
// in three columns, as the master or as a chooser of one or several
// descriptions. The list and its commands live in TTblListModel.
#include "tableforms/TblList.h"

#include <QDialog>

class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;

class TTblListForm : public QDialog {
    Q_OBJECT
public:
    TTblListForm(TTblMan& man, QWidget* owner = nullptr);

    TTblListModel& Model() { return m_model; }
    // The chooser's modes, set before the modal run.
    void SetChooser(bool multiSelect, bool viewOnly);

    QLineEdit* eFind;
    QPushButton* bbFindNext;
    QPushButton* bbFindPrev;
    QLabel* NumItemsLabel;
    QTreeWidget* TblList;
    QPushButton* NewBtn;
    QPushButton* DelBtn;
    QPushButton* ChngBtn;
    QPushButton* NewFromBtn;
    QPushButton* ImportBtn;
    QPushButton* CompBtn;
    QPushButton* CompLBtn;
    QPushButton* CompDBtn;
    QFrame* Panel2;
    QPushButton* AlBtn;
    QFrame* PanelExit;
    QPushButton* ExitBtn;
    QPushButton* HelpBtn;
    QFrame* PanelOk;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn2;
    QMenu* PopupMenu1;
    QAction* mnTblType;
    QAction* mnBDEAlias;
    QAction* mnDriver;
    QAction* mnPriority;

    // Called by the catalogue after every save while the window runs.
    void RefreshCurrentItem();

public slots:
    void ShowForm();
    void NewBtnClick();
    void NewFromBtnClick();
    void ChngBtnClick();
    void DelBtnClick();
    void OkBtnClick();
    void ImportBtnClick();
    void CompBtnClick();
    void CompDBtnClick();
    void CompLBtnClick();
    void AlBtnClick();
    void HelpBtnClick();
    void TblListClick();
    void HeaderSectionClick(int section);
    void ColBtnClick(QAction* item);
    void eFindChange();
    void bbFindNextClick();
    void bbFindPrevClick();
    void eFindEnter();
    void eFindExit();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the model: rows, current entry, selection, labels, buttons.
    void Redraw();
    void UpdateCaption();
    void ApplyButtons();
    void ApplyThirdColumn();
    // Runs a command, whatever it raises shown without losing the list.
    template <class F>
    void Command(F&& command);
    void ShowMatch(int index);

    TTblListModel m_model;
    bool m_redrawing = false;
    bool m_editWasDefault = true;
};

void RegisterTableMasterWindow();
void ReleaseTableMasterWindow();
