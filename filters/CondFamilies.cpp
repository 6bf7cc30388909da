#include "filters/CondFamilies.h"

#include "filters/CondCells.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <bit>
#include <map>

namespace condfamilies {

namespace {

using namespace condcells;

bool IsOrderOperator(int op) { return op >= coGreater && op <= coLessEqual; }

// ---------------------------------------------------------------- orders

// The kinds of value an order family compares, each as the record test
// compares a field's value with it: Order is the field's value against a
// value, Compare two values in the same order.
class TNumbers {
public:
    using TValue = TConverted;
    using TCell = TCellNumber;

    explicit TNumbers(const TField* field) : m_decimals(filtervalues::DecimalsOf(*field)) {}

    bool Read(const QString& text, TValue& out, bool) const
    {
        try {
            out.Decimal = CondNumber(text.trimmed());
        } catch (const std::exception&) {
            return false;
        }
        if (out.Decimal.Exponent == kNotANumber)
            return false;
        out.Number = filtervalues::DoubleOf(out.Decimal);
        return true;
    }
    // A whole or fixed-decimal column compares exactly, on its grid (two
    // values between the same neighbours compare alike whether strict or
    // not); a double column compares doubles, where two values may be one.
    int Compare(const TValue& a, const TValue& b) const
    {
        return m_decimals < 0 ? CondOrder(a.Number, b.Number) : filtervalues::CompareDecimals(a.Decimal, b.Decimal);
    }
    TCell Cell(const TField* field) const { return TCellNumber(field); }
    // None for a fixed-decimal value past the 64-bit grid, compared as a
    // double.
    std::optional<int> Order(const TCell& cell, const TValue& value) const
    {
        if (cell.Decimals != m_decimals)
            return std::nullopt;
        return cell.Order(value);
    }

private:
    int m_decimals;
};

class TTexts {
public:
    using TValue = QString;
    using TCell = TCellText;

    explicit TTexts(const TField* field) : m_order(TextOrderOf(field)) {}

    // An order the program reproduces only: its comparison is one of keys.
    bool Usable() const { return m_order.Kind != TTextOrder::Unknown; }
    // A range's end without its trailing blanks (one that begins with a
    // blank compares another text of the field); any other value trimmed.
    // A value the order cannot encode is compared otherwise.
    bool Read(const QString& text, TValue& out, bool rangeEnd) const
    {
        const QStringView value = rangeEnd ? TrimRightBlanks(text) : filtervalues::TrimSpaces(text);
        if (rangeEnd && value.startsWith(u' '))
            return false;
        QByteArray bytes;
        if (!filtervalues::EncodeForOrder(m_order, Capitals(m_order, value), bytes))
            return false;
        out = value.toString();
        return true;
    }
    int Compare(const TValue& a, const TValue& b) const { return CondTextOrder(m_order, a, b); }
    TCell Cell(const TField* field) const { return TCellText(FieldAsText(field), field->IsNull(), m_order); }
    std::optional<int> Order(const TCell& cell, const TValue& value) const
    {
        return CondTextOrder(m_order, cell.Trimmed, value);
    }

private:
    TTextOrder m_order;
};

class TDates {
public:
    using TValue = TCondMoment;
    using TCell = TCellMoment;

    explicit TDates(const TField* field) : m_dateOnly(field->DataType() == ftDate) {}

    bool Read(const QString& text, TValue& out, bool) const
    {
        try {
            out = CondMoment(text.trimmed());
        } catch (const std::exception&) {
            return false;
        }
        if (m_dateOnly)
            out = DayOf(out);
        return true;
    }
    int Compare(const TValue& a, const TValue& b) const { return CompareCondMoments(a, b); }
    TCell Cell(const TField* field) const { return TCellMoment(field); }
    std::optional<int> Order(const TCell& cell, const TValue& value) const
    {
        return CompareCondMoments(cell.Moment, value);
    }

private:
    bool m_dateOnly;
};

// "больше", "меньше" and their "или равно", negated or not, and the
// ranges of one field: the tightest lower and upper bound of them all,
// the ranges the value may fall in none of, and those of each item of
// several ranges, which it must fall in one of.
template <class TKind>
class TOrderFamily : public TFamily {
    using TValue = typename TKind::TValue;
    using TCell = typename TKind::TCell;

public:
    explicit TOrderFamily(TKind kind) : m_kind(std::move(kind)) {}

    // Takes the item when every value of it reads; else leaves it.
    bool Take(const TCondItem& item)
    {
        const int op = item.Operator;
        if (item.Values.Count() == 0)
            return false;
        if (IsOrderOperator(op)) {
            // The values are joined by OR: "больше" any of them is more
            // than the least, "меньше" any of them less than the greatest.
            std::optional<TValue> least, most;
            for (const auto& value : item.Values) {
                TValue v;
                if (!m_kind.Read(TValueItem::Text(value->Value), v, false))
                    return false;
                if (!least || m_kind.Compare(v, *least) < 0)
                    least = v;
                if (!most || m_kind.Compare(v, *most) > 0)
                    most = v;
            }
            const bool negated = item.Negated;
            switch (op) {
            case coGreater: negated ? Upper(*least, false) : Lower(*least, true); break;
            case coGreaterEqual: negated ? Upper(*least, true) : Lower(*least, false); break;
            case coLess: negated ? Lower(*most, false) : Upper(*most, true); break;
            default: negated ? Lower(*most, true) : Upper(*most, false); break;
            }
            Members.push_back(&item);
            return true;
        }
        if (op != coRange)
            return false;
        std::vector<TRange> ranges;
        for (const auto& value : item.Values) {
            TRange range;
            for (const auto& [holder, end] : {std::pair{&value->Value, &range.From}, std::pair{&value->RangeEnd, &range.To}}) {
                if (holder->IsNull())
                    continue;
                TValue v;
                if (!m_kind.Read(TValueItem::Text(*holder), v, true))
                    return false;
                *end = v;
            }
            ranges.push_back(std::move(range));
        }
        if (item.Negated) {
            m_outside.insert(m_outside.end(), ranges.begin(), ranges.end());
        } else if (ranges.size() == 1) {
            if (ranges[0].From)
                Lower(*ranges[0].From, false);
            if (ranges[0].To)
                Upper(*ranges[0].To, false);
        } else {
            m_inside.push_back(std::move(ranges));
        }
        Members.push_back(&item);
        return true;
    }

    // The ranges sorted and merged, once every item is taken.
    void Close()
    {
        m_outside = Merged(std::move(m_outside));
        for (auto& ranges : m_inside)
            ranges = Merged(std::move(ranges));
    }

    std::optional<bool> Holds(const TField* field) const override
    {
        const TCell cell = m_kind.Cell(field);
        ++g_comparisons;
        if (m_lower) {
            const std::optional<int> c = m_kind.Order(cell, m_lower->Value);
            if (!c)
                return std::nullopt;
            if (*c < 0 || (*c == 0 && m_lower->Strict))
                return false;
        }
        if (m_upper) {
            const std::optional<int> c = m_kind.Order(cell, m_upper->Value);
            if (!c)
                return std::nullopt;
            if (*c > 0 || (*c == 0 && m_upper->Strict))
                return false;
        }
        if (!m_outside.empty()) {
            const std::optional<bool> in = Within(cell, m_outside);
            if (!in)
                return std::nullopt;
            if (*in)
                return false;
        }
        for (const auto& ranges : m_inside) {
            const std::optional<bool> in = Within(cell, ranges);
            if (!in)
                return std::nullopt;
            if (!*in)
                return false;
        }
        return true;
    }

private:
    struct TBound {
        TValue Value;
        bool Strict = false;
    };
    // A range from a value to another, both taken; an absent end is open.
    struct TRange {
        std::optional<TValue> From;
        std::optional<TValue> To;
    };

    void Lower(const TValue& value, bool strict)
    {
        const int c = m_lower ? m_kind.Compare(value, m_lower->Value) : 1;
        if (c > 0 || (c == 0 && strict))
            m_lower = TBound{value, strict};
    }
    void Upper(const TValue& value, bool strict)
    {
        const int c = m_upper ? m_kind.Compare(value, m_upper->Value) : -1;
        if (c < 0 || (c == 0 && strict))
            m_upper = TBound{value, strict};
    }

    // Sorted by their start (an open one first), the overlapping ones one;
    // a range that ends before it starts holds no value and goes.
    std::vector<TRange> Merged(std::vector<TRange> ranges) const
    {
        std::erase_if(ranges, [this](const TRange& r) { return r.From && r.To && m_kind.Compare(*r.From, *r.To) > 0; });
        std::stable_sort(ranges.begin(), ranges.end(), [this](const TRange& a, const TRange& b) {
            if (!a.From || !b.From)
                return !a.From && b.From;
            return m_kind.Compare(*a.From, *b.From) < 0;
        });
        std::vector<TRange> merged;
        for (TRange& range : ranges) {
            if (!merged.empty()) {
                TRange& last = merged.back();
                if (!last.To)
                    break;  // open to the end: it holds every later one
                if (!range.From || m_kind.Compare(*range.From, *last.To) <= 0) {
                    if (!range.To || m_kind.Compare(*range.To, *last.To) > 0)
                        last.To = range.To;
                    continue;
                }
            }
            merged.push_back(std::move(range));
        }
        return merged;
    }

    // Whether the value falls in one of the sorted, separate ranges: the
    // last that starts at or below it is the only one it can fall in.
    std::optional<bool> Within(const TCell& cell, const std::vector<TRange>& ranges) const
    {
        ++g_comparisons;
        size_t low = 0, high = ranges.size();
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            bool started = true;
            if (ranges[middle].From) {
                const std::optional<int> c = m_kind.Order(cell, *ranges[middle].From);
                if (!c)
                    return std::nullopt;
                started = *c >= 0;
            }
            if (started)
                low = middle + 1;
            else
                high = middle;
        }
        if (low == 0)
            return false;
        const TRange& range = ranges[low - 1];
        if (!range.To)
            return true;
        const std::optional<int> c = m_kind.Order(cell, *range.To);
        if (!c)
            return std::nullopt;
        return *c <= 0;
    }

    TKind m_kind;
    std::optional<TBound> m_lower, m_upper;
    std::vector<TRange> m_outside;
    std::vector<std::vector<TRange>> m_inside;
};

template <class TKind>
std::unique_ptr<TFamily> OrderFamily(TKind kind, const std::vector<const TCondItem*>& items)
{
    auto family = std::make_unique<TOrderFamily<TKind>>(std::move(kind));
    for (const TCondItem* item : items)
        family->Take(*item);
    family->Close();
    return family;
}

// ---------------------------------------------------------------- texts

// The texts of one text operator's values, as a cell's text is looked up
// by its parts: the set, the lengths of its texts, and for "входит в" the
// parts of its texts with how many texts hold each.
struct TKeys {
    QSet<QString> Set;
    std::vector<qsizetype> Lengths;
    QHash<QString, int> Parts;

    void Add(const QString& key) { Set.insert(key); }
    // Done adding: the lengths, and the parts when asked for; false when
    // the parts would be more than a set should hold.
    bool Close(bool parts)
    {
        QSet<qsizetype> lengths;
        for (const QString& key : Set)
            lengths.insert(key.size());
        Lengths.assign(lengths.begin(), lengths.end());
        std::sort(Lengths.begin(), Lengths.end());
        if (!parts)
            return true;
        qint64 total = 0;
        for (const QString& key : Set)
            total += qint64(key.size()) * (key.size() + 1) / 2 + 1;
        if (total > kPartsBound)
            return false;
        for (const QString& key : Set) {
            QSet<QString> own;
            for (qsizetype from = 0; from <= key.size(); ++from)
                for (qsizetype length = 0; from + length <= key.size(); ++length)
                    own.insert(key.mid(from, length));
            for (const QString& part : own)
                ++Parts[part];
        }
        return true;
    }

    static constexpr qint64 kPartsBound = 2000000;
};

// "начинается с", "заканчивается на", "включает в себя" and "входит в" of
// one field: the texts negated items name, which the field's may match
// none of; those single items name, which it must match each of; and the
// texts of each item of several, which it must match one of.
class TTextFamily : public TFamily {
public:
    TTextFamily(int op, const TTextOrder& order) : m_op(op), m_order(order) {}

    bool Take(const TCondItem& item)
    {
        if (item.Operator != m_op || item.Values.Count() == 0)
            return false;
        std::vector<QString> keys;
        for (const auto& value : item.Values) {
            const std::optional<QString> key = Key(TValueItem::Text(value->Value));
            if (!key)
                return false;
            keys.push_back(*key);
        }
        if (item.Negated) {
            for (const QString& key : keys)
                m_none.Add(key);
        } else if (keys.size() == 1) {
            m_all.Add(keys.front());
        } else {
            m_any.emplace_back();
            for (const QString& key : keys)
                m_any.back().Add(key);
        }
        Members.push_back(&item);
        return true;
    }

    // False when the texts are more than a family should look up.
    bool Close()
    {
        const bool parts = m_op == coIn;
        if (!m_none.Close(parts) || !m_all.Close(parts))
            return false;
        for (TKeys& keys : m_any)
            if (!keys.Close(parts))
                return false;
        // Texts a cell must begin (end) with all: the longest, which every
        // other must begin (end).
        if (m_op == coBeginsWith || m_op == coEndsWith) {
            for (const QString& key : m_all.Set)
                if (key.size() > m_longest.size())
                    m_longest = key;
            for (const QString& key : m_all.Set)
                if (m_op == coBeginsWith ? !m_longest.startsWith(key) : !m_longest.endsWith(key))
                    m_never = true;
        }
        return true;
    }

    std::optional<bool> Holds(const TField* field) const override
    {
        ++g_comparisons;
        const TCellText cell(FieldAsText(field), field->IsNull(), m_order);
        // "входит в": the cell's text without its trailing blanks, in the
        // value's; the others: the value in the cell's trimmed text, a null
        // cell matching none.
        const QString text = m_op == coIn ? Capitals(m_order, TrimRightBlanks(cell.Raw)) : cell.Trimmed;
        const bool null = m_op != coIn && cell.Null;
        if (!m_none.Set.isEmpty() && !null && Matches(m_none, text, 1))
            return false;
        if (!m_all.Set.isEmpty() && (null || !MatchesAll(text)))
            return false;
        for (const TKeys& keys : m_any)
            if (null || !Matches(keys, text, 1))
                return false;
        return true;
    }

private:
    // The text a value is looked up by, as the record test matches it; none
    // for a pattern with wildcards.
    std::optional<QString> Key(const QString& text) const
    {
        QString key;
        switch (m_op) {
        case coBeginsWith: key = Capitals(m_order, TrimRightKeepBlank(text)); break;
        case coEndsWith: key = Capitals(m_order, filtervalues::TrimSpaces(text)); break;
        case coContains: key = Capitals(m_order, text); break;
        default: return Capitals(m_order, filtervalues::TrimSpaces(text));
        }
        if ((m_op == coBeginsWith || m_op == coEndsWith) && key.isEmpty())
            key = QStringLiteral(" ");
        for (const QChar c : key)
            if (c == u'*' || c == u'?' || c.isSurrogate())
                return std::nullopt;
        return key;
    }

    // Whether at least `least` texts of the keys match the cell's text.
    bool Matches(const TKeys& keys, const QString& text, int least) const
    {
        if (m_op == coIn) {
            const auto it = keys.Parts.constFind(text);
            return it != keys.Parts.cend() && *it >= least;
        }
        QSet<QString> found;
        for (const qsizetype length : keys.Lengths) {
            if (length > text.size())
                break;
            const qsizetype last = m_op == coContains ? text.size() - length : 0;
            for (qsizetype from = 0; from <= last; ++from) {
                const QString part = m_op == coEndsWith ? text.right(length) : text.mid(from, length);
                if (!keys.Set.contains(part))
                    continue;
                if (least == 1)
                    return true;
                found.insert(part);
                if (found.size() >= least)
                    return true;
            }
        }
        return false;
    }

    bool MatchesAll(const QString& text) const
    {
        if (m_op == coBeginsWith || m_op == coEndsWith)
            return !m_never && (m_op == coBeginsWith ? text.startsWith(m_longest) : text.endsWith(m_longest));
        return Matches(m_all, text, int(m_all.Set.size()));
    }

    int m_op;
    TTextOrder m_order;
    TKeys m_none, m_all;
    std::vector<TKeys> m_any;
    QString m_longest;
    bool m_never = false;
};

// The edit distance of two texts, bit-parallel over a text of at most 64
// characters (Myers, in Hyyrö's form for whole texts): a few machine words
// a character of the other, where the table of distances costs a cell for
// each pair of characters.
class TShortText {
public:
    static constexpr qsizetype kMaxLength = 64;

    explicit TShortText(const QString& text) : m_text(text), m_letters(Letters(text))
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            auto it = std::find_if(m_masks.begin(), m_masks.end(), [c](const auto& m) { return m.first == c; });
            if (it == m_masks.end())
                it = m_masks.insert(m_masks.end(), {c, 0});
            it->second |= uint64_t(1) << i;
        }
    }

    const QString& Text() const { return m_text; }

    // The characters of a text in 64 classes: a character of one text
    // whose class the other lacks costs an edit at least, so the classes
    // each lacks of the other bound the distance from below.
    static uint64_t Letters(const QString& text)
    {
        uint64_t letters = 0;
        for (const QChar c : text)
            letters |= uint64_t(1) << (c.unicode() % 64);
        return letters;
    }
    int LeastDistance(uint64_t other) const
    {
        return std::max(std::popcount(m_letters & ~other), std::popcount(other & ~m_letters));
    }

    int Distance(const QString& other) const
    {
        const qsizetype m = m_text.size();
        if (m == 0)
            return int(other.size());
        const uint64_t last = uint64_t(1) << (m - 1);
        uint64_t pv = m == 64 ? ~uint64_t(0) : (uint64_t(1) << m) - 1;
        uint64_t mv = 0;
        int score = int(m);
        for (const QChar ch : other) {
            const char16_t c = ch.unicode();
            uint64_t eq = 0;
            for (const auto& [own, mask] : m_masks)
                if (own == c) {
                    eq = mask;
                    break;
                }
            const uint64_t xv = eq | mv;
            const uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
            uint64_t ph = mv | ~(xh | pv);
            uint64_t mh = pv & xh;
            if (ph & last)
                ++score;
            else if (mh & last)
                --score;
            ph = (ph << 1) | 1;
            mh <<= 1;
            pv = mh | ~(xv | ph);
            mv = ph & xv;
        }
        return score;
    }

private:
    QString m_text;
    uint64_t m_letters;
    std::vector<std::pair<char16_t, uint64_t>> m_masks;
};

// "похоже на" of one field: the texts of the values by their length, each
// cell's text compared only with those of a length it can be alike with.
// The negated items' texts the cell may be alike with none of; a single
// item's it must be alike with; each item of several, with one of its.
class TLikeFamily : public TFamily {
public:
    bool Take(const TCondItem& item)
    {
        if (item.Operator != coLike || item.Values.Count() == 0)
            return false;
        std::vector<QString> texts;
        for (const auto& value : item.Values) {
            const QString text = Fold(TValueItem::Text(value->Value));
            if (text.size() > TShortText::kMaxLength)
                return false;
            texts.push_back(text);
        }
        TByLength* into = nullptr;
        if (item.Negated)
            into = &m_none;
        else
            into = &m_some.emplace_back();
        // An empty text is alike with none (FuzzyMatch).
        for (const QString& text : texts)
            if (!text.isEmpty())
                (*into)[text.size()].emplace_back(text);
        Members.push_back(&item);
        return true;
    }

    std::optional<bool> Holds(const TField* field) const override
    {
        ++g_comparisons;
        const QString text = Fold(FieldAsText(field));
        if (AnyAlike(m_none, text))
            return false;
        for (const TByLength& texts : m_some)
            if (!AnyAlike(texts, text))
                return false;
        return true;
    }

private:
    using TByLength = std::map<qsizetype, std::vector<TShortText>>;

    // As FuzzyMatch reads the field's text and the value.
    static QString Fold(const QString& text) { return filtervalues::TrimSpaces(text).toString().trimmed().toUpper(); }

    // Alike as FuzzyMatch finds them: the similarity, one less the edit
    // distance over the longer length, at least the threshold. The
    // distance is at least the difference of the lengths.
    static bool Alike(qsizetype n, qsizetype m, int distance)
    {
        return 1.0 - double(distance) / double(std::max(n, m)) >= kThreshold;
    }

    static bool AnyAlike(const TByLength& texts, const QString& text)
    {
        const qsizetype n = text.size();
        if (n == 0)
            return false;
        const uint64_t letters = TShortText::Letters(text);
        for (const auto& [m, group] : texts) {
            // The most edits that leave texts of these lengths alike.
            int most = int(std::abs(n - m));
            if (!Alike(n, m, most))
                continue;
            while (Alike(n, m, most + 1))
                ++most;
            for (const TShortText& value : group)
                if (value.LeastDistance(letters) <= most && Alike(n, m, value.Distance(text)))
                    return true;
        }
        return false;
    }

    static constexpr double kThreshold = 0.7;
    TByLength m_none;
    std::vector<TByLength> m_some;
};

// ---------------------------------------------------------------- the items

}  // namespace

std::vector<std::unique_ptr<TFamily>> Reduce(const TField* field, const std::vector<const TCondItem*>& items)
{
    std::vector<std::unique_ptr<TFamily>> out;
    const auto keep = [&out](std::unique_ptr<TFamily> family) {
        if (family->Members.size() >= 2)
            out.push_back(std::move(family));
    };
    std::vector<const TCondItem*> numbers, dates, texts;
    for (const TCondItem* item : items)
        (item->ValueKind == vkNumber ? numbers : item->ValueKind == vkDate ? dates : texts).push_back(item);
    if (!numbers.empty())
        keep(OrderFamily(TNumbers(field), numbers));
    if (!dates.empty())
        keep(OrderFamily(TDates(field), dates));
    if (texts.empty())
        return out;
    const TTextOrder order = TextOrderOf(field);
    if (TTexts kind(field); kind.Usable())
        keep(OrderFamily(kind, texts));
    for (const int op : {coBeginsWith, coEndsWith, coContains, coIn}) {
        auto family = std::make_unique<TTextFamily>(op, order);
        for (const TCondItem* item : texts)
            family->Take(*item);
        if (family->Close())
            keep(std::move(family));
    }
    auto like = std::make_unique<TLikeFamily>();
    for (const TCondItem* item : texts)
        like->Take(*item);
    keep(std::move(like));
    return out;
}

}  // namespace condfamilies
