#include "configbase/TblInfoBase.h"

#include "common/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/CodePage.h"

#include <QDate>
#include <QDateTime>

#include <cstring>

namespace {

// Property numbers of a value import: base + entry.
constexpr int kImpGroup = 400;
constexpr int kImpSource = 410;
constexpr int kImpForm = 420;
constexpr int kImpField = 430;
constexpr int kImpOwnLink = 440;
constexpr int kImpOnAbsent = 450;
constexpr int kImpSlots = TImportedLookups::MaxStored;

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
    if (value.canConvert<TDateTime>() && value.metaType() == QMetaType::fromType<TDateTime>())
        return value.value<TDateTime>().Val;
    if (value.metaType().id() == QMetaType::QDate)
        return DateTimeFromQDate(value.toDate()).Val;
    if (value.metaType().id() == QMetaType::QDateTime)
        return DateTimeFromQDateTime(value.toDateTime()).Val;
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
    for (const auto& item : m_items)
        if (Trimmed(item->Form) == Trimmed(entry.Form) && item->GroupNo == entry.GroupNo
            && Trimmed(item->Field) == Trimmed(entry.Field))
            return item.get();
    return nullptr;
}

void TImportedLookups::Read(TCfgProps& props)
{
    Clear();
    for (int i = 0; i < kImpSlots; ++i) {
        int32_t group = 0;
        if (!props.Long(kImpGroup + i, group))
            break;
        TImportedLookup* entry = Add();
        entry->GroupNo = static_cast<uint16_t>(group);
        props.ShortByte(kImpSource + i, entry->Source);
        props.Str(kImpForm + i, entry->Form);
        props.Str(kImpField + i, entry->Field);
        props.Bool(kImpOwnLink + i, entry->UseOwnLink);
        props.ShortByte(kImpOnAbsent + i, entry->OnAbsent);
    }
}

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
    if (&other == this)
        return;
    MemoFlag = other.MemoFlag;
    Caption = other.Caption;
    Alias = other.Alias;
    FieldName = other.FieldName;
    AccountGroup = other.AccountGroup;
    Place = other.Place;
    FieldType = other.FieldType;
    SubType = other.SubType;
    Length = other.Length;
    Decimals = other.Decimals;
    NotNull = other.NotNull;
    HasValueList = other.HasValueList;
    ValueList = other.ValueList;
    HasDefault = other.HasDefault;
    DefaultOnChange = other.DefaultOnChange;
    DefaultValue = other.DefaultValue;
    UniqueCheck = other.UniqueCheck;
    UniqueMessage = other.UniqueMessage;
    UniqueTrim = other.UniqueTrim;
    RangeCheck = other.RangeCheck;
    RangeFrom = other.RangeFrom;
    RangeTo = other.RangeTo;
    RangeMessage = other.RangeMessage;
    VerifyCheck = other.VerifyCheck;
    VerifyExpr = other.VerifyExpr;
    VerifyMessage = other.VerifyMessage;
    LookupSource = other.LookupSource;
    LookupLink = other.LookupLink;
    LookupForm = other.LookupForm;
    LookupField = other.LookupField;
    LookupGroup = other.LookupGroup;
    LookupAutoFill = other.LookupAutoFill;
    LookupRestrict = other.LookupRestrict;
    LookupPrefix = other.LookupPrefix;
    LookupFilter = other.LookupFilter;
    LookupMessage = other.LookupMessage;
    LookupCaption = other.LookupCaption;
    LookupRestrictCheck = other.LookupRestrictCheck;
    LookupFilterCheck = other.LookupFilterCheck;
    LookupServerFilter = other.LookupServerFilter;
    LookupServerFilterCheck = other.LookupServerFilterCheck;
    LookupHideEdit = other.LookupHideEdit;
    ImportedLookups.Assign(other.ImportedLookups);
    NoRename = other.NoRename;
    NoRetype = other.NoRetype;
    NoResize = other.NoResize;
    MayBeAbsent = other.MayBeAbsent;
    NoHistory = other.NoHistory;
    Show = other.Show;
}

bool TTblField::IsMemo() const
{
    return MemoFlag || (FieldType == 4 && (SubType == 133 || SubType == 135));
}

void TTblField::SetMemo(bool value)
{
    if (value == MemoFlag)
        return;
    MemoFlag = value;
    MemoFlag = IsMemo();
}

bool TTblField::CheckRange() const
{
    if (!DataField)
        return true;
    return CheckRange(DataField->Value());
}

bool TTblField::CheckRange(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return true;
    switch (FieldType) {
    case 1: {
        const QString text = value.toString();
        if (!RangeFrom.isEmpty() && CompareBytes(text, RangeFrom) < 0)
            return false;
        if (!RangeTo.isEmpty() && CompareBytes(text, RangeTo) > 0)
            return false;
        return true;
    }
    case 0: {
        const double v = value.toDouble();
        if (!RangeFrom.isEmpty() && v < StrToFloat(RangeFrom))
            return false;
        if (!RangeTo.isEmpty() && v > StrToFloat(RangeTo))
            return false;
        return true;
    }
    case 2: {
        const double v = ValueAsDateTime(value);
        if (!RangeFrom.isEmpty() && v < StrToDateTime(RangeFrom).Val)
            return false;
        if (!RangeTo.isEmpty() && v > StrToDateTime(RangeTo).Val)
            return false;
        return true;
    }
    default:
        return true;
    }
}

void TTblField::Read(TCfgProps& p)
{
    p.Bool(16, MemoFlag);
    p.Str(1, Caption);
    if (!p.Str(9, FieldName) || FieldName.isEmpty())
        FieldName = Alias;
    p.Str(7, AccountGroup);
    p.Str(8, Place);
    p.ShortByte(2, FieldType);
    p.ShortByte(15, SubType);
    p.Long(3, Length);
    p.Long(4, Decimals);
    p.Bool(10, NotNull);
    p.Bool(11, HasValueList);
    p.Str(12, ValueList);
    p.Bool(13, HasDefault);
    p.Bool(17, DefaultOnChange);
    p.Str(14, DefaultValue);
    p.ShortByte(20, UniqueCheck);
    p.Str(28, UniqueMessage);
    p.Bool(29, UniqueTrim);
    p.Bool(21, RangeCheck);
    p.Str(22, RangeFrom);
    p.Str(23, RangeTo);
    p.Str(27, RangeMessage);
    p.Bool(24, VerifyCheck);
    p.Str(25, VerifyExpr);
    p.Str(26, VerifyMessage);
    p.ShortByte(38, LookupSource);
    p.ShortByte(30, LookupLink);
    p.Str(31, LookupForm);
    p.Str(32, LookupField);
    p.Long(33, LookupGroup);
    p.Bool(34, LookupAutoFill);
    p.Str(35, LookupRestrict);
    p.Bool(36, LookupPrefix);
    p.Str(37, LookupFilter);
    p.Str(42, LookupMessage);
    p.Str(39, LookupCaption);
    p.Bool(40, LookupRestrictCheck);
    p.Bool(41, LookupFilterCheck);
    p.Str(43, LookupServerFilter);
    p.Bool(44, LookupServerFilterCheck);
    p.Bool(45, LookupHideEdit);
    ImportedLookups.Read(p);
    p.Bool(50, NoRename);
    p.Bool(51, NoRetype);
    p.Bool(52, NoResize);
    p.Bool(53, MayBeAbsent);
    p.Bool(60, NoHistory);
}

void TTblField::Write(TCfgProps& p) const
{
    p.WBool(16, MemoFlag);
    p.WStr(1, Caption);
    p.WStr(9, FieldName);
    p.WStr(7, AccountGroup);
    p.WStr(8, Place);
    p.WShort(2, FieldType);
    p.WShort(15, SubType);
    p.WLong(3, Length);
    p.WLong(4, Decimals);
    p.WBool(10, NotNull);
    p.WBool(11, HasValueList);
    p.WStr(12, ValueList);
    p.WBool(13, HasDefault);
    p.WBool(17, DefaultOnChange);
    p.WStr(14, DefaultValue);
    p.WShort(20, UniqueCheck);
    p.WStr(28, UniqueMessage);
    p.WBool(29, UniqueTrim);
    p.WBool(21, RangeCheck);
    p.WStr(22, RangeFrom);
    p.WStr(23, RangeTo);
    p.WStr(27, RangeMessage);
    p.WBool(24, VerifyCheck);
    p.WStr(25, VerifyExpr);
    p.WStr(26, VerifyMessage);
    p.WShort(38, LookupSource);
    p.WShort(30, LookupLink);
    p.WStr(31, LookupForm);
    p.WStr(32, LookupField);
    p.WLong(33, LookupGroup);
    p.WBool(34, LookupAutoFill);
    p.WStr(35, LookupRestrict);
    p.WBool(36, LookupPrefix);
    p.WStr(37, LookupFilter);
    p.WStr(42, LookupMessage);
    p.WStr(39, LookupCaption);
    p.WBool(40, LookupRestrictCheck);
    p.WBool(41, LookupFilterCheck);
    p.WStr(43, LookupServerFilter);
    p.WBool(44, LookupServerFilterCheck);
    p.WBool(45, LookupHideEdit);
    ImportedLookups.Write(p);
    p.WBool(50, NoRename);
    p.WBool(51, NoRetype);
    p.WBool(52, NoResize);
    p.WBool(53, MayBeAbsent);
    p.WBool(60, NoHistory);
}

TTblField* TTblFields::FindByName(const QString& name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? nullptr : GetItem(i);
}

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
    Caption = other.Caption;
    IndexName = other.IndexName;
    KeyFields = other.KeyFields;
    IndexFile = other.IndexFile;
    Primary = other.Primary;
    Unique = other.Unique;
    NoOpenWithout = other.NoOpenWithout;
    UniqueMessage = other.UniqueMessage;
    KeyIsExpression = other.KeyIsExpression;
    CaseInsensitive = other.CaseInsensitive;
    KeyFieldList.clear();
}

void TTblIndex::ResolveFields(const TTblInfoBase& info)
{
    KeyFieldList.clear();
    if (KeyIsExpression)
        return;
    const QStringList names = KeyFields.split(QLatin1Char(';'));
    for (const QString& name : names)
        if (!name.isEmpty())
            KeyFieldList.emplace_back(name, info.FindField(name));
}

QString TTblIndex::GetIndexFileName(const QString& defaultName, int serverType) const
{
    QString name = IndexFile.isEmpty() ? defaultName : IndexFile;
    if (!name.contains(QLatin1Char('.')))
        name += serverType == 1 ? QStringLiteral(".MDX") : QStringLiteral(".CDX");
    return name;
}

void TTblIndex::Read(TCfgProps& p)
{
    p.Str(1, Caption);
    p.Str(2, KeyFields);
    p.Str(3, IndexFile);
    p.Bool(4, Primary);
    p.Bool(5, Unique);
    p.Bool(9, NoOpenWithout);
    p.Str(7, UniqueMessage);
    p.Bool(6, KeyIsExpression);
    p.Bool(8, CaseInsensitive);
}

void TTblIndex::Write(TCfgProps& p) const
{
    p.WStr(1, Caption);
    p.WStr(2, KeyFields);
    p.WStr(3, IndexFile);
    p.WBool(4, Primary);
    p.WBool(5, Unique);
    p.WBool(9, NoOpenWithout);
    p.WStr(7, UniqueMessage);
    p.WBool(6, KeyIsExpression);
    p.WBool(8, CaseInsensitive);
}

TTblIndex* TTblIndexes::FindByName(const QString& name) const
{
    for (const auto& item : m_items)
        if (item->IndexName == name)
            return item.get();
    return nullptr;
}

TTblIndex* TTblIndexes::FindPrimary() const
{
    for (const auto& item : m_items)
        if (item->Primary)
            return item.get();
    return nullptr;
}

void TTblTrigger::Assign(const TTblTrigger& other)
{
    TriggerName = other.TriggerName;
    Flag2 = other.Flag2;
    Flag3 = other.Flag3;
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

TTblField* TTblInfoBase::FindField(const QString& name) const
{
    if (name.trimmed().isEmpty())
        return nullptr;
    return Fields.FindByName(name);
}

bool TTblInfoBase::ReadFromBase(TCustomConfigBase& base, int parentPart, const QString& alias,
                                const TTblReadOptions& options)
{
    Alias = alias;
    TCfgHandle part(base, base.OpenPart(parentPart, alias, false), false);
    if (!part.IsValid())
        return false;
    {
        TCfgHandle coll(base, base.OpenCollection(part.Get(), QStringLiteral("PROPERTY"), false), true);
        if (!coll.IsValid())
            return false;
        TCfgProps p(base, coll.Get());
        p.Str(1, Caption);
        p.Str(2, DbAlias);
        p.Str(3, TableName);
        p.Str(5, TableType);
        p.Long(8, IndexCreation);
        p.Bool(9, AutoCreate);
        p.Long(110, RefreshAfterSave);
        if (TableType == QLatin1String("REE"))
            RefreshBeforeEdit = false;
        else
            p.Bool(111, RefreshBeforeEdit);
        p.Str(103, ChangedBy);
        p.Str(104, ChangedAt);
        p.Str(106, HistoryAlias);
        p.Str(108, HistoryKeyFields);
        p.Str(109, HistoryDateField);
        p.Long(107, HistoryMode);
        p.ShortByte(4, ServerType);
    }
    if (!options.PropertiesOnly) {
        Fields.Clear();
        Indexes.Clear();
        Triggers.Clear();
        const QString owner = options.Owner.trimmed();
        auto readItems = [&](const QString& partName, auto&& readOne) {
            TCfgHandle sub(base, base.OpenPart(part.Get(), partName, false), false);
            if (!sub.IsValid())
                return;
            for (const QString& name : ListChildren(base, sub.Get(), true)) {
                TCfgHandle coll(base, base.OpenCollection(sub.Get(), name, false), true);
                if (!coll.IsValid())
                    continue;
                TCfgProps p(base, coll.Get());
                readOne(name, p);
            }
        };
        readItems(QStringLiteral("FIELDS"), [&](const QString& name, TCfgProps& p) {
            TTblField* field = Fields.Add();
            field->Alias = name;
            field->Read(p);
            if (options.KeepRaw)
                field->RawData = ReadRawCollection(base, p.Handle());
        });
        readItems(QStringLiteral("INDEXES"), [&](const QString& name, TCfgProps& p) {
            TTblIndex* index = Indexes.Add();
            index->IndexName = name;
            if (!owner.isEmpty() && !name.contains(QLatin1Char('.')))
                index->IndexName = owner + QLatin1Char('.') + name.trimmed();
            index->Read(p);
            if (options.KeepRaw)
                index->RawData = ReadRawCollection(base, p.Handle());
        });
        readItems(QStringLiteral("TRIGGERS"), [&](const QString& name, TCfgProps& p) {
            TTblTrigger* trigger = Triggers.Add();
            trigger->TriggerName = name;
            p.Str(1, trigger->TriggerName);
            p.Bool(2, trigger->Flag2);
            p.Bool(3, trigger->Flag3);
            if (options.KeepRaw)
                trigger->RawData = ReadRawCollection(base, p.Handle());
        });
    }
    Modified = 0;
    return true;
}

void TTblInfoBase::WriteToBase(TCustomConfigBase& base, int parentPart, const QString& owner)
{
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
        p.WStr(1, Caption);
        p.WStr(2, DbAlias);
        p.WStr(3, TableName);
        p.WStr(5, TableType);
        p.WLong(4, ServerType);
        p.WLong(8, IndexCreation);
        p.WBool(9, AutoCreate);
        p.WLong(110, RefreshAfterSave);
        p.WBool(111, TableType == QLatin1String("REE") ? false : RefreshBeforeEdit);
        p.WStr(103, ChangedBy);
        p.WStr(104, ChangedAt);
        p.WStr(106, HistoryAlias);
        p.WLong(107, HistoryMode);
        p.WStr(108, HistoryKeyFields);
        p.WStr(109, HistoryDateField);
    }
    auto writeItems = [&](const QString& partName, int count, auto&& keyOf, auto&& writeOne) {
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
    writeItems(
        QStringLiteral("FIELDS"), Fields.Count(), [&](int i) { return Fields.GetItem(i)->Alias; },
        [&](int i, TCfgProps& p) { Fields.GetItem(i)->Write(p); });
    const bool dropOwner = !owner.trimmed().isEmpty();
    writeItems(
        QStringLiteral("INDEXES"), Indexes.Count(),
        [&](int i) {
            QString name = Indexes.GetItem(i)->IndexName;
            if (dropOwner) {
                const qsizetype dot = name.indexOf(QLatin1Char('.'));
                if (dot >= 0)
                    name = name.mid(dot + 1);
            }
            return name;
        },
        [&](int i, TCfgProps& p) { Indexes.GetItem(i)->Write(p); });
    writeItems(
        QStringLiteral("TRIGGERS"), Triggers.Count(), [&](int i) { return Triggers.GetItem(i)->TriggerName; },
        [&](int i, TCfgProps& p) {
            const TTblTrigger* t = Triggers.GetItem(i);
            p.WStr(1, t->TriggerName);
            p.WBool(2, t->Flag2);
            p.WBool(3, t->Flag3);
        });
    Modified = 0;
}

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
