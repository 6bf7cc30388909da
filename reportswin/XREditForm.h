#pragma once
// "Описание шаблона отчета": one report template of the system's own kind
// on six pages. The working copy, its changed flag, the store order, the
// source rules and the header tree's operations are TXREditModel's; the
// window shows them and hands the user's gestures to it.
#include "reports/XREditModel.h"
#include "tables/TblInfo.h"

#include <QDialog>

#include <memory>

class QCheckBox;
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
    QTabWidget* ElementPages = nullptr;
    QLabel* ElementInfo = nullptr;
    QLabel* ColumnInfo = nullptr;
    QLabel* CrossInfo = nullptr;
    QListWidget* GroupList = nullptr;
    QPlainTextEdit* BandTexts = nullptr;
    TChartPage* ChartPage = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* TestBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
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
    void ShowGroups();
    void ShowBands();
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
    const TTblInfo* m_source = nullptr;
    bool m_tableDescLoaded = false;
    bool m_queryDescLoaded = false;
    bool m_closing = false;
    int m_page = 0;
};

// Shows the editor over the model modally; true when it closed with OK.
bool EditReportTemplate(QObject* owner, TXREditModel& model);
