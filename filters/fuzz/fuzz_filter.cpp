// Reads arbitrary bytes as a data set's filter text, the way the data set
// does: the text is compiled over a data set of every kind of field, its
// rows filtered on the client, and its SQL condition built. A text is either
// refused with the data-access error or gives rows; its SQL must hold
// nothing that could end or change the statement (no "--", "/*" or ";"
// outside a quoted literal, every text literal a constant of the filter text
// or a moment written by the program, every number one the server reads
// exactly), and the server's reading of that SQL, evaluated here over the
// same rows, must let through exactly the rows the client let through.
//
// With FILTER_FUZZ_MAKE_SEEDS=<folder> it writes a small seed corpus there
// and ends.
#include "filters/ExprParser.h"
#include "filters/FilterText.h"
#include "platform/CodePage.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// The column orders of a WIN1251 database over a WIN1251 connection (S), a
// UTF8 one over UTF8 (W), and one the program does not reproduce (P).
class TRows : public TDataSet {
public:
    // These orders and CompareTexts below describe the same columns from two sides, so a change to
    // one needs the same change to the other. Fields not named here, the memo M among them, keep
    // the default order.
    TTextOrder TextOrder(const TField& field) const override
    {
        TTextOrder order;
        if (field.FieldName() == u"S") {
            order.Kind = TTextOrder::Bytes;
            order.CodePage = "windows-1251";
        } else if (field.FieldName() == u"W") {
            order.PadSpace = true;
        } else if (field.FieldName() == u"P") {
            order.Kind = TTextOrder::Unknown;
        }
        return order;
    }

protected:
    void InternalOpen() override
    {
        // The order of the fields is the order of the values in each AppendRow below. ID must stay
        // unique and never null, because the two results are compared by their lists of IDs.
        DefineFields({{"ID", ftInteger},
                      {"S", ftString, 10},
                      {"W", ftString, 10},
                      {"P", ftString, 10},
                      {"BI", ftLargeint},
                      {"SI", ftSmallint},
                      {"NM", ftBCD, 0, 4},
                      {"DP", ftFloat},
                      {"D", ftDate},
                      {"TS", ftDateTime},
                      {"T", ftTime},
                      {"F", ftBoolean},
                      {"M", ftMemo},
                      {"B", ftBlob}});
        const QDate day(2024, 3, 5);
        const auto at = [&](int h, int m, int s, int ms) { return QDateTime(day, QTime(h, m, s, ms)); };
        const QVariant null;
        const auto text = [](const char* s) { return QVariant(QString::fromUtf8(s)); };
        const QString control = QStringLiteral("ab") + QChar(1);
        // BI is 2^53 here and 2^53 + 1 in the next row. As doubles both are 9007199254740992, so
        // only an exact comparison tells the two rows apart.
        AppendRow({1, text("ё"), text("ё"), text("ё"), qlonglong(9007199254740992LL), 1, 1.0, 0.1, day,
                   at(10, 0, 0, 0), QTime(10, 0), true, text("ё"), QByteArray("x")});
        // 0.30000000000000004 here and 0.3 in row 3 are neighbouring doubles; a constant that
        // loses its last digit on the way into the SQL would pick the wrong row. The times half a
        // second after ten do the same for milliseconds.
        AppendRow({2, text("Ё"), text("Ё"), text("Ё"), qlonglong(9007199254740993LL), -1, 12345678901.2345,
                   0.30000000000000004, QDate(2024, 3, 1), at(10, 0, 0, 500), QTime(10, 0, 0, 500), false,
                   text("Ё"), null});
        AppendRow({3, text("я"), text("я"), text("я"), qlonglong(std::numeric_limits<qint64>::min()), 32767,
                   1.0001, 0.3, QDate(2023, 12, 31), at(10, 0, 0, 250), QTime(23, 59, 59, 999), null, text("я"),
                   null});
        // Holds the greatest 64-bit number, where row 3 has the least, so that constants just
        // beyond either end are tried against real limits. The date is the first day of year 1,
        // and row 5 has the last day of 9999.
        AppendRow({4, text("а"), text("а"), text("а"), qlonglong(std::numeric_limits<qint64>::max()), -32768,
                   -0.0001, -2.0, QDate(1, 1, 1), at(9, 59, 59, 999), QTime(0, 0), true, text("а"), null});
        // W ends with a blank and S does not, though both must equal 'Я' in their orders. The memo
        // is an empty text, which is not null. In time zones that put the clock forward from 02:00
        // to 03:00 on 31 March 2024, the local time 02:30 does not exist.
        AppendRow({5, text("Я"), text("Я "), text("Я"), qlonglong(0), 0, 0.0, 1e300, QDate(9999, 12, 31),
                   QDateTime(QDate(2024, 3, 31), QTime(2, 30)), QTime(2, 30), false, text(""), null});
        AppendRow({6, text("А"), text("А"), text("А"), null, null, null, -1e-300, null, null, null, null, null,
                   null});
        // 5e-324 is the smallest double above zero, 2^-1074, which is also the lowest power
        // DoubleAfterCast accepts.
        AppendRow({7, text("е"), text("е"), text("е"), qlonglong(-5), 5, 922337203685.4775, 5e-324, day,
                   at(0, 0, 0, 0), QTime(0, 0, 0, 1), true, text("е"), null});
        // The control character sorts below the blank, which separates the two ways to treat
        // trailing blanks. Against "ab" of row 9, this text is the greater when blanks are left
        // out and the smaller when "ab" is padded with one.
        AppendRow({8, QVariant(control), QVariant(control), QVariant(control), qlonglong(1), 1, 0.5, 0.5, day,
                   at(23, 59, 59, 999), null, false, QVariant(control), null});
        AppendRow({9, text("ab"), text("ab"), text("ab"), qlonglong(2), 2, -0.5, -0.0, day, at(12, 0, 0, 0),
                   QTime(12, 0), true, text("ab "), null});
        // Quotes and "--" inside the data let constants with the same characters match a row, so
        // their quoting in the SQL is tested by the result as well as by the reader.
        AppendRow({10, text("O'Neil"), text("O'Neil"), text("x'--y"), qlonglong(-9007199254740993LL), -2,
                   -12345678901.2345, 9007199254740993.0, QDate(2024, 2, 29), at(10, 0, 0, 1), QTime(10, 0, 0, 1),
                   null, text("--"), null});
        // With everything but ID null, a comparison of any other column is unknown for this row,
        // and so is its NOT.
        AppendRow({11, null, null, null, null, null, null, null, null, null, null, null, null, null});
    }
};

[[noreturn]] void Fail(const QString& what, const QString& text, const QString& sql)
{
    // Cut to a bounded length, since an input may be long. The abort that follows is what the
    // fuzzer takes for a crash, so it keeps the input; a plain exit would not mark the text as a
    // finding in the same way.
    std::fprintf(stderr, "fuzz-filter: %s\n  text: %s\n  sql:  %s\n", qPrintable(what), qPrintable(text.left(2000)),
                 qPrintable(sql.left(4000)));
    std::abort();
}

// The SQL the filter writes, read as the server reads it.
struct TToken {
    // End is the default, so a fresh token means the end of the text. Value holds a text or a
    // quoted name without its outer quotes and with doubled quotes made single.
    enum TKind { End, Name, Number, Text, Symbol } Kind = End;
    QString Value;
};

class TSqlReader {
public:
    // Reads the first token at once, so Token() is always the next one not yet used, and the
    // parser needs no other look ahead.
    TSqlReader(const QString& sql, const QString& text) : m_sql(sql), m_text(text) { Next(); }

    const TToken& Token() const { return m_token; }
    void Next()
    {
        const qsizetype n = m_sql.size();
        while (m_pos < n && m_sql[m_pos] == u' ')
            ++m_pos;
        m_token = TToken();
        if (m_pos >= n)
            return;
        const QChar c = m_sql[m_pos];
        if (c == u'\'' || c == u'"') {
            // A literal or a quoted name, its quotes doubled inside.
            QString value;
            // A doubled quote adds one quote and skips both: 'O''Neil' gives O'Neil. A single one
            // ends the token. Anything else is taken as it is, so "--" or ";" is accepted in here
            // and nowhere else.
            for (++m_pos;; ++m_pos) {
                if (m_pos >= n)
                    Bad("an unclosed quote");
                if (m_sql[m_pos] == c) {
                    if (m_pos + 1 < n && m_sql[m_pos + 1] == c) {
                        value += c;
                        ++m_pos;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                value += m_sql[m_pos];
            }
            m_token = {c == u'"' ? TToken::Name : TToken::Text, value};
            if (c == u'"')
                ReadQualified();
            return;
        }
        if (c == u'-' || (c >= u'0' && c <= u'9')) {
            // \G ties the match to m_pos, so digits further on cannot be taken. A minus must have
            // a digit right after it, which makes "--" fail here. An exponent is not part of the
            // number: of "1e5" only "1" is taken, and the "e5" left over is then a name out of
            // place.
            static const QRegularExpression number(QStringLiteral("\\G-?[0-9]+(\\.[0-9]+)?"));
            const QRegularExpressionMatch m = number.match(m_sql, m_pos);
            if (!m.hasMatch())
                Bad("a minus that starts no number");
            m_token = {TToken::Number, m.captured(0)};
            m_pos += m.capturedLength(0);
            return;
        }
        if (c.isLetter() || c == u'_') {
            const qsizetype start = m_pos;
            while (m_pos < n && (m_sql[m_pos].isLetterOrNumber() || m_sql[m_pos] == u'_' || m_sql[m_pos] == u'$'))
                ++m_pos;
            m_token = {TToken::Name, m_sql.mid(start, m_pos - start)};
            ReadQualified();
            return;
        }
        for (const char* symbol : {"<>", "<=", ">=", "=", "<", ">", "(", ")", "*", ","})
            if (QStringView(m_sql).mid(m_pos).startsWith(QLatin1String(symbol))) {
                m_token = {TToken::Symbol, QLatin1String(symbol)};
                m_pos += qsizetype(std::strlen(symbol));
                return;
            }
        Bad(QStringLiteral("a character no condition of the filter has: '%1'").arg(c));
    }
    bool IsWord(const char* word) const
    {
        return m_token.Kind == TToken::Name && m_token.Value == QLatin1String(word);
    }
    bool IsSymbol(const char* symbol) const
    {
        return m_token.Kind == TToken::Symbol && m_token.Value == QLatin1String(symbol);
    }
    void Expect(const char* symbol)
    {
        // Takes signs and words alike, so the callers can spell out a fixed form such as "AS
        // DOUBLE PRECISION )" piece by piece.
        if (!IsSymbol(symbol) && !IsWord(symbol))
            Bad(QStringLiteral("'%1' expected").arg(QLatin1String(symbol)));
        Next();
    }
    [[noreturn]] void Bad(const QString& what) const
    {
        // The position is where reading has got to, which is after the current token rather than
        // at its start. Callers rely on this never returning and go on without a return of their
        // own.
        Fail(QStringLiteral("the SQL does not read (%1 at %2)").arg(what).arg(m_pos), m_text, m_sql);
    }

private:
    // "T.NAME", "T."Name"": the name after the alias.
    void ReadQualified()
    {
        if (m_pos < m_sql.size() && m_sql[m_pos] == u'.') {
            if (m_token.Value != u"T")
                Bad("a name qualified by another alias");
            ++m_pos;
            // Next replaces the token "T" by the name after the point, and the alias is then put
            // back in front: T."ID" and T.ID both end as the single name "T.ID". Operand knows a
            // column by that prefix.
            Next();
            if (m_token.Kind != TToken::Name)
                Bad("a name expected after the alias");
            m_token.Value = QStringLiteral("T.") + m_token.Value;
        }
    }

    QString m_sql;
    QString m_text;
    qsizetype m_pos = 0;
    TToken m_token;
};

enum class TTruth { False, True, Unknown };

// Unknown stays unknown, so a row with a null passes neither a condition nor its NOT.
TTruth Not(TTruth t) { return t == TTruth::Unknown ? t : (t == TTruth::True ? TTruth::False : TTruth::True); }

// A value as the server holds it: an exact number (units of 10^-Scale), a
// double, a text of a column's order, a moment, a logical.
struct TValue {
    // Kind decides which fields count. Exact uses Units and Scale, so -12.50 is -1250 with a scale
    // of 2; Double uses Real; Moment uses Day and Ms, with Day left at 0 for a time alone. Null is
    // the default and needs none of them.
    enum TKind { Null, Exact, Double, Text, Moment, Logical } Kind = Null;
    __int128 Units = 0;
    int Scale = 0;
    double Real = 0;
    bool HasReal = false;  // an exact column's value as the double it is read as
    QString String;
    qint64 Day = 0;
    int Ms = 0;
    bool Truth = false;
    QString Column;        // the column of a text, whose order compares it
    bool Literal = false;  // a quoted literal of the statement
};

int Sign(__int128 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The moments the program writes: '5-MAR-2024', '5-MAR-2024 10:00:00.500',
// '10:00:00.500'.
bool ReadMoment(const QString& literal, TValue& value)
{
    static const QRegularExpression moment(QStringLiteral(
        "^([0-9]{1,2})-(JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC)-([0-9]{4})"
        "( ([0-9]{2}):([0-9]{2}):([0-9]{2})(\\.([0-9]{3}))?)?$"));
    static const QRegularExpression time(QStringLiteral("^([0-9]{2}):([0-9]{2}):([0-9]{2})(\\.([0-9]{3}))?$"));
    static const QStringList months = QStringLiteral("JAN FEB MAR APR MAY JUN JUL AUG SEP OCT NOV DEC").split(u' ');
    value.Kind = TValue::Moment;
    if (const QRegularExpressionMatch m = moment.match(literal); m.hasMatch()) {
        // The place in the list gives the month: MAR is at 2, so 3. A date the calendar lacks,
        // such as 30-FEB, is invalid and makes the literal fail.
        const QDate date(m.captured(3).toInt(), int(months.indexOf(m.captured(2))) + 1, m.captured(1).toInt());
        if (!date.isValid())
            return false;
        value.Day = date.toJulianDay();
        // A part that was not matched is an empty text and counts as 0, so the milliseconds may be
        // missing. For 10:00:00.500 this is ((10 * 60 + 0) * 60 + 0) * 1000 + 500 = 36000500.
        value.Ms = m.captured(4).isEmpty() ? 0
                                           : ((m.captured(5).toInt() * 60 + m.captured(6).toInt()) * 60 +
                                              m.captured(7).toInt()) * 1000 + m.captured(9).toInt();
        return true;
    }
    if (const QRegularExpressionMatch m = time.match(literal); m.hasMatch()) {
        // Day 0 is what Cell leaves for a time column, so the two compare by their milliseconds
        // alone.
        value.Day = 0;
        value.Ms = ((m.captured(1).toInt() * 60 + m.captured(2).toInt()) * 60 + m.captured(3).toInt()) * 1000 +
                   m.captured(5).toInt();
        return true;
    }
    return false;
}

class TSqlRows {
public:
    // Serves one evaluation for one row: the reader moves through the SQL as it is evaluated, and
    // columns are taken from the current row of the data set. Each further row needs a new object.
    TSqlRows(const TDataSet& rows, const QString& sql, const QString& text, const QStringList& constants)
        : m_rows(rows), m_reader(sql, text), m_constants(constants)
    {
    }

    // The truth of the condition for the current row; the whole text read.
    TTruth Evaluate()
    {
        const TTruth t = Condition();
        // Without this check a valid beginning would be enough, and "T.ID = 1" followed by
        // anything readable would pass.
        if (m_reader.Token().Kind != TToken::End)
            m_reader.Bad("more after the condition");
        return t;
    }

private:
    // first: the truth of its first item when read already.
    TTruth Condition(std::optional<TTruth> first = std::nullopt)
    {
        TTruth t = first ? *first : Primary();
        if (m_reader.IsWord("AND") || m_reader.IsWord("OR")) {
            // The first word fixes the operator for this level. In "a AND b OR c" the loop stops
            // at OR, and the caller, which expects ")" or the end, refuses it; mixed operators
            // must therefore be written with parentheses, and no precedence has to be assumed.
            const bool isAnd = m_reader.IsWord("AND");
            const char* word = isAnd ? "AND" : "OR";
            while (m_reader.IsWord(word)) {
                m_reader.Next();
                // Read even when the truth is already settled, because the reader has to get past
                // it and its form must be checked too.
                const TTruth next = Primary();
                if (isAnd)
                    t = t == TTruth::False || next == TTruth::False ? TTruth::False
                        : t == TTruth::Unknown || next == TTruth::Unknown ? TTruth::Unknown
                                                                          : TTruth::True;
                else
                    t = t == TTruth::True || next == TTruth::True ? TTruth::True
                        : t == TTruth::Unknown || next == TTruth::Unknown ? TTruth::Unknown
                                                                          : TTruth::False;
            }
        }
        return t;
    }

    TTruth Primary()
    {
        if (m_reader.IsWord("NOT")) {
            m_reader.Next();
            m_reader.Expect("(");
            const TTruth t = Not(Condition());
            m_reader.Expect(")");
            return t;
        }
        if (m_reader.IsSymbol("(")) {
            m_reader.Next();
            // After "(CAST" the opening parenthesis can belong to a number or to a whole
            // condition, and the token after the next "(" decides. With a number, DoubleAfterCast
            // takes the closing parenthesis itself. With a column, the comparison is the first
            // item of a condition that may go on with AND or OR, and the ")" is expected here.
            if (!m_reader.IsWord("CAST")) {
                const TTruth t = Condition();
                m_reader.Expect(")");
                return t;
            }
            // A double written exactly, or a column read as a double that
            // opens a condition in parentheses.
            m_reader.Next();
            m_reader.Expect("(");
            if (m_reader.Token().Kind == TToken::Number)
                return Comparison(DoubleAfterCast());
            const TTruth t = Condition(Comparison(ColumnAfterCast()));
            m_reader.Expect(")");
            return t;
        }
        const TValue left = Operand();
        // A logical column or TRUE can stand alone as a condition. IS and a sign are left for the
        // lines below, where ")" still ends the item and a relation leads on to Comparison.
        if (left.Kind == TValue::Logical && !m_reader.IsWord("IS") && m_reader.Token().Kind != TToken::Symbol)
            return Truth(left);
        // A lone NULL is unknown, neither true nor false.
        if (m_reader.IsSymbol(")") || m_reader.Token().Kind == TToken::End || m_reader.IsWord("AND") ||
            m_reader.IsWord("OR"))
            return left.Kind == TValue::Null ? TTruth::Unknown : Truth(left);
        return Comparison(left);
    }

    static TTruth Truth(const TValue& v)
    {
        if (v.Kind == TValue::Null)
            return TTruth::Unknown;
        return v.Truth ? TTruth::True : TTruth::False;
    }

    TTruth Comparison(const TValue& left)
    {
        if (m_reader.IsWord("IS")) {
            m_reader.Next();
            bool negated = false;
            if (m_reader.IsWord("NOT")) {
                negated = true;
                m_reader.Next();
            }
            m_reader.Expect("NULL");
            // Gives true or false and never unknown, unlike the relations below: a null cell makes
            // IS NULL true and IS NOT NULL false.
            return (left.Kind == TValue::Null) != negated ? TTruth::True : TTruth::False;
        }
        if (m_reader.Token().Kind != TToken::Symbol)
            m_reader.Bad("a comparison expected");
        const QString relation = m_reader.Token().Value;
        m_reader.Next();
        // On the right side a parenthesis can open nothing but the double written as mantissa and
        // power; the comma expression steps over it before Double reads on.
        const TValue right = m_reader.IsSymbol("(") ? (m_reader.Next(), Double()) : Operand();
        // Comes before Compare, which has no case for a null and would report two different kinds.
        if (left.Kind == TValue::Null || right.Kind == TValue::Null)
            return TTruth::Unknown;
        const int order = Compare(left, right);
        bool result = false;
        if (relation == u"=")
            result = order == 0;
        else if (relation == u"<>")
            result = order != 0;
        else if (relation == u"<")
            result = order < 0;
        else if (relation == u"<=")
            result = order <= 0;
        else if (relation == u">")
            result = order > 0;
        else if (relation == u">=")
            result = order >= 0;
        else
            m_reader.Bad("no relation");
        return result ? TTruth::True : TTruth::False;
    }

    // "(CAST(m AS DOUBLE PRECISION) * POWER(2, e))" after its "(".
    TValue Double()
    {
        m_reader.Expect("CAST");
        m_reader.Expect("(");
        return DoubleAfterCast();
    }

    // The same after its "(CAST(".
    TValue DoubleAfterCast()
    {
        const qint64 mantissa = Whole();
        m_reader.Expect("AS");
        m_reader.Expect("DOUBLE");
        m_reader.Expect("PRECISION");
        m_reader.Expect(")");
        m_reader.Expect("*");
        m_reader.Expect("POWER");
        m_reader.Expect("(");
        // The base must be 2, because multiplying by a power of two moves the exponent and leaves
        // the mantissa's bits alone. So 3 with an exponent of -1 gives exactly 1.5.
        if (Whole() != 2)
            m_reader.Bad("a power of another number than 2");
        m_reader.Expect(",");
        const qint64 exponent = Whole();
        m_reader.Expect(")");
        m_reader.Expect(")");
        // Exact while the mantissa has 53 bits and the power is a double.
        if (std::llabs(mantissa) > (1LL << 53) || exponent < -1074 || exponent > 1023)
            m_reader.Bad("a double the server would not read exactly");
        TValue v;
        v.Kind = TValue::Double;
        v.Real = std::ldexp(double(mantissa), int(exponent));
        return v;
    }

    // "CAST(T.column AS DOUBLE PRECISION)" after its "CAST(": a column of
    // numbers as the double the client reads it as; "CAST(n AS DOUBLE
    // PRECISION)", a whole number single precision would not hold.
    TValue ColumnAfterCast()
    {
        if (m_reader.Token().Kind == TToken::Number) {
            const qint64 whole = Whole();
            m_reader.Expect("AS");
            m_reader.Expect("DOUBLE");
            m_reader.Expect("PRECISION");
            m_reader.Expect(")");
            if (std::llabs(whole) > (1LL << 53))
                m_reader.Bad("a double the server would not read exactly");
            TValue v;
            v.Kind = TValue::Double;
            v.Real = double(whole);
            return v;
        }
        if (m_reader.Token().Kind != TToken::Name || !m_reader.Token().Value.startsWith(u"T."))
            m_reader.Bad("a cast of no column");
        TValue v = Operand();
        m_reader.Expect("AS");
        m_reader.Expect("DOUBLE");
        m_reader.Expect("PRECISION");
        m_reader.Expect(")");
        if (v.Kind == TValue::Null)
            return v;
        // A column with decimals has Real set by Cell already. A whole number is rounded to the
        // nearest double here, as in BI = 9007199254740993, which becomes 9007199254740992.
        if (v.Kind == TValue::Exact && !v.HasReal) {
            if (v.Scale != 0)
                m_reader.Bad("a number with decimals cast as a double");
            v.Real = double(qint64(v.Units));
        } else if (v.Kind != TValue::Exact && v.Kind != TValue::Double) {
            m_reader.Bad("no number cast as a double");
        }
        v.Kind = TValue::Double;
        v.HasReal = false;
        return v;
    }

    qint64 Whole()
    {
        bool ok = false;
        // The conversion fails for a number with a point, so "1.5" is refused along with values
        // beyond 64 bits.
        const qint64 v = m_reader.Token().Value.toLongLong(&ok);
        if (m_reader.Token().Kind != TToken::Number || !ok)
            m_reader.Bad("a whole number expected");
        m_reader.Next();
        return v;
    }

    TValue Operand()
    {
        // The token is copied before Next replaces it, and the reader then stands behind the
        // operand, which is where CAST and the callers go on.
        const TToken token = m_reader.Token();
        m_reader.Next();
        TValue v;
        switch (token.Kind) {
        case TToken::Number: {
            // The server reads an exact number into 64 bits, its scale at most 18.
            const qsizetype point = token.Value.indexOf(u'.');
            QString digits = token.Value;
            // The scale is the count of digits after the point, zeros included. "-12.50" has 6
            // characters with the point at 3, so the scale is 2 and the digits without the point
            // give -1250.
            v.Scale = point < 0 ? 0 : int(token.Value.size() - point - 1);
            digits.remove(u'.');
            bool ok = false;
            const qint64 units = digits.toLongLong(&ok);
            if (!ok || v.Scale > 18)
                m_reader.Bad("a number the server reads beyond 64 bits");
            v.Kind = TValue::Exact;
            v.Units = units;
            return v;
        }
        case TToken::Text:
            v.Kind = TValue::Text;
            v.String = token.Value;
            v.Literal = true;
            return v;
        case TToken::Name: {
            if (token.Value == u"NULL")
                return v;
            if (token.Value == u"TRUE" || token.Value == u"FALSE") {
                v.Kind = TValue::Logical;
                v.Truth = token.Value == u"TRUE";
                return v;
            }
            if (token.Value == u"CAST") {
                m_reader.Expect("(");
                return ColumnAfterCast();
            }
            if (!token.Value.startsWith(u"T."))
                m_reader.Bad("a name that is no column");
            // The name without "T." must be a field of the rows, so an invented or misquoted
            // column is caught here.
            const TField* field = m_rows.FindField(token.Value.mid(2));
            if (!field)
                m_reader.Bad("a column the data set has not");
            return Cell(*field);
        }
        default: m_reader.Bad("an operand expected");
        }
    }

    static TValue Cell(const TField& field)
    {
        TValue v;
        const QVariant& cell = field.CurrentCell();
        if (cell.isNull())
            return v;
        switch (field.DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftLargeint:
            v.Kind = TValue::Exact;
            v.Units = cell.toLongLong();
            break;
        case ftBCD:
            v.Kind = TValue::Exact;
            v.Scale = field.Precision();
            // Rounded, because the product need not come out whole: 1.0001 with four decimals must
            // give 10001. The double is kept next to it for comparisons with doubles.
            v.Units = std::llround(cell.toDouble() * std::pow(10.0, field.Precision()));
            v.Real = cell.toDouble();
            v.HasReal = true;
            break;
        case ftFloat:
            v.Kind = TValue::Double;
            v.Real = cell.toDouble();
            break;
        case ftString:
        case ftMemo:
            v.Kind = TValue::Text;
            v.String = cell.toString();
            v.Column = field.FieldName();
            break;
        case ftDate:
            v.Kind = TValue::Moment;
            v.Day = cell.toDate().toJulianDay();
            break;
        case ftDateTime:
            v.Kind = TValue::Moment;
            v.Day = cell.toDateTime().date().toJulianDay();
            v.Ms = cell.toDateTime().time().msecsSinceStartOfDay();
            break;
        case ftTime:
            v.Kind = TValue::Moment;
            v.Ms = cell.toTime().msecsSinceStartOfDay();
            break;
        case ftBoolean:
            v.Kind = TValue::Logical;
            v.Truth = cell.toBool();
            break;
        // Other types carry no value, just that the cell is not null, which is all IS NULL asks.
        default: v.Kind = TValue::Text; break;
        }
        return v;
    }

    // A quoted literal as what it is compared with takes it: a text of the
    // filter's own, or a moment the program wrote.
    TValue Taken(const TValue& literal, const TValue& other) const
    {
        if (!literal.Literal)
            return literal;
        TValue v = literal;
        // What stands on the other side decides the reading. Next to a moment the literal must
        // have the form ReadMoment knows; next to anything else it must be, character for
        // character, a constant of the filter text, so a quote doubled wrongly shows up here.
        if (other.Kind == TValue::Moment) {
            if (!ReadMoment(literal.String, v))
                m_reader.Bad("a moment the program does not write");
        } else if (!m_constants.contains(literal.String)) {
            m_reader.Bad("a text literal that is no constant of the filter");
        }
        return v;
    }

    int Compare(const TValue& left, const TValue& right) const
    {
        const TValue a = Taken(left, right);
        const TValue b = Taken(right, left);
        if (a.Kind == TValue::Exact && b.Kind == TValue::Exact) {
            // To the finer scale; both stay within 128 bits.
            __int128 x = a.Units, y = b.Units;
            // Units fit in 64 bits and a literal's scale is at most 18, so multiplying by up to
            // 10^18 stays below 2^123 and the difference cannot overflow. For 1.5 against 1.0001,
            // 15 becomes 15000 and is compared with 10001.
            for (int s = a.Scale; s < b.Scale; ++s)
                x *= 10;
            for (int s = b.Scale; s < a.Scale; ++s)
                y *= 10;
            return Sign(x - y);
        }
        if ((a.Kind == TValue::Exact || a.Kind == TValue::Double) &&
            (b.Kind == TValue::Exact || b.Kind == TValue::Double)) {
            // The kept double of a column with decimals goes first, so the value is the one the
            // client compares and not a second rounding of Units.
            const auto real = [this](const TValue& v) {
                if (v.Kind == TValue::Double || v.HasReal)
                    return v.Real;
                // A column of whole numbers is read as the nearest double;
                // a literal is a whole number the double holds exactly.
                if (v.Scale != 0)
                    m_reader.Bad("a number with decimals compared with a double");
                return double(qint64(v.Units));
            };
            const double x = real(a), y = real(b);
            // Two tests instead of a difference: -0.0 and 0.0 come out equal, and very large
            // values cannot overflow.
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        if (a.Kind == TValue::Moment && b.Kind == TValue::Moment)
            return a.Day != b.Day ? (a.Day < b.Day ? -1 : 1) : (a.Ms < b.Ms ? -1 : (b.Ms < a.Ms ? 1 : 0));
        if (a.Kind == TValue::Logical && b.Kind == TValue::Logical)
            return int(a.Truth) - int(b.Truth);
        // At most one side is expected to be a column with a name; a literal has none and takes
        // the order of the other side.
        if (a.Kind == TValue::Text && b.Kind == TValue::Text)
            return CompareTexts(a.Column.isEmpty() ? b.Column : a.Column, a.String, b.String);
        m_reader.Bad("values of two kinds compared");
    }

    // WIN1251 bytes with trailing blanks left out; UTF8 code points padded
    // with blanks; a memo by code points, trailing blanks left out.
    int CompareTexts(const QString& column, const QString& a, const QString& b) const
    {
        if (column == u"P")
            m_reader.Bad("a text of an order the server does not share went to the server");
        if (column == u"S") {
            // The order of bytes differs from that of code points: "ё" is B8 and comes before "а",
            // E0, while as U+0451 it comes after "я", U+044F.
            QByteArray x = ToCp1251(a), y = ToCp1251(b);
            while (x.endsWith(' '))
                x.chop(1);
            while (y.endsWith(' '))
                y.chop(1);
            const int c = x.compare(y);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        // Whole code points, so a character beyond U+FFFF counts once and sorts above the rest;
        // its UTF-16 halves would place it below U+E000.
        QList<uint> x = a.toUcs4(), y = b.toUcs4();
        if (column == u"W") {
            // Only the shorter text grows, so one of the two loops does nothing. With "ab" padded,
            // its blank (20) is compared with whatever the longer text has there.
            while (x.size() < y.size())
                x.append(u' ');
            while (y.size() < x.size())
                y.append(u' ');
        } else {
            while (!x.isEmpty() && x.back() == u' ')
                x.removeLast();
            while (!y.isEmpty() && y.back() == u' ')
                y.removeLast();
        }
        return x < y ? -1 : (y < x ? 1 : 0);
    }

    const TDataSet& m_rows;
    TSqlReader m_reader;
    QStringList m_constants;
};

QString Ids(TDataSet& rows)
{
    QStringList ids;
    // Walks the rows the current filter lets through, in their order, and leaves the data set at
    // its end.
    for (rows.First(); !rows.Eof(); rows.Next())
        ids << rows.FieldByName(QStringLiteral("ID"))->AsString();
    return ids.join(u',');
}

void MakeSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    // Each seed aims at an edge: "--" in and out of quotes, numbers between two values of a column
    // (1.00005 with four decimals), numbers beyond 64 bits or beyond the doubles (1e400), columns
    // of different number types compared, and nulls on both sides.
    const char* seeds[] = {
        "ID = 1 OR -- = NULL",
        "S = NULL OR -- = NULL",
        "ID = 1 OR ID = 2 --",
        "BI = 1-2",
        "S > 'я'",
        "S >= 'ё'",
        "S < 'Ё' OR S > 'а'",
        "S > 'а' AND S < 'я'",
        "W >= 'ё' OR W < 'ab'",
        "P > 'я' OR ID = 2",
        "BI = 9007199254740993.0",
        "BI > 9007199254740992.5 AND SI < 1e30",
        "NM = 1.00005 OR NM >= '12345678901,2345'",
        "DP = 0.30000000000000004 OR DP < 1e400",
        "TS = '2024-03-05T10:00:00.5'",
        "TS > '05.03.2024 10:00:00.25' AND NOT D = '05.03.2024'",
        "T >= '10:00:00.5' OR F = 'T'",
        "NULL = NULL AND 5 <> NULL OR 'a' < 'b'",
        "99999999999999999999 > 1 AND ID <> 3",
        "M = '--' OR S = 'O''Neil' OR [P] = 'x''--y'",
        "NOT (ID < 5 AND (BI > -9223372036854775808 OR DP <> -0.0))",
        "BI > NM OR NM >= SI OR DP <= BI",
    };
    int n = 0;
    for (const char* seed : seeds) {
        QFile f(folder + QStringLiteral("/seed-%1").arg(++n, 2, 10, QLatin1Char('0')));
        if (f.open(QIODevice::WriteOnly))
            f.write(seed);
    }
}

TRows& Rows()
{
    // Built at the first input and kept for the whole run, since opening it for each input would
    // be slow. What one input sets on it is therefore still there for the next.
    static TRows* rows = [] {
        auto* r = new TRows;
        r->Open();
        r->SetFiltered(true);
        return r;
    }();
    return *rows;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("FILTER_FUZZ_MAKE_SEEDS")) {
        MakeSeeds(QString::fromLocal8Bit(folder));
        // Ends the process before any fuzzing starts, so the same program can serve as the seed
        // writer.
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bytes that are no UTF-8 become replacement characters, so any input gives a text and none
    // has to be turned away here.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TRows& rows = Rows();
    try {
        SetDataSetFilter(rows, text);
    } catch (const EDatabaseError&) {
        return 0;
    }
    // Taken while the filter is still set; this is the client's answer.
    const QString clientRows = Ids(rows);
    const QString sql = FilterTextToSql(rows, text, QStringLiteral("T"));
    // The filter goes before the second pass so that it visits all rows. Otherwise a row that only
    // the SQL lets through would be hidden and the difference missed.
    SetDataSetFilter(rows, QString());
    if (sql.isEmpty())
        return 0;
    // The constants of the text, as the parser reads them.
    QStringList constants;
    {
        TExprParser parser(nullptr, 0, text);
        // The nodes are walked as a flat list. Null constants are left out because the SQL writes
        // NULL as a word and not as a quoted text; the rest is what Taken allows as literals.
        for (const TExprNode* n = parser.Expression()->First(); n; n = n->Next)
            if (n->Kind == enConstant && !n->Value.isNull())
                constants << n->Value.toString();
    }
    QStringList serverRows;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TSqlRows reading(rows, sql, text, constants);
        // Unknown counts as not let through, as in a WHERE clause.
        if (reading.Evaluate() == TTruth::True)
            serverRows << rows.FieldByName(QStringLiteral("ID"))->AsString();
    }
    // Both lists come from walks in the same row order, so equal sets of rows give equal texts.
    if (serverRows.join(u',') != clientRows)
        Fail(QStringLiteral("the client lets %1 through, the SQL %2").arg(clientRows, serverRows.join(u',')), text,
             sql);
    return 0;
}
