#pragma once
// "Табличная форма": the editor of one table-form description over the
// working copy it is given. The rules (check order, storing, key cascade,
// column kinds, titles, validity texts) are TfEditModel's; this window
// copies them to and from its controls.
#include "tableforms/TfEditModel.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

class TTfEditForm : public QDialog {
    Q_OBJECT
public:
    TTfEditForm(TTfMan& man, TTfInfo& info, bool readOnly, QWidget* owner = nullptr);
    ~TTfEditForm() override;

    void LoadPages();
    void StorePages();
    bool CheckAndSave();
    bool ConfirmClose();
    bool CheckColumn();
    bool IsModified() const;
    // Whether the description was stored since the window opened.
    bool Saved() const { return m_saved; }
    void MarkModified();
    // What "Тест..." shows; the table-form window by default.
    std::function<void(const TTfInfo&)> ShowTest;
    int HelpContext() const;

    // The frame.
    QTabWidget* TfPage;
    QWidget* TfSheet;
    QWidget* ColumnSheet;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* SaveBtn;
    QPushButton* HelpBtn;
    QPushButton* TestBtn;

    // "Общие сведения".
    QLineEdit* TfTitleEdit;
    QLineEdit* TblAliasEdit;
    QPushButton* TblAliasBtn;
    QLineEdit* TfAliasEdit;
    QLineEdit* HelpIDEdit;
    QCheckBox* CanLookup;
    QComboBox* KeyFieldCmb[4];
    QLineEdit* ValueEdit[4];
    QCheckBox* HideKeyColumns;
    QCheckBox* KeyPrefixChkBx;
    QPushButton* ScrFormBtn;
    QPushButton* TblInfoBtn;
    QPushButton* PrtFormBtn;
    QPushButton* RepFormBtn;
    QLineEdit* edCLDDateField;
    QPushButton* btCLDDateField;
    QCheckBox* cbNoLoadAllFields;
    QCheckBox* cbLookupCompatibility;
    QPushButton* bnAccess;
    QCheckBox* cbFilterReg;
    QLineEdit* edMemoField;
    QPushButton* btMemoField;
    QLineEdit* edMemoCaption;
    // Settings of later pages the frame writes back.
    QCheckBox* UseServerFilter;
    QComboBox* TotalsMode;

    // "Колонки".
    QListWidget* ColumnList;
    QPushButton* NewColBtn;
    QPushButton* DelColBtn;
    QPushButton* AddAllColBtn;
    QPushButton* DelAllColBtn;
    QPushButton* ColMovUpBtn;
    QPushButton* ColMovDownBtn;
    QGroupBox* FixedColGroup;
    QSpinBox* FixedColEdit;
    QTabWidget* ColumnPage;
    QLineEdit* ColNameEdit;
    QRadioButton* KindBtn[4];
    QComboBox* ColFieldNameCmb;
    QCheckBox* ReadOnlyChkBx;
    QCheckBox* LVChkBx;
    QLineEdit* FldCalcExprEdit;
    QPushButton* FldCalcExprWizardBtn;
    QPushButton* FldCalcExprCheckBtn;
    QComboBox* FldCalcTypeCmb;
    QLineEdit* FldCalcLenEdit;
    QLineEdit* LookupFieldTblEdit;
    QLineEdit* KeyFieldsEdit;
    QLineEdit* LookupKeyFieldsEdit;
    QLineEdit* LookupResultFieldEdit;
    QCheckBox* ColLookupVisibleChkBx;
    QCheckBox* ColHiddenChkBx;
    QLineEdit* ColWidthEdit;
    QComboBox* ColAlignCmb;
    QPlainTextEdit* ColTitleEdit;
    QRadioButton* TitleAlignBtn[3];
    QLineEdit* ColFormatEdit;
    QLineEdit* ColFormatForNullEdit;
    QLineEdit* ColFormatForNegEdit;
    QLineEdit* ColEditFormatEdit;
    QCheckBox* cbLongTextAsHint;
    QRadioButton* UniqBtn[3];
    QLineEdit* UniqErrorMsgEdit;
    QCheckBox* cbUseTrim;
    QCheckBox* ColRangeChkBx;
    QLineEdit* ColRangeBeginEdit;
    QLineEdit* ColRangeEndEdit;
    QLineEdit* RangeCheckErrorMsgEdit;
    QCheckBox* ColVerifyExprChkBx;
    QLineEdit* ColVerifyExprEdit;
    QPushButton* ColVerifyExprWizardBtn;
    QPushButton* ColVerifyExprCheckBtn;
    QLineEdit* ColVerifyErrMsgEdit;
    QLineEdit* LookupGroupNoEdit;
    QCheckBox* EventBox[8]; // programmer: lookup, change, validate, calc; procedures: lookup, change, validate, hyperlink
    QLineEdit* CustCalcFieldNameEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TTfMan& m_man;
    TTfInfo& m_info;
    bool m_readOnly;
    bool m_tracking = false;
    bool m_saved = false;
    bool m_fieldsPending = true;
    bool m_loadedOnce = false;
    int m_lastPage = 0;
    TTblItemPtr m_tblItem;
    TTblInfo m_tblInfo;
    TTfKeyPanel m_keys;
    TTfColumnEditor m_col;
    TTfColumn* m_shown = nullptr;

    void BuildGeneral();
    void BuildColumns();
    QWidget* BuildColumnDescription();
    QWidget* BuildColumnLook();
    QWidget* BuildColumnValidity();
    QWidget* BuildColumnSpecial();
    void LoadTableFields();
    TTfGeneralValues GeneralValues() const;
    void ShowKeys();
    void KeyFieldChanged(int k);
    bool Report(const TTfEditFault& fault);
    TTfPageChecks PageChecks();
    void ChooseTable();
    void EditReports();
    void ChooseScreenForm();
    void ChoosePrintForms();
    void EditExportRights();
    void ChooseCalendarField();
    void ChooseMemoField();
    void PickMemoField();
    void FilterRequestClicked();

    // Columns.
    void ShowColumn(int row);
    void PutColumnControls();
    void ReadColumnControls();
    bool LeaveColumn(bool check);
    void UpdateColumnButtons();
    void UpdateFixedColumns();
    void NewColumn();
    void DeleteColumn();
    void AddAllColumns();
    void DeleteAllColumns();
    void MoveColumn(int step);
    void KindClicked(int kind);
    void FieldChosen();
    // The formula builder (build) or the check of a calculated column's formula.
    bool FormulaTool(bool build, QString& text, int* type);
};

// Registers the editor as the table-form catalogue's editor window.
void RegisterTfEditWindow();
void ReleaseTfEditWindow();
