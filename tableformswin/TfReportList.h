#pragma once
// "Шаблоны отчетов": the report templates and procedures a table form
// offers, moved between the fitting templates and the assigned list.
#include "reports/ReportList.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;

class TListReports : public QDialog {
    Q_OBJECT
public:
    TListReports(const QString& listText, const QString& tableAlias, const QString& formAlias,
                 const TRepCollect& catalogue, const TReportListModel::TProcedureLookup& procedures,
                 QWidget* owner = nullptr);

    TReportListModel Model;
    QTreeWidget* tvForms;
    QTreeWidget* lvDefined;
    QPushButton* sbAdd;
    QPushButton* sbDel;
    QPushButton* sbUp;
    QPushButton* sbDown;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* BPButton;

    void UpdateButtons();
    // "Бизнес-процедура": the chosen procedure goes before the focused
    // assigned line, unless it is listed already.
    void BPButtonClick();

private:
    TReportListModel::TProcedureLookup m_procedures;
    void Refill(int availableFocus, int assignedFocus);
};

// Edits the list text of a table form; true after OK (the text is then the new list).
bool EditReportTemplateList(QWidget* owner, QString& listText, const QString& tableAlias, const QString& formAlias,
                            const QString& caption);
