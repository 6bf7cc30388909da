#pragma once
// "Экспорт в DBF": a new file of the ticked fields under their names (the
// list and field sets as in the CSV export), or an existing file whose
// fields are matched to the source fields by hand.
#include "exchange/DbfExport.h"
#include "exchangewin/FrmExpCsv.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QListWidget;
class QRadioButton;

class TfrmExp : public TfrmExpCSV {
    Q_OBJECT
public:
    explicit TfrmExp(QWidget* parent = nullptr);

    void PrepareExport(TXTable* dataSet);
    TDbfExport& Dbf() { return m_dbf; }

    // 0 new file, 1 existing
    void rgMCClick(int mode);
    void deTableExit();
    // Enter in the new-file edit: the export at once, or the refusal.
    void deTableKeyEnter();
    void feTableExit();
    void feTableKeyEnter();
    void LoadFileFields();
    void SelectDstField(int row);
    void SelectSrcField();
    void UpdateMapStatus();
    void DbfOkBtnClick();

    // Answers of the questions; message boxes when unset (tests answer).
    std::function<bool(const QString& question)> Confirm;
    std::function<bool(const QStringList& notes)> AcceptNotes;

    // The column types the current field can be written as; a choice only
    // where there is more than one.
    QLabel* laDbfType;
    QComboBox* cbDbfType;
    QGroupBox* rgMC;
    QRadioButton* rbNew;
    QRadioButton* rbExisting;
    QLineEdit* feTable;
    QToolButton* feTableButton;
    QWidget* ExportNew;
    QWidget* FieldsPage;
    QListWidget* DstFieldsList;
    QListWidget* SrcFieldsList;
    QStatusBar* DstStatusBar;
    QStatusBar* SrcStatusBar;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Ask(const QString& question, const QString& caption, bool yesNo);
    void RepaintLists();
    void ShowOfferedTypes();

    TDbfExport m_dbf;
    int m_mode = 0;
    bool m_okNew = false;
    bool m_okExisting = false;
    QString m_lastNew;
    QString m_lastExisting;
};

// The window over the table form's data set; true when it closed with OK
// or cancel. The form's export right is asked first.
bool ExportTableToDbf(TXTable* dataSet, const QString& formName);
