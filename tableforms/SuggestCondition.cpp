/*
 * Builds the SQL condition and parameters that narrow a reference table while a lookup field
 * suggests values. BuildSuggestCondition evaluates the field's server filter over the edited
 * record, lets BindFilterText rewrite it with parameters, then merges the form's restriction with
 * the field's own and has BoundRestriction turn that into comparisons on MAIN. Both halves number
 * their parameters from the size of one shared map, so they run in sequence on the same Params. A
 * filter or restriction value that cannot be bound sets Refused, so the caller can tell it from
 * having no condition.
 */
#include "tableforms/SuggestCondition.h"

#include "common/Service.h"
#include "database/SqlNames.h"
#include "filters/ExprParser.h"
#include "platform/db/DataSet.h"
#include "tableforms/TfInfo.h"
#include "tables/RestrictInfo.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"
#include "tables/XTableChecks.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

QString NextParam(QVariantMap& params, const QVariant& value)
{
    // The number comes from the map's size, so names stay unique only while nothing is removed:
    // with two values bound, the next is SG_3. The key has no colon; only the text gets one.
    const QString name = QStringLiteral("SG_") + QString::number(params.size() + 1);
    params.insert(name, value);
    return u':' + name;
}

bool PlainName(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return re.match(s).hasMatch();
}

// What may stand between the names and constants of an accepted filter.
bool OnlyOperators(const QString& rest)
{
    // The whole remainder must consist of these tokens, so a comma, a quote, a plus or a word such
    // as LIKE makes the match fail. The word boundaries keep run-together words like ANDOR from
    // passing.
    static const QRegularExpression re(QStringLiteral("^(\\s|\\(|\\)|<=|>=|<>|=|<|>|\\bAND\\b|\\bOR\\b|\\bNOT\\b)*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(rest).hasMatch();
}

// The value of a formula over the edited record, as text; empty when it
// cannot be evaluated.
QString FormulaText(const QString& formula, TXTable& table)
{
    IDataSetFormulas* formulas = TService<IDataSetFormulas>::Find();
    if (!formulas)
        return {};
    try {
        const TFormulaValue v = formulas->EvaluateForDataSet(formula, table);
        if (v.Value.isNull())
            return {};
        // BoundRestriction parses dates in this same format, so the two must change together or
        // date restrictions would be refused.
        if (v.Value.metaType().id() == QMetaType::QDate)
            return v.Value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        return v.Value.toString();
    } catch (const std::exception&) {
        return {};
    }
}

QString TrimRight(const QString& s)
{
    // Leading blanks stay, because they are part of the key value.
    int n = int(s.size());
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

// The restriction's condition on "MAIN" with its values bound; false when
// a value does not fit its field.
bool BoundRestriction(const TRestrictInfo& r, const TTblInfo* info, QString& sql, QVariantMap& params)
{
    const int inForce = std::clamp(r.NumKeyVals, 0, TRestrictInfo::MaxKeys);
    // With a prefix check the last key leaves the equalities and is compared by STARTING WITH
    // below: three keys give two equalities and a prefix on KeyFields[2].
    const int equalities = r.CheckPrefix ? std::max(inForce - 1, 0) : inForce;
    QStringList parts;
    for (int i = 0; i < equalities; ++i) {
        const QString column = QStringLiteral("MAIN.") + SqlColumnName(r.KeyFields[i].trimmed());
        const TTblField* f = info ? info->FindField(r.KeyFields[i]) : nullptr;
        // Without table info or a matching field the value is compared as text.
        const int type = f ? f->FieldType : 1;
        const QString value = TrimRight(r.KeyVals[i]);
        if (type == 1 || type == 4) {
            // An empty text key matches both NULL and a blank, and uses no parameter.
            if (value.isEmpty())
                parts << QStringLiteral("(") + column + QStringLiteral(" IS NULL OR ") + column + QStringLiteral("=' ')");
            else
                parts << column + u'=' + NextParam(params, value);
        } else if (type == 2) {
            const QDate d = QDate::fromString(value.trimmed(), QStringLiteral("dd.MM.yyyy"));
            if (!d.isValid())
                return false;
            parts << column + u'=' + NextParam(params, d);
        } else {
            // An empty number adds no comparison, whereas an empty date above fails the whole
            // restriction.
            if (value.trimmed().isEmpty())
                continue;
            bool ok = false;
            const double number = value.trimmed().toDouble(&ok);
            if (!ok)
                return false;
            parts << column + u'=' + NextParam(params, number);
        }
    }
    if (r.CheckPrefix) {
        // A count of 0 still takes the prefix from key 0 and keeps the index inside the array.
        const int last = inForce > 0 ? inForce - 1 : 0;
        parts << QStringLiteral("MAIN.") + SqlColumnName(r.KeyFields[last].trimmed()) + QStringLiteral(" STARTING WITH ") +
                     NextParam(params, TrimRight(r.KeyVals[last]));
    }
    sql = parts.isEmpty() ? QString() : u'(' + parts.join(QStringLiteral(" AND ")) + u')';
    return true;
}

}  // namespace

bool BindFilterText(const QString& text, QString& sql, QVariantMap& params)
{
    std::unique_ptr<TFilterExpr> expr;
    try {
        TExprParser parser(nullptr, 0, text);
        expr = parser.TakeExpression();
    } catch (const std::exception&) {
        return false;
    }
    if (!expr || !expr->First())
        return false;
    struct TSpan {
        int Start;  // 0-based
        int End;    // exclusive
        const TExprNode* Node;
    };
    std::vector<TSpan> spans;
    for (const TExprNode* n = expr->First(); n; n = n->Next) {
        if (n->Kind == enOperator)
            continue;
        // Node positions count from 1 with an inclusive end, so only the start shifts: characters
        // 3 to 5 become the span 2 to 5, end excluded.
        int start = n->Start - 1;
        int end = n->End;
        if (n->Kind == enField && start > 0 && text[start - 1] == u'[')
            --start;  // a bracketed name takes its brackets
        spans.push_back({start, end, n});
    }
    // The loop below copies the text from left to right, so the spans must follow the text,
    // whatever the order of the node list.
    std::sort(spans.begin(), spans.end(), [](const TSpan& a, const TSpan& b) { return a.Start < b.Start; });
    QString out;
    QString rest;
    // Parameters are added to a copy, so a refusal halfway leaves the caller's map and sql as they
    // were.
    QVariantMap bound = params;
    int at = 0;
    for (const TSpan& s : spans) {
        // Overlapping operands would copy a part of the text twice.
        if (s.Start < at)
            return false;
        const QString between = text.mid(at, s.Start - at);
        // The blank keeps the pieces on either side of an operand from fusing into one token, as
        // "<" and ">" around a name would.
        rest += between + u' ';
        out += between;
        if (s.Node->Kind == enField) {
            const QString name = s.Node->Value.toString();
            if (!PlainName(name))
                return false;
            out += SqlColumnName(name);
        } else if (s.Node->Value.isNull()) {
            out += QStringLiteral("NULL");
        } else {
            const QString written = text.mid(s.Start, s.End - s.Start);
            QVariant value = s.Node->Value;
            // A constant without quotes is read again from the text as a number: 12.5 binds as a
            // double, a bare word refuses the filter.
            if (!written.startsWith(u'\'')) {
                bool ok = false;
                const double number = written.toDouble(&ok);
                if (!ok)
                    return false;
                value = number;
            }
            out += NextParam(bound, value);
        }
        at = s.End;
    }
    rest += text.mid(at);
    out += text.mid(at);
    // The pieces between operands went into out as written, so this check has to pass before out
    // reaches the caller.
    if (!OnlyOperators(rest))
        return false;
    sql = out;
    params = bound;
    return true;
}

TSuggestCondition BuildSuggestCondition(TXTable& table, const TTblField& field, TTfInfo* referenceForm,
                                        const TTblInfo* referenceTable)
{
    TSuggestCondition result;
    const bool filter = !field.LookupServerFilter.isEmpty() && field.LookupServerFilterCheck;
    const bool restrict = !field.LookupRestrict.isEmpty() && field.LookupRestrictCheck;
    const bool formKeys = referenceForm && referenceForm->Restrict.HasKeyValues();
    if (!filter && !restrict && !formKeys)
        return result;

    if (filter) {
        const QString text = FormulaText(field.LookupServerFilter, table);
        if (!text.trimmed().isEmpty()) {
            QString bound;
            if (!BindFilterText(text, bound, result.Params)) {
                result.Refused = true;
                return result;
            }
            result.Sql = u'(' + bound + u')';
        }
    }
    TRestrictInfo restriction;
    restriction.MergeFrom(referenceForm ? &referenceForm->Restrict : nullptr);
    if (restrict && !restriction.KeyFields[0].isEmpty()) {
        const QString value = FormulaText(field.LookupRestrict, table);
        // An empty result keeps the values merged from the form.
        if (!value.isEmpty()) {
            restriction.KeyVals[0] = value;
            restriction.CheckPrefix = field.LookupPrefix;
            restriction.NumKeyVals = 0;
        }
    }
    if (restriction.HasKeyValues()) {
        QString where;
        if (!BoundRestriction(restriction, referenceTable, where, result.Params)) {
            result.Refused = true;
            // The filter's half is already in Sql and must not be used without the restriction.
            result.Sql.clear();
            return result;
        }
        if (!where.isEmpty()) {
            // Numbering runs on across both halves: after a filter with one constant, the
            // restriction's first value is :SG_2.
            if (!result.Sql.isEmpty())
                result.Sql += QStringLiteral(" and ");
            result.Sql += where;
        }
    }
    return result;
}
