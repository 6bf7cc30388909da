#pragma once
// The system's data grid over a table view: a model over the data set,
// a title header that writes multi-line titles and sort marks, a record
// indicator, frozen columns that stay while the rest scroll (a second view
// laid over the left edge), and the cell editor with its per-key gates.
#include "controls/GridColumns.h"
#include "controls/GridDataLink.h"
#include "dataset/DataSetModel.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <memory>

class TDataSet;
class TField;
class TXCustomGrid;
class TXCustomDBGrid;

// The grid's columns over the data set's model: each column shows its
// field's cells; the rows, their changes and the current record are the
// data set model's, told on as they come.
class TXDBGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TXDBGridModel(TXCustomDBGrid* grid);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The data set's model the rows come from (null: none).
    void SetSource(TDataSetModel* source);
    TDataSetModel* Source() const { return m_source; }
    // The columns changed.
    void Reset();
    QString CellText(int row, int column) const;
    // The grid row of the current record: the new row while one is inserted.
    int CurrentRow() const;
    // A record appended from the grid shows as a row after the last.
    bool Appending() const;

private:
    QModelIndex SourceIndex(int row, int column) const;
    // The grid's current cell follows the data set, not the view's own
    // guesses, while rows come and go.
    template <typename F>
    void Following(F&& step);

    TXCustomDBGrid* m_grid;
    QPointer<TDataSetModel> m_source;
    std::vector<QMetaObject::Connection> m_links;
};

// The cell editor: a line edit whose keys pass the grid's gates.
class TXInplaceEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TXInplaceEdit(TXCustomGrid* grid, QWidget* parent);
    TXCustomGrid* Grid() const { return m_grid; }
    // Loads the text, mask and limit of the grid's current cell.
    virtual void UpdateContents();
    bool Typed() const { return m_typed; }
    void SetTyped(bool on) { m_typed = on; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool MayPaste() const;

    TXCustomGrid* m_grid;
    bool m_typed = false;
};

// The grid base: the per-key hooks of cell editing, frozen data columns
// after the leading fixed ones, and the event before each cell edit.
class TXCustomGrid : public QTableView {
    Q_OBJECT
public:
    explicit TXCustomGrid(QWidget* parent = nullptr);
    ~TXCustomGrid() override;

    QObject* EventSender = nullptr;
    std::function<void(QObject* sender)> BeforeEditCell;

    virtual bool CanEditAcceptKey(int /*ch*/) { return true; }
    virtual bool CanEditModify() { return m_canEditModify; }
    virtual bool CanEditModify2(int /*ch*/) { return CanEditModify(); }
    virtual bool CanEditInput() { return true; }
    virtual bool CanEditBegin() { return true; }
    virtual int TranslateEditKey(int ch) { return ch; }
    virtual QString GetEditText(int /*row*/, int /*column*/) { return {}; }
    virtual void SetEditText(int /*row*/, int /*column*/, const QString& /*value*/) {}
    virtual QString GetEditMask(int /*row*/, int /*column*/) { return {}; }
    virtual int GetEditLimit() { return 0; }
    // The editor for the current cell; a subclass may give another one.
    virtual TXInplaceEdit* CreateEditor(QWidget* parent);
    // The title header of the frozen columns' view; null: a plain one.
    virtual QHeaderView* CreateFrozenHeader() { return nullptr; }
    TEditHooks EditHooks();
    bool AlwaysShowEditor = false;

    // Frozen data columns: they stay at the left while the rest scroll.
    // The count asked for is kept; it applies while it is less than the
    // columns, else the frozen columns stay as they were.
    int FixedColumns() const { return m_fixedColumns; }
    void SetFixedColumns(int count);
    // The frozen columns now; raises EGridError when negative or not less
    // than the columns.
    int FixedCount() const { return m_fixedCount; }
    void SetFixedCount(int count);
    QTableView* FrozenView() const { return m_frozen; }
    // A scrolling column whose left edge, in the viewport, lies under the
    // frozen columns: it is drawn empty, never its tail.
    bool UnderFrozen(int column, int left) const;

    // The editor showing now, or null.
    TXInplaceEdit* InplaceEditor() const { return m_editor; }
    bool EditorMode() const { return m_editor != nullptr; }
    void SetEditorMode(bool on);
    // The cell the editor was last loaded for.
    QModelIndex EditorCell() const { return m_editorCell; }

signals:
    // The cell editor came or went.
    void EditorModeChanged();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void LayoutFrozen();
    void DropFrozen();

private:
    friend class TXGridDelegate;
    friend class TXInplaceEdit;
    void EditorLoaded(TXInplaceEdit* editor, const QModelIndex& cell);
    void EditorGone(TXInplaceEdit* editor);

    bool m_canEditModify = true;
    int m_fixedColumns = 0;
    int m_fixedCount = 0;
    QTableView* m_frozen = nullptr;
    TXInplaceEdit* m_editor = nullptr;
    QPersistentModelIndex m_editorCell;
};

class TXGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TXGridDelegate(TXCustomGrid* grid);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    // A cell of a column partly under the frozen ones is drawn empty, never
    // the tail of its value, whatever draws the others.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const final;

protected:
    // Draws one cell that shows whole or is cut only by the grid's edge.
    virtual void PaintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // Keys are the editor's own: it routes them through the grid's gates;
    // those of the window's commands it leaves to the window.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    TXCustomGrid* m_grid;
};

// The title row: lines split at ";", cut with "..." when narrow, and the
// sort marks; Shift-clicks collect a sort.
class TXTitleHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TXTitleHeader(TXCustomDBGrid* grid);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TXCustomDBGrid* m_grid;
    int m_pressed = -1;
};

// The record indicator: an arrow at the current record, a bar while it is
// edited, an asterisk while it is inserted.
class TXIndicatorHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TXIndicatorHeader(TXCustomDBGrid* grid);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    TXCustomDBGrid* m_grid;
};

enum TDBGridOption {
    dgEditing = 1 << 0,
    dgAlwaysShowEditor = 1 << 1,
    dgTitles = 1 << 2,
    dgIndicator = 1 << 3,
    dgColumnResize = 1 << 4,
    dgColLines = 1 << 5,
    dgRowLines = 1 << 6,
    dgTabs = 1 << 7,
    dgRowSelect = 1 << 8,
    dgAlwaysShowSelection = 1 << 9,
    dgConfirmDelete = 1 << 10,
    dgCancelOnExit = 1 << 11,
    dgMultiSelect = 1 << 12,
};
using TDBGridOptions = int;

class TXCustomDBGrid : public TXCustomGrid {
    Q_OBJECT
public:
    explicit TXCustomDBGrid(QWidget* parent = nullptr);
    ~TXCustomDBGrid() override;

    TDataSet* DataSet() const { return m_link.DataSet; }
    // Key fields ";"-separated hold the selected rows across re-queries;
    // empty: the data set's bookmarks.
    void SetDataSet(TDataSet* dataSet, const QString& keyFields = {});
    TPreXDBGridColumns& Columns() { return m_columns; }
    TXBookmarkList& SelectedRows() { return m_selected; }
    TXGridDataLink& DataLink() { return m_link; }
    TXDBGridModel* Model() const { return m_model; }
    TTitleSort& TitleSort() { return m_sort; }

    bool ReadOnly = false;
    // Lookup cells suggest values from their reference book (the table-form
    // grid turns it on while suggestions are on).
    bool UseSuggestions = false;
    TDBGridOptions Options() const { return m_options; }
    void SetOptions(TDBGridOptions options);
    bool HighlightCurrentRow = false;
    QColor CurrentRowColor;
    QColor CurrentRowFontColor;

    // Events (Sender = the grid, or EventSender where the original does).
    std::function<void(QObject*)> OnSortChanged;
    std::function<void(QObject*)> OnRowChanged;
    std::function<void(QObject*)> OnCompleteEditText;
    std::function<void(QObject*)> AfterEditCell;
    std::function<void(QObject*, TXColumn*, Qt::KeyboardModifiers)> OnTitleClick;
    std::function<void(QObject*, TXColumn*, Qt::KeyboardModifiers)> OnCellClick;
    std::function<void(QObject*, TXColumn*, Qt::KeyboardModifiers)> OnTitleClickRight;
    // A right click on a title; while unset, right clicks on titles are
    // ordinary.
    std::function<void(QObject*)> OnTitleMenu;
    std::function<void(QObject*)> OnTitleDblClick;
    std::function<void(QObject*)> OnHyperLinkClick;
    // A column dragged to another place (data-column indexes).
    std::function<void(QObject*, int from, int to)> OnColumnMoved;
    // The column whose title was last right-clicked.
    TXColumn* CurrentColumn = nullptr;
    std::function<bool(QObject*)> OnCanEditCell;
    // The text of a data cell when the owner formats it (display formats);
    // unset: the data set model's text.
    std::function<QString(const TField*, const QVariant&)> CellTextHook;
    std::function<void(QObject*)> OnEditButtonClick;
    // Asks whether to delete; the grid's own question box when unset.
    std::function<bool(const QString& question)> ConfirmDelete;

    TXColumn* SelectedColumn() const;
    int GetSelectedIndex() const;
    void SetSelectedIndex(int index);
    TField* GetSelectedField() const;
    QString GetSortText() const { return ::GetSortText(m_columns); }
    void ClearSortMarks();
    bool SetSortMarks(const QStringList& lines);
    void SetCellEditText(const QString& value);
    const QString& EditText() const { return m_editText; }

    // The data set's records or layout changed; the grid follows.
    void DataSetChanged();
    void LayoutChanged();
    // Writes pending edited text to the field; a refused text is told and
    // stays pending.
    void UpdateData();
    // The same, a refused text raising its error.
    void WritePendingText();
    // The cell editor's text to its field and the editor closed; false,
    // the editor kept open, when the field refused the text.
    bool CommitEdits();
    // The link's reset: pending text is discarded, else the edit cancelled.
    void ResetLink();
    // What Esc undoes: an edited cell first, else the record's edit; false
    // when there was nothing to undo.
    bool CancelEdits();
    // Deletes the selected rows, else the current record, after asking.
    void DeleteRecords();
    virtual void DoSortChanged();
    virtual void TitleClick(TXColumn* column, Qt::KeyboardModifiers shift);
    virtual bool CanEditCell();
    virtual void UpdateActive() {}
    virtual void EditButtonClick();
    // Moves the column in the collection; its UserIndex becomes the new place.
    virtual void ColumnMoved(int from, int to);
    virtual void TitleClickRight(TXColumn* column, Qt::KeyboardModifiers shift);
    virtual void DataCellClick(TXColumn* column, Qt::KeyboardModifiers shift);
    virtual void HyperLinkClick();
    virtual void HotCellChanged(int /*column*/, int /*row*/) {}
    // The user gave the column another width (kept in its UserWidth by the
    // table-form grid).
    virtual void ColumnWidthChanged(TXColumn* /*column*/) {}
    // A right-button release over a title cell.
    void TitleRightRelease(int section, Qt::KeyboardModifiers shift);
    QPoint HotCell() const { return m_hot; }
    // Whether a data cell is drawn in the highlight colours: a selected row
    // of a multi-selection, else the selected cell while the grid shows its
    // selection (focused, or dgAlwaysShowSelection).
    virtual bool HighlightCell(int dataCol, int dataRow, bool selectedCell) const;
    // The grid or its cell editor holds the focus; a pop-up menu open over
    // the window takes it from neither.
    bool HasGridFocus() const;
    // Ends a Shift sort gesture (Shift released).
    void ShiftReleased();

    QHeaderView* CreateFrozenHeader() override;
    TXInplaceEdit* CreateEditor(QWidget* parent) override;
    bool CanEditAcceptKey(int ch) override;
    bool CanEditModify() override;
    bool CanEditInput() override;
    bool CanEditBegin() override;
    int TranslateEditKey(int ch) override;
    QString GetEditText(int row, int column) override;
    QString GetEditMask(int row, int column) override;
    void SetEditText(int row, int column, const QString& value) override;
    int GetEditLimit() override;

    int TitleLineHeight() const;
    int DataRowHeight() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class TXDBGridModel;
    friend class TXTitleHeader;
    void FollowDataSet();
    void GoToRow(int row);
    // Down on the last record: a new one after it.
    bool AppendFromKey();
    void WriteText(TField* field, const QString& text);
    // The data set's edit link: a cell editor's typed text to its field.
    void WriteEditorText(TDataSet* dataSet);
    void DropEditLink();
    // The title of the field's column, else the field's name.
    QString FieldCaption(const TField* field) const;

    TXGridDataLink m_link;
    TPreXDBGridColumns m_columns;
    TXBookmarkList m_selected;
    TTitleSort m_sort{m_columns};
    TXDBGridModel* m_model;
    TXTitleHeader* m_title;
    TXIndicatorHeader* m_indicator;
    TDBGridOptions m_options;
    QString m_editText;
    int m_editColumn = -1;
    int m_keptColumn = -1;  // the current column across a model reset
    bool m_moving = false;
    bool m_editRefused = false;
    bool m_layoutLock = false;
    QPoint m_hot{-1, -1};
    bool m_appending = false;
    bool m_columnMoved = false;
    int m_editLink = 0;
    std::weak_ptr<const void> m_editLinkAlive;
    bool m_writingEditor = false;
};

class TPreXDBGrid : public TXCustomDBGrid {
    Q_OBJECT
public:
    using TXCustomDBGrid::TXCustomDBGrid;
};

// Draws one picture of the record indicator or the sort marks (0 arrow,
// 1 edit, 2 insert, 3..11 ascending 1..9, 12..20 descending).
void DrawGridImage(QPainter& painter, int image, const QPoint& at);

// The pick list under a cell: a pop-up that never takes the focus and
// searches its entries as characters are typed.
class TPopupListbox : public QListWidget {
    Q_OBJECT
public:
    TPopupListbox();
    // A typed character selects the first entry beginning with the text.
    void KeyChar(QChar ch);
    std::function<qint64()> Clock;  // milliseconds; the system clock when unset
    std::function<void(bool accept)> OnCloseUp;
    TPickListSearch Search;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The data grid's cell editor: plain text, an ellipsis button that calls the
// grid, or a pick list.
class TPreXDBGridInplaceEdit : public TXInplaceEdit {
    Q_OBJECT
public:
    TPreXDBGridInplaceEdit(TXCustomDBGrid* grid, QWidget* parent);
    void UpdateContents() override;
    TEditStyle EditStyle() const { return m_style; }
    bool ListVisible() const { return m_list && m_list->isVisible(); }
    TPopupListbox* PickList() const { return m_list; }
    QWidget* Button() const { return m_button; }
    void DropDown();
    void CloseUp(bool accept);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ButtonClick();
    TXCustomDBGrid* m_dbGrid;
    TEditStyle m_style = esSimple;
    QWidget* m_button;
    TPopupListbox* m_list = nullptr;
};
