#pragma once
// The reference-book windows: a grid over the caller's data set with the
// prefix search and quick filter, the form's search, sorts and filter,
// and the commands that edit the table in its own window or one record in
// its screen form. The tree variant shows the groups beside the grid; the
// detail and memo variants show more of the current row below it. What
// they decide comes from tableforms/LookupLogic.h and TreeSelection.h.
#include "controls/TfCellPainter.h"
#include "tableforms/TfCom.h"
#include "tableforms/TreeSelection.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QToolButton;
class QWidget;
class TArchiveSupport;
class TDBTreeView;
class TGroupTreePane;
class TField;
class TGridSel;
class TInsList;
class TPrefixSearchPanelLF;
class TRestrictInfo;
class TSavePosition;
class TSearchAndFilterPanel;
class TTfInfo;
class TTfCtl;
class TXDBGrid;
class TXTable;
class TXTableFilterPanel;
struct TTfLookupRun;

class TLookupForm : public QDialog, public ITfComWindow {
    Q_OBJECT
public:
    explicit TLookupForm(QWidget* owner = nullptr);
    ~TLookupForm() override;

    virtual void Setup(TXTable* dataSet, TTfInfo* info, TTfCom* component);
    virtual void DoRecordEvent(TXTable& dataSet);
    virtual void DoRecordEvent2(TXTable& dataSet);
    virtual void BeforeRecordEdit(TXTable& dataSet, TTfCom* component);

    TXTable* DataSet() const { return m_dataSet; }
    TTfInfo* Info() const { return m_info; }
    TXDBGrid* Grid() const { return m_grid; }
    QMenu* PopupMenu() const { return m_popup; }
    QPushButton* Button(const QString& name) const;
    QAction* Item(const QString& name) const;
    QString SortCaption() const;
    QString StatusText() const;

    bool NoSavePosition = false;
    TInsList* InsList = nullptr;        // the caller's marked rows, not owned
    QString NewRecordRefusal;

    // ---- commands
    void OkBtnClick();
    void FindBtnClick();
    void FindNextBtnClick();
    void SortBtnClick();
    void FilterBtnClick();
    void FixColumnItemClick();
    void RefreshClick();
    // mode: -1 the edit button (asks when there is a screen form), 0 the
    // table form, 1 a new record, 2 the current record in the screen form.
    void EditBtnClick(int mode = -1);
    void EditInScreenForm(bool newRecord);
    void EditInPlace(bool newRecord);
    void EditInCopy(TTfCom& component, bool newRecord);
    void PopupEvent();
    void ApplyPendingFilter();
    // Placement, layout and the component's farewell; once.
    virtual void FormClose();

    // ---- ITfComWindow
    bool IsLookupWindow() const override { return true; }
    void UpdateSortState() override { ShowSortCaption(); }
    TDataSet* ShownDataSet() const override;
    void RefreshByMenu() override { RefreshClick(); }
    bool IsMdiChild() const override { return false; }

    // The marked-rows counter ("Отмечено: N") beside the search buttons.
    QPushButton* InsCountButton() const { return m_insCount; }
    void AttachMarkedRows();
    // Tables with archive codes: archived rows coloured and, without marked
    // rows, the button that hides or shows them.
    void InstallArchiveSupport();
    TArchiveSupport* Archive() const { return m_archive.get(); }
    QPushButton* ArchiveButton() const { return m_archiveBtn; }

    // Set while the table form edits this data set; its window clears it
    // when it refreshed this one itself.
    bool RefreshPending = false;
    // Set by that window when it closed on a row chosen there: this window
    // closes with that row as the choice.
    bool ChosenInTableForm = false;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ShowSortCaption();
    bool BindSearchPanels();
    bool HasRecordScreenForm() const;
    // Typing in the grid goes into the search or filter edit.
    bool TypeIntoSearch(QKeyEvent* event);
    virtual void ShowEvent();

    QWidget* m_mainPanel = nullptr;
    QWidget* m_gridPanel = nullptr;
    QWidget* m_rightPanel = nullptr;
    QWidget* m_bottomPanel = nullptr;
    QSplitter* m_split = nullptr;     // tree | grid part
    QSplitter* m_vsplit = nullptr;    // grid part | detail pane
    QLabel* m_status = nullptr;
    TXDBGrid* m_grid = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_insCount = nullptr;
    QPushButton* m_find = nullptr;
    QPushButton* m_findNext = nullptr;
    QPushButton* m_filterBtn = nullptr;
    QPushButton* m_expand = nullptr;  // "Раскрыть" of the tree variant
    QPushButton* m_archiveBtn = nullptr;
    std::unique_ptr<TArchiveSupport> m_archive;
    QLabel* m_sortPanel = nullptr;
    QToolButton* m_sortBtn = nullptr;
    QMenu* m_popup = nullptr;
    QAction *m_fixColumn, *m_findItem, *m_findNextItem, *m_sortItem, *m_refresh, *m_subSearch, *m_subFilter,
        *m_editItem, *m_newRecordItem, *m_screenFormItem, *m_helpItem;

    TXTable* m_dataSet = nullptr;
    TTfInfo* m_info = nullptr;
    TTfCom* m_component = nullptr;
    // A key already shown to the component on its way through the parents.
    const QEvent* m_previewedKey = nullptr;
    QPointer<QWidget> m_previewedWidget;
    TPrefixSearchPanelLF* m_search = nullptr;
    TXTableFilterPanel* m_filter = nullptr;
    TSearchAndFilterPanel* m_searchFilter = nullptr;
    TTfCellPainter m_painter;
    std::unique_ptr<TGridSel> m_gridSel;
    TField* m_callerKey = nullptr;
    std::function<void(const QString&, quint32)> m_callerCounter;
    std::function<void()> m_callerRepaint;
    std::function<void(TDataSet*)> m_savedOnNewRecord, m_savedBeforePost;
    bool m_hadRowSelect = false;
    bool m_hadMultiSelect = false;
    bool m_shown = false;
    bool m_closed = false;
    std::unique_ptr<TXTable> m_copyTable;
};

// The window with the group tree beside the grid.
class TFTreeLookup : public TLookupForm {
    Q_OBJECT
public:
    explicit TFTreeLookup(QWidget* owner = nullptr);
    ~TFTreeLookup() override;

    void Setup(TXTable* dataSet, TTfInfo* info, TTfCom* component) override;
    void DoRecordEvent(TXTable& dataSet) override;
    void DoRecordEvent2(TXTable& dataSet) override;
    void BeforeRecordEdit(TXTable& dataSet, TTfCom* component) override;

    // The group data set of a mode-2 tree, the opener's.
    void SetGroupDataSet(TXTable* groups) { m_groupDataSet = groups; }
    TGroupTreePane* Pane() const { return m_pane; }
    TDBTreeView* Tree() const;
    QComboBox* TreeChooser() const;
    bool TreeActive = false;

    void ExpandClick();
    bool ChooseGroupRecord();
    void OkTreeClick();
    void FormClose() override;

protected:
    bool HasTree() const { return m_treeShown; }
    void HideTree();

    TGroupTreePane* m_pane = nullptr;
    TXTable* m_groupDataSet = nullptr;
    QStringList m_treeCodeFields;  // the code fields of mode-1 trees
    bool m_setupDone = false;
    bool m_treeShown = true;
};

// The rows of a detail form that belong to the current row, below the grid.
class TDetailLookup : public TFTreeLookup {
    Q_OBJECT
public:
    explicit TDetailLookup(QWidget* owner = nullptr);
    ~TDetailLookup() override;
    void Setup(TXTable* dataSet, TTfInfo* info, TTfCom* component) override;
    QString HeaderText() const;
    TXTable* Detail() const;
    TXDBGrid* DetailGrid() const;
    TTfCtl* DetailControl() const { return m_detailCtl; }
    void RowChanged();
    void FormClose() override;

protected:
    void ShowEvent() override;
    void UpdateHeader();

    QWidget* m_detailPanel = nullptr;
    QLabel* m_header = nullptr;
    TTfCtl* m_detailCtl = nullptr;
    std::vector<std::pair<QString, QString>> m_pairs;
    QString m_formula;
};

// The texts of chosen fields of the current row, below the grid.
class TMemoLookup : public TFTreeLookup {
    Q_OBJECT
public:
    explicit TMemoLookup(QWidget* owner = nullptr);
    void Setup(TXTable* dataSet, TTfInfo* info, TTfCom* component) override;
    QPlainTextEdit* Memo() const { return m_memo; }
    QString HeaderText() const;
    void RowChanged();
    void FormClose() override;

protected:
    void ShowEvent() override;

    QWidget* m_detailPanel = nullptr;
    QLabel* m_header = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QStringList m_memoFields;
};

// Runs the window: set-up, the marked rows, the form's show procedure and
// the component's OnFormCreate, then modally. True when a record was chosen.
bool RunLookupForm(TLookupForm* window, TXTable* dataSet, TTfInfo* info,
                   const std::function<void(TLookupForm*)>& beforeFree, TTfCom* component);

// A test's hand on the shown window instead of the modal loop (null: the loop).
void SetLookupModalHook(std::function<void(TLookupForm*)> hook);

// Lends the reference-book windows to the table-form catalogue.
void RegisterLookupWindows();
void ReleaseLookupWindows();

// The lookup window that opened a table-form window to edit its rows, when
// its table has a unique first field: the window then hands its row back.
// Null otherwise.
TLookupForm* ChoosingLookupOf(QWidget* window);
// The table-form window closes: the lookup's rows are read again and it
// stands on the window's row; a row chosen there (chosen) becomes the
// lookup's choice, or "Выбранная строка не найдена в форме выбора" when
// the lookup does not show it.
void HandRowBackToLookup(TLookupForm& lookup, TXTable& dataSet, bool chosen);
