/*
 * Holds the conditions of a filter, search or colouring group, binds them to dataset fields, keeps
 * them in the configuration and tells whether the server can be given them. An item's description
 * (caption, field names) is read apart from its state (operator, values). Binding an item to
 * fields settles its value kind and whether only the client may test it, and the server decision
 * rests on those results, so binding comes first. Edits of items and values move one process-wide
 * edition number, by which a reader can tell that what it derived from them is out of date.
 */
#include "filters/CondGroup.h"

#include "filters/CondMatch.h"
#include "filters/CondText.h"

#include "dataset/FieldOrigins.h"

#include <algorithm>
#include <atomic>
#include <optional>

namespace {

// Lies among the item collections of the same part, so the loading loop has to pick it out by name
// before it takes a child for a condition.
const QString kPropGroup = QStringLiteral("__PROP_GROUP");
const QString kRemoved = QStringLiteral("Удаленное условие ");

// A negative handle is how a failed open shows itself; raising here stops a save before it writes
// through such a handle.
void RequireHandle(int handle, const QString& name)
{
    if (handle < 0)
        throw EConfigBase(QStringLiteral("Не удалось создать '") + name + QLatin1Char('\''));
}

// The lines of a stored text, empty ones kept; an empty text has none.
QStringList Lines(const QString& text)
{
    // Splitting an empty QString gives one empty line, hence the test. Inner empty lines must
    // stay, because line i of the values is paired with line i of the range ends.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Relaxed order keeps the increments atomic but orders no other memory: a thread that sees a new
// number is not thereby assured of seeing the values behind it.
std::atomic<uint64_t> g_valuesEdition{0};

void NextValuesEdition() { g_valuesEdition.fetch_add(1, std::memory_order_relaxed); }

// True for "12" and "-3"; false for an empty name, for "NAME" and for a number that does not fit
// an int.
bool IsDecimal(const QString& text)
{
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

} // namespace

QString CondOperatorName(int op)
{
    // The operator's number is the index, so the names must stand in the order of the co
    // constants: 0 gives "равно", 13 "нет условий". The literals are narrow and have to be UTF-8
    // for fromUtf8 below.
    static const char* const names[] = {
        "равно",         "буквально равно", "не равно",         "больше",           "меньше",
        "больше или равно", "меньше или равно", "входит в",      "включает в себя",  "начинается с",
        "заканчивается на", "похоже на",     "в диапазоне от",  "нет условий",
    };
    if (op < 0 || op >= int(std::size(names)))
        return QStringLiteral("Неизвестный тип элемента");
    return QString::fromUtf8(names[op]);
}

// ---------------------------------------------------------------------------
// Values

uint64_t ConditionValuesEdition() { return g_valuesEdition.load(std::memory_order_relaxed); }

// A value that comes or goes alters its item as much as an edit does, so constructing and
// destroying move the edition as well.
TValueItem::TValueItem() { NextValuesEdition(); }

TValueItem::~TValueItem() { NextValuesEdition(); }

void TValueItem::Assign(const TValueItem& other)
{
    // Self-assignment returns before the edition moves, so nothing derived earlier is put out of
    // date for no change.
    if (&other == this)
        return;
    NextValuesEdition();
    Value = other.Value;
    RangeEnd = other.RangeEnd;
}

// An empty text is kept as a null parameter, which Text gives back as an empty string. The order
// families read a null range end as an open one.
void TValueItem::SetText(TParam& holder, const QString& text)
{
    NextValuesEdition();
    holder.DataType = ftString;
    if (text.isEmpty())
        holder.Clear();
    else
        holder.SetTyped(ftString, text);
}

QString TValueItem::Text(const TParam& holder)
{
    return holder.IsNull() ? QString() : holder.AsString();
}

void TValues::SetItem(int index, const TValueItem& source)
{
    if (TValueItem* item = GetItem(index))
        item->Assign(source);
}

// With asValues each line becomes a new value. Otherwise the lines fill the range ends of the
// values already there, in order: over two values "5\n6\n7" sets 5 and 6 and drops 7. With no
// value at all, one is made for the first line and the rest are dropped. Empty lines are skipped
// either way, so positions are not kept; SetRangesFromText is the one that pairs by line.
void TValues::SetFromText(const QString& text, bool asValues)
{
    int next = 0;
    for (const QString& piece : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (asValues) {
            TValueItem::SetText(Add()->Value, piece);
        } else if (Count() == 0) {
            TValueItem::SetText(Add()->RangeEnd, piece);
            next = 1;
        } else {
            if (next >= Count())
                break;
            TValueItem::SetText(GetItem(next++)->RangeEnd, piece);
        }
    }
}

// Pairs the two texts line by line, the shorter one padded with open ends: values "1\n\n7" with
// ends "5\n9" give 1 to 5, open to 9, and 7 to open. A pair with both ends empty adds no range.
void TValues::SetRangesFromText(const QString& values, const QString& rangeEnds)
{
    const QStringList from = Lines(values);
    const QStringList to = Lines(rangeEnds);
    for (qsizetype i = 0; i < std::max(from.size(), to.size()); ++i) {
        const QString low = i < from.size() ? from[i] : QString();
        const QString high = i < to.size() ? to[i] : QString();
        if (low.isEmpty() && high.isEmpty())
            continue;
        TValueItem* item = Add();
        TValueItem::SetText(item->Value, low);
        TValueItem::SetText(item->RangeEnd, high);
    }
}

// A null value still gives its own empty line, so that the lines here and in RangeEndsText stay in
// step for SetRangesFromText.
QString TValues::ValuesText() const
{
    QStringList lines;
    for (const auto& item : m_items)
        lines << TValueItem::Text(item->Value);
    return lines.join(QLatin1Char('\n'));
}

QString TValues::RangeEndsText() const
{
    QStringList lines;
    for (const auto& item : m_items)
        lines << TValueItem::Text(item->RangeEnd);
    return lines.join(QLatin1Char('\n'));
}

// ---------------------------------------------------------------------------
// Items

// What was read from the items goes with any of them.
TCondItem::~TCondItem() { NextValuesEdition(); }

void TCondItem::Assign(const TCondItem& other)
{
    if (&other == this)
        return;
    NextValuesEdition();
    // Copies what the Props table describes; the state outside the table is copied by hand below.
    // A new field of the item needs a place in one or the other to be carried over.
    AssignRecord(Props(), *this, other);
    Id = other.Id;
    Operator = other.Operator;
    Negated = other.Negated;
    if (Operator == coNotEqual) {
        Operator = coEqual;
        Negated = true;
    }
    ValueKind = other.ValueKind;
    ClientOnly = other.ClientOnly;
    Values.Assign(other.Values);
    FieldCount = other.FieldCount;
    // The pointers are copied as they are: the copy refers to the fields of the same dataset until
    // BindFields is called on it.
    Fields = other.Fields;
}

// Values, names and fields stay; only the operator and its negation go, so the item can be filled
// again in place, as LoadFromConfig does.
void TCondItem::SwitchOff()
{
    NextValuesEdition();
    Operator = coNone;
    Negated = false;
}

// Spaces are removed inside a name too, and empty names are dropped: "ID; NAME;" gives ID and
// NAME. The cap at MaxFields bounds the positions BindFields writes in Fields.
QStringList TCondItem::FieldNameList() const
{
    QStringList names;
    for (QString name : FieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        name.remove(QLatin1Char(' '));
        if (name.isEmpty())
            continue;
        if (names.size() == MaxFields)
            break;
        names << name;
    }
    return names;
}

// A name the dataset lacks, or a null dataset, leaves a null pointer while FieldCount still counts
// the name. If the first field is the null one, PrepareForField switches the item off; users of
// the later fields must test for null.
void TCondItem::BindFields(const TDataSet* dataSet)
{
    const QStringList names = FieldNameList();
    Fields.fill(nullptr);
    for (qsizetype i = 0; i < names.size(); ++i)
        Fields[size_t(i)] = dataSet ? dataSet->FindField(names[i]) : nullptr;
    FieldCount = int32_t(names.size());
    PrepareForField(false, false);
}

// Returns true exactly when the item was switched off. Only the first field decides the value
// kind, even for an item over several fields.
bool TCondItem::PrepareForField(bool serverOnly, bool noMemo)
{
    NextValuesEdition();
    const TField* field = FieldCount > 0 ? Fields[0] : nullptr;
    if (!field) {
        SwitchOff();
        return true;
    }
    switch (field->DataType()) {
    case ftString: ValueKind = vkText; break;
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftFloat:
    case ftBCD:
    case ftCurrency: ValueKind = vkNumber; break;
    case ftDate:
    case ftDateTime: ValueKind = vkDate; break;
    // A memo is compared as text, but by the client alone, so the condition is dropped when the
    // caller wants server conditions only or no memos.
    case ftMemo:
        if (serverOnly || noMemo) {
            SwitchOff();
            return true;
        }
        ValueKind = vkText;
        ClientOnly = true;
        break;
    case ftBlob: SwitchOff(); return true;
    default: break;
    }
    // A memo that got this far passes here as well. A client-computed field is dropped for a
    // server-only caller and otherwise left to the client.
    if (FieldOriginOf(field) != TFieldOrigin::ClientComputed)
        return false;
    if (serverOnly) {
        SwitchOff();
        return true;
    }
    ClientOnly = true;
    return false;
}

void TCondItem::ReadStored(TCfgProps& p)
{
    int16_t op = coNone;
    p.Short(1, op);
    bool negated = false;
    p.Bool(4, negated);
    Operator = uint8_t(op);
    Negated = negated;
    if (Operator == coNotEqual) {
        Operator = coEqual;
        Negated = true;
    }
    QString values;
    p.Str(2, values);
    Values.Clear();
    // The operator must be known before the values are split: a range keeps empty lines as open
    // ends, while for the other operators each non-empty line is a value.
    if (Operator == coRange) {
        QString ends;
        p.Str(3, ends);
        Values.SetRangesFromText(values, ends);
    } else {
        Values.SetFromText(values, true);
    }
}

void TCondItem::WriteStored(TCfgProps& p) const
{
    // Written in the one form that Assign and ReadStored also leave in memory, coEqual with the
    // negation set.
    const bool notEqual = Operator == coNotEqual;
    p.WShort(1, static_cast<int16_t>(notEqual ? int(coEqual) : int(Operator)));
    p.WBool(4, notEqual || Negated);
    p.WStr(2, Values.ValuesText());
    // Written whatever the operator is; ReadStored looks at property 3 only for coRange.
    p.WStr(3, Values.RangeEndsText());
}

// One table serves reading, writing and copying. Its numbers are the stored property keys, so
// changing one makes existing settings read differently. They are a separate numbering from that
// of ReadStored and WriteStored, where 1 is the operator and not the caption.
const TCfgRecordTable<TCondItem>& TCondItem::Props()
{
    using S = TCfgStore;
    using T = TCondItem;
    static const TCfgRecordTable<T> table{
        {1, S::Str, &T::Caption},           {2, S::Str, &T::FieldNames},     {3, S::Bool, &T::LookupLink},
        {4, S::Short, &T::LookupSource},    {5, S::Str, &T::LookupForm},     {6, S::Str, &T::LookupField},
        {7, S::Str, &T::LookupRestriction}, {8, S::Bool, &T::RestrictByPrefix}, {9, S::Str, &T::LookupFilter},
        {10, S::Str, &T::LookupCaption},    {11, S::Bool, &T::LookupEvent},  {12, S::Bool, &T::Flag12},
    };
    return table;
}

// ---------------------------------------------------------------------------
// Groups

TCondGroup::TCondGroup(const QString& name, uint32_t color, bool textColor, int32_t number, bool active,
                       bool defaultScheme)
    : Name(name), DefaultScheme(defaultScheme), Color(color), TextColor(textColor), Number(number), Active(active)
{
}

// The items are made anew, so pointers to the former ones must not be kept across the call. A
// target that has a name keeps it; AssignWithName takes the source's.
void TCondGroup::Assign(const TCondGroup& other)
{
    if (&other == this)
        return;
    Clear();
    for (const auto& item : other.m_items)
        Add()->Assign(*item);
    CurrentItem = other.CurrentItem;
    FilterMode = other.FilterMode;
    Color = other.Color;
    TextColor = other.TextColor;
    Number = other.Number;
    Active = other.Active;
    if (Name.isEmpty())
        Name = other.Name;
}

void TCondGroup::AssignWithName(const TCondGroup& other)
{
    Assign(other);
    Name = other.Name;
}

// A group of another class is ignored without a sign to the caller.
void TCondGroup::Assign(const TLayoutCondGroup& other)
{
    if (const auto* group = dynamic_cast<const TCondGroup*>(&other))
        Assign(*group);
}

void TCondGroup::SetItem(int index, const TCondItem& source)
{
    if (TCondItem* item = GetItem(index))
        item->Assign(source);
}

// An interrupted group answers as an empty one whatever its items hold; UsesField and ClientReason
// follow the same rule.
bool TCondGroup::HasConditions() const
{
    if (Interrupted)
        return false;
    for (const auto& item : m_items)
        if (item->IsActive())
            return true;
    return false;
}

// Names are compared exactly, case included, once the blanks around them are trimmed.
bool TCondGroup::UsesField(const QString& fieldName) const
{
    if (Interrupted)
        return false;
    for (const auto& item : m_items) {
        if (!item->IsActive())
            continue;
        for (const QString& name : item->FieldNames.split(QLatin1Char(';')))
            if (name.trimmed() == fieldName)
                return true;
    }
    return false;
}

bool TCondGroup::CanBuildSql() const
{
    return ClientReason().isEmpty();
}

// An empty result means the server can take the conditions. The tests run from cheap to dear:
// flags and text orders, then a count of values, and only then the SQL text itself.
QString TCondGroup::ClientReason() const
{
    if (Interrupted)
        return QString();
    for (const auto& item : m_items) {
        if (!item->IsActive())
            continue;
        if (item->Operator == coIn || item->Operator == coLike)
            return QStringLiteral("Фильтр включает условия ВХОДИТ В или ПОХОЖЕ НА.");
        if (item->ClientOnly)
            return QStringLiteral("Условие \"%1\" проверяется только программой.").arg(item->Caption);
        // Texts compared in a way the program does not reproduce (an order
        // or capitals of the server's own), or in two ways at once: the
        // server judges them for the client where it can be asked, else
        // the rows alone decide, for the grid, the count, the totals and the
        // search alike.
        if (item->ValueKind == vkText && !ServerJudgesItem(*item)) {
            std::optional<TTextOrder> first;
            for (int i = 0; i < item->FieldCount && i < TCondItem::MaxFields; ++i) {
                if (!item->Fields[size_t(i)])
                    continue;
                const TTextOrder order = TextOrderOf(item->Fields[size_t(i)]);
                if (!first)
                    first = order;
                if (order.Kind == TTextOrder::Unknown || order != *first)
                    return QStringLiteral("Условие \"%1\" сравнивает тексты в порядке, которого программа не "
                                          "воспроизводит.")
                        .arg(item->Caption);
            }
        }
    }
    // A condition deeper or larger than the server takes stays with the
    // client, as does one the server cannot be given at all.
    const QString server = QStringLiteral(" для отбора на сервере.");
    // Values past what the server compares a row with need no text to tell.
    int active = 0;
    qint64 compared = 0;
    for (const auto& item : m_items) {
        if (!item->IsActive())
            continue;
        ++active;
        // A value is compared once for each field, so 300 values over 2 fields count as 600. An
        // item with no fields counts as over one, and 64 bits keep the product from overflowing.
        const qint64 values = qint64(item->Values.Count()) * std::max(1, item->FieldCount);
        if (values > kComparedValuesBound)
            return QStringLiteral("В условии \"%1\" слишком много значений (%2)")
                       .arg(item->Caption)
                       .arg(item->Values.Count()) + server;
        compared += values;
    }
    if (compared > kComparedValuesBound)
        return QStringLiteral("Слишком много условий (%1)").arg(active) + server;
    // The whole condition is tried first. Only if it is refused is each item tried alone, to name
    // the one that is too large; when each passes alone, it is their number that is too much.
    try {
        if (ServerTakesCondition(BuildWhereText(*this, stInterbase, QStringLiteral("MAIN"), false, true)))
            return QString();
        for (const auto& item : m_items) {
            if (!item->IsActive())
                continue;
            if (!ServerTakesCondition(BuildSqlText(*item, stInterbase, item->FieldNameList().value(0), false, true)))
                return QStringLiteral("В условии \"%1\" слишком много значений (%2)")
                           .arg(item->Caption)
                           .arg(item->Values.Count()) + server;
        }
        // A failure while building the text is an answer too: its message becomes the reason, and
        // the conditions stay with the client.
        return QStringLiteral("Слишком много условий (%1)").arg(active) + server;
    } catch (const Exception& e) {
        return e.Message();
    } catch (...) {
        return QStringLiteral("Условия не могут быть переданы серверу.");
    }
}

void TCondGroup::BindFields(const TDataSet* dataSet)
{
    for (const auto& item : m_items)
        item->BindFields(dataSet);
}

// Repeats the field check under the caller's limits. BindFields has to come first, since an active
// item without a bound first field is switched off here.
void TCondGroup::PrepareItems(bool serverOnly, bool noMemo)
{
    for (const auto& item : m_items)
        if (item->IsActive())
            item->PrepareForField(serverOnly, noMemo);
}

// The items are switched off before anything is read, so a condition absent from the storage, or a
// missing part, leaves them without conditions. The descriptions already in the group are kept and
// matched with the stored children.
void TCondGroup::LoadFromConfig(TCustomConfigBase& base, int parentPart, const QString& name, bool filterProps,
                                bool existingOnly)
{
    for (const auto& item : m_items)
        item->SwitchOff();
    TCfgHandle part(base, base.OpenPart(parentPart, name, false), false);
    if (!part.IsValid())
        return;
    Name = name;
    // Takes effect for the children listed after the group's properties.
    bool namedByFields = false; // property 5: items are named by their field names
    for (const QString& child : ListChildren(base, part.Get(), true)) {
        TCfgHandle coll(base, base.OpenCollection(part.Get(), child, false), true);
        if (!coll.IsValid())
            continue;
        TCfgProps p(base, coll.Get());
        if (child == kPropGroup) {
            if (filterProps) {
                p.Bool(1, DefaultScheme);
                p.Long(2, FilterMode);
            } else {
                // The storage holds a signed number, so the colour goes through a signed copy with
                // the same bits.
                int32_t color = int32_t(Color);
                if (p.Long(1, color))
                    Color = uint32_t(color);
                p.Bool(2, TextColor);
                p.Long(3, Number);
                p.Bool(4, Active);
            }
            p.Bool(5, namedByFields);
            continue;
        }
        // The older form names items by number; a name that is not one can
        // only come from a setting without group properties (search), whose
        // items are named by their fields as well.
        const bool byFields = namedByFields || !IsDecimal(child);
        // Where items go by field names, a child that begins with a digit is passed over. With
        // property 5 set "12" is skipped; without it "12" is looked up as Id 12, and "NAME" is
        // matched by field names in both cases.
        if (byFields && !child.isEmpty() && child.at(0).isDigit())
            continue;
        TCondItem* item = nullptr;
        for (const auto& candidate : m_items) {
            if (byFields ? candidate->FieldNames == child : candidate->Id == child.toInt()) {
                item = candidate.get();
                break;
            }
        }
        if (!item) {
            if (existingOnly)
                continue;
            // Count() is read before Add, so an item named by its fields gets its own index as Id.
            const int32_t id = byFields ? Count() : child.toInt();
            item = Add();
            item->Id = id;
            item->FieldNames = child;
            item->Caption = kRemoved + QString::number(id);
        }
        item->ReadStored(p);
        // Only the count is known here; the field pointers wait for BindFields.
        item->FieldCount = int32_t(item->FieldNameList().size());
    }
    part.Close();
    // Must follow the loop, as the answer depends on the items just read.
    if (FilterMode == 2 && !CanBuildSql())
        FilterMode = 1;
}

void TCondGroup::LoadFromConfig(TCustomConfigBase& base, int part, bool filterMode, const QString& name)
{
    LoadFromConfig(base, part, name, filterMode, false);
}

void TCondGroup::SaveToConfig(TCustomConfigBase& base, int parentPart, int propsMode) const
{
    TCfgHandle part(base, base.OpenPart(parentPart, Name, true), false);
    RequireHandle(part.Get(), Name);
    if (propsMode == 0 || propsMode == 1) {
        TCfgHandle coll(base, base.OpenCollection(part.Get(), kPropGroup, true), true);
        RequireHandle(coll.Get(), kPropGroup);
        TCfgProps p(base, coll.Get());
        // Properties 1 and 2 mean different things in the two modes, so a group saved with mode 1
        // must be loaded with filterProps true, and one saved with mode 0 with false. Any other
        // mode writes no group properties.
        if (propsMode == 1) {
            p.WBool(1, DefaultScheme);
            p.WLong(2, FilterMode);
        } else {
            p.WLong(1, int32_t(Color));
            p.WBool(2, TextColor);
            p.WLong(3, Number);
            p.WBool(4, Active);
        }
        // Tells LoadFromConfig that the collections below are named by field names.
        p.WBool(5, true);
    }
    for (const auto& item : m_items) {
        if (!item->IsActive()) {
            // The part is not emptied before a save, so a condition stored earlier has to be
            // removed by name or it would return at the next load.
            base.DeleteCollection(part.Get(), item->FieldNames);
            continue;
        }
        TCfgHandle coll(base, base.OpenCollection(part.Get(), item->FieldNames, true), true);
        RequireHandle(coll.Get(), item->FieldNames);
        TCfgProps p(base, coll.Get());
        item->WriteStored(p);
    }
}

// The lowest byte comes first and the top byte is ignored: 0x102030 gives "48, 32, 16".
QString TCondGroup::ColorToText(const TCondGroup& group)
{
    return QStringLiteral("%1, %2, %3").arg(group.Color & 0xFF).arg((group.Color >> 8) & 0xFF).arg((group.Color >> 16) & 0xFF);
}

// Reads descriptions only; operators and values come from LoadFromConfig. The list is emptied
// first, so a missing part gives an empty list. A collection name that is not a number gives Id 0.
void TCondGroup::ReadCondItems(TCondGroup& list, TCustomConfigBase& base, int part, const QString& collectionName,
                               bool withRaw)
{
    list.Clear();
    TCfgHandle sub(base, base.OpenPart(part, collectionName, false), false);
    if (!sub.IsValid())
        return;
    for (const QString& name : ListChildren(base, sub.Get(), true)) {
        TCfgHandle coll(base, base.OpenCollection(sub.Get(), name, false), true);
        if (!coll.IsValid())
            continue;
        TCondItem* item = list.Add();
        item->Id = name.toInt();
        TCfgProps p(base, coll.Get());
        ReadRecord(TCondItem::Props(), p, *item);
        if (withRaw)
            item->RawData = ReadRawCollection(base, coll.Get());
    }
}

void TCondGroup::WriteCondItems(const TCondGroup& list, TCustomConfigBase& base, int part,
                                const QString& collectionName)
{
    // Dropping the old part keeps removed items from lingering. Each collection is named by its
    // item's Id, so Ids must be distinct or one item overwrites another.
    base.DeletePart(part, collectionName);
    TCfgHandle sub(base, base.OpenPart(part, collectionName, true), false);
    RequireHandle(sub.Get(), collectionName);
    for (const auto& item : list) {
        const QString name = QString::number(item->Id);
        TCfgHandle coll(base, base.OpenCollection(sub.Get(), name, true), true);
        RequireHandle(coll.Get(), name);
        TCfgProps p(base, coll.Get());
        WriteRecord(TCondItem::Props(), p, *item);
    }
}
