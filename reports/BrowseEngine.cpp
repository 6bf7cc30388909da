/*
 * Keeps the window of rows that a grid shows or prints over a data source read through a single
 * cursor. Rows holds the shown records in order, and the key and cell contents of a row are copied
 * into a record of Pool. Between operations the data cursor stands on the record of CursorRow, so
 * a row is added by stepping the cursor past an edge and calling InsertRow. Insertions and
 * removals run LayoutRows, whose flags tell Fill, FillToBottom and the scrolling methods when to
 * stop. LayoutColumns has to run before the first Fill, since rows need its widths and header
 * heights.
 */
#include "reports/BrowseEngine.h"

#include "common/MessageBox.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t PoolGranularity = 2048;
constexpr int RowSlotStep = 10;
// A free record links the next one in 4 bytes after its owner index.
constexpr int32_t MinRecordSize = 6;

// Copies byte by byte because a value in a record need not be aligned: the link of a free record
// starts 2 bytes after the record does.
template <class T>
T ReadAt(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void WriteAt(uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

int16_t ReadInt16(const uint8_t* p)
{
    return ReadAt<int16_t>(p);
}

void WriteInt16(uint8_t* p, int16_t v)
{
    WriteAt(p, v);
}

int32_t ReadInt32(const uint8_t* p)
{
    return ReadAt<int32_t>(p);
}

void WriteInt32(uint8_t* p, int32_t v)
{
    WriteAt(p, v);
}

}  // namespace

// Only shows a message and returns, so a caller has to bring its own state in order or leave after
// the call.
void BrowsewInternalError(const QString& module, int line)
{
    ShowMessageBox(QStringLiteral("Module: ") + module + QStringLiteral("\nLine: ") + QString::number(line),
                   QStringLiteral("Browsew internal error"), MB_OK);
}

QString BrowsePoolModule()
{
    return QStringLiteral("..\\reports\\BRPOOL");
}

QString BrowseEngineModule()
{
    return QStringLiteral("..\\reports\\bropr");
}

// The bounds are inclusive, and the first cell that covers the column wins. Null when the layout
// leaves the column uncovered; the layout keeps the ownership.
TBrowseColumn* TLineLayout::CellOf(int column) const
{
    for (const auto& cell : Cells)
        if (column >= cell->FirstColumn && column <= cell->LastColumn)
            return cell.get();
    return nullptr;
}

// The default gives no special layout and sets only the first output, so the caller has to
// initialise the other three.
TLineLayout* TBrowseSource::GetRowLayout(uint8_t& merged, uint8_t&, uint8_t&, uint8_t&)
{
    merged = 0;
    return nullptr;
}

// ---- TDynBuf

TDynBuf::TDynBuf(int32_t itemSize, int32_t granularity, bool granularityInBytes)
    : m_itemSize(itemSize), m_granularity(std::max(granularity, 1)), m_inBytes(granularityInBytes)
{
}

// Bytes needed for count items, rounded up either in bytes or in whole items. In bytes with
// granularity 2048, 21 items of 100 bytes need 2100 and get 4096. In items with granularity 10, 11
// items of 6 bytes become 20 items, 120 bytes. The 64-bit arithmetic keeps large products from
// overflowing before the limit is tested.
int64_t TDynBuf::Rounded(int64_t count) const
{
    if (count <= 0)
        return 0;
    if (m_inBytes) {
        const int64_t bytes = count * m_itemSize;
        return (bytes + m_granularity - 1) / m_granularity * m_granularity;
    }
    return (count + m_granularity - 1) / m_granularity * m_granularity * m_itemSize;
}

// Changes the block to hold count items. A size above MaxBytes leaves the block as it is, so
// callers have to look for the effect. The block may move, which is why rows keep offsets and not
// pointers.
uint8_t* TDynBuf::Resize(int32_t count)
{
    const int64_t bytes = Rounded(count);
    const int64_t old = static_cast<int64_t>(m_block.size());
    if (bytes == old || bytes > MaxBytes)
        return Base();
    const int32_t oldCount = Capacity();
    // Packing must come before the cut: it moves the used items to the front, out of the part that
    // is about to go.
    if (bytes < old)
        Pack(Base(), oldCount);
    if (bytes == 0) {
        // Swapping with an empty vector gives the memory back, which clear() would not do.
        std::vector<uint8_t>().swap(m_block);
        return nullptr;
    }
    m_block.resize(static_cast<size_t>(bytes), 0);
    if (bytes < old)
        m_block.shrink_to_fit();
    const int32_t newCount = Capacity();
    if (newCount > oldCount)
        InitItems(Base(), oldCount, newCount - 1);
    return Base();
}

// Ignored while a block exists, because its items are laid out in the old size; release it with
// Resize(0) first.
void TDynBuf::SetItemSize(int32_t size)
{
    if (m_block.empty())
        m_itemSize = size;
}

int32_t TDynBuf::Pack(uint8_t*, int32_t)
{
    return 0;
}

void TDynBuf::InitItems(uint8_t*, int32_t, int32_t) {}

// ---- TPoolBuf

TPoolBuf::TPoolBuf(TBrowseEngine& engine) : TDynBuf(MinRecordSize, PoolGranularity, true), m_engine(engine) {}

// Moves used records from the end into free places at the front and returns the number of used
// ones. With owners 0, -1, 2, 1 the last record goes to place 1, row 1 gets the new offset, and
// the result is 3. The links of free records are not kept up, so the free list must be rebuilt
// afterwards.
int32_t TPoolBuf::Pack(uint8_t* base, int32_t count)
{
    if (!base)
        return 0;
    const int32_t size = ItemSize();
    int32_t low = 0;
    int32_t high = count - 1;
    for (;;) {
        while (low < count && ReadInt16(base + low * size) >= 0)
            ++low;
        while (high >= 0 && ReadInt16(base + high * size) < 0)
            --high;
        if (low >= high)
            break;
        // The last used record goes into the first free place.
        std::memcpy(base + low * size, base + high * size, static_cast<size_t>(size));
        WriteInt16(base + high * size, -1);
        const int row = ReadInt16(base + low * size);
        if (row < m_engine.RowCount())
            m_engine.Rows[static_cast<size_t>(row)].RecordOffset = low * size;
    }
    return low;
}

void TPoolBuf::InitItems(uint8_t* base, int32_t first, int32_t last)
{
    const int32_t size = ItemSize();
    // Runs backwards so that the lowest new offset ends up at the head of the free list and is
    // handed out first.
    for (int32_t i = last; i >= first; --i) {
        WriteInt16(base + i * size, -1);
        WriteInt32(base + i * size + 2, m_engine.FreeHead);
        m_engine.FreeHead = i * size;
    }
}

// ---- TBrowseEngine

TBrowseEngine::TBrowseEngine(TBrowseSource& owner, int32_t keySize, int32_t userDataSize)
    : Owner(owner), UserDataSize(std::max(userDataSize, 0)), Pool(*this), KeySize(std::max(keySize, 0))
{
    // The main layout is the first entry of Layouts. MainLayout stays valid as the vector grows,
    // because the entries are separately allocated.
    auto main = std::make_unique<TLineLayout>();
    main->Special = false;
    main->RecordSize = FirstContentOffset();
    MainLayout = main.get();
    Layouts.push_back(std::move(main));
    Pool.SetItemSize(std::max(MainLayout->RecordSize, MinRecordSize));
}

TBrowseEngine::~TBrowseEngine() = default;

TLineLayout* TBrowseEngine::NewLineLayout()
{
    auto layout = std::make_unique<TLineLayout>();
    layout->RecordSize = FirstContentOffset();
    Layouts.push_back(std::move(layout));
    return Layouts.back().get();
}

// Appends a cell to a layout. With a null layout the cell becomes a new main column, and the
// passed column range is replaced by its own index. The returned pointer stays owned by the
// layout.
TBrowseColumn* TBrowseEngine::AddColumn(TLineLayout* layout, int32_t contentSize, const void* userData,
                                        int32_t firstColumn, int32_t lastColumn)
{
    auto cell = std::make_unique<TBrowseColumn>();
    if (!layout) {
        layout = MainLayout;
        firstColumn = lastColumn = MainLayout->Count();
        ++ColumnCount;
    }
    cell->FirstColumn = firstColumn;
    cell->LastColumn = lastColumn;
    cell->ContentSize = std::max(contentSize, 0);
    cell->UserData.assign(static_cast<size_t>(UserDataSize), 0);
    if (userData && UserDataSize > 0)
        std::memcpy(cell->UserData.data(), userData, static_cast<size_t>(UserDataSize));
    // Contents lie one after another: sizes 8 and 20 get the offsets F and F + 8, where F is
    // FirstContentOffset(), and the record size becomes F + 28.
    cell->ContentOffset = layout->Cells.empty() ? FirstContentOffset() : layout->RecordSize;
    layout->RecordSize = cell->ContentOffset + cell->ContentSize;
    layout->Cells.push_back(std::move(cell));

    // Records of the old size go; the next fill makes them anew.
    if (PoolUsed > 0 || Pool.Bytes() > 0) {
        // ClearRows rebuilds the free list inside the old block, so FreeHead has to be reset once
        // Resize(0) has released that block.
        ClearRows();
        Pool.Resize(0);
        FreeHead = -1;
    }
    // One record size serves all layouts, the largest of them, so that a pool record fits a row of
    // whichever layout.
    int32_t size = MinRecordSize;
    for (const auto& l : Layouts)
        size = std::max(size, l->RecordSize);
    Pool.SetItemSize(size);
    Flags |= efColumnsChanged;
    return layout->Cells.back().get();
}

// The owner is stored in 16 bits and a negative value means free, so row indices have to stay at
// or below 32767.
void TBrowseEngine::SetOwner(int32_t offset, int row)
{
    WriteInt16(Pool.Base() + offset, static_cast<int16_t>(row));
}

int TBrowseEngine::OwnerOf(int32_t offset) const
{
    return ReadInt16(Pool.Base() + offset);
}

// Takes the head of the free list and returns its offset. An empty list makes the pool grow by at
// least one record, and InitItems links the new ones in; if the list is still empty, the growth
// was refused and the result is -1. Old contents are not cleared.
int32_t TBrowseEngine::PoolAlloc(int row)
{
    if (FreeHead < 0) {
        Pool.Resize(Pool.Capacity() + 1);
        if (FreeHead < 0) {
            BrowsewInternalError(BrowsePoolModule(), 196);
            return -1;
        }
    }
    const int32_t offset = FreeHead;
    FreeHead = ReadInt32(Pool.Base() + offset + 2);
    SetOwner(offset, row);
    ++PoolUsed;
    return offset;
}

// Puts the row's record back on the free list. The row must still be in Rows under this index: the
// owner is compared with it, and the shrinking at the end may move other records and correct their
// rows through the same indices.
void TBrowseEngine::PoolFree(int row)
{
    TRowSlot& slot = Rows[static_cast<size_t>(row)];
    const int32_t offset = slot.RecordOffset;
    if (offset < 0)
        return;
    if (PoolUsed - 1 < 0) {
        BrowsewInternalError(BrowsePoolModule(), 216);
        return;
    }
    if (offset + Pool.ItemSize() > Pool.Bytes() || OwnerOf(offset) != row) {
        BrowsewInternalError(BrowsePoolModule(), 218);
        return;
    }
    --PoolUsed;
    SetOwner(offset, -1);
    WriteInt32(Pool.Base() + offset + 2, FreeHead);
    FreeHead = offset;
    slot.RecordOffset = -1;
    ShrinkPool();
}

void TBrowseEngine::ShrinkPool()
{
    const int32_t before = Pool.Capacity();
    Pool.Resize(PoolUsed);
    // A changed capacity means that records were packed and the block cut, so the old links may
    // point at used or vanished places.
    if (Pool.Capacity() != before)
        RebuildFreeList();
}

void TBrowseEngine::RebuildFreeList()
{
    FreeHead = -1;
    uint8_t* base = Pool.Base();
    const int32_t size = Pool.ItemSize();
    for (int32_t i = Pool.Capacity() - 1; i >= 0; --i) {
        if (ReadInt16(base + i * size) >= 0)
            continue;
        WriteInt32(base + i * size + 2, FreeHead);
        FreeHead = i * size;
    }
}

// Null for an index out of range or a row without a record. The pointer holds only until the pool
// next changes size.
const uint8_t* TBrowseEngine::RowRecord(int row) const
{
    if (row < 0 || row >= RowCount())
        return nullptr;
    const int32_t offset = Rows[static_cast<size_t>(row)].RecordOffset;
    return offset >= 0 ? Pool.Base() + offset : nullptr;
}

const uint8_t* TBrowseEngine::RowKey(int row) const
{
    // The key follows the 2-byte owner index.
    const uint8_t* record = RowRecord(row);
    return record ? record + 2 : nullptr;
}

const uint8_t* TBrowseEngine::CellContent(int row, const TBrowseColumn& cell) const
{
    const uint8_t* record = RowRecord(row);
    return record ? record + cell.ContentOffset : nullptr;
}

// Owners must equal the positions in Rows, so this follows each insertion or removal in the
// middle.
void TBrowseEngine::RenumberRecords(int from)
{
    for (int i = from; i < RowCount(); ++i)
        if (Rows[static_cast<size_t>(i)].RecordOffset >= 0)
            SetOwner(Rows[static_cast<size_t>(i)].RecordOffset, i);
}

// ---- the cursor

bool TBrowseEngine::StepOne(int direction)
{
    // Moves to the next accepted record in the direction. If the data ends or the source stops the
    // search, the cursor returns to the position saved here, so a failed step leaves it where it
    // was.
    Owner.SavePosition();
    for (;;) {
        if (!Owner.Step(direction))
            break;
        if (Owner.AcceptRecord()) {
            Owner.SavePosition();
            return true;
        }
        if (!Owner.ContinueSeek())
            break;
    }
    Owner.RestorePosition();
    return false;
}

// Moves the cursor by n accepted records, negative for backwards. An end once met is remembered in
// Flags, and further steps towards it are refused without asking the source. A move that fails
// halfway keeps the steps made: -3 with two records before the cursor moves by two, sets
// efAtBeginning and returns false.
bool TBrowseEngine::StepCursor(int n)
{
    if (n == 0)
        return true;
    const int direction = n < 0 ? -1 : 1;
    const uint16_t endFlag = direction < 0 ? efAtBeginning : efAtEnd;
    const uint16_t opposite = direction < 0 ? efAtEnd : efAtBeginning;
    if (Flags & endFlag)
        return false;
    if (!StepOne(direction)) {
        Flags |= endFlag;
        return false;
    }
    Flags &= ~opposite;
    for (int i = 1; i < std::abs(n); ++i) {
        if (!StepOne(direction)) {
            Flags |= endFlag;
            return false;
        }
    }
    Flags &= ~endFlag;
    return true;
}

// Skips records that are not accepted until one is, the source stops the search or the data ends.
// The position is saved because later failed steps return to the last saved one.
void TBrowseEngine::SeekFirst()
{
    Owner.GoFirst();
    while (!Owner.AcceptRecord() && Owner.ContinueSeek())
        if (!Owner.Step(1))
            break;
    Owner.SavePosition();
    Flags |= efAtBeginning;
    Flags &= ~efAtEnd;
}

void TBrowseEngine::SeekLast()
{
    Owner.GoLast();
    while (!Owner.AcceptRecord() && Owner.ContinueSeek())
        if (!Owner.Step(-1))
            break;
    Owner.SavePosition();
    Flags |= efAtEnd;
    Flags &= ~efAtBeginning;
}

bool TBrowseEngine::CheckEmpty()
{
    bool empty = Owner.IsEmpty();
    if (!empty) {
        // The first record decides; the cursor goes back where it stood.
        Owner.GoFirst();
        empty = !Owner.AcceptRecord() || !Owner.ContinueSeek();
        // This returns to the last saved position, so whoever moves the cursor must save it before
        // calling CheckEmpty.
        Owner.RestorePosition();
    }
    if (empty) {
        Flags |= efEmpty;
        Flags &= ~(efReachesBottom | efLastRowCut | efAllRowsStart | efCurrentRow);
        RowsHeight = 0;
    } else {
        Flags &= ~efEmpty;
    }
    return empty;
}

// Brings the data cursor to a shown row; an index out of range, such as -1, means the last one.
// The distance in rows is the distance in accepted records, so from row 4 to row 1 it steps by -3.
// This holds only while Rows has no gaps.
void TBrowseEngine::SeekRow(int index, bool load)
{
    if (Rows.empty())
        return;
    if (index < 0 || index >= RowCount())
        index = RowCount() - 1;
    if (index != CursorRow && CursorRow >= 0 && CursorRow < RowCount()) {
        // The end marks in Flags belong to the record under the cursor. Those of the row being
        // left are dropped, or StepCursor could refuse to move, and those of the new row are taken
        // over below.
        Flags &= ~(Rows[static_cast<size_t>(CursorRow)].Flags & (efAtBeginning | efAtEnd));
        if (!StepCursor(index - CursorRow))
            BrowsewInternalError(BrowsePoolModule(), 620);
        CursorRow = index;
        Flags |= Rows[static_cast<size_t>(index)].Flags & (efAtBeginning | efAtEnd);
    }
    if (load)
        Owner.LoadRecord();
}

// ---- rows

void TBrowseEngine::ClearRows()
{
    // Marks all records free in one pass and keeps the block, so that the next fill can use it
    // again without allocating.
    Rows.clear();
    PoolUsed = 0;
    if (Pool.Base()) {
        const int32_t size = Pool.ItemSize();
        for (int32_t i = 0; i < Pool.Capacity(); ++i)
            WriteInt16(Pool.Base() + i * size, -1);
    }
    RebuildFreeList();
    Flags &= ~(efReachesBottom | efLastRowCut | efAllRowsStart | efCurrentRow);
    CursorRow = -1;
    CurrentRow = -1;
}

int TBrowseEngine::RowHeightOf(int row)
{
    const TRowSlot& slot = Rows[static_cast<size_t>(row)];
    TBrowseCellInfo info;
    // A null layout tells the source that the row uses the main one.
    info.Layout = slot.Layout == MainLayout ? nullptr : slot.Layout;
    info.Key = RowKey(row);
    info.KeySize = KeySize;
    info.FirstRow = (slot.Flags & efAtBeginning) != 0;
    info.LastRow = (slot.Flags & efAtEnd) != 0;
    return Owner.GetRowHeight(info) + 2 * VPadding;
}

// Makes a row at position from the record under the data cursor, which must already stand there; a
// position out of range appends. It copies the end marks, cell contents and key, measures the
// height and lays out all rows again. Without a pool record the row is taken out again.
void TBrowseEngine::InsertRow(int position, bool headerFlag)
{
    if (position < 0 || position > RowCount())
        position = RowCount();
    if (Rows.size() == Rows.capacity())
        Rows.reserve(Rows.size() + RowSlotStep);
    Rows.insert(Rows.begin() + position, TRowSlot());
    RenumberRecords(position + 1);
    const int32_t offset = PoolAlloc(position);
    if (offset < 0) {
        // No record: the row cannot be shown.
        Rows.erase(Rows.begin() + position);
        RenumberRecords(position);
        return;
    }
    {
        TRowSlot& slot = Rows[static_cast<size_t>(position)];
        // Flags describes the record under the cursor at this moment, which is the one being
        // inserted.
        slot.Flags = static_cast<int16_t>(Flags & (efAtBeginning | efAtEnd));
        slot.RecordOffset = offset;
    }
    if (CursorRow >= position)
        ++CursorRow;
    Owner.LoadRecord();
    if (!(Flags & efPrint)) {
        // The row whose record the source calls selected becomes the current one. Otherwise a
        // current row at or below the new position moves down by one index. Printing has no
        // current row.
        if (Owner.IsSelected()) {
            if (Flags & efCurrentRow) {
                BrowsewInternalError(BrowseEngineModule(), 190);
                if (CurrentRow >= position)
                    ++CurrentRow;
                if (CurrentRow >= 0 && CurrentRow < RowCount())
                    Rows[static_cast<size_t>(CurrentRow)].Flags &= ~efCurrentRow;
            }
            CurrentRow = position;
            Rows[static_cast<size_t>(position)].Flags |= efCurrentRow;
            Flags |= efCurrentRow;
        } else if ((Flags & efCurrentRow) && CurrentRow >= position) {
            ++CurrentRow;
        }
    }
    CursorRow = position;

    TRowSlot& slot = Rows[static_cast<size_t>(position)];
    // Cleared first, because GetRowLayout need not set all four.
    uint8_t merged = 0, noLines = 0, headerAbove = 0, rowByte = 0;
    TLineLayout* layout = Owner.GetRowLayout(merged, noLines, headerAbove, rowByte);
    slot.Layout = layout ? layout : MainLayout;
    slot.Merged = merged;
    slot.NoLines = noLines;
    slot.HeaderAbove = headerAbove;
    slot.RowByte = rowByte;

    const int32_t recordSize = Pool.ItemSize();
    for (int i = 0; i < slot.Layout->Count(); ++i) {
        TBrowseColumn& cell = *slot.Layout->Cells[static_cast<size_t>(i)];
        TBrowseCellInfo info;
        info.Layout = slot.Layout == MainLayout ? nullptr : slot.Layout;
        info.FirstCell = i == 0;
        info.LastCell = i == slot.Layout->Count() - 1;
        info.InnerWidth = cell.Width - 2 * HPadding;
        info.UserData = cell.UserData.data();
        info.UserDataSize = UserDataSize;
        info.ContentSize = cell.ContentSize;
        const void* content = Owner.GetCellText(info);
        // A layout the engine does not own could reach past the record.
        if (cell.ContentOffset + cell.ContentSize > recordSize)
            continue;
        uint8_t* target = Pool.Base() + offset + cell.ContentOffset;
        // The source must supply ContentSize bytes; a null answer gives zeroed contents.
        if (content)
            std::memcpy(target, content, static_cast<size_t>(cell.ContentSize));
        else
            std::memset(target, 0, static_cast<size_t>(cell.ContentSize));
    }
    const void* key = Owner.GetRowKey();
    if (KeySize > 0) {
        if (!key)
            BrowsewInternalError(BrowsePoolModule(), 457);
        else
            std::memcpy(Pool.Base() + offset + 2, key, static_cast<size_t>(KeySize));
    } else if (key) {
        BrowsewInternalError(BrowsePoolModule(), 463);
    }
    // Measured only now because RowHeightOf passes the key stored just above to the source.
    slot.Height = RowHeightOf(position);
    if ((Flags & efPrint) && position == 0 && !Owner.HeaderInFlow(headerFlag))
        slot.HeaderAbove = 1;
    LayoutRows(false, headerFlag);
}

// Adds the record next to the top or bottom row. On failure the rows stay as they are, but the
// edge row receives the end mark. Only such a failed attempt reveals that a row is the first or
// last of the data.
bool TBrowseEngine::AddRow(int direction, bool headerFlag)
{
    if (Rows.empty())
        return false;
    SeekRow(direction < 0 ? 0 : -1, false);
    if (StepCursor(direction < 0 ? -1 : 1)) {
        InsertRow(direction < 0 ? 0 : -1, headerFlag);
        return true;
    }
    Rows[static_cast<size_t>(CursorRow)].Flags |= static_cast<int16_t>(Flags & (efAtBeginning | efAtEnd));
    return false;
}

// Removes a row, the last one for an index out of range, and keeps the cursor, the current row and
// the owners in step. The record is freed before the erase, while its owner still matches the
// index.
void TBrowseEngine::RemoveRow(int index)
{
    if (Rows.empty())
        return;
    if (index < 0 || index >= RowCount())
        index = RowCount() - 1;
    const int16_t carried = Rows[static_cast<size_t>(index)].Flags;
    PoolFree(index);
    // The cursor must not stay on a record that is no longer shown, so it steps to a neighbour.
    // Removing row 2 of five with the cursor on it steps down to row 3, which becomes row 2 again
    // by the decrement below.
    if (index == CursorRow) {
        if (index == RowCount() - 1) {
            if (index > 0 && StepOne(-1))
                CursorRow = index - 1;
        } else if (StepOne(1)) {
            CursorRow = index + 1;
        }
    }
    if (CursorRow > index)
        --CursorRow;
    // The engine also loses the marks the row carried: the ends of the data and the current row.
    Flags &= ~static_cast<uint16_t>(carried);
    if (carried & efCurrentRow)
        CurrentRow = -1;
    else if ((Flags & efCurrentRow) && CurrentRow > index)
        --CurrentRow;
    Rows.erase(Rows.begin() + index);
    RenumberRecords(index);
    if (Rows.empty())
        CursorRow = -1;
    LayoutRows(false, false);
}

int32_t TBrowseEngine::FixedHeaderInFlow(bool headerFlag) const
{
    return (Flags & efPrint) || Owner.HeaderInFlow(headerFlag) ? 0 : FixedHeader;
}

// Places the rows from the top down and derives the flags and counts that the filling loops test.
// With Top 0, Height 100, a fixed header of 20, rows of 30 and lines of 1, three rows start at 20,
// 51 and 82 and end at 113. The last is cut and the bottom is reached; PageRows is 2, StartedRows
// 3 and RowsHeight 93.
void TBrowseEngine::LayoutRows(bool remeasure, bool headerFlag)
{
    Flags &= ~(efReachesBottom | efLastRowCut);
    Flags |= efAllRowsStart;
    const int32_t fixed = FixedHeaderInFlow(headerFlag);
    // On paper the header stands above the first row of each page (and the
    // rows that repeat it): it takes its room there, or the page's clip,
    // which starts at the top of the rows, would cut it away.
    const int32_t headerAbove = FixedHeader;
    const int32_t bottom = Top + Height;
    int32_t y = Top + fixed;
    int visible = 0;
    int started = 0;
    for (int i = 0; i < RowCount(); ++i) {
        TRowSlot& slot = Rows[static_cast<size_t>(i)];
        if (slot.HeaderAbove)
            y += headerAbove;
        slot.Top = y;
        bool starts = true;
        // A single row counts as starting in the window however small it is, so loops that drop
        // rows keep one.
        if (y >= bottom && RowCount() > 1) {
            Flags &= ~efAllRowsStart;
            starts = false;
        }
        if (remeasure)
            slot.Height = RowHeightOf(i);
        y += slot.Height + HLineWidth;
        // The extra pixel lets the line under the last row fall outside without the row counting
        // as cut.
        if (y > bottom + 1)
            Flags |= efLastRowCut;
        else
            ++visible;
        if (y >= bottom)
            Flags |= efReachesBottom;
        if (starts)
            ++started;
    }
    PageRows = std::max(visible, 1);
    StartedRows = started;
    RowsHeight = y - Top - fixed;
}

// Finds the row at a height; above the first row it gives 0, below the last row the last. With
// tops 20, 51, 82 and lines of 1, y 49 is row 0 and y 50 is row 1.
int TBrowseEngine::RowAt(int y) const
{
    if (Rows.empty())
        return -1;
    for (int i = 0; i < RowCount(); ++i) {
        const int32_t top = Rows[static_cast<size_t>(i)].Top;
        if (top <= y)
            continue;
        if (i == 0 || y >= top - HLineWidth)
            return i;  // the line above a row belongs to it
        return i - 1;
    }
    return RowCount() - 1;
}

// Rebuilds the rows around the record under the cursor. Rows are added above it until they take up
// anchor pixels, then below it to the bottom of the window. So 0 puts the record at the top,
// Height near the bottom, and a negative value around the middle.
void TBrowseEngine::Fill(int anchor)
{
    if (Flags & efEmpty)
        return;
    if (anchor < 0)
        anchor = (Height - FixedHeader) / 2;
    ClearRows();
    InsertRow(0, false);
    if (Rows.empty())
        return;
    while (RowsHeight < anchor) {
        if (!AddRow(-1))
            break;
        // The row just added pushed the last one over the edge, so it is taken back.
        if (Flags & efLastRowCut) {
            RemoveRow(0);
            break;
        }
    }
    while (!(Flags & efReachesBottom))
        if (!AddRow(1))
            break;
    // The data ended before the bottom was reached, so the remaining space is filled from above.
    while (!(Flags & efReachesBottom)) {
        if (!AddRow(-1))
            break;
        if (Flags & efLastRowCut) {
            RemoveRow(0);
            break;
        }
    }
    ShrinkPool();
    if (Flags & efCurrentRow)
        SeekRow(CurrentRow, false);
}

// Fills empty space after a removal or a resize, first from below, then from above, and drops rows
// that start below the window. True means that rows came in at the top and the old ones have
// moved, so the content needs repainting.
bool TBrowseEngine::FillToBottom()
{
    if (Rows.empty())
        return false;
    while (!(Flags & efReachesBottom))
        if (!AddRow(1))
            break;
    int added = 0;
    while (!(Flags & efReachesBottom)) {
        if (!AddRow(-1))
            break;
        ++added;
        if (Flags & efLastRowCut) {
            RemoveRow(0);
            --added;
            break;
        }
    }
    while (!(Flags & efAllRowsStart) && RowCount() > 1)
        RemoveRow(-1);
    ShrinkPool();
    if (Flags & efCurrentRow)
        SeekRow(CurrentRow, false);
    return added > 0;
}

// Goes back to the selected record and builds the rows around it. The end marks are cleared
// because nothing is known yet about the new position.
void TBrowseEngine::Reload()
{
    Owner.GotoSelected();
    Flags &= ~(efAtBeginning | efAtEnd);
    Fill(-1);
    InvalidateAll();
    UpdateVScrollBar();
}

// ---- columns

int32_t TBrowseEngine::ColumnRight(int column) const
{
    const TBrowseColumn& cell = *MainLayout->Cells[static_cast<size_t>(column)];
    return cell.X + cell.Width;
}

bool TBrowseEngine::ShownWithoutScroll(int column) const
{
    if (column < FirstColumn)
        return false;
    // Here the whole column up to its right edge has to fit, while ColumnVisible asks only for its
    // left edge.
    return ColumnRight(column) - MainLayout->Cells[static_cast<size_t>(FirstColumn)]->X <= Width;
}

bool TBrowseEngine::ColumnVisible(int column) const
{
    if (column < 0 || column >= ColumnCount)
        return false;
    const int32_t x = XOffset + MainLayout->Cells[static_cast<size_t>(column)]->X;
    return x >= 0 && x <= Width - 1;
}

// Measures the header and places the columns. Rows are laid out again first, since they start
// below the header. With widths 40 and 60, padding 2 and lines of 1, the screen columns get X 0,
// width 44 and X 45, width 64.
void TBrowseEngine::LayoutColumns()
{
    HeaderHeight = Owner.GetHeaderHeight();
    NumbersHeight = Owner.GetNumbersHeight();
    FixedHeader = HeaderHeight + NumbersHeight;
    if (!(Flags & efPrint) && !Rows.empty())
        LayoutRows(true, false);
    const int32_t start = (Flags & efPrint) ? VLineWidth : 0;
    auto place = [&](TBrowseColumn& cell, int32_t& x, bool first) {
        TBrowseCellInfo info;
        info.FirstCell = first;
        info.UserData = cell.UserData.data();
        info.UserDataSize = UserDataSize;
        cell.Width = Owner.GetColumnWidth(info) + 2 * HPadding;
        cell.X = x;
        info.InnerX = x + HPadding;
        info.InnerWidth = cell.Width - 2 * HPadding;
        Owner.ColumnPlaced(info);
        x += cell.Width + VLineWidth;
    };
    int32_t x = start;
    for (int i = 0; i < MainLayout->Count(); ++i)
        place(*MainLayout->Cells[static_cast<size_t>(i)], x, i == 0);
    x = start;
    for (size_t i = 0; i < RepeatedColumns.size(); ++i)
        place(RepeatedColumns[i], x, i == 0);
    RepeatedWidth = RepeatedColumns.empty() ? 0 : x - start;
    // Special layouts come last because their cells take their place from the main columns. A cell
    // over both columns of the example above gets X 0 and width 109, with the line between them
    // included. Bounds beyond the existing columns are clamped.
    for (const auto& layout : Layouts) {
        if (layout.get() == MainLayout)
            continue;
        for (int i = 0; i < layout->Count(); ++i) {
            TBrowseColumn& cell = *layout->Cells[static_cast<size_t>(i)];
            const int first = std::clamp(cell.FirstColumn, 0, std::max(ColumnCount - 1, 0));
            const int last = std::clamp(cell.LastColumn, first, std::max(ColumnCount - 1, 0));
            if (ColumnCount == 0)
                continue;
            cell.X = MainLayout->Cells[static_cast<size_t>(first)]->X;
            cell.Width = ColumnRight(last) - cell.X;
            TBrowseCellInfo info;
            info.FirstCell = i == 0;
            info.LastCell = i == layout->Count() - 1;
            info.UserData = cell.UserData.data();
            info.UserDataSize = UserDataSize;
            info.InnerX = cell.X + HPadding;
            info.InnerWidth = cell.Width - 2 * HPadding;
            info.Layout = layout.get();
            Owner.ColumnPlaced(info);
        }
    }
}

// Scrolls as little as needed to show the current column and returns whether the first column
// changed. A current column left of the view becomes the first one.
bool TBrowseEngine::AdjustFirstColumn(bool updateScrollBar)
{
    const int old = FirstColumn;
    if (ColumnCount > 0) {
        FirstColumn = std::clamp(FirstColumn, 0, std::max(LastFirstColumn, 0));
        const int current = std::clamp(CurrentColumn, 0, ColumnCount - 1);
        if (current < FirstColumn) {
            FirstColumn = current;
        } else {
            const int32_t right = ColumnRight(current);
            const int32_t firstX = MainLayout->Cells[static_cast<size_t>(FirstColumn)]->X;
            if (right - firstX > Width) {
                // Moves on until the right edge fits. With columns at 0, 50, 100 and 150, each 49
                // wide, and Width 120, column 3 ends at 199, so the first column must start at 79
                // or later: column 2. A column wider than the window stops the loop at itself.
                int f = FirstColumn;
                while (f < current && MainLayout->Cells[static_cast<size_t>(f)]->X < right - Width)
                    ++f;
                FirstColumn = f;
            }
        }
        XOffset = -MainLayout->Cells[static_cast<size_t>(FirstColumn)]->X + ((Flags & efPrint) ? VLineWidth : 0);
    } else {
        FirstColumn = 0;
        XOffset = 0;
    }
    if (updateScrollBar)
        SetHScrollBar(std::max(ColumnCount - 1, 0), ColumnCount - LastFirstColumn, FirstColumn);
    return FirstColumn != old;
}

// Takes a new size, where a negative width or height means unchanged, and brings columns, rows and
// scroll bars up to date. Columns are placed before the rows are filled, as filling depends on the
// header height.
void TBrowseEngine::Resize(int width, int height)
{
    const int oldHeight = Height;
    if (width >= 0)
        Width = width;
    if (height >= 0) {
        if (height > Height && (Flags & efLastRowCut) && !Rows.empty())
            InvalidateFrom(Rows.back().Top);
        if (Height < FixedHeader || height < FixedHeader)
            InvalidateAll();
        Height = height;
    }
    const bool widthChanged = width >= 0;
    LayoutColumns();
    // At the first height, after an empty state or after a change of fonts or columns the rows are
    // built anew; otherwise the present ones are kept and completed.
    if (oldHeight == 0 || (Flags & efEmpty) || (Flags & (efFontsChanged | efColumnsChanged))) {
        if (!CheckEmpty())
            Fill(-1);
    } else if (FillToBottom()) {
        InvalidateAll();
    }
    if (Flags & efFitFirstResize) {
        // Cleared before FitWindow, so that a Resize brought about by it does not fit the window
        // again.
        Flags &= ~efFitFirstResize;
        const int32_t wantedWidth = RepeatedWidth;
        // Leaves room for two more rows of average height: a header of 20 and three rows of 93 in
        // all ask for 20 + 93 + 62 = 175.
        const int32_t wantedHeight = Rows.empty() ? 2 * FixedHeader
                                                  : FixedHeader + RowsHeight + 2 * (RowsHeight / RowCount());
        if ((Width > wantedWidth || Height > wantedHeight) &&
            FitWindow(std::min(wantedWidth, Width), std::min(wantedHeight, Height)))
            return;
    }
    const bool changed = (Flags & (efFontsChanged | efColumnsChanged)) != 0;
    if (widthChanged || changed) {
        // Finds the smallest first column from which everything up to the last column fits into
        // the window; scrolling further would only show empty space.
        LastFirstColumn = 0;
        if (ColumnCount > 0) {
            const int32_t end = ColumnRight(ColumnCount - 1);
            int f = ColumnCount - 1;
            while (f > 0 && end - MainLayout->Cells[static_cast<size_t>(f - 1)]->X <= Width)
                --f;
            LastFirstColumn = f;
        }
        if (!changed) {
            if (FirstColumn > LastFirstColumn) {
                FirstColumn = LastFirstColumn;
                AdjustFirstColumn(false);
                InvalidateAll();
            } else {
                InvalidateAll();
            }
        } else {
            AdjustFirstColumn(false);
            InvalidateAll();
            Flags &= ~(efColumnsChanged | efFontsChanged);
        }
        SetHScrollBar(std::max(ColumnCount - 1, 0), ColumnCount - LastFirstColumn, FirstColumn);
    }
    UpdateVScrollBar();
}

// Handles the scroll codes: 0 and 1 move by one column, 2 and 3 by a page, 4 goes to a position.
// CurrentColumn is left alone and may go out of view; MoveColumn brings it back.
void TBrowseEngine::HScroll(int code, int position)
{
    if (ColumnCount == 0)
        return;
    const int old = FirstColumn;
    int first = FirstColumn;
    switch (code) {
    case 0: first = std::max(first - 1, 0); break;
    case 1: first = std::min(first + 1, LastFirstColumn); break;
    case 2: {
        // The smallest first column from which the old first stays visible.
        int f = old;
        while (f > 0 && MainLayout->Cells[static_cast<size_t>(old)]->X - MainLayout->Cells[static_cast<size_t>(f - 1)]->X < Width)
            --f;
        first = f == old ? std::max(old - 1, 0) : f;
        break;
    }
    case 3: {
        int last = LastFirstColumn;
        // The last column whose left edge is visible becomes the first, or the next column if
        // there is no other.
        while (last > old && !ColumnVisible(last))
            --last;
        first = last == old ? std::min(old + 1, LastFirstColumn) : last;
        break;
    }
    case 4: first = std::clamp(position, 0, LastFirstColumn); break;
    default: return;
    }
    if (first == old)
        return;
    FirstColumn = first;
    XOffset = -MainLayout->Cells[static_cast<size_t>(FirstColumn)]->X + ((Flags & efPrint) ? VLineWidth : 0);
    InvalidateAll();
    SetHScrollBar(std::max(ColumnCount - 1, 0), ColumnCount - LastFirstColumn, FirstColumn);
}

// ---- vertical scrolling

bool TBrowseEngine::LineUp()
{
    if (Rows.empty())
        return false;
    const int32_t oldTop = Rows[0].Top;
    if (!AddRow(-1))
        return false;
    // The new top row pushes others down, and those that no longer start in the window are
    // dropped.
    while (!(Flags & efAllRowsStart) && RowCount() > 1)
        RemoveRow(-1);
    if (RowCount() == 1)
        InvalidateAll();
    else
        ScrollContent(Rows[1].Top - oldTop);
    return true;
}

bool TBrowseEngine::LineDown()
{
    if (Rows.empty())
        return false;
    const int oldLast = RowCount() - 1;
    const int32_t oldLastTop = Rows.back().Top;
    // A cut last row needs no new record, as dropping rows at the top will uncover it. Otherwise
    // one must be added, and at the end of the data there is nothing to do.
    if (!((Flags & efLastRowCut) && RowCount() > 1) && !AddRow(1))
        return false;
    int removed = 0;
    while ((Flags & efLastRowCut) && RowCount() > 1) {
        RemoveRow(0);
        ++removed;
    }
    while (!(Flags & efReachesBottom))
        if (!AddRow(1))
            break;
    // Follows the old last row to measure the shift. With tops 20, 51 and 82 and one row removed,
    // row 2 is now row 1 at 51, so the content scrolls by -31.
    const int nowOld = oldLast - removed;
    if (removed > 0 && nowOld >= 0 && nowOld < RowCount())
        ScrollContent(Rows[static_cast<size_t>(nowOld)].Top - oldLastTop);
    else
        InvalidateAll();
    return true;
}

bool TBrowseEngine::PageUp()
{
    if (Rows.empty())
        return false;
    int added = 0;
    while (AddRow(-1)) {
        ++added;
        // Ends when the added rows have pushed the old ones nearly out of the window or make up a
        // full page. Both counts change with each added row, because AddRow lays the rows out
        // again.
        if (StartedRows <= added + 1 || added >= PageRows)
            break;
    }
    if (added == 0)
        return false;
    if (added > PageRows)
        RemoveRow(0);
    FillToBottom();
    InvalidateAll();
    return true;
}

bool TBrowseEngine::PageDown()
{
    if (Rows.empty())
        return false;
    // PageRows counts the rows that fit whole, so it is also the index of the first one that does
    // not, limited to the last row. If that row ends the data, there is no further page.
    const int firstPartial = std::min(PageRows, RowCount() - 1);
    if (Rows[static_cast<size_t>(firstPartial)].Flags & efAtEnd)
        return false;
    if (RowCount() == 1)
        return LineDown();
    // The old last row becomes the first.
    const int oldLast = RowCount() - 1;
    int removed = 0;
    while (removed < oldLast && RowCount() > 1) {
        RemoveRow(0);
        ++removed;
    }
    FillToBottom();
    InvalidateAll();
    return removed > 0;
}

// Goes to a scroll position. The two ends are sought exactly; a position between them is left to
// the source, which may only estimate it.
void TBrowseEngine::Thumb(int position)
{
    if (Rows.empty())
        return;
    if (position <= 0) {
        if (Rows[0].Flags & efAtBeginning)
            return;
        SeekFirst();
        Fill(0);
    } else if (position >= ScrollRange) {
        // The end is already shown, so at most a cut last row has to be uncovered.
        if ((Rows.back().Flags & efAtEnd)) {
            if (Flags & efLastRowCut)
                LineDown();
            return;
        }
        SeekLast();
        Fill(Height);
    } else {
        Owner.ScrollTo(StartedRows, position);
        // Saved because a failed step during Fill returns to the last saved position.
        Owner.SavePosition();
        Flags &= ~(efAtBeginning | efAtEnd);
        Fill(0);
    }
    InvalidateAll();
}

void TBrowseEngine::VScroll(int code, int position)
{
    if (Flags & efEmpty)
        return;
    switch (code) {
    case 0: LineUp(); break;
    case 1: LineDown(); break;
    case 2: PageUp(); break;
    case 3: PageDown(); break;
    case 4: Thumb(position); break;
    default: break;
    }
    UpdateVScrollBar();
}

// Shows the bar only when an end of the data lies outside the window or the last row is cut.
void TBrowseEngine::UpdateVScrollBar()
{
    const int last = LastFullRow();
    const bool scrolls = !(Flags & efEmpty) && !Rows.empty() &&
                         (!(Rows[0].Flags & efAtBeginning) || !(Rows[static_cast<size_t>(last)].Flags & efAtEnd) ||
                          (Flags & efLastRowCut));
    if (!scrolls) {
        SetVScrollBar(false, 0, 0, 0);
        return;
    }
    const int32_t answer = Owner.GetScrollPosition(PageRows, CursorRow);
    // The source packs two numbers into one answer: 6553630 is 100 * 65536 + 30, so the range is
    // 100 and the position 30.
    ScrollRange = answer / 65536;
    int position = answer % 65536;
    // The source's position is overruled at the ends, so the thumb touches one when that end of
    // the data is really shown.
    if (Rows[0].Flags & efAtBeginning)
        position = 0;
    else if ((Rows[static_cast<size_t>(last)].Flags & efAtEnd) && !(Flags & efLastRowCut))
        position = ScrollRange;
    SetVScrollBar(true, ScrollRange + PageRows - 1, PageRows, position);
}

// ---- the current cell

const TLineLayout* TBrowseEngine::CurrentLayout() const
{
    if ((Flags & efCurrentRow) && CurrentRow >= 0 && CurrentRow < RowCount())
        return Rows[static_cast<size_t>(CurrentRow)].Layout;
    return MainLayout;
}

// Takes the mark off the current row and repaints it. The index in CurrentRow stays, so the
// efCurrentRow flag has to be tested before it is used.
void TBrowseEngine::UnmarkCurrent()
{
    if (!(Flags & efCurrentRow) || CurrentRow < 0 || CurrentRow >= RowCount())
        return;
    Rows[static_cast<size_t>(CurrentRow)].Flags &= ~efCurrentRow;
    Flags &= ~efCurrentRow;
    PaintCurrentCell(CurrentRow, 2);
}

// Makes a shown row the current one; the old one must have been unmarked before. The cursor goes
// to the row and its record is loaded before MarkSelected tells the source to select it.
void TBrowseEngine::MarkRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    SeekRow(row, true);
    if (Flags & efCurrentRow) {
        BrowsewInternalError(BrowseEngineModule(), 190);
        if (CurrentRow >= 0 && CurrentRow < RowCount())
            Rows[static_cast<size_t>(CurrentRow)].Flags &= ~efCurrentRow;
    }
    CurrentRow = row;
    Rows[static_cast<size_t>(row)].Flags |= efCurrentRow;
    Flags |= efCurrentRow;
    Owner.MarkSelected();
    PaintCurrentCell(row, 1);
}

void TBrowseEngine::MoveColumn(int delta)
{
    if (delta == 0 || ColumnCount == 0)
        return;
    // Scrolling can leave the current cell out of view. The move starts from that cell, so its
    // column is scrolled in, or the rows are reloaded around the selected record.
    if ((Flags & efCurrentRow) || (Flags & efEmpty)) {
        if (!ColumnVisible(CurrentColumn) && AdjustFirstColumn(true))
            InvalidateAll();
    } else {
        Reload();
    }
    const int old = CurrentColumn;
    const int oldFirst = FirstColumn;
    int column = CurrentColumn + delta;
    const TLineLayout* layout = CurrentLayout();
    // In a special layout one cell may span several columns. From column 1 of a cell over columns
    // 1 to 3, a move to the right ends at 4 if column 3 fits the view, and otherwise stops at the
    // first column that does not fit.
    if (layout != MainLayout && column >= 0 && column < ColumnCount) {
        const TBrowseColumn* from = layout->CellOf(old);
        const int step = delta < 0 ? -1 : 1;
        // Through the rest of a wide cell only while the view can stay: a
        // cell reaching out of the window is scrolled into it column by
        // column before the next cell is taken.
        while (column >= 0 && column < ColumnCount && layout->CellOf(column) == from && ShownWithoutScroll(column))
            column += step;
        if (column < 0 || column >= ColumnCount)
            column = old;  // the last cell keeps it
    }
    CurrentColumn = std::clamp(column, 0, ColumnCount - 1);
    AdjustFirstColumn(true);
    if (FirstColumn != oldFirst) {
        InvalidateAll();
    } else if (CurrentColumn != old && (Flags & efCurrentRow)) {
        // PaintCurrentCell is given only the row, so CurrentColumn is put back for a moment while
        // the old cell is repainted.
        const int now = CurrentColumn;
        CurrentColumn = old;
        PaintCurrentCell(CurrentRow, 2);
        CurrentColumn = now;
        PaintCurrentCell(CurrentRow, 1);
    }
}

// Returns true when the key is used up, also when it changes nothing. Home and End move along the
// columns; with Ctrl they go to the ends of the data, unless it is empty.
bool TBrowseEngine::HandleKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool empty = Flags & efEmpty;
    switch (key) {
    case Qt::Key_Tab: MoveColumn((modifiers & Qt::ShiftModifier) ? -1 : 1); return true;
    case Qt::Key_Backtab: MoveColumn(-1); return true;
    case Qt::Key_Left: MoveColumn(-1); return true;
    case Qt::Key_Right: MoveColumn(1); return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (empty)
            return true;
        break;
    default: return false;
    }
    if ((key == Qt::Key_Home || key == Qt::Key_End) && (!ctrl || empty)) {
        MoveColumn(key == Qt::Key_Home ? -CurrentColumn : ColumnCount - 1 - CurrentColumn);
        return true;
    }
    if (!(Flags & efCurrentRow))
        Reload();
    if (Rows.empty())
        return true;
    int row = (Flags & efCurrentRow) ? CurrentRow : 0;
    switch (key) {
    case Qt::Key_Up:
        if (row == 0) {
            if ((Rows[0].Flags & efAtBeginning) || !LineUp())
                break;
            // LineUp inserted a row at the top, so the current row moved from index 0 to 1, and
            // row - 1 below is the new row.
            row = (Flags & efCurrentRow) ? CurrentRow : 1;
        }
        UnmarkCurrent();
        MarkRow(row - 1);
        break;
    case Qt::Key_Down:
        if (Rows[static_cast<size_t>(row)].Flags & efAtEnd)
            break;
        if (row >= LastFullRow()) {
            if (!LineDown())
                break;
            // LineDown may have removed rows at the top and lowered the index of the current row,
            // so it is read again.
            row = (Flags & efCurrentRow) ? CurrentRow : row;
        }
        UnmarkCurrent();
        MarkRow(std::min(row + 1, RowCount() - 1));
        break;
    case Qt::Key_PageUp:
        // A page is turned only from the top row; from another row the key just goes to the top
        // one.
        if (row == 0 && !PageUp())
            break;
        UnmarkCurrent();
        MarkRow(0);
        break;
    case Qt::Key_PageDown:
        if (row == LastFullRow() && !PageDown())
            break;
        UnmarkCurrent();
        MarkRow(LastFullRow());
        break;
    case Qt::Key_Home:
        Thumb(0);
        UnmarkCurrent();
        MarkRow(0);
        break;
    case Qt::Key_End:
        Thumb(ScrollRange);
        // Building the rows may already have marked the selected record as the last full row; then
        // there is nothing to move.
        if (!((Flags & efCurrentRow) && CurrentRow == LastFullRow())) {
            UnmarkCurrent();
            MarkRow(LastFullRow());
        }
        break;
    default: break;
    }
    UpdateVScrollBar();
    return true;
}

// Makes the clicked cell current. A click above or below the rows keeps the current row and
// changes only the column; without a current row it is ignored.
void TBrowseEngine::ClickAt(int x, int y)
{
    if ((Flags & efEmpty) || Rows.empty())
        return;
    const int32_t rowsTop = Top + FixedHeaderInFlow(false);
    if (y < rowsTop || y >= rowsTop + RowsHeight) {
        if (!(Flags & efCurrentRow))
            return;
        y = Rows[static_cast<size_t>(CurrentRow)].Top;
    }
    const int oldFirst = FirstColumn;
    const int oldColumn = CurrentColumn;
    const int row = RowAt(y);
    if (Flags & efCurrentRow) {
        Rows[static_cast<size_t>(CurrentRow)].Flags &= ~efCurrentRow;
        Flags &= ~efCurrentRow;
        PaintCurrentCell(CurrentRow, 2);
    }
    SeekRow(row, true);
    CurrentRow = row;
    Rows[static_cast<size_t>(row)].Flags |= efCurrentRow;
    Flags |= efCurrentRow;
    Owner.MarkSelected();
    // Takes the last column whose left edge is at or before x, so a click right of the last column
    // chooses that one.
    for (int c = FirstColumn; c < ColumnCount; ++c) {
        const int32_t left = XOffset + MainLayout->Cells[static_cast<size_t>(c)]->X;
        if (left <= x && left < Width)
            CurrentColumn = c;
        else
            break;
    }
    AdjustFirstColumn(true);
    const bool fully = row <= LastFullRow() && !(row == RowCount() - 1 && (Flags & efLastRowCut));
    if (FirstColumn != oldFirst)
        InvalidateAll();
    else if (fully || CurrentColumn != oldColumn)
        PaintCurrentCell(row, 1);
    // A row only partly in view is scrolled in. That may remove rows at the top, so the repaint
    // uses CurrentRow and no longer row.
    if (!fully && LineDown()) {
        PaintCurrentCell(CurrentRow, 1);
        UpdateVScrollBar();
    }
}

// Reads the current row anew by removing it and inserting it at the same index. Without a current
// row in the window, all rows are rebuilt around the cursor.
void TBrowseEngine::RefreshCursorRow()
{
    if (!(Flags & efCurrentRow) || CurrentRow < 0 || CurrentRow >= RowCount()) {
        Flags &= ~(efAtBeginning | efAtEnd);
        Fill(-1);
        InvalidateAll();
        return;
    }
    const int row = CurrentRow;
    const int32_t oldHeight = RowsHeight;
    // RemoveRow changes the end marks, and InsertRow copies them from Flags into the new row. So
    // the row's own marks are put there for the insertion and the engine's are restored after it.
    const uint16_t ends = Flags & (efAtBeginning | efAtEnd);
    const int16_t rowEnds = Rows[static_cast<size_t>(row)].Flags & (efAtBeginning | efAtEnd);
    RemoveRow(row);
    Owner.GotoSelected();
    Flags = static_cast<uint16_t>((Flags & ~(efAtBeginning | efAtEnd)) | rowEnds);
    InsertRow(row, false);
    Flags = static_cast<uint16_t>((Flags & ~(efAtBeginning | efAtEnd)) | ends);
    // With the total height unchanged the other rows have not moved, and repainting this one is
    // enough. Otherwise rows are dropped at the top until the current one lies among the full
    // rows.
    if (RowsHeight == oldHeight) {
        PaintCurrentCell(CurrentRow, 1);
        return;
    }
    while (CurrentRow >= PageRows && RowCount() > 1)
        RemoveRow(0);
    FillToBottom();
    UpdateVScrollBar();
    InvalidateAll();
}
