#pragma once
// "Табличная форма": the editor of one table-form description over the
// working copy it is given. The rules (check order, storing, key cascade,
// column kinds, titles, validity texts) are TfEditModel's; this window
// copies them to and from its controls.
#include "tableforms/TfEditModel.h"
#include "tableforms/TfLinkEdit.h"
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
    QGroupBox* LookupTblGroup; // " Вычисление по справочной таблице "
    QLineEdit* LookupFieldTblEdit;
    QPushButton* LookupFieldTblBtn;
    QLineEdit* KeyFieldsEdit;
    QPushButton* btKeyFields;
    QLineEdit* LookupKeyFieldsEdit;
    QPushButton* btLookupKeyFields;
    QComboBox* LookupResultFieldCmb;
    QCheckBox* cbLookupReadOnly;
    QCheckBox* cbHypeLinkToCard;
    QLineEdit* edHyperLinkToCard;
    QPushButton* btnHyperLinkToCard;
    QPushButton* btnHyperLinkTFClear;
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
    // "Связь со справочником".
    QTabWidget* LinkPages;
    QGroupBox* LookupSourceGroupBox;
    QRadioButton* TFormRBtn;
    QRadioButton* ReeRBtn;
    QRadioButton* QFormRBtn;
    QComboBox* LinkTypeCmb;
    QLabel* LinkTfLabel;
    QLineEdit* LinkTfEdit;
    QPushButton* LinkTfBtn;
    QLabel* LinkFieldLabel;
    QLineEdit* LinkFieldEdit;
    QPushButton* LinkFieldBtn;
    QLineEdit* LinkFieldReeEdit;
    QPushButton* LinkFieldReeBtn;
    QLabel* LookupGroupNoLabel;
    QLineEdit* LookupGroupNoEdit;
    QPushButton* btnGroup;
    QCheckBox* LinkAutoAddChkBx;
    QTabWidget* FldLookupOptPage;
    QWidget* TabSheet3;
    QWidget* TabSheet4;
    QWidget* MessageSheet;
    QWidget* CaptionSheet;
    QWidget* SFilterSheet;
    QLineEdit* LookupRestrictExprEdit;
    QPushButton* LookupRestrictExprWizardBtn;
    QPushButton* LookupRestrictExprCheckBtn;
    QCheckBox* LookupRestrictPrefixChkBx;
    QCheckBox* LookupRestrictValidateChkBx;
    QLineEdit* LookupFilterExprEdit;
    QPushButton* LookupFilterExprWizardBtn;
    QPushButton* LookupFilterExprCheckBtn;
    QCheckBox* LookupFilterValidateChkBx;
    QLabel* lbMsgText;
    QPlainTextEdit* mmMsgText;
    QLineEdit* FormCaptionEdit;
    QPushButton* FormCaptionExprWizardBtn;
    QPushButton* FormCaptionExprCheckBtn;
    QLineEdit* LookupSFilterExprEdit;
    QPushButton* LookupSFilterExprWizardBtn;
    QPushButton* LookupSFilterExprCheckBtn;
    QCheckBox* LookupSFilterValidateChkBx;
    QCheckBox* LookupSHideEditButtonChkBx;
    QGroupBox* QueryParamsBox;
    QLabel* QFormParamsCountLabel;
    QLabel* QFormMParamsCountLabel;
    QPushButton* QParamsEditBitBtn;
    QPushButton* MacroParamsBitBtn;
    QPushButton* QueryTestBitBtn;
    QPushButton* QueryEditBtn;
    // "Забор значения".
    QListWidget* ListImport;
    QPushButton* btnAddImported;
    QPushButton* btnDelImported;
    QLabel* LabLookupSource;
    QLabel* ImportGroupNoLabel;
    QLineEdit* ImportGroupNoEdit;
    QPushButton* btnImportGroup;
    QLabel* ImportTfLabel;
    QLineEdit* ImportTfEdit;
    QLabel* ImportFieldLabel;
    QLineEdit* ImportFieldEdit;
    QPushButton* ImportFieldBtn;
    QCheckBox* CheckOwnLink;
    QLabel* LabelAbsent;
    QComboBox* ComboAbsent;
    // "Связанные поля".
    QLabel* LabelMainField;
    QListWidget* ListChildren;
    // Choices that the wizard library makes; tests answer them.
    std::function<bool(QWidget*, QString&)> PickPlace;
    std::function<QString(QWidget*)> ChooseQueryName;
    // The builder (build) or the check of a link expression: 0 restriction,
    // 1 filter, 2 server filter, 3 caption.
    void LinkFormula(int which, bool build);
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
    TTfLinkEditor m_link;
    TTfImportEditor m_imp;
    TTblInfo m_lookupTbl; // the lookup-table column's table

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
    // The lookup pages.
    QWidget* BuildColumnLink();
    QWidget* BuildLinkMain();
    QWidget* BuildLinkImport();
    QWidget* BuildLinkChildren();
    void ShowLinkPages();
    void ChooseOnRightPress(QLineEdit* edit, const std::function<void()>& choose);
    void SourceClicked(int source);
    void PutLinkView();
    void ReadLinkView();
    void PutImportView();
    void ReadImportView();
    void StoreLinkPages();
    void ShowLookupTable();
    void ChooseLookupTable();
    void ChooseKeyField(QLineEdit* edit, const TTblInfo& table);
    void LookupReadOnlyClicked();
    void ChooseCardForm();
    void LinkTfBtnClick();
    void ChooseQueryForm();
    void LinkFieldBtnClick();
    void LinkFieldReeBtnClick();
    void GroupBtnClick();
    void EditQueryValues(bool macros);
    void TestLookupQuery();
    void EditLookupQuery();
    void ImportFieldBtnClick();
    void ImportGroupBtnClick();
    // The formula builder (build) or the check of a calculated column's formula.
    bool FormulaTool(bool build, QString& text, int* type);
};

// Registers the editor as the table-form catalogue's editor window.
void RegisterTfEditWindow();
void ReleaseTfEditWindow();
