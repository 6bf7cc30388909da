#pragma once
// "Массовые операции" and "Настройки массовых операций": thin windows over
// the batch window's model; the runner does the work.
#include "queries/BatchModels.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListView;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QTreeView;
class TXTable;

class TfmPack : public QDialog {
public:
    explicit TfmPack(QWidget* owner = nullptr);
    ~TfmPack() override;

    void Prepare();
    void ShowSettings();
    TPackModel& Model() { return m_model; }

    void lbAliasesClick();
    void SwitchClicked();
    void buOKClick();
    void buRestrRegClick();
    void btnCheckIndexClick();
    void buHelpClick();

    QListView* lbAliases;
    QCheckBox* cbCreate;
    QCheckBox* cbRestruct;
    QCheckBox* cbIndex;
    QCheckBox* cbLoad;
    QCheckBox* cbProc;
    QGroupBox* gbRestrReg;
    QLabel* laRegim;
    QLabel* laMsg;
    QPushButton* buRestrReg;
    QToolButton* btnCheckIndex;
    QToolButton* btnScript;
    QPushButton* buOK;
    QPushButton* buCancel;
    QPushButton* buHelp;

private:
    TPackModel m_model;
    TPackAliasModel m_aliases{m_model};
    std::unique_ptr<TXTable> m_table;
};

class TfmRestrReg : public QDialog {
public:
    TfmRestrReg(const TPackModel& pack, QWidget* owner = nullptr);

    // FormShow: the boxes and lists from the settings.
    void FormShow(TCallRestrCond& settings);
    void buOKClick(TCallRestrCond& settings);
    TRestrRegModel& Model() { return m_model; }
    TRestrRegListModel& List(bool procs) { return procs ? m_procs : m_tables; }

    QTabWidget* PageControl1;
    QCheckBox* cbCrQuestion;
    QRadioButton* rgRegims[3];
    QCheckBox* cbCond[6];  // type, size, precision, missing, deleted, nullability
    QCheckBox* cbMessage;
    QCheckBox* cbResult;
    QRadioButton* rgTmpTblExist[4];
    QCheckBox* cbAll;
    QCheckBox* cbMoreFld;
    QCheckBox* cbSelect;
    QCheckBox* cbDeleteData;
    QCheckBox* cbSelectProc;
    QComboBox* SrcAliasCmb;
    QCheckBox* cbRecreateTriggers;
    QTreeView* rclbSelObj;
    QLabel* sbSelect;
    QTreeView* rclbSelProc;
    QLabel* lSelProc;
    QPushButton* buOK;
    QPushButton* buCancel;

private:
    void ReadBoxes();
    void WriteBoxes();
    // The counter and the switch under a list follow its marks.
    void ShowMarks(bool procs);
    const TPackModel& m_pack;
    TRestrRegModel m_model;
    TRestrRegListModel m_tables{m_model, false};
    TRestrRegListModel m_procs{m_model, true};
};

// Lends the batch operations window and the system table catalogue.
void RegisterBatchWindows();
void ReleaseBatchWindows();
