#include "filters/CondMatch.h"

#include "common/FieldAccess.h"
#include "common/FuzzyMatch.h"
#include "common/NullDate.h"
#include "common/SysUtils.h"
#include "common/TextUtils.h"
#include "dataset/FieldOrigins.h"
#include "filters/CondCompare.h"
#include "filters/FilterValues.h"

#include <QCoreApplication>

#include <unordered_map>

namespace {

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

// One field against the values: the first satisfying value decides; for
// "не равно" every value has to differ.
template <class Test>
bool FieldMatches(const TCondItem& item, Test test)
{
    const bool allOf = item.Operator == coNotEqual;
    for (const auto& value : item.Values) {
        const bool ok = test(*value);
        if (ok != allOf)
            return ok;
    }
    return allOf;
}

bool MatchOccurrence(const TCondItem& item)
{
    for (int i = 0; i < item.FieldCount; ++i) {
        const TField* field = ValueFieldOf(item.Fields[size_t(i)]);
        if (!field)
            continue;
        const QString text = FieldAsText(field).toUpper();
        for (const auto& value : item.Values) {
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
    for (int i = 0; i < item.FieldCount; ++i) {
        const TField* field = ValueFieldOf(item.Fields[size_t(i)]);
        if (!field)
            continue;
        bool ok = false;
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

} // namespace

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
    if (group.CallbackInterval >= 1 && ++group.RecordCounter > group.CallbackInterval) {
        QCoreApplication::processEvents();
        group.RecordCounter = 0;
    }
    for (const auto& item : group) {
        if (!item->IsActive())
            continue;
        if (skipCalculated && ComputedOnClient(*item))
            continue;
        if (!MatchItem(*item))
            return false;
    }
    return true;
}
