/*
 * Moves descriptions of table forms and table types between memory and the configuration base, and
 * copies them. Static tables pair property numbers with members and drive the reading, writing and
 * copying; whatever has no member in a table is handled by hand beside it. A description is read
 * from the part named by its alias: first the "PROPERTY" collection, with the first group tree in
 * the middle of it, then the column and button parts. Writing takes the same path and replaces the
 * item parts whole. Collection names carry data too, since column and button keys are not
 * properties.
 */
#include "configbase/TfInfoBase.h"

namespace {

// Given on reading to a tree whose name is empty. Nothing filters it out on writing, so the next
// write stores it as the tree's name.
const QString kNoTreeName = QStringLiteral("<нет наименования>");

} // namespace

// ---------------------------------------------------------------------------
// Columns

void TTfColumn::Assign(const TTfColumn& other)
{
    if (&other == this)
        return;
    FieldName = other.FieldName; // the column's key, not a property
    // Copies the members that have a row in the table. RawData and GridColumn have none, so the
    // target keeps its own.
    AssignRecord(Props(), *this, other);
    // The imports' row has functions but no member to copy, so the list needs its own call.
    ImportedLookups.Assign(other.ImportedLookups);
}

// The name of a calculated column: its own if it has one, otherwise one made from the running
// number n that the caller counts. With CalcName empty, n = 3 gives "X_CALC3".
QString TTfColumn::GetCalcName(int n) const
{
    return CalcName.isEmpty() ? QStringLiteral("X_CALC") + QString::number(n) : CalcName;
}

QString TTfColumn::GetColumnName(int n) const
{
    // A column of another kind that still has a field name, such as a decoding column, goes by
    // that name; the calculated name stands in for a blank one.
    if (ColumnKind != 0 && FieldName.trimmed().isEmpty())
        return GetCalcName(n);
    return FieldName;
}

// The stored column in the order it is written.
const TCfgRecordTable<TTfColumn>& TTfColumn::Props()
{
    using S = TCfgStore;
    using C = TTfColumn;
    // A row holds the property number, the stored type and the member; optional functions replace
    // the plain read and the plain write. Rows stand in stored order, not by number: 105 follows
    // 107, and 210 comes before 209. Rows 201 and 0 have no member and work through their
    // functions alone. Row 105 is read as it is stored, because the flip for decoding columns is
    // done in Read.
    static const TCfgRecordTable<C> table{
        {1, S::Str, &C::Caption},
        {2, S::Short, &C::UniqueCheck},
        {103, S::Short, &C::ColumnKind},
        {104, S::Str, &C::Formula},
        {106, S::Short, &C::ResultType},
        {107, S::Long, &C::ResultLength},
        // A decoding column keeps the opposite of its read-only flag.
        {105, S::Short, &C::ReadOnly, nullptr,
         [](TCfgProps& p, const C& c) { p.WShort(105, (c.ColumnKind == 3 ? !c.ReadOnly : c.ReadOnly) ? 1 : 0); }},
        {111, S::Str, &C::LookupTable},
        {112, S::Str, &C::KeyFields},
        {113, S::Str, &C::LookupKeyFields},
        {114, S::Str, &C::LookupResultField},
        // The older single check setting; 65535 says the two flags are in force.
        {201, S::Short, {}, [](TCfgProps&, C&) {}, [](TCfgProps& p, const C&) { p.WShort(201, -1); }},
        {202, S::Str, &C::RangeFrom},
        {203, S::Str, &C::RangeTo},
        {204, S::Str, &C::VerifyExpr},
        {205, S::Str, &C::VerifyMessage},
        {206, S::Str, &C::RangeMessage},
        {207, S::Str, &C::UniqueMessage},
        {208, S::Bool, &C::RangeCheck},
        {210, S::Bool, &C::UniqueTrim},
        {209, S::Bool, &C::VerifyCheck},
        {3, S::Long, &C::Width},
        {4, S::Short, &C::Alignment},
        {5, S::Str, &C::Title},
        {6, S::Short, &C::TitleAlignment},
        {7, S::Bool, &C::LookupVisible},
        {15, S::Bool, &C::HiddenInEdit},
        {308, S::Str, &C::DisplayFormat},
        {309, S::Str, &C::NullFormat},
        {310, S::Str, &C::NegativeFormat},
        {311, S::Str, &C::EditFormat},
        {312, S::Bool, &C::LongTextAsHint},
        {17, S::Short, &C::LookupSource},
        {8, S::Short, &C::LookupLink},
        {9, S::Str, &C::LookupForm},
        {10, S::Str, &C::LookupField},
        {11, S::Long, &C::LookupGroup},
        {14, S::Bool, &C::LookupAutoFill},
        {12, S::Str, &C::LookupRestrict},
        {13, S::Short, &C::LookupPrefix},
        {16, S::Str, &C::LookupFilter},
        {42, S::Str, &C::LookupMessage},
        {18, S::Str, &C::LookupCaption},
        {40, S::Short, &C::LookupRestrictCheck},
        {41, S::Short, &C::LookupFilterCheck},
        {43, S::Str, &C::LookupServerFilter},
        {44, S::Short, &C::LookupServerFilterCheck},
        {45, S::Short, &C::LookupHideEdit},
        {501, S::Bool, &C::LookupEvent},
        {502, S::Bool, &C::ChangeEvent},
        {503, S::Bool, &C::ValidateEvent},
        {505, S::Bool, &C::CalcEvent},
        {504, S::Str, &C::CalcName},
        {506, S::Bool, &C::ProcLookupEvent},
        {507, S::Bool, &C::ProcChangeEvent},
        {508, S::Bool, &C::ProcValidateEvent},
        {509, S::Bool, &C::ProcHyperlinkEvent},
        {510, S::Bool, &C::HyperlinkToCard},
        {511, S::Str, &C::HyperlinkForm},
        // The value imports, properties 400 to 459.
        {0, S::Str, {}, [](TCfgProps& p, C& c) { c.ImportedLookups.Read(p); },
         [](TCfgProps& p, const C& c) { c.ImportedLookups.Write(p); }},
    };
    return table;
}

// The key is the name of the column's collection. It supplies the field name, which the properties
// do not hold.
void TTfColumn::Read(TCfgProps& p, const QString& key)
{
    // Must come first: the kind read here decides how the key is understood, and the check flags
    // read here may be replaced below.
    ReadRecord(Props(), p, *this);
    // A table-field column is named by its key; a decoding column's key ends
    // with the field it decodes, and its stored flag is the opposite.
    switch (ColumnKind) {
    case 0: FieldName = key; break;
    case 3: {
        // Cuts at the first underscore, so that field names with underscores survive:
        // "DICT2_CITY_ID" gives "CITY_ID". A key without an underscore gives an empty field name.
        const qsizetype bar = key.indexOf(QLatin1Char('_'));
        FieldName = bar >= 0 ? key.mid(bar + 1) : QString();
        // Undoes the inversion made by the writer of property 105. Both sides must change
        // together, or decoding columns would swap their read-only state on each save and load.
        ReadOnly = !ReadOnly;
        break;
    }
    // Calculated columns and columns from another table have no field of their own. Their name
    // comes from property 504, not from the key.
    default: FieldName.clear(); break;
    }
    // The older single check setting overrides the two flags unless it is
    // the "not used" mark 255.
    int16_t check = 0;
    // Starts at 0, the value that turns both flags off, for a collection that has no such
    // property.
    p.Short(201, check);
    // The cast keeps the low byte, so a stored 65535 (-1 as a short) and a stored 255 both count
    // as the mark. Of the other values, 1 turns on the range check alone, 2 the expression check
    // alone, and the rest turn off both. A column saved by Write carries the mark and keeps the
    // flags read from 208 and 209.
    if (static_cast<uint8_t>(check) != 255) {
        RangeCheck = check == 1;
        VerifyCheck = check == 2;
    }
}

// Writes the properties, imports included, but not the key: the caller has already opened a
// collection under the name that TTfColumns::Keys gave.
void TTfColumn::Write(TCfgProps& p) const
{
    WriteRecord(Props(), p, *this);
}

// ---------------------------------------------------------------------------
// Tool buttons

void TTfToolItem::Assign(const TTfToolItem& other)
{
    if (&other == this)
        return;
    ButtonId = other.ButtonId; // the button's key, not a property
    // RawData has no row in the table and is not copied, so a copied button does not take over the
    // source's stored bytes.
    AssignRecord(Props(), *this, other);
}

// The stored button in the order it is written. A button taken from the
// table type keeps only its own settings: the full description fills the
// rest from the type when it is read.
const TCfgRecordTable<TTfToolItem>& TTfToolItem::Props()
{
    using S = TCfgStore;
    using T = TTfToolItem;
    // A text the button takes from its type is stored empty.
    static constexpr auto own = [](const T& t, const QString& v) { return t.Origin == 0 ? QString() : v; };
    // Origin comes first, and the writers test it: with 0 the texts, the detail read-only flag and
    // the picture are stored empty, while the hint's neighbour Hidden, the hot key and the other
    // plain rows keep the button's own values.
    static const TCfgRecordTable<T> table{
        {51, S::Long, &T::Origin,
         [](TCfgProps& p, T& t) {
             // A button stored without an origin counts as 2, so its texts are written out in full
             // on the next save.
             if (!p.Long(51, t.Origin))
                 t.Origin = 2;
         }},
        {10, S::Str, &T::Hint, nullptr, [](TCfgProps& p, const T& t) { p.WStr(10, own(t, t.Hint)); }},
        {20, S::Bool, &T::Hidden},
        {50, S::Str, &T::Action, nullptr, [](TCfgProps& p, const T& t) { p.WStr(50, own(t, t.Action)); }},
        {54, S::Str, &T::DetailForm, nullptr, [](TCfgProps& p, const T& t) { p.WStr(54, own(t, t.DetailForm)); }},
        {55, S::Str, &T::MasterKey, nullptr, [](TCfgProps& p, const T& t) { p.WStr(55, own(t, t.MasterKey)); }},
        {56, S::Str, &T::DetailKey, nullptr, [](TCfgProps& p, const T& t) { p.WStr(56, own(t, t.DetailKey)); }},
        {57, S::Str, &T::DetailCaption, nullptr,
         [](TCfgProps& p, const T& t) { p.WStr(57, own(t, t.DetailCaption)); }},
        {58, S::Bool, &T::DetailReadOnly, nullptr,
         [](TCfgProps& p, const T& t) {
             // With Origin 0 the property is written as an empty text, like the button's other
             // type-given settings, and the flag held in memory is not stored.
             if (t.Origin == 0)
                 p.WStr(58, QString());
             else
                 p.WBool(58, t.DetailReadOnly);
         }},
        // An empty picture leaves the one the button has.
        {30, S::Binary, &T::Glyph,
         [](TCfgProps& p, T& t) {
             // Read into a local first, because buttons with Origin 0 are stored with empty bytes,
             // which must not wipe a picture already set.
             QByteArray glyph;
             if (p.Binary(30, glyph) && !glyph.isEmpty())
                 t.Glyph = glyph;
         },
         [](TCfgProps& p, const T& t) { p.WBinary(30, t.Origin == 0 ? QByteArray() : t.Glyph); }},
        {40, S::Long, &T::GlyphCount},
        {52, S::Bool, &T::LocalMenu,
         [](TCfgProps& p, T& t) {
             // An absent property resets the flag, whatever the item held before.
             if (!p.Bool(52, t.LocalMenu))
                 t.LocalMenu = false;
         }},
        {53, S::Short, &T::HotKey},
        {59, S::Bool, &T::InheritReadOnly},
        {70, S::Bool, &T::HideWhenReadOnly},
    };
    return table;
}

void TTfToolItem::Read(TCfgProps& p)
{
    ReadRecord(Props(), p, *this);
}

void TTfToolItem::Write(TCfgProps& p) const
{
    WriteRecord(Props(), p, *this);
}

// Button ids are compared without regard to case, and the first match in list order wins. Null
// means that no button has the id.
TTfToolItem* TTfToolBar::FindItem(const QString& id) const
{
    for (const auto& item : m_items)
        if (QString::compare(item->ButtonId, id, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

// Adds copies of the buttons whose ids this bar lacks; buttons already here keep their settings.
// The result is the size of the other bar, not the number added: if it has three buttons and one
// is known here, two are added and 3 is returned.
int TTfToolBar::Merge(const TTfToolBar& other)
{
    if (&other == this)
        return Count();
    // The search covers the buttons just added as well, so two ids in the other bar that differ
    // only in case give one button, the first.
    for (const auto& item : other.m_items)
        if (!FindItem(item->ButtonId))
            Add()->Assign(*item);
    return other.Count();
}

void TTfToolBar::ReadFromPart(TCustomConfigBase& base, int part, bool keepRaw)
{
    Clear();
    const std::vector<QString> names = ListChildren(base, part, true);
    // An upper bound, since names whose collection does not open are skipped below.
    Reserve(static_cast<int>(names.size()));
    for (const QString& name : names) {
        TCfgHandle coll(base, base.OpenCollection(part, name, false), true);
        // Tested before Add, so a collection that cannot be opened leaves no blank button in the
        // bar.
        if (!coll.IsValid())
            continue;
        TCfgProps p(base, coll.Get());
        TTfToolItem* item = Add();
        // The id exists only as the collection's name; Read does not supply it.
        item->ButtonId = name;
        item->Read(p);
        if (keepRaw)
            item->RawData = ReadRawCollection(base, coll.Get());
    }
}

void TTfToolBar::WriteToPart(TCustomConfigBase& base, int part) const
{
    // Does not remove collections already in the part. A caller that replaces a bar must empty the
    // part first, as WriteTfToolBar does.
    for (const auto& item : m_items) {
        TCfgHandle coll(base, base.OpenCollection(part, item->ButtonId, true), true);
        RequireHandle(coll.Get(), QStringLiteral("коллекцию"), item->ButtonId);
        TCfgProps p(base, coll.Get());
        item->Write(p);
    }
}

// ---------------------------------------------------------------------------
// The column and button parts, also under other names (query descriptions,
// table types)

void ReadTfColumns(TTfColumns& columns, TCustomConfigBase& base, int parentPart, bool keepRaw,
                   const QString& partName, TStoredImageKey::TLetters letters)
{
    // Cleared before the part is looked up, so an absent part gives an empty list and not the
    // previous columns.
    columns.Clear();
    TCfgHandle part(base, base.OpenPart(parentPart, partName, false), false);
    if (!part.IsValid())
        return;
    const std::vector<QString> names = ListChildren(base, part.Get(), true);
    columns.Reserve(static_cast<int>(names.size()));
    // The last column really added; names that are skipped do not move it. It is null for the
    // first column, which has no neighbour to share texts with.
    const TTfColumn* previous = nullptr;
    for (const QString& name : names) {
        TCfgHandle coll(base, base.OpenCollection(part.Get(), name, false), true);
        if (!coll.IsValid())
            continue;
        TCfgProps p(base, coll.Get());
        TTfColumn* column = columns.Add();
        column->Read(p, name);
        // Most titles repeat the caption, most formats the column before.
        if (column->Title == column->Caption)
            column->Title = column->Caption;
        // Runs after the title step, on a column that is completely read. Sharing does not change
        // any value, as QString copies its buffer only when one of the holders is modified.
        if (previous)
            ShareEqualTexts(TTfColumn::Props(), *previous, *column);
        previous = column;
        if (keepRaw)
            column->RawData = ReadCollectionKey(base, coll.Get(), letters);
    }
}

void WriteTfColumns(const TTfColumns& columns, TCustomConfigBase& base, int parentPart, const QString& partName)
{
    // Deleting the part first drops the collections of columns that were removed or renamed, which
    // would otherwise be read back as columns.
    base.DeletePart(parentPart, partName);
    TCfgHandle part(base, base.OpenPart(parentPart, partName, true), false);
    RequireHandle(part.Get(), QStringLiteral("оглавление"), partName);
    // Built for the whole list at once, because a generated key depends on the columns before it.
    // Keys gives one entry per column, so keys[i] belongs to column i.
    const QStringList keys = columns.Keys();
    for (int i = 0; i < columns.Count(); ++i) {
        TCfgHandle coll(base, base.OpenCollection(part.Get(), keys[i], true), true);
        RequireHandle(coll.Get(), QStringLiteral("коллекцию"), keys[i]);
        TCfgProps p(base, coll.Get());
        columns.GetItem(i)->Write(p);
    }
}

void ReadTfToolBar(TTfToolBar& buttons, TCustomConfigBase& base, int parentPart, bool keepRaw,
                   const QString& partName)
{
    buttons.Clear();
    TCfgHandle part(base, base.OpenPart(parentPart, partName, false), false);
    if (part.IsValid())
        buttons.ReadFromPart(base, part.Get(), keepRaw);
}

void WriteTfToolBar(const TTfToolBar& buttons, TCustomConfigBase& base, int parentPart, const QString& partName)
{
    // Same reason as for the columns: WriteToPart only adds, so buttons no longer in the bar have
    // to go with the old part.
    base.DeletePart(parentPart, partName);
    TCfgHandle part(base, base.OpenPart(parentPart, partName, true), false);
    RequireHandle(part.Get(), QStringLiteral("оглавление"), partName);
    buttons.WriteToPart(base, part.Get());
}

// ---------------------------------------------------------------------------
// Trees

void TTreeInfoItem::SetDefaultNormal(bool value)
{
    // Setting the mark takes it from the other trees of the same list, so that one at most holds
    // it. Clearing it touches this tree alone and may leave no tree marked. A tree without an
    // owner has no others to clear.
    m_defaultNormal = value;
    if (value && m_owner)
        for (const auto& other : *m_owner)
            if (other.get() != this)
                other->m_defaultNormal = false;
}

void TTreeInfoItem::SetDefaultLookup(bool value)
{
    m_defaultLookup = value;
    if (value && m_owner)
        for (const auto& other : *m_owner)
            if (other.get() != this)
                other->m_defaultLookup = false;
}

void TTreeInfoItem::Assign(const TTreeInfoItem& other)
{
    if (&other == this)
        return;
    // The two default marks clear the other trees' marks (the source's too,
    // when it is a tree of the same description): taken before the copy.
    const bool normal = other.m_defaultNormal;
    const bool lookup = other.m_defaultLookup;
    AssignRecord(Props(), *this, other);
    // The record copy has set the marks on this tree directly, without touching its neighbours.
    // Going through the setters clears them there and keeps one default per list.
    SetDefaultNormal(normal);
    SetDefaultLookup(lookup);
}

// The stored tree in the order it is written.
const TCfgRecordTable<TTreeInfoItem>& TTreeInfoItem::Props()
{
    using S = TCfgStore;
    using T = TTreeInfoItem;
    // The numbers share a collection with the description's own properties when the first tree is
    // written, so a new number here must not occur in PropsBeforeTrees or PropsAfterTrees. The two
    // default marks are read straight into the members, past the setters.
    static const TCfgRecordTable<T> table{
        {87, S::Bool, &T::Off},
        {50, S::Short, &T::Mode,
         [](TCfgProps& p, T& t) {
             // Mode 0 is what the tree lookups treat as no tree to show, so a tree without the
             // property is not picked by default.
             if (!p.ShortByte(50, t.Mode))
                 t.Mode = 0;
         }},
        {84, S::Str, &T::TreeName,
         [](TCfgProps& p, T& t) {
             p.Str(84, t.TreeName);
             if (t.TreeName.isEmpty())
                 t.TreeName = kNoTreeName;
         },
         [](TCfgProps& p, const T& t) { p.WStr(84, t.TreeName.trimmed()); }},
        {85, S::Bool, &T::m_defaultNormal},
        {86, S::Bool, &T::m_defaultLookup},
        {51, S::Str, &T::CodeField},
        {52, S::Str, &T::GroupRefField},
        {53, S::Str, &T::NameField},
        {54, S::Str, &T::AllGroupsCaption},
        {55, S::Str, &T::ByGroupsCaption},
        {56, S::Long, &T::StartGroup},
        {57, S::Bool, &T::GroupingMode},
        {91, S::Bool, &T::CodeFilter},
        {58, S::Str, &T::TopGroupCode},
        {59, S::Str, &T::ExtCondition},
        {60, S::Str, &T::GroupFlagField},
        {61, S::Str, &T::FullPathField},
        {62, S::Str, &T::DupCodeMessage},
        {63, S::Str, &T::GroupMessage},
        {64, S::Bool, &T::UpdatePath},
        {70, S::Str, &T::GroupTable},
        {71, S::Str, &T::GroupCodeFields},
        {69, S::Str, &T::KindField},
        {72, S::Short, &T::FilterMode,
         [](TCfgProps& p, T& t) {
             if (!p.ShortByte(72, t.FilterMode))
                 t.FilterMode = 0;
         }},
        {73, S::Bool, &T::AllowAddEdit},
        {74, S::Bool, &T::AllowMove},
    };
    return table;
}

void TTreeInfoItem::Read(TCfgProps& p)
{
    ReadRecord(Props(), p, *this);
}

void TTreeInfoItem::Write(TCfgProps& p) const
{
    WriteRecord(Props(), p, *this);
}

// A marked tree wins; if several carry the mark after reading, the first in the list is taken.
TTreeInfoItem* TTreeInfoItems::GetDefaultTree() const
{
    for (const auto& tree : m_items)
        if (tree->GetDefaultNormal())
            return tree.get();
    // With no mark, the first tree that is switched on and has a mode is used. The result can be
    // null even when the list is not empty.
    for (const auto& tree : m_items)
        if (!tree->Off && tree->Mode != 0)
            return tree.get();
    return nullptr;
}

// Works like GetDefaultTree but by the lookup mark, so a form may open with one tree and its
// lookup with another.
TTreeInfoItem* TTreeInfoItems::GetDefaultLookupTree() const
{
    for (const auto& tree : m_items)
        if (tree->GetDefaultLookup())
            return tree.get();
    for (const auto& tree : m_items)
        if (!tree->Off && tree->Mode != 0)
            return tree.get();
    return nullptr;
}

// ---------------------------------------------------------------------------
// The description

// The "PROPERTY" collection in the order it is written: the settings, the
// first group tree, then the rest.
const TCfgRecordTable<TTfInfoBase>& TTfInfoBase::PropsBeforeTrees()
{
    using S = TCfgStore;
    using T = TTfInfoBase;
    // Kept apart from PropsAfterTrees because the first tree's properties are stored between the
    // two groups, in the same collection.
    static const TCfgRecordTable<T> table{
        {1, S::Str, &T::Caption},          {2, S::Str, &T::TblAlias},        {3, S::Short, &T::CanLookup},
        {4, S::Short, &T::FixedColumns},   {17, S::Str, &T::ScreenForms},    {18, S::Str, &T::PrintForms},
        {19, S::Str, &T::HelpId},          {20, S::Bool, &T::TotalsByLoop},  {21, S::Str, &T::ReportTemplates},
    };
    return table;
}

const TCfgRecordTable<TTfInfoBase>& TTfInfoBase::PropsAfterTrees()
{
    using S = TCfgStore;
    using T = TTfInfoBase;
    // Row 110 uses functions because its text lies inside Calendar, beyond the reach of a plain
    // member pointer.
    static const TCfgRecordTable<T> table{
        {103, S::Str, &T::ChangedBy},
        {104, S::Str, &T::ChangedAt},
        {105, S::Bool, &T::LoadAllFields},
        {106, S::Bool, &T::FilterAllColumns},
        {110, S::Str, {}, [](TCfgProps& p, T& t) { p.Str(110, t.Calendar.DateField); },
         [](TCfgProps& p, const T& t) { p.WStr(110, t.Calendar.DateField); }},
        {111, S::Bool, &T::LookupCompat},
        {112, S::Str, &T::DetailForm},
        {113, S::Str, &T::DetailMasterFields},
        {114, S::Str, &T::DetailKeyFields},
        {115, S::Str, &T::DetailCaption},
        {118, S::Str, &T::MemoField},
        {119, S::Str, &T::MemoCaption},
        {137, S::Long, &T::ExcelAccess},
        {138, S::Long, &T::DbfAccess},
        {139, S::Str, &T::ExcelAccessList},
        {140, S::Str, &T::DbfAccessList},
        {141, S::Long, &T::CsvAccess},
        {142, S::Str, &T::CsvAccessList},
        {151, S::Long, &T::FilterFlags},
    };
    return table;
}

void TTfInfoBase::Assign(const TTfInfoBase& other)
{
    if (&other == this)
        return;
    // Neither of these two has a row in the tables. The alias is the name of the part the
    // description is stored under.
    Modified = other.Modified;
    Alias = other.Alias;
    AssignRecord(PropsBeforeTrees(), *this, other);
    AssignRecord(PropsAfterTrees(), *this, other);
    // Copied whole, as the table's row for the date field has no member that AssignRecord could
    // copy.
    Calendar = other.Calendar;
    CurrentTree = nullptr; // it pointed into the trees about to be replaced
    Columns.Assign(other.Columns);
    ToolBar.Assign(other.ToolBar);
    Trees.Assign(other.Trees);
}

TTfColumn* TTfInfoBase::FindColumn(const QString& name) const
{
    // Numbers the columns of nonzero kind from 1, including those with a name of their own. For a
    // plain field CODE and two unnamed calculated columns, "X_CALC2" finds the second calculated
    // one. The comparison is case-sensitive, and a decoding column is not found by its field name.
    int n = 0;
    for (const auto& column : Columns) {
        if (column->ColumnKind != 0) {
            ++n;
            if (column->GetCalcName(n) == name)
                return column.get();
        } else if (column->FieldName == name) {
            return column.get();
        }
    }
    return nullptr;
}

TTfColumn* TTfInfoBase::FindColumnByField(const TXColumn* gridColumn) const
{
    // Without this test a null argument would match the first column that has no grid column
    // bound.
    if (!gridColumn)
        return nullptr;
    for (const auto& column : Columns)
        if (column->GridColumn == gridColumn)
            return column.get();
    return nullptr;
}

// The collection names for the columns, one each, in list order. Generated names depend on
// position, so inserting or moving a column can change the keys of those after it; that is
// harmless only because the whole part is rewritten.
QStringList TTfColumns::Keys() const
{
    QStringList keys;
    int n = 0;
    for (const auto& column : m_items) {
        switch (column->ColumnKind) {
        case 1:
        case 2:
            ++n;
            keys << column->GetCalcName(n);
            break;
        case 3:
            // A decoding column moves the counter by two. For an unnamed calculated column, a
            // decoding of CITY and another unnamed calculated column the keys are "X_CALC1",
            // "DICT3_CITY" and "X_CALC4".
            n += 2;
            keys << QStringLiteral("DICT") + QString::number(n) + QLatin1Char('_') + column->FieldName;
            break;
        default:
            keys << column->FieldName;
            break;
        }
    }
    return keys;
}

QStringList TTfInfoBase::ColumnKeys() const
{
    return Columns.Keys();
}

TTreeInfoItem* TTfInfoBase::GetSelectedTree() const
{
    // CurrentTree points into Trees and owns nothing, so code that replaces the trees must reset
    // it first, as Assign and ReadTrees do.
    return CurrentTree ? CurrentTree : Trees.GetDefaultTree();
}

int TTfInfoBase::GetTreeMode() const
{
    if (Trees.Count() == 0)
        return 0;
    const TTreeInfoItem* tree = GetSelectedTree();
    // Off is tested again because the selected tree may have been set through CurrentTree, which
    // does not look at it.
    if (!tree || tree->Off)
        return 0;
    return tree->Mode;
}

void TTfInfoBase::SetTreeMode(int value)
{
    TTreeInfoItem* tree = GetSelectedTree();
    // Also reached when the list has trees but none is marked or usable, for example a single tree
    // with Mode 0. A further tree is then added to carry the mode.
    if (!tree)
        tree = Trees.Add();
    // The mode is held in one byte, so values outside 0 to 255 are cut: 256 becomes 0.
    tree->Mode = static_cast<uint8_t>(value);
}

QString TTfInfoBase::GetDefaultGroup() const
{
    const TTreeInfoItem* tree = GetSelectedTree();
    // LayoutText has no row in the tree's property table, so this value is neither stored nor
    // copied by the record functions.
    return tree ? tree->LayoutText : QString();
}

void TTfInfoBase::SetDefaultGroup(const QString& value)
{
    if (TTreeInfoItem* tree = GetSelectedTree())
        tree->LayoutText = value;
}

// Makes a getter and a setter that pass a setting through to the selected tree. With no tree
// selected, the getter returns the value of a freshly built tree and the setter drops the value
// without notice; unlike SetTreeMode, it adds no tree.
#define TF_TREE_SETTING_IMPL(Type, Name, Member)                 \
    Type TTfInfoBase::GetTree##Name() const                      \
    {                                                            \
        static const TTreeInfoItem defaults;                     \
        const TTreeInfoItem* tree = GetSelectedTree();           \
        return tree ? tree->Member : defaults.Member;            \
    }                                                            \
    void TTfInfoBase::SetTree##Name(Type value)                  \
    {                                                            \
        if (TTreeInfoItem* tree = GetSelectedTree())             \
            tree->Member = value;                                \
    }
TF_TREE_SETTING_IMPL(QString, CodeField, CodeField)
TF_TREE_SETTING_IMPL(QString, GroupRefField, GroupRefField)
TF_TREE_SETTING_IMPL(QString, NameField, NameField)
TF_TREE_SETTING_IMPL(QString, AllGroupsCaption, AllGroupsCaption)
TF_TREE_SETTING_IMPL(QString, ByGroupsCaption, ByGroupsCaption)
TF_TREE_SETTING_IMPL(int32_t, StartGroup, StartGroup)
TF_TREE_SETTING_IMPL(bool, GroupingMode, GroupingMode)
TF_TREE_SETTING_IMPL(bool, CodeFilter, CodeFilter)
TF_TREE_SETTING_IMPL(QString, TopGroupCode, TopGroupCode)
TF_TREE_SETTING_IMPL(QString, ExtCondition, ExtCondition)
TF_TREE_SETTING_IMPL(QString, GroupFlagField, GroupFlagField)
TF_TREE_SETTING_IMPL(QString, FullPathField, FullPathField)
TF_TREE_SETTING_IMPL(QString, DupCodeMessage, DupCodeMessage)
TF_TREE_SETTING_IMPL(QString, GroupMessage, GroupMessage)
TF_TREE_SETTING_IMPL(bool, UpdatePath, UpdatePath)
TF_TREE_SETTING_IMPL(QString, GroupTable, GroupTable)
TF_TREE_SETTING_IMPL(QString, GroupCodeFields, GroupCodeFields)
TF_TREE_SETTING_IMPL(QString, KindField, KindField)
TF_TREE_SETTING_IMPL(uint8_t, FilterMode, FilterMode)
TF_TREE_SETTING_IMPL(bool, AllowAddEdit, AllowAddEdit)
TF_TREE_SETTING_IMPL(bool, AllowMove, AllowMove)
#undef TF_TREE_SETTING_IMPL

void TTfInfoBase::ReadTrees(TCustomConfigBase& base, int part, TCfgProps& props)
{
    // Reset before the list is cleared, as it may point to one of the trees about to be destroyed.
    CurrentTree = nullptr;
    Trees.Clear();
    int16_t mode = 0;
    // Property 50 is the first tree's mode, stored among the description's own properties. If it
    // is absent or 0, the description has no trees, and the "TREES" part is not opened.
    if (!props.Short(50, mode) || mode == 0)
        return;
    Trees.Add()->Read(props);
    TCfgHandle trees(base, base.OpenPart(part, QStringLiteral("TREES"), false), false);
    if (!trees.IsValid())
        return;
    for (const QString& name : ListChildren(base, trees.Get(), true)) {
        TCfgHandle coll(base, base.OpenCollection(trees.Get(), name, false), true);
        if (!coll.IsValid())
            continue;
        TCfgProps p(base, coll.Get());
        Trees.Add()->Read(p);
    }
}

void TTfInfoBase::WriteTrees(TCustomConfigBase& base, int part, TCfgProps& props) const
{
    // Removed even when no further trees follow, so that trees deleted from the list do not come
    // back on the next read.
    base.DeletePart(part, QStringLiteral("TREES"));
    if (Trees.Count() == 0) {
        // The 0 is the sign by which ReadTrees knows that there are no trees.
        props.WLong(50, 0);
        return;
    }
    // Goes into the caller's open "PROPERTY" collection, where ReadTrees looks for it.
    Trees.GetItem(0)->Write(props);
    if (Trees.Count() < 2)
        return;
    TCfgHandle trees(base, base.OpenPart(part, QStringLiteral("TREES"), true), false);
    RequireHandle(trees.Get(), QStringLiteral("оглавление"), QStringLiteral("TREES"));
    // Starts from the second tree. Of three trees, the first is in "PROPERTY" and the others are
    // the collections "1" and "2" of "TREES".
    for (int i = 1; i < Trees.Count(); ++i) {
        const QString name = QString::number(i);
        TCfgHandle coll(base, base.OpenCollection(trees.Get(), name, true), true);
        RequireHandle(coll.Get(), QStringLiteral("коллекцию"), name);
        TCfgProps p(base, coll.Get());
        Trees.GetItem(i)->Write(p);
    }
}

bool TTfInfoBase::ReadFromBase(TCustomConfigBase& base, int parentPart, const QString& alias,
                               const TTfReadOptions& options)
{
    // Set before anything is opened, so the alias changes even when the read fails.
    Alias = alias;
    TCfgHandle part(base, base.OpenPart(parentPart, alias, false), false);
    if (!part.IsValid())
        return false;
    {
        // The block ends the life of the collection's handle before the column and button parts
        // are opened.
        TCfgHandle coll(base, base.OpenCollection(part.Get(), QStringLiteral("PROPERTY"), false), true);
        if (!coll.IsValid())
            return false;
        TCfgProps p(base, coll.Get());
        ReadProperties(base, part.Get(), p, options);
    }
    ReadItemParts(base, part.Get(), options);
    // Reached only after a full read; on the two early returns the mark keeps its former value.
    Modified = 0;
    return true;
}

void TTfInfoBase::ReadProperties(TCustomConfigBase& base, int part, TCfgProps& props, const TTfReadOptions&)
{
    ReadRecord(PropsBeforeTrees(), props, *this);
    ReadTrees(base, part, props);
    ReadRecord(PropsAfterTrees(), props, *this);
}

void TTfInfoBase::WriteProperties(TCustomConfigBase& base, int part, TCfgProps& props)
{
    // The three calls share one collection, and their order is the stored order. ReadProperties
    // goes through the same steps.
    WriteRecord(PropsBeforeTrees(), props, *this);
    WriteTrees(base, part, props);
    WriteRecord(PropsAfterTrees(), props, *this);
}

void TTfInfoBase::ReadItemParts(TCustomConfigBase& base, int part, const TTfReadOptions& options)
{
    ReadTfColumns(Columns, base, part, options.KeepRaw, QStringLiteral("COLUMNS"), TStoredImageKey::TLetters::FoldLatin);
    ReadTfToolBar(ToolBar, base, part, options.KeepRaw, QStringLiteral("TOOLBAR"));
}

void TTfInfoBase::WriteItemParts(TCustomConfigBase& base, int part)
{
    WriteTfColumns(Columns, base, part, QStringLiteral("COLUMNS"));
    WriteTfToolBar(ToolBar, base, part, QStringLiteral("TOOLBAR"));
}

void TTfInfoBase::WriteToBase(TCustomConfigBase& base, int parentPart)
{
    {
        // Done before the part is opened for writing, so a column with too many imports stops the
        // save while the stored description is still whole. The key tells which column it is.
        const QStringList keys = ColumnKeys();
        for (int i = 0; i < Columns.Count(); ++i)
            Columns.GetItem(i)->ImportedLookups.CheckStorable(keys[i]);
    }
    // Writes under the current alias. A part stored earlier under another alias is not removed
    // here.
    TCfgHandle part(base, base.OpenPart(parentPart, Alias, true), false);
    RequireHandle(part.Get(), QStringLiteral("оглавление"), Alias);
    {
        TCfgHandle coll(base, base.OpenCollection(part.Get(), QStringLiteral("PROPERTY"), true), true);
        RequireHandle(coll.Get(), QStringLiteral("коллекцию"), QStringLiteral("PROPERTY"));
        TCfgProps p(base, coll.Get());
        WriteProperties(base, part.Get(), p);
    }
    WriteItemParts(base, part.Get());
    // Cleared last, so a write broken off by an exception leaves the description marked as it was.
    Modified = 0;
}

// ---------------------------------------------------------------------------
// Table types

namespace {
// Texts 1 to 4, 9 and 10 and the properties that keep them.
constexpr std::pair<int, int> TypeTexts[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {103, 8}, {104, 9}};
} // namespace

// The pairs give the property number and the zero-based index in Texts: property 103 fills
// Texts[8], the ninth text. Texts[4] to Texts[7] are not touched, so they keep what they held.
void TTTypeInfoBase::Read(TCfgProps& p)
{
    for (const auto& [number, text] : TypeTexts)
        p.Str(number, Texts[static_cast<std::size_t>(text)]);
}

// Goes by the same pairs as Read, so a text added to the list is both stored and read back.
void TTTypeInfoBase::Write(TCfgProps& p) const
{
    for (const auto& [number, text] : TypeTexts)
        p.WStr(number, Texts[static_cast<std::size_t>(text)]);
}
