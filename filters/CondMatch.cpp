#include "filters/CondMatch.h"

#include "filters/CondCells.h"
#include "filters/CondFamilies.h"

#include "common/FieldAccess.h"
#include "common/FuzzyMatch.h"
#include "common/LongPass.h"
#include "common/NullDate.h"
#include "common/SysUtils.h"
#include "common/TextUtils.h"
#include "dataset/FieldOrigins.h"
#include "common/SqlNames.h"
#include "filters/CondCompare.h"
#include "filters/CondText.h"
#include "filters/FilterValues.h"
#include "platform/db/DataSetLife.h"
#include "platform/db/Database.h"

#include "platform/ProgramLocale.h"

#include <QCollatorSortKey>
#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace {

using namespace condcells;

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
// as the item's server text selects it (CondText.cpp): texts trimmed of
// blanks alone, in the server's capitals and the column's order; the
// patterns of LIKE as LIKE matches them, and a null field matching none.
bool TextValue(int op, const TCellText& cell, const TValueItem& value)
{
    const TTextOrder& order = cell.Order;
    const auto compare = [&order](QStringView a, QStringView b) { return CondTextOrder(order, a, b); };
    const QString text = TValueItem::Text(value.Value);
    switch (op) {
    case coLiteralEqual: return !cell.Null && TrimRightBlanks(cell.Raw) == TrimRightBlanks(text);
    case coBeginsWith: {
        const QString v = Capitals(order, TrimRightKeepBlank(text));
        return !cell.Null && filtervalues::MatchesPattern(cell.Trimmed, v.isEmpty() ? QStringLiteral(" *") : v + u'*');
    }
    case coEndsWith: {
        const QString v = Capitals(order, filtervalues::TrimSpaces(text));
        return !cell.Null && filtervalues::MatchesPattern(cell.Trimmed, u'*' + (v.isEmpty() ? QStringLiteral(" ") : v));
    }
    case coContains: return !cell.Null && filtervalues::MatchesPattern(cell.Trimmed, u'*' + Capitals(order, text) + u'*');
    // A CHAR cell without its padding: the blanks the server ignores.
    case coIn:
        return Capitals(order, filtervalues::TrimSpaces(text)).contains(Capitals(order, TrimRightBlanks(cell.Raw)));
    case coLike: return FuzzyMatch(filtervalues::TrimSpaces(cell.Raw).toString(),
                                   filtervalues::TrimSpaces(text).toString(), 0.7);
    case coRange: {
        const QStringView from = TrimRightBlanks(text);
        const QString endText = TValueItem::Text(value.RangeEnd);
        const QStringView to = TrimRightBlanks(endText);
        const QString f = (from.startsWith(u' ') || to.startsWith(u' ')) ? Capitals(order, cell.Raw) : cell.Trimmed;
        if (!value.Value.IsNull() && compare(f, from) < 0)
            return false;
        return value.RangeEnd.IsNull() || compare(f, to) <= 0;
    }
    default: return CondCompare(op, compare(cell.Trimmed, filtervalues::TrimSpaces(text)));
    }
}

bool NumberValue(int op, const TCellNumber& field, const TValueItem& value)
{
    if (op == coRange) {
        if (!value.Value.IsNull() && field.Order(ValueNumber(value.Value)) < 0)
            return false;
        return value.RangeEnd.IsNull() || field.Order(ValueNumber(value.RangeEnd)) <= 0;
    }
    return CondCompare(op, field.Order(ValueNumber(value.Value)));
}

bool DateValue(int op, const TCellMoment& field, const TValueItem& value)
{
    const auto order = [&](const TParam& holder) {
        return CompareCondMoments(field.Moment, ValueMoment(holder, field.DateOnly));
    };
    if (op == coRange)
        return (value.Value.IsNull() || order(value.Value) >= 0) && (value.RangeEnd.IsNull() || order(value.RangeEnd) <= 0);
    return CondCompare(op, order(value.Value));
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
        const TCondItem& first = *items.front();
        for (int i = 0; i < first.FieldCount && i < TCondItem::MaxFields && !m_order; ++i)
            if (first.Fields[size_t(i)])
                m_order = TextOrderOf(first.Fields[size_t(i)]);
        if (!m_order)
            m_order = TTextOrder{};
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

    bool HasNumber(const TCellNumber& field) const
    {
        if (field.Decimals < 0)
            return std::isnan(field.Double) || m_numbers.contains(field.Double + 0.0);
        // The values that fall on the field's grid, keyed once for its decimals.
        auto& units = m_units[field.Decimals];
        if (!units) {
            units = std::make_unique<std::unordered_set<int64_t>>();
            for (const filtervalues::TDecimal& d : m_decimals)
                if (const auto place = filtervalues::PlaceOnGrid(d, field.Decimals); place.Where == filtervalues::TGridPlace::On)
                    units->insert(place.Floor);
        }
        return units->contains(field.Units);
    }

    bool HasDate(const TCellMoment& field) const
    {
        if (field.Moment.Empty)
            return m_nullDate;
        const filtervalues::TMoment at = field.Moment.At;
        if (field.DateOnly)
            return m_days.contains(at.Day);
        return m_moments.contains(at.Day * kMsADay + at.Ms);
    }

    // Whether the lookup keys a field's texts of that order.
    bool Keys(const TTextOrder& order) const { return m_operator == coLiteralEqual || *m_order == order; }

    // Whether the field equals a value; for "не равно", none.
    bool HasText(const TCellText& field) const
    {
        if (m_operator == coLiteralEqual)
            return !field.Null && m_texts.contains(TrimRightBlanks(field.Raw).toString());
        if (m_order->Kind != TTextOrder::Unknown)
            return m_texts.contains(TrimRightBlanks(field.Trimmed).toString());
        // An order the program does not reproduce (the client's alone):
        // as the dictionary finds them equal.
        if (m_texts.contains(FoldedForCompare(field.Trimmed)))
            return true;
        const QCollatorSortKey key = CollationKey(field.Trimmed, Qt::CaseInsensitive);
        const auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key, KeyBefore);
        return at != m_keys.end() && at->compare(key) == 0;
    }

private:
    bool Add(const QString& text)
    {
        switch (m_kind) {
        case vkNumber: {
            const filtervalues::TDecimal decimal = CondNumber(text);
            if (decimal.Exponent == kNotANumber)
                return false;
            m_decimals.push_back(decimal);
            m_numbers.insert(filtervalues::DoubleOf(decimal) + 0.0);  // -0 is 0
            return true;
        }
        case vkDate: {
            const TCondMoment moment = CondMoment(text);
            if (moment.Empty) {
                m_nullDate = true;
                return true;
            }
            m_days.insert(moment.At.Day);
            m_moments.insert(moment.At.Day * kMsADay + moment.At.Ms);
            return true;
        }
        default: break;
        }
        if (m_operator == coLiteralEqual) {
            m_texts.insert(TrimRightBlanks(text).toString());
            return true;
        }
        const QString capitals = Capitals(*m_order, filtervalues::TrimSpaces(text));
        if (m_order->Kind != TTextOrder::Unknown) {
            m_texts.insert(capitals);
            return true;
        }
        m_texts.insert(FoldedForCompare(capitals));
        m_keys.push_back(CollationKey(capitals, Qt::CaseInsensitive));
        return true;
    }

    static bool KeyBefore(const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b) < 0; }

    uint64_t m_edition;
    int m_operator;
    uint8_t m_kind;
    int m_count;
    bool m_usable = false;
    std::optional<TTextOrder> m_order;  // of the item's first field
    std::unordered_set<double> m_numbers;
    std::vector<filtervalues::TDecimal> m_decimals;
    mutable std::unordered_map<int, std::unique_ptr<std::unordered_set<int64_t>>> m_units;
    static constexpr int64_t kMsADay = 86400000;
    std::unordered_set<int64_t> m_days;     // a date column's: the values' days
    std::unordered_set<int64_t> m_moments;  // a moment's: to the millisecond
    bool m_nullDate = false;
    QSet<QString> m_texts;
    std::vector<QCollatorSortKey> m_keys;  // in the collation's order
};

// ---------------------------------------------------------------------------
// The server's verdicts

// A column of a Firebird table that a text condition over the field can be
// put to: the field's own column, read by a query of that server.
struct TJudgedColumn {
    const TQuery* Query = nullptr;
    QString Table;
    QString Column;
};

std::optional<TJudgedColumn> JudgedColumnOf(const TField* bound)
{
    const TField* field = ValueFieldOf(bound);
    if (!field || field->Calculated() || field->OriginTable().isEmpty() || field->OriginColumn().isEmpty())
        return std::nullopt;
    const auto* query = dynamic_cast<const TQuery*>(field->DataSet());
    if (!query || !query->Active())
        return std::nullopt;
    const TDatabase* database = query->Database();
    if (!database || database->Kind() != TDbmsKind::InterBase)
        return std::nullopt;
    return TJudgedColumn{query, field->OriginTable(), field->OriginColumn()};
}

// Which values of a column satisfy one field's SQL of an item, as the
// server finds: every value the table holds, read in one pass over it,
// and any other the first time a row holds it. It depends on the value
// alone, so a post or a reread leaves what it knows true.
class TServerVerdict {
public:
    TServerVerdict(const TJudgedColumn& column, const QString& over, const QString& overValue)
        : m_databaseName(column.Query->DatabaseName), m_over(over), m_overValue(overValue),
          m_life(DataSetLifeToken(column.Query))
    {
        TQuery q;
        q.DatabaseName = m_databaseName;
        q.SetSQL(QStringLiteral("SELECT ") + QuotedSqlName(column.Column) + QStringLiteral(", CASE WHEN ") + over +
                 QStringLiteral(" THEN 1 ELSE 0 END FROM ") + QuotedSqlName(column.Table));
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            const TField* value = q.Fields(0);
            const bool holds = q.Fields(1)->AsInteger() == 1;
            if (value->IsNull())
                m_null = holds;
            else
                m_values.insert(value->AsString(), holds);
        }
    }

    bool Alive() const { return !m_life.expired(); }

    bool Holds(const TField* field)
    {
        if (field->IsNull()) {
            if (!m_null)
                m_null = Ask(QVariant());
            return *m_null;
        }
        const QString text = field->AsString();
        if (const auto it = m_values.constFind(text); it != m_values.cend())
            return *it;
        const bool holds = Ask(text);
        m_values.insert(text, holds);
        return holds;
    }

private:
    bool Ask(const QVariant& value) const
    {
        TQuery q;
        q.DatabaseName = m_databaseName;
        q.SetSQL(m_overValue);
        q.ParamByName(QStringLiteral("V"))->SetValue(value);
        q.Open();
        return q.Fields(0)->AsInteger() == 1;
    }

    QString m_databaseName;
    QString m_over;
    QString m_overValue;
    std::weak_ptr<const void> m_life;
    QHash<QString, bool> m_values;
    std::optional<bool> m_null;
};

// The verdicts of the data sets' columns by their SQL, shared by every
// item that writes the same, while the data set lives.
std::shared_ptr<TServerVerdict> VerdictOf(const TJudgedColumn& column, const QString& over, const QString& overValue)
{
    using TKey = std::tuple<const TDataSet*, QString, QString, QString, QString>;
    thread_local std::map<TKey, std::shared_ptr<TServerVerdict>> kept;
    std::erase_if(kept, [](const auto& entry) { return !entry.second->Alive(); });
    if (kept.size() >= 64)
        kept.clear();
    const TKey key{column.Query, column.Query->DatabaseName, column.Table, column.Column, over};
    auto& slot = kept[key];
    if (!slot)
        slot = std::make_shared<TServerVerdict>(column, over, overValue);
    return slot;
}

// The SQL of an item's fields the server judges, written again whenever a
// condition value has changed or an item was bound since; null for an item
// the client compares itself.
class TItemVerdicts {
public:
    static TItemVerdicts* Of(const TCondItem& item)
    {
        thread_local std::unordered_map<const TCondItem*, std::unique_ptr<TItemVerdicts>> made;
        const uint64_t edition = ConditionValuesEdition();
        if (const auto it = made.find(&item); it != made.end() && it->second->m_edition == edition)
            return it->second->m_judged ? it->second.get() : nullptr;
        std::erase_if(made, [&](const auto& entry) { return entry.second->m_edition != edition; });
        if (made.size() >= 256)
            made.clear();
        auto& slot = made[&item];
        slot = std::make_unique<TItemVerdicts>(item, edition);
        return slot->m_judged ? slot.get() : nullptr;
    }

    TItemVerdicts(const TCondItem& item, uint64_t edition) : m_edition(edition)
    {
        if (!ServerJudgesItem(item))
            return;
        try {
            for (int i = 0; i < item.FieldCount && i < TCondItem::MaxFields; ++i) {
                TField* field = item.Fields[size_t(i)];
                const std::optional<TJudgedColumn> column = field ? JudgedColumnOf(field) : std::nullopt;
                if (!column)
                    return;
                TPlace place;
                place.Column = *column;
                place.Over = BuildSqlTextOver(item, stInterbase, field->FieldName(), QuotedSqlName(column->Column));
                place.OverValue = QStringLiteral("SELECT CASE WHEN ") +
                                  BuildSqlTextOver(item, stInterbase, field->FieldName(), QStringLiteral("X.V")) +
                                  QStringLiteral(" THEN 1 ELSE 0 END FROM (SELECT CAST(:V AS TYPE OF COLUMN ") +
                                  QuotedSqlName(column->Table) + u'.' + QuotedSqlName(column->Column) +
                                  QStringLiteral(") AS V FROM RDB$DATABASE) X");
                if (!ServerTakesCondition(place.Over)) {
                    m_refusal = QStringLiteral("Условие \"%1\": тексты поля %2 сравнивает сервер, а столько "
                                               "значений (%3) он сравнить не может.")
                                    .arg(item.Caption, ValueFieldOf(field)->FieldName())
                                    .arg(item.Values.Count());
                    return;
                }
                m_places[size_t(i)] = std::move(place);
            }
        } catch (const Exception& e) {
            // A value the server is not given (refused in words where the
            // condition is set): the client compares it as it can.
            m_refusal = e.Message();
            return;
        } catch (const std::exception& e) {
            m_refusal = QString::fromUtf8(e.what());
            return;
        }
        m_judged = true;
    }

    // Why the server cannot judge an item it would: empty when it can, or
    // when the client compares the item itself.
    const QString& Refusal() const { return m_refusal; }

    // Whether the field's value satisfies the item's SQL for the i-th field.
    bool Holds(int i, const TField* field)
    {
        TPlace& place = m_places[size_t(i)];
        if (!place.Verdict)
            place.Verdict = VerdictOf(place.Column, place.Over, place.OverValue);
        return place.Verdict->Holds(ValueFieldOf(field));
    }

private:
    struct TPlace {
        TJudgedColumn Column;
        QString Over;
        QString OverValue;
        std::shared_ptr<TServerVerdict> Verdict;
    };
    uint64_t m_edition;
    bool m_judged = false;
    QString m_refusal;
    std::array<TPlace, TCondItem::MaxFields> m_places;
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

// Whether the field's value is among the lookup's, one lookup a row; none
// where the set is not keyed as the field's text compares.
std::optional<bool> InLookup(const TValueLookup& lookup, uint8_t kind, const TField* field)
{
    switch (kind) {
    case vkNumber: ++g_comparisons; return lookup.HasNumber(TCellNumber(field));
    case vkDate: ++g_comparisons; return lookup.HasDate(TCellMoment(field));
    default: {
        const TCellText cell(FieldAsText(field), field->IsNull(), TextOrderOf(field));
        if (!lookup.Keys(cell.Order))
            return std::nullopt;
        ++g_comparisons;
        return lookup.HasText(cell);
    }
    }
}

bool MatchItem(const TCondItem& item)
{
    const int op = item.Operator;
    if (item.ValueKind != vkText && !IsComparison(op) && op != coRange)
        return true;
    // Texts in an order the program does not reproduce: as the server
    // finds, negation and all.
    if (TItemVerdicts* verdicts = item.ValueKind == vkText ? TItemVerdicts::Of(item) : nullptr) {
        for (int i = 0; i < item.FieldCount && i < TCondItem::MaxFields; ++i)
            if (item.Fields[size_t(i)] && verdicts->Holds(i, item.Fields[size_t(i)]))
                return true;
        return false;
    }
    const TValueLookup* lookup = TValueLookup::Serves(item) ? TValueLookup::Of(item) : nullptr;
    for (int i = 0; i < item.FieldCount; ++i) {
        const TField* field = ValueFieldOf(item.Fields[size_t(i)]);
        if (!field)
            continue;
        bool ok = false;
        const std::optional<bool> found = lookup ? InLookup(*lookup, item.ValueKind, field) : std::nullopt;
        if (found) {
            ok = *found != (op == coNotEqual);
        } else {
            switch (item.ValueKind) {
            case vkNumber: {
                const TCellNumber number(field);
                ok = FieldMatches(item, [&](const TValueItem& v) { return NumberValue(op, number, v); });
                break;
            }
            case vkDate: {
                const TCellMoment moment(field);
                ok = FieldMatches(item, [&](const TValueItem& v) { return DateValue(op, moment, v); });
                break;
            }
            default: {
                const TCellText cell(FieldAsText(field), field->IsNull(), TextOrderOf(field));
                ok = FieldMatches(item, [&](const TValueItem& v) { return TextValue(op, cell, v); });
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
// of the set on to their own tests, which only such rows reach. The other
// operators of one field are reduced together (CondFamilies.h). Made again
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
        std::vector<const TCondItem*> Members;  // all of them, where the set cannot answer
    };
    struct TReduced {
        const TField* Field = nullptr;
        std::unique_ptr<condfamilies::TFamily> Family;
    };
    // A step of reduced items: their family's place.
    struct TReducedStep {
        size_t Index;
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
        // The families by field, operator, negation and value kind; the
        // other operators by field.
        using TKey = std::tuple<const TField*, int, bool, int>;
        std::map<TKey, std::vector<const TCondItem*>> families;
        std::map<const TField*, std::vector<const TCondItem*>> reducible;
        std::vector<std::pair<const TCondItem*, std::optional<TKey>>> tested;
        for (const auto& item : group) {
            if (!item->IsActive() || (skipCalculated && ComputedOnClient(*item)))
                continue;
            const TField* field = item->FieldCount == 1 ? ValueFieldOf(item->Fields[0]) : nullptr;
            std::optional<TKey> key;
            if (field && Joins(*item)) {
                key = TKey{field, item->Operator, item->Negated, item->ValueKind};
                families[*key].push_back(item.get());
            } else if (field && Reduces(*item)) {
                reducible[field].push_back(item.get());
            }
            tested.emplace_back(item.get(), key);
        }
        std::unordered_map<const TCondItem*, size_t> reducedOf;
        for (const auto& [field, items] : reducible) {
            if (int(items.size()) < kItemsFrom)
                continue;
            for (auto& family : condfamilies::Reduce(field, items)) {
                for (const TCondItem* member : family->Members)
                    reducedOf[member] = m_reduced.size();
                m_reduced.push_back({field, std::move(family)});
            }
        }
        // In the group's order: a family where its first item stands.
        std::map<TKey, size_t> placed;
        std::vector<bool> reducedPlaced(m_reduced.size(), false);
        for (const auto& [item, key] : tested) {
            if (const auto it = reducedOf.find(item); it != reducedOf.end()) {
                if (!reducedPlaced[it->second]) {
                    reducedPlaced[it->second] = true;
                    m_steps.emplace_back(TReducedStep{it->second});
                }
                continue;
            }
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
            family.Members = members->second;
            placed[*key] = m_families.size();
            m_steps.emplace_back(m_families.size());
            m_families.push_back(std::move(family));
        }
        if (m_families.empty() && m_reduced.empty())
            m_steps.clear();
    }

    bool Match(const TCondGroup& group, bool skipCalculated) const
    {
        // No family: the items as they stand. A plan keeps no item of a
        // group without values, whose end would not move the edition.
        if (m_steps.empty()) {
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
            if (const auto* reduced = std::get_if<TReducedStep>(&step)) {
                const TReduced& family = m_reduced[reduced->Index];
                const std::optional<bool> holds = family.Family->Holds(family.Field);
                if (!holds) {
                    // A value the family cannot tell: its items one by one.
                    for (const TCondItem* member : family.Family->Members)
                        if (!MatchItem(*member))
                            return false;
                } else if (!*holds) {
                    return false;
                }
                continue;
            }
            const TFamily& family = m_families[std::get<size_t>(step)];
            const std::optional<bool> found = InLookup(*family.Lookup, family.Kind, family.Field);
            if (!found) {
                // A set not keyed as this field's text compares: its items one by one.
                for (const TCondItem* item : family.Members)
                    if (!MatchItem(*item))
                        return false;
                continue;
            }
            if (*found == family.NoneOf)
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
        if (item.Values.Count() == 0 || ServerJudgesItem(item))
            return false;
        if (item.ValueKind == vkText)
            return op == coEqual || op == coNotEqual || op == coLiteralEqual;
        return op == coEqual || op == coNotEqual;
    }

    // An item of an operator the families reduce (CondFamilies.h).
    static bool Reduces(const TCondItem& item)
    {
        const int op = item.Operator;
        if (item.Values.Count() == 0 || ServerJudgesItem(item))
            return false;
        if ((op >= coGreater && op <= coLessEqual) || op == coRange)
            return true;
        return item.ValueKind == vkText && op >= coIn && op <= coLike;
    }

    uint64_t m_edition;
    int m_count;
    std::vector<std::variant<const TCondItem*, size_t, TReducedStep>> m_steps;
    std::vector<TFamily> m_families;
    std::vector<TReduced> m_reduced;
};

} // namespace

uint64_t ConditionComparisons()
{
    return g_comparisons;
}

QString RefusedValueText(const TCondItem& item)
{
    if (!item.IsActive())
        return QString();
    if (const QString why = UncarriedValueText(item); !why.isEmpty())
        return why;
    const int op = item.Operator;
    const bool compared = IsComparison(op) || op == coRange;
    try {
        for (const auto& value : item.Values) {
            if (!compared)
                break;
            const bool from = op != coRange || !value->Value.IsNull();
            const bool to = op == coRange && !value->RangeEnd.IsNull();
            if (item.ValueKind == vkNumber) {
                if (from)
                    CondNumber(TValueItem::Text(value->Value));
                if (to)
                    CondNumber(TValueItem::Text(value->RangeEnd));
            } else if (item.ValueKind == vkDate) {
                if (from)
                    CondMoment(TValueItem::Text(value->Value));
                if (to)
                    CondMoment(TValueItem::Text(value->RangeEnd));
            }
        }
    } catch (const Exception& e) {
        return QStringLiteral("Условие \"%1\": ").arg(item.Caption) + e.Message();
    }
    if (ServerJudgesItem(item))
        return TItemVerdicts(item, ConditionValuesEdition()).Refusal();
    return QString();
}

QString RefusedValueText(const TCondGroup& group)
{
    int judged = 0;
    for (const auto& item : group) {
        if (const QString why = RefusedValueText(*item); !why.isEmpty())
            return why;
        judged += ServerJudgesItem(*item) ? 1 : 0;
    }
    // Each such condition costs a read of the table.
    if (judged > kJudgedItemsBound)
        return QStringLiteral("Слишком много условий (%1) по полям, тексты которых сравнивает сервер.").arg(judged);
    return QString();
}

int CompareCondMoments(const TCondMoment& a, const TCondMoment& b)
{
    if (a.Empty || b.Empty)
        return CondOrder(!a.Empty, !b.Empty);
    return filtervalues::CompareMoments(a.At, b.At);
}

TCondMoment CondMoment(const QString& text)
{
    TCondMoment moment;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return moment;
    if (!filtervalues::ReadDateTime(trimmed, moment.At))
        throw EConvertError(QStringLiteral("'%1' не является правильной датой").arg(trimmed));
    moment.Empty = false;
    return moment;
}

TCondMoment DayOf(TCondMoment moment)
{
    moment.At.Ms = 0;
    return moment;
}

bool ServerJudgesItem(const TCondItem& item)
{
    if (!item.IsActive() || item.ValueKind != vkText || item.Operator == coIn || item.Operator == coLike)
        return false;
    // Texts in an order the program does not reproduce, or in two orders
    // at once (the value's capitals are written once for every field).
    std::optional<TTextOrder> first;
    bool ownOrder = true;
    int bound = 0;
    for (int i = 0; i < item.FieldCount && i < TCondItem::MaxFields; ++i) {
        const TField* field = item.Fields[size_t(i)];
        if (!field)
            continue;
        ++bound;
        const TTextOrder order = TextOrderOf(field);
        if (!first)
            first = order;
        if (order.Kind == TTextOrder::Unknown || order != *first)
            ownOrder = false;
    }
    if (ownOrder || bound == 0)
        return false;
    for (int i = 0; i < item.FieldCount && i < TCondItem::MaxFields; ++i)
        if (item.Fields[size_t(i)] && !JudgedColumnOf(item.Fields[size_t(i)]))
            return false;
    return true;
}

filtervalues::TDecimal CondNumber(const QString& text)
{
    // The texts the program reads as numbers, and their digits exactly.
    const double number = StrToFloat(text.trimmed());
    QString written = text.trimmed();
    written.replace(FormatSettings().DecimalSeparator, u'.');
    if (written.startsWith(u'+'))
        written.remove(0, 1);
    filtervalues::TDecimal value;
    if (filtervalues::ReadDecimal(written, value))
        return value;
    if (std::isnan(number)) {
        value.Exponent = kNotANumber;
        return value;
    }
    if (std::isinf(number)) {
        value.Digits = "1";
        value.Exponent = 1000;
        value.Negative = number < 0;
        return value;
    }
    filtervalues::ReadDecimal(QString::number(number, 'g', 17), value);
    return value;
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
    const QString left = Capitals(order, a);
    const QString right = Capitals(order, b);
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
