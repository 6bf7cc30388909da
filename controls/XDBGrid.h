#pragma once
// The grid of table forms: columns built from a table-form description with
// the user's saved order, widths and hidden columns, a column menu that
// hides, shows and restores them, a temporary sort from the title marks,
// hyperlink columns, completion of short dates and a few keys. It is the
// table data set's grid (ITableGrid) while it shows one.
#include "controls/DBGrid.h"
#include "tables/XTableGrid.h"

#include <QMenu>
#include <QPointer>

#include <functional>
#include <vector>

class TTfColumn;
class TTfInfo;
class TXDBGrid;

// The editing windows of a grid's multi-line text fields, one a field;
// the memo windows lend them.
class ITfGridMemos {
public:
    static QString ServiceName() { return QStringLiteral("Окна редактирования текстов табличной формы"); }
    virtual ~ITfGridMemos() = default;
    // The field's editor found, or made and shown, or brought forward; it
    // takes over the cell editor's caret and selection and the key typed
    // (0 none), then the grid's OnMemoFormShow runs and it shows.
    virtual void ShowMemoEditor(TXDBGrid& grid, const QString& fieldName, int key) = 0;
    // The grid's record changed: every open editor reads its text again.
    virtual void RecordChanged(TXDBGrid& grid) = 0;
    // Every open editor stores its layout.
    virtual void SaveLayouts(TXDBGrid& grid) = 0;
};

class TXDBGrid : public TPreXDBGrid, public ITableGrid {
    Q_OBJECT
public:
    explicit TXDBGrid(QWidget* parent = nullptr);
    ~TXDBGrid() override;

    // The alias of the description the grid was set up from.
    QString Alias;
    // The owner's handler of the column menu's commands ("HIDE", "SHOW",
    // "RESET"), with the menu item and the column whose title was clicked.
    std::function<void(const QString& command, QObject* sender, TXColumn* column)> OnColumnCommand;
    // "kfg_DefColWidth" as used; -1 until read at a building of the columns.
    int DefaultColumnWidth = -1;
    // A screen form of the data set runs over the grid (the window says).
    std::function<bool()> ScreenFormRunningHook;

    // "сfg_RowSelect", "сfg_RowSelectB", "сfg_RowSelectF" into the current
    // row's highlight; errors are shown and what was read stands.
    void ReadRowSelectSettings();

    // Columns from the description (the lookup-mode ones when choiceOnly,
    // all when none is), then the data set; applyFilter applies a table's
    // filter group.
    void SetupFromDescription(TTfInfo* description, TDataSet* dataSet, bool applyFilter, bool choiceOnly);
    TTfInfo* Description() const { return m_description; }
    // True when any column was built.
    bool BuildColumns(bool choiceOnly);
    // The grid's table has a field of multi-line text.
    bool HasMemoFields() const;
    // Called with a memo editor before it shows.
    std::function<void(QObject* editor)> OnMemoFormShow;
    // The multi-line text fields of the table: its one field's editor, or
    // the one the user picks of several (the selected field first).
    void EditMemo();
    // A key typed into a multi-line text field goes to its editor: true.
    bool EditMemoOnKey(int key);
    void ShowMemoEditor(const QString& fieldName, int key);
    void SaveMemoEditorLayouts();
    // The columns of the description built again, the data set's controls
    // held meanwhile.
    void RebuildColumns(TTfInfo* description);

    // The grid's cell mapping for outside code: the (column, row) under a
    // point of the grid's cells, a cell's rectangle, the current cell.
    QPoint MouseCoord(int x, int y) const;
    QRect CellRect(int column, int row) const;
    int GetCurrentCol() const { return currentIndex().column(); }
    int GetCurrentRow() const { return currentIndex().row(); }
    int IndexOfColumn(const TXColumn* column) { return Columns().IndexOf(column); }
    TXColumn* GetColumn(int index) { return index >= 0 && index < Columns().Count() ? Columns().Items(index) : nullptr; }
    // The description column a grid column shows, or null.
    TTfColumn* DescriptionColumn(const TXColumn* column) const;
    // The grid column of the description column's field.
    TField* ColumnField(const TTfColumn& column) const;

    // "HIDE", "SHOW", "RESET" (any case) for the grid column; others do
    // nothing.
    void ExecuteColumnCommand(const QString& command, TXColumn* column);
    // The title right-click: the column menu at the cursor.
    void CreateColumnMenu(QObject* sender);
    QMenu* ColumnMenu() const { return m_columnMenu; }
    // The hyperlink of a description column: its procedure with "CURFIELD",
    // or its card form.
    void FollowHyperlink(TTfColumn* column);
    // Before the cell text is written: a short date in full.
    void CompleteDateInput(QObject* sender);

    // ITableGrid
    bool EditorMode() const override { return TPreXDBGrid::EditorMode(); }
    void SetEditorMode(bool on) override { TPreXDBGrid::SetEditorMode(on); }
    TField* SelectedField() const override { return GetSelectedField(); }
    bool IsEnabled() const override { return isEnabled(); }
    void EnableForEditing() override;
    bool FormActive() const override;
    void FocusForm() override;
    bool ScreenFormRunning() const override { return ScreenFormRunningHook && ScreenFormRunningHook(); }
    int SelectedIndex() const override { return GetSelectedIndex(); }
    void SelectIndex(int index) override { SetSelectedIndex(index); }
    TTfInfo* GridDescription() const override { return m_description; }
    int ColumnPosition(const TTfColumn* column) const override;
    bool HasColumnAt(int position) const override;
    TTfColumn* DescriptionColumnAt(int position) const override;
    void MoveColumn(int from, int to) override;
    void RebuildFromDescription() override { RebuildColumns(m_description); }
    void SetColumnTitle(const TTfColumn* column, const QString& caption) override;
    void SelectField(TField* field) override;

    void DoSortChanged() override;
    void ColumnWidthChanged(TXColumn* column) override;
    bool CanEditModify() override;
    bool CanEditModify2(int key) override;
    void UpdateActive() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    TXColumn* AddColumn(TTfColumn& column, TField* field);
    // Rebuilds the columns and re-queries the table.
    void Rebuild();
    void Requery();

    TTfInfo* m_description = nullptr;
    bool m_choiceOnly = false;
    QPointer<QMenu> m_columnMenu;
    // The description column of each grid column.
    std::vector<std::pair<const TXColumn*, TTfColumn*>> m_links;
};
