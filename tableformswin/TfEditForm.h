/*
 * Lets a user edit one table-form description through a tabbed dialog whose state lives in two
 * layers: Qt controls, and editor objects that hold the rules for each page. Put methods carry
 * values from an editor object to its controls and Read methods carry them back, while Select and
 * Save methods wrap that exchange when a list row changes. LoadPages and StorePages do the same
 * for the window as a whole, and CheckAndSave relies on what they leave behind. The pages share
 * the description, its table's fields and the column being shown, so a change on one page can
 * matter to another.
 */
#pragma once
// "Табличная форма": the editor of one table-form description over the
// working copy it is given. The rules (check order, storing, key cascade,
// column kinds, titles, validity texts) are TfEditModel's; this window
// copies them to and from its controls.
#include "tableforms/TfEditModel.h"
#include "tableforms/TfEditPages.h"
#include "tableforms/TfLinkEdit.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TQueryInfo;
class QStackedWidget;
class QTabWidget;
class TTfTreePage;

// The class declares no signals or slots sections, so its methods have to be connected by member
// pointer or lambda; a string-based SLOT() lookup would not find them. The control pointers are
// public, which lets code outside the window read and drive them directly.
class TTfEditForm : public QDialog {
    Q_OBJECT
public:
    // Both man and info are kept as references, not copies, so the caller must keep them alive for
    // as long as the window exists. Edits reach the caller's own info object, and discarding them
    // is therefore the caller's concern.
    TTfEditForm(TTfMan& man, TTfInfo& info, bool readOnly, QWidget* owner = nullptr);
    // The member objects are destroyed before the QDialog base deletes the child widgets. A
    // handler that a child could still trigger at that late stage must not touch the editor
    // objects or table data.
    ~TTfEditForm() override;

    void LoadPages();
    // Belongs after LoadPages, because the controls hold the description's values only once they
    // have been filled from it.
    void StorePages();
    bool CheckAndSave();
    bool ConfirmClose();
    bool CheckColumn();
    // Answers a different question from Saved(): this one concerns edits, while Saved() returns a
    // flag that starts false and concerns storing. A caller that must refresh its own view after
    // the dialog closes needs Saved().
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
    // A line edit holds text even where a number is wanted, so it can be empty or unreadable.
    // QString::toInt gives 0 in both cases, and only its ok flag tells that from a typed 0. The
    // same holds for other numeric line edits here, such as ColWidthEdit.
    QLineEdit* HelpIDEdit;
    QCheckBox* CanLookup;
    // Four field choices and four values run in parallel: the same index, 0 to 3, addresses one
    // key field and its value. KeyFieldChanged takes that index, so changing the size of one array
    // means changing the other and every loop over them.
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
    // A spin box clamps what it is given, so its range has to be set before its value. With Qt's
    // default range of 0 to 99, for example, setValue(120) leaves 99 in the control.
    QSpinBox* FixedColEdit;
    QTabWidget* ColumnPage;
    QLineEdit* ColNameEdit;
    // Radio buttons under one parent exclude each other automatically. Sets such as this one,
    // TitleAlignBtn and UniqBtn therefore need separate parents or button groups, or choosing in
    // one set would clear another.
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
    // Being a multi-line control, it takes Enter as a line break instead of passing it on to the
    // dialog, and the text read from it can contain newline characters.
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
    // "Фильтр/поиск".
    QListWidget* CondList;
    QPushButton* NewCondBtn;
    QPushButton* DelCondBtn;
    QPushButton* CondMovUpBtn;
    QPushButton* CondMovDownBtn;
    QCheckBox* cbAllColumnFilter;
    QPushButton* CondDrawBtn;
    QTabWidget* CondPage;
    QWidget* CondDefSheet;
    QLineEdit* CondNameEdit;
    QLabel* CondFieldsLabel;
    QLineEdit* CondFieldsEdit;
    QPushButton* CondFieldsBtn;
    QCheckBox* IsDopCallLookup;
    QWidget* DopPanel;
    QRadioButton* DopTFormRBtn;
    QRadioButton* DopQFormRBtn;
    QLabel* DopLinkTfLabel;
    QLineEdit* DopLinkTfEdit;
    QPushButton* DopLinkTfBtn;
    QLabel* DopLinkFieldLabel;
    QLineEdit* DopLinkFieldEdit;
    QPushButton* DopLinkFieldBtn;
    // Shows one page at a time and has no tabs, so code must switch it whenever the source choice
    // changes. DopExprPages beside it is a tab widget, which the user can switch directly.
    QStackedWidget* DopSourceStack;
    QTabWidget* DopExprPages;
    QLineEdit* DopLookupRestrictExprEdit;
    QCheckBox* DopLookupRestrictPrefixChkBx;
    QLineEdit* DopLookupFilterExprEdit;
    QLineEdit* DopFormCaptionEdit;
    QGroupBox* DopQueryBox;
    QLabel* DopParamsLabel;
    QLabel* DopMacrosLabel;
    QPushButton* DopParamsBtn;
    QPushButton* DopMacrosBtn;
    QPushButton* DopQueryEditBtn;
    QPushButton* DopQueryTestBtn;
    QCheckBox* CallDopLookupEvent;
    // "Сортировки".
    QListWidget* OrderList;
    QPushButton* NewOrderBtn;
    QPushButton* DelOrderBtn;
    QPushButton* OrderMovUpBtn;
    QPushButton* OrderMovDownBtn;
    QWidget* OrderDefSheet;
    QLineEdit* OrderNameEdit;
    QComboBox* OrderIndexCmb;
    QLineEdit* IndexKeysEdit;
    QPushButton* IndexKeyBtn;
    QCheckBox* OrderDefault;
    QCheckBox* PrefSearch;
    QGroupBox* RadioSearch;
    QRadioButton* RadioSearchBtn[2];
    // "Итоги".
    QListWidget* TotlList;
    QPushButton* NewTotlBtn;
    QPushButton* DelTotlBtn;
    QPushButton* TotlMovUpBtn;
    QPushButton* TotlMovDownBtn;
    QWidget* TotlDefSheet;
    QLineEdit* TotlNameEdit;
    QLineEdit* TotlExprEdit;
    QPushButton* TotlExprWizardBtn;
    QPushButton* TotlExprCheckBtn;
    QLineEdit* TotlFormatEdit;
    QLineEdit* TotlFormatForNullEdit;
    QLineEdit* TotlFormatForNegEdit;
    // "Дерево групп".
    TTfTreePage* TreePage = nullptr;

    // "Инструменты".
    QListWidget* ToolsList;
    QPushButton* NewToolBtn;
    QPushButton* DelToolBtn;
    QPushButton* UpToolBtn;
    QPushButton* DownToolBtn;
    QTabWidget* ToolPropPage;
    QLineEdit* ToolIDEdit;
    QPushButton* ToolIDBtn;
    QLineEdit* ToolHintEdit;
    QPushButton* PictBtn;
    QLineEdit* PictNumGlyphsEdit;
    QPushButton* PictLoadBtn;
    QPushButton* PictCopyBtn;
    QPushButton* PictPasteBtn;
    QCheckBox* ToolDisableChkBx;
    QCheckBox* cbHideWhenReadOnly;
    // The captions give the index order: 0 is no action, 1 a procedure, 2 a program and 3 a table.
    // Code that turns an index into an action depends on this order, so a new kind cannot be
    // inserted in the middle without adjusting it.
    QRadioButton* ActionBtn[4]; // "нет", "процедура", "программа", "таблица"
    QStackedWidget* ActionNoteBook;
    QLineEdit* edBPName;
    QPushButton* btBPName;
    QPushButton* btnEdit;
    QPlainTextEdit* Memo1;
    QTabWidget* DetailTabs;
    QLineEdit* LinkTFDetail;
    QPushButton* btTFDetail;
    QCheckBox* cbDetailReadonly;
    QCheckBox* cbInheritReadOnly;
    QLineEdit* MasterKeyEdit;
    QPushButton* btMasterKey;
    QLineEdit* DetailKeyEdit;
    QPushButton* btDetailKey;
    QLineEdit* DetailCaptionEdit;
    QCheckBox* LocalMenuChkBox;
    QLabel* HotKeyLabel;
    // The control can record a sequence of up to four key combinations, so code that wants a
    // single hot key has to take the first one. Clearing it yields an empty sequence.
    QKeySequenceEdit* HotKeyCmb;
    // "Реакция на события".
    QListWidget* EvList;
    // Index 0 is no handler, 1 a handler named by alias and 2 a handler given as text. The
    // numbering is separate from ActionBtn's, where 2 means a program.
    QRadioButton* EventKindBtn[3]; // "нет", "псевдоним", "текст"
    QStackedWidget* EventOptNoteBook;
    QLineEdit* edEventBPName;
    QPushButton* btEventBPName;
    QPushButton* btnEventEdit;
    QPlainTextEdit* Memo2;
    QGroupBox* RadioError;
    QRadioButton* RadioErrorBtn[2];
    // The page editors (widget-free rules).
    TTfCondEditor& Conds() { return m_cond; }
    TTfOrderEditor& Orders() { return m_ord; }
    TTfTotalEditor& Totals() { return m_tot; }
    TTfToolEditor& Tools() { return m_tool; }
    TTfEventEditor& Events() { return m_ev; }
    // The question about a standard operation's hot key; tests answer it.
    std::function<bool(const QString&)> ConfirmHotKey;
    // Choices that the wizard library makes; tests answer them.
    std::function<bool(QWidget*, QString&)> PickPlace;
    // The result has no separate success flag, unlike PickPlace, so a cancelled choice can be told
    // only from the returned text.
    std::function<QString(QWidget*)> ChooseQueryName;
    // The builder (build) or the check of a link expression: 0 restriction,
    // 1 filter, 2 server filter, 3 caption.
    void LinkFormula(int which, bool build);
    // Indexes 0 to 3 are the programmer's events and 4 to 7 the procedures'. The first three match
    // at a distance of four, so change is 1 and 5, but the last pair does not: 3 is calc while 7
    // is hyperlink. Adding 4 to an index is therefore valid only for 0 to 2.
    QCheckBox* EventBox[8]; // programmer: lookup, change, validate, calc; procedures: lookup, change, validate, hyperlink
    QLineEdit* CustCalcFieldNameEdit;

protected:
    // QDialog itself turns Escape into a rejection and Enter into a press of the default button. A
    // key that this override does not pass to the base class loses that behaviour.
    void keyPressEvent(QKeyEvent* event) override;
    // Accepting or ignoring the event decides the outcome: an ignored close event leaves the
    // window open with its edits intact.
    void closeEvent(QCloseEvent* event) override;
    // Show events can arrive more than once in a window's life, for instance when it is hidden and
    // shown again, so work meant to happen once needs a flag to guard it.
    void showEvent(QShowEvent* event) override;

private:
    TTfMan& m_man;
    // A const method can still write through this reference, because constness stops at the
    // reference itself. The const on IsModified and GeneralValues therefore does not protect the
    // description.
    TTfInfo& m_info;
    bool m_readOnly;
    bool m_tracking = false;
    bool m_committingOnExit = false;
    // Destroying this handle does not break the connection it names; ending it takes an explicit
    // disconnect, or the destruction of the sender or receiver.
    QMetaObject::Connection m_focusWatch;
    bool m_saved = false;
    bool m_fieldsPending = true;
    bool m_loadedOnce = false;
    // Starts at 0, the first tab. QTabWidget's currentChanged signal gives only the new index,
    // after the switch, so the page being left has to be remembered separately.
    int m_lastPage = 0;
    TTblItemPtr m_tblItem;
    TTblInfo m_tblInfo;
    TTfKeyPanel m_keys;
    TTfColumnEditor m_col;
    // Null while no column is shown. A plain pointer neither keeps a column alive nor clears
    // itself when the column goes, so code that deletes or reloads columns has to reset it before
    // the next read of the controls.
    TTfColumn* m_shown = nullptr;
    TTfLinkEditor m_link;
    TTfImportEditor m_imp;
    TTblInfo m_lookupTbl; // the lookup-table column's table
    TTfCondEditor m_cond;
    TTfOrderEditor m_ord;
    TTfTotalEditor m_tot;
    TTfToolEditor m_tool;
    TTfEventEditor m_ev;
    QString m_pictureFolder;

    void BuildGeneral();
    void BuildColumns();
    // Returns the finished page for the caller to insert. Adding it to a tab widget makes that
    // widget its parent, which then deletes it.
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
    // Filling controls from code raises many of the same signals as typing, such as textChanged
    // and currentIndexChanged. Handlers that mark the description modified or read controls back
    // must be kept quiet meanwhile, or half-filled controls would be taken for user input.
    void PutColumnControls();
    void ReadColumnControls();
    // QListWidget has already moved its current row when it signals the change. Refusing to leave
    // a column thus means setting the old row back, which raises the signal again.
    bool LeaveColumn(bool check);
    void UpdateColumnButtons();
    void UpdateFixedColumns();
    void NewColumn();
    void DeleteColumn();
    void AddAllColumns();
    void DeleteAllColumns();
    // The sign of step gives the direction, so both ends need a check: among four columns, row 0
    // with step -1 gives -1 and row 3 with step 1 gives 4, both outside 0 to 3.
    void MoveColumn(int step);
    void KindClicked(int kind);
    void FieldChosen();
    // The lookup pages.
    QWidget* BuildColumnLink();
    QWidget* BuildLinkMain();
    QWidget* BuildLinkImport();
    QWidget* BuildLinkChildren();
    void ShowLinkPages();
    // The callback arrives by reference and may be a temporary. Since it runs on a later mouse
    // press, whatever handles that press must hold its own copy.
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
    // The parameter (or macro-parameter) values of a lookup query.
    // The column's query may name the table's fields; the condition's may not.
    void EditQueryValues(TQueryInfo* query, bool macros, bool ownTable);
    void TestLookupQuery();
    void EditLookupQuery();
    // The query edited in the query wizard: its name, and its description
    // reloaded with the values typed so far; false when nothing was edited.
    bool EditQueryOf(const QString& current, std::shared_ptr<TQueryInfo>& query, QString& name);
    void ImportFieldBtnClick();
    void ImportGroupBtnClick();
    // The list pages.
    QWidget* BuildConditions();
    QWidget* BuildOrders();
    // Takes the totals mode control ready-made, so that control must be created before this page
    // is built.
    QWidget* BuildTotals(QWidget* totalsMode);
    QWidget* BuildTools();
    QWidget* BuildEvents();
    void LoadListPages();
    void StoreListPages();
    void SetReadOnlyListPages();
    void PutCondView();
    void ReadCondView();
    void SelectCond(int row);
    void SaveCond();
    void CondListKey(int key);
    void DopLinkTfBtnClick();
    void DopLinkFieldBtnClick();
    void DopFormula(int which, bool build);
    // The builder (build) or the type check of a page's formula edit.
    void ExpressionTool(QLineEdit* edit, const TTblInfo* second, bool ownFields, int required,
                        const QString& wrongType, bool build);
    void ChooseCondField();
    void AllColumnFilterClicked();
    void CondDrawBtnClick();
    // Carries both names because conditions, sort orders and other parts that refer to a column by
    // name need the old one to find the reference and the new one to replace it.
    void ColumnsChanged(int mode, const QString& oldName, const QString& newName);
    void PutOrderView();
    void ReadOrderView();
    void SelectOrder(int row);
    // Returns a result, as CommitToolButton does, so the caller can learn that the entry was not
    // accepted and stay on its row. SaveCond, SaveTotl and SaveEvent return nothing and cannot
    // report a refusal.
    bool SaveOrder();
    bool CheckOrderKeys();
    void ChooseSortField();
    void PutTotlView();
    void ReadTotlView();
    void SelectTotl(int row);
    void SaveTotl();
    void TotlFormula(bool build);
    void PutToolView();
    void ReadToolView();
    void SelectTool(int row);
    bool CommitToolButton();
    void ToolChanged(bool raise);
    void ChooseStandardButton();
    void LoadPicture();
    void PastePicture();
    void ShowPicture();
    void ChooseProcedure(QLineEdit* edit);
    void EditProcedure(QLineEdit* edit);
    void ChooseDetailForm();
    void ChooseDetailKey();
    void ChooseMasterKey(bool fromMouse);
    void PutEventView();
    void ReadEventView();
    void SelectEvent(int row);
    void SaveEvent();
    // The formula builder (build) or the check of a calculated column's formula.
    bool FormulaTool(bool build, QString& text, int* type);
};

// Registers the editor as the table-form catalogue's editor window.
void RegisterTfEditWindow();
// Counterpart of RegisterTfEditWindow; the two calls belong in a pair around the period in which
// the catalogue may open this editor.
void ReleaseTfEditWindow();
