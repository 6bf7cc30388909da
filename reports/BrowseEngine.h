#pragma once
// The browse engine's logic: the data source it drives, the line layouts of
// its cells, and the row pool that keeps only the rows in the window (or on
// the page), each with a fixed-size record of its key and cell contents.
// Painting and the window's scroll bars are the window library's
// (reportswin/), over the hooks below.
#include <QString>
#include <Qt>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class QWidget;
class TLineLayout;

// Reports a broken invariant of the engine with the box "Browsew internal
// error" and returns.
void BrowsewInternalError(const QString& module, int line);
QString BrowsePoolModule();    // "..\reports\BRPOOL"
QString BrowseEngineModule();  // "..\reports\bropr"

// The cell being measured or painted, as the source is told of it.
struct TBrowseCellInfo {
    QWidget* Window = nullptr;
    QPainter* DC = nullptr;
    bool Selected = false;
    bool Focused = false;
    const uint8_t* Content = nullptr;
    int32_t ContentSize = 0;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    const TLineLayout* Layout = nullptr;  // none for the main layout
    bool FirstRow = false;
    bool LastRow = false;
    const uint8_t* Key = nullptr;
    int32_t KeySize = 0;
    bool DrawBottomLine = false;
    bool FirstCell = false;
    bool LastCell = false;
    int32_t InnerWidth = 0;
    int32_t InnerX = 0;
    const uint8_t* UserData = nullptr;
    int32_t UserDataSize = 0;
};

// One cell of a line layout.
struct TBrowseColumn {
    int32_t FirstColumn = 0;
    int32_t LastColumn = 0;
    int32_t Width = 0;  // outer: the source's width and both paddings
    int32_t X = 0;
    int32_t ContentSize = 0;
    int32_t ContentOffset = 0;
    std::vector<uint8_t> UserData;  // exactly the user-data size of the engine
    uint8_t SpecialLine = 0;
    uint8_t RowByte = 0;
};

class TLineLayout {
public:
    std::vector<std::unique_ptr<TBrowseColumn>> Cells;
    int32_t RecordSize = 0;  // the next free content offset
    bool Special = true;

    int Count() const { return static_cast<int>(Cells.size()); }
    // The cell covering a main column; none when no cell does.
    TBrowseColumn* CellOf(int column) const;
};

// The key action record.
struct TKeyActionRec {
    uint16_t Key = 0;  // 1 for an activation
    uint8_t Result = 0;  // 0 handled, 1 refill centred, 2 reload the row, 3 not handled
    uint8_t Flags = 0;   // 1 current row marked, 2 double click, 4 empty source
    int32_t CurrentColumn = 0;
};

// The data source's operations in slot order. The window object derives
// from it and owns the engine.
class TBrowseSource {
public:
    virtual ~TBrowseSource() = default;

    virtual void KeyAction(TKeyActionRec& rec) { rec.Result = 3; }
    virtual TLineLayout* GetRowLayout(uint8_t& merged, uint8_t& noLines, uint8_t& headerAbove, uint8_t& rowByte);
    // KeySize bytes, or none.
    virtual const void* GetRowKey() { return nullptr; }
    // The cell's ContentSize bytes.
    virtual const void* GetCellText(TBrowseCellInfo& info) = 0;
    virtual int GetHeaderHeight() = 0;
    virtual int GetNumbersHeight() = 0;
    virtual int GetColumnWidth(TBrowseCellInfo& info) = 0;
    virtual int GetRowHeight(TBrowseCellInfo& info) = 0;
    virtual void BeginPage() = 0;
    virtual void DrawHeader(int xOffset, int top, int firstColumn, int repeatedWidth) = 0;
    virtual void DrawNumberCell(TBrowseCellInfo& info) = 0;
    virtual void DrawCell(TBrowseCellInfo& info, bool specialLine, uint8_t rowByte) = 0;
    virtual bool Step(int n) = 0;
    virtual void MarkSelected() = 0;
    virtual void GotoSelected() = 0;
    virtual bool IsSelected() = 0;
    virtual void Attach() {}
    virtual void Detach() {}
    virtual void LoadRecord() = 0;
    virtual bool IsEmpty() = 0;
    virtual void RefreshRecord() {}
    virtual bool KeepSelection() { return false; }
    virtual void SavePosition() = 0;
    virtual void RestorePosition() = 0;
    virtual bool AcceptRecord() { return true; }
    virtual bool ContinueSeek() { return true; }
    virtual void GoFirst() = 0;
    virtual void GoLast() = 0;
    // Range * 65536 + position.
    virtual int32_t GetScrollPosition(int pageRows, int cursorRow) = 0;
    virtual bool ScrollTo(int pageRows, int position) = 0;
    virtual void CreateFonts() = 0;
    virtual void SetWindow(QWidget* window) = 0;
    virtual void ColumnPlaced(TBrowseCellInfo& info) = 0;
    virtual void LinesExtent(int xOffset, int left, int right) = 0;
    virtual bool StartsPage() = 0;
    virtual bool StartsGroup() = 0;

    // 0: a fixed header on top; 1: the header above the marked rows; 2 and
    // more: above the marked rows unless the flag says otherwise.
    uint8_t HeaderMode = 0;
    bool HeaderInFlow(bool flag) const { return HeaderMode == 1 || (HeaderMode >= 2 && !flag); }
};

// A growable block of items, zero-filled, rounded to a granularity of items
// (or bytes). The block may move: users keep offsets, not pointers.
class TDynBuf {
public:
    TDynBuf(int32_t itemSize, int32_t granularity, bool granularityInBytes);
    virtual ~TDynBuf() = default;

    // The base after resizing to hold count items; nothing changes when the
    // rounded size stays, or when it would pass MaxBytes.
    uint8_t* Resize(int32_t count);
    uint8_t* Base() { return m_block.empty() ? nullptr : m_block.data(); }
    const uint8_t* Base() const { return m_block.empty() ? nullptr : m_block.data(); }
    // The items the block holds now.
    int32_t Capacity() const { return m_itemSize > 0 ? static_cast<int32_t>(m_block.size()) / m_itemSize : 0; }
    int32_t Bytes() const { return static_cast<int32_t>(m_block.size()); }
    int32_t ItemSize() const { return m_itemSize; }
    // Only on an empty block.
    void SetItemSize(int32_t size);

    int64_t MaxBytes = INT32_MAX;

protected:
    // Items in use after packing them to the front, before a shrink.
    virtual int32_t Pack(uint8_t* base, int32_t count);
    // New items first..last after a growth.
    virtual void InitItems(uint8_t* base, int32_t first, int32_t last);

private:
    int64_t Rounded(int64_t count) const;

    std::vector<uint8_t> m_block;
    int32_t m_itemSize;
    int32_t m_granularity;
    bool m_inBytes;
};

class TBrowseEngine;

// The row records of an engine.
class TPoolBuf : public TDynBuf {
public:
    explicit TPoolBuf(TBrowseEngine& engine);

protected:
    int32_t Pack(uint8_t* base, int32_t count) override;
    void InitItems(uint8_t* base, int32_t first, int32_t last) override;

private:
    TBrowseEngine& m_engine;
};

// A row in the window or on the page.
struct TRowSlot {
    TLineLayout* Layout = nullptr;
    uint8_t Merged = 0;
    uint8_t NoLines = 0;
    uint8_t HeaderAbove = 0;
    uint8_t RowByte = 0;
    int16_t Flags = 0;  // rfCurrent, efAtBeginning, efAtEnd
    int32_t Height = 0;
    int32_t Top = 0;
    int32_t RecordOffset = -1;
};

// Engine and row flags.
enum TBrowseFlag : uint16_t {
    efEmpty = 0x0001,
    efAtBeginning = 0x0002,
    efAtEnd = 0x0004,
    efFocused = 0x0008,
    efPrint = 0x0010,
    efNoVerticalLines = 0x0020,
    efColumnsChanged = 0x0040,
    efFontsChanged = 0x0080,
    efReachesBottom = 0x0100,
    efLastRowCut = 0x0200,
    efAllRowsStart = 0x0400,
    efCurrentRow = 0x0800,
    efFitFirstResize = 0x1000,
};

class TBrowseEngine {
public:
    TBrowseEngine(TBrowseSource& owner, int32_t keySize, int32_t userDataSize);
    virtual ~TBrowseEngine();
    TBrowseEngine(const TBrowseEngine&) = delete;
    TBrowseEngine& operator=(const TBrowseEngine&) = delete;

    // Columns: a new special layout, and a cell of a layout (none: a new
    // main column). User data and contents are copied at the sizes given.
    TLineLayout* NewLineLayout();
    TBrowseColumn* AddColumn(TLineLayout* layout, int32_t contentSize, const void* userData, int32_t firstColumn,
                             int32_t lastColumn);

    // The source's cursor.
    bool StepCursor(int n);
    bool StepOne(int direction);
    void SeekFirst();
    void SeekLast();
    bool CheckEmpty();
    void SeekRow(int index, bool load);

    // Rows.
    void ClearRows();
    void InsertRow(int position, bool headerFlag);
    bool AddRow(int direction, bool headerFlag = false);
    void RemoveRow(int index);
    void LayoutRows(bool remeasure, bool headerFlag);
    int RowAt(int y) const;
    void Fill(int anchor);
    bool FillToBottom();
    void Reload();

    // Columns, size, scrolling, keys and the mouse.
    void LayoutColumns();
    bool AdjustFirstColumn(bool updateScrollBar);
    void Resize(int width, int height);
    void HScroll(int code, int position);
    void VScroll(int code, int position);
    void MoveColumn(int delta);
    // Qt key codes.
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers);
    void ClickAt(int x, int y);
    void RefreshCursorRow();
    void UpdateVScrollBar();
    // The right edge of a main column.
    int32_t ColumnRight(int column) const;
    bool ColumnVisible(int column) const;
    // The column lies whole in the window from the first column on: the
    // first column need not change for it.
    bool ShownWithoutScroll(int column) const;

    // The pool.
    int32_t PoolAlloc(int row);
    void PoolFree(int row);
    void ShrinkPool();

    int RowCount() const { return static_cast<int>(Rows.size()); }
    // The record of a row; none without one.
    const uint8_t* RowRecord(int row) const;
    const uint8_t* RowKey(int row) const;
    const uint8_t* CellContent(int row, const TBrowseColumn& cell) const;
    // Where the cells' contents begin in a record.
    int32_t FirstContentOffset() const { return 2 + (KeySize < 3 ? 2 : KeySize); }
    // The fixed header as the row layout counts it.
    int32_t FixedHeaderInFlow(bool headerFlag) const;

    TBrowseSource& Owner;
    uint16_t Flags = efFitFirstResize;
    int32_t ClipLeft = 0, ClipTop = 0, ClipRight = 0, ClipBottom = 0;
    int32_t ScrollRange = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t XOffset = 0;
    int32_t Top = 0;
    int32_t HeaderHeight = 0;
    int32_t NumbersHeight = 0;
    int32_t FixedHeader = 0;
    int32_t HLineWidth = 1;
    int32_t VLineWidth = 1;
    std::vector<std::unique_ptr<TLineLayout>> Layouts;  // the main one first
    TLineLayout* MainLayout = nullptr;
    int32_t ColumnCount = 0;
    std::vector<TBrowseColumn> RepeatedColumns;
    int32_t UserDataSize = 0;
    int32_t VPadding = 1;
    int32_t HPadding = 1;
    int32_t FirstColumn = 0;
    int32_t LastFirstColumn = 0;
    int32_t CurrentColumn = 0;
    std::vector<TRowSlot> Rows;
    int32_t PageRows = 1;
    int32_t StartedRows = 0;
    int32_t RowsHeight = 0;
    int32_t RepeatedWidth = 0;
    TPoolBuf Pool;
    int32_t PoolUsed = 0;
    int32_t FreeHead = -1;
    int32_t KeySize = 0;
    int32_t CursorRow = -1;
    int32_t CurrentRow = -1;
    TBrowseCellInfo CellInfo;

protected:
    // The window's side. Repaint everything, or from y down.
    virtual void InvalidateAll() {}
    virtual void InvalidateFrom(int y) { (void)y; InvalidateAll(); }
    // Moves the data area's content by dy and repaints the strip uncovered.
    virtual void ScrollContent(int dy) { (void)dy; InvalidateAll(); }
    // Repaints the current cell of a row: 1 highlighted, 2 plain.
    virtual void PaintCurrentCell(int row, int mode) { (void)row; (void)mode; }
    virtual void SetVScrollBar(bool enabled, int maximum, int page, int position)
    {
        (void)enabled, (void)maximum, (void)page, (void)position;
    }
    virtual void SetHScrollBar(int maximum, int page, int position) { (void)maximum, (void)page, (void)position; }
    // The window fitted to the content; false keeps resizing.
    virtual bool FitWindow(int width, int height) { (void)width, (void)height; return false; }

private:
    friend class TPoolBuf;
    void SetOwner(int32_t offset, int row);
    int OwnerOf(int32_t offset) const;
    void RebuildFreeList();
    int RowHeightOf(int row);
    void RenumberRecords(int from);
    bool LineUp();
    bool LineDown();
    bool PageUp();
    bool PageDown();
    void Thumb(int position);
    void UnmarkCurrent();
    void MarkRow(int row);
    int LastFullRow() const { return std::min(PageRows, RowCount()) - 1; }
    const TLineLayout* CurrentLayout() const;
};
