/*
 * Turns a group of filter conditions into the condition text of a server query, or into a readable
 * description that keeps the same brackets and joins. The group is walked item by item and field
 * by field; each field gets its column expression, and a builder turns each value into one
 * comparison, renders it and joins the results. Whether null rows belong to an item is one flag
 * passed by reference: it starts from the item's negation, is corrected as values are read, and is
 * cleared by a linked-table subquery that writes the null rows itself. The flag may therefore be
 * read only after the builder has finished.
 */
#include "filters/CondText.h"

#include "common/FmtSQL.h"
#include "common/NullDate.h"
#include "common/SqlNames.h"
#include "common/SysUtils.h"
#include "common/TextUtils.h"
#include "configbase/TblInfoBase.h"
#include "database/ServerStoredObject.h"
#include "filters/CondCompare.h"
#include "filters/CondMatch.h"
#include "filters/FilterValues.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"

#include <cmath>
#include <optional>

namespace {

const QString kOr = QStringLiteral(" OR ");

// Cuts the blank character alone; tabs and line breaks stay. A text of blanks alone becomes empty,
// so a caller that needs a visible value must put one back, as TextCmp does.
QString TrimBlanksRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

// A text literal of the formatter, quotes doubled; a blank text stays " ".
QString TextLiteral(const QString& text)
{
    return FmtSQL(TMValue(text));
}

// A number compared as the client compares it, as a double. Firebird
// takes a literal of exact digits into a FLOAT column's single precision
// (FL = 16777217 holds for 16777216), a double only as a double: a value
// single precision does not hold goes as one.
QString NumberLiteral(double number, int serverType)
{
    // 0.5 survives the trip through float and keeps the plain literal; 0.1 and 16777217 do not and
    // go out as doubles. The finite test stands before the comparison because NaN equals nothing,
    // itself included, and would otherwise reach DoubleLiteral.
    if (serverType != stInterbase || !std::isfinite(number) || double(float(number)) == number)
        return FmtSQL(TMValue(number));
    return filtervalues::DoubleLiteral(number);
}

// Operators outside the plain comparisons give an empty sign, and Render would then set field and
// value side by side with nothing between. Callers pass only the operators listed here or write
// their own sign.
const char* OpText(int op)
{
    switch (op) {
    case coEqual:
    case coLiteralEqual: return "=";
    case coNotEqual: return "<>";
    case coGreater: return ">";
    case coLess: return "<";
    case coGreaterEqual: return ">=";
    case coLessEqual: return "<=";
    default: return "";
    }
}

// One compared value: a field, an operator and a value; a null test; or a
// whole form that needs no field at all.
struct TCmp {
    // May be a whole expression such as UPPER(TRIM(X)), not only a column name. Build compares
    // these texts to see whether all values are tested against the same thing.
    QString Field;
    // Render joins field, sign and value with no blanks between, so a sign made of a word carries
    // its own, as in " LIKE ".
    QString Op;
    // Finished SQL text, already quoted and escaped; for BETWEEN it holds both ends with the AND
    // between them.
    QString Value;
    // With any mode other than lnCompare the sign and the value are ignored and only the field is
    // tested.
    int NullMode = lnCompare;
    // When not empty it wins over all the other members. The constants are recognised by their
    // exact text, "1=0" and "1=1", in Build and NumberCmp, so they must be spelled the same
    // everywhere.
    QString Whole = {};
};

// Subquery marks a text that already holds its own negation, so JoinParts must not put a second
// NOT around it.
struct TPart {
    QString Text;
    bool Subquery = false;
};

// The values' parts joined: by OR, by AND when the item excludes them.
QString JoinParts(const TCondItem& item, const QList<TPart>& parts, const QString& orWord, const QString& andWord,
                  const QString& notWord)
{
    // "= a" or "= b" joins by OR; excluding the item gives NOT(= a) AND NOT(= b). "Not equal"
    // starts from AND, and negating it turns back to OR: NOT(<> a) OR NOT(<> b) accepts a row
    // equal to either.
    const bool allOf = item.Negated != (item.Operator == coNotEqual);
    QString out;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString part = parts[i].Text;
        if (item.Negated && !parts[i].Subquery)
            part = notWord + part + u')';
        // A single part comes back without brackets, as the callers bracket the whole. With
        // several parts each gets its own, because a subquery part may hold an OR that a
        // neighbouring AND would otherwise split.
        if (parts.size() == 1)
            return part;
        out += u'(' + part + u')';
        if (i + 1 < parts.size())
            out += allOf ? andWord : orWord;
    }
    return out;
}

// Builds the text of one item over one column expression. It keeps references to the item, the
// null flag and the link, so these must outlive it, and Build is meant to run once: the null flag
// and m_firstValue carry state from one value to the next.
class TItemBuilder {
public:
    TItemBuilder(const TCondItem& item, int serverType, const QString& fieldExpr, bool& includeNulls,
                 const std::optional<TLinkSubquery>& link, const TField* bound)
        : m_item(item), m_server(serverType), m_field(fieldExpr), m_nulls(includeNulls), m_link(link)
    {
        // The first bound field gives the text order, and the loop stops once it is set. With no
        // bound field m_order stays empty and a default order is used.
        for (int i = 0; i < item.FieldCount && i < TCondItem::MaxFields && !m_order; ++i)
            if (item.Fields[size_t(i)])
                m_order = TextOrderOf(item.Fields[size_t(i)]);
        // A linked table's value is compared as a double, as it always was.
        if (bound && !link)
            m_decimals = filtervalues::DecimalsOf(*ValueFieldOf(bound));
        // Stays false over a link or without a bound field, and the values then keep their time
        // part.
        m_dateOnly = bound && !link && ValueFieldOf(bound)->DataType() == ftDate;
    }

    // Reads every value into a comparison and picks one of three forms: a short list is simply
    // joined, a long one of equalities over one field becomes value lists, and another long one is
    // joined only while it fits the nesting bound. Anything longer throws instead of being cut
    // short.
    QString Build()
    {
        // Refused before any statement, in the program's words.
        if (const QString why = UncarriedValueText(m_item); !why.isEmpty())
            throw Exception(why);
        QList<TPart> parts;
        QList<TCmp> cmps;
        for (const auto& value : m_item.Values) {
            // Stays empty when the kind of value or the operator has no server form; the value is
            // then left out of both lists.
            std::optional<TCmp> cmp;
            switch (m_item.ValueKind) {
            case vkText: cmp = TextCmp(*value); break;
            case vkNumber: cmp = NumberCmp(*value); break;
            case vkDate: cmp = DateCmp(*value); break;
            default: break;
            }
            if (cmp) {
                // Rendering must follow the reading of the same value: reading updates the null
                // flag through Substitute, and over a link BuildLinkSubquery consumes it here.
                parts << Render(*cmp);
                cmps << *cmp;
            }
        }
        if (parts.size() <= AnyOfListLength(m_server))
            return JoinParts(m_item, parts, QStringLiteral(" OR "), QStringLiteral(" AND "), QStringLiteral("NOT ("));
        // A run of single ORs nests one level a value where the server
        // parses it, and a deep one ends the embedded engine's process:
        // values of one column to equal as lists, else refused.
        // A value no row of the column equals adds nothing to them.
        QStringList values;
        // Counts the comparisons the list form can stand for. The form is used only if this
        // reaches the number of comparisons, so one unsuitable value rules it out for all.
        qsizetype taken = 0;
        QString field;
        for (const TCmp& c : cmps) {
            // Lists express "equals any of" alone: excluded and unequal values join the other way,
            // and over a link each value is a subquery of its own.
            if (m_link || m_item.Negated || m_item.Operator == coNotEqual)
                break;
            ++taken;
            // Counted as taken though it adds no value: 0.125 against a column with two decimals
            // equals no row, while 1.25 beside it still goes into the list.
            if (c.Whole == u"1=0")
                continue;
            // The list form needs a plain "=" against one and the same field text. An empty date,
            // which turns into IS NULL, ends the run here.
            if (!c.Whole.isEmpty() || c.NullMode != lnCompare || c.Op != u"=" || (!field.isEmpty() && c.Field != field)) {
                --taken;
                break;
            }
            field = c.Field;
            values << c.Value;
        }
        // When each value turned out to be impossible the list would be empty, so the constant
        // that accepts no row stands in for it.
        if (taken == cmps.size())
            return values.isEmpty() ? QStringLiteral("1=0") : SqlAnyOfCondition(field, values, m_server);
        // The joined form may use only half of the bound: with a bound of 100, 50 parts pass and
        // 51 throw.
        if (2 * parts.size() <= ConditionNestingBound())
            return JoinParts(m_item, parts, QStringLiteral(" OR "), QStringLiteral(" AND "), QStringLiteral("NOT ("));
        throw Exception(QStringLiteral("Слишком много значений в условии \"%1\" (%2) для отбора на сервере")
                            .arg(m_item.Caption)
                            .arg(parts.size()));
    }

private:
    // Whether the null rows belong to the item: a null field stands for a
    // substitute value that satisfies a value or not. "не равно" joins its
    // values the other way round.
    void Substitute(bool satisfies)
    {
        // Here one satisfied value settles the matter. The flag starts as the item's negation, so
        // a plain item goes from false to true and an excluded one from true to false; a value
        // that is not satisfied leaves it alone.
        if (m_item.Operator != coNotEqual) {
            if (satisfies)
                m_nulls = !m_item.Negated;
        } else if (m_firstValue) {
            // The first value replaces the starting flag, which was set for values joined by OR
            // and would spoil the chain of ANDs that follows.
            m_nulls = satisfies != m_item.Negated;
        } else if (m_item.Negated) {
            m_nulls = m_nulls || !satisfies;
        } else {
            // A null number stands for 0: with "<> 0" and "<> 5" the first gives false, and false
            // it stays after the second, so null rows are left out.
            m_nulls = m_nulls && satisfies;
        }
        m_firstValue = false;
    }

    TPart Render(const TCmp& c)
    {
        // Tested first, since a constant has no field to build with; over a link it also needs no
        // subquery.
        if (!c.Whole.isEmpty())
            return {c.Whole, false};
        // The negation is handed over with the comparison, so the part is marked as a subquery to
        // keep JoinParts from negating it again.
        if (m_link)
            return {BuildLinkSubquery(*m_link, c.Op, c.Field, c.Value, m_nulls, m_item.Negated, c.NullMode), true};
        switch (c.NullMode) {
        case lnIsNull: return {c.Field + QStringLiteral(" IS NULL")};
        case lnIsNotNull: return {c.Field + QStringLiteral(" IS NOT NULL")};
        default: return {c.Field + c.Op + c.Value};
        }
    }

    // A null field against a value, as the client orders its blank text.
    int BlankOrder(const QString& value) const
    {
        // The sign is that of the blank against the value: zero or more means that a null field
        // ranks at or above the value.
        return CondTextOrder(m_order.value_or(TTextOrder{}), QStringLiteral(" "), value);
    }

    // The value in capitals as the server's UPPER writes them for the column.
    QString Capitals(QStringView text) const
    {
        return filtervalues::ServerCapitals(m_order.value_or(TTextOrder{}), text);
    }

    // The column is trimmed and put in capitals because TextCmp does the same to the value;
    // changing one side alone would make equal texts differ.
    QString Upper() const { return QStringLiteral("UPPER(") + TrimFieldExpr(m_item, m_server, m_field) + u')'; }

    // TextCmp writes the quotes around a pattern itself instead of going through FmtSQL, so the
    // value has to pass DoubleQuotes here before its wildcards are treated.
    QString Pattern(const QString& text) const { return LikeEscape(m_item, m_server, DoubleQuotes(text)); }

    std::optional<TCmp> TextCmp(const TValueItem& value)
    {
        const int op = m_item.Operator;
        const QString raw = TValueItem::Text(value.Value);
        QString v;
        // A leading blank is part of what a text begins with, so only the right side is cut: "  ab
        // " becomes "  AB". A value of blanks alone is kept whole, or the pattern would lose it.
        if (op == coBeginsWith) {
            v = TrimBlanksRight(Capitals(raw));
            if (v.isEmpty())
                v = Capitals(raw);
        } else {
            v = Capitals(filtervalues::TrimSpaces(raw));
        }
        // An empty value is compared as one blank, the same text BlankOrder uses for a null field,
        // so equality with an empty value takes in the null rows.
        if (v.isEmpty())
            v = QStringLiteral(" ");
        const QString like = QStringLiteral(" LIKE ");
        // Opens with the quote that closes the pattern, then names the backslash that LikeEscape
        // puts before special characters.
        const QString escape = QStringLiteral("' escape '\\'");
        switch (op) {
        case coEqual:
        case coNotEqual:
        case coGreater:
        case coLess:
        case coGreaterEqual:
        case coLessEqual:
            // Only these operators and the range correct the null flag. For the others it keeps
            // its start: null rows stay out of a plain item and belong to an excluded one.
            Substitute(CondCompare(op, BlankOrder(v)));
            return TCmp{Upper(), QLatin1String(OpText(op)), TextLiteral(v)};
        // The bare column against the raw text: neither side is trimmed or put in capitals.
        case coLiteralEqual: return TCmp{m_field, QStringLiteral("="), TextLiteral(raw)};
        // Searches for the raw text, so blanks at its edges count, whereas "ends with" takes the
        // trimmed value.
        case coContains: return TCmp{Upper(), like, QStringLiteral("'%") + Pattern(Capitals(raw)) + u'%' + escape};
        case coBeginsWith: return TCmp{Upper(), like, u'\'' + Pattern(v) + u'%' + escape};
        case coEndsWith: return TCmp{Upper(), like, QStringLiteral("'%") + Pattern(v) + escape};
        case coRange: return TextRange(value);
        default: return std::nullopt;
        }
    }

    std::optional<TCmp> TextRange(const TValueItem& value)
    {
        // An open end is told by the null parameter and not by its text: an end typed as blanks is
        // still an end.
        const bool hasFrom = !value.Value.IsNull();
        const bool hasTo = !value.RangeEnd.IsNull();
        const QString from = TrimBlanksRight(Capitals(TValueItem::Text(value.Value)));
        const QString to = TrimBlanksRight(Capitals(TValueItem::Text(value.RangeEnd)));
        // If an end starts with a blank the column is not trimmed: a trimmed text never starts
        // with one, so a range from " A" would be compared with texts that had lost what it asks
        // about.
        const QString field = (from.startsWith(u' ') || to.startsWith(u' '))
                                  ? QStringLiteral("UPPER(") + m_field + u')'
                                  : Upper();
        // Both ends are judged in a single call, because Substitute treats each call as a separate
        // value; an open end is passed by everything.
        Substitute((!hasFrom || BlankOrder(from) >= 0) && (!hasTo || BlankOrder(to) <= 0));
        if (!hasFrom && !hasTo)
            return TCmp{{}, {}, {}, lnCompare, QStringLiteral("1=1")};
        if (!hasTo)
            return TCmp{field, QStringLiteral(">="), TextLiteral(from)};
        if (!hasFrom)
            return TCmp{field, QStringLiteral("<="), TextLiteral(to)};
        // BETWEEN includes both ends, in keeping with the ">=" and "<=" of the half-open forms
        // above.
        return TCmp{field, QStringLiteral(" BETWEEN "), TextLiteral(from) + QStringLiteral(" AND ") + TextLiteral(to)};
    }

    // The value as the field's column holds values: on one of them, between
    // two or beyond them all, compared with those values alone (a whole
    // column against 0.5 is no decimal comparison the server could
    // overflow), to all their digits; a double column against the double.
    std::optional<TCmp> PlacedCmp(int op, const QString& text, bool substitute = true)
    {
        const filtervalues::TDecimal value = CondNumber(text);
        const bool nan = value.Exponent == kNotANumber;
        const double number = nan ? std::nan("") : filtervalues::DoubleOf(value);
        // Without known decimals there is no grid to place the value on, and a text that is no
        // number has no place on one either; both are compared as doubles.
        if (m_decimals < 0 || nan) {
            // A range passes false for substitute: its two ends count as one value, and NumberCmp
            // makes that one call itself.
            if (substitute)
                Substitute(CondCompare(op, CondOrder(0.0, number)));
            return TCmp{m_field, QLatin1String(OpText(op)), NumberLiteral(number, m_server)};
        }
        // The grid is the set of values the column can hold, counted in units of its last decimal:
        // with two decimals 1.25 is 125 units.
        const filtervalues::TGridPlace place = filtervalues::PlaceOnGrid(value, m_decimals);
        // The null row, standing for 0, is judged against the same place as the column's values,
        // so both sides of the decision agree.
        if (substitute)
            Substitute(CondCompare(op, filtervalues::CompareToPlace(0, place)));
        const auto constant = [](bool truth) {
            return TCmp{{}, {}, {}, lnCompare, truth ? QStringLiteral("1=1") : QStringLiteral("1=0")};
        };
        const auto cmp = [&](const char* sign, int64_t units) {
            return TCmp{m_field, QLatin1String(sign), filtervalues::ExactLiteral(units, m_decimals)};
        };
        switch (place.Where) {
        case filtervalues::TGridPlace::On: return cmp(OpText(op), place.Floor);
        // With two decimals 1.255 lies between 125 and 126 units: nothing equals it, "<" and "<="
        // both become "<= 1.25", and ">" and ">=" both become ">= 1.26".
        case filtervalues::TGridPlace::Between:
            switch (op) {
            case coEqual: return constant(false);
            case coNotEqual: return constant(true);
            case coLess:
            case coLessEqual: return cmp("<=", place.Floor);
            default: return cmp(">=", place.Floor + 1);
            }
        // The value is larger than anything the column holds, so each row is unequal to it and
        // less than it, whatever the row's number.
        case filtervalues::TGridPlace::Above:
            return constant(op == coNotEqual || op == coLess || op == coLessEqual);
        case filtervalues::TGridPlace::Below:
            return constant(op == coNotEqual || op == coGreater || op == coGreaterEqual);
        }
        return constant(false);
    }

    std::optional<TCmp> NumberCmp(const TValueItem& value)
    {
        const int op = m_item.Operator;
        if (op == coRange) {
            const bool hasFrom = !value.Value.IsNull();
            const bool hasTo = !value.RangeEnd.IsNull();
            // Each end is first built as a comparison of its own, so that it is moved onto the
            // column's grid before the two are put together.
            std::optional<TCmp> from, to;
            if (hasFrom)
                from = PlacedCmp(coGreaterEqual, TValueItem::Text(value.Value), false);
            if (hasTo)
                to = PlacedCmp(coLessEqual, TValueItem::Text(value.RangeEnd), false);
            // The null rows stand for 0 against both ends at once.
            const auto fits = [this](const TValueItem& v) {
                const auto order = [&](const TParam& holder) {
                    const filtervalues::TDecimal d = CondNumber(TValueItem::Text(holder));
                    // An end that is no number gives 0, so it does not shut out the null rows by
                    // itself.
                    if (d.Exponent == kNotANumber)
                        return 0;
                    if (m_decimals < 0)
                        return CondOrder(0.0, filtervalues::DoubleOf(d));
                    return filtervalues::CompareToPlace(0, filtervalues::PlaceOnGrid(d, m_decimals));
                };
                return (v.Value.IsNull() || order(v.Value) >= 0) && (v.RangeEnd.IsNull() || order(v.RangeEnd) <= 0);
            };
            Substitute(fits(value));
            if (!hasFrom && !hasTo)
                return TCmp{{}, {}, {}, lnCompare, QStringLiteral("1=1")};
            // An end that every value passes leaves the other; one that none
            // passes, nothing.
            for (const std::optional<TCmp>* side : {&from, &to})
                if (*side && (*side)->Whole == u"1=0")
                    return **side;
            if (from && from->Whole == u"1=1")
                from.reset();
            if (to && to->Whole == u"1=1")
                to.reset();
            if (!from && !to)
                return TCmp{{}, {}, {}, lnCompare, QStringLiteral("1=1")};
            if (!to)
                return from;
            if (!from)
                return to;
            // The ends are already on the grid: with two decimals, 1.255 to 3.333 becomes BETWEEN
            // 1.26 AND 3.33. Neither can be a constant at this point, so both have a literal in
            // Value.
            return TCmp{m_field, QStringLiteral(" BETWEEN "), from->Value + QStringLiteral(" AND ") + to->Value};
        }
        // Leans on the numeric order of the operator constants. A new operator placed before
        // coLessEqual would pass on to PlacedCmp, where OpText has no sign for it.
        if (op == coLiteralEqual || op > coLessEqual)
            return std::nullopt;
        return PlacedCmp(op, TValueItem::Text(value.Value));
    }

    // A value as the column compares it: a DATE column's without its
    // time (the client cuts it alike), a TIMESTAMP's to the millisecond.
    TCondMoment ReadMoment(const TParam& holder) const
    {
        const TCondMoment moment = CondMoment(TValueItem::Text(holder));
        return m_dateOnly ? DayOf(moment) : moment;
    }

    std::optional<TCmp> DateCmp(const TValueItem& value)
    {
        const int op = m_item.Operator;
        // A default moment is the empty date, which stands both for a null field and for an open
        // end.
        const TCondMoment empty;
        if (op == coRange) {
            const bool hasFrom = !value.Value.IsNull();
            const bool hasTo = !value.RangeEnd.IsNull();
            const TCondMoment from = hasFrom ? ReadMoment(value.Value) : empty;
            const TCondMoment to = hasTo ? ReadMoment(value.RangeEnd) : empty;
            Substitute((!hasFrom || CompareCondMoments(empty, from) >= 0) &&
                       (!hasTo || CompareCondMoments(empty, to) <= 0));
            if (!hasFrom && !hasTo)
                return TCmp{{}, {}, {}, lnCompare, QStringLiteral("1=1")};
            // Every date is at least the empty one; only a null field is
            // at most it.
            if (!hasTo)
                return DateOp(coGreaterEqual, from);
            // An empty start excludes nothing, so the range shrinks to "at most the end"; if the
            // end is empty too, DateOp makes that IS NULL.
            if (!hasFrom || from.Empty)
                return DateOp(coLessEqual, to);
            // The start is a real date here, and nothing can be at least a real date and at most
            // the empty one.
            if (to.Empty)
                return TCmp{{}, {}, {}, lnCompare, QStringLiteral("1=0")};
            return TCmp{m_field, QStringLiteral(" BETWEEN "), Literal(from) + QStringLiteral(" AND ") + Literal(to)};
        }
        if (op == coLiteralEqual || op > coLessEqual)
            return std::nullopt;
        const TCondMoment moment = ReadMoment(value.Value);
        // A null field ranks as the empty date, below any real one: a plain "less than" a given
        // day takes the null rows in, and "greater than" leaves them out.
        Substitute(CondCompare(op, CompareCondMoments(empty, moment)));
        return DateOp(op, moment);
    }

    // The moment must not be empty, as there is no literal for that; DateOp and the range code of
    // DateCmp sort empty moments out first.
    QString Literal(const TCondMoment& moment) const
    {
        return m_dateOnly ? filtervalues::DateLiteral(moment.At.Day) : filtervalues::MomentLiteral(moment.At);
    }

    // An empty date has a null form of its own for every operator: nothing
    // sorts below it and everything is at least it.
    TCmp DateOp(int op, const TCondMoment& moment) const
    {
        if (!moment.Empty)
            return TCmp{m_field, QLatin1String(OpText(op)), Literal(moment)};
        switch (op) {
        case coEqual:
        case coLessEqual: return TCmp{m_field, {}, {}, lnIsNull};
        case coNotEqual:
        case coGreater: return TCmp{m_field, {}, {}, lnIsNotNull};
        case coLess: return TCmp{{}, {}, {}, lnCompare, QStringLiteral("1=0")};
        default: return TCmp{{}, {}, {}, lnCompare, QStringLiteral("1=1")};
        }
    }

    const TCondItem& m_item;
    int m_server;
    QString m_field;
    // The caller's flag itself, not a copy: Substitute updates it, BuildLinkSubquery clears it,
    // and ItemOverColumn reads what is left.
    bool& m_nulls;
    const std::optional<TLinkSubquery>& m_link;
    std::optional<TTextOrder> m_order;
    int m_decimals = -1;  // of the field's column; -1 a double
    bool m_dateOnly = false;  // a DATE column: its values have no time
    // True until the first Substitute; it matters only to "not equal", whose first value has to
    // replace the starting flag.
    bool m_firstValue = true;
};

// The first bound field decides alone: if its data set is no filter source the result is null, and
// later fields are not tried.
const IServerFilterSource* SourceOf(const TCondItem& item)
{
    for (int i = 0; i < item.FieldCount && i < TCondItem::MaxFields; ++i)
        if (const TField* field = item.Fields[size_t(i)])
            return dynamic_cast<const IServerFilterSource*>(field->DataSet());
    return nullptr;
}

// Splits a list such as "A; B" and drops blank pieces. A key the table description knows becomes
// the server's reference, another stays as written. The order must be kept, since
// BuildLinkSubquery pairs main and linked keys by position.
QStringList ServerKeys(const QString& keys, const TTblInfoBase& info, const TServerStoredObject& server)
{
    QStringList out;
    for (const QString& piece : keys.split(u';')) {
        const QString key = piece.trimmed();
        if (key.isEmpty())
            continue;
        out << (info.FindField(key) ? server.GetColumnReference(key, QString(), false, QString()) : key);
    }
    return out;
}

// The subquery setting of a linked column; fieldExpr becomes the linked
// table's column.
TLinkSubquery ResolveLink(const TLinkColumn& column, const QString& prefix, QString& fieldExpr)
{
    if (!column.MainInfo || !column.LinkedInfo)
        throw Exception(QStringLiteral("Не удается установить серверный фильтр"));
    const auto mainServer = CreateStoredObject(column.MainInfo.get(), false);
    const auto linkedServer = CreateStoredObject(column.LinkedInfo.get(), false);
    TLinkSubquery link;
    // The subquery has to name the main table's keys with a qualifier, so an empty prefix falls
    // back to a fixed one.
    link.Prefix = prefix.isEmpty() ? QStringLiteral("MAIN") : prefix;
    link.MainKeys = ServerKeys(column.MainKeys, *column.MainInfo, *mainServer);
    link.LinkKeys = ServerKeys(column.LinkKeys, *column.LinkedInfo, *linkedServer);
    link.LinkedTable = linkedServer->GetTableReference(column.LinkedInfo->TableName, QString());
    fieldExpr = linkedServer->GetColumnReference(column.ValueField.trimmed(), QString(), false, QString());
    // Counting this column skips its null values, as SQL's count over a column does; null rows are
    // therefore counted separately with count(*).
    link.CountField = fieldExpr;
    return link;
}

// The column as the server names it after its qualifier: the bound field's
// own name, else the name as written, quoted.
QString QuotedColumn(const TCondItem& item, const QString& qualified)
{
    // Without a dot the index is -1, so the name is taken from 0 and the qualifier is empty; no
    // separate branch is needed.
    const qsizetype dot = qualified.lastIndexOf(u'.');
    const QString name = qualified.mid(dot + 1);
    QString column = QuotedWrittenName(name);
    for (int i = 0; i < item.FieldCount && i < TCondItem::MaxFields; ++i) {
        const TField* field = item.Fields[size_t(i)];
        if (field && field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            column = QuotedSqlName(field->FieldName());
    }
    return qualified.left(dot + 1) + column;
}

} // namespace

// Returns the message for the first character that a code page on the value's way cannot hold, or
// an empty string when there is none. Build throws the message before any text is made.
QString UncarriedValueText(const TCondItem& item)
{
    if (item.ValueKind != vkText || item.Operator == coIn || item.Operator == coLike)
        return QString();
    const TDataSet* dataSet = nullptr;
    for (int i = 0; i < item.FieldCount && i < TCondItem::MaxFields && !dataSet; ++i)
        if (const TField* field = item.Fields[size_t(i)])
            dataSet = field->DataSet();
    // The connection carries the value to the server, which turns it into
    // each column's own single-byte set to compare.
    const QByteArray page = dataSet ? dataSet->ConnectionCodePage() : QByteArray();
    // Each code page goes with the words that name it in the message; the connection stands first
    // and is reported first.
    std::vector<std::pair<QByteArray, QString>> pages;
    if (!page.isEmpty())
        pages.emplace_back(page, QStringLiteral("соединения ") + dataSet->ConnectionCharSet());
    for (int i = 0; i < item.FieldCount && i < TCondItem::MaxFields; ++i)
        if (const TField* field = item.Fields[size_t(i)]) {
            const TTextOrder order = TextOrderOf(field);
            // A field with the connection's own page would only repeat the same check.
            if (order.Kind == TTextOrder::Bytes && order.CodePage != page)
                pages.emplace_back(order.CodePage, QStringLiteral("поля ") + ValueFieldOf(field)->FieldName());
        }
    for (const auto& [codePage, where] : pages)
        for (const auto& value : item.Values)
            for (const TParam* holder : {&value->Value, &value->RangeEnd}) {
                const QString text = TValueItem::Text(*holder);
                const QString missing = MissingCodePageCharacter(text, codePage);
                if (!missing.isEmpty())
                    return QStringLiteral("Условие \"%1\": ").arg(item.Caption) +
                           NotInCodePageText(text, missing, where);
            }
    return QString();
}

QString TrimFieldExpr(const TCondItem& item, int serverType, const QString& fieldExpr)
{
    if (serverType == stMssql || serverType == stOracle) {
        // "Begins with" keeps the column's leading blanks, as TextCmp keeps the value's. A column
        // of blanks alone fails the length test and takes the else branch.
        if (item.Operator == coBeginsWith) {
            const QString len = serverType == stMssql ? QStringLiteral("len") : QStringLiteral("length");
            return QStringLiteral("case\nwhen ") + len + QStringLiteral("(RTRIM(") + fieldExpr
                   + QStringLiteral("))<>0 then RTRIM(") + fieldExpr + QStringLiteral(")\nelse RTRIM(LTRIM(")
                   + fieldExpr + QStringLiteral("))\nend");
        }
        return QStringLiteral("RTRIM(LTRIM(") + fieldExpr + QStringLiteral("))");
    }
    return QStringLiteral("TRIM(") + fieldExpr + u')';
}

QString LikeEscape(const TCondItem&, int serverType, const QString& value)
{
    QString out;
    // One character of the value gives at most two in the pattern.
    out.reserve(value.size() * 2);
    QChar previous;
    for (const QChar c : value) {
        // The value's own percent sign and underscore are matched as they are, while * and ? are
        // the user's wildcards: "50%*" becomes "50\%%". The finished condition must name the
        // backslash as its escape character.
        if (c == u'%' || c == u'\\' || c == u'_')
            out += u'\\' + QString(c);
        else if (c == u'*')
            out += u'%';
        else if (c == u'?')
            out += u'_';
        else if (serverType == stMssql && c == u'[')
            out += QStringLiteral("\\[");
        else if (serverType == stMssql && c == u'^' && previous == u'[')
            out += QStringLiteral("\\^");
        else
            out += c;
        // Holds the character of the value and not of the output, so on SQL Server "[^" is
        // recognised and becomes "\[\^".
        previous = c;
    }
    return out;
}

// Tests a linked table's column from the main table: by IN for a single key, by a counting
// subquery for several, since IN compares one column. When includeNulls is set, the null rows and
// the rows without a linked record are added here and the flag is cleared.
QString BuildLinkSubquery(const TLinkSubquery& link, const QString& opText, const QString& fieldPart,
                          const QString& valueText, bool& includeNulls, bool negated, int nullMode)
{
    QString cond = fieldPart;
    if (nullMode == lnIsNull)
        cond += QStringLiteral(" IS  NULL");
    else if (nullMode == lnIsNotNull)
        cond += QStringLiteral(" IS NOT NULL");
    else
        cond += opText + valueText;

    QString part;
    QString extra;
    if (link.MainKeys.size() <= 1) {
        const QString mainKey = link.Prefix + u'.' + link.MainKeys.value(0);
        const QString linkKey = link.LinkKeys.value(0);
        part = mainKey + QStringLiteral(" IN (SELECT ") + linkKey + QStringLiteral(" From ") + link.LinkedTable
               + QStringLiteral(" where ") + cond + u')';
        if (includeNulls) {
            // Cleared because the null rows are now in the text; otherwise ItemOverColumn would
            // add its own null test as well.
            includeNulls = false;
            // The main key is qualified: the linked table may have a column
            // of the same name.
            extra = mainKey + QStringLiteral(" IN (SELECT ") + linkKey + QStringLiteral(" From ") + link.LinkedTable
                    + QStringLiteral(" where ") + fieldPart + QStringLiteral(" IS NULL) OR NOT EXISTS (SELECT ")
                    + linkKey + QStringLiteral(" FROM ") + link.LinkedTable + QStringLiteral(" WHERE ") + linkKey
                    + u'=' + mainKey + u')';
        }
    } else {
        QString keys;
        for (qsizetype i = 0; i < link.MainKeys.size(); ++i) {
            if (i > 0)
                keys += QStringLiteral(" AND ");
            keys += link.Prefix + u'.' + link.MainKeys[i] + QStringLiteral(" = ") + link.LinkKeys.value(i);
        }
        // The bracket opened here stays open until the value's condition is added below; the text
        // for null rows is built in between from the same keys.
        part = QStringLiteral("(select count(") + link.CountField + QStringLiteral(") from ") + link.LinkedTable
               + QStringLiteral(" where ") + keys;
        if (includeNulls) {
            includeNulls = false;
            // Null values are counted by rows, and a missing linked row
            // counts as a null value.
            extra = QStringLiteral("(select count(*) from ") + link.LinkedTable + QStringLiteral(" where ") + keys
                    + QStringLiteral(" AND ") + fieldPart + QStringLiteral(" IS NULL) >0 OR NOT EXISTS (SELECT * FROM ")
                    + link.LinkedTable + QStringLiteral(" WHERE ") + keys + u')';
        }
        part += QStringLiteral(" AND (") + cond + QStringLiteral(")) >0");
    }
    // NOT covers the value test alone. The null rows are added outside it, because the flag that
    // asked for them already takes the negation into account.
    if (negated)
        part = QStringLiteral("NOT (") + part + u')';
    if (!extra.isEmpty())
        part += QStringLiteral("\n OR ") + extra;
    return part;
}

// Says in words what the item accepts, one part a value, joined by the same rules as the SQL text
// so that AND and OR agree in both.
QString BuildDescription(const TCondItem& item, const QString& caption)
{
    const bool isText = item.ValueKind == vkText;
    QList<TPart> parts;
    for (const auto& value : item.Values) {
        const QString vText = TValueItem::Text(value->Value);
        const QString endText = TValueItem::Text(value->RangeEnd).trimmed();
        QString shown = vText.toUpper().trimmed();
        int op = item.Operator;
        bool bothEnds = false;
        if (op == coRange) {
            if (value->RangeEnd.IsNull()) {
                // A range with one open end is shown as the single comparison it amounts to.
                op = coGreaterEqual;
            } else if (value->Value.IsNull()) {
                op = coLessEqual;
                shown = endText;
            } else {
                bothEnds = true;
            }
        }
        // An empty value is shown as one blank, in line with how TextCmp compares it.
        if (shown.isEmpty())
            shown = QStringLiteral(" ");
        QString text = caption + u' ' + CondOperatorName(op) + u' ' + (isText ? QStringLiteral(" '") : QString());
        if (op == coLiteralEqual) {
            // The literal comparison is shown as typed, with its case and blanks, and closes its
            // quote itself.
            text += vText + u'\'';
        } else {
            if (op == coContains)
                text += vText.toUpper();
            else if (bothEnds)
                text += shown + (isText ? QStringLiteral("' до '") : QStringLiteral(" до ")) + endText;
            else
                text += shown;
            if (isText)
                text += QStringLiteral("' ");
        }
        parts << TPart{text};
    }
    return JoinParts(item, parts, QStringLiteral(" ИЛИ "), QStringLiteral(" И "), QStringLiteral("НЕ ("));
}

namespace {

// The item's text over one column (or an expression standing for it),
// fieldName naming the bound field whose kind of numbers it takes.
QString ItemOverColumn(const TCondItem& item, int serverType, const QString& fieldName, const QString& column,
                       const QString& fieldExpr, const std::optional<TLinkSubquery>& link)
{
    // The answer for null rows before any value has been read: out of a plain item, in an excluded
    // one. Operators that never call Substitute leave it so.
    bool includeNulls = item.Negated;
    // The bound field of the column, for the kind of its numbers.
    const TField* bound = nullptr;
    // "T.PRICE" gives PRICE; without a dot the index is -1 and the whole name is taken.
    const QString bareName = fieldName.mid(fieldName.lastIndexOf(u'.') + 1);
    for (int i = 0; i < item.FieldCount && i < TCondItem::MaxFields; ++i) {
        const TField* field = item.Fields[size_t(i)];
        // The first bound field serves until one with the column's own name is found, so an item
        // over several fields gets the decimals of the right one.
        if (field && (!bound || field->FieldName().compare(bareName, Qt::CaseInsensitive) == 0))
            bound = field;
    }
    const QString text = TItemBuilder(item, serverType, fieldExpr, includeNulls, link, bound).Build();
    // The null test names the column when the values were compared over it directly, otherwise the
    // field name as given. The brackets keep this OR apart from the conditions around it.
    if (includeNulls)
        return u'(' + text + kOr + (fieldExpr == column ? column : fieldName) + QStringLiteral(" IS NULL)");
    return u'(' + text + u')';
}

} // namespace

// The expression is passed as both column and field expression, so the null test falls on it too;
// fieldName only helps to find the bound field.
QString BuildSqlTextOver(const TCondItem& item, int serverType, const QString& fieldName, const QString& expression)
{
    return ItemOverColumn(item, serverType, fieldName, expression, expression, std::nullopt);
}

QString BuildSqlText(const TCondItem& item, int serverType, const QString& fieldName, bool textMode,
                     bool resolveLookups)
{
    if (textMode)
        return BuildDescription(item, fieldName);

    // A column of the table itself, quoted: USER or ORDER bare would be
    // words of SQL.
    const QString column = QuotedColumn(item, fieldName);
    QString name = column;
    QString linkPrefix;
    std::optional<TLinkColumn> linkColumn;
    const qsizetype dot = fieldName.indexOf(u'.');
    if (dot >= 0) {
        // Only a qualified name can be a lookup or a link; the text before the first dot becomes
        // the prefix for the main table's keys.
        name = fieldName.mid(dot + 1);
        linkPrefix = fieldName.left(dot);
        const IServerFilterSource* source = SourceOf(item);
        if (resolveLookups) {
            QString qualified;
            if (source && source->FindLookupColumn(name, qualified))
                name = qualified;
            else if (source && source->IsCalcFieldOverTable(name))
                throw Exception(QStringLiteral("Не удалось установить серверный фильтр на вычисляемое поле по таблице"));
            else
                name = column;
        } else {
            // Link columns are described by the data set's source, so without one that has a table
            // form the filter is refused.
            if (!source || !source->HasTableForm())
                throw Exception(QStringLiteral("Не удается установить серверный фильтр"));
            // Hides the outer column inside this block, which is why the plain case below asks
            // QuotedColumn again.
            TLinkColumn column;
            if (source->FindLinkColumn(name, column)) {
                linkColumn = column;
            } else {
                name = QuotedColumn(item, fieldName);
                linkPrefix.clear();
            }
        }
    }

    QString fieldExpr = name;
    std::optional<TLinkSubquery> link;
    // Replaces fieldExpr with the linked table's column; it then no longer stands for the main
    // column that ItemOverColumn receives beside it.
    if (linkColumn)
        link = ResolveLink(*linkColumn, linkPrefix, fieldExpr);
    return ItemOverColumn(item, serverType, fieldName, column, fieldExpr, link);
}

QString BuildWhereText(const TCondGroup& group, int serverType, const QString& prefix, bool textMode,
                       bool resolveLookups)
{
    if (group.Interrupted)
        return QString();
    QString pre = prefix;
    if (!pre.isEmpty() && !pre.endsWith(u'.'))
        pre += u'.';
    QString out;
    bool first = true;
    for (const auto& item : group) {
        if (!item->IsActive())
            continue;
        // Skipped before the AND is written, so no joining word is left hanging. The description
        // still mentions these items.
        if (!textMode && item->ValueKind == vkText && (item->Operator == coIn || item->Operator == coLike))
            continue;
        // The SQL word needs no blanks, because a bracket stands on either side: "(...)AND(...)".
        if (!first)
            out += textMode ? QStringLiteral(" И ") : QStringLiteral("AND");
        first = false;
        QString fields;
        // An item over several fields holds when any one of them fits, so their texts are joined
        // by OR.
        const QStringList names = item->FieldNameList();
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (i > 0)
                fields += textMode ? QStringLiteral(" ИЛИ ") : kOr;
            fields += textMode ? BuildSqlText(*item, serverType, item->Caption, true, resolveLookups)
                               : BuildSqlText(*item, serverType, pre + names[i], false, resolveLookups);
        }
        out += u'(' + fields + u')';
    }
    return out;
}

QString ServerWhereText(const TCondGroup& group, int serverType, const QString& prefix, bool resolveLookups)
{
    // More values than the server compares a row with: no text to build.
    qint64 values = 0;
    // Each value is compared once a field: 300 values over 4 fields make 1200 comparisons. An item
    // without fields still counts its values, and the widening comes before the product so that it
    // cannot overflow an int.
    for (const auto& item : group)
        if (item->IsActive())
            values += qint64(item->Values.Count()) * std::max(1, item->FieldCount);
    if (values > kComparedValuesBound)
        return QString();
    const QString text = BuildWhereText(group, serverType, prefix, false, resolveLookups);
    // An empty result may mean a refused text, too many values or a group with nothing to say; the
    // text alone does not tell which.
    return ServerTakesCondition(text) ? text : QString();
}

QString GetDescription(const TCondGroup& group)
{
    // The server type and the lookup flag are placeholders: in text mode BuildSqlText returns the
    // description before using either.
    return group.HasConditions() ? BuildWhereText(group, stMssql, QString(), true, false) : QString();
}
