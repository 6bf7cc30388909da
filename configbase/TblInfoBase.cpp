/*
 * Loads, saves, copies and checks the description of a table: its own properties, its fields with
 * their value imports, its indexes and its triggers. The Props functions return tables that tie a
 * property number to a member, and the same table serves reading, writing and copying, so these
 * cannot drift apart. ReadFromBase opens the description's part, reads the "PROPERTY" collection
 * and then fills the three item lists; WriteToBase goes the same way back and replaces those lists
 * whole. Indexes get their links to fields in a separate step, ResolveFields, once the fields are
 * loaded. A completed load or save sets Modified to zero.
 */
#include "configbase/TblInfoBase.h"

#include "common/SysUtils.h"
#include "configbase/CfgRecord.h"
#include "platform/db/DataSet.h"
#include "platform/CodePage.h"

#include <QDate>
#include <QDateTime>

#include <cstring>

namespace {

// Property numbers of a value import: base + entry.
constexpr int kImpGroup = 400;
// An entry's number is added to the base of its family: entry 3 keeps its source in property 413
// and its form in 423.
constexpr int kImpSource = 410;
constexpr int kImpForm = 420;
constexpr int kImpField = 430;
constexpr int kImpOwnLink = 440;
constexpr int kImpOnAbsent = 450;
// The bases lie ten apart, so this count must not pass ten: an entry 10 would put its group into
// 410, the source of entry 0.
constexpr int kImpSlots = TImportedLookups::MaxStored;

// Orders texts by their code page 1251 bytes, so case counts and "Z" (90) comes before "a" (97).
// When one text begins with the other, the shorter comes first. Callers may rely on the sign
// alone, not on the size of the result.
int CompareBytes(const QString& a, const QString& b)
{
    const QByteArray x = ToCp1251(a);
    const QByteArray y = ToCp1251(b);
    const int n = std::memcmp(x.constData(), y.constData(), static_cast<size_t>(std::min(x.size(), y.size())));
    if (n != 0)
        return n;
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

double ValueAsDateTime(const QVariant& value)
{
    // canConvert alone would also accept other types that can be turned into a TDateTime; the type
    // comparison leaves those to the branches below.
    if (value.canConvert<TDateTime>() && value.metaType() == QMetaType::fromType<TDateTime>())
        return value.value<TDateTime>().Val;
    if (value.metaType().id() == QMetaType::QDate)
        return DateTimeFromQDate(value.toDate()).Val;
    if (value.metaType().id() == QMetaType::QDateTime)
        return DateTimeFromQDateTime(value.toDateTime()).Val;
    // Other types are taken as a number already in date form; what cannot be converted gives 0.
    return value.toDouble();
}

QString Trimmed(const QString& s)
{
    return s.trimmed();
}

} // namespace

// ---------------------------------------------------------------------------
// Value imports

TImportedLookup* TImportedLookups::FindEqual(const TImportedLookup& entry) const
{
    // Two entries are equal when form, group and field agree, spaces around the names aside.
    // Source, UseOwnLink and OnAbsent play no part, so the entry found may differ in them. It
    // still belongs to this collection.
    for (const auto& item : m_items)
        if (Trimmed(item->Form) == Trimmed(entry.Form) && item->GroupNo == entry.GroupNo
            && Trimmed(item->Field) == Trimmed(entry.Field))
            return item.get();
    return nullptr;
}

void TImportedLookups::Read(TCfgProps& props)
{
    // Another writer keeps each entry at its own position, so a gap does not
    // end the list; past the tenth, the numbers are the next family's.
    Clear();
    // One test over the whole range, 400 to 459, ends the reading early for a field without
    // imports, instead of asking for six properties in every slot.
    if (!props.MayHaveAny(kImpGroup, kImpOnAbsent + kImpSlots - 1))
        return;
    for (int i = 0; i < kImpSlots; ++i) {
        bool stored = false;
        // One of the six properties is enough for an entry to count as stored. Entries are added
        // in slot order without the gaps: slots 0 and 4 become items 0 and 1, and Write then
        // numbers them 0 and 1.
        for (int base : {kImpGroup, kImpSource, kImpForm, kImpField, kImpOwnLink, kImpOnAbsent})
            stored = stored || props.Has(base + i);
        if (!stored)
            continue;
        TImportedLookup* entry = Add();
        // The property is read as a 32-bit number but the member has 16 bits, hence the local
        // variable in between.
        int32_t group = 0;
        props.Long(kImpGroup + i, group);
        entry->GroupNo = static_cast<uint16_t>(group);
        props.ShortByte(kImpSource + i, entry->Source);
        props.Str(kImpForm + i, entry->Form);
        props.Str(kImpField + i, entry->Field);
        props.Bool(kImpOwnLink + i, entry->UseOwnLink);
        props.ShortByte(kImpOnAbsent + i, entry->OnAbsent);
    }
}

// Counts what Write would store: a list of 12 entries with 3 empty ones gives 9 and passes
// CheckStorable.
int TImportedLookups::StoredCount() const
{
    int n = 0;
    for (const auto& entry : m_items)
        if (!entry->IsEmpty())
            ++n;
    return n;
}

void TImportedLookups::CheckStorable(const QString& owner) const
{
    // Past the tenth, the numbers would fall on the next family's.
    if (StoredCount() > MaxStored)
        throw EConfigBase(QStringLiteral("Слишком много значений забора у '") + owner
                          + QStringLiteral("': сохранить можно не более ") + QString::number(MaxStored) + '.');
}

void TImportedLookups::Write(TCfgProps& props) const
{
    // Empty entries are not stored; the rest are numbered from 0.
    int i = 0;
    for (const auto& entry : m_items) {
        if (entry->IsEmpty())
            continue;
        // WriteToBase has already refused longer lists through CheckStorable. This stop keeps a
        // field written on its own from running into the next family; entries beyond the limit are
        // left out.
        if (i >= kImpSlots)
            break;
        props.WLong(kImpGroup + i, entry->GroupNo);
        props.WShort(kImpSource + i, entry->Source);
        props.WStr(kImpForm + i, entry->Form);
        props.WStr(kImpField + i, entry->Field);
        props.WBool(kImpOwnLink + i, entry->UseOwnLink);
        props.WShort(kImpOnAbsent + i, entry->OnAbsent);
        ++i;
    }
}

// ---------------------------------------------------------------------------
// Fields


void TTblField::Assign(const TTblField& other)
{
    // Copying a field onto itself ends here, before the import list is assigned from itself.
    if (&other == this)
        return;
    Alias = other.Alias; // the name of its collection
    // Copies the members listed in Props. The value imports have no member in that table and the
    // ones below are not stored at all, so they are copied by hand; a new member outside the table
    // needs its own line here.
    AssignRecord(Props(), *this, other);
    ImportedLookups.Assign(other.ImportedLookups);
    Show = other.Show;
    ColumnKind = other.ColumnKind;
    Described = other.Described;
    FormColumn = other.FormColumn;
    CalcExpression = other.CalcExpression;
    CalcByHandler = other.CalcByHandler;
    LookupTable = other.LookupTable;
    LookupOwnKeys = other.LookupOwnKeys;
    LookupKeys = other.LookupKeys;
    LookupResult = other.LookupResult;
    DecodedField = other.DecodedField;
    ReadOnlyReason = other.ReadOnlyReason;
    InputFormat = other.InputFormat;
    InputFormatFlag = other.InputFormatFlag;
    RefSuspended = other.RefSuspended;
}

// A field is a memo by its flag or by its type alone: type 4 with subtype 133 or 135 counts even
// while the flag is off.
bool TTblField::IsMemo() const
{
    return MemoFlag || (FieldType == 4 && (SubType == 133 || SubType == 135));
}

void TTblField::SetMemo(bool value)
{
    if (value == MemoFlag)
        return;
    MemoFlag = value;
    // The type has the last word. Clearing the flag on a field of type 4 and subtype 133 sets it
    // to false, IsMemo still answers true, and the flag ends up true again.
    MemoFlag = IsMemo();
}

// Checks the current value of the bound data field; a description with no data field bound to it
// passes.
bool TTblField::CheckRange() const
{
    if (!DataField)
        return true;
    return CheckRange(DataField->Value());
}

bool TTblField::CheckRange(const QVariant& value) const
{
    // A missing or null value is in range. For the others both bounds are inclusive, and an empty
    // bound leaves its side open. RangeCheck is not consulted here, so calling this on a field
    // with that flag off still compares.
    if (!value.isValid() || value.isNull())
        return true;
    switch (FieldType) {
    case 1: {
        // Texts are compared byte by byte, not by numeric value: "10" lies below "9" because its
        // first byte is smaller.
        const QString text = value.toString();
        if (!RangeFrom.isEmpty() && CompareBytes(text, RangeFrom) < 0)
            return false;
        if (!RangeTo.isEmpty() && CompareBytes(text, RangeTo) > 0)
            return false;
        return true;
    }
    case 0: {
        // The bounds are kept as text and converted at every check, so here 10 lies above 9,
        // unlike in the text case.
        const double v = value.toDouble();
        if (!RangeFrom.isEmpty() && v < StrToFloat(RangeFrom))
            return false;
        if (!RangeTo.isEmpty() && v > StrToFloat(RangeTo))
            return false;
        return true;
    }
    case 2: {
        // Value and bounds are all brought to the number inside TDateTime before they are
        // compared.
        const double v = ValueAsDateTime(value);
        if (!RangeFrom.isEmpty() && v < StrToDateTime(RangeFrom).Val)
            return false;
        if (!RangeTo.isEmpty() && v > StrToDateTime(RangeTo).Val)
            return false;
        return true;
    }
    // The remaining field types have no range, so bounds stored for them have no effect.
    default:
        return true;
    }
}

// The stored field in the order it is written.
const TCfgRecordTable<TTblField>& TTblField::Props()
{
    using S = TCfgStore;
    using F = TTblField;
    // Built once, at the first call, and shared by all fields. A row gives the property number,
    // how it is stored and the member, with a reader and a writer of its own where the plain way
    // does not do. The row numbered 0 stands for no single property: its two functions handle the
    // whole family of value imports.
    static const TCfgRecordTable<F> table{
        {16, S::Bool, &F::MemoFlag},
        {1, S::Str, &F::Caption},
        // A field without its own physical name is named by its alias.
        {9, S::Str, &F::FieldName, [](TCfgProps& p, F& f) {
             // Alias has to be set before the field is read, as ReadFromBase does; otherwise a
             // field without a stored name would end up with an empty one.
             if (!p.Str(9, f.FieldName) || f.FieldName.isEmpty())
                 f.FieldName = f.Alias;
         }},
        {7, S::Str, &F::AccountGroup},
        {8, S::Str, &F::Place},
        {2, S::Short, &F::FieldType},
        {15, S::Short, &F::SubType},
        {3, S::Long, &F::Length},
        {4, S::Long, &F::Decimals},
        {10, S::Bool, &F::NotNull},
        {11, S::Bool, &F::HasValueList},
        {12, S::Str, &F::ValueList},
        {13, S::Bool, &F::HasDefault},
        {17, S::Bool, &F::DefaultOnChange},
        {14, S::Str, &F::DefaultValue},
        {20, S::Short, &F::UniqueCheck},
        {28, S::Str, &F::UniqueMessage},
        {29, S::Bool, &F::UniqueTrim},
        {21, S::Bool, &F::RangeCheck},
        {22, S::Str, &F::RangeFrom},
        {23, S::Str, &F::RangeTo},
        {27, S::Str, &F::RangeMessage},
        {24, S::Bool, &F::VerifyCheck},
        {25, S::Str, &F::VerifyExpr},
        {26, S::Str, &F::VerifyMessage},
        {38, S::Short, &F::LookupSource},
        {30, S::Short, &F::LookupLink},
        {31, S::Str, &F::LookupForm},
        {32, S::Str, &F::LookupField},
        {33, S::Long, &F::LookupGroup},
        {34, S::Bool, &F::LookupAutoFill},
        {35, S::Str, &F::LookupRestrict},
        {36, S::Bool, &F::LookupPrefix},
        {37, S::Str, &F::LookupFilter},
        {42, S::Str, &F::LookupMessage},
        {39, S::Str, &F::LookupCaption},
        {40, S::Bool, &F::LookupRestrictCheck},
        {41, S::Bool, &F::LookupFilterCheck},
        {43, S::Str, &F::LookupServerFilter},
        {44, S::Bool, &F::LookupServerFilterCheck},
        {45, S::Bool, &F::LookupHideEdit},
        // The value imports, properties 400 to 459.
        {0, S::Str, {}, [](TCfgProps& p, F& f) { f.ImportedLookups.Read(p); },
         [](TCfgProps& p, const F& f) { f.ImportedLookups.Write(p); }},
        {50, S::Bool, &F::NoRename},
        {51, S::Bool, &F::NoRetype},
        {52, S::Bool, &F::NoResize},
        {53, S::Bool, &F::MayBeAbsent},
        {60, S::Bool, &F::NoHistory},
    };
    return table;
}

void TTblField::Read(TCfgProps& p)
{
    ReadRecord(Props(), p, *this);
}

void TTblField::Write(TCfgProps& p) const
{
    WriteRecord(Props(), p, *this);
}

TTblField* TTblFields::FindByName(const QString& name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? nullptr : GetItem(i);
}

// Searches by FieldName, not by Alias, and case counts. The first match wins, and -1 means there
// is none.
int TTblFields::IndexOfName(const QString& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->FieldName == name)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
// Indexes and triggers

void TTblIndex::Assign(const TTblIndex& other)
{
    if (&other == this)
        return;
    // The name is the key of the index's collection and not a row in Props, so AssignRecord does
    // not bring it along.
    IndexName = other.IndexName;
    AssignRecord(Props(), *this, other);
    // The list points to fields of the description it was resolved against, which need not be this
    // index's own. It stays empty until ResolveFields is called again.
    KeyFieldList.clear();
}

// Links the index to the fields of the given description, which keeps ownership. Call it again
// after that description's fields are cleared or reloaded, since the pointers then lead nowhere.
void TTblIndex::ResolveFields(const TTblInfoBase& info)
{
    KeyFieldList.clear();
    // KeyFields then holds an expression rather than a list of names, so splitting it would make
    // no sense and the list stays empty.
    if (KeyIsExpression)
        return;
    const QStringList names = KeyFields.split(QLatin1Char(';'));
    // "A;;B" gives two entries, as empty parts are skipped. A name the description does not have
    // is still entered, with a null pointer, so users of the list must test for it.
    for (const QString& name : names)
        if (!name.isEmpty())
            KeyFieldList.emplace_back(name, info.FindField(name));
}

QString TTblIndex::GetIndexFileName(const QString& defaultName, int serverType) const
{
    // With no file of its own the index takes the default name. "CUST" becomes "CUST.MDX" for
    // server type 1 and "CUST.CDX" for others, while "CUST.NDX" stays as it is.
    QString name = IndexFile.isEmpty() ? defaultName : IndexFile;
    if (!name.contains(QLatin1Char('.')))
        name += serverType == 1 ? QStringLiteral(".MDX") : QStringLiteral(".CDX");
    return name;
}

const TCfgRecordTable<TTblIndex>& TTblIndex::Props()
{
    using S = TCfgStore;
    using I = TTblIndex;
    static const TCfgRecordTable<I> table{
        {1, S::Str, &I::Caption},         {2, S::Str, &I::KeyFields},      {3, S::Str, &I::IndexFile},
        {4, S::Bool, &I::Primary},        {5, S::Bool, &I::Unique},        {9, S::Bool, &I::NoOpenWithout},
        {7, S::Str, &I::UniqueMessage},   {6, S::Bool, &I::KeyIsExpression}, {8, S::Bool, &I::CaseInsensitive},
    };
    return table;
}

void TTblIndex::Read(TCfgProps& p)
{
    ReadRecord(Props(), p, *this);
}

void TTblIndex::Write(TCfgProps& p) const
{
    WriteRecord(Props(), p, *this);
}

// Compares the full name with case. After a load with an owner given, names carry that owner, so
// "dbo.IX1" is found where "IX1" is not.
TTblIndex* TTblIndexes::FindByName(const QString& name) const
{
    for (const auto& item : m_items)
        if (item->IndexName == name)
            return item.get();
    return nullptr;
}

// Returns the first index marked primary, or null when none is.
TTblIndex* TTblIndexes::FindPrimary() const
{
    for (const auto& item : m_items)
        if (item->Primary)
            return item.get();
    return nullptr;
}

const TCfgRecordTable<TTblTrigger>& TTblTrigger::Props()
{
    using S = TCfgStore;
    using T = TTblTrigger;
    // The name is property 1 here as well as the key of the collection. ReadFromBase sets it from
    // the key first, and a stored property may then replace it.
    static const TCfgRecordTable<T> table{
        {1, S::Str, &T::TriggerName},
        {2, S::Bool, &T::Flag2},
        {3, S::Bool, &T::Flag3},
    };
    return table;
}

void TTblTrigger::Assign(const TTblTrigger& other)
{
    AssignRecord(Props(), *this, other);
}

TTblTrigger* TTblTriggers::FindByName(const QString& name) const
{
    for (const auto& item : m_items)
        if (item->TriggerName == name)
            return item.get();
    return nullptr;
}

// ---------------------------------------------------------------------------
// The description

// The "PROPERTY" collection in the order it is written.
const TCfgRecordTable<TTblInfoBase>& TTblInfoBase::Props()
{
    using S = TCfgStore;
    using T = TTblInfoBase;
    static const TCfgRecordTable<T> table{
        {1, S::Str, &T::Caption},
        {2, S::Str, &T::DbAlias},
        {3, S::Str, &T::TableName},
        {5, S::Str, &T::TableType},
        {4, S::ShortLong, &T::ServerType},
        {8, S::Long, &T::IndexCreation},
        {9, S::Bool, &T::AutoCreate},
        {110, S::Long, &T::RefreshAfterSave},
        {111, S::Bool, &T::RefreshBeforeEdit,
         // A register table ("REE") is never refreshed before an edit.
         [](TCfgProps& p, T& t) {
             // Depends on TableType, which stands higher in this table, so the order of the two
             // rows matters. The writer below stores false for such a table whatever the member
             // holds.
             if (t.TableType == QLatin1String("REE"))
                 t.RefreshBeforeEdit = false;
             else
                 p.Bool(111, t.RefreshBeforeEdit);
         },
         [](TCfgProps& p, const T& t) { p.WBool(111, t.TableType == QLatin1String("REE") ? false : t.RefreshBeforeEdit); }},
        {103, S::Str, &T::ChangedBy},
        {104, S::Str, &T::ChangedAt},
        {106, S::Str, &T::HistoryAlias},
        {107, S::Long, &T::HistoryMode},
        {108, S::Str, &T::HistoryKeyFields},
        {109, S::Str, &T::HistoryDateField},
    };
    return table;
}

TTblField* TTblInfoBase::FindField(const QString& name) const
{
    // A blank name ends the search at once, so a field whose own name is blank cannot be found
    // this way. Other names are compared exactly, with any spaces around them.
    if (name.trimmed().isEmpty())
        return nullptr;
    return Fields.FindByName(name);
}

bool TTblInfoBase::ReadFromBase(TCustomConfigBase& base, int parentPart, const QString& alias,
                                const TTblReadOptions& options)
{
    // Set before anything is opened, so a load that returns false has already changed the alias,
    // while the fields, indexes and triggers are still the former ones.
    Alias = alias;
    TCfgHandle part(base, base.OpenPart(parentPart, alias, false), false);
    if (!part.IsValid())
        return false;
    {
        // Without this collection the load fails. The block around it limits the handle to the
        // time the properties are read, before the item lists are opened.
        TCfgHandle coll(base, base.OpenCollection(part.Get(), QStringLiteral("PROPERTY"), false), true);
        if (!coll.IsValid())
            return false;
        TCfgProps p(base, coll.Get());
        ReadRecord(Props(), p, *this);
    }
    if (!options.PropertiesOnly) {
        // Pointers taken earlier from these lists end here. The new indexes start with an empty
        // KeyFieldList, so ResolveFields has to follow the load before it is used.
        Fields.Clear();
        Indexes.Clear();
        Triggers.Clear();
        const QString owner = options.Owner.trimmed();
        // Shared walk over the three lists: open the part, list its collections, and give each one
        // that opens to readOne, which adds and fills the item. A missing part leaves its list
        // empty and does not fail the load.
        auto readItems = [&](const QString& partName, auto& items, auto&& readOne) {
            TCfgHandle sub(base, base.OpenPart(part.Get(), partName, false), false);
            if (!sub.IsValid())
                return;
            const std::vector<QString> names = ListChildren(base, sub.Get(), true);
            items.Reserve(static_cast<int>(names.size()));
            for (const QString& name : names) {
                TCfgHandle coll(base, base.OpenCollection(sub.Get(), name, false), true);
                // A listed name whose collection does not open is passed over, so a list may end
                // up shorter than the room reserved for it.
                if (!coll.IsValid())
                    continue;
                TCfgProps p(base, coll.Get());
                readOne(name, p);
            }
        };
        readItems(QStringLiteral("FIELDS"), Fields, [&](const QString& name, TCfgProps& p) {
            TTblField* field = Fields.Add();
            // Comes before Read, which falls back on the alias when no field name is stored.
            field->Alias = name;
            field->Read(p);
            // Most fields are stored under their own name: one text for both.
            if (field->FieldName == field->Alias)
                field->FieldName = field->Alias;
            // The raw bytes are kept beside the decoded members and come from the same collection,
            // which is still open.
            if (options.KeepRaw)
                field->RawData = ReadRawCollection(base, p.Handle());
        });
        readItems(QStringLiteral("INDEXES"), Indexes, [&](const QString& name, TCfgProps& p) {
            TTblIndex* index = Indexes.Add();
            index->IndexName = name;
            // With owner "dbo" the stored name "IX1" becomes "dbo.IX1"; a name that has a dot is
            // left alone. WriteToBase takes the prefix off again.
            if (!owner.isEmpty() && !name.contains(QLatin1Char('.')))
                index->IndexName = owner + QLatin1Char('.') + name.trimmed();
            index->Read(p);
            if (options.KeepRaw)
                index->RawData = ReadRawCollection(base, p.Handle());
        });
        readItems(QStringLiteral("TRIGGERS"), Triggers, [&](const QString& name, TCfgProps& p) {
            TTblTrigger* trigger = Triggers.Add();
            trigger->TriggerName = name;
            ReadRecord(TTblTrigger::Props(), p, *trigger);
            if (options.KeepRaw)
                trigger->RawData = ReadRawCollection(base, p.Handle());
        });
    }
    Modified = 0;
    return true;
}

void TTblInfoBase::WriteToBase(TCustomConfigBase& base, int parentPart, const QString& owner)
{
    // All fields are checked before the first write, so one with too many imports raises while the
    // stored description is still untouched.
    for (const auto& field : Fields)
        field->ImportedLookups.CheckStorable(field->Alias);
    TCfgHandle part(base, base.OpenPart(parentPart, Alias, true), false);
    if (!part.IsValid())
        throw EConfigBase(QStringLiteral("Не удалось создать оглавление '") + Alias + QLatin1Char('\''));
    {
        TCfgHandle coll(base, base.OpenCollection(part.Get(), QStringLiteral("PROPERTY"), true), true);
        if (!coll.IsValid())
            throw EConfigBase(QStringLiteral("Не удалось создать коллекцию 'PROPERTY'"));
        TCfgProps p(base, coll.Get());
        WriteRecord(Props(), p, *this);
    }
    auto writeItems = [&](const QString& partName, int count, auto&& keyOf, auto&& writeOne) {
        // The old part is deleted first, so that items removed from the description, or renamed,
        // do not stay behind in the base. The part is then created even for a count of 0.
        base.DeletePart(part.Get(), partName);
        TCfgHandle sub(base, base.OpenPart(part.Get(), partName, true), false);
        if (!sub.IsValid())
            throw EConfigBase(QStringLiteral("Не удалось создать оглавление '") + partName + QLatin1Char('\''));
        for (int i = 0; i < count; ++i) {
            const QString key = keyOf(i);
            TCfgHandle coll(base, base.OpenCollection(sub.Get(), key, true), true);
            if (!coll.IsValid())
                throw EConfigBase(QStringLiteral("Не удалось создать коллекцию '") + key + QLatin1Char('\''));
            TCfgProps p(base, coll.Get());
            writeOne(i, p);
        }
    };
    // A field is stored under its alias, while its physical name goes in as property 9, so the two
    // may differ.
    writeItems(
        QStringLiteral("FIELDS"), Fields.Count(), [&](int i) { return Fields.GetItem(i)->Alias; },
        [&](int i, TCfgProps& p) { Fields.GetItem(i)->Write(p); });
    // The owner's text serves only as a switch; it is not compared with the prefix.
    const bool dropOwner = !owner.trimmed().isEmpty();
    writeItems(
        QStringLiteral("INDEXES"), Indexes.Count(),
        [&](int i) {
            QString name = Indexes.GetItem(i)->IndexName;
            if (dropOwner) {
                // Cuts at the first dot: "dbo.IX1" is stored as "IX1", and "a.b.c" would become
                // "b.c".
                const qsizetype dot = name.indexOf(QLatin1Char('.'));
                if (dot >= 0)
                    name = name.mid(dot + 1);
            }
            return name;
        },
        [&](int i, TCfgProps& p) { Indexes.GetItem(i)->Write(p); });
    writeItems(
        QStringLiteral("TRIGGERS"), Triggers.Count(), [&](int i) { return Triggers.GetItem(i)->TriggerName; },
        [&](int i, TCfgProps& p) { WriteRecord(TTblTrigger::Props(), p, *Triggers.GetItem(i)); });
    // Reached only when everything has been written; after an exception Modified keeps its former
    // value.
    Modified = 0;
}

// Types 0 to 3 keep their number and unknown ones give 7. The subtype counts for type 4 alone: 133
// gives 1, the same as type 1, while 135, which IsMemo treats like 133, gives 9.
int TblFieldTypeToEvType(int fieldType, int subType)
{
    switch (fieldType) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return subType == 133 ? 1 : 9;
    default: return 7;
    }
}
