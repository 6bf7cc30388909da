#include "reports/BrowseEngine.h"

#include "common/MessageBox.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t PoolGranularity = 2048;
constexpr int RowSlotStep = 10;
// A free record links the next one in 4 bytes after its owner index.
constexpr int32_t MinRecordSize = 6;

int16_t ReadInt16(const uint8_t* p)
{
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void WriteInt16(uint8_t* p, int16_t v)
{
    std::memcpy(p, &v, sizeof v);
}

int32_t ReadInt32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void WriteInt32(uint8_t* p, int32_t v)
{
    std::memcpy(p, &v, sizeof v);
}

}  // namespace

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

TBrowseColumn* TLineLayout::CellOf(int column) const
{
    for (const auto& cell : Cells)
        if (column >= cell->FirstColumn && column <= cell->LastColumn)
            return cell.get();
    return nullptr;
}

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

uint8_t* TDynBuf::Resize(int32_t count)
{
    const int64_t bytes = Rounded(count);
    const int64_t old = static_cast<int64_t>(m_block.size());
    if (bytes == old || bytes > MaxBytes)
        return Base();
    const int32_t oldCount = Capacity();
    if (bytes < old)
        Pack(Base(), oldCount);
    if (bytes == 0) {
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
    cell->ContentOffset = layout->Cells.empty() ? FirstContentOffset() : layout->RecordSize;
    layout->RecordSize = cell->ContentOffset + cell->ContentSize;
    layout->Cells.push_back(std::move(cell));

    // Records of the old size go; the next fill makes them anew.
    if (PoolUsed > 0 || Pool.Bytes() > 0) {
        ClearRows();
        Pool.Resize(0);
        FreeHead = -1;
    }
    int32_t size = MinRecordSize;
    for (const auto& l : Layouts)
        size = std::max(size, l->RecordSize);
    Pool.SetItemSize(size);
    Flags |= efColumnsChanged;
    return layout->Cells.back().get();
}

void TBrowseEngine::SetOwner(int32_t offset, int row)
{
    WriteInt16(Pool.Base() + offset, static_cast<int16_t>(row));
}

int TBrowseEngine::OwnerOf(int32_t offset) const
{
    return ReadInt16(Pool.Base() + offset);
}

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

const uint8_t* TBrowseEngine::RowRecord(int row) const
{
    if (row < 0 || row >= RowCount())
        return nullptr;
    const int32_t offset = Rows[static_cast<size_t>(row)].RecordOffset;
    return offset >= 0 ? Pool.Base() + offset : nullptr;
}

const uint8_t* TBrowseEngine::RowKey(int row) const
{
    const uint8_t* record = RowRecord(row);
    return record ? record + 2 : nullptr;
}

const uint8_t* TBrowseEngine::CellContent(int row, const TBrowseColumn& cell) const
{
    const uint8_t* record = RowRecord(row);
    return record ? record + cell.ContentOffset : nullptr;
}

void TBrowseEngine::RenumberRecords(int from)
{
    for (int i = from; i < RowCount(); ++i)
        if (Rows[static_cast<size_t>(i)].RecordOffset >= 0)
            SetOwner(Rows[static_cast<size_t>(i)].RecordOffset, i);
}

// ---- the cursor

bool TBrowseEngine::StepOne(int direction)
{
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

void TBrowseEngine::SeekRow(int index, bool load)
{
    if (Rows.empty())
        return;
    if (index < 0 || index >= RowCount())
        index = RowCount() - 1;
    if (index != CursorRow && CursorRow >= 0 && CursorRow < RowCount()) {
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
    info.Layout = slot.Layout == MainLayout ? nullptr : slot.Layout;
    info.Key = RowKey(row);
    info.KeySize = KeySize;
    info.FirstRow = (slot.Flags & efAtBeginning) != 0;
    info.LastRow = (slot.Flags & efAtEnd) != 0;
    return Owner.GetRowHeight(info) + 2 * VPadding;
}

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
        slot.Flags = static_cast<int16_t>(Flags & (efAtBeginning | efAtEnd));
        slot.RecordOffset = offset;
    }
    if (CursorRow >= position)
        ++CursorRow;
    Owner.LoadRecord();
    if (!(Flags & efPrint)) {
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
    slot.Height = RowHeightOf(position);
    if ((Flags & efPrint) && position == 0 && !Owner.HeaderInFlow(headerFlag))
        slot.HeaderAbove = 1;
    LayoutRows(false, headerFlag);
}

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

void TBrowseEngine::RemoveRow(int index)
{
    if (Rows.empty())
        return;
    if (index < 0 || index >= RowCount())
        index = RowCount() - 1;
    const int16_t carried = Rows[static_cast<size_t>(index)].Flags;
    PoolFree(index);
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

void TBrowseEngine::LayoutRows(bool remeasure, bool headerFlag)
{
    Flags &= ~(efReachesBottom | efLastRowCut);
    Flags |= efAllRowsStart;
    const int32_t fixed = FixedHeaderInFlow(headerFlag);
    const int32_t headerAbove = (Flags & efPrint) ? 0 : FixedHeader;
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
        if (y >= bottom && RowCount() > 1) {
            Flags &= ~efAllRowsStart;
            starts = false;
        }
        if (remeasure)
            slot.Height = RowHeightOf(i);
        y += slot.Height + HLineWidth;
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
        if (Flags & efLastRowCut) {
            RemoveRow(0);
            break;
        }
    }
    while (!(Flags & efReachesBottom))
        if (!AddRow(1))
            break;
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

void TBrowseEngine::Reload()
{
    Owner.GotoSelected();
    Flags &= ~(efAtBeginning | efAtEnd);
    Fill(-1);
    InvalidateAll();
    UpdateVScrollBar();
}
