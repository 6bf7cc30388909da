/*
 * Turns typed values, variants and dataset fields into SQL literals, and builds conditions and row
 * counts from them. FmtSQL writes a TMValue; VariantToSqlText writes a Variant and hands non-empty
 * dates to FmtSQL, so both share one date form. BuildCondWhere resolves each alias, checks the
 * name and the operator and appends the literal, and CountRowsByConds runs the result behind a
 * Select Count(*). The statements are plain text without parameters, so values depend on the
 * doubled quotes, and names and operators on the checks made before they are pasted in.
 */
#include "common/FmtSQL.h"

#include "common/DbmsKind.h"
#include "common/SqlNames.h"

#include "platform/db/DataSet.h"

#include <QRegularExpression>

namespace {
// The hyphens belong to the entries, so DateLiteral only has to put the day before and the year
// after. The names are fixed English ones and do not follow the locale.
const char* const kMonths[] = {"-JAN-", "-FEB-", "-MAR-", "-APR-", "-MAY-", "-JUN-",
                               "-JUL-", "-AUG-", "-SEP-", "-OCT-", "-NOV-", "-DEC-"};

QString Quote(const QString& text, bool quoted)
{
    return quoted ? u'\'' + text + u'\'' : text;
}

// The day has no leading zero and the time of day is dropped: 5 March 2024, 14:30 gives
// 5-MAR-2024.
QString DateLiteral(TDateTime value)
{
    quint16 y, m, d;
    DecodeDate(value, y, m, d);
    const QString month = (m >= 1 && m <= 12) ? QLatin1String(kMonths[m - 1]) : QStringLiteral("--");
    return QString::number(d) + month + FormatDateTime(QStringLiteral("yyyy"), value);
}

// Names come from table descriptions; one that could end the statement or
// open a comment is refused rather than pasted into the text.
void CheckSqlName(const QString& name)
{
    // Blanks and parentheses are refused along with quotes, so a name of several words or one
    // already in quotes raises too.
    static const QRegularExpression bad(QStringLiteral("[\\s'\";()]|--|/\\*|\\*/"));
    if (name.isEmpty() || name.contains(bad))
        throw Exception(QStringLiteral("Недопустимое имя в тексте SQL: '%1'").arg(name));
}

// The comparison operators a condition may carry.
void CheckOperator(const QString& op)
{
    static const QStringList allowed = {
        QStringLiteral("="),    QStringLiteral("<>"),          QStringLiteral("!="),
        QStringLiteral("<"),    QStringLiteral(">"),           QStringLiteral("<="),
        QStringLiteral(">="),   QStringLiteral("LIKE"),        QStringLiteral("NOT LIKE"),
        QStringLiteral("CONTAINING"), QStringLiteral("STARTING WITH"), QStringLiteral("STARTING"),
    };
    // Case and repeated blanks do not matter for the lookup, so " not  like " is found as NOT
    // LIKE. Only this copy is normalised; BuildCondWhere pastes the operator as the caller wrote
    // it. An empty operator fails the lookup, which is why front() and back() below have a
    // character to read.
    const QString norm = op.simplified().toUpper();
    if (!allowed.contains(norm))
        throw Exception(QStringLiteral("Недопустимая операция сравнения: '%1'").arg(op));
    // A word operator needs blanks around it to stay apart from name and value.
    if (norm.front().isLetter() && (!op.front().isSpace() || !op.back().isSpace()))
        throw Exception(QStringLiteral("Недопустимая операция сравнения: '%1'").arg(op));
}
}  // namespace

QString DoubleQuotes(const QString& text)
{
    // O'Brien becomes O''Brien, which the server reads back as one quote inside the literal.
    QString out = text;
    out.replace(u'\'', QLatin1String("''"));
    return out;
}

QString SqlTextLiteral(const QString& text) { return u'\'' + DoubleQuotes(text) + u'\''; }

int AnyOfListLength(int serverType)
{
    return serverType == skOracle ? 1000 : 1500;
}

QString SqlAnyOfCondition(const QString& value, const QStringList& literals, int serverType)
{
    if (literals.isEmpty())
        return QString();
    if (literals.size() == 1)
        return value + u'=' + literals.front();
    // mid() stops at the end of the list, so the last list may be shorter: 2500 literals for
    // Oracle give lists of 1000, 1000 and 500.
    const int length = AnyOfListLength(serverType);
    QStringList lists;
    for (qsizetype at = 0; at < literals.size(); at += length)
        lists << value + QStringLiteral(" IN (") + literals.mid(at, length).join(u',') + u')';
    // AND binds tighter than OR, so several lists need the outer parentheses to stay one condition
    // when the caller adds others.
    return lists.size() == 1 ? lists.front() : u'(' + lists.join(QStringLiteral(" OR ")) + u')';
}


// With quoted false the outer quotes are left off texts and dates, but quotes inside a text are
// still doubled, so the result can be set inside a literal. Numbers and logical values are the
// same either way.
QString FmtSQL(const TMValue& value, bool quoted)
{
    switch (value.GetType()) {
    case vtNumber:
        // The point is passed explicitly because a decimal comma from the locale would read as a
        // separator between two values.
        return FloatToStrSep(value.AsFloat(), u'.');
    case vtText: {
        // Trailing blanks go, which the server's comparison pads away
        // anyway; a trailing TAB, line feed or other control character is
        // part of the text the server compares.
        QString text = value.AsString();
        qsizetype end = text.size();
        while (end > 0 && text[end - 1] == u' ')
            --end;
        // "ab  " becomes "ab", while an empty or all-blank text ends up as a single blank, so a
        // text literal is never ''. BuildCondWhere relies on this form when it looks for empty
        // texts.
        text.truncate(end);
        if (text.isEmpty())
            text = QStringLiteral(" ");
        return Quote(DoubleQuotes(text), quoted);
    }
    case vtDate:
        if (value.IsEmpty())
            return quoted ? QStringLiteral("''") : QString();
        return Quote(DateLiteral(value.AsDate().GetValue()), quoted);
    case vtLogical:
        return value.AsBool() ? QStringLiteral("True") : QStringLiteral("False");
    case vtInteger:
        return QString::number(value.AsInteger());
    default:
        throw Exception(QStringLiteral("Неверный тип значения аргумента в функции FmtSQL"));
    }
}

// Unlike FmtSQL, texts keep their trailing blanks here, and an empty text stays ''. A variant type
// without a case gives an empty string, not an exception.
QString VariantToSqlText(const Variant& value)
{
    switch (VarType(value)) {
    case varNull:
        return QStringLiteral("NULL");
    case varSmallint:
    case varInteger:
    case varInt64:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varBoolean: {
        QString text = VarToString(value);
        double d;
        // The text may carry the locale's decimal separator or a point, so the local reading is
        // tried first and the one with a point second; only when both fail does it raise. The
        // result always has a point: "1,5" is returned as 1.5.
        if (!TryStrToFloat(text, d)) {
            QString points = text;
            points.replace(u',', u'.');
            bool ok = false;
            points.toDouble(&ok);
            if (!ok)
                throw EConvertError(QStringLiteral("'%1' не является правильным числом").arg(text));
        }
        return text.replace(u',', u'.');
    }
    case varDate: {
        const TDateTime d = VarToDate(value);
        // The empty date has to be caught before FmtSQL, which would write it as '' and not as
        // NULL.
        if (d.Val == EmptyDateValue)
            return QStringLiteral("NULL");
        return FmtSQL(TMValue(d), true);
    }
    case varByte:
        throw EVariantError(QStringLiteral("varByte"));
    case varString: {
        QString text = VarToString(value);
        // Each NUL character becomes a line break, so none reaches the statement text.
        text.replace(QChar(0), QLatin1String("\r\n"));
        return SqlTextLiteral(text);
    }
    default:
        return QString();
    }
}

QString FieldToSqlText(const TField& field, bool oldValue)
{
    return VariantToSqlText(oldValue ? field.OldValue() : field.Value());
}

QString FieldNameByAlias(const ISqlTableDescription& description, const QString& alias)
{
    QString name;
    if (!description.FindFieldNameByAlias(alias, name))
        throw Exception(QStringLiteral("Таблица:  %1\n").arg(description.TableAlias()) +
                        QStringLiteral("Нет поля с псевдонимом '%1'").arg(alias));
    // The description's answer is checked here, before SqlColumnName works on it, so callers get a
    // name that has already passed.
    CheckSqlName(name);
    return name;
}

// Returns an empty text for an empty list. A bad alias, name, operator or value type raises, and
// no partial text is returned.
QString BuildCondWhere(const ISqlTableDescription& description, const TTList<TFSCond>& conds)
{
    QString where;
    for (int i = 0; i < conds.Count(); ++i) {
        const TFSCond& c = *conds.Items(i);
        const QString name = SqlColumnName(FieldNameByAlias(description, c.Alias));
        CheckOperator(c.Operator);
        const QString literal = FmtSQL(c.Value, true);
        const qint16 type = c.Value.GetType();
        QString piece;
        // Empty values need more than a plain comparison, because a column holding NULL does not
        // satisfy "=". For a column NAME and an empty text the piece is (NAME=' ' OR NAME IS
        // NULL), in parentheses so that the joining AND does not split it. An empty date tests IS
        // NULL alone and leaves its literal unused. Other operators compare with the literal as it
        // is.
        if (c.Operator == QLatin1String("=") &&
            (((type == vtNumber || type == vtInteger) && c.Value.IsEmpty()) ||
             (type == vtText && c.Value.AsString().isEmpty())))
            piece = u'(' + name + u'=' + literal + QStringLiteral(" OR ") + name + QStringLiteral(" IS NULL)");
        else if (c.Operator == QLatin1String("=") && type == vtDate && c.Value.IsEmpty())
            piece = name + QStringLiteral(" IS NULL");
        else
            piece = name + c.Operator + literal;
        if (!where.isEmpty())
            where += QStringLiteral(" AND ");
        where += piece;
    }
    return where;
}

int CountRowsByConds(const ISqlTableDescription& description, const TTList<TFSCond>& conds)
{
    // The table name goes into the text as well, so it passes the same check as the field names
    // before the query is built.
    const QString tableName = description.TableName();
    CheckSqlName(tableName);
    const QString where = BuildCondWhere(description, conds);
    TQuery query;
    query.DatabaseName = description.DbAlias();
    query.AddSQL(QStringLiteral("Select Count(*) From ") + SqlIdentifier(tableName) + QStringLiteral(" Where "));
    query.AddSQL(where);
    query.Open();
    const QVariant v = query.Fields(0)->Value();
    // A Null or empty result counts as no rows.
    return VarIsNull(v) || VarIsEmpty(v) ? 0 : VarToInteger(v);
}

int CountRowsByCond(const ISqlTableDescription& description, const QString& alias, const TMValue& value,
                    const QString& op)
{
    TTList<TFSCond> conds;
    conds.Add(new TFSCond(alias, value, op));
    return CountRowsByConds(description, conds);
}
