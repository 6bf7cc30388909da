#pragma once
// The result window of a stored query, its modal dress and the lookup
// window over a caller's data set. What they decide lives in
// queries/QueryForm.h; here are the tool panel, the grid and its painter,
// the group tree, the status line and the menus, one action per command.
#include "controls/TfCellPainter.h"
#include "controls/XDBGrid.h"
#include "queries/QueryForm.h"
#include "tableforms/GridOwner.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QSplitter;
class QStatusBar;
class QToolButton;
class TDBTreeView;
class TfrmNotFound;
class TGridSel;
class TInsList;

// The grid of the query windows: a Shift-click on a title sorts by the
// query's text, not by marks.
class TQueryGrid : public TXDBGrid {
    Q_OBJECT
public:
    using TXDBGrid::TXDBGrid;
    void DoSortChanged() override { ClearSortMarks(); }
};

class TQueryForm : public QDialog, public IGridOwner {
    Q_OBJECT
public:
    // The result window of the description (nothing is built yet).
    explicit TQueryForm(std::shared_ptr<TQueryInfo> source, QWidget* owner = nullptr);
    ~TQueryForm() override;

    // Builds everything from the description; errors pass on.
    virtual void Create();

    TQueryFormLogic& Logic() { return *m_logic; }
    TDataSet* Query() const { return m_logic->Query(); }
    TQueryGrid* Grid = nullptr;
    TDBTreeView* TV = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QWidget* SpeedPanel = nullptr;
    QWidget* UserPanel = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* EditMenu = nullptr;
    TfrmNotFound* NotFound = nullptr;

    QAction* Action(const QString& id) const { return m_actions.value(id); }
    QToolButton* Button(const QString& name) const { return m_buttons.value(name); }
    // The button made for a description's tool item, by its identifier.
    QToolButton* ToolButton(int id) const;
    // The description column of a grid column.
    TTfColumn* ColumnDesc(int column) const;
    // The open window's mouse gestures on titles: a title press draws it
    // pressed; with Shift (always in the lookup window) its release sorts.
    void TitleClicked(TXColumn* column, Qt::KeyboardModifiers modifiers);
    void IndicatorClicked(Qt::KeyboardModifiers modifiers);
    // The mark colour of a marked row; none without a marked-rows list.
    virtual QColor MarkedRowColor(int row) const;
    // Runs a command as its places do: errors shown, silent aborts quiet.
    void RunCommand(const QString& id);

    // ---- IGridOwner: the print menu, the grid's standard report and the
    // export take the query's rows, the query's templates and its right.
    QString GridCaption() const override { return windowTitle(); }
    TDataSet* GridDataSet() const override { return Query(); }
    std::vector<TGridColumnFacts> GridColumns() const override;
    QString GridSourceKind() const override { return QStringLiteral("Запросная форма "); }
    QString GridSourceName() const override;
    bool EndGridEdit() override;
    void PrintStandardReport(const QString& caption) override;
    bool GridIsQuery() const override { return true; }
    QString PrintAlias() const override;
    QString PrintTemplates() const override;
    QString PrintEmptyMessage() const override { return QString(); }
    QString PrintSettingsSection() const override { return QStringLiteral("QFORMS"); }
    QString PrintSettingsAlias() const override { return PrintAlias(); }
    bool GridMayExport(TfExportKind kind) const override;

protected:
    TQueryForm(std::shared_ptr<TQueryInfo> source, TDataSet* lookupDataSet, QWidget* owner);
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void GridKey(QKeyEvent* event, bool& handled);
    void BuildDesign();
    void BuildCommands();
    void BuildGridColumns();
    void BuildToolButtons();
    void SetupTree();
    void ShowTree();
    void ApplyCommandState(const QString& id);
    virtual void WindowCommand(const QString& id);
    void IncrementalChanged();
    void WireEvents();
    // The painter draws marked rows in their colour.
    void PaintMarkedRows();
    // The kept place of the window: the alias (the lookup window's "-S").
    virtual QString PlacementName() const;
    // The modal dress keeps no place.
    virtual bool PlacementKept() const { return true; }

    std::unique_ptr<TQueryFormLogic> m_logic;
    TTfCellPainter m_painter;
    // The marked rows (the lookup window's, when its caller asks).
    TInsList* m_insList = nullptr;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QToolButton*> m_buttons;
    std::vector<QToolButton*> m_toolButtons;
    QSplitter* m_splitter = nullptr;
    QWidget* m_exitPanel = nullptr;
    bool m_shown = false;
};

// The result window dressed as a dialog (the test run).
class TQueryModalForm : public TQueryForm {
    Q_OBJECT
public:
    explicit TQueryModalForm(std::shared_ptr<TQueryInfo> source, QWidget* owner = nullptr);

protected:
    TQueryModalForm(std::shared_ptr<TQueryInfo> source, TDataSet* lookupDataSet, QWidget* owner);
    bool PlacementKept() const override { return false; }
};

// The choice window of lookups over the caller's data set.
class TQueryLookupForm : public TQueryModalForm {
    Q_OBJECT
public:
    TQueryLookupForm(QWidget* owner, TDataSet* dataSet, std::shared_ptr<TQueryInfo> info);
    ~TQueryLookupForm() override;

    // Builds the window; false when the data set does not open (the
    // warning is shown).
    bool CreateLookup();
    void Create() override { CreateLookup(); }

    QPushButton* OkBtn = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* EditBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QPushButton* FindBtn = nullptr;
    QPushButton* FindNextBtn = nullptr;
    QPushButton* RxSpeedButton1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    // The counter of marked rows; hidden until marking is on.
    QPushButton* RxSpeedButton2 = nullptr;
    QMenu* PopupMenu2 = nullptr;

    // OK unless the data set is empty (then a beep).
    void Choose();
    // Several rows may be marked (Ins, "Отметить все"); the caller reads
    // the marked key texts from its list after the window closes.
    void EnableMarking(TInsList* list, const QString& keyField);
    // Every row marked, the counter told.
    void MarkAll();

protected:
    QString PlacementName() const override { return TQueryForm::PlacementName() + QStringLiteral("-S"); }
    void GridKey(QKeyEvent* event, bool& handled) override;
    void resizeEvent(QResizeEvent* event) override;
    void WindowCommand(const QString& id) override;

private:
    void EditRows();
    std::unique_ptr<TGridSel> m_gridSel;
    QWidget* m_rightPanel = nullptr;
    QWidget* m_findPanel = nullptr;
    QWidget* m_controlPanel2 = nullptr;
};

// The window library's side of the query logic.
void RegisterQueryFormWindows();
void ReleaseQueryFormWindows();
