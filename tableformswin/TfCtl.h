#pragma once
// A table form run inside another window (a screen form's grid, the detail
// pane of a reference book): the grid over the form's data set, a status
// line with the sort order and the prefix search, and the form's commands
// in a local menu. It may bind the registered component of its form, show
// another data set's rows instead of its table, or the table's records at a
// past date from its change history.
#include "common/Commands.h"
#include "tableforms/GridOwner.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfCtlMenu.h"
#include "reports/ReportOutput.h"
#include "tables/RestrictInfo.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class IFieldChoice;
class QAction;
class QMenu;
class QStatusBar;
class TDataSet;
class TInsList;
class TMasOb;
class TPrefixSearchPanel;
class TTfCellPainter;
class TTfInfo;
class TTfMan;
class TField;
class TXColumn;
class TXDBGrid;
class TXTable;

inline const QString NoTfAliasText = QStringLiteral("Не задан псевдоним табличной формы");

class TTfCtl : public QWidget, public IGridOwner, public IReportOwner {
    Q_OBJECT
public:
    explicit TTfCtl(QWidget* owner = nullptr);
    ~TTfCtl() override;

    // ---- settings
    QString TfAlias() const { return m_alias; }
    // Closes, drops the grid's columns; a non-empty alias has its
    // description read (12011 for one the catalogue lacks) and its columns
    // built.
    virtual void SetTfAlias(const QString& alias);
    // SetTfAlias with its error shown under "Менеджер табличных форм"; false then.
    bool TrySetTfAlias(const QString& alias);
    virtual bool Active() const { return m_active; }
    void SetActive(bool value);
    // While loading from a stored form the value is only kept; Loaded opens.
    void BeginLoading() { m_loading = true; }
    void Loaded();
    bool ShowStatusPanel() const;
    void SetShowStatusPanel(bool on);
    // The status bar's size grip.
    bool SizeGrip() const;
    void SetSizeGrip(bool on);
    // The grid's border: none or single (the grid's own).
    enum TBorderStyle { bsNone, bsSingle };
    TBorderStyle BorderStyle() const;
    void SetBorderStyle(TBorderStyle style);
    bool FindTfCom = false;  // bFindTfCom
    TRestrictInfo RestrictInfo;
    TRestrictInfo HRestrictInfo;
    TDataSet* SourceDataSet = nullptr;
    int MaxRecordCount = 0;
    // The catalogue to read from; the program's when none.
    TTfMan* Catalogue = nullptr;

    // ---- events
    std::function<void(QObject*)> OnInit, OnColEnter, OnInsRecord, OnPlusRecord;
    // The data set's events, handed on at opening when assigned.
    std::function<void(TDataSet*)> BeforeEdit, BeforePost, AfterPost, BeforeDelete, AfterDelete, OnCalcFields,
        OnNewRecord;
    std::function<void(TDataSet*, const EDatabaseError&, TDataAction&)> OnEditError, OnPostError, OnDeleteError;
    std::function<bool(TXTable*)> OnFilterRecord;
    std::function<void(TField*, TXTable*)> OnFieldValidate;
    bool EmptyFieldValid = false;
    std::function<void(TField*, const QVariant&)> OnFieldChange;
    std::function<void(TXTable*)> OnCallLookup;
    // Assigned events go to the data set, unassigned ones leave its own; the
    // key restriction, when it holds values, is laid over the data set's.
    void BindDataSetEvents(TXTable& table);
    std::function<void(TTfCtl*, TMRMode&)> OnMinusRecord;
    const std::function<void(QObject*)>& OnCallScrForm() const { return m_onCallScrForm; }
    void SetOnCallScrForm(std::function<void(QObject*)> event);
    // The grid's double click shows the screen form unless it has a handler.
    void BindScrFormDoubleClick();

    // ---- parts
    TXDBGrid* Grid() const { return m_grid; }
    TXTable* DataSet() const { return m_dataSet.get(); }
    TTfInfo* Info() const { return m_info.get(); }
    TTfCom* Component() const { return m_component; }
    QMenu* PopupMenu() const { return m_popup; }
    QAction* MenuItem(const QString& name) const { return m_items.value(name); }
    QStatusBar* StatusBar() const { return m_status; }
    QWidget* BottomPanel() const { return m_bottom; }
    TPrefixSearchPanel* SearchPanel() const { return m_search; }
    // The marked rows and the places of the screen form holding the
    // control; the control frees the list.
    void SetMarkedRows(TInsList* list);
    TInsList* MarkedRows() const { return m_marked.get(); }
    TMasOb* Places = nullptr;
    QString ViewModeReason;
    QString ToolButtonCaption;

    // ---- command flags, false while inactive
    bool CanLookup = false, HasSearch = false, CanSearchNext = false, CanFilter = false, HasTotals = false,
         CanSort = false, HasScrForm = false;
    // Set by a derived control before opening: the grid's column commands.
    bool ColumnMenu = false;

    void UpdateStatus();
    QString StatusText() const;
    void ApplyRestriction();
    void ClearRestriction();
    // The procedure of the first menu-shown tool button with that shortcut.
    QString FindToolProcedure(const QString& shortcut);
    // The menu's states as it opens.
    void UpdatePopupState();
    // The pop-up closed: the items it set from the moment are as before.
    void PopupClosed();
    // Runs an item as its click does: the lock check with its tail first.
    void RunItem(const QString& name);
    void DeleteRow();
    TField* GetClearableField() const;
    // The field "Очистить поле" clears now: none over a read-only or closed
    // grid or in the cell editor.
    TField* FieldToClear() const;
    bool IsCurrentMarked(QString* key) const;
    void ShowViewModeReason();
    // Commands for code, without the lock check.
    void ShowTotals();
    void EditFilter();
    void Search();
    void SearchNext();
    void ChooseOrder();
    void SaveChanges();
    void CancelChanges();
    // The user's layout of the grid, under the two keys of the holding place.
    void SaveGridLayout(const QString& firstKey, const QString& secondKey);
    void ShowHelp();
    // The grid's hyperlink: the selected field's description column followed.
    void HyperlinkClick();
    // The current record's screen form, view-only inside a screen form in view mode.
    bool ShowRecordScreenForm();

    // ---- printing and export of the grid (IGridOwner)
    // Ends a pending edit, re-reads the current record (16010 when it is
    // gone) and opens the grid's print settings under the title.
    void PrintGrid(const QString& title);
    QString GridCaption() const override;
    TTfInfo* GridInfo() const override { return m_info.get(); }
    TDataSet* GridDataSet() const override;
    TXTable* GridTable() const override { return m_dataSet.get(); }
    std::vector<TGridColumnFacts> GridColumns() const override;
    QString GridSourceName() const override { return m_alias; }
    void PrintStandardReport(const QString& caption) override { PrintGrid(caption); }
    bool GridIsControl() const override { return true; }
    // A report asked for here writes its filter conditions for the table.
    QString ReportTableAlias() const override;

protected:
    // A description read elsewhere (a screen form's grid) taken over.
    void TakeInfo(std::unique_ptr<TTfInfo> info);
    virtual TPrefixSearchPanel* CreateSearchPanel();
    virtual void BuildHistoryCondition(const QString& actualDate);
    virtual void DoOpen();
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString m_alias;
    bool m_active = false;
    bool m_loading = false;
    bool m_storedActive = false;
    bool m_ownComponent = false;
    std::unique_ptr<TTfInfo> m_info;
    std::unique_ptr<TXTable> m_dataSet;
    std::unique_ptr<TInsList> m_marked;
    TTfCom* m_component = nullptr;
    TXDBGrid* m_grid = nullptr;
    bool m_rowChangeChained = false;
    // Set by the read-only mode over the fields: kept after each reopening.
    bool m_fieldsViewOnly = false;
    void KeepFieldsViewOnly();
    QWidget* m_bottom = nullptr;
    QStatusBar* m_status = nullptr;
    TPrefixSearchPanel* m_search = nullptr;
    QMenu* m_popup = nullptr;
    QAction* m_reasonSeparator = nullptr;
    QHash<QString, QAction*> m_items;
    TRunningCommands m_runningItems = std::make_shared<QSet<QString>>();
    std::unique_ptr<TTfCellPainter> m_painter;
    std::function<void(QObject*)> m_onCallScrForm;
    bool m_statusShown = true;
    QPointer<QObject> m_watchedSelection;

    void BuildMenu();
    void AlignTable();
    void BindComponent();
    void ReleaseComponent();
    void ColumnEntered();
    void CheckCurrentRecord();
    void RunCommand(const QString& name);
    void ManageSorts();
    void ShowScreenForm();
    void Lookup();
    // A dialog over the grid: the grid stands aside while it runs, and is
    // focused again at once when the form is active then, else when the
    // form next becomes active.
    void OverGrid(const std::function<void()>& dialog);
    void DropGridRestoreWatch();
    QPointer<QObject> m_restoreWatch;
    QPointer<QWidget> m_restoreWatched;
    void AddViewReasonItem();
    void RunDeletion(const std::function<void()>& deletion);
    friend void SetTfCtlReadOnly(TTfCtl*, int, const QString&);
};

// The control's read-only modes: 1 the editing items go, 2 it opens, 4 its
// fields and columns become read-only; "Не могу открыть таблицу" without a
// table or, for 4, while closed.
void SetTfCtlReadOnly(TTfCtl* control, int flags, const QString& reason);
// "Файл...": the selected file field, or the one picked, and its operation.
// The reference-book choice for a grid cell's field, null for an explanation
// column only viewed; a missing lender is an error.
IFieldChoice* CellFieldChoice(TXTable& dataSet, TField* field, const TXColumn* column);

void RunGridFileCommand(TXTable& table, TXDBGrid* grid, bool readOnly);
// The items of the menu with these shortcuts (one a line) disabled and hidden.
void RemoveMenuShortcuts(QMenu* menu, const QString& shortcuts);
