/*
 * Moves a query description between memory and the parts and collections of a configuration base,
 * and copies it between objects. Each record type has a static table that ties property numbers to
 * members, and the same table drives reading, writing and copying, so a member missing from it is
 * neither stored nor copied unless code does that by hand. The load and save methods find or
 * create the query's part, then hand its handle to ReadPart or WritePart, which treat "PROP" first
 * and the lists after it. Items marked Absent stay in memory but are passed over on writing. A
 * missing part is reported by a result or by an exception, depending on the entry method chosen.
 */
#include "queries/QueryInfo.h"

#include "configbase/GroupedParts.h"

const QString DefaultQueryGroup = QStringLiteral("Основная");
const QString DefaultDatabaseAlias = QStringLiteral("TALVEK");

namespace {

const QString kProp = QStringLiteral("PROP");
const QString kParams = QStringLiteral("PARAMS");
const QString kFields = QStringLiteral("FIELDS");
const QString kColumns = QStringLiteral("COLUMNS");
const QString kToolBar = QStringLiteral("TOOLBAR");
const QString kMacroParams = QStringLiteral("MACROPARAMS");

// Turns a failed opening for writing into an exception, since the store signals failure by a
// negative handle; zero counts as a valid one. Reading doesn't use it, because there a missing
// part or collection is a normal case.
void Require(int handle, const QString& what, const QString& name)
{
    if (handle < 0)
        throw EConfigBase(QStringLiteral("Не удалось создать ") + what + QStringLiteral(" '") + name +
                          QLatin1Char('\''));
}

// One collection per stored item under the part. Reading opens nothing
// that is not there: a reader never changes the file.
template <class T>
void ReadItems(TCfgItems<T>& items, TCustomConfigBase& base, int parent, const QString& partName, bool keepRaw)
{
    // The last argument tells the handle what it holds: false goes with OpenPart and true with
    // OpenCollection throughout, so the two have to be changed together.
    TCfgHandle part(base, base.OpenPart(parent, partName, false), false);
    if (!part.IsValid())
        return;
    for (const QString& name : ListChildren(base, part.Get(), true)) {
        TCfgHandle coll(base, base.OpenCollection(part.Get(), name, false), true);
        if (!coll.IsValid())
            continue;
        // The item is added only once its collection has opened, so a name that can't be opened
        // leaves no blank entry in the list.
        T* item = items.Add();
        if (keepRaw)
            item->RawData = ReadRawCollection(base, coll.Get());
        TCfgProps p(base, coll.Get());
        ReadRecord(T::Props(), p, *item);
    }
}

// Rewrites the part from the items not marked absent, each under the name
// the function gives it.
template <class T, class Name>
void WriteItems(const TCfgItems<T>& items, TCustomConfigBase& base, int parent, const QString& partName,
                Name nameOf)
{
    // The whole part goes first, so collections of items since renamed, removed or marked absent
    // don't stay behind and come back at the next reading.
    base.DeletePart(parent, partName);
    TCfgHandle part(base, base.OpenPart(parent, partName, true), false);
    Require(part.Get(), QStringLiteral("оглавление"), partName);
    int number = 0;
    for (const auto& item : items) {
        if (item->Absent)
            continue;
        // The number grows only for items that are written, so absent ones leave no gap: with
        // three macro parameters of which the second is absent, the first becomes "PARAM1" and the
        // third "PARAM2".
        const QString name = nameOf(*item, ++number);
        TCfgHandle coll(base, base.OpenCollection(part.Get(), name, true), true);
        Require(coll.Get(), QStringLiteral("коллекцию"), name);
        TCfgProps p(base, coll.Get());
        WriteRecord(T::Props(), p, *item);
    }
}

} // namespace

QString QueryValueTypeName(int code)
{
    switch (code) {
    case -1: return QStringLiteral("неизвестный");
    case 0: return QStringLiteral("числовой");
    case 1: return QStringLiteral("символьный");
    case 2: return QStringLiteral("дата");
    case 3: return QStringLiteral("логический");
    case 4: return QStringLiteral("целый");
    case 5: return QStringLiteral("денежная сумма");
    case 6: return QStringLiteral("изображение");
    // A code outside -1 to 6 gives a null string, unlike -1, which has a text of its own.
    default: return QString();
    }
}

// Several field types fall together, so the mapping can't be reversed: ftSmallint and ftInteger
// both give 4, ftDate and ftDateTime both give 2. A type not listed gives -1, the unknown code.
int8_t FieldTypeToQueryType(TFieldType type)
{
    switch (type) {
    case ftFloat: return 0;
    case ftString: return 1;
    case ftDate:
    case ftDateTime: return 2;
    case ftBoolean: return 3;
    case ftSmallint:
    case ftInteger: return 4;
    case ftCurrency: return 5;
    case ftBlob: return 6;
    default: return -1;
    }
}

QString QueryGroupOfFullName(const QString& fullName)
{
    return GroupOfFullName(fullName);
}

QString QueryAliasOfFullName(const QString& fullName)
{
    return AliasOfFullName(fullName);
}

// ---------------------------------------------------------------------------
// Parameters, fields, macro parameters

const TCfgRecordTable<TQueryParam>& TQueryParam::Props()
{
    using S = TCfgStore;
    using P = TQueryParam;
    // The leading number is the property's number in the store and ties existing data to the
    // member, so a number in use must keep its meaning and a new member needs a free one. The
    // order of the entries need not follow the numbers.
    static const TCfgRecordTable<P> table{
        {0, S::Str, &P::Name},       {1, S::Long, &P::Type},  {2, S::Long, &P::Length},
        {3, S::Long, &P::Direction}, {4, S::Str, &P::Value},  {5, S::Str, &P::Description},
    };
    return table;
}

void TQueryParam::Assign(const TQueryParam& other)
{
    if (&other == this)
        return;
    AssignRecord(Props(), *this, other);
    // Absent isn't in the table, as it is never stored, so it has to be copied separately. RawData
    // is left out of the copy.
    Absent = other.Absent;
}

const TCfgRecordTable<TFieldDesc>& TFieldDesc::Props()
{
    using S = TCfgStore;
    using F = TFieldDesc;
    static const TCfgRecordTable<F> table{
        {0, S::Str, &F::Name},          {4, S::Bool, &F::Totals},     {5, S::Bool, &F::Required},
        {8, S::Bool, &F::Unique},       {6, S::Str, &F::DefaultValue}, {7, S::Str, &F::Place},
        {2, S::Long, &F::Type},         {3, S::Long, &F::Precision},  {1, S::Str, &F::Description},
        {9, S::Bool, &F::Searchable},
    };
    return table;
}

void TFieldDesc::Assign(const TFieldDesc& other)
{
    if (&other == this)
        return;
    AssignRecord(Props(), *this, other);
    Absent = other.Absent;
}

const TCfgRecordTable<TMacroParam>& TMacroParam::Props()
{
    using S = TCfgStore;
    using M = TMacroParam;
    static const TCfgRecordTable<M> table{
        {0, S::Str, &M::Value},
        {1, S::Str, &M::Description},
    };
    return table;
}

void TMacroParam::Assign(const TMacroParam& other)
{
    if (&other == this)
        return;
    AssignRecord(Props(), *this, other);
    Absent = other.Absent;
}

TQueryParam* TQueryParams::FindParam(const QString& name) const
{
    // Absent items are searched too, so a caller that wants only parameters in use must check
    // Absent on the result.
    for (const auto& item : *this)
        if (item->Name.compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

int TQueryParams::FillList(std::vector<std::pair<QString, TQueryParam*>>& list) const
{
    list.clear();
    for (const auto& item : *this)
        if (!item->Absent)
            list.emplace_back(item->Name, item.get());
    // The result counts absent parameters as well and can exceed the list's size: with three
    // parameters, one of them absent, the list gets two entries and the answer is 3.
    return Count();
}

TFieldDesc* TQueryFields::FindField(const QString& name) const
{
    for (const auto& item : *this)
        if (item->Name.compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

// ---------------------------------------------------------------------------
// The description

const TCfgRecordTable<TQueryInfoBase>& TQueryInfoBase::Props()
{
    using S = TCfgStore;
    using Q = TQueryInfoBase;
    // Alias has a writer of its own that stores it in capitals; the object being written is const
    // and keeps its spelling, so the alias in memory can differ in case from the stored one until
    // it is read again. The lists aren't in this table and are copied, read and written by
    // separate calls.
    static const TCfgRecordTable<Q> table{
        {0, S::Str, &Q::Alias, nullptr, [](TCfgProps& p, const Q& q) { p.WStr(0, q.Alias.toUpper()); }},
        {1, S::Str, &Q::DbAlias},
        {7, S::Str, &Q::Group},
        {2, S::Long, &Q::Kind},
        {6, S::Bool, &Q::ReturnsDataSet},
        {8, S::Bool, &Q::Editable},
        {13, S::Bool, &Q::CachedUpdates},
        {14, S::Bool, &Q::ReferenceBook},
        {15, S::Bool, &Q::DrawTree},
        {25, S::Bool, &Q::LiveResult},
        {16, S::Long, &Q::KeyField},
        {17, S::Long, &Q::GroupField},
        {18, S::Long, &Q::DisplayField},
        {19, S::Str, &Q::Heading1},
        {20, S::Str, &Q::Heading2},
        {21, S::Str, &Q::TopGroupCode},
        {22, S::Str, &Q::DesignationSeparator},
        {23, S::Str, &Q::TreeQuery},
        {9, S::Long, &Q::FixedColumns},
        {3, S::Str, &Q::Caption},
        {4, S::Str, &Q::SQL},
        {10, S::Str, &Q::ModifySQL},
        {11, S::Str, &Q::InsertSQL},
        {12, S::Str, &Q::DeleteSQL},
        {5, S::Str, &Q::ProcName},
        {24, S::Str, &Q::EditForm},
        {100, S::Str, &Q::Text100},
        {101, S::Str, &Q::Text101},
        {102, S::Str, &Q::Text102},
        {103, S::Str, &Q::ChangedBy},
        {104, S::Str, &Q::ChangedAt},
        {137, S::Long, &Q::ExcelAccess},
        {138, S::Long, &Q::DbfAccess},
        {139, S::Str, &Q::ExcelAccessList},
        {140, S::Str, &Q::DbfAccessList},
        {105, S::Str, &Q::ReportTemplates},
    };
    return table;
}

void TQueryInfoBase::Assign(const TQueryInfoBase& other)
{
    if (&other == this)
        return;
    AssignRecord(Props(), *this, other);
    Params.Assign(other.Params);
    Fields.Assign(other.Fields);
    Columns.Assign(other.Columns);
    ToolBar.Assign(other.ToolBar);
    MacroParams.Assign(other.MacroParams);
}

TQueryInfo::TQueryInfo(const TQueryInfo& other) : TQueryInfoBase()
{
    // The base is built empty and filled here, because inside this constructor the call reaches
    // TQueryInfo::Assign; the base's copy constructor would run only the base version and miss the
    // members declared in this class.
    Assign(other);
    Item = other.Item;
}

void TQueryInfo::Assign(const TQueryInfoBase& other)
{
    if (&other == this)
        return;
    TQueryInfoBase::Assign(other);
    // A source that is only a TQueryInfoBase has none of these members, so the target keeps its
    // own Flag, WindowCaption and ResultWindow.
    if (const auto* info = dynamic_cast<const TQueryInfo*>(&other)) {
        Flag = info->Flag;
        WindowCaption = info->WindowCaption;
        ResultWindow = info->ResultWindow;
    }
}

QString TQueryInfo::GetFullName() const
{
    return Group + QLatin1Char('.') + Alias;
}

QString TQueryInfo::GetListText() const
{
    return Alias + QStringLiteral(" (") + Caption + QLatin1Char(')');
}

QString TQueryInfo::StoredGroup() const
{
    // A description without a group is kept at the root like one of the
    // default group: under a part without a name it could not be found.
    return Group.isEmpty() || Group.compare(DefaultQueryGroup, Qt::CaseInsensitive) == 0 ? QString() : Group;
}

void TQueryInfo::ReadPart(TCustomConfigBase& base, int part, bool keepRaw)
{
    {
        // The inner block ends the handle's life before the item parts are opened. Without "PROP"
        // the method returns from here, before the lists are cleared, so the description keeps
        // what it held.
        TCfgHandle coll(base, base.OpenCollection(part, kProp, false), true);
        if (!coll.IsValid())
            return;
        if (keepRaw)
            RawData = ReadRawCollection(base, coll.Get());
        TCfgProps p(base, coll.Get());
        ReadRecord<TQueryInfoBase>(Props(), p, *this);
    }
    // ReadItems only appends, and does nothing when its part is missing, so without clearing first
    // a second reading would double the items or keep old ones.
    Params.Clear();
    Fields.Clear();
    Columns.Clear();
    ToolBar.Clear();
    MacroParams.Clear();
    ReadItems(Params, base, part, kParams, keepRaw);
    ReadItems(Fields, base, part, kFields, keepRaw);
    ReadTfColumns(Columns, base, part, keepRaw, kColumns, TStoredImageKey::TLetters::Exact);
    ReadTfToolBar(ToolBar, base, part, keepRaw, kToolBar);
    ReadItems(MacroParams, base, part, kMacroParams, keepRaw);
}

void TQueryInfo::WritePart(TCustomConfigBase& base, int part) const
{
    {
        TCfgHandle coll(base, base.OpenCollection(part, kProp, true), true);
        Require(coll.Get(), QStringLiteral("коллекцию"), kProp);
        TCfgProps p(base, coll.Get());
        WriteRecord<TQueryInfoBase>(Props(), p, *this);
    }
    WriteItems(Params, base, part, kParams, [](const TQueryParam& item, int) { return item.Name; });
    // Only the collection's name is put in capitals. The field's own spelling is stored as
    // property 0 and comes back from there, since reading doesn't take names from the collections.
    WriteItems(Fields, base, part, kFields, [](const TFieldDesc& item, int) { return item.Name.toUpper(); });
    WriteTfColumns(Columns, base, part, kColumns);
    WriteTfToolBar(ToolBar, base, part, kToolBar);
    WriteItems(MacroParams, base, part, kMacroParams,
               [](const TMacroParam&, int number) { return QStringLiteral("PARAM") + QString::number(number); });
}

bool TQueryInfo::ReadFromBase(TCustomConfigBase& base, const QString& fullName, QString& missing, bool keepRaw)
{
    TGroupedPart part(base);
    // On failure nothing has been read yet, so the description is unchanged and missing is for the
    // caller to report.
    if (!part.Open(QueryGroupOfFullName(fullName), QueryAliasOfFullName(fullName), missing))
        return false;
    ReadPart(base, part.Handle(), keepRaw);
    return true;
}

void TQueryInfo::LoadFromBase(TCustomConfigBase& base, const QString& fullName, bool keepRaw)
{
    LoadFromParts(base, QueryGroupOfFullName(fullName), QueryAliasOfFullName(fullName), keepRaw);
}

void TQueryInfo::LoadFromParts(TCustomConfigBase& base, const QString& group, const QString& alias, bool keepRaw)
{
    TGroupedPart part(base);
    QString missing;
    if (!part.Open(group, alias, missing))
        throw ECfgBase_NoPart(missing);
    ReadPart(base, part.Handle(), keepRaw);
}

int TQueryInfo::SaveToBase(TCustomConfigBase& base) const
{
    TGroupedPart part(base);
    // Failure shows in two ways: -1 when the part can't be created, and an EConfigBase exception
    // from WritePart when a collection or list part can't be, by which time some of the
    // description may already be written.
    if (!part.Create(StoredGroup(), Alias))
        return -1;
    WritePart(base, part.Handle());
    return 0;
}

void TQueryInfo::DeleteFromBase(TCustomConfigBase& base) const
{
    // The place comes from the present Group and Alias, as in SaveToBase, so to remove a renamed
    // query's old part this must run before those members change.
    DeleteGroupedPart(base, StoredGroup(), Alias);
}

// Clears the copies that a reading with keepRaw set left in the description and in its five lists;
// the decoded members stay usable.
void TQueryInfo::FreeRawData()
{
    RawData.clear();
    for (const auto& item : Params)
        item->RawData.clear();
    for (const auto& item : Fields)
        item->RawData.clear();
    for (const auto& item : MacroParams)
        item->RawData.clear();
    for (const auto& item : Columns)
        item->RawData.clear();
    for (const auto& item : ToolBar)
        item->RawData.clear();
}
