#pragma once
// The printer settings window "Настройка печати": controls over
// TPrtInfoEditor, which does the work.
#include "reportswin/PrtInfoEditor.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

class TPrtInfoEditForm : public QDialog {
    Q_OBJECT
public:
    TPrtInfoEditForm(QWidget* owner, TPrtInfo* record, const QString& name, bool showSaveBox);

    TPrtInfoEditor& Logic() { return m_logic; }

    QComboBox* PrinterCombo = nullptr;
    QPushButton* PrinterSetupBtn = nullptr;
    QComboBox* FontTypeCombo = nullptr;
    QLabel* PrnFontName = nullptr;
    QLabel* PrnFontSize = nullptr;
    QPushButton* PrnFontBtn = nullptr;
    QLabel* ScrFontName = nullptr;
    QLabel* ScrFontSize = nullptr;
    QPushButton* ScrFontBtn = nullptr;
    QRadioButton* PortraitBtn = nullptr;
    QRadioButton* LandscapeBtn = nullptr;
    QRadioButton* HeadingModeBtns[3] = {};
    QCheckBox* VerticalLinesBox = nullptr;
    QCheckBox* HorizontalLinesBox = nullptr;
    QCheckBox* HeaderLinesBox = nullptr;
    QLineEdit* MarginEdits[4] = {};  // left, right, top, bottom
    QDoubleSpinBox* LineIntervalEdit = nullptr;
    QCheckBox* KeepGroupsBox = nullptr;
    QCheckBox* SaveSettingsBox = nullptr;
    QWidget* LowerPanel = nullptr;   // local mode: OK, "Отмена", "Справка"
    QWidget* ButtonPanel = nullptr;  // default mode: OK, "Отменить", "Сохранить", "Справка"
    QPushButton* SaveBtn = nullptr;
    QTabWidget* ReportsPage = nullptr;

public slots:
    void ShowForm();
    void DataChanged();
    void PrinterSelect(int index);
    void PrinterSetupBtnClick();
    void PrnFontBtnClick();
    void ScrFontBtnClick();
    void cbFontTypeChange(int index);
    void OkBtnClick();
    void SaveBtnClick();
    void CancelBtnClick();
    void HelpBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void BuildControls();
    QWidget* BuildButtons(bool local);
    void ToControls();
    void FromControls();

    TPrtInfoEditor m_logic;
    bool m_filling = false;
    bool m_shown = false;
};

// The settings window for a record (or, without one, the user's defaults):
// 0 cancelled or unchanged, 1 accepted with changes, 2 also "с&охранить установки".
int EditPrintSettings(QWidget* owner, TPrtInfo* record, const QString& name, bool showSaveBox);
