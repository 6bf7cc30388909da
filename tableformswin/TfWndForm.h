#pragma once
// The window in which a table form runs on its own: the tool panel, the
// grid over the data set's one model, the calendar at the left, the filter
// schemas and the status line below. What it decides comes from
// tableforms/TfWindowLogic.h; its commands live in one registry of its own,
// one action per command for button, pop-up item, menu and key.
#include "common/Commands.h"
#include "common/Registration.h"
#include "reports/ReportOutput.h"
#include "tableforms/GridOwner.h"
#include "tableforms/FormLocks.h"
#include "tableforms/SlaveForms.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfOpen.h"
#include "tableforms/TfWindowLogic.h"
#include "tables/EventProcSaver.h"

#include <QHash>
#include <QToolButton>
#include <QPointer>
#include <QWidget>

#include <memory>

class QAction;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QLabel;
class QMenu;
class QMenuBar;
class QTabWidget;
class QToolButton;
class TTfCellPainter;
class TTfToolItem;
class TServFilter;
class TField;
class TArchiveSupport;
class TXCalendar;
class TExternalEvent;
class TXDBGrid;
class TGridSel;
class TInsList;
class TLookupForm;
class TPrefixSearchPanel;
class TSearchAndFilterPanel;
class TXTableFilterPanel;

// Sent to a table-form window, it makes the window re-read its table.
constexpr int TfRequeryMessage = 1025;
// The event whose procedure runs for an external event.
constexpr int TfExternalEvent = 12;

class TTfWndForm : public QWidget,
                   public ITfEventForm,
                   public ITfComWindow,
                   public ITfPendingClose,
                   public IReportOwner,
                   public IGridOwner {
    Q_OBJECT
public:
    explicit TTfWndForm(QWidget* owner = nullptr);
    ~TTfWndForm() override;

    // Takes over the opening's parts and builds the window from them.
    void Setup(TTfOpening& opening);

    TXTable* DataSet() const { return m_dataSet.get(); }
    TTfInfo* Info() const { return m_info.get(); }
    TTfCom* Component() const { return m_component; }
    TCommandRegistry& Commands() { return m_commands; }
    QAction* Action(const QString& id) const { return m_actions.value(id); }
    // An item of the main menu's "Правка" by its name.
    QAction* MainMenuItem(const QString& name) const;
    // The tool button of a description's item, by its name ("Tool12Btn") or
    // by the item's button id ("PARENT").
    QToolButton* FindToolButton(const QString& name) const;
    // The designed button of a command.
    QToolButton* Button(const QString& name) const { return m_buttons.value(name); }
    QMenu* PopupMenu() const { return m_popup; }

    // Runs a command as its places do: errors shown, nothing when disabled.
    // From one of its own controls it first asks the form locks with the
    // command's busy text; called from code it does not.
    // `designed`: the control keeps the window's own work even when a tool
    // button of the description took the command's key over.
    void RunCommand(const QString& id, bool fromControl = false, bool designed = false);
    virtual void ExecuteToolButton(TTfToolItem* item);
    // The item's detail form over the current record, modal or among the
    // main window's children.
    void OpenSlaveForm(TTfToolItem* item, bool modal);
    virtual bool ShowRecordForm();
    // Help and F1: the form's topic, or its context help, or the help file.
    void ShowHelp();
    void UpdateSortState() override;
    // ---- ITfComWindow: what the component asks of its window.
    void EnableScreenFormCommand(bool on) override;
    void PrintGridReport() override;
    // A report asked for here prefixes its filter conditions with the
    // window's table.
    QString ReportTableAlias() const override;
    QObject* ToolButton(const QString& name) override { return FindToolButton(name); }
    // ---- IGridOwner: what the print menu and the exports take.
    QString GridCaption() const override { return windowTitle(); }
    TTfInfo* GridInfo() const override { return m_info.get(); }
    TDataSet* GridDataSet() const override;
    TXTable* GridTable() const override { return m_dataSet.get(); }
    std::vector<TGridColumnFacts> GridColumns() const override;
    QString GridSourceName() const override;
    int MarkedRowCount() const override;
    bool EndGridEdit() override;
    void PrintStandardReport(const QString& caption) override;
    // A modal window closes for its master; any other brings the master forward.
    bool IsMdiChild() const override { return !isModal(); }
    void CloseCancelled() override { close(); }
    void ShowInFront() override;
    bool CanClose() override { return CloseQuery(); }
    TDataSet* ShownDataSet() const override;
    void RefreshByMenu() override;
    // The marked rows; null when the form has none.
    TInsList* MarkedRows() const { return m_insList.get(); }
    TInsList* MarkedRowList() const override { return m_insList.get(); }
    void RepaintGrid() override;
    void ApplyCalendarFilter();
    // The user's calendar choice; Apply... runs after each change.
    TCalendarChoice CalendarChoice() const;
    void SetCalendarDate(const QDate& date, int mode);
    void SetCalendarEmpty(bool on);
    void SetCalendarCustom(const QDate& second);
    void ToggleCalendar();
    bool CalendarOn() const;
    QString CalendarCaption() const;
    TXCalendar* Calendar(int number) const { return number == 2 ? m_calendar2 : m_calendar; }
    TXDBGrid* Grid() const { return m_grid; }
    TSlaveTFList& SlaveForms() { return m_slaves; }
    // The pop-up menu's states as it opens.
    void UpdatePopupState();
    QString SortText() const;
    QString SubFilterText() const;
    void StartSubFilter(const QString& fieldName);
    // A sub-string filter text still waiting for its delay goes now.
    void FlushPendingFilter();
    void FillFilterSchemas();
    // The filter button pressed while a filter narrows the rows.
    void UpdateFilterMark();
    bool FilterMarked() const;
    QStringList FilterSchemas() const;
    // The grid's double click.
    void GridDoubleClick();
    // The component's answer to "Удалить строку"; for the window's own use.
    void DeleteRecord();
    // Answered by the close question; false keeps the window.
    virtual bool CloseQuery();

    // Screen placement of the tool panel's parts.
    int HelpLeft() const;
    int CloseLeft() const;
    int ChartLeft() const;
    bool ChartShown() const;

    // ---- ITfEventForm: the event procedures of the window's data set.
    TAfterChangeProcs AfterChangeProcs() const override;
    bool RunTfEventProcedure(const QString& procedure, TXTable& dataSet) override;
    // No form locks yet: nothing is postponed.
    bool DeferIfFormLocked(void (*)(TDataSet*), TDataSet*) override { return false; }

    // Asked to close while a tool button's procedure ran: closes when it ends.
    void SetPendingClose() override;
    bool ToolButtonRunning() const { return m_toolButtonRunning; }

    // Tests and the modal opener.
    void ShowToolPanel(bool on);
    bool CloseConfirmed = false;
    int Result = 0;

signals:
    void Closed();

protected:
    // The side pages: the calendar's and, in a tree window, the tree's.
    QTabWidget* SidePages() const { return m_calendarPages; }
    TXTable* GroupDataSet() const { return m_groupDataSet.get(); }
    // The window closes: its own filters leave the data set first.
    virtual void FormClosing() {}
    // The calendar command ("N2"): shows or hides the calendar.
    virtual void CalendarCommand() { ToggleCalendar(); }
    void closeEvent(QCloseEvent* event) override;
    // The slave forms follow the master's current row.
    void FollowMasterRow();
    void showEvent(QShowEvent* event) override;
    // The pop-up keys no control of the window took.
    void keyPressEvent(QKeyEvent* event) override;
    // The component's key handler sees the grid's keys first.
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void RunExternalEvent(TExternalEvent* event);
    void ShowCharts();

private:
    void BuildDesign();
    void BuildCommands();
    void PlaceToolButtons();
    void PlaceToolMenu();
    void SetExportRights();
    void SetupCalendar();
    void UpdateCommandStates();
    void SetCellCommand(const QString& id, bool enabled, bool visible);
    // "Удалить" as the current cell has it now.
    void UpdateDelCommand();
    void RunToolItem(TTfToolItem* item, QObject* button = nullptr);
    void CheckCurrentRecord();
    void CloseWindow();
    void SyncCalendarControls();
    void BuildCalendarPage(QWidget* page);
    void EditDescription();
    TServFilter* CalendarFilter();
    void ColumnEntered();
    // The field "Очистить поле" clears, or null.
    TField* ClearableField() const;
    // The field "Скопировать поле" copies from the previous record, or null.
    TField* CopiedField() const;
    // The cell editor's text written, then the record's screen form.
    void OpenRecordForm();
    void OverGrid(const std::function<void()>& dialog);
    void LookupFieldValue();
    void SetupMarkedRows();
    // Archived rows of a table with "STATUS_KOD" in their colour.
    void SetupArchiveSupport();
    // "Файл...": the selected file field (or the one picked) and its operation.
    void RunFileCommand();

    std::unique_ptr<TTfInfo> m_info;
    std::unique_ptr<TXTable> m_dataSet;
    // True while the window runs its external-event procedure.
    bool m_externalEventBusy = false;
    std::unique_ptr<TXTable> m_groupDataSet;
    TTfCom* m_component = nullptr;
    std::unique_ptr<TTfCom> m_ownedComponent;
    // The slave forms opened from this window's tool buttons.
    TSlaveTFList m_slaves;
    TTfItemPtr m_item;
    TTfMan* m_catalogue = nullptr;
    bool m_readOnly = false;
    QString m_reason;
    bool m_setUp = false;
    bool m_closed = false;

    TCommandRegistry m_commands;
    TRunningCommands m_runningCommands = std::make_shared<QSet<QString>>();
    TRegistrations m_registrations;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QToolButton*> m_buttons;
    QHash<QString, TTfToolItem*> m_takenBy;  // command id -> the tool item that took it over
    QHash<QString, QAction*> m_menuItems;     // command id -> its item of "Правка"
    std::vector<QToolButton*> m_toolButtons;
    QWidget* m_toolPanel = nullptr;
    TXDBGrid* m_grid = nullptr;
    std::unique_ptr<TTfCellPainter> m_painter;
    QMenu* m_popup = nullptr;
    QAction* m_popupSeparator = nullptr;
    bool m_popupTailSeparator = false;
    QMenuBar* m_menuBar = nullptr;
    QComboBox* m_schemas = nullptr;
    QLabel* m_filterCaption = nullptr;
    QLabel* m_sortText = nullptr;
    QWidget* m_leftPanel = nullptr;
    QTabWidget* m_calendarPages = nullptr;
    TXCalendar* m_calendar = nullptr;
    TXCalendar* m_calendar2 = nullptr;
    QComboBox* m_month = nullptr;
    QLineEdit* m_year = nullptr;
    QComboBox* m_month2 = nullptr;
    QLineEdit* m_year2 = nullptr;
    QWidget* m_monthYear = nullptr;
    QToolButton* m_today = nullptr;
    QWidget* m_calendar2Panel = nullptr;
    QButtonGroup* m_periods = nullptr;
    QToolButton* m_empty = nullptr;
    QToolButton* m_custom = nullptr;
    TServFilter* m_calendarFilter = nullptr;
    bool m_shown = false;
    // The lookup window this one was opened from to edit its rows, when it
    // takes the row chosen here back.
    QPointer<TLookupForm> m_chosenFrom;
    bool m_pendingClose = false;
    bool m_toolButtonRunning = false;
    TSearchAndFilterPanel* m_searchAndFilter = nullptr;
    TPrefixSearchPanel* m_prefixSearch = nullptr;
    TXTableFilterPanel* m_subFilter = nullptr;
    bool m_subFilterBound = false;
    // The marked rows, when the form has its marking button.
    std::unique_ptr<TInsList> m_insList;
    std::unique_ptr<TGridSel> m_gridSel;
    std::unique_ptr<TArchiveSupport> m_archive;
    QWidget* m_editPanel = nullptr;
    QString m_calendarCaption;
    bool m_calendarQuiet = false;
    QString m_subFilterField;
    int m_chartShift = 0;
};

// The window lender and the openers of table forms and reference books.
void RegisterTfWindows();
void ReleaseTfWindows();
// A test's hand on a modal window: called in place of its event loop.
void SetTfModalHook(std::function<void(TTfWndForm*)> hook);
