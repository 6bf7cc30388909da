// The check that a column still holds the value a field read of it, on a
// real embedded Firebird: every value reads as itself, a changed one does
// not, whatever the reading rounded away.
#include "../platform/FbTestDatabase.h"

#include "database/ReadValueCheck.h"

namespace {

// Read takes the column's value as the program gets it, and Holds hands that value to
// TReadValueCheck and lets the server compare it with the stored one, so a test can change the row
// between the two calls.
class ReadValueCheck_ : public ::testing::Test {
protected:
    // The value the program reads of the column in row 1.
    QVariant Read(const QString& table, TQuery& q) const
    {
        q.DatabaseName = Db.Alias;
        q.SetSQL(QStringLiteral("SELECT X FROM ") + table + QStringLiteral(" WHERE ID = 1"));
        q.Open();
        // The query is the caller's and stays open on return, so that its field can still be
        // passed to Holds.
        return q.Fields(0)->Value();
    }
    // Whether row 1 passes the check of the column against that value.
    bool Holds(const QString& table, const TField& field, const QVariant& read) const
    {
        TReadValueCheck check;
        check.Add(QStringLiteral("X"), field, read);
        TQuery q;
        q.DatabaseName = Db.Alias;
        // The check is joined with AND, so row 1 is counted only when the check agrees. COUNT(*)
        // gives one row even when nothing matches, so there is a field to read either way: 1 for a
        // match, 0 for none.
        q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ID = 1 AND ") + check.Text());
        check.Bind(q);
        q.Open();
        return q.Fields(0)->AsInteger() == 1;
    }
    TFbTestDatabase Db;
};

TEST_F(ReadValueCheck_, AValueReadHoldsUntilAnotherIsWritten)
{
    // Stored and Changed are SQL literals put into the statements as they stand, so texts and
    // times carry their own quotes.
    struct TCase {
        const char* Type;
        const char* Stored;
        const char* Changed;
    };
    // Several changed values lie very close to the stored ones. A double near 922337203685477
    // moves in steps of 0.125: .5807 reads as .625, and the changed .5 is the neighbouring double.
    // The timestamps ending in .1234 and .1244 are one millisecond apart, the finest step of a
    // QDateTime.
    const TCase cases[] = {
        {"NUMERIC(18,4)", "12345678901234.5678", "12345678901234.5878"},
        {"NUMERIC(18,4)", "-922337203685477.5807", "-922337203685477.5"},
        {"NUMERIC(18,4)", "-922337203685477.5808", "-922337203685477.5"},
        {"NUMERIC(18,4)", "922337203685477.5807", "922337203685477.5"},
        {"NUMERIC(18,4)", "0.0001", "0.0002"},
        {"NUMERIC(15,2)", "1.10", "2.50"},
        {"NUMERIC(18,0)", "999999999999999999", "999999999999999000"},
        {"DOUBLE PRECISION", "0.30000000000000004", "0.3"},
        {"FLOAT", "1.1", "1.2"},
        {"TIMESTAMP", "'2026-12-25 10:20:30.1234'", "'2026-12-25 10:20:30.1244'"},
        {"TIMESTAMP", "'2026-12-31 23:59:59.9999'", "'2027-01-01 00:00:00.0000'"},
        {"TIME", "'23:59:59.9999'", "'23:59:59.9989'"},
        {"DATE", "'2026-02-28'", "'2026-03-01'"},
        {"CHAR(10)", "'ab'", "'abc'"},
        {"VARCHAR(20) CHARACTER SET UTF8", "'ёжик Ёж'", "'ёжик ЁЖ'"},
        {"VARCHAR(20) CHARACTER SET WIN1251", "'Ёлка'", "'ёлка'"},
        // Collations that take texts of another case or accent for equal.
        {"VARCHAR(20) CHARACTER SET UTF8 COLLATE UNICODE_CI", "'ёжик Ёж'", "'ЁЖИК ЁЖ'"},
        {"VARCHAR(20) CHARACTER SET UTF8 COLLATE UNICODE_CI_AI", "'Ёлка'", "'Елка'"},
        {"CHAR(10) CHARACTER SET WIN1251 COLLATE PXW_CYRL", "'Ёлка'", "'ЁЛКА'"},
        {"BIGINT", "-9223372036854775808", "0"},
        {"BOOLEAN", "TRUE", "FALSE"},
    };
    int number = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Stored);
        const QString table = QStringLiteral("V") + QString::number(++number);
        Db.Exec(QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY, X %2)").arg(table, QString::fromUtf8(c.Type)));
        Db.Exec(QStringLiteral("INSERT INTO %1 VALUES (1, %2)").arg(table, QString::fromUtf8(c.Stored)));
        // Lives to the end of the case, since the calls of Holds below use its field; the value
        // read is kept apart, from before the updates.
        TQuery q;
        const QVariant read = Read(table, q);
        EXPECT_TRUE(Holds(table, *q.Fields(0), read)) << read.toString().toStdString();
        Db.Exec(QStringLiteral("UPDATE %1 SET X = NULL").arg(table));
        EXPECT_FALSE(Holds(table, *q.Fields(0), read)) << "a null is another value";
        EXPECT_TRUE(Holds(table, *q.Fields(0), QVariant())) << "and holds as read";
        Db.Exec(QStringLiteral("UPDATE %1 SET X = %2").arg(table, QString::fromUtf8(c.Changed)));
        EXPECT_FALSE(Holds(table, *q.Fields(0), read)) << "changed to " << c.Changed;
    }
}

// A decimal text as an integer of so many decimals, and back.
qint64 ScaledOf(const QString& text, int decimals)
{
    const bool negative = text.startsWith(u'-');
    QString digits = negative ? text.mid(1) : text;
    const qsizetype point = digits.indexOf(u'.');
    QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    // The fraction is filled up with zeros and joined to the whole part: "922337203685477.5" with
    // 4 decimals gives 9223372036854775000. A longer fraction is not cut, so the text may have no
    // more decimals than asked for.
    digits = (point < 0 ? digits : digits.left(point)) + fraction.leftJustified(decimals, u'0');
    const qint64 n = digits.toLongLong();
    return negative ? -n : n;
}

QString TextOf(qint64 n, int decimals)
{
    // The magnitude is taken as -(n + 1) + 1 in unsigned arithmetic, because -n overflows for the
    // lowest qint64. The zeros in front leave a digit before the point: 5 with 1 decimal becomes
    // "05", then "0.5".
    QString digits = QString::number(n < 0 ? -(n + 1) + 1ULL : quint64(n)).rightJustified(decimals + 1, u'0');
    if (decimals > 0)
        digits.insert(digits.size() - decimals, u'.');
    return n < 0 ? u'-' + digits : digits;
}

// The numbers of some decimals that read as a double: the value itself
// among them, and no number beside them reads as that double.
TEST(ScaledRangeOfDouble, HoldsExactlyTheNumbersThatReadAsTheDouble)
{
    // 9007199254740993 is 2^53 + 1, which no double holds: it reads as 9007199254740992, so its
    // range with 0 decimals runs from ...992 to ...993. 4503599627370496 is 2^52, whose whole
    // neighbours are doubles themselves, so its range is that one number.
    const struct {
        const char* Text;
        int Decimals;
    } cases[] = {
        {"12345678901234.5678", 4}, {"-12345678901234.5678", 4}, {"922337203685477.5", 4},
        {"0.1", 1},                 {"1.10", 2},                  {"99999999999999.9999", 4},
        {"4503599627370496", 0},    {"9007199254740993", 0},      {"0", 4},
        {"123456789.123456789", 9}, {"0.000000000000000001", 18}, {"-0.5", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const QString text = QString::fromLatin1(c.Text);
        const double value = text.toDouble();
        QString low, high;
        ASSERT_TRUE(ScaledRangeOfDouble(value, c.Decimals, low, high));
        EXPECT_EQ(low.toDouble(), value) << low.toStdString();
        EXPECT_EQ(high.toDouble(), value) << high.toStdString();
        // Compared as scaled integers: as doubles the two ends and the text are equal and would
        // show no order.
        const qint64 from = ScaledOf(low, c.Decimals), to = ScaledOf(high, c.Decimals);
        EXPECT_LE(from, ScaledOf(text, c.Decimals));
        EXPECT_GE(to, ScaledOf(text, c.Decimals));
        // One further each way reads as another double.
        EXPECT_NE(TextOf(from - 1, c.Decimals).toDouble(), value) << TextOf(from - 1, c.Decimals).toStdString();
        EXPECT_NE(TextOf(to + 1, c.Decimals).toDouble(), value) << TextOf(to + 1, c.Decimals).toStdString();
    }
    QString low, high;
    // No decimal number reads as infinity or NaN here, so there is no range to give and the answer
    // is false.
    EXPECT_FALSE(ScaledRangeOfDouble(std::numeric_limits<double>::infinity(), 2, low, high));
    EXPECT_FALSE(ScaledRangeOfDouble(std::nan(""), 2, low, high));
}

}  // namespace
