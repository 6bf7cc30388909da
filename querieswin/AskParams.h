#pragma once
// "Параметры запроса": one row per parameter of a query or a stored
// procedure, its label, type and value taken from the query's description;
// the latest value of the history replaces the proposal. OK converts every
// value to its type, sets the data set's parameter and keeps the value in
// the description; Cancel changes nothing.
#include <QDialog>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class TDataSet;
class TParam;
class TParams;
class TQueryInfo;

// One row of the dialog.
class TParamProps {
public:
    QString Name;
    QString Caption;     // the description's text for the parameter
    int8_t Type = -1;    // query value type code
    QVariant Value;      // the value being edited
    QString ValueText;   // the value as proposed
};

class TfmAskParamsDlg : public QDialog {
    Q_OBJECT
public:
    // A query or a stored procedure and its description.
    TfmAskParamsDlg(TDataSet* dataSet, TQueryInfo* info, QWidget* owner = nullptr);
    explicit TfmAskParamsDlg(QWidget* owner = nullptr);
    ~TfmAskParamsDlg() override;

    int GetParamCount() const;
    TParam* GetParam(int index) const;
    int FindParamRow(const QString& name) const;
    // Loads the history into the rows, or saves the rows' values into it.
    void ProcessHistory(bool save);
    // Whether the row's value fits its type; a warning when not.
    bool CheckValue(int row);
    void ShowParamInfo(int row);
    TParamProps* RowProps(int row) const;
    int RowCount() const;  // rows that hold a parameter

    QTableWidget* sgParams;
    QLabel* lbType;
    QLabel* lbName;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHistory;

    // Whether a typed text can still become a value of the type: numbers
    // and money may be on their way ("-", "1,"), integers too.
    static bool AcceptsTyping(int type, const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

public slots:
    void done(int result) override;

private:
    void FillRows();
    void CellChanged(int row, int column);
    void CurrentCellChanged(int row, int column, int previousRow, int previousColumn);
    void btnHistoryClick();
    // Writes the rows into the data set and the description; the row that
    // failed, or -1.
    int WriteValues();
    TParams* DataSetParams() const;

    TDataSet* m_dataSet = nullptr;
    TQueryInfo* m_info = nullptr;
    std::vector<std::unique_ptr<TParamProps>> m_rows;
    bool m_filled = false;
    bool m_history = false;
    bool m_filling = false;
};
