/*
 * Puts variable values into SQL text and tells SQL text from other text. SubstituteSqlVariables
 * copies the text piece by piece and tracks through QuoteAfter whether a quote is open, because
 * that decides how the next value goes in. The two keyword tests share one list and work on a
 * trimmed, upper-cased copy; one looks anywhere in it, the other only at its start.
 */
#include "procedures/SqlText.h"

#include "procedures/BPError.h"
#include "procedures/BPObject.h"

#include <QRegularExpression>

#include <array>

namespace {

// In the order they are tried; one match is enough.
const std::array<const char16_t*, 84> StatementKeywords = {
    u"SELECT ", u"UPDATE ", u"INSERT ", u"DELETE ", u"CREATE ", u"DROP ", u"ALTER ", u"FETCH ", u"DECLARE ",
    u"SET ", u"USE ", u"BEGIN ", u"EXEC ", u"COMMIT ", u"EXECUTE ", u"RESTORE ", u"BACKUP ", u"ROLLBACK ",
    u"TRUNCATE ", u"BREAK ", u"CONTINUE ", u"GOTO ", u"IF ", u"RETURN ", u"WAITFOR ", u"WHILE ", u"GO ",
    u"PRINT ", u"RAISEERROR ", u"CASE ", u"END ", u"CLOSE ", u"CHECKPOINT ", u"SELECT ", u"DATABASEPROPERTY",
    u"DATALENGTH", u"DATEDIFF(", u"DATEADD(", u"DATENAME(", u"DATEPART(", u"DAY(", u"DB_ID(", u"DBCC ",
    u"DB_NAME(", u"DENY ", u"DUMP ", u"EXISTS ", u"GETANSINULL(", u"GRANT ", u"KILL ", u"LOAD ", u"READTEXT ",
    u"RECONFIGURE ", u"REFRESH ", u"REPLACE( ", u"REPLICATE(", u"REVERCE(", u"REVOKE ", u"SETUSER ",
    u"SHUTDOWN ", u"TYPEPROPERTY(", u"UNICODE(", u"WRITETEXT ", u"ANALYZE ", u"AUDIT ", u"NOAUDIT ",
    u"COMMENT ", u"LOCK ", u"CLOSE ", u"SAVEPOINT ", u"ALLOCATE ", u"CONNECT ", u"DESCRIBE ", u"PREPARE ",
    u"TYPE ", u"VAR ", u"WHENEVER ", u"ELSIF ", u"LOOP ", u"FOR ", u"CURSOR ", u"EXCEPTION ", u"WHEN ",
    u"THEN ",
};

// Blanks and control characters at either end go.
QString TrimControls(const QString& text)
{
    // Only codes up to 32 are cut, so a no-break space stays, unlike with QString::trimmed.
    qsizetype from = 0, to = text.size();
    while (from < to && text[from].unicode() <= 32)
        ++from;
    while (to > from && text[to - 1].unicode() <= 32)
        --to;
    return text.mid(from, to - from);
}

// Text that cannot change the statement it stands in: numbers and plain
// names, alone or as a comma list.
bool IsPlainList(const QString& text)
{
    // Built once, on first use. The Unicode option lets \w take Cyrillic letters. "-5, Имя"
    // passes; "a b" fails for want of a comma, and empty text fails because at least one character
    // is needed.
    static const QRegularExpression plain(
        QStringLiteral(R"(^\s*[-+]?[\w$.]+(\s*,\s*[-+]?[\w$.]+)*\s*$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return plain.match(text).hasMatch();
}

[[noreturn]] void RaiseUnsafeValue(const QString& name)
{
    RaiseFuncError(QStringLiteral("Значение переменной ") + name +
                   QStringLiteral(" нельзя вставить в SQL-запрос вне кавычек"));
}

// The quote the literal text leaves open at its end, given the one open at
// its start (0: none).
QChar QuoteAfter(QStringView text, QChar open)
{
    // Only the quote that opened a literal closes it: the apostrophe in "it's" leaves the double
    // quote open.
    for (QChar c : text) {
        if (open.isNull()) {
            if (c == u'\'' || c == u'"')
                open = c;
        } else if (c == open) {
            open = QChar();  // a doubled quote reopens at the next character
        }
    }
    return open;
}

}  // namespace

QString SubstituteSqlVariables(const QString& text, TClsObject* program)
{
    QString result;
    result.reserve(text.size());
    QChar quote;
    qsizetype at = 0;
    for (;;) {
        // For "a=%B%" the first pass copies "a=", reads the name B between positions 2 and 4, and
        // goes on at 5.
        const qsizetype open = text.indexOf(u'%', at);
        const QStringView literal = QStringView(text).mid(at, (open < 0 ? text.size() : open) - at);
        result += literal;
        quote = QuoteAfter(literal, quote);
        if (open < 0)
            return result;
        const qsizetype close = text.indexOf(u'%', open + 1);
        if (close < 0)
            RaiseParamError();
        const QString name = text.mid(open + 1, close - open - 1);
        at = close + 1;
        // Two adjacent signs enclose no name: LIKE 'a%%' comes out as LIKE 'a%'.
        if (name.isEmpty()) {
            result += u'%';
            continue;
        }
        // A property hides a variable of the same name. Without a program every name fails.
        xVar value;
        if (TProperty* property = program ? program->FindProperty(name) : nullptr)
            property->GetValue(program, value);
        else if (TVariable* variable = program ? program->FindVariable(name) : nullptr)
            value.Assign(variable->Value);
        else
            RaiseFuncError(QStringLiteral("Указанная в SQL-запросе переменная ") + name +
                           QStringLiteral(" не существует!"));
        QString valueText = value.AsString();
        // Inside '...' the value a'b becomes a''b. Doubling keeps the literal open, so the quote
        // state need not follow the value's characters.
        if (!quote.isNull())
            valueText.replace(quote, QString(2, quote));
        else if (!value.IsNumber() && !value.IsDate() && !value.IsBool() && !IsPlainList(valueText))
            RaiseUnsafeValue(name);
        result += valueText;
    }
}

bool IsSqlStatementText(const QString& text)
{
    const QString upper = TrimControls(text.toUpper());
    // The blank that ends a keyword takes part in the match, so SELECTED is not taken for SELECT.
    for (const char16_t* keyword : StatementKeywords)
        if (upper.contains(QStringView(keyword)))
            return true;
    return false;
}

bool StartsWithSqlStatement(const QString& text)
{
    // Leading blanks are cut first, so "  select 1" passes here; "x select 1" passes only in
    // IsSqlStatementText.
    const QString upper = TrimControls(text.toUpper());
    for (const char16_t* keyword : StatementKeywords) {
        const QStringView word(keyword);
        // "DATABASEPROPERTY" and the like name functions, not statements.
        if ((word.endsWith(u' ') || word.endsWith(u'(')) && upper.startsWith(word))
            return true;
    }
    return false;
}
