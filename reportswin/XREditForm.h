/*
 * Edits one report template in a tabbed dialog that holds a reference to a TXREditModel. Show
 * methods copy model data into the controls. Input methods gather the controls into plain structs,
 * which the Store methods pass to the model to be checked and written. m_shown and m_group point
 * to the header element and the group on display, and m_loading separates a fill by code from an
 * edit by the user. Most typed values reach the model at a store, so an operation that rebuilds a
 * page, such as adding or moving a group, stores the shown group first.
 */
#pragma once
// "Описание шаблона отчета": one report template of the system's own kind
// on six pages. The working copy, its changed flag, the store order, the
// source rules and the header tree's operations are TXREditModel's; the
// window shows them and hands the user's gestures to it.
#include "reports/XRBandEdit.h"
#include "reports/XREditModel.h"
#include "tables/TblInfo.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TChartPage;

class TXREditForm : public QDialog {
    Q_OBJECT
public:
    // The model is kept by reference in m_model, so it has to outlive the form.
    explicit TXREditForm(TXREditModel& model, QWidget* parent = nullptr);
    ~TXREditForm() override;

    TXREditModel& Model() { return m_model; }
    // The typed general page.
    TXRGeneralInput GeneralInput() const;
    // The current source description (none for a program source).
    const TTblInfo* SourceDescription() const { return m_source; }

    void LoadTemplate();
    void OkBtnClick();
    void SaveBtnClick();
    void CancelBtnClick();
    void TestBtnClick();
    void HelpBtnClick();
    // Source.
    void SetSourceKind(int kind);
    void ShowSource();
    void ChooseTable();
    void TblInfoBtnClick();
    void TblSortingBtnClick();
    void ChooseQueryBtnClick();
    void QueryPathEditChange();
    void FilterWizard(bool mergeCondition);
    void FilterCheck(bool mergeCondition);
    void ChooseTf();
    void ChooseBP();
    void PrtSetupBtnClick();
    // Header tree.
    void FillHeaderTree();
    TXRHeaderItem* SelectedHeaderItem() const;
    void SelectHeaderItem(TXRHeaderItem* item);
    void NewItemBtnClick();
    void AddToSubLvlBtnClick();
    void DelItemBtnClick();
    void ItemMovUpBtnClick();
    void ItemMovDownBtnClick();
    void ColsByFldsBtnClick();
    // A drop of the selected element on the item's node.
    bool DropOn(TXRHeaderItem* target);
    // Element pages.
    TXRElementInput ElementInput() const;
    // The result carries a borrowed pointer to m_lookupDesc. Use it before another element or
    // reference table is shown, because that replaces the description.
    TXRColumnInput ColumnInput() const;
    // Returns true when the model accepts the values, and also when no element is shown or the
    // model is view-only, so the caller may go on. On false the page and control concerned are
    // already in front of the user.
    bool StoreShownElement(bool full);
    void EnableItemControls();
    // The button number is the column's source: 0 a field, 1 an expression, 2 a lookup in a
    // reference table. ColumnInput reports the same numbers as SourceButton.
    void ShowColumnSource(int button);
    void ColExprWizardBtnClick();
    void ColExprCheckBtnClick();
    void CapExprCheckBtnClick();
    void ChooseCrossQuery();
    // The chooser may have changed the queries of that DAT file: a source
    // query from it is read again, its key and column fields kept.
    void ReloadSourceQueryOf(const QString& path);
    // Groups page.
    void FillGroupList();
    TXRGroup* SelectedGroup() const { return m_group; }
    void GroupListClick();
    TXRGroupInput GroupInput() const;
    // True also when there is no group or the model is view-only. Call it before anything that
    // refills the group list, because the refill overwrites the typed values.
    bool StoreShownGroup(bool full);
    void NewGroupBtnClick();
    void DelGroupBtnClick();
    void MoveGroup(int step);
    void TotalsGroupBtnClick();
    // Rebuilds both line lists. The line given is made current in its own list; a list that does
    // not contain it falls back to its first line.
    void ShowGroupLines(TXRTotalLine* select = nullptr);
    // Kind 0 is a header line and 1 a footer line. With space set the line is added without
    // opening the band editor.
    void NewLineBtnClick(int kind, bool space);
    // Returns true when the editor was accepted and also changed something. An accepted editor
    // without changes gives false; m_bandAccepted keeps that difference.
    bool EditBandLine(int kind);
    void DelLineBtnClick(int kind);
    void MoveLine(int kind, int step);
    // Bands page.
    TXRBandsInput BandsInput() const;
    // The tag is 0 to 3 and serves both as the switch index and as the page index of the band.
    void TitleBandCHBClick(int tag);
    void TitleBandPagesChange();
    void bnEvalClick();
    void bnCheckClick();
    void bnFullScrClick();
    void bnChoosTitleQClick();
    void bnParamsClick();
    // Opens the band editor; tests replace it.
    std::function<bool(TXRBandEditModel&)> RunBandEditor;
    // The text window of "Редактировать в окне"; tests replace it.
    std::function<bool(QStringList& lines, const QString& caption)> RunTextWindow;

    QTabWidget* RepPages = nullptr;
    QLineEdit* RepAliasEdit = nullptr;
    QLineEdit* RepCaptionEdit = nullptr;
    QRadioButton* TblRbtn = nullptr;
    QRadioButton* QueryRbtn = nullptr;
    QRadioButton* ProgramRbtn = nullptr;
    QWidget* TablePanel = nullptr;
    QLineEdit* TblAliasEdit = nullptr;
    QToolButton* TblAliasBtn = nullptr;
    QPushButton* TblInfoBtn = nullptr;
    QLineEdit* TblSortingEdit = nullptr;
    QToolButton* TblSortingBtn = nullptr;
    QWidget* QueryPanel = nullptr;
    QLineEdit* QueryPathEdit = nullptr;
    QLineEdit* QueryAliasEdit = nullptr;
    QPushButton* ChooseQueryBtn = nullptr;
    QLineEdit* QueryDescEdit = nullptr;
    QWidget* ConditionPanel = nullptr;
    QLineEdit* DSrcFilterEdit = nullptr;
    QLineEdit* DSrcGroupEdit = nullptr;
    QToolButton* FilterWizardBtn = nullptr;
    QToolButton* FilterCheckBtn = nullptr;
    QToolButton* GroupWizardBtn = nullptr;
    QToolButton* GroupCheckBtn = nullptr;
    QGroupBox* TfBox = nullptr;
    QLineEdit* TfAliasEdit = nullptr;
    QToolButton* TfAliasBtn = nullptr;
    QToolButton* NoAliasBtn = nullptr;
    QPushButton* PrtSetupBtn = nullptr;
    QLineEdit* BPExcelFinEdit = nullptr;
    QToolButton* BPExcelFinBtn = nullptr;
    QToolButton* BPExcelFinBtnClear = nullptr;
    QTreeWidget* HeaderTreeView = nullptr;
    QPushButton* NewItemBtn = nullptr;
    QPushButton* AddToSubLvlBtn = nullptr;
    QPushButton* DelItemBtn = nullptr;
    QToolButton* ItemMovUpBtn = nullptr;
    QToolButton* ItemMovDownBtn = nullptr;
    QPushButton* ColsByFldsBtn = nullptr;
    // Element pages: "Определение элемента", "Спец. настройка", "Колонка отчета", "Шахматка".
    QTabWidget* ElementPages = nullptr;
    QWidget* CrossPage = nullptr;  // "Шахматка"
    QLineEdit* ItemIDEdit = nullptr;
    QLineEdit* ItemDescEdit = nullptr;
    QPlainTextEdit* ItemCaptEdit = nullptr;
    QCheckBox* chbVertText = nullptr;
    QCheckBox* ItemWrapCaptChkBx = nullptr;
    QCheckBox* ItemHiddenChkBx = nullptr;
    QRadioButton* ItemCaptAlignLeftRbtn = nullptr;
    QRadioButton* ItemCaptAlignCenterRbtn = nullptr;
    QRadioButton* ItemCaptAlignRightRbtn = nullptr;
    QCheckBox* chbFixedCol = nullptr;
    QCheckBox* ItemNoDeleteChkBx = nullptr;
    QCheckBox* ItemReservedChkBx = nullptr;
    QCheckBox* ColGrExcelCheckBox = nullptr;
    QLineEdit* edCrossPath = nullptr;
    QLineEdit* edCrossQuery = nullptr;
    QPushButton* bnChooseCrossQ = nullptr;
    QComboBox* cbCrossKeyField = nullptr;
    QLineEdit* edCaptionFormula = nullptr;
    QToolButton* CapExprWizardBtn = nullptr;
    QToolButton* CapExprCheckBtn = nullptr;
    QTabWidget* ColumnPages = nullptr;
    QRadioButton* ColFieldRbtn = nullptr;
    QRadioButton* ColExprRbtn = nullptr;
    QRadioButton* ColLookupRbtn = nullptr;
    QWidget* FieldPanel = nullptr;
    QWidget* ExprPanel = nullptr;
    QWidget* LookupPanel = nullptr;
    QComboBox* ColFieldCmb = nullptr;
    // Its visibility is data as well: ColumnInput passes it on as DictVisible.
    QCheckBox* chbFieldDict = nullptr;
    QLineEdit* ColExprEdit = nullptr;
    QToolButton* ColExprWizardBtn = nullptr;
    QToolButton* ColExprCheckBtn = nullptr;
    QCheckBox* chbIsLineNum = nullptr;
    QCheckBox* chbGrLineNum = nullptr;
    QLineEdit* ColLookupFldsEdit = nullptr;
    QToolButton* ColLookupFldsBtn = nullptr;
    QComboBox* ColLookupTblCmb = nullptr;
    QLineEdit* ColLookupKeyFldsEdit = nullptr;
    QToolButton* ColLookupKeyFldsBtn = nullptr;
    QComboBox* ColLookupResultFldCmb = nullptr;
    QCheckBox* cbCalcType = nullptr;
    QCheckBox* cbCalcType1 = nullptr;
    // A check box despite its name: it turns rounding on, and ColDecEdit holds the number of
    // decimals.
    QCheckBox* ColDecLabel = nullptr;
    QLineEdit* ColDecEdit = nullptr;
    QComboBox* ColAlignCmb = nullptr;
    QLineEdit* ColWidthEdit = nullptr;
    QLineEdit* ColFmtEdit = nullptr;
    QLineEdit* ColFmtForNullEdit = nullptr;
    QLineEdit* ColFmtForNegEdit = nullptr;
    // The index is the Duplicates code: 0 print, 1 do not print, 2 replace with a ditto mark.
    QRadioButton* ColDupRbtn[3] = {};
    QCheckBox* chbFntBold = nullptr;
    QCheckBox* chbFntItalic = nullptr;
    QCheckBox* chbFntUnderline = nullptr;
    QLineEdit* ColAliasEdit = nullptr;
    QLineEdit* ColNumberEdit = nullptr;
    // Groups page.
    QListWidget* GroupList = nullptr;
    QPushButton* NewGroupBtn = nullptr;
    QPushButton* DelGroupBtn = nullptr;
    QToolButton* GroupMovUpBtn = nullptr;
    QToolButton* GroupMovDownBtn = nullptr;
    QPushButton* TotalsGroupBtn = nullptr;
    QTabWidget* GroupPages = nullptr;
    QLineEdit* GroupNameEdit = nullptr;
    QLineEdit* GroupExprEdit = nullptr;
    QLineEdit* GroupCondEdit = nullptr;
    QLineEdit* GroupHeaderCondEdit = nullptr;
    // Two buttons for each formula edit: 2*i opens the builder and 2*i+1 checks, so the totals
    // condition (i = 1) has buttons 2 and 3.
    QToolButton* GroupFormulaBtns[6] = {};
    QCheckBox* chbSeparate = nullptr;
    QCheckBox* chbPerPage = nullptr;
    // Three states, because the footer lines of a group may differ; the grayed state stands for a
    // mixture.
    QCheckBox* chbItogFor1Line = nullptr;
    QCheckBox* chbFont1LineGrp = nullptr;
    QLineEdit* GroupIDEdit = nullptr;
    QCheckBox* GroupNoDeleteChkBx = nullptr;
    // Header lines [0] and footer lines [1].
    QListWidget* LinesList[2] = {};
    QPushButton* NewLineBtn[2] = {};
    QPushButton* SpaceLineBtn[2] = {};
    QPushButton* EditLineBtn[2] = {};
    QPushButton* DelLineBtn[2] = {};
    QToolButton* LineMovUpBtn[2] = {};
    QToolButton* LineMovDownBtn[2] = {};
    // Bands page.
    QCheckBox* BandSwitches[bsCount] = {};
    QTabWidget* TitleBandPages = nullptr;
    // By page: title, page header, page footer, report footer.
    QPlainTextEdit* BandMemos[4] = {};
    QPushButton* bnEval = nullptr;
    QPushButton* bnCheck = nullptr;
    QPushButton* bnFullScr = nullptr;
    QLineEdit* edTitlePath = nullptr;
    QLineEdit* edTitleQuery = nullptr;
    QPushButton* bnChoosTitleQ = nullptr;
    QPushButton* bnParams = nullptr;
    TChartPage* ChartPage = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* TestBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    // Installed on the description edit, the group list, both line lists and the viewports of the
    // band memos.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildGeneralPage();
    void BuildHeaderPage();
    void BuildOtherPages();
    void MarkChanged();
    void ShowSaveState();
    void Focus(const TXREditFocus& focus);
    void ShowGeneral();
    void ShowElement(TXRHeaderItem* item);
    void BuildElementPages();
    void BuildGroupsPage();
    void BuildBandsPage();
    void ShowGroups();
    void ShowBands();
    void ApplyBandFonts();
    // Takes the control code as the plain int that TXRPageStore carries; a code without a case
    // leaves the focus where it is.
    void FocusElementControl(int control);
    void MarkEdited();
    void ShowLineButtons(int kind);
    TXRTotalLine* SelectedLine(int kind) const;
    void LoadSourceTable();
    void LoadSourceQuery();
    void SetSourceTable(const TTblInfo* description);
    void AddNode(QTreeWidgetItem* parent, TXRHeaderItem* item);
    // The tree rebuilt after a change, the element selected.
    void ShowTreeChange(TXRHeaderItem* select, bool focusTree);
    void MakeReadOnly();
    void Finish(int result);

    TXREditModel& m_model;
    std::unique_ptr<TTblInfo> m_tableDesc;
    std::unique_ptr<TTblInfo> m_queryDesc;
    // Borrowed from a description owned above, so it has to be set again after a reload, as
    // ReloadSourceQueryOf does through SetSourceTable.
    const TTblInfo* m_source = nullptr;
    bool m_tableDescLoaded = false;
    bool m_queryDescLoaded = false;
    bool m_closing = false;
    int m_page = 0;
    // True while code fills the controls. MarkEdited does nothing then, so showing a page does not
    // mark the template changed.
    bool m_loading = false;
    // Null when nothing or the root of the header tree is selected.
    TXRHeaderItem* m_shown = nullptr;
    // Fields of the chosen reference table; null when no table is chosen or its description could
    // not be loaded.
    std::unique_ptr<TTblInfo> m_lookupDesc;
    // Points into the model's groups, so it must be cleared or looked up again after a group is
    // deleted.
    TXRGroup* m_group = nullptr;
    // The page the band editor was last left on, so the next line opens on the same page; a new
    // line starts at 0.
    int m_bandEditorPage = 0;
    // Tells how the last band editor closed, apart from whether it changed the line.
    bool m_bandAccepted = false;
    // The memo of the current band page, set by TitleBandPagesChange.
    QPlainTextEdit* m_currentMemo = nullptr;
};

// Shows the editor over the model modally; true when it closed with OK.
bool EditReportTemplate(QObject* owner, TXREditModel& model);
