#pragma once
// "Мастер отчетов": the report templates of a catalogue in three columns
// (alias, description, priority), sorted by a clicked column, with the
// catalogue's commands; also the chooser of one or several templates.
// The rows and rules are TXRListModel's; the window arranges them.
#include "reports/XRListModel.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QWidget;
struct TXRListRequest;

// "Новый отчет": the kind of the template to make.
class TXRCreatForm : public QDialog {
    Q_OBJECT
public:
    explicit TXRCreatForm(QWidget* parent = nullptr);
    // 0 simple, 4 the external engine's, 2 from the current, 3 from a table form.
    int ReportType() const;
    QRadioButton* SimpleRb = nullptr;
    QRadioButton* FreeReportRb = nullptr;
    QRadioButton* FromCurrentRb = nullptr;
    QRadioButton* FromTableFormRb = nullptr;
};

class TXRListForm : public QDialog {
    Q_OBJECT
public:
    TXRListForm(TReportMan& man, const TXRListRequest& request, QWidget* parent = nullptr);
    ~TXRListForm() override;

    TXRListModel& Model() { return m_model; }
    QString SelectedAlias;
    // The aliases of the selected rows, in row order.
    QStringList ChosenAliases() const;

    void ShowForm();
    void HeaderSectionClick(int section);
    void RefreshSelectedRow();
    void NewBtnClick();
    void ChngBtnClick();
    void DelBtnClick(bool confirm);
    void ImportBtnClick();
    void ExecBtnClick();
    void OkBtnClick();
    void RepListClick();
    void EditSelected(const TXRInfo* info);

    // The row shown as selected (-1: none) and its selection.
    int SelectedRow() const;
    void SelectRow(int row, bool clearOthers = true);

    QTreeWidget* RepList = nullptr;
    QLabel* NumItemsLabel = nullptr;
    QPushButton* NewBtn = nullptr;
    QPushButton* ImportBtn = nullptr;
    QPushButton* DelBtn = nullptr;
    QPushButton* ChngBtn = nullptr;
    QPushButton* ExecBtn = nullptr;
    QWidget* PanelExit = nullptr;
    QPushButton* ExitBtn = nullptr;
    QWidget* PanelOk = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // The table form chosen for "новый отчет на основе табл. формы"; the
    // table-form catalogue's chooser by default.
    std::function<QString(QWidget* owner)> ChooseTableForm;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetItemsPresent(bool present);
    void FillRows();
    void UpdateCaption();
    void UpdateCount(bool withSelection);
    void AddNew(int kind);
    TXRItemPtr SelectedItem() const;

    TReportMan& m_man;
    TXRListModel m_model;
    bool m_itemsPresent = false;
    std::function<void()> m_previousOnSaved;
};

// Shows the list window over the catalogue as the request says; true on OK.
bool ShowReportList(QObject* owner, TReportMan& man, TXRListRequest& request);
