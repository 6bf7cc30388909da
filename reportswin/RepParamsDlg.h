#pragma once
// "Параметры отчета": the definitions of a template's parameters in the
// template editor; and "Параметры для формирования отчета", which asks the
// values before a report is built. Both are thin over reports/RepParams.h.
#include "reports/RepParams.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHeaderView;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class TXRParams;
class TXReport;

class TfmRepPrmsDlg : public QDialog {
    Q_OBJECT
public:
    TfmRepPrmsDlg(QWidget* owner, bool readOnly, TXRParams* params);

    bool Modified() const { return Defs.Modified; }

    TRepParamDefs Defs;
    QGroupBox* gbList;
    QListWidget* lbParamList;
    QGroupBox* gbProps;
    QLineEdit* edParamName;
    QComboBox* cbParamType;
    QLineEdit* edDefaultValue;
    QLineEdit* edParamDesc;
    QCheckBox* cbVisible;
    QPushButton* bnNew;
    QPushButton* bnDelete;
    QPushButton* bnOk;

    void ShowParam();
    void SetPropsEnabled(bool enabled);

public slots:
    void FormCreate();
    void lbParamListClick();
    void bnNewClick();
    void bnDeleteClick();
    void edParamNameChange();
    void edParamNameExit();
    void cbParamTypeChange();
    void edDefaultValueChange();
    void edParamDescChange();
    void cbVisibleClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_showing = false;
};

class TfmAskRepParams : public QDialog {
    Q_OBJECT
public:
    TfmAskRepParams(QWidget* owner, TXReport& report);

    TRepParamsAsk Ask;
    bool HistoryOn = false;
    QHeaderView* Header;
    QTableWidget* sgParams;
    QLabel* lbType;
    QLabel* lbName;
    QCheckBox* chbToExcel;
    QPushButton* bnOk;
    QPushButton* bnCancel;
    QPushButton* btnHistory;

    int RowsInUse() const { return int(Ask.Rows.size()); }
    QString ValueAt(int row) const;
    bool ApplyValues();
    void TransferHistory(bool load);

public slots:
    void FormCreate();
    void sgParamsSelectCell(int row, int column);
    void btnHistoryClick();
    void done(int result) override;
};

// True when the report may be built: nothing to ask, the values applied, or
// the dialog closed with OK.
bool AskReportParams(TXReport& report);
