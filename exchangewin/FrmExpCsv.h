#pragma once
// "Экспорт в CSV": the file, the columns ticked and renamed for the header
// line, and the column settings kept per table. A thin view over TCsvExport.
#include "exchange/CsvExport.h"

#include <QDialog>

#include <array>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidgetItem;
class QPushButton;
class QStatusBar;
class QToolButton;
class TGetListView;
class TXTable;

class TfrmExpCSV : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExpCSV(QWidget* parent = nullptr);

    // Raises "Ошибка при обработке поля " for a shown field without description.
    void Prepare(TXTable* dataSet);
    void LoadSettingsList();
    void SaveSettings(const QString& name);
    void SetDefaultCheck(bool value);
    void UpdateButtons();
    void UpdateStatus();

    // The locale of the run: the program's (Russian) settings unless a test
    // sets another.
    TCsvLocale Locale;
    TCsvExport& Export() { return m_export; }
    // The heading over the list's column: 0 the name written, 1 the
    // source's name, 2 the type.
    QLabel* ColumnHead(int column) const { return m_columnHeads.at(size_t(column)); }

    // The controls, named as the form names them.
    QCheckBox* capt;
    QLineEdit* deTable;
    QToolButton* deTableButton;
    QComboBox* cbFieldsConfig;
    QPushButton* bSaveFields;
    QPushButton* bDeleteFields;
    QCheckBox* cbDefaultFields;
    TGetListView* lvExportFields;
    QPushButton* bSelectAll;
    QPushButton* bDeselectAll;
    QLabel* lDescr;
    // The file's code page, for whoever reads the file back.
    QLabel* lCodePage;
    QStatusBar* sbExportNew;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

    // The name the save asks for; the input box when unset (tests answer).
    std::function<bool(QString& name)> AskSettingName;
    // The folder the browse button chooses; the folder dialog when unset.
    std::function<QString(const QString& start)> AskFolder;

public slots:
    void OkBtnClick();
    void deTableButtonClick();
    void deTableReturnPressed();
    void bSelectAllClick();
    void bDeselectAllClick();
    void bSaveFieldsClick();
    void cbFieldsConfigChange();
    void bDeleteFieldsClick();
    void cbDefaultFieldsClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

protected:
    // The DBF export's dialog shows the same list.
    void FillList();
    void ReadRows();
    // The export's row of the list's current entry; -1 without one.
    int CurrentExportRow() const;

private:
    void ItemChanged(QListWidgetItem* item);
    QString SelectedSetting() const;

    // Widens the source and type columns to their longest values.
    void FitColumns();

    TCsvExport m_export;
    std::array<int, 3> m_columnWidths{190, 160, 150};
    std::array<QLabel*, 3> m_columnHeads{};
    bool m_silentDefault = false;
    bool m_filling = false;
    bool m_restored = false;
    QString m_rememberedFile;
};

// Opens the dialog over the data set; true when it ended (OK or Cancel).
bool ExportToCSV(TXTable* dataSet);
