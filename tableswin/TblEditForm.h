/*
 * Edits one table description in a tabbed dialog that holds the working copy, the controls and the
 * current selections together. Data moves from the selected field, index or import variant into
 * the controls through the Show methods and back through the Store methods, with the PageInput
 * structures carrying control values out to the editing rules. Handlers work on m_curField,
 * m_curIndex, m_curImport and m_curTrigger, so these have to point at the selected object before a
 * Show or Store call. Code that fills the lookup controls switches m_loaded off meanwhile, to tell
 * its own changes from the user's. EditTblInfoInWindow wraps the dialog for callers that need just
 * a yes or no.
 */
#pragma once
// "Описание таблицы": the table page, the fields, the indexes and the
// special page over a working copy (TTblEditor) that reaches the catalogue
// only on "Сохранить", OK or before a command on the physical table.
#include "tables/TblEdit.h"
#include "tables/TblLookupEdit.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTextEdit;
// A forward declaration is enough here because the form holds the query through a unique_ptr; code
// that creates or destroys that pointer needs the full type.
class TQueryInfo;

class TTblEditForm : public QDialog {
    Q_OBJECT
public:
    // The description comes in as a const reference, so edits cannot reach the caller's object
    // through it. The readOnly flag ends in m_readOnly, which has no default and must be set here.
    TTblEditForm(TTblMan& man, const TTblInfo& info, const QStringList& databases, bool readOnly,
                 QWidget* owner = nullptr);
    // Defined out of line because m_lookupQuery is a unique_ptr to TQueryInfo, incomplete in this
    // header; an inline destructor would not compile for files that include just this one.
    ~TTblEditForm() override;

    // Hands out the form's own member, so the reference is good only while the dialog exists.
    TTblEditor& Editor() { return m_editor; }
    bool Saved() const { return m_editor.Saved(); }

    bool SaveDescription();
    // Connected both to user-only signals such as textEdited and to textChanged, which also fires
    // on setText. That is why the lookup code turns m_loaded off around its own fills.
    void MarkChanged();
    bool AskSaveChanges();
    void ChangeScript();
    bool StoreField();
    bool StoreIndex();

    // The control pointers have no initial value and are set when the pages are built, so nothing
    // may use them before that. The lookup widgets get a Qt parent from the layouts and tab
    // widgets they are put into, and the parent deletes them.
    QTabWidget* TblPage;
    QWidget* TblSheet;
    QWidget* FieldsSheet;
    QWidget* IndexesSheet;
    QWidget* tsTriggers;
    QWidget* TblSpecialSheet;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* SaveBtn;
    QPushButton* HelpBtn;

    QLineEdit* TblDescEdit;
    QLineEdit* TblAliasEdit;
    QLineEdit* TblTypeEdit;
    QPushButton* TblTypeBtn;
    QComboBox* DbAliasCmb;
    QLineEdit* TblNameEdit;
    QPushButton* SelTblNameBtn;
    QComboBox* DBMSCmb;
    QPushButton* CreatTableBtn;
    QPushButton* LoadDataBtn;
    QPushButton* RestructBtn;
    QPushButton* DeleteTable;
    QLabel* NumFieldsLabel;
    QLabel* NumIndexesLabel;
    QCheckBox* cbCreateTable;
    QCheckBox* cbRefreshBeforeEdit;
    QComboBox* rbRefreshAfter;
    QTextEdit* RichEditScript;
    QGroupBox* gbHistory;
    QLineEdit* AliasTblHistoryEdit;
    QPushButton* AliasTblHistoryBtn;
    QLineEdit* FieldRealUniqEdit;
    QPushButton* FieldRealUniqBtn;
    QComboBox* HistoryRegimRadioGroup;
    QLineEdit* FieldDateHistoryEdit;
    QPushButton* FieldDateHistoryBtn;

    QListWidget* FieldList;
    QPushButton* NewFldBtn;
    QPushButton* DelFldBtn;
    QPushButton* FldMovUpBtn;
    QPushButton* FldMovDownBtn;
    QPushButton* MestaBtn;
    QLabel* lbMesto;
    QLineEdit* edFindField;
    QPushButton* btnFindField;
    QPushButton* btnFindNextField;
    QTabWidget* FldPage;
    QWidget* FldMainSheet;
    QWidget* FldValidateSheet;
    QWidget* FldLookupSheet;
    QWidget* FldSpecialSheet;
    QRadioButton* FldIsValListRbtn;
    QRadioButton* FldNoValListRbtn;
    QPlainTextEdit* FldValListMemo;
    QLabel* FldValListCount;
    QRadioButton* FldUniqNoneRbtn;
    QRadioButton* FldUniqYesRbtn;
    QRadioButton* FldUniqWarnRbtn;
    QLineEdit* UniqErrorMsgEdit;
    QCheckBox* cbUseTrim;
    QCheckBox* FldRangeChkBx;
    QLineEdit* FldRangeBeginEdit;
    QLineEdit* FldRangeEndEdit;
    QLineEdit* RangeCheckErrorMsgEdit;
    QCheckBox* FldVerifyExprChkBx;
    QLineEdit* FldVerifyExprEdit;
    QLineEdit* FldVerifyErrMsgEdit;
    QPushButton* FldVerifyExprCheckBtn;
    QPushButton* FldVerifyExprWizardBtn;
    QCheckBox* NoChngFieldName;
    QCheckBox* NoChngFieldType;
    QCheckBox* NoChngFieldLen;
    QCheckBox* NoHistory;
    QLineEdit* FldDescEdit;
    QLineEdit* FldAliasEdit;
    QLineEdit* FieldNameEdit;
    QComboBox* FldTypeCmb;
    QComboBox* FldSubTypeCmb;
    QLineEdit* FldLenEdit;
    QLineEdit* FldDecEdit;
    QRadioButton* FldAllowNullRbtn;
    QRadioButton* FldNoNullRbtn;
    QCheckBox* cbMemoField;
    QRadioButton* FldIsDefaultValRbtn;
    QRadioButton* FldNoDefaultValRbtn;
    QRadioButton* FldIsDefDateRbtn;
    QRadioButton* FldIsDefUserRbtn;
    QRadioButton* FldIsDefUniqRbtn;
    QComboBox* FldDefaultValCmb;
    QCheckBox* cbChangedVal;
    QCheckBox* CanBeFake;

    QListWidget* IndexList;
    QPushButton* NewIndexBtn;
    QPushButton* DelIndexBtn;
    QPushButton* CreatIndexBtn;
    QPushButton* CreatAllIndexBtn;
    QPushButton* IndexMovUpBtn;
    QPushButton* IndexMovDownBtn;
    QPushButton* IndexKeyBtn;
    QPushButton* bPK_IndexDelete;
    QTabWidget* IndexSheets;
    QWidget* IndexDescSheet;
    QWidget* IndexSpecialSheet;
    QLineEdit* IndexNameEdit;
    QLineEdit* IndexDescEdit;
    QLineEdit* IndexKeyEdit;
    QLineEdit* IndexFileNameEdit;
    QComboBox* IndexKeyTypeRgr;
    QCheckBox* IndexPrimary;
    QCheckBox* IndexUniq;
    QLineEdit* UniqViolMsgEdit;
    QCheckBox* IndexCaseInsensitive;
    QCheckBox* IndexNoOpen;
    QCheckBox* cbCreateIndexes;
    QCheckBox* cbCreateIndexes1;
    QLineEdit* FldGroupEdit;
    QPushButton* FldGroupBtn;

    // "Связь со справочником"
    QTabWidget* LookupPage;
    // The three pages of the lookup sheet: the field's own link, the values it takes over from
    // other links, and a list of the fields linked to it. They are disabled together when no field
    // is selected.
    QWidget* MainLinkPage;
    QWidget* ImportLinkPage;
    QWidget* ChildLinkPage;
    QLabel* FldLookupTypeLabel;
    QComboBox* FldLookupTypeCmb;
    // The checked button is the source the user sees: 0 for TFormRBtn, 1 for ReeRBtn, 2 for
    // QFormRBtn. Right after a click it differs from the field's LookupSource until
    // SwitchLookupSource has run.
    QRadioButton* TFormRBtn;
    QRadioButton* ReeRBtn;
    QRadioButton* QFormRBtn;
    QLabel* FldLookupTfLabel;
    // Read-only display text of the form "name - [caption]". The name is taken back out with
    // AliasOfDisplayText, so whatever writes here has to keep that shape.
    QLineEdit* FldLookupTfEdit;
    QPushButton* FldLookupTfBtn;
    QLabel* FldLookupFieldLabel;
    // Shares its grid cell with LinkFieldReeEdit: this edit is shown for sources 0 and 2, the
    // other for source 1.
    QLineEdit* FldLookupFieldEdit;
    QPushButton* FldLookupFieldBtn;
    // Can be typed into, unlike FldLookupFieldEdit, and holds the bare text without a caption. A
    // change here may also change which link types are on offer.
    QLineEdit* LinkFieldReeEdit;
    QPushButton* LinkFieldReeBtn;
    QLabel* FldLookupGroupLabel;
    QLineEdit* FldLookupGroupNomEdit;
    QPushButton* btnGroup;
    QLabel* FldLookupAddLabel;
    QCheckBox* FldLookupAutoAddChkBx;
    QTabWidget* LookupOptions;
    QWidget* TabSheet3;
    QWidget* TabSheet4;
    QWidget* tsFldLookupSFilter;
    QWidget* TabSheet1;
    QWidget* tsMsgText;
    QLineEdit* FldLookupRestrictExprEdit;
    QPushButton* FldLookupRestrictExprWizardBtn;
    QPushButton* FldLookupRestrictExprCheckBtn;
    QCheckBox* FldLookupRestrictPrefixChkBx;
    QCheckBox* FldLookupRestrictValidateChkBx;
    QLineEdit* FldLookupFilterExprEdit;
    QPushButton* FldLookupFilterExprWizardBtn;
    QPushButton* FldLookupFilterExprCheckBtn;
    QCheckBox* FldLookupFilterValidateChkBx;
    QLineEdit* FldLookupSFilterExprEdit;
    QPushButton* FldLookupSFilterExprWizardBtn;
    QPushButton* FldLookupSFilterExprCheckBtn;
    QCheckBox* FldLookupSFilterValidateChkBx;
    QCheckBox* FldLookupSHideEditButtonChkBx;
    QLineEdit* FormCaptionEdit;
    QPushButton* FormCaptionExprWizardBtn;
    QPushButton* FormCaptionExprCheckBtn;
    QLabel* lbMsgText;
    QPlainTextEdit* mmMsgText;
    // Shown or hidden by EnableLookupControls; its counts and buttons describe m_lookupQuery.
    QGroupBox* QueryParamsBox;
    QLabel* QFormParamsCountLabel;
    QLabel* QFormMParamsCountLabel;
    QPushButton* QParamsEditBitBtn;
    QPushButton* MacroParamsBitBtn;
    QPushButton* QueryTestBitBtn;
    QPushButton* QueryEditBtn;
    // "Забор значения"
    QLabel* ImportGroupNoLabel;
    QLineEdit* ImportGroupNoEdit;
    QPushButton* btnImportGroup;
    QLabel* LabelIstVib;
    // More than a caption: GetImportSource works out the source of the shown variant from this
    // label's text, so write it through SetImportSourceCaptions only.
    QLabel* LabLookupSource;
    QLabel* ImportTfLabel;
    QLineEdit* ImportTfEdit;
    QLabel* ImportFieldLabel;
    QLineEdit* ImportFieldEdit;
    QPushButton* ImportFieldBtn;
    QCheckBox* CheckOwnLink;
    QLabel* LabelAbsent;
    // Its row number is the stored value: rows 0 to 3 map straight to OnAbsent, and -1 means no
    // variant is shown. Reordering the items would change the meaning of saved descriptions.
    QComboBox* ComboAbsent;
    // Row n stands for item n of the field's ImportedLookups, so adding and deleting must touch
    // both in step.
    QListWidget* ListImport;
    QPushButton* btnAddImported;
    QPushButton* btnDelImported;
    // "Связанные поля"
    QLabel* Label16;
    QLabel* LabelMainField;
    QListWidget* ListChildren;

    // "Триггеры"
    QListWidget* TriggersList;
    QPushButton* bNewTrigger;
    QPushButton* bDropTrigger;
    QPushButton* bTriggerChange;
    QPushButton* bTriggerEdit;
    QPushButton* bCreateTrigger;
    QPushButton* bCreateAllTriggers;
    QPushButton* bDeleteTrigger;
    QPushButton* bDropTriggers;

public slots:
    void OkBtnClick();
    void CancelBtnClick();
    void SaveBtnClick();
    void HelpBtnClick();
    void TblAliasChanged();
    void DbAliasChanged();
    void DBMSChanged();
    void CreatTableBtnClick();
    void LoadDataBtnClick();
    void RestructBtnClick();
    void DeleteTableClick();
    void SelectField();
    void NewFldBtnClick();
    void DelFldBtnClick();
    void FldTypeChanged();
    void SelectIndex();
    void NewIndexBtnClick();
    void DelIndexBtnClick();
    void IndexPrimaryClick();
    void CreatIndexBtnClick();
    void CreatAllIndexBtnClick();
    void TblTypeBtnClick();
    void FldMovUpBtnClick();
    void FldMovDownBtnClick();
    void IndexMovUpBtnClick();
    void IndexMovDownBtnClick();
    void MestaBtnClick();
    void edFindFieldChange();
    void btnFindFieldClick();
    void btnFindNextFieldClick();
    void AliasTblHistoryEditChange();
    void AliasTblHistoryBtnClick();
    void FieldRealUniqBtnClick();
    void FieldDateHistoryBtnClick();
    void IndexKeyBtnClick();
    void bPK_IndexDeleteClick();
    void FldIsValListRbtnClick();
    void FldValListChanged();
    void FldUniqRbtnClick();
    void FldRangeChkBxClick();
    void FldVerifyExprChkBxClick();
    void FldVerifyExprCheckBtnClick();
    void FldVerifyExprWizardBtnClick();
    void NoChangeBoxesClick();
    void SelTblNameBtnClick();
    void FldGroupBtnClick();
    // The lookup sheet.
    void FldLookupTypeCmbClick();
    void TFormRBtnClick();
    void ReeRBtnClick();
    void FldLookupTfBtnClick();
    void FldLookupFieldBtnClick();
    void LinkFieldReeBtnClick();
    void LinkFieldReeEditChange();
    void FldLookupAddLabelClick();
    void btnGroupClick();
    void QParamsEditBitBtnClick();
    void MacroParamsBitBtnClick();
    // Edits the macro parameters when macros is true, the ordinary ones otherwise; both buttons
    // end up here.
    void EditLookupQueryParams(bool macros);
    // The reference book's form is named and found; else says so under the caption.
    bool LookupFormNamed(const QString& caption);
    void QueryTestBitBtnClick();
    void QueryEditBtnClick();
    // The import sheet.
    void ListImportClick();
    void btnAddImportedClick();
    void btnDelImportedClick();
    void btnImportGroupClick();
    void ImportFieldBtnClick();
    void CheckOwnLinkClick();
    // The triggers page.
    void SelectTrigger();
    void bNewTriggerClick();
    void bDropTriggerClick();
    void bTriggerChangeClick();
    void bTriggerEditClick();
    void bCreateTriggerClick();
    void bCreateAllTriggersClick();
    void bDeleteTriggerClick();
    void bDropTriggersClick();

public:
    void SetLookupCaptions(int source);
    // Applies the control states computed for the current field, and clears edits where the
    // computed state asks for it. Call it before filling the controls, as ShowLookup does, or the
    // fresh values may be wiped.
    void EnableLookupControls(bool target, bool options);
    // Needs a current field. With target false the object, link and group edits are not reloaded
    // from the field, which keeps what the user has on screen when just the link type changes.
    void ShowLookup(bool target, bool options);
    // Copies the page into the current field; the two flags say which halves of it take part. Does
    // nothing without a current field.
    void StoreLookup(bool target, bool options);
    void ShowLookupTarget(const QString& object, const QString& link);
    // Expects the radio button to be already on the new source while the field still carries the
    // old one; the difference between them drives the switch.
    void SwitchLookupSource();
    void LoadLookupQuery();
    void ChooseLookupQuery();
    void ChooseLookupTf();
    void ShowImportsAndLinks();
    // Overwrites the import controls, so StoreImport has to run first if the variant on screen is
    // to be kept. The argument must not be null.
    void ShowImport(TImportedLookup* lookup);
    void ShowImportTarget(int source, const QString& object, const QString& link);
    void StoreImport();
    void UpdateImportLine();
    // The argument says whether a variant is shown, not whether editing is allowed; m_readOnly is
    // weighed in separately.
    void EnableImportControls(bool on);
    void SetImportSourceCaptions(int source);
    int GetImportSource() const;
    TTblTrigger* ChooseTrigger(TTblTrigger* trigger);
    void EnableTriggerCommands(bool on);
    // The expression checks: 0 restriction, 1 filter, 2 server filter, 3 caption.
    void CheckLookupExpression(int which);
    void LookupExpressionWizard(int which);
    // Test hooks: the choosers of a trigger query, a query form and a
    // register element, and the columns of a physical table.
    std::function<QString(QWidget*)> ChooseTriggerQuery;
    std::function<QString(QWidget*)> ChooseLookupQueryName;
    // The string is both input and output: it starts with the current element and is taken over
    // when the call returns true.
    std::function<bool(QWidget*, QString&)> PickPlace;
    // Borrowed from the field's ImportedLookups; deleting the variant ends its life. Null when the
    // field has no variants.
    TImportedLookup* CurImport() const { return m_curImport; }
    TTblTrigger* CurTrigger() const { return m_curTrigger; }

    // Appends a chosen field of the description to the edit (";"-separated).
    void ChooseTblField(QLineEdit* edit, int button);
    void SearchField(bool fromStart);
    void ShowHistoryGroup(int serverType);
    void SetRefreshBeforeEditBox(bool registerType, bool stored);
    // The version of the database engine's FoxPro index support.
    std::function<int()> EngineVersion = [] { return 500; };

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void LoadControls();
    void FillDbmsCombo(const QString& dbAlias);
    int SelectedServerType() const;
    TTblPageInput TablePage() const;
    TFieldPageInput FieldPage() const;
    void ShowField(TTblField* field);
    void ApplyFieldTypeUi();
    TIndexPageInput IndexPage() const;
    void ShowIndex(TTblIndex* index);
    void ApplyIndexUi();
    void ShowTableType(const QString& type);
    void MoveField(int step);
    void MoveIndex(int step);
    void ShowValidity(const TTblField* field);
    void FocusRefused(const TTblEditCheck& check);
    // Shows a refused check and focuses its control; true when it passed.
    bool Accepted(const TTblEditCheck& check);
    // Saves pending changes before a command; false when the save failed.
    bool SaveBeforeCommand();
    void ShowCommandError(const std::exception& e);

    void BuildLookupSheet();
    void BuildTriggersPage();
    // Loads the whole lookup sheet. Its helpers read m_curField rather than the argument, so both
    // have to be the same field, or both null.
    void ShowFieldLookup(TTblField* field);
    // Rebuilds the type list, in full or reduced form, and selects the current field's type in it.
    void FillLookupTypes(bool reduced);
    // The type code behind the selected row, which in a reduced list need not equal the row
    // number.
    int CurrentLookupType() const;
    int CheckedLookupSource() const;
    TLookupPageInput LookupPageInput() const;
    // The edit for the same numbers that CheckLookupExpression takes.
    QLineEdit* LookupExpressionEdit(int which) const;
    void RunTriggerCommand(const std::function<bool(TTblMan&, const TTblInfo&)>& command);
    int TypeOfLookup() const;

    // The working copy and the table manager behind it; field and table pointers in this class
    // lead into its data.
    TTblEditor m_editor;
    // Keeps the texts of a lookup source while the user tries another one. It concerns one field
    // and is emptied when another is shown.
    TLookupSourceMemory m_sourceMemory;
    // The query form of the main link with the field's parameter settings applied. May be null or
    // have an empty Alias, so check both before using its captions.
    std::unique_ptr<TQueryInfo> m_lookupQuery;
    // Description of the table behind the main link's table form. It gives field captions, the
    // field chooser's list and the extra fields a filter expression may name.
    std::unique_ptr<TTblInfo> m_lookupInfo;
    // The same for the import sheet, kept apart so that looking at a variant does not disturb the
    // main link.
    std::unique_ptr<TTblInfo> m_importInfo;
    // Points into m_curField's ImportedLookups and is owned there. StoreImport checks that it
    // still belongs to the current field before writing through it.
    TImportedLookup* m_curImport = nullptr;
    TTblTrigger* m_curTrigger = nullptr;
    // Written by FillLookupTypes: true while the combo offers the full list of link types.
    bool m_lookupFull = true;
    QWidget* m_decLabel = nullptr;
    // Without a default on purpose of the constructor argument; until set, its value is undefined.
    bool m_readOnly;
    // False while code fills controls. Fillers save the old value and put that back instead of
    // plain true, so nested fills do not switch it on too early.
    bool m_loaded = false;
    bool m_closing = false;
    // The field the page shows, null for none. The lookup handlers return early on null.
    TTblField* m_curField = nullptr;
    TTblIndex* m_curIndex = nullptr;
};

// Opens the window modally for the description; true when it was saved.
bool EditTblInfoInWindow(TTblMan& man, TTblInfo& info, const QStringList& databases, bool readOnly,
                         QWidget* owner = nullptr);
