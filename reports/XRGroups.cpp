/*
 * Keeps the grouping levels of a report in memory and moves them to and from the configuration
 * base. Loading and saving walk the same nesting, from the group list through groups and lines
 * down to items, and an object needs its Identifier before it loads, because its records are
 * stored under that name. Items point at report columns and the columns point back, so items
 * change columns through SetColumns, which keeps both sides in step. Copies made with Assign still
 * refer to the source's columns.
 */
#include "reports/XRGroups.h"

#include "configbase/CfgRecordIO.h"
#include "reports/XRRecords.h"
#include "reports/EvConstMan.h"
#include "evaluator/Evaluate.h"

// ---------------------------------------------------------------------------
// Total items

TXRTotalItem::TXRTotalItem() = default;

// After this AlignmentSet is false again, so an alignment given by SetAlignment lasts only until
// the cell is cleared.
void TXRTotalItem::ClearCell()
{
    Cell.Clear();
    m_overrideUnset = true;
    m_data.Clear();
}

TXRTotalItem::~TXRTotalItem()
{
    // Takes the item out of the lists of its end columns; otherwise they would keep a pointer to a
    // freed item.
    SetColumns(nullptr, nullptr, false);
}

TXRTotalLine* TXRTotalItem::Line() const
{
    return static_cast<TXRTotalLine*>(Collection());
}

// Rebinds the item to its two end columns and registers it with them. With cover set, the item
// lives no longer than either end column, since ~TXRColumn deletes the items linked to it. Without
// it the item is a mere referrer, whose pointer is nulled when the column goes. Columns between
// the two ends are not told about the item.
void TXRTotalItem::SetColumns(TXRColumn* first, TXRColumn* last, bool cover)
{
    if (FirstColumn)
        FirstColumn->Unlink(this);
    if (LastColumn && LastColumn != FirstColumn)
        LastColumn->Unlink(this);
    FirstColumn = first;
    LastColumn = last;
    // For a one-column item first and last are the same column. The column's lists refuse
    // duplicates, so the second pass adds nothing.
    for (TXRColumn* column : {first, last}) {
        if (!column)
            continue;
        if (cover)
            column->LinkTotalItem(this);
        else
            column->AddReferrer(this);
    }
}

void TXRTotalItem::Assign(const TXRTotalItem& source)
{
    if (&source == this)
        return;
    Number = source.Number;
    ContentWidth = source.ContentWidth;
    // Bound as a referrer and not as a cover, so deleting a source column clears the copy's
    // pointer but does not delete the copy.
    SetColumns(source.FirstColumn, source.LastColumn, false);
    FirstCellName = source.FirstCellName;
    LastCellName = source.LastCellName;
    Identifier = source.Identifier;
    Key = source.Key;
    TextKey = source.TextKey;
    CopyProps(source);
}

// Leaves identity alone: columns, cell names, Identifier, Number and keys stay as they are. That
// lets TXRHeaderItem::CopyFrom pass settings to an item that AddItem has just bound to another
// column.
void TXRTotalItem::CopyProps(const TXRTotalItem& source)
{
    Name = source.Name;
    Source = source.Source;
    Method = source.Method;
    Expression = source.Expression;
    ValueType = source.ValueType;
    Decimals = source.Decimals;
    Round = source.Round;
    Format = source.Format;
    ZeroFormat = source.ZeroFormat;
    NegativeFormat = source.NegativeFormat;
    AlignCode = source.AlignCode;
    Bold = source.Bold;
    Italic = source.Italic;
    Underline = source.Underline;
}

TXRTotalItem* TXRTotalItem::NextItem() const
{
    return Line() ? Line()->GetItem(Index() + 1) : nullptr;
}

// For the first item this asks the line for index -1, so it relies on GetItem accepting an index
// outside the list.
TXRTotalItem* TXRTotalItem::PrevItem() const
{
    return Line() ? Line()->GetItem(Index() - 1) : nullptr;
}

int TXRTotalItem::GetAlignment() const
{
    return ReportAlignment(!m_overrideUnset, m_alignOverride, AlignCode, ValueType);
}

// Sets an override beside the stored AlignCode, which SaveToBase writes unchanged. Only the low
// eight bits are kept, so 256 would become 0.
void TXRTotalItem::SetAlignment(int value)
{
    m_alignOverride = static_cast<uint8_t>(value);
    m_overrideUnset = false;
}

void TXRTotalItem::SetData(const void* bytes, int length)
{
    m_data.Set(bytes, length);
}

int TXRTotalItem::GetData(void* buffer, int maxLength) const
{
    return m_data.Get(buffer, maxLength);
}

// Without a collection under Identifier the item keeps the values it had, and no error is raised.
void TXRTotalItem::LoadFromBase(TCustomConfigBase& base, int linePart, bool keepRaw)
{
    TCfgHandle coll(base, base.OpenCollection(linePart, Identifier, false), true);
    if (!coll.IsValid())
        return;
    if (keepRaw)
        RawData = ReadRawCollection(base, coll.Get());
    TCfgProps p(base, coll.Get());
    p.Str(1000, Name);
    p.Str(1010, FirstCellName);
    p.Str(1015, LastCellName);
    p.ShortByte(1025, Source);
    p.ShortByte(1030, Method);
    p.Str(1035, Expression);
    p.Long(1042, Decimals);
    p.Bool(1041, Round);
    p.Str(1040, Format);
    p.Str(1045, ZeroFormat);
    p.Str(1050, NegativeFormat);
    p.ShortByte(1020, AlignCode);
    p.Bool(1055, Bold);
    p.Bool(1060, Italic);
    p.Bool(1065, Underline);
    p.ShortByte(1036, ValueType);
    coll.Close();
}

// Property numbers and types must stay paired with LoadFromBase. Identifier is written as the
// collection's name and not as a property; Number, the keys and the alignment override are not
// stored.
void TXRTotalItem::SaveToBase(TCustomConfigBase& base, int linePart) const
{
    TCfgHandle coll(base, base.OpenCollection(linePart, Identifier, true), true);
    if (!coll.IsValid())
        throw EConfigBase(QStringLiteral("Не удалось записать элемент итоговой полосы ") + Identifier);
    TCfgProps p(base, coll.Get());
    p.WStr(1000, Name);
    p.WStr(1010, FirstCellName);
    p.WStr(1015, LastCellName);
    p.WShort(1025, Source);
    p.WShort(1030, Method);
    p.WStr(1035, Expression);
    p.WLong(1042, Decimals);
    p.WBool(1041, Round);
    p.WStr(1040, Format);
    p.WStr(1045, ZeroFormat);
    p.WStr(1050, NegativeFormat);
    p.WShort(1020, AlignCode);
    p.WBool(1055, Bold);
    p.WBool(1060, Italic);
    p.WBool(1065, Underline);
    p.WShort(1036, ValueType);
    coll.Close();
}

// ---------------------------------------------------------------------------
// Total lines

TXRTotalLine::~TXRTotalLine()
{
    // Destroying the items also unregisters them from their columns through ~TXRTotalItem.
    Clear();
}

void TXRTotalLine::Assign(const TXRTotalLine& source)
{
    if (&source == this)
        return;
    Clear();
    for (int i = 0; i < source.Count(); ++i) {
        // Append is used and not AddItem, which would number the item anew and bind it as a cover.
        // Assign brings the source's Number instead.
        Append(new TXRTotalItem())->Assign(*source.GetItem(i));
    }
    // Carrying the counter over keeps later numbers distinct: a source with items 0, 1 and 2 and a
    // counter of 3 gives the next added item number 3.
    ItemCounter = source.ItemCounter;
    Identifier = source.Identifier;
    Name = source.Name;
    NoSeparators = source.NoSeparators;
    NoFrame = source.NoFrame;
    AllRecords = source.AllRecords;
    TopLine = source.TopLine;
    BottomLine = source.BottomLine;
    OneLineTotals = source.OneLineTotals;
    EmptyGroupTotals = source.EmptyGroupTotals;
    ReportEndTotals = source.ReportEndTotals;
    ZeroTotals = source.ZeroTotals;
    BandKind = source.BandKind;
}

// Creates an item that covers the given columns and takes its identity from their header cells. A
// missing last column means a one-column item. Without a first column the names and keys stay
// empty, which LoadFromBase uses for items whose columns are not known yet.
TXRTotalItem* TXRTotalLine::AddItem(TXRColumn* firstColumn, TXRColumn* lastColumn)
{
    TXRTotalItem* item = Append(new TXRTotalItem());
    item->Number = ItemCounter++;
    if (!lastColumn)
        lastColumn = firstColumn;
    item->SetColumns(firstColumn, lastColumn, true);
    if (firstColumn) {
        const TXRHeaderItem* firstCell = firstColumn->HeaderItem;
        // A column without a header cell gives empty names and a zero key, and the keyed searches
        // below do not match those.
        const TXRHeaderItem* lastCell = lastColumn->HeaderItem;
        item->FirstCellName = firstCell ? firstCell->Name : QString();
        item->LastCellName = lastCell ? lastCell->Name : QString();
        item->AlignCode = firstColumn->AlignCode;
        item->Identifier = item->FirstCellName;
        item->Key = firstCell ? firstCell->Key : 0;
        item->TextKey = firstCell ? firstCell->TextKey : QString();
    }
    return item;
}

TXRTotalItem* TXRTotalLine::FindItem(const QString& identifier) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Identifier == identifier)
            return GetItem(i);
    return nullptr;
}

// A key of 0 counts as no key, so asking for 0 finds nothing even if an item with that identifier
// exists.
TXRTotalItem* TXRTotalLine::FindItemByKey(const QString& identifier, int32_t key) const
{
    for (int i = 0; i < Count(); ++i) {
        TXRTotalItem* item = GetItem(i);
        if (!item->Identifier.isEmpty() && item->Identifier == identifier && item->Key != 0 && item->Key == key)
            return item;
    }
    return nullptr;
}

TXRTotalItem* TXRTotalLine::FindItemByTextKey(const QString& identifier, const QString& textKey) const
{
    for (int i = 0; i < Count(); ++i) {
        TXRTotalItem* item = GetItem(i);
        if (!item->Identifier.isEmpty() && item->Identifier == identifier && SameTextKey(item->TextKey, textKey))
            return item;
    }
    return nullptr;
}

// The name is not reserved: an item must receive it as Identifier before the next call can take it
// into account.
QString TXRTotalLine::NewItemName() const
{
    QStringList names;
    for (int i = 0; i < Count(); ++i)
        names << GetItem(i)->Identifier;
    return NewNumberedName(QStringLiteral("TITEM"), names);
}

// Items without a first column count as index -1 and go to the front: columns 2, none, 0 end up as
// none, 0, 2.
void TXRTotalLine::SortByColumns()
{
    SortItems([](const TXRCollectionItem* a, const TXRCollectionItem* b) {
        const TXRColumn* ca = static_cast<const TXRTotalItem*>(a)->FirstColumn;
        const TXRColumn* cb = static_cast<const TXRTotalItem*>(b)->FirstColumn;
        return (ca ? ca->Index() : -1) < (cb ? cb->Index() : -1);
    });
}

void TXRTotalLine::FreeRawCopies()
{
    RawData.clear();
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->RawData.clear();
}

// Reads the line's settings from its collection and its items from the part of the same name.
// Either may be absent: without the collection the settings keep their values, without the part no
// items are added. Items already in the line are not cleared, so this is meant for a new line.
void TXRTotalLine::LoadFromBase(TCustomConfigBase& base, int part, bool keepRaw)
{
    TCfgHandle coll(base, base.OpenCollection(part, Identifier, false), true);
    if (coll.IsValid()) {
        if (keepRaw)
            RawData = ReadRawCollection(base, coll.Get());
        TCfgProps p(base, coll.Get());
        p.Str(10, Name);
        p.Bool(20, NoSeparators);
        p.ShortByte(30, BandKind);
        p.Bool(40, NoFrame);
        p.Bool(50, AllRecords);
        p.Bool(55, OneLineTotals);
        p.Bool(56, ZeroTotals);
        p.Bool(60, TopLine);
        p.Bool(65, BottomLine);
        p.Bool(70, EmptyGroupTotals);
        p.Bool(75, ReportEndTotals);
    }
    coll.Close();
    TCfgHandle linePart(base, base.OpenPart(part, Identifier, false), false);
    if (!linePart.IsValid())
        return;
    for (const auto& [name, hasPart] : ListChildNames(base, linePart.Get())) {
        // The item gets only a number here. The cell names it reads next record which columns it
        // belongs to, but nothing is bound to a column during the load.
        TXRTotalItem* item = AddItem(nullptr, nullptr);
        item->Identifier = name;
        item->LoadFromBase(base, linePart.Get(), keepRaw);
    }
    linePart.Close();
}

// Visits the same records as LoadFromBase in the same order without building objects, so a change
// to the stored layout has to be made in both.
void TXRTotalLine::ReadRecords(TCustomConfigBase& base, int part, const QString& identifier, TXRRecordSink& out)
{
    out.Collection(base, part, identifier);
    out.Children(base, part, identifier,
                 [&](int linePart, const QString& item) { out.Collection(base, linePart, item); });
}

// Does not remove items stored earlier under this line. TXRGroups::SaveToBase deletes the whole
// groups part beforehand, so none are left on that path.
void TXRTotalLine::SaveToBase(TCustomConfigBase& base, int part) const
{
    TCfgHandle coll(base, base.OpenCollection(part, Identifier, true), true);
    if (!coll.IsValid())
        throw EConfigBase(QStringLiteral("Не удалось записать итоговую полосу ") + Identifier);
    TCfgProps p(base, coll.Get());
    p.WStr(10, Name);
    p.WBool(20, NoSeparators);
    p.WShort(30, BandKind);
    p.WBool(40, NoFrame);
    p.WBool(50, AllRecords);
    p.WBool(55, OneLineTotals);
    p.WBool(56, ZeroTotals);
    p.WBool(60, TopLine);
    p.WBool(65, BottomLine);
    p.WBool(70, EmptyGroupTotals);
    p.WBool(75, ReportEndTotals);
    coll.Close();
    TCfgHandle linePart(base, base.OpenPart(part, Identifier, true), false);
    if (!linePart.IsValid())
        throw EConfigBase(QStringLiteral("Не удалось записать итоговую полосу ") + Identifier);
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->SaveToBase(base, linePart.Get());
    linePart.Close();
}

void CopyTotalLines(const TXRTotalLines& source, TXRTotalLines& target, TXRGroup* group)
{
    // Without this check the clear below would empty the source before anything is copied.
    if (&source == &target)
        return;
    target.clear();
    for (const auto& line : source) {
        if (!line)
            continue;
        // The copy belongs to the group passed in, since Assign does not touch Group.
        auto copy = std::make_unique<TXRTotalLine>(group);
        copy->Assign(*line);
        target.push_back(std::move(copy));
    }
}

// ---------------------------------------------------------------------------
// Groups

TXRGroup::TXRGroup(TXReport* report) : Report(report) {}

// Defined here because the header only forward declares TEvaluate, and destroying the unique_ptr
// members needs the complete type.
TXRGroup::~TXRGroup() = default;

// Copies the stored settings and the lines. Report, the raw copy and the build state stay the
// group's own.
void TXRGroup::Assign(const TXRGroup& source)
{
    if (&source == this)
        return;
    Identifier = source.Identifier;
    Name = source.Name;
    Expression = source.Expression;
    TotalsCondition = source.TotalsCondition;
    HeaderCondition = source.HeaderCondition;
    NoDelete = source.NoDelete;
    Separate = source.Separate;
    NewPage = source.NewPage;
    OneLineTotalFont = source.OneLineTotalFont;
    CopyTotalLines(source.Lines, Lines, this);
}

QString TXRGroup::NewTotalLineName() const
{
    QStringList names;
    for (const auto& line : Lines)
        if (line)
            names << line->Identifier;
    return NewNumberedName(QStringLiteral("TLINE"), names);
}

// Compares with regard to case, unlike TXRGroups::FindGroup.
TXRTotalLine* TXRGroup::FindTotalLine(const QString& identifier) const
{
    for (const auto& line : Lines)
        if (line && line->Identifier == identifier)
            return line.get();
    return nullptr;
}

// Appends to Lines without clearing them; TXRGroups::LoadFromBase calls it on newly added groups.
// keepRaw concerns only the group's own record, keepLineRaw those of the lines and their items.
void TXRGroup::LoadFromBase(TCustomConfigBase& base, int groupsPart, bool keepRaw, bool keepLineRaw)
{
    TCfgHandle coll(base, base.OpenCollection(groupsPart, Identifier, false), true);
    if (coll.IsValid()) {
        if (keepRaw)
            RawData = ReadRawCollection(base, coll.Get());
        TCfgProps p(base, coll.Get());
        p.Str(10, Name);
        p.Str(20, Expression);
        p.Str(25, TotalsCondition);
        p.Str(26, HeaderCondition);
        p.Bool(30, NoDelete);
        p.Bool(60, OneLineTotalFont);
        p.Bool(40, Separate);
        // This is the one setting whose read result is checked: false from the read turns NewPage
        // off, whatever it held before.
        if (!p.Bool(50, NewPage))
            NewPage = false;
    }
    coll.Close();
    TCfgHandle part(base, base.OpenPart(groupsPart, Identifier, false), false);
    if (!part.IsValid())
        return;
    for (const auto& [name, hasPart] : ListChildNames(base, part.Get())) {
        auto line = std::make_unique<TXRTotalLine>(this);
        line->Identifier = name;
        line->LoadFromBase(base, part.Get(), keepLineRaw);
        Lines.push_back(std::move(line));
    }
    part.Close();
}

void TXRGroup::SaveToBase(TCustomConfigBase& base, int groupsPart) const
{
    TCfgHandle coll(base, base.OpenCollection(groupsPart, Identifier, true), true);
    if (!coll.IsValid())
        throw EConfigBase(QStringLiteral("Не удалось записать группу ") + Identifier);
    TCfgProps p(base, coll.Get());
    p.WStr(10, Name);
    p.WStr(20, Expression);
    p.WStr(25, TotalsCondition);
    p.WStr(26, HeaderCondition);
    p.WBool(30, NoDelete);
    p.WBool(60, OneLineTotalFont);
    p.WBool(40, Separate);
    p.WBool(50, NewPage);
    coll.Close();
    TCfgHandle part(base, base.OpenPart(groupsPart, Identifier, true), false);
    if (!part.IsValid())
        throw EConfigBase(QStringLiteral("Не удалось записать группу ") + Identifier);
    for (const auto& line : Lines)
        if (line)
            line->SaveToBase(base, part.Get());
    part.Close();
}

TXRGroup* TXRGroups::AddGroup()
{
    return Append(new TXRGroup(Report));
}

void TXRGroups::Assign(const TXRGroups& source)
{
    if (&source == this)
        return;
    Clear();
    // AddGroup hands on this list's Report, so copied groups belong to the target's report and not
    // to the source's.
    for (int i = 0; i < source.Count(); ++i)
        AddGroup()->Assign(*source.GetItem(i));
}

TXRGroup* TXRGroups::FindGroup(const QString& identifier) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Identifier.compare(identifier, Qt::CaseInsensitive) == 0)
            return GetItem(i);
    return nullptr;
}

void TXRGroups::LoadFromBase(TCustomConfigBase& base, int parentPart, bool keepRaw, const QString& partName,
                             bool keepLineRaw)
{
    // Cleared before the part is opened, so a base without the part leaves an empty list and not
    // the previous groups.
    Clear();
    TCfgHandle part(base, base.OpenPart(parentPart, partName, false), false);
    if (!part.IsValid())
        return;
    for (const auto& [name, hasPart] : ListChildNames(base, part.Get())) {
        TXRGroup* group = AddGroup();
        group->Identifier = name;
        group->LoadFromBase(base, part.Get(), keepRaw, keepLineRaw);
    }
    part.Close();
}

// Goes three levels deep: the group's collection, the lines in the group's part, and through
// TXRTotalLine::ReadRecords the items of each line.
void TXRGroups::ReadRecords(TCustomConfigBase& base, int parentPart, const QString& partName, TXRRecordSink& out)
{
    out.Children(base, parentPart, partName, [&](int part, const QString& group) {
        out.Collection(base, part, group);
        out.Children(base, part, group,
                     [&](int groupPart, const QString& line) { TXRTotalLine::ReadRecords(base, groupPart, line, out); });
    });
}

void TXRGroups::SaveToBase(TCustomConfigBase& base, int parentPart, const QString& partName) const
{
    // Deleting the part first removes groups, lines and items that were dropped or renamed since
    // the last save. An empty list still leaves an empty part behind.
    base.DeletePart(parentPart, partName);
    TCfgHandle part(base, base.OpenPart(parentPart, partName, true), false);
    if (!part.IsValid())
        throw EConfigBase(QStringLiteral("Не удалось записать группы отчета"));
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->SaveToBase(base, part.Get());
    part.Close();
}
