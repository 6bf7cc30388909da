#include "filters/CondMatch.h"

#include "common/FieldAccess.h"
#include "common/FuzzyMatch.h"
#include "common/LongPass.h"
#include "common/NullDate.h"
#include "common/SysUtils.h"
#include "common/TextUtils.h"
#include "dataset/FieldOrigins.h"
#include "filters/CondCompare.h"
#include "filters/FilterValues.h"

#include "platform/ProgramLocale.h"

#include <QCollatorSortKey>
#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace {

thread_local uint64_t g_comparisons = 0;

QStringView TrimRightBlanks(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

// Trailing blanks off, unless nothing would be left.
QStringView TrimRightKeepBlank(QStringView text)
{
    const QStringView trimmed = TrimRightBlanks(text);
    return trimmed.isEmpty() ? text : trimmed;
}

int CompareNoCase(QStringView a, QStringView b)
{
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return 0;
    return CompareTextNoCase(a.toString(), b.toString());
}

bool IsComparison(int op)
{
    return op == coEqual || (op >= coNotEqual && op <= coLessEqual);
}

// Whether one value satisfies the item's operator for one field's value,
// texts ordered as the server orders the column.
bool TextValue(int op, const QString& field, const TValueItem& value, const TTextOrder& order)
{
    const auto compare = [&order](QStringView a, QStringView b) { return CondTextOrder(order, a, b); };
    const QString text = TValueItem::Text(value.Value);
    switch (op) {
    case coLiteralEqual: return TrimRightBlanks(field) == TrimRightBlanks(text);
    case coBeginsWith: {
        const QStringView v = TrimRightKeepBlank(text);
        return TrimRightKeepBlank(field).startsWith(v, Qt::CaseInsensitive);
    }
    case coEndsWith: {
        const QStringView v = QStringView(text).trimmed();
        const QStringView f = QStringView(field).trimmed();
        return f.size() >= v.size() && f.endsWith(v, Qt::CaseInsensitive);
    }
    case coLike: return FuzzyMatch(field.trimmed(), text.trimmed(), 0.7);
    case coRange: {
        const QStringView from = TrimRightBlanks(text);
        const QString endText = TValueItem::Text(value.RangeEnd);
        const QStringView to = TrimRightBlanks(endText);
        const QStringView f = (from.startsWith(u' ') || to.startsWith(u' ')) ? QStringView(field)
                                                                              : QStringView(field).trimmed();
        if (!value.Value.IsNull() && compare(f, from) < 0)
            return false;
        return value.RangeEnd.IsNull() || compare(f, to) <= 0;
    }
    case coEqual:
    case coNotEqual:
        return CondCompare(op, CompareNoCase(QStringView(field).trimmed(), QStringView(text).trimmed()));
    default: return CondCompare(op, compare(QStringView(field).trimmed(), QStringView(text).trimmed()));
    }
}

// The test runs once per record: a value's text is converted once and
// kept with the text it was read from, so a changed value reads anew.
struct TConverted {
    QString Text;
    double Number = 0.0;
    TNullDate Date;
};

template <class Convert>
const TConverted& Converted(const TParam& holder, Convert convert)
{
    thread_local std::unordered_map<const TParam*, TConverted> cache;
    const QString text = TValueItem::Text(holder);
    const auto it = cache.find(&holder);
    if (it != cache.end() && it->second.Text == text)
        return it->second;
    if (cache.size() > 4096)
        cache.clear();
    TConverted converted;
    converted.Text = text;
    convert(text.trimmed(), converted); // raises before anything is kept
    return cache[&holder] = converted;
}

double ValueNumber(const TParam& holder)
{
    return Converted(holder, [](const QString& text, TConverted& c) { c.Number = StrToFloat(text); }).Number;
}

bool NumberValue(int op, double field, const TValueItem& value)
{
    if (op == coRange) {
        if (!value.Value.IsNull() && field < ValueNumber(value.Value))
            return false;
        return value.RangeEnd.IsNull() || field <= ValueNumber(value.RangeEnd);
    }
    return CondCompare(op, CondOrder(field, ValueNumber(value.Value)));
}

TNullDate ValueDate(const TParam& holder)
{
    return Converted(holder, [](const QString& text, TConverted& c) {
               c.Date = text.isEmpty() ? TNullDate() : TNullDate(StrToDateTime(text));
           }).Date;
}

bool DateValue(int op, const TNullDate& field, const TValueItem& value)
{
    if (op == coRange)
        return (value.Value.IsNull() || field >= ValueDate(value.Value))
               && (value.RangeEnd.IsNull() || field <= ValueDate(value.RangeEnd));
    return CondCompare(op, CondOrder(field, ValueDate(value.Value)));
}

// The values of a long list of equalities ("равно", "не равно",
// "буквально равно"), keyed as the value-by-value comparison finds a field
// equal to them: a lookup a field instead of a comparison a value. Made
// again whenever any condition value has changed since.
class TValueLookup {
public:
    static constexpr int kFrom = 8;

    static bool Serves(const TCondItem& item)
    {
        const int op = item.Operator;
        if (item.Values.Count() < kFrom)
            return false;
        if (item.ValueKind == vkText)
            return op == coEqual || op == coNotEqual || op == coLiteralEqual;
        return op == coEqual || op == coNotEqual;
    }

    // The item's lookup; null when a value does not key as it compares
    // (one that does not convert, a NaN): the values are tried one by one.
    static const TValueLookup* Of(const TCondItem& item)
    {
        thread_local std::unordered_map<const TCondItem*, std::unique_ptr<TValueLookup>> made;
        const uint64_t edition = ConditionValuesEdition();
        if (const auto it = made.find(&item); it != made.end()) {
            const TValueLookup& kept = *it->second;
            if (kept.m_edition == edition && kept.m_operator == item.Operator && kept.m_kind == item.ValueKind &&
                kept.m_count == item.Values.Count())
                return kept.m_usable ? &kept : nullptr;
        }
        // A value made or changed since: every lookup made before is out of date.
        std::erase_if(made, [&](const auto& entry) { return entry.second->m_edition != edition; });
        if (made.size() >= 256)
            made.clear();
        auto& slot = made[&item];
        slot = std::make_unique<TValueLookup>(item, edition);
        return slot->m_usable ? slot.get() : nullptr;
    }

    TValueLookup(const TCondItem& item, uint64_t edition) : TValueLookup({&item}, edition) {}

    // The values of several items of one operator and value kind together.
    TValueLookup(const std::vector<const TCondItem*>& items, uint64_t edition)
        : m_edition(edition), m_operator(items.front()->Operator), m_kind(items.front()->ValueKind),
          m_count(items.front()->Values.Count())
    {
        try {
            for (const TCondItem* item : items)
                for (const auto& value : item->Values)
                    if (!Add(TValueItem::Text(value->Value)))
                        return;
        } catch (const std::exception&) {
            // Raised again by the value-by-value test where it reaches it.
            return;
        }
        std::sort(m_keys.begin(), m_keys.end(), KeyBefore);
        m_usable = true;
    }

    bool Usable() const { return m_usable; }

    bool HasNumber(double field) const { return std::isnan(field) || m_numbers.contains(field + 0.0); }

    bool HasDate(const TNullDate& field) const
    {
        if (field.IsNull())
            return m_nullDate;
        const double day = field.GetValue().Val;
        return std::isnan(day) ? m_someDate : m_dates.contains(day + 0.0);
    }

    bool HasText(const QString& field) const
    {
        if (m_operator == coLiteralEqual)
            return m_texts.contains(TrimRightBlanks(field).toString());
        const QString trimmed = field.trimmed();
        if (m_texts.contains(FoldedForCompare(trimmed)))
            return true;
        const QCollatorSortKey key = CollationKey(trimmed, Qt::CaseInsensitive);
        const auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key, KeyBefore);
        return at != m_keys.end() && at->compare(key) == 0;
    }

private:
    bool Add(const QString& text)
    {
        switch (m_kind) {
        case vkNumber: {
            const double number = StrToFloat(text.trimmed());
            if (std::isnan(number))
                return false;
            m_numbers.insert(number + 0.0);  // -0 is 0
            return true;
        }
        case vkDate: {
            const QString trimmed = text.trimmed();
            const TNullDate date = trimmed.isEmpty() ? TNullDate() : TNullDate(StrToDateTime(trimmed));
            if (date.IsNull()) {
                m_nullDate = true;
                return true;
            }
            if (std::isnan(date.GetValue().Val))
                return false;
            m_someDate = true;
            m_dates.insert(date.GetValue().Val + 0.0);
            return true;
        }
        default: break;
        }
        if (m_operator == coLiteralEqual) {
            m_texts.insert(TrimRightBlanks(text).toString());
            return true;
        }
        const QString trimmed = text.trimmed();
        m_texts.insert(FoldedForCompare(trimmed));
        m_keys.push_back(CollationKey(trimmed, Qt::CaseInsensitive));
        return true;
    }

    static bool KeyBefore(const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b) < 0; }

    uint64_t m_edition;
    int m_operator;
    uint8_t m_kind;
    int m_count;
    bool m_usable = false;
    std::unordered_set<double> m_numbers;
    std::unordered_set<double> m_dates;
    bool m_nullDate = false;
    bool m_someDate = false;
    QSet<QString> m_texts;
    std::vector<QCollatorSortKey> m_keys;  // in the collation's order
};

// One field against the values: the first satisfying value decides; for
// "не равно" every value has to differ.
template <class Test>
bool FieldMatches(const TCondItem& item, Test test)
{
    const bool allOf = item.Operator == coNotEqual;
    for (const auto& value : item.Values) {
        ++g_comparisons;
        const bool ok = test(*value);
        if (ok != allOf)
            return ok;
    }
    return allOf;
}

// Whether the field's value is among the lookup's: one lookup a row.
bool InLookup(const TValueLookup& lookup, uint8_t kind, const TField* field)
{
    ++g_comparisons;
    switch (kind) {
    case vkNumber: return lookup.HasNumber(FieldAsFloat(field));
    case vkDate: return lookup.HasDate(FieldAsDate(field));
    default: return lookup.HasText(FieldAsText(field));
    }
}

bool MatchOccurrence(const TCondItem& item)
{
    for (int i = 0; i < item.FieldCount; ++i) {
        const TField* field = ValueFieldOf(item.Fields[size_t(i)]);
        if (!field)
            continue;
        const QString text = FieldAsText(field).toUpper();
        for (const auto& value : item.Values) {
            ++g_comparisons;
            const QString v = TValueItem::Text(value->Value).toUpper();
            const bool found = item.Operator == coIn ? v.trimmed().contains(text) : text.contains(v);
            if (found)
                return !item.Negated;
        }
    }
    return item.Negated;
}

bool MatchItem(const TCondItem& item)
{
    const int op = item.Operator;
    if (item.ValueKind == vkText && (op == coIn || op == coContains))
        return MatchOccurrence(item);
    if (item.ValueKind != vkText && !IsComparison(op) && op != coRange)
        return true;
    const TValueLookup* lookup = TValueLookup::Serves(item) ? TValueLookup::Of(item) : nullptr;
    for (int i = 0; i < item.FieldCount; ++i) {
        const TField* field = ValueFieldOf(item.Fields[size_t(i)]);
        if (!field)
            continue;
        bool ok = false;
        if (lookup) {
            ok = InLookup(*lookup, item.ValueKind, field) != (op == coNotEqual);
        } else {
            switch (item.ValueKind) {
            case vkNumber: {
                const double number = FieldAsFloat(field);
                ok = FieldMatches(item, [&](const TValueItem& v) { return NumberValue(op, number, v); });
                break;
            }
            case vkDate: {
                const TNullDate date = FieldAsDate(field);
                ok = FieldMatches(item, [&](const TValueItem& v) { return DateValue(op, date, v); });
                break;
            }
            default: {
                const QString text = FieldAsText(field);
                const TTextOrder order = TextOrderOf(field);
                ok = FieldMatches(item, [&](const TValueItem& v) { return TextValue(op, text, v, order); });
                break;
            }
            }
        }
        if (ok != item.Negated)
            return true;
    }
    return false;
}

bool ComputedOnClient(const TCondItem& item)
{
    for (int i = 0; i < item.FieldCount; ++i)
        if (FieldOriginOf(item.Fields[size_t(i)]) == TFieldOrigin::ClientComputed)
            return true;
    return false;
}

// The items of a group as a record test reads them: the equalities of one
// field, one operator and one negation, as a scheme of many items gives
// them, are looked up in one set of all their values, a lookup a row for
// them all. Items that each exclude their values ("не равно", a negated
// "равно") exclude the set's; items that each require theirs pass a value
// of the set on to their own tests, which only such rows reach. Made again
// whenever a condition value has changed or an item was bound since.
class TMatchPlan {
public:
    static constexpr int kItemsFrom = 8;

    struct TFamily {
        std::unique_ptr<TValueLookup> Lookup;
        const TField* Field = nullptr;
        uint8_t Kind = vkText;
        bool NoneOf = false;
        std::vector<const TCondItem*> Items;  // tested one by one after the set, when !NoneOf
    };

    static const TMatchPlan& Of(const TCondGroup& group, bool skipCalculated)
    {
        thread_local std::unordered_map<const TCondGroup*, std::unique_ptr<TMatchPlan>> made[2];
        auto& plans = made[skipCalculated ? 1 : 0];
        const uint64_t edition = ConditionValuesEdition();
        if (const auto it = plans.find(&group); it != plans.end() && it->second->m_edition == edition &&
                                               it->second->m_count == group.Count())
            return *it->second;
        std::erase_if(plans, [&](const auto& entry) { return entry.second->m_edition != edition; });
        if (plans.size() >= 64)
            plans.clear();
        auto& slot = plans[&group];
        slot = std::make_unique<TMatchPlan>(group, skipCalculated, edition);
        return *slot;
    }

    TMatchPlan(const TCondGroup& group, bool skipCalculated, uint64_t edition)
        : m_edition(edition), m_count(group.Count())
    {
        // The families by field, operator, negation and value kind.
        using TKey = std::tuple<const TField*, int, bool, int>;
        std::map<TKey, std::vector<const TCondItem*>> families;
        std::vector<std::pair<const TCondItem*, std::optional<TKey>>> tested;
        for (const auto& item : group) {
            if (!item->IsActive() || (skipCalculated && ComputedOnClient(*item)))
                continue;
            const TField* field = item->FieldCount == 1 ? ValueFieldOf(item->Fields[0]) : nullptr;
            std::optional<TKey> key;
            if (field && Joins(*item)) {
                key = TKey{field, item->Operator, item->Negated, item->ValueKind};
                families[*key].push_back(item.get());
            }
            tested.emplace_back(item.get(), key);
        }
        // In the group's order: a family where its first item stands.
        std::map<TKey, size_t> placed;
        for (const auto& [item, key] : tested) {
            const auto members = key ? families.find(*key) : families.end();
            if (members == families.end() || int(members->second.size()) < kItemsFrom) {
                m_steps.emplace_back(item);
                continue;
            }
            if (placed.contains(*key))
                continue;
            TFamily family;
            family.Lookup = std::make_unique<TValueLookup>(members->second, edition);
            if (!family.Lookup->Usable()) {
                // A value that does not convert raises where its item is tested.
                families.erase(members);
                m_steps.emplace_back(item);
                continue;
            }
            family.Field = std::get<0>(*key);
            family.Kind = item->ValueKind;
            family.NoneOf = (item->Operator == coNotEqual) != item->Negated;
            if (!family.NoneOf)
                family.Items = members->second;
            placed[*key] = m_families.size();
            m_steps.emplace_back(m_families.size());
            m_families.push_back(std::move(family));
        }
        if (m_families.empty())
            m_steps.clear();
    }

    bool Match(const TCondGroup& group, bool skipCalculated) const
    {
        // No family: the items as they stand. A plan keeps no item of a
        // group without values, whose end would not move the edition.
        if (m_families.empty()) {
            for (const auto& item : group) {
                if (!item->IsActive() || (skipCalculated && ComputedOnClient(*item)))
                    continue;
                if (!MatchItem(*item))
                    return false;
            }
            return true;
        }
        for (const auto& step : m_steps) {
            if (const auto* item = std::get_if<const TCondItem*>(&step)) {
                if (!MatchItem(**item))
                    return false;
                continue;
            }
            const TFamily& family = m_families[std::get<size_t>(step)];
            const bool found = InLookup(*family.Lookup, family.Kind, family.Field);
            if (found == family.NoneOf)
                return false;
            for (const TCondItem* item : family.Items)
                if (!MatchItem(*item))
                    return false;
        }
        return true;
    }

private:
    // An item whose values a set of values answers for the field.
    static bool Joins(const TCondItem& item)
    {
        const int op = item.Operator;
        if (item.Values.Count() == 0)
            return false;
        if (item.ValueKind == vkText)
            return op == coEqual || op == coNotEqual || op == coLiteralEqual;
        return op == coEqual || op == coNotEqual;
    }

    uint64_t m_edition;
    int m_count;
    std::vector<std::variant<const TCondItem*, size_t>> m_steps;
    std::vector<TFamily> m_families;
};

} // namespace

uint64_t ConditionComparisons()
{
    return g_comparisons;
}

TTextOrder TextOrderOf(const TField* field)
{
    const TField* value = ValueFieldOf(field);
    return value && value->DataSet() ? value->DataSet()->TextOrder(*value) : TTextOrder{};
}

int CondTextOrder(const TTextOrder& order, QStringView a, QStringView b)
{
    // The server compares the texts in capitals.
    if (order.Kind == TTextOrder::Unknown)
        return CompareNoCase(a, b);
    const QString left = a.toString().toUpper();
    const QString right = b.toString().toUpper();
    QByteArray bytes;
    if (!filtervalues::EncodeForOrder(order, right, bytes))
        return CompareNoCase(a, b);
    const int r = filtervalues::CompareInOrder(order, left, right, bytes);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool MatchRecord(TCondGroup& group, bool skipCalculated)
{
    if (group.Interrupted)
        return true;
    StepLongPass();
    if (group.CallbackInterval >= 1 && ++group.RecordCounter > group.CallbackInterval) {
        QCoreApplication::processEvents();
        group.RecordCounter = 0;
    }
    return TMatchPlan::Of(group, skipCalculated).Match(group, skipCalculated);
}
