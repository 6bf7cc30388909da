#pragma once
// "Распечатка формы:  " + caption: which grid columns the standard report
// prints, in which order, with totals and row numbers, kept per form.
#include "printforms/GridPrintSetup.h"
#include "reports/ReportOutput.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QHeaderView;
class QLabel;
class QListWidget;
class QPushButton;
class QStandardItemModel;
class IGridOwner;
class TPrtInfo;
class TXReport;

class TTfReportForm : public QDialog, public IReportOwner {
    Q_OBJECT
public:
    TTfReportForm(IGridOwner& owner, const QString& alias, const QString& section, QWidget* parent = nullptr);
    ~TTfReportForm() override;

    // The report printed here names its table form in the audit event; a
    // query's grid has none.
    QString ReportTableFormAlias() const override;

    TGridPrintSetup& Setup() { return m_setup; }
    // The printer settings read with the column choice; the report prints with them.
    TPrtInfo& PrinterSettings() { return *m_printer; }
    // The list from the settings; what ShowForm does.
    void ShowForm();
    void RefreshList();
    void Changed();

    void InclBtnClick();
    void ExclBtnClick();
    void InclAllBtnClick();
    void ExclAllBtnClick();
    void TotalAllClick();
    void MovUpBtnClick();
    void MovDownBtnClick();
    void ToggleInclude();
    void ToggleTotal(int row);
    void SaveBtnClick();
    // Builds and prints; false when nothing was printed.
    bool PrintBtnClick();
    // "Сохранить настройки?" when changed: yes saves, cancel stays.
    void ExitBtnClick();

    // The report printed; a test prints it its own way.
    std::function<void(TXReport&)> PrintReport;
    QString Title;

    QListWidget* ColumnList;
    QHeaderView* Header;
    QStandardItemModel* HeaderModel;
    QPushButton* InclBtn;
    QPushButton* ExclBtn;
    QPushButton* InclAllBtn;
    QPushButton* ExclAllBtn;
    QPushButton* MovUpBtn;
    QPushButton* MovDownBtn;
    QLabel* ColCountLabel;
    QLabel* SelCountLabel;
    QCheckBox* cbNumber;
    QPushButton* PrintBtn;
    QPushButton* ExitBtn;
    QPushButton* HelpBtn;
    QPushButton* SaveBtn;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IGridOwner& m_owner;
    TGridPrintSetup m_setup;
    std::unique_ptr<TPrtInfo> m_printer;
    bool m_loading = false;
};

// Shows the settings window for the owner's grid, titled with the caption.
void ShowGridReportForm(const QString& caption, IGridOwner& owner, const QString& alias, const QString& section);

void RegisterGridReport();
void ReleaseGridReport();
