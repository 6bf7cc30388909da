/*
 * Holds the tree of a report's header cells and the flat list of columns under it, and loads,
 * saves, copies and searches them. A cell either has a sub-level of further cells or is a leaf
 * that owns one column; RenumberColumns restores this rule and sets the column order from the tree
 * order. Cells, columns and total items point at one another, so the destructors cut the links
 * that lead back before they free what they own. Freeing a column also deletes the total items
 * that cover it, so dropping a leaf changes the total lines too.
 */
#include "reports/XRHeader.h"

#include "common/TextUtils.h"
#include "configbase/CfgRecordIO.h"
#include "reports/XRGroups.h"
#include "reports/EvConstMan.h"
#include "reports/XRLookup.h"
#include "evaluator/Evaluate.h"

namespace {

const QString kHeaderModule = QStringLiteral("..\\reports\\XReport");

// An unnamed cell matches nothing, so a search for an empty name does not return the first unnamed
// cell.
bool NameIs(const TXRHeaderItem* item, const QString& name)
{
    return !item->Name.isEmpty() && item->Name == name;
}

} // namespace

// Makes new keys and does not share pointers. A null entry is copied as null, so positions stay
// the same in both lists.
void CopyColumnKeys(TXColumnKeys& target, const TXColumnKeys& source)
{
    if (&target == &source)
        return;
    target.Clear();
    for (int i = 0; i < source.Count(); ++i)
        target.Add(source[i] ? new TXColumnKey(*source[i]) : nullptr);
}

// ---------------------------------------------------------------------------
// Columns

TXRColumnRun::TXRColumnRun() = default;
TXRColumnRun::~TXRColumnRun() = default;

TXRColumn::TXRColumn() = default;

// Creates the object on first request, so a column that is not asked for it holds only an empty
// pointer.
TXRColumnRun& TXRColumn::Run()
{
    if (!m_run)
        m_run = std::make_unique<TXRColumnRun>();
    return *m_run;
}

// The two kinds of items fare differently: a referrer survives with its pointer to this column
// nulled, while an item that covers the column is deleted, even if it spans others as well.
TXRColumn::~TXRColumn()
{
    // Skipped when FreeColumn has already cut the link, or when the cell has another column by
    // now.
    if (HeaderItem && HeaderItem->Column == this)
        HeaderItem->Column = nullptr;
    for (TXRTotalItem* item : m_referrers) {
        if (item->FirstColumn == this)
            item->FirstColumn = nullptr;
        if (item->LastColumn == this)
            item->LastColumn = nullptr;
    }
    m_referrers.clear();
    // The items that cover the column go with it (and out of their lines).
    while (m_totalItems && !m_totalItems->empty()) {
        TXRTotalItem* item = m_totalItems->back();
        // The item is taken off the list and detached before the delete. ~TXRTotalItem then no
        // longer sees this column and calls Unlink only on the other end column, if there is one.
        m_totalItems->pop_back();
        if (item->FirstColumn == this)
            item->FirstColumn = nullptr;
        if (item->LastColumn == this)
            item->LastColumn = nullptr;
        delete item;
    }
}

// Copies settings and widths, but not the link to the cell, the total items, the data value or the
// alignment override.
void TXRColumn::Assign(const TXRColumn& source)
{
    if (&source == this)
        return;
    // A negative number counts as not numbered, and the column then keeps its own.
    if (source.Number >= 0)
        Number = source.Number;
    TextWidths = source.TextWidths;
    ContentWidth = source.ContentWidth;
    PrintNumber = source.PrintNumber;
    Alias = source.Alias;
    SourceKind = source.SourceKind;
    ValueType = source.ValueType;
    FieldName = source.FieldName;
    Expression = source.Expression;
    LookupFields = source.LookupFields;
    LookupTable = source.LookupTable;
    KeyFields = source.KeyFields;
    ResultField = source.ResultField;
    AlignCode = source.AlignCode;
    Width = source.Width;
    Format = source.Format;
    ZeroFormat = source.ZeroFormat;
    NegativeFormat = source.NegativeFormat;
    Repeats = source.Repeats;
    Decimals = source.Decimals;
    Round = source.Round;
    RunningTotal = source.RunningTotal;
    SumKind = source.SumKind;
    OfficialNumber = source.OfficialNumber;
    Bold = source.Bold;
    Italic = source.Italic;
    Underline = source.Underline;
    LineNumbers = source.LineNumbers;
    NumberPerTable = source.NumberPerTable;
    ByColumns = source.ByColumns;
}

// One hidden cell on the way up is enough, and unlike IsFixed the walk includes the root cell.
bool TXRColumn::IsHidden() const
{
    for (const TXRHeaderItem* item = HeaderItem; item; item = item->GetParent())
        if (item->Hidden)
            return true;
    return false;
}

bool TXRColumn::IsFixed() const
{
    return HeaderItem && HeaderItem->IsFixed();
}

// Follows the order of the column list, which RenumberColumns brings into line with the header. A
// column outside a list has no neighbours and gives null.
TXRColumn* TXRColumn::NextVisible() const
{
    auto* columns = static_cast<TXRColumns*>(Collection());
    if (!columns)
        return nullptr;
    for (int i = Index() + 1; i < columns->Count(); ++i)
        if (!columns->GetItem(i)->IsHidden())
            return columns->GetItem(i);
    return nullptr;
}

TXRColumn* TXRColumn::PrevVisible() const
{
    auto* columns = static_cast<TXRColumns*>(Collection());
    if (!columns)
        return nullptr;
    for (int i = Index() - 1; i >= 0; --i)
        if (!columns->GetItem(i)->IsHidden())
            return columns->GetItem(i);
    return nullptr;
}

// Takes the width from the cell's layout and leaves out the vertical line: 120 with a line of 2
// gives 118. A column without a cell gives 0.
int32_t TXRColumn::GetPrintWidth() const
{
    if (!HeaderItem)
        return 0;
    constexpr int finalWidth = 9;
    return HeaderItem->Layout[finalWidth] - (HeaderItem->Header ? HeaderItem->Header->VLineWidth : 0);
}

int TXRColumn::GetAlignment() const
{
    return ReportAlignment(!m_overrideUnset, m_alignOverride, AlignCode, ValueType);
}

void TXRColumn::SetAlignment(int value)
{
    m_alignOverride = static_cast<uint8_t>(value);
    m_overrideUnset = false;
}

// Empty data does not create a holder, but a holder that already exists still receives it.
void TXRColumn::SetData(const void* bytes, int length)
{
    if (!m_data) {
        if (length <= 0)
            return;
        m_data = std::make_unique<TXRDataValue>();
    }
    m_data->Set(bytes, length);
}

int TXRColumn::GetData(void* buffer, int maxLength) const
{
    return m_data ? m_data->Get(buffer, maxLength) : 0;
}

// Covering is the stronger tie: the item leaves the referrers, so it sits in one list only and the
// destructor handles it once.
void TXRColumn::LinkTotalItem(TXRTotalItem* item)
{
    if (!m_totalItems)
        m_totalItems = std::make_unique<std::vector<TXRTotalItem*>>();
    if (std::find(m_totalItems->begin(), m_totalItems->end(), item) == m_totalItems->end())
        m_totalItems->push_back(item);
    std::erase(m_referrers, item);
}

// An item that already covers the column stays a cover. Listing it as a referrer too would make
// the destructor treat it in both loops.
void TXRColumn::AddReferrer(TXRTotalItem* item)
{
    if (m_totalItems && std::find(m_totalItems->begin(), m_totalItems->end(), item) != m_totalItems->end())
        return;
    if (std::find(m_referrers.begin(), m_referrers.end(), item) == m_referrers.end())
        m_referrers.push_back(item);
}

// Looks in both lists, because the item does not record which way it was bound.
void TXRColumn::Unlink(TXRTotalItem* item)
{
    if (m_totalItems)
        std::erase(*m_totalItems, item);
    std::erase(m_referrers, item);
}

// Reads from the collection of the column's cell, which both share: numbers from 1000 up belong to
// the column, the lower ones to TXRHeaderItem.
void TXRColumn::LoadFromBase(TCustomConfigBase& base, int collection)
{
    TCfgProps p(base, collection);
    p.Str(1000, Alias);
    p.Str(1001, OfficialNumber);
    p.ShortByte(1010, ValueType);
    p.ShortByte(1045, SourceKind);
    p.ShortByte(1020, AlignCode);
    p.Str(1050, FieldName);
    p.Str(1055, Expression);
    p.Str(1080, LookupFields);
    p.Str(1085, LookupTable);
    p.Str(1090, KeyFields);
    p.Str(1095, ResultField);
    p.Str(1060, Format);
    p.Str(1065, ZeroFormat);
    p.Str(1070, NegativeFormat);
    p.Long(1030, Width);
    p.Bool(1031, Bold);
    p.Bool(1032, Italic);
    p.Bool(1033, Underline);
    p.Long(1040, Decimals);
    p.Bool(1041, Round);
    p.Bool(1056, RunningTotal);
    p.ShortByte(1057, SumKind);
    p.Bool(1096, LineNumbers);
    p.Bool(1097, NumberPerTable);
    p.Bool(1098, ByColumns);
    p.ShortByte(1075, Repeats);
}

// Each number must keep the type it has in LoadFromBase, for instance 1030 as a long and 1010 as a
// short.
void TXRColumn::SaveToBase(TCustomConfigBase& base, int collection) const
{
    TCfgProps p(base, collection);
    p.WStr(1000, Alias);
    p.WStr(1001, OfficialNumber);
    p.WShort(1010, ValueType);
    p.WShort(1045, SourceKind);
    p.WStr(1050, FieldName);
    p.WStr(1055, Expression);
    p.WStr(1080, LookupFields);
    p.WStr(1085, LookupTable);
    p.WStr(1090, KeyFields);
    p.WStr(1095, ResultField);
    p.WStr(1060, Format);
    p.WStr(1065, ZeroFormat);
    p.WStr(1070, NegativeFormat);
    p.WShort(1020, AlignCode);
    p.WLong(1030, Width);
    p.WBool(1031, Bold);
    p.WBool(1032, Italic);
    p.WBool(1033, Underline);
    p.WLong(1040, Decimals);
    p.WBool(1041, Round);
    p.WBool(1056, RunningTotal);
    p.WShort(1057, SumKind);
    p.WBool(1096, LineNumbers);
    p.WBool(1097, NumberPerTable);
    p.WBool(1098, ByColumns);
    p.WShort(1075, Repeats);
}

// The new column is not tied to a cell or numbered here; TXRHeaderItem::GetColumn does both.
TXRColumn* TXRColumns::Add()
{
    return Append(new TXRColumn());
}

// Only the argument is trimmed, so " Sum " finds the alias "Sum", but an alias stored with spaces
// around it is not found. A blank argument gives null and not the first column without an alias.
TXRColumn* TXRColumns::FindByAlias(const QString& alias) const
{
    const QString wanted = alias.trimmed();
    if (wanted.isEmpty())
        return nullptr;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Alias == wanted)
            return GetItem(i);
    return nullptr;
}

// ---------------------------------------------------------------------------
// Levels

TXRHeaderLevel::TXRHeaderLevel(TXRHeaderItem* owner, TXRColumns* columns, TXRHeader* header)
    : m_owner(owner), m_columns(columns), m_header(header)
{
}

// ~TXRHeaderItem clears m_owner beforehand, so the release serves a level that is deleted
// directly: its owner must let go of the pointer, or it would delete the level a second time.
TXRHeaderLevel::~TXRHeaderLevel()
{
    if (m_owner && m_owner->SubLevel.get() == this)
        (void)m_owner->SubLevel.release();
    m_owner = nullptr;
    Clear();
}

TXRHeaderItem* TXRHeaderLevel::AddItem()
{
    return InsertItem(-1);
}

// An index of -1 appends. A cell in a level without an owner is a root, and it gets a sub-level at
// once so that it can hold the header's cells.
TXRHeaderItem* TXRHeaderLevel::InsertItem(int index)
{
    TXRHeaderItem* item = Append(new TXRHeaderItem(this), index);
    if (!m_owner)
        item->MakeSubLevel();
    return item;
}

void TXRHeaderLevel::Assign(const TXRHeaderLevel& source)
{
    if (&source == this)
        return;
    Clear();
    for (int i = 0; i < source.Count(); ++i)
        AddItem()->Assign(*source.GetItem(i));
}

namespace {

// The first cell of the level and below, in tree order, that matches.
template <class Match>
TXRHeaderItem* FindFirstDeep(const TXRHeaderLevel& level, const Match& match)
{
    // Depth first: a cell is tested before the cells below it, and these before its next sibling.
    // With duplicate names the leftmost branch therefore wins.
    for (int i = 0; i < level.Count(); ++i) {
        TXRHeaderItem* item = level.GetItem(i);
        if (match(item))
            return item;
        if (item->SubLevel)
            if (TXRHeaderItem* found = FindFirstDeep(*item->SubLevel, match))
                return found;
    }
    return nullptr;
}

// Among the cells of the level that qualify, the smallest (the first of
// equals); then the result of each sub-level replaces it only when smaller.
template <class Qualifies, class Less>
TXRHeaderItem* FindSmallestDeep(const TXRHeaderLevel& level, const Qualifies& qualifies, const Less& less)
{
    TXRHeaderItem* best = nullptr;
    for (int i = 0; i < level.Count(); ++i) {
        TXRHeaderItem* item = level.GetItem(i);
        // Keys 5 and 3 on this level pick 3. A 3 further down does not replace it, a 2 does.
        if (qualifies(item) && (!best || less(item, best)))
            best = item;
    }
    for (int i = 0; i < level.Count(); ++i) {
        const TXRHeaderItem* item = level.GetItem(i);
        if (!item->SubLevel)
            continue;
        TXRHeaderItem* found = FindSmallestDeep(*item->SubLevel, qualifies, less);
        if (found && (!best || less(found, best)))
            best = found;
    }
    return best;
}

} // namespace

TXRHeaderItem* TXRHeaderLevel::FindItem(const QString& name) const
{
    return FindFirstDeep(*this, [&](const TXRHeaderItem* item) { return NameIs(item, name); });
}

// Cells with key 0 are passed over, so 0 cannot be used to look for a cell without a key.
TXRHeaderItem* TXRHeaderLevel::FindItemByKey(const QString& name, int32_t key) const
{
    return FindFirstDeep(*this, [&](const TXRHeaderItem* item) {
        return NameIs(item, name) && item->Key != 0 && item->Key == key;
    });
}

TXRHeaderItem* TXRHeaderLevel::FindItemByTextKey(const QString& name, const QString& textKey) const
{
    return FindFirstDeep(*this, [&](const TXRHeaderItem* item) {
        return NameIs(item, name) && SameTextKey(item->TextKey, textKey);
    });
}

// The bound is inclusive: with keys 0, 4 and 9, a bound of 4 gives the cell with 4 and a bound of
// 5 the one with 9. The cell with 0 is left out even for a bound of 0.
TXRHeaderItem* TXRHeaderLevel::FindNextByKey(const QString& name, int32_t minKey) const
{
    return FindSmallestDeep(
        *this,
        [&](const TXRHeaderItem* item) { return NameIs(item, name) && item->Key != 0 && item->Key >= minKey; },
        [](const TXRHeaderItem* a, const TXRHeaderItem* b) { return a->Key < b->Key; });
}

// Cells with an empty text key are left out, so an empty bound does not return them.
TXRHeaderItem* TXRHeaderLevel::FindNextByTextKey(const QString& name, const QString& minTextKey) const
{
    return FindSmallestDeep(
        *this,
        [&](const TXRHeaderItem* item) {
            return NameIs(item, name) && !item->TextKey.isEmpty() &&
                   CompareTextCase(item->TextKey, minTextKey) >= 0;
        },
        [](const TXRHeaderItem* a, const TXRHeaderItem* b) {
            return CompareTextCase(a->TextKey, b->TextKey) < 0;
        });
}

// Passes one running number through the level and the levels below, feeding each result into the
// next call, so the final value takes account of every name in the branch.
int32_t TXRHeaderLevel::MaxNameNumber(const QString& prefix, int32_t start) const
{
    int32_t result = start;
    for (int i = 0; i < Count(); ++i) {
        const TXRHeaderItem* item = GetItem(i);
        result = NextNameNumber(prefix, {item->Name}, result);
        if (item->SubLevel)
            result = item->SubLevel->MaxNameNumber(prefix, result);
    }
    return result;
}

// One cell marked NoDelete anywhere below is enough for false; an empty level gives true.
bool TXRHeaderLevel::AllDeletable() const
{
    for (int i = 0; i < Count(); ++i) {
        const TXRHeaderItem* item = GetItem(i);
        if (item->NoDelete || (item->SubLevel && !item->SubLevel->AllDeletable()))
            return false;
    }
    return true;
}

// Goes backwards because deleting a cell takes it out of the level and shifts those after it; a
// forward loop would skip the next one. Sub-levels are not searched.
void TXRHeaderLevel::RemoveReserved()
{
    for (int i = Count() - 1; i >= 0; --i)
        if (GetItem(i)->Reserved)
            delete GetItem(i);
}

// Descends only into cells that stay, since deleting a generated cell takes its whole branch
// along. A level emptied this way remains until RenumberColumns drops it.
void TXRHeaderLevel::RemoveGenerated()
{
    for (int i = Count() - 1; i >= 0; --i) {
        TXRHeaderItem* item = GetItem(i);
        if (item->Generated)
            delete item;
        else if (item->SubLevel)
            item->SubLevel->RemoveGenerated();
    }
}

// Numbers the leaves from left to right: for A, then B with B1 and B2, then C, the columns get A
// 0, B1 1, B2 2 and C 3. The counter is passed by reference so that the numbering runs on across
// branches.
void TXRHeaderLevel::RenumberColumns(int& counter)
{
    for (int i = 0; i < Count(); ++i) {
        TXRHeaderItem* item = GetItem(i);
        // A cell whose sub-level has become empty turns back into a leaf and gets a column just
        // below.
        if (item->SubLevel && item->SubLevel->Count() == 0)
            item->SubLevel.reset();
        if (!item->SubLevel) {
            item->GetColumn()->SetIndex(counter++);
        } else {
            // A cell with sub-cells must not keep a column. Freeing it also deletes the total
            // items that cover it.
            item->FreeColumn();
            item->SubLevel->RenumberColumns(counter);
        }
    }
}

// Tests for a sub-level object and not for its cells, so a cell with an empty sub-level is listed
// when leaves is false, although IsLeaf calls it a leaf.
void TXRHeaderLevel::ListItems(TXRHeaderItemList& list, bool leaves) const
{
    for (int i = 0; i < Count(); ++i) {
        TXRHeaderItem* item = GetItem(i);
        if (leaves == !item->SubLevel)
            list.append({item->Name, item});
        if (item->SubLevel)
            item->SubLevel->ListItems(list, leaves);
    }
}

// ---------------------------------------------------------------------------
// Cells

TXRHeaderItem::TXRHeaderItem(TXRHeaderLevel* level)
    : Header(level ? level->Header() : nullptr), Columns(level ? level->Columns() : nullptr)
{
}

TXRHeaderItem::~TXRHeaderItem()
{
    if (SubLevel) {
        // The sub-level forgets its owner first, so ~TXRHeaderLevel does not reach back into a
        // cell that is being destroyed.
        SubLevel->m_owner = nullptr;
        SubLevel.reset();
    }
    FreeColumn();
}

// Replaces an existing sub-level together with its cells, so callers check for one first. A column
// the cell already has stays until RenumberColumns or SaveToBase frees it.
TXRHeaderLevel* TXRHeaderItem::MakeSubLevel()
{
    SubLevel = std::make_unique<TXRHeaderLevel>(this, Columns, Header);
    return SubLevel.get();
}

// Both links are cut before the delete, so ~TXRColumn does not write into the cell.
void TXRHeaderItem::FreeColumn()
{
    if (!Column)
        return;
    TXRColumn* column = Column;
    Column = nullptr;
    column->HeaderItem = nullptr;
    delete column;
}

TXRHeaderItem* TXRHeaderItem::GetParent() const
{
    return Level() ? Level()->Owner() : nullptr;
}

bool TXRHeaderItem::IsRoot() const
{
    return !Level() || !Level()->Owner();
}

TXRHeaderItem* TXRHeaderItem::FirstSubItem() const
{
    return SubLevel ? SubLevel->First() : nullptr;
}

// index is written only when there is a cell to return; otherwise the caller's value stays.
TXRHeaderItem* TXRHeaderItem::LastSubItem(int& index) const
{
    if (!SubLevel || SubLevel->Count() == 0)
        return nullptr;
    index = SubLevel->Count() - 1;
    return SubLevel->Last();
}

// Relies on GetItem coping with an index just outside the level: -1 for the first cell here,
// Count() for the last one in NextSibling.
TXRHeaderItem* TXRHeaderItem::PrevSibling() const
{
    return Level() ? Level()->GetItem(Index() - 1) : nullptr;
}

TXRHeaderItem* TXRHeaderItem::NextSibling() const
{
    return Level() ? Level()->GetItem(Index() + 1) : nullptr;
}

bool TXRHeaderItem::IsLeaf() const
{
    return !SubLevel || SubLevel->Count() == 0;
}

// A cell contains itself, which makes MoveInto refuse the cell as its own target as well as a
// target inside its branch.
bool TXRHeaderItem::Contains(const TXRHeaderItem* other) const
{
    for (const TXRHeaderItem* item = other; item; item = item->GetParent())
        if (item == this)
            return true;
    return false;
}

// Looks down and not up: a hidden ancestor goes unnoticed. A cell whose sub-level is empty counts
// as not visible, since nothing under it can be shown.
bool TXRHeaderItem::IsVisible() const
{
    if (Hidden)
        return false;
    if (!SubLevel)
        return true;
    for (int i = 0; i < SubLevel->Count(); ++i)
        if (SubLevel->GetItem(i)->IsVisible())
            return true;
    return false;
}

// The mark is inherited from the cells above, but one on the root is ignored.
bool TXRHeaderItem::IsFixed() const
{
    for (const TXRHeaderItem* item = this; item && !item->IsRoot(); item = item->GetParent())
        if (item->Fixed)
            return true;
    return false;
}

// The cell's own Generated mark is not looked at; CopyFrom tests it separately.
bool TXRHeaderItem::HasGeneratedAncestor() const
{
    for (const TXRHeaderItem* item = GetParent(); item && !item->IsRoot(); item = item->GetParent())
        if (item->Generated)
            return true;
    return false;
}

TXRHeaderItem* TXRHeaderItem::AddSubItem()
{
    if (!SubLevel)
        MakeSubLevel();
    return SubLevel->AddItem();
}

TXRHeaderItem* TXRHeaderItem::InsertBefore()
{
    return Level() ? Level()->InsertItem(Index()) : nullptr;
}

TXRHeaderItem* TXRHeaderItem::InsertAfter()
{
    return Level() ? Level()->InsertItem(Index() + 1) : nullptr;
}

// Moves the cell with its branch to the end of the target's cells. The result is false, and
// nothing changes, when the target is null, is already the parent or lies inside this branch. A
// target that was a leaf keeps its column until RenumberColumns runs.
bool TXRHeaderItem::MoveInto(TXRHeaderItem* target)
{
    if (!target || target == GetParent() || Contains(target))
        return false;
    TXRHeaderItem* oldParent = GetParent();
    TXRHeaderLevel* oldLevel = Level();
    if (!target->SubLevel)
        target->MakeSubLevel();
    target->SubLevel->MoveIn(this);
    // The old parent becomes a leaf again and does not keep an empty level. The moved cell is
    // already out of that level, so the reset does not free it.
    if (oldParent && oldLevel && oldLevel->Count() == 0)
        oldParent->SubLevel.reset();
    return true;
}

// Creates the column on the first call; a cell with sub-cells is reported as an internal error.
// Without a column list the column stands alone, owned only by the cell.
TXRColumn* TXRHeaderItem::GetColumn()
{
    if (SubLevel && SubLevel->Count() > 0)
        ReportInternalError(kHeaderModule, 524);
    if (Column)
        return Column;
    Column = Columns ? Columns->Add() : new TXRColumn();
    Column->HeaderItem = this;
    // The number is given once from a running counter, so it stays with the column while
    // RenumberColumns changes its index.
    if (Header && Columns)
        Column->Number = Columns->Counter++;
    return Column;
}

// Turns this cell into a copy of the source and its branch, freeing the old sub-cells and column
// on the way. With wholeLevels the sub-level is copied by its own Assign; otherwise generated
// cells are left out and nested copies drop levels that end up empty. The Generated mark and the
// raw copy are not taken over.
void TXRHeaderItem::CopyFrom(const TXRHeaderItem& source, bool wholeLevels, bool dropEmpty)
{
    if (&source == this)
        return;
    // Refreshed from the level first, because MakeSubLevel and GetColumn below build on both
    // pointers.
    if (Level()) {
        Header = Level()->Header();
        Columns = Level()->Columns();
    }
    Name = source.Name;
    Description = source.Description;
    Caption = source.Caption;
    CaptionFormula = source.CaptionFormula;
    CaptionAlign = source.CaptionAlign;
    Vertical = source.Vertical;
    CrossQueryAlias = source.CrossQueryAlias;
    CrossQueryPath = source.CrossQueryPath;
    CrossKeyField = source.CrossKeyField;
    NoDelete = source.NoDelete;
    Reserved = source.Reserved;
    Hidden = source.Hidden;
    Wrap = source.Wrap;
    ExcelGroupColumn = source.ExcelGroupColumn;
    Fixed = source.Fixed;
    Key = source.Key;
    TextKey = source.TextKey;

    SubLevel.reset();
    FreeColumn();

    if (source.SubLevel && (!dropEmpty || source.SubLevel->Count() > 0)) {
        MakeSubLevel();
        if (wholeLevels) {
            SubLevel->Assign(*source.SubLevel);
        } else {
            for (int i = 0; i < source.SubLevel->Count(); ++i) {
                const TXRHeaderItem* cell = source.SubLevel->GetItem(i);
                if (!cell->Generated)
                    SubLevel->AddItem()->CopyFrom(*cell, false, true);
            }
        }
        if (Header && !Header->KeepReserved)
            SubLevel->RemoveReserved();
        // If no sub-cell was kept, the cell goes back to having no sub-level.
        if (dropEmpty && SubLevel->Count() == 0)
            SubLevel.reset();
    }

    if (!SubLevel && source.Column) {
        TXRColumn* column = GetColumn();
        // Assign overwrites the number with the source's, and a generated copy takes its own back.
        // With source number 4 and the counter at 11, a plain copy ends with 4 and a generated one
        // with 11.
        const int32_t ownNumber = column->Number;
        column->Assign(*source.Column);
        if (Generated || HasGeneratedAncestor()) {
            column->Number = ownNumber;
            if (const std::vector<TXRTotalItem*>* items = source.Column->TotalItems()) {
                const std::vector<TXRTotalItem*> covering = *items;
                for (TXRTotalItem* item : covering) {
                    // Only items that cover exactly this one column are repeated for the new
                    // column. An item that spans several columns, or stands in no line, is left as
                    // it is.
                    if (item->FirstColumn != source.Column || item->LastColumn != source.Column || !item->Line())
                        continue;
                    // AddItem gives the new item the identity of this cell. CopyProps then brings
                    // the settings and replaces the alignment that AddItem took from the column.
                    item->Line()->AddItem(column, nullptr)->CopyProps(*item);
                }
            }
        }
    }
}

// Name must be set beforehand, as it names both the cell's collection and the part with its
// sub-cells. The root has no collection, only the part. withSubItems decides whether the cell
// becomes a heading with a sub-level or a leaf with a column.
void TXRHeaderItem::LoadFromBase(TCustomConfigBase& base, int parentPart, bool keepRaw, bool withSubItems)
{
    if (!IsRoot()) {
        TCfgHandle coll(base, base.OpenCollection(parentPart, Name, false), true);
        // Created even if the collection turns out to be missing, so a loaded leaf has its column
        // in either case.
        TXRColumn* column = withSubItems ? nullptr : GetColumn();
        if (coll.IsValid()) {
            if (keepRaw)
                RawData = ReadCollectionKey(base, coll.Get(), TStoredImageKey::TLetters::Exact);
            TCfgProps p(base, coll.Get());
            p.Str(10, Description);
            p.Str(20, Caption);
            p.Str(21, CaptionFormula);
            p.ShortByte(30, CaptionAlign);
            p.Str(36, CrossQueryAlias);
            p.Str(37, CrossQueryPath);
            p.Str(38, CrossKeyField);
            p.Bool(35, Vertical);
            p.Bool(40, NoDelete);
            p.Bool(50, Reserved);
            p.Bool(55, Hidden);
            p.Bool(60, Wrap);
            p.Bool(61, ExcelGroupColumn);
            p.Bool(65, Fixed);
            if (column)
                column->LoadFromBase(base, coll.Get());
        }
        coll.Close();
    }
    if (!withSubItems)
        return;
    if (SubLevel)
        SubLevel->Clear();
    else
        MakeSubLevel();
    TCfgHandle part(base, base.OpenPart(parentPart, Name, false), false);
    if (!part.IsValid())
        return;
    for (const auto& [name, hasPart] : ListChildNames(base, part.Get())) {
        TXRHeaderItem* item = SubLevel->AddItem();
        item->Name = name;
        // hasPart says whether the child has a part of its own, and so whether it is read as a
        // heading or as a leaf.
        item->LoadFromBase(base, part.Get(), keepRaw, hasPart);
    }
    part.Close();
}

// Not const because saving tidies the tree: empty sub-levels are dropped, leaves without a column
// get one, and headings lose theirs.
void TXRHeaderItem::SaveToBase(TCustomConfigBase& base, int parentPart)
{
    if (SubLevel && SubLevel->Count() == 0)
        SubLevel.reset();
    if (!IsRoot()) {
        TCfgHandle coll(base, base.OpenCollection(parentPart, Name, true), true);
        if (!coll.IsValid())
            throw EConfigBase(QStringLiteral("Не удалось записать элемент шапки отчета ") + Name);
        TCfgProps p(base, coll.Get());
        p.WStr(10, Description);
        p.WStr(20, Caption);
        p.WStr(21, CaptionFormula);
        p.WShort(30, CaptionAlign);
        p.WStr(36, CrossQueryAlias);
        p.WStr(37, CrossQueryPath);
        p.WStr(38, CrossKeyField);
        p.WBool(35, Vertical);
        p.WBool(40, NoDelete);
        p.WBool(50, Reserved);
        p.WBool(55, Hidden);
        p.WBool(60, Wrap);
        p.WBool(61, ExcelGroupColumn);
        p.WBool(65, Fixed);
        if (!SubLevel)
            GetColumn()->SaveToBase(base, coll.Get());
        coll.Close();
    }
    // Removes sub-cells stored earlier. A leaf is left without a part, and that is how the next
    // load recognises it as a leaf.
    base.DeletePart(parentPart, Name);
    if (!SubLevel)
        return;
    FreeColumn();
    TCfgHandle part(base, base.OpenPart(parentPart, Name, true), false);
    if (!part.IsValid())
        throw EConfigBase(QStringLiteral("Не удалось записать элемент шапки отчета ") + Name);
    for (int i = 0; i < SubLevel->Count(); ++i)
        SubLevel->GetItem(i)->SaveToBase(base, part.Get());
    part.Close();
}

// Names need not be unique: after this the whole branch shares one, and a search by name alone
// reaches its top cell first.
void TXRHeaderItem::SetNameDeep(const QString& name)
{
    Name = name;
    for (int i = 0; SubLevel && i < SubLevel->Count(); ++i)
        SubLevel->GetItem(i)->SetNameDeep(name);
}

// Only cells are changed. Total items keep the key they took from the cell in
// TXRTotalLine::AddItem.
void TXRHeaderItem::SetKeyDeep(int32_t key)
{
    Key = key;
    for (int i = 0; SubLevel && i < SubLevel->Count(); ++i)
        SubLevel->GetItem(i)->SetKeyDeep(key);
}

void TXRHeaderItem::SetTextKeyDeep(const QString& textKey)
{
    TextKey = textKey;
    for (int i = 0; SubLevel && i < SubLevel->Count(); ++i)
        SubLevel->GetItem(i)->SetTextKeyDeep(textKey);
}

void TXRHeaderItem::FreeRawCopies()
{
    RawData.clear();
    for (int i = 0; SubLevel && i < SubLevel->Count(); ++i)
        SubLevel->GetItem(i)->FreeRawCopies();
}

// The search starts below this cell and does not test the cell itself; without a sub-level the
// result is null. The searches that follow do the same.
TXRHeaderItem* TXRHeaderItem::FindItem(const QString& name) const
{
    return SubLevel ? SubLevel->FindItem(name) : nullptr;
}

TXRHeaderItem* TXRHeaderItem::FindItemByKey(const QString& name, int32_t key) const
{
    return SubLevel ? SubLevel->FindItemByKey(name, key) : nullptr;
}

TXRHeaderItem* TXRHeaderItem::FindItemByTextKey(const QString& name, const QString& textKey) const
{
    return SubLevel ? SubLevel->FindItemByTextKey(name, textKey) : nullptr;
}

// Repeated calls with the last found key plus one visit the branch in rising key order, returning
// one cell for each key.
TXRHeaderItem* TXRHeaderItem::FindNextByKey(const QString& name, int32_t minKey) const
{
    return SubLevel ? SubLevel->FindNextByKey(name, minKey) : nullptr;
}

// The bound is inclusive, so to move on a caller has to pass a text that sorts after the last key
// found.
TXRHeaderItem* TXRHeaderItem::FindNextByTextKey(const QString& name, const QString& minTextKey) const
{
    return SubLevel ? SubLevel->FindNextByTextKey(name, minTextKey) : nullptr;
}
