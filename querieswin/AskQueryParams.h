#pragma once
// "Параметры запроса": the values of a stored query's parameters or macro
// parameters, each a plain value or a formula over a table's record, with a
// formula builder and a check of the selected value.
#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;
class TQueryInfo;
class TTblInfoBase;

class TfmAskQueryParams : public QDialog {
    Q_OBJECT
public:
    TfmAskQueryParams(TQueryInfo& info, const TTblInfoBase& table, bool params, bool ownTable,
                      QWidget* owner = nullptr);

    QLabel* lbType;
    QLabel* lbName;
    QToolButton* WizardBtn;
    QToolButton* CheckBtn;
    QTableWidget* sgParams;
    QPushButton* bnOk;
    QPushButton* bnCancel;

    // The grid's values into the description; false when one does not fit
    // (the user is told which).
    bool StoreValues();
    void SelectCell(int row);
    void WizardBtnClick();
    void CheckBtnClick();
    void done(int result) override;

private:
    TQueryInfo& m_info;
    const TTblInfoBase& m_table;
    bool m_params;
    bool m_ownTable;
    // Without the own-table flag the formulas name none of the table's fields.
    std::shared_ptr<TTblInfoBase> m_noFields;
    const TTblInfoBase& Scope() const;
    int TypeOfRow(int row) const;
};

// Edits the values of a copy of the description; only "ОК" gives them back
// and answers true. "Отмена" leaves the description as it was, even after
// an "ОК" that a value refused. Errors are shown and answer false.
bool AskQueryParams(TQueryInfo& info, const TTblInfoBase& table, bool params, bool ownTable,
                    QWidget* owner = nullptr);

// Lends the dialog as the query parameter-value editor.
void RegisterAskQueryParams();
void ReleaseAskQueryParams();
