/*
 * Checks how values become SQL literals and how lists of conditions become WHERE text, first by
 * comparing strings and then by counting rows in a real Firebird database. TFakeDescription plays
 * the table description: it maps aliases to column names and names the table and database the
 * counts run on. The literals feed the conditions and the conditions feed the counts, so a change
 * in how a literal is written can show up in several tests.
 */
#include "common/FmtSQL.h"

#include "platform/FbTestDatabase.h"
#include "platform/db/DataSet.h"

#include <gtest/gtest.h>

namespace {
TMValue Date(int y, int m, int d)
{
    return TMValue(TNullDate(EncodeDate(y, m, d)));
}

// The defaults are enough for building text. A test that counts rows must also set db to the alias
// of an open database, and may swap the table and the field pairs.
class TFakeDescription : public ISqlTableDescription {
public:
    QString TableAlias() const override { return QStringLiteral("ORDERS"); }
    QString TableName() const override { return table; }
    QString DbAlias() const override { return db; }
    // Aliases match without regard to case and the first match wins. On a miss the name is left
    // untouched and false is returned, which the builder turns into an error.
    bool FindFieldNameByAlias(const QString& alias, QString& name) const override
    {
        for (const auto& [a, n] : fields)
            if (a.compare(alias, Qt::CaseInsensitive) == 0) {
                name = n;
                return true;
            }
        return false;
    }
    QString table = QStringLiteral("T_ORD");
    QString db;
    std::vector<std::pair<QString, QString>> fields = {
        {QStringLiteral("CODE"), QStringLiteral("CODE_NAME")}, {QStringLiteral("SUM"), QStringLiteral("SUM_NAME")},
        {QStringLiteral("D"), QStringLiteral("D_NAME")},       {QStringLiteral("N"), QStringLiteral("N_NAME")}};
};

QString Where(const TFakeDescription& desc, std::initializer_list<TFSCond> conds)
{
    // Owns its items by default, so the conditions are copied to the heap and freed when the
    // helper returns.
    TTList<TFSCond> list;
    for (const TFSCond& c : conds)
        list.Add(new TFSCond(c));
    return BuildCondWhere(desc, list);
}
}  // namespace

TEST(FmtSQL, LiteralsOfEveryType)
{
    // Trailing blanks are cut but tabs and line breaks stay: "abc\t  " gives 'abc\t'. Text that is
    // empty or all blanks turns into one blank. Apostrophes are doubled with or without the
    // surrounding quotes. Numbers carry at most 15 significant digits here, so 0.1 + 0.2 gives
    // 0.3. Dates use English month names, a day without a leading zero and a four-digit year.
    struct Case {
        TMValue value;
        bool quoted;
        const char* literal;
    } cases[] = {
        {TMValue("O'Brien"), true, "'O''Brien'"},
        {TMValue("''"), true, "''''''"},
        {TMValue("   "), true, "' '"},
        {TMValue(""), false, " "},
        {TMValue("abc \t\r\n"), true, "'abc \t\r\n'"},
        {TMValue("abc\t  "), true, "'abc\t'"},
        {TMValue("abc  "), true, "'abc'"},
        {TMValue("\t"), true, "'\t'"},
        {TMValue("a'b"), false, "a''b"},
        {TMValue("Привет"), true, "'Привет'"},
        {TMValue(1.5), true, "1.5"},
        {TMValue(3.0), true, "3"},
        {TMValue(0.0), true, "0"},
        {TMValue(-0.25), false, "-0.25"},
        {TMValue(123456789012.345), true, "123456789012.345"},
        {TMValue(1e20), true, "1E20"},
        {TMValue(0.1 + 0.2), true, "0.3"},
        {Date(1999, 12, 31), false, "31-DEC-1999"},
        {Date(1999, 12, 31), true, "'31-DEC-1999'"},
        {Date(2024, 1, 5), true, "'5-JAN-2024'"},
        {Date(987, 6, 15), false, "15-JUN-0987"},
        {TMValue(TNullDate()), true, "''"},
        {TMValue(TNullDate()), false, ""},
        {TMValue(true), true, "True"},
        {TMValue(false), true, "False"},
        {TMValue(-42), true, "-42"},
        {TMValue(0), true, "0"},
    };
    ASSERT_EQ(FormatSettings().DecimalSeparator, u',');  // a comma locale: the literal still uses "."
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        EXPECT_EQ(FmtSQL(c.value, c.quoted), QString::fromUtf8(c.literal));
    }
    // Formatting with a point must not leave the global separator changed for the code that runs
    // afterwards.
    EXPECT_EQ(FormatSettings().DecimalSeparator, u',');
    for (const TMValue& bad : {TMValue(), TMValue(TBlobValue()), TMValue(TMValue(1), 5)}) {
        try {
            FmtSQL(bad, true);
            // Records the failure without leaving the test, so the remaining values are still
            // tried.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Неверный тип значения аргумента в функции FmtSQL"));
        }
    }
}

TEST(FmtSQL, VariantLiterals)
{
    // Differs from FmtSQL in keeping blanks as they are: '  x  ' stays whole and the empty text is
    // '' without a blank. Null and the empty date become the keyword NULL, an unset variant
    // becomes no text at all, and a zero character is replaced by a line break.
    struct Case {
        QVariant value;
        const char* literal;
    } cases[] = {
        {VarNull(), "NULL"},
        {VarFromDate(TDateTime(EmptyDateValue)), "NULL"},
        {VarFromDate(EncodeDate(2024, 2, 29)), "'29-FEB-2024'"},
        {QVariant(QDate(2024, 2, 29)), "'29-FEB-2024'"},
        {QVariant(QStringLiteral("a'b")), "'a''b'"},
        {QVariant(QString()), "''"},
        {QVariant(QStringLiteral("  x  ")), "'  x  '"},
        {QVariant(QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))), "'a\r\nb'"},
        {QVariant(), ""},
        {QVariant(1.5), "1.5"},
        {QVariant(-7), "-7"},
        {QVariant::fromValue(qint16(12)), "12"},
        {VarFromCurrency(Currency(12345)), "1.2345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        EXPECT_EQ(VariantToSqlText(c.value), QString::fromUtf8(c.literal));
    }
    try {
        // A byte variant has no literal form; the message must name the offending type.
        VariantToSqlText(QVariant::fromValue(uchar(1)));
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("varByte")));
    }
}

TEST(FmtSQL, WhereTextOfConditions)
{
    const TFakeDescription desc;
    // Equality with an empty text also accepts NULL, as the next check shows for zero. The
    // brackets keep that OR from spilling over into the AND that joins the conditions.
    EXPECT_EQ(Where(desc, {TFSCond(QStringLiteral("code"), TMValue(""), QStringLiteral("=")),
                           TFSCond(QStringLiteral("SUM"), TMValue(10.0), QStringLiteral(">"))}),
              QStringLiteral("(CODE_NAME=' ' OR CODE_NAME IS NULL) AND SUM_NAME>10"));
    EXPECT_EQ(Where(desc, {TFSCond(QStringLiteral("N"), TMValue(0), QStringLiteral("="))}),
              QStringLiteral("(N_NAME=0 OR N_NAME IS NULL)"));
    // With <> no NULL branch is added, and an empty date turns the comparison into IS NULL instead
    // of a literal.
    EXPECT_EQ(Where(desc, {TFSCond(QStringLiteral("N"), TMValue(0), QStringLiteral("<>")),
                           TFSCond(QStringLiteral("D"), TMValue(TNullDate()), QStringLiteral("="))}),
              QStringLiteral("N_NAME<>0 AND D_NAME IS NULL"));
    // The apostrophe inside the value is doubled, so the rest of it remains part of the literal.
    // LIKE carries its own blanks, since the operator is placed directly between name and literal.
    EXPECT_EQ(Where(desc, {TFSCond(QStringLiteral("D"), Date(2024, 3, 5), QStringLiteral(">=")),
                           TFSCond(QStringLiteral("CODE"), TMValue("x'; DROP TABLE T --"), QStringLiteral(" LIKE "))}),
              QStringLiteral("D_NAME>='5-MAR-2024' AND CODE_NAME LIKE 'x''; DROP TABLE T --'"));
    // An empty list gives an empty text; the builder adds no WHERE keyword of its own.
    EXPECT_EQ(Where(desc, {}), QString());

    try {
        // The first condition is valid, so the error comes from the second, and no partial text is
        // returned.
        Where(desc, {TFSCond(QStringLiteral("CODE"), TMValue(1), QStringLiteral("=")),
                     TFSCond(QStringLiteral("NOPE"), TMValue(1), QStringLiteral("="))});
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Таблица:  ORDERS\nНет поля с псевдонимом 'NOPE'"));
    }
    // Operators and names are never pasted blindly into the text.
    for (const char* op : {"=1 OR 1=", "; DROP TABLE T; --", "LIKE", ""})
        EXPECT_THROW(Where(desc, {TFSCond(QStringLiteral("SUM"), TMValue(1), QString::fromUtf8(op))}), Exception) << op;
    TFakeDescription bad;
    // The column name comes from the description and not from the caller, yet it is checked as
    // well.
    bad.fields = {{QStringLiteral("X"), QStringLiteral("A); DELETE FROM T; --")}};
    EXPECT_THROW(Where(bad, {TFSCond(QStringLiteral("X"), TMValue(1), QStringLiteral("="))}), Exception);
}

TEST(FmtSQL, CountsRowsOnARealDatabase)
{
    // The four rows differ in code, sum and date so that the counts can be told apart: one NULL
    // code, one blank code and two missing dates.
    TFbTestDatabase fb(QStringLiteral("FMTSQLDB"));
    fb.Exec(QStringLiteral("CREATE TABLE T_ORD (CODE_NAME VARCHAR(20), SUM_NAME DOUBLE PRECISION, D_NAME DATE)"));
    fb.Exec(QStringLiteral("INSERT INTO T_ORD VALUES ('A', 5, '2024-03-05')"));
    fb.Exec(QStringLiteral("INSERT INTO T_ORD VALUES ('O''Brien', 15.5, NULL)"));
    fb.Exec(QStringLiteral("INSERT INTO T_ORD VALUES (NULL, 20, '2024-03-06')"));
    fb.Exec(QStringLiteral("INSERT INTO T_ORD VALUES (' ', 0, NULL)"));
    TFakeDescription desc;
    desc.db = fb.Alias;
    EXPECT_EQ(CountRowsByCond(desc, QStringLiteral("CODE"), TMValue("O'Brien"), QStringLiteral("=")), 1);
    // Finds the row with the blank code and the one with the NULL code, the effect of the OR seen
    // in the text test.
    EXPECT_EQ(CountRowsByCond(desc, QStringLiteral("CODE"), TMValue(""), QStringLiteral("=")), 2);
    EXPECT_EQ(CountRowsByCond(desc, QStringLiteral("SUM"), TMValue(10.0), QStringLiteral(">")), 2);
    EXPECT_EQ(CountRowsByCond(desc, QStringLiteral("SUM"), TMValue(15.5), QStringLiteral("=")), 1);
    EXPECT_EQ(CountRowsByCond(desc, QStringLiteral("D"), TMValue(TNullDate()), QStringLiteral("=")), 2);
    // Just the row of 6 March is later; rows without a date never satisfy a comparison.
    EXPECT_EQ(CountRowsByCond(desc, QStringLiteral("D"), Date(2024, 3, 5), QStringLiteral(">")), 1);
    // Fields of the table read as typed values and as literals.
    TQuery q;
    q.DatabaseName = fb.Alias;
    q.SetSQL(QStringLiteral("SELECT CODE_NAME, SUM_NAME, D_NAME FROM T_ORD WHERE SUM_NAME = 20"));
    q.Open();
    // The query stands on the row with sum 20, whose code is NULL. The value made from that code
    // keeps the text type and reads as empty text, with Null telling it from a real empty one.
    const TMValue code(*q.Fields(0)), sum(*q.Fields(1)), date(*q.Fields(2));
    EXPECT_EQ(code.GetType(), vtText);
    EXPECT_TRUE(code.Null);
    EXPECT_EQ(code.AsString(), QString());
    EXPECT_EQ(sum.GetType(), vtNumber);
    EXPECT_EQ(sum.AsFloat(), 20.0);
    EXPECT_FALSE(sum.Null);
    EXPECT_EQ(date.AsDate(), TNullDate(EncodeDate(2024, 3, 6)));
    // A null field gives the keyword NULL here, where the text of the value would be merely empty.
    EXPECT_EQ(FieldToSqlText(*q.Fields(0), false), QStringLiteral("NULL"));
    EXPECT_EQ(FieldToSqlText(*q.Fields(1), false), QStringLiteral("20"));
    EXPECT_EQ(FieldToSqlText(*q.Fields(2), false), QStringLiteral("'6-MAR-2024'"));
    q.Close();
    // Selects the row with the blank code, because = does not match NULL. Its date is missing, and
    // the value made from it must still be of the date type.
    q.SetSQL(QStringLiteral("SELECT SUM_NAME, D_NAME FROM T_ORD WHERE CODE_NAME = ' '"));
    q.Open();
    const TMValue nullDate(*q.Fields(1));
    EXPECT_EQ(nullDate.GetType(), vtDate);
    EXPECT_TRUE(nullDate.Null);
    EXPECT_TRUE(nullDate.AsDate().IsNull());

    TTList<TFSCond> none;
    EXPECT_THROW(CountRowsByConds(desc, none), Exception);  // "... Where " alone is refused by the server

    // A table and a column named in mixed case are taken letter for letter.
    fb.Exec(QStringLiteral("CREATE TABLE \"Goods\" (\"Code\" VARCHAR(5))"));
    fb.Exec(QStringLiteral("INSERT INTO \"Goods\" VALUES ('a')"));
    TFakeDescription goods;
    goods.db = fb.Alias;
    // Firebird folds unquoted names to upper case, so the count can succeed only if the table and
    // column names reach the server in quotes.
    goods.table = QStringLiteral("Goods");
    goods.fields = {{QStringLiteral("CODE"), QStringLiteral("Code")}};
    EXPECT_EQ(CountRowsByCond(goods, QStringLiteral("CODE"), TMValue("a"), QStringLiteral("=")), 1);
}
