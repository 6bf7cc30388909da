// The client test of a record against a condition group selects the same
// rows of a Firebird table as the group's WHERE text does on the server;
// the cases only the client can test, the skipped calculated fields and the
// yield to the message loop.
#include "CondTestUtils.h"
#include "MixedSchemes.h"
#include "common/FuzzyMatch.h"
#include "common/SysUtils.h"
#include "dataset/FieldOrigins.h"
#include "filters/CondMatch.h"
#include "filters/CondText.h"
#include "filters/FilterValues.h"
#include "platform/CodePage.h"
#include "platform/FbTestDatabase.h"

#include <QDate>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <map>
#include <random>

namespace {

// One temporary database serves the whole suite, and its table T is only read by the tests. Both
// row methods answer with the passing IDs in ID order, joined by commas, so the server's choice,
// the client's choice and the expected list can be compared as plain strings.
class CondMatchFixture : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so a test that changed T would change what the
    // later tests see. A test that needs other data makes its own table, as the one with table B
    // does.
    static void SetUpTestSuite()
    {
        fb = new TFbTestDatabase();
        // The rows mix letter case, blanks at either end, an empty text beside a null, a quote and
        // null numbers and dates. The expected lists below are worked out from these nine rows, so
        // changing a row means going through every case again.
        fb->Exec("create table T (ID integer not null primary key, S varchar(20), S2 varchar(20), "
                 "N double precision, D date)");
        const char* rows[] = {
            "1, 'abc', 'x', 1.5, '2024-03-05'",   "2, '  ABC  ', 'y', 0, '2024-03-01'",
            "3, 'Abc', null, -2, null",            "4, 'def', 'X', null, '2024-12-31'",
            "5, '', 'b', 10, '2023-01-01'",        "6, null, null, 3, '2024-03-05'",
            "7, 'O''Neil', 'c', 100, '2025-06-30'", "8, 'b', 'C', 1.5, null",
            "9, '   lead', 'd', 5, '2024-03-06'",
        };
        // Each string is pasted in as a VALUES list, which is why the quote in O'Neil is doubled
        // there.
        for (const char* row : rows)
            fb->Exec(QString("insert into T values (%1)").arg(row));
    }
    static void TearDownTestSuite()
    {
        delete fb;
        fb = nullptr;
    }

    // An empty condition drops the WHERE clause and selects the whole table, as a group without
    // effective items does. The ORDER BY is needed because the result is compared as text.
    QString ServerRows(const QString& where, const QString& table = "T")
    {
        TQuery q;
        q.DatabaseName = fb->Alias;
        q.SetSQL("select ID from " + table + (where.isEmpty() ? QString() : " where " + where) + " order by ID");
        q.Open();
        QStringList ids;
        for (q.First(); !q.Eof(); q.Next())
            ids << q.Fields(0)->AsString();
        return ids.join(',');
    }
    // The rows the client lets through; with where, the server's text of
    // the group, built while its fields are bound.
    QString ClientRows(TCondGroup& group, QString* where = nullptr, const QString& table = "T")
    {
        // The query is local, so the order matters: open it, bind the group, test the rows, build
        // the text, unbind. Without the last step the caller's group would hold on to fields of a
        // destroyed query.
        TQuery q;
        q.DatabaseName = fb->Alias;
        q.SetSQL("select * from " + table + " order by ID");
        q.Open();
        group.BindFields(&q);
        QStringList ids;
        for (q.First(); !q.Eof(); q.Next())
            if (MatchRecord(group, true))
                ids << q.FieldByName("ID")->AsString();
        if (where)
            *where = BuildWhereText(group, stInterbase, QString(), false, false);
        // The fields go with the query: the group keeps none of them.
        group.BindFields(nullptr);
        return ids.join(',');
    }

    // Valid only between the suite's set-up and tear-down; the test methods use it without a check
    // for null.
    static TFbTestDatabase* fb;
};
TFbTestDatabase* CondMatchFixture::fb = nullptr;

// One condition with the IDs it must select, given in the form the two row methods return.
struct AgreeCase {
    // Field names separated by semicolons; a row passes when one of the fields does. Negation
    // works on each field first: "S;S2" not equal to "b" keeps row 5, whose S2 is 'b', because its
    // S is empty.
    const char* fields;
    uint8_t op;
    QStringList values;
    // Upper ends for coRange, paired with values by position; the other operators leave it empty.
    // An empty end is open: from "" to "b" selects 1,2,3,5,6,8, with the empty and the null text
    // among them.
    QStringList ends;
    bool negated;
    const char* rows;
    bool serverToo = true; // "входит в" and "похоже на" never reach the server
};

// ClientRows must come first in each case, because it also produces the WHERE text that ServerRows
// then runs. Both results are held against the same literal list, so the two sides cannot agree on
// a wrong answer.
TEST_F(CondMatchFixture, ServerAndClientSelectTheSameRows)
{
    // Null counts as an empty text and as the number 0: S equal to "" gives 5,6 and N equal to 0
    // gives 2,4. A null date comes before every date, so D up to 01.01.2024 gives 3,5,8. Equality
    // ignores case and outer blanks, while coIn looks for the field's text as it stands inside the
    // value: 'b' lies in "abc, def", '  ABC  ' does not. In patterns * and ? are wildcards and %
    // is an ordinary character.
    const AgreeCase cases[] = {
        {"S", coEqual, {" abc "}, {}, false, "1,2,3"},
        {"S", coEqual, {"abc"}, {}, true, "4,5,6,7,8,9"},
        {"S", coEqual, {""}, {}, false, "5,6"},
        {"S", coEqual, {""}, {}, true, "1,2,3,4,7,8,9"},
        {"S", coEqual, {"abc", "DEF"}, {}, false, "1,2,3,4"},
        {"S", coEqual, {"O'Neil"}, {}, false, "7"},
        {"S", coLiteralEqual, {"Abc"}, {}, false, "3"},
        {"S", coIn, {"abc, def"}, {}, false, "1,3,4,5,6,8", false},
        {"S", coIn, {"abc, def"}, {}, true, "2,7,9", false},
        {"S", coLike, {"abcd"}, {}, false, "1,2,3", false},
        {"S", coContains, {"b"}, {}, false, "1,2,3,8"},
        {"S", coContains, {"'"}, {}, false, "7"},
        {"S", coBeginsWith, {"o'"}, {}, false, "7"},
        {"S", coBeginsWith, {"lea"}, {}, false, "9"},
        {"S", coBeginsWith, {"   "}, {}, false, ""},
        {"S", coBeginsWith, {"a?c"}, {}, false, "1,2,3"},
        {"S", coContains, {"*n?i"}, {}, false, "7"},
        {"S", coContains, {"%"}, {}, false, ""},
        {"S", coEndsWith, {"c"}, {}, false, "1,2,3"},
        {"S", coEndsWith, {"xabc"}, {}, false, ""},
        {"S", coRange, {"a"}, {"c"}, false, "1,2,3,8"},
        {"S", coRange, {""}, {"b"}, false, "1,2,3,5,6,8"},
        {"S", coRange, {"c"}, {""}, false, "4,7,9"},
        {"S", coRange, {"o'n"}, {"p"}, false, "7"},
        {"S", coGreater, {"b"}, {}, false, "4,7,9"},
        {"S", coLess, {"b"}, {}, false, "1,2,3,5,6"},
        {"S;S2", coEqual, {"x"}, {}, false, "1,4"},
        {"S;S2", coEqual, {"b"}, {}, true, "1,2,3,4,5,6,7,8,9"},
        {"N", coEqual, {"1,5"}, {}, false, "1,8"},
        {"N", coEqual, {"0"}, {}, false, "2,4"},
        {"N", coEqual, {"0"}, {}, true, "1,3,5,6,7,8,9"},
        {"N", coLess, {"2"}, {}, false, "1,2,3,4,8"},
        {"N", coRange, {""}, {"10"}, false, "1,2,3,4,5,6,8,9"},
        {"N", coRange, {"3"}, {"10"}, false, "5,6,9"},
        {"N", coGreater, {"0"}, {}, true, "2,3,4"},
        {"D", coEqual, {"05.03.2024"}, {}, false, "1,6"},
        {"D", coEqual, {""}, {}, false, "3,8"},
        {"D", coEqual, {""}, {}, true, "1,2,4,5,6,7,9"},
        {"D", coGreater, {""}, {}, false, "1,2,4,5,6,7,9"},
        {"D", coLess, {""}, {}, false, ""},
        {"D", coLess, {""}, {}, true, "1,2,3,4,5,6,7,8,9"},
        {"D", coGreaterEqual, {""}, {}, false, "1,2,3,4,5,6,7,8,9"},
        {"D", coLessEqual, {"01.01.2024"}, {}, false, "3,5,8"},
        {"D", coGreaterEqual, {"01.03.2024"}, {}, false, "1,2,4,6,7,9"},
        {"D", coRange, {"01.03.2024"}, {"05.03.2024"}, false, "1,2,6"},
        {"D", coLess, {"01.03.2024", ""}, {}, false, "3,5,8"},
    };
    for (const auto& c : cases) {
        TCondGroup g;
        AddCond(g, c.fields, c.op, c.values, c.ends, c.negated);
        const QString name = QString("%1 %2 [%3] %4").arg(c.fields).arg(c.op).arg(c.values.join('|')).arg(c.negated);
        QString where;
        EXPECT_EQ(ClientRows(g, &where), c.rows) << name.toStdString();
        // For a client-only operator the text must be empty. Running it would prove nothing, since
        // an empty condition selects the whole table.
        if (c.serverToo)
            EXPECT_EQ(ServerRows(where), c.rows) << name.toStdString() << "\n" << where.toStdString();
        else
            EXPECT_EQ(where, "") << name.toStdString();
    }
}

// The capitals the client compares in are those the engine's UPPER
// writes: every code point over UTF8 (ß, ﬁ and ŉ stay, ς is Σ, ǅ is Ǆ),
// every byte of WIN1251 (µ stays), and a to z alone over NONE.
TEST_F(CondMatchFixture, TheClientsCapitalsAreTheServersUpper)
{
    // The code points UPPER changes, with their capitals, from a block the
    // engine runs over a character set's bytes or UTF8's code points.
    const auto changed = [](const QString& database, const QString& block) {
        // Expects the block to return the code in the first column and its capital in the second.
        // Codes that UPPER leaves alone are not returned, so absence from the map means unchanged.
        TQuery q;
        q.DatabaseName = database;
        q.SetSQL(block);
        q.Open();
        std::map<char32_t, QString> out;
        for (q.First(); !q.Eof(); q.Next())
            out[char32_t(q.Fields(0)->AsInteger())] = q.Fields(1)->AsString();
        return out;
    };
    // The client's counterpart of the map above, built with the same rule of keeping changed codes
    // only. textOf turns a code into text and returns an empty string for a code that has no
    // character, which is then skipped.
    const auto ownChanges = [](const TTextOrder& order, char32_t from, char32_t to, auto textOf) {
        std::map<char32_t, QString> out;
        for (char32_t c = from; c <= to; ++c) {
            // Surrogates are halves of UTF-16 pairs and not characters; the block leaves out the
            // same range, 55296 to 57343.
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const QString text = textOf(c);
            if (text.isEmpty())
                continue;
            const QString capital = filtervalues::ServerCapitals(order, text);
            if (capital != text)
                out[c] = capital;
        }
        return out;
    };
    // The UTF8 connection lets every capital reach the client as a character, whatever set the
    // block computes in. The alias belongs to the default session and not to this test, hence its
    // removal after the loop.
    TSession::Default().AddAlias({"CAPITALS_UTF8", "INTRBASE", {"SERVER NAME=" + fb->Path, "CHARACTER SET=UTF8"}});
    // UNICODE_FSS holds the characters of the basic plane alone.
    for (const char* charSet : {"UTF8", "UNICODE_FSS"}) {
        const char32_t last = QByteArray(charSet) == "UTF8" ? 0x10FFFF : 0xFFFF;
        // The block writes each code point's UTF-8 bytes by hand into an OCTETS variable, so
        // nothing is converted before the cast to the tested set. For ß, 223, that is 192 + 3 =
        // 195 and 128 + 31 = 159, the bytes C3 9F. IS DISTINCT FROM then lets out only the
        // characters UPPER changed.
        const auto engineUtf8 = changed(
            "CAPITALS_UTF8",
            QString("EXECUTE BLOCK RETURNS (CP INTEGER, U VARCHAR(4) CHARACTER SET UTF8) AS "
                    "DECLARE B VARCHAR(4) CHARACTER SET OCTETS; DECLARE C VARCHAR(1) CHARACTER SET %1; "
                    "BEGIN CP = 1; WHILE (CP <= %2) DO BEGIN "
                    "IF (CP < 55296 OR CP > 57343) THEN BEGIN "
                    "IF (CP < 128) THEN B = ASCII_CHAR(CP); "
                    "ELSE IF (CP < 2048) THEN B = ASCII_CHAR(192 + BIN_SHR(CP, 6)) || ASCII_CHAR(128 + BIN_AND(CP, 63)); "
                    "ELSE IF (CP < 65536) THEN B = ASCII_CHAR(224 + BIN_SHR(CP, 12)) || "
                    "ASCII_CHAR(128 + BIN_AND(BIN_SHR(CP, 6), 63)) || ASCII_CHAR(128 + BIN_AND(CP, 63)); "
                    "ELSE B = ASCII_CHAR(240 + BIN_SHR(CP, 18)) || ASCII_CHAR(128 + BIN_AND(BIN_SHR(CP, 12), 63)) || "
                    "ASCII_CHAR(128 + BIN_AND(BIN_SHR(CP, 6), 63)) || ASCII_CHAR(128 + BIN_AND(CP, 63)); "
                    "C = CAST(B AS VARCHAR(1) CHARACTER SET %1); U = UPPER(C); "
                    "IF (U IS DISTINCT FROM C) THEN SUSPEND; END CP = CP + 1; END END")
                .arg(charSet)
                .arg(unsigned(last)));
        // The fold stays at its default for UTF8 and is narrowed for UNICODE_FSS, matching the
        // shorter range of code points walked for that set.
        TTextOrder utf8;
        utf8.PadSpace = true;
        if (QByteArray(charSet) == "UNICODE_FSS")
            utf8.Fold = TTextOrder::BasicPlaneCapitals;
        const auto ownUtf8 = ownChanges(utf8, 1, last, [](char32_t c) { return QString::fromUcs4(&c, 1); });
        // Two empty maps would be equal too; the lower bound makes sure that the engine really
        // returned its capitals.
        EXPECT_GT(engineUtf8.size(), 1000u) << charSet;
        EXPECT_TRUE(engineUtf8 == ownUtf8) << charSet << ": " << engineUtf8.size() << " changed by the engine, "
                                           << ownUtf8.size() << " by the client";
        // Names the first code point where the client lacks the server's capital, and stops, as
        // one wrong range could give thousands of lines. A capital only the client has is not
        // named here; it shows in the two sizes printed above.
        for (const auto& [c, capital] : engineUtf8)
            if (ownUtf8.count(c) == 0 || ownUtf8.at(c) != capital) {
                ADD_FAILURE() << charSet << ": U+" << std::hex << unsigned(c) << " is " << capital.toStdString()
                              << " on the server";
                break;
            }
        // The full Unicode capitals of ß and ﬁ are two letters long, "SS" and "FI". Their absence
        // from the map shows that the client does not use those.
        EXPECT_EQ(ownUtf8.count(U'ß') + ownUtf8.count(0xFB01), 0u);
    }
    TSession::Default().DeleteAlias("CAPITALS_UTF8");

    // The bytes of a single-byte set; 0x98 has no character in WIN1251.
    for (const char* charSet : {"WIN1251", "NONE"}) {
        // UPPER runs in the tested set, and its result goes through OCTETS to WIN1251 unconverted.
        // So a byte of a NONE text also comes back as a character the client can compare. Byte 152
        // is 0x98, which is left out on both sides.
        const auto engine = changed(
            fb->Alias,
            QString("EXECUTE BLOCK RETURNS (I INTEGER, U VARCHAR(1) CHARACTER SET WIN1251) AS "
                    "DECLARE C VARCHAR(1) CHARACTER SET %1; BEGIN I = 1; WHILE (I < 256) DO BEGIN "
                    "IF (I <> 152) THEN BEGIN C = CAST(ASCII_CHAR(I) AS VARCHAR(1) CHARACTER SET OCTETS); "
                    "IF (UPPER(C) IS DISTINCT FROM C) THEN BEGIN "
                    "U = CAST(CAST(UPPER(C) AS VARCHAR(1) CHARACTER SET OCTETS) AS VARCHAR(1) CHARACTER SET WIN1251); "
                    "SUSPEND; END END I = I + 1; END END")
                .arg(charSet));
        // Both sets are read through the windows-1251 code page; they differ only in the fold,
        // which over NONE touches the Latin letters alone.
        TTextOrder order;
        order.Kind = TTextOrder::Bytes;
        order.CodePage = "windows-1251";
        order.Fold = QByteArray(charSet) == "NONE" ? TTextOrder::AsciiLetters : TTextOrder::Capitals;
        std::map<char32_t, QString> own;
        // The map is keyed by the byte and not by the character it decodes to, because the
        // engine's rows carry the byte.
        for (const auto& [byte, capital] : ownChanges(order, 1, 255, [](char32_t b) {
                 const char one = char(b);
                 return b == 0x98 ? QString() : FromCp1251(QByteArrayView(&one, 1));
             }))
            own[byte] = capital;
        std::map<char32_t, QString> engineByBytes;
        // The engine's rows name the byte; the client's the byte too.
        for (const auto& [byte, capital] : engine)
            engineByBytes[byte] = capital;
        EXPECT_EQ(engineByBytes.size(), own.size()) << charSet;
        EXPECT_TRUE(engineByBytes == own) << charSet;
    }
}

// Numbers of whole and fixed-decimal columns compare exactly on both
// sides: BIGINTs past a double's digits go to the server with all theirs,
// and a decimal value against a whole column selects what the comparison
// of numbers does (no overflow of the server's scaled comparison).
TEST_F(CondMatchFixture, NumbersOfWholeAndDecimalColumnsCompareExactly)
{
    // BI holds neighbours around 2^50 and 2^60 and both limits of the type. From 2^60 on doubles
    // lie 256 apart, so 1152921504606846977 taken as a double would become 1152921504606846976,
    // and rows 3 and 4 could not be told apart.
    fb->Exec("create table B (ID integer not null primary key, BI bigint, N92 numeric(9,2))");
    const char* rows[] = {
        "1, 1125899906842624, 1.5",     "2, 1125899906842625, 0.5",   "3, 1152921504606846976, 0",
        "4, 1152921504606846977, null", "5, 0, -0.5",                 "6, null, 0.01",
        "7, 9223372036854775807, 2.5",  "8, -9223372036854775808, 3", "9, 1, 1",
    };
    for (const char* row : rows)
        fb->Exec(QString("insert into B values (%1)").arg(row));
    // Only the first two values occur in BI, in rows 2 and 4. The value 0,5 can equal no whole
    // number, yet it must not spoil the rest of the list or be rounded to 0 or 1, which rows 5 and
    // 9 hold.
    QStringList many = {"1125899906842625", "1152921504606846977", "5", "6", "7", "8", "9", "10", "0,5"};
    // Values are not rounded to the column's scale: N92 equal to 0,505 selects nothing and BI
    // above 0,5 starts at 1. Values outside BIGINT still compare by size, so every row is below
    // 1e30 and none reaches 9223372036854775808. The null in row 6 counts as 0, which is why BI up
    // to 0,5 gives 5,6,8.
    const struct {
        const char* field;
        uint8_t op;
        QStringList values;
        QStringList ends;
        bool negated;
        const char* rows;
    } cases[] = {
        {"BI", coEqual, {"1125899906842625"}, {}, false, "2"},
        {"BI", coEqual, {"1152921504606846976"}, {}, false, "3"},
        {"BI", coGreater, {"1152921504606846976"}, {}, false, "4,7"},
        {"BI", coGreater, {"0,5"}, {}, false, "1,2,3,4,7,9"},
        {"BI", coEqual, {"0,5"}, {}, false, ""},
        {"BI", coEqual, {"0,5"}, {}, true, "1,2,3,4,5,6,7,8,9"},
        {"BI", coLessEqual, {"0,5"}, {}, false, "5,6,8"},
        {"BI", coLess, {"1e30"}, {}, false, "1,2,3,4,5,6,7,8,9"},
        {"BI", coGreater, {"-1e30"}, {}, false, "1,2,3,4,5,6,7,8,9"},
        {"BI", coRange, {"0,5"}, {"1152921504606846976,5"}, false, "1,2,3,9"},
        {"BI", coRange, {"9223372036854775808"}, {""}, false, ""},
        {"BI", coEqual, many, {}, false, "2,4"},
        {"BI", coEqual, many, {}, true, "1,3,5,6,7,8,9"},
        {"N92", coEqual, {"0,5"}, {}, false, "2"},
        {"N92", coEqual, {"0,505"}, {}, false, ""},
        {"N92", coGreater, {"0,005"}, {}, false, "1,2,6,7,8,9"},
        {"N92", coLess, {"0,005"}, {}, false, "3,4,5"},
        {"N92", coRange, {"0,01"}, {"1"}, false, "2,6,9"},
    };
    // The kind is given as vkNumber, so the values are numbers with a decimal comma. As in the
    // test above, the client pass has to run first to fill in the text for the server.
    for (const auto& c : cases) {
        TCondGroup g;
        AddCond(g, c.field, c.op, c.values, c.ends, c.negated, vkNumber);
        const QString name = QString("%1 %2 [%3..%4] %5").arg(c.field).arg(c.op).arg(c.values.join('|'))
                                 .arg(c.ends.join('|')).arg(c.negated);
        QString where;
        EXPECT_EQ(ClientRows(g, &where, "B"), c.rows) << name.toStdString();
        EXPECT_EQ(ServerRows(where, "B"), c.rows) << name.toStdString() << "\n" << where.toStdString();
    }
}

// "b" in S gives 1,2,3,8 and N above 0 gives 1,5,6,7,8,9; what both let through is 1,8.
TEST_F(CondMatchFixture, ItemsJoinedByAnd)
{
    TCondGroup g;
    AddCond(g, "S", coContains, {"b"});
    AddCond(g, "N", coGreater, {"0"});
    // coNone switches the item off, its value notwithstanding: the date stays in the item but
    // neither the client nor the server text tests it.
    AddCond(g, "D", coNone, {"01.01.2000"});
    QString where;
    EXPECT_EQ(ClientRows(g, &where), "1,8");
    EXPECT_EQ(ServerRows(where), "1,8");

    // With no effective item a group rejects nothing, the same as a query without WHERE.
    TCondGroup none;
    AddCond(none, "S", coNone, {"x"});
    EXPECT_EQ(ClientRows(none), "1,2,3,4,5,6,7,8,9");
    // An interrupted group lets every record through, including those it rejected a moment ago.
    g.Interrupted = true;
    EXPECT_EQ(ClientRows(g), "1,2,3,4,5,6,7,8,9");

    // A value that is not a number raises an error while the rows are tested; it is not taken as a
    // value that matches nothing.
    TCondGroup bad;
    AddCond(bad, "N", coEqual, {"abc"});
    EXPECT_THROW(ClientRows(bad), EConvertError);
}

// Texts the Firebird table cannot hold as the client test needs them.
class TTextDataSet : public TDataSet, public IFieldOrigins {
public:
    // Fill this in before Open, which copies the rows into the data set. Each row holds the cells
    // of S and LOOK, in that order.
    QList<QVariantList> Rows;
    // Only LOOK is declared as computed on the client. That is what lets a test see the difference
    // between the two values of MatchRecord's second argument.
    TFieldOrigin FieldOrigin(const TField* field) const override
    {
        return field->FieldName() == "LOOK" ? TFieldOrigin::ClientComputed : TFieldOrigin::Data;
    }

protected:
    void InternalOpen() override
    {
        DefineFields({{"S", ftString, 20}, {"LOOK", ftString, 20}});
        for (const auto& row : Rows)
            AppendRow(QVector<QVariant>(row.begin(), row.end()));
    }
};

// Each case gets a fresh data set of one record, so the operator, the value and the field's text
// alone decide the result.
TEST(CondMatch, ClientOnlyCases)
{
    struct Case {
        uint8_t op;
        QString value;
        QString field;
        bool matches;
    };
    // coLiteralEqual tells "Abc" from "abc" but ignores blanks at the end. An empty or blank
    // beginning matches no text at all, while a range open at both ends matches any. coLike
    // accepts "Иваново" for "Иванов", one letter more, and refuses "Петров".
    const Case cases[] = {
        {coLiteralEqual, "Abc", "abc", false}, {coLiteralEqual, "Abc", "Abc  ", true},
        // The server trims the field before LIKE: nothing begins with blanks.
        {coBeginsWith, "   ", "   x", false}, {coBeginsWith, "   ", "x   ", false},
        {coBeginsWith, "", "anything", false}, {coIn, "abc, def", "DEF", true},
        {coContains, "b", "ABC", true},        {coLike, "Иванов", "Иваново", true},
        {coLike, "Иванов", "Петров", false},   {coRange, "", "", true},
    };
    for (const auto& c : cases) {
        TTextDataSet ds;
        ds.Rows = {{c.field, QVariant()}};
        ds.Open();
        TCondGroup g;
        AddCond(g, "S", c.op, {c.value});
        g.BindFields(&ds);
        EXPECT_EQ(MatchRecord(g, true), c.matches) << c.op << " " << c.value.toStdString();
    }
    // Two empty texts are identical and still not similar, so an empty value cannot select the
    // empty fields.
    EXPECT_FALSE(FuzzyMatch("", "", 0.7));
}

// Rows of every kind for the long lists of values.
class TValuesDataSet : public TDataSet {
protected:
    void InternalOpen() override
    {
        DefineFields({{"ID", ftInteger}, {"S", ftString, 20}, {"N", ftFloat}, {"D", ftDate}});
        const QVariant none;
        // Values that a lookup by key could wrongly join or part: 0.0 and -0.0, NaN, 3.0 and the
        // next double after it, ё and е, a soft hyphen inside a word, ß beside SS, a tab at the
        // end, and an empty text beside a null.
        const QVariantList rows[] = {
            {1, "abc", 1.5, QDate(2024, 3, 5)},
            {2, "  ABC  ", 0.0, QDate(2024, 3, 1)},
            {3, "Abc", -0.0, none},
            {4, "ёж", std::nan(""), QDate(2024, 3, 5)},
            {5, "Ёж", 1e300, QDate(1, 1, 1)},
            {6, "еж", none, QDate(2024, 12, 31)},
            {7, QString("a") + QChar(0xAD) + "bc", 3.0, none},
            {8, "straße", -3.0, QDate(2024, 3, 5)},
            {9, "STRASSE", 3.0000000000000004, QDate(2024, 3, 6)},
            {10, "", 10.0, QDate(2023, 1, 1)},
            {11, none, 100.0, QDate(2024, 3, 5)},
            {12, "ёж\t", 2.0, QDate(2025, 6, 30)},
        };
        for (const auto& row : rows)
            AppendRow(QVector<QVariant>(row.begin(), row.end()));
    }
};

// The rows that pass the bound group.
QString PassedRows(TDataSet& ds, TCondGroup& g)
{
    // The group must already be bound to this same data set, since MatchRecord reads the fields of
    // the current record. The walk starts at the first record and leaves the data set at its end.
    QStringList ids;
    for (ds.First(); !ds.Eof(); ds.Next())
        if (MatchRecord(g, false))
            ids << ds.FieldByName("ID")->AsString();
    return ids.join(',');
}

// The rows that pass the item with those values.
QString ListRows(TDataSet& ds, const QString& field, uint8_t op, const QStringList& values, bool negated)
{
    // The group lives only for this call and is bound afresh, so nothing remembered from an
    // earlier list can affect the result.
    TCondGroup g;
    AddCond(g, field, op, values, {}, negated);
    g.BindFields(&ds);
    return PassedRows(ds, g);
}

// A long list of values lets through the rows its values do one at a time:
// any of them for "равно", all of them for "не равно".
// A field, an operator and values, tested plain and negated over the rows
// of every kind, the case named in the failures.
struct TValuesCase {
    const char* field;
    uint8_t op;
    QStringList values;
};

void ForEachCase(const std::vector<TValuesCase>& cases,
                 const std::function<void(TValuesDataSet&, const TValuesCase&, bool)>& check)
{
    // One data set serves all cases. A check may leave it on any record, because each walk over it
    // begins with First.
    TValuesDataSet ds;
    ds.Open();
    for (const auto& c : cases)
        for (const bool negated : {false, true}) {
            const QString name = QString("%1 %2 [%3] %4").arg(c.field).arg(c.op).arg(c.values.join('|')).arg(negated);
            // The trace adds the case's name to each failure inside the check, so the checks do
            // not have to print it themselves.
            SCOPED_TRACE(name.toStdString());
            check(ds, c, negated);
        }
}

TEST(CondMatch, ALongListOfValuesPassesTheRowsOfItsValuesOneByOne)
{
    // Pairs that differ only in case, blanks, ё or the sign of zero are put in on purpose:
    // equality of the long list has to mean exactly what equality of a single value means.
    ForEachCase({
        {"S", coEqual, {"abc", "ЁЖ"}},
        {"S", coEqual, {"", "STRASSE", " еж "}},
        {"S", coNotEqual, {"abc", "еж"}},
        {"S", coLiteralEqual, {"Abc", "ёж  ", " abc", ""}},
        {"N", coEqual, {"1,5", "-0", "3"}},
        {"N", coEqual, {"1E300", "-3", " 10 "}},
        {"N", coNotEqual, {"0", "1e300"}},
        {"D", coEqual, {"05.03.2024", ""}},
        {"D", coEqual, {"01.01.0001", "31.12.2024"}},
        {"D", coNotEqual, {"05.03.2024", "06.03.2024"}},
    }, [](TValuesDataSet& ds, const TValuesCase& c, bool negated) {
            // Whole rounds of the values are added until there are at least 20, so three values
            // make 21. The repeats cannot change the answer, as it depends only on whether any
            // value equals the field.
            QStringList many;
            while (many.size() < 20)
                many += c.values;
            // One value at a time: any for "равно", every one for "не равно".
            QStringList expected;
            for (ds.First(); !ds.Eof(); ds.Next()) {
                const int id = ds.FieldByName("ID")->AsInteger();
                const TBookmark at = ds.GetBookmark();
                bool any = false, all = true;
                for (const QString& value : c.values) {
                    // The single-value group reads a second data set placed on the same ID, so
                    // testing it cannot move the record of the outer walk.
                    TValuesDataSet one;
                    one.Open();
                    one.Locate("ID", {id});
                    TCondGroup g;
                    // "не равно" is tested here as equality and turned round through all below, so
                    // the expected rows do not lean on the operator under test.
                    AddCond(g, c.field, c.op == coNotEqual ? coEqual : c.op, {value});
                    g.BindFields(&one);
                    const bool equal = MatchRecord(g, false);
                    any = any || equal;
                    all = all && !equal;
                }
                ds.GotoBookmark(at);
                // Negation turns the result of the whole list, not of each value. For N not equal
                // to 0 and 1e300, row 10 with 10.0 equals neither, so the plain list passes it and
                // the negated one rejects it.
                if ((c.op == coNotEqual ? all : any) != negated)
                    expected << QString::number(id);
            }
            EXPECT_EQ(ListRows(ds, c.field, c.op, many, negated), expected.join(','));
    });
}

// A scheme of many items of one field and one comparison lets through the
// rows its items do one at a time, joined by AND.
TEST(CondMatch, ASchemeOfOneFieldsItemsPassesTheRowsOfItsItemsOneByOne)
{
    // An item a value, until there are twelve.
    ForEachCase({
        {"S", coEqual, {"abc", "ЁЖ", "STRASSE", ""}},
        {"S", coEqual, {"abc"}},
        {"S", coNotEqual, {"abc", "еж"}},
        {"S", coLiteralEqual, {"Abc", "ёж  ", " abc", ""}},
        {"N", coEqual, {"1,5", "-0", "3"}},
        {"N", coEqual, {"10"}},
        {"N", coNotEqual, {"0", "1e300"}},
        {"D", coEqual, {"05.03.2024", ""}},
        {"D", coNotEqual, {"05.03.2024", "06.03.2024"}},
    }, [](TValuesDataSet& ds, const TValuesCase& c, bool negated) {
            TCondGroup scheme;
            // Each group is held by pointer, so it stays at one address when the vector grows
            // after the group was bound.
            std::vector<std::unique_ptr<TCondGroup>> alone;
            // The values are taken in turn, so with two values each gives six of the twelve items.
            // The groups of one item are bound to the same data set as the scheme and follow its
            // current record.
            for (int i = 0; i < 12; ++i) {
                const QString value = c.values[i % c.values.size()];
                AddCond(scheme, c.field, c.op, {value}, {}, negated);
                alone.push_back(std::make_unique<TCondGroup>());
                AddCond(*alone.back(), c.field, c.op, {value}, {}, negated);
                alone.back()->BindFields(&ds);
            }
            // A further item of another field stays in the test.
            AddCond(scheme, "ID", coLess, {"12"}, {}, false, vkNumber);
            scheme.BindFields(&ds);
            QStringList expected;
            for (ds.First(); !ds.Eof(); ds.Next()) {
                // Stands for the extra ID item in the expected result: of the twelve rows it
                // rejects only row 12. Were that item lost when the others are reduced, row 12
                // could slip through.
                bool all = ds.FieldByName("ID")->AsInteger() < 12;
                for (const auto& g : alone)
                    all = all && MatchRecord(*g, false);
                if (all)
                    expected << ds.FieldByName("ID")->AsString();
            }
            EXPECT_EQ(PassedRows(ds, scheme), expected.join(','));
    });
}

// Rows 0.. with N = 7 row and S = "K" and that number, in memory.
class TNumberedRows : public TDataSet {
public:
    explicit TNumberedRows(int rows) : m_rows(rows) {}

protected:
    void InternalOpen() override
    {
        DefineFields({{"ID", ftInteger}, {"S", ftString, 10}, {"N", ftFloat}});
        // Row 3, for example, is 3, "K21", 21. The capital K lets the lists below, written with a
        // small k, tell an equality that ignores case from a literal one.
        for (int i = 0; i < m_rows; ++i)
            AppendRow({i, QString("K%1").arg(i * 7), double(i * 7)});
    }

private:
    int m_rows;
};

// A long list, and a scheme of many items of one field, cost a lookup a
// row: the comparisons a pass makes grow with the rows, not with the rows
// times the values.
TEST(CondMatch, LongListsAndSchemesCostALookupARow)
{
    // Tested one by one, a list or scheme could cost up to 1000 times 5000 comparisons, far above
    // the limits set below.
    constexpr int kRows = 1000;
    constexpr int kValues = 5000;
    const auto numbers = [](int step) {
        QStringList values;
        for (int i = 0; i < kValues; ++i)
            values << QString::number(i * step);
        return values;
    };
    const auto texts = [](int step) {
        QStringList values;
        for (int i = 0; i < kValues; ++i)
            values << QString("k%1").arg(i * step);
        return values;
    };
    // The closure copies its arguments, because the group is built later in the loop, when the
    // parameters are gone. The field's first letter chooses the kind: N is compared as numbers,
    // anything else as text.
    const auto list = [](const char* field, uint8_t op, QStringList values, bool negated = false) {
        return [=](TCondGroup& g) { AddCond(g, field, op, values, {}, negated, *field == 'N' ? vkNumber : vkText); };
    };
    // The same values as a list would hold, but one item for each, so they are joined by AND. That
    // is why the usable cases are mostly the "not equal" ones.
    const auto scheme = [](const char* field, uint8_t op, QStringList values, bool negated = false) {
        return [=](TCondGroup& g) {
            for (const QString& v : values)
                AddCond(g, field, op, {v}, {}, negated, *field == 'N' ? vkNumber : vkText);
        };
    };
    // Rows hold multiples of 7. Of these the even ones are in numbers(2) and the multiples of 14
    // in numbers(14), in both cases every second row, hence kRows / 2. Literally "k14" is not
    // "K14", so that scheme passes every row. No row can equal all 5000 numbers, so the last case
    // passes none.
    const struct {
        const char* name;
        std::function<void(TCondGroup&)> build;
        int passed;
        int mostPerRow;
    } cases[] = {
        {"a list of numbers", list("N", coEqual, numbers(2)), kRows / 2, 1},
        {"a list of texts", list("S", coEqual, texts(2)), kRows / 2, 1},
        {"a list of texts not equal", list("S", coNotEqual, texts(2)), kRows / 2, 1},
        {"a negated list of numbers", list("N", coEqual, numbers(2), true), kRows / 2, 1},
        {"a scheme of numbers not equal", scheme("N", coEqual, numbers(14), true), kRows / 2, 1},
        {"a scheme of texts not equal", scheme("S", coNotEqual, texts(14)), kRows / 2, 1},
        {"a scheme of texts literally not equal", scheme("S", coLiteralEqual, texts(14), true), kRows, 1},
        // Equal to each: a row of the set goes on to the items, the first
        // that differs ends it.
        {"a scheme of numbers equal", scheme("N", coEqual, numbers(7)), 0, 3},
    };
    TNumberedRows ds(kRows);
    ds.Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCondGroup g;
        c.build(g);
        g.BindFields(&ds);
        // The counter runs on through the whole program, so only its difference counts. It is read
        // after binding, which keeps comparisons made there out of the cost of the pass.
        const uint64_t before = ConditionComparisons();
        int passed = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            passed += MatchRecord(g, false) ? 1 : 0;
        const uint64_t made = ConditionComparisons() - before;
        EXPECT_EQ(passed, c.passed);
        EXPECT_LE(made, uint64_t(kRows * c.mostPerRow));
        // Without a lower bound a counter that no longer counted would pass the limit above
        // unnoticed.
        EXPECT_GE(made, uint64_t(kRows)) << "every row is looked up";
    }
}

// Rows of every kind of value the reduced schemes compare: whole numbers,
// doubles, two decimals, texts with blanks, letter case and controls,
// dates and moments of any year, nulls among them.
class TSchemeRows : public TDataSet {
protected:
    void InternalOpen() override
    {
        DefineFields({{"ID", ftInteger},
                      {"N", ftInteger},
                      {"F", ftFloat},
                      {"M", ftBCD, 0, 2},
                      {"S", ftString, 12},
                      {"D", ftDate},
                      {"TS", ftDateTime}});
        // Some stored texts contain * and ? themselves, so a wildcard in a value meets both the
        // plain letters and the same sign in a field.
        const QStringList texts = {"abc",  "ABC", "abc ", " abc", "ab",  "abd", "ёж", "ЁЖ", "еж", "x",
                                   "abc\t", "a*c", "a?c",  "",     "zz",  "Abc", "b",  "ab c", "ca", "bca"};
        for (int i = 0; i < 60; ++i) {
            // The cells are filled in place. Each column is null at the multiples of its own
            // prime, so the nulls fall on different rows, except in row 0, where every column but
            // ID is null.
            QVariant* row = AppendRowCells();
            row[0] = i;
            // Gives whole numbers from -11 to 11. The values drawn in the test include -12 and 12,
            // just outside this range, as well as its ends.
            row[1] = i % 11 == 0 ? QVariant() : QVariant((i * 37) % 23 - 11);
            // Gives quarters from -5 to 5, which a double holds exactly; the next column does the
            // same from -3.75 to 3.75 with two decimals.
            row[2] = i % 13 == 0 ? QVariant() : QVariant(((i * 53) % 41 - 20) / 4.0);
            row[3] = i % 17 == 0 ? QVariant() : QVariant(((i * 29) % 31 - 15) / 4.0);
            row[4] = i % 19 == 0 ? QVariant() : QVariant(texts[i % texts.size()]);
            // Gives 25 to 29 February 2024, and for every ninth row the year 1582. That year has
            // no 29 February, so addYears moves such a day to the 28th.
            const QDate day = QDate(2024, 2, 27).addDays((i * 7) % 5 - 2).addYears(i % 9 == 0 ? -442 : 0);
            row[5] = i % 23 == 0 ? QVariant() : QVariant(day);
            row[6] = i % 29 == 0 ? QVariant() : QVariant(QDateTime(day, QTime((i * 5) % 24, 0, (i % 3) * 30)));
        }
    }
};

// Random schemes of the operators the families reduce, over every kind of
// field: the reduced test passes the rows the items pass one by one.
TEST(CondMatch, AReducedSchemePassesTheRowsOfItsItemsOneByOne)
{
    TSchemeRows ds;
    ds.Open();
    // The seed is fixed and the numbers are reduced with % instead of a library distribution, so
    // every run tests the same schemes and a failing round can be repeated by its number.
    std::mt19937 random(20240229);
    const auto pick = [&random](const QStringList& from) { return from[int(random() % from.size())]; };
    // Bounds that equal stored numbers stand beside ones that fall between them, such as 2,49 and
    // 0,005, and ones beyond them all. A bound moved by one step or wrongly taken as inclusive
    // would therefore change the rows.
    const QStringList numbers = {"-12", "-11", "-3", "-2,5", "-0,25", "0", "0,1", "0,25", "1", "2,5", "3", "5",
                                 "7,75", "10", "11", "12", "1E3", "-1E3", "0,005", "2,49"};
    const QStringList texts = {"ab", "abc", "ABC", "abd", "b", "ёж", "Ё", "е", "x", "z", "", "abc\t", " a",
                               "a", "c", "bc", "a*c", "a?", "ca", "zzz", "ab ", "Ж"};
    // Moments with a time fall inside a day that the D column holds as a whole, and the dates of
    // 1582 meet the shifted rows. The empty value is kept here, as it is a legal bound for dates.
    const QStringList dates = {"26.02.2024", "27.02.2024", "27.02.2024 12:00", "28.02.2024 05:00:30",
                               "29.02.2024", "01.03.2024 23:59:59", "25.02.1582", "26.02.1582 12:00",
                               "01.01.0001", "31.12.9999", ""};
    const struct {
        const char* Field;
        uint8_t Kind;
        const QStringList* Values;
        std::vector<uint8_t> Ops;
    } fields[] = {
        {"N", vkNumber, &numbers, {coGreater, coLess, coGreaterEqual, coLessEqual, coRange}},
        {"F", vkNumber, &numbers, {coGreater, coLess, coGreaterEqual, coLessEqual, coRange}},
        {"M", vkNumber, &numbers, {coGreater, coLess, coGreaterEqual, coLessEqual, coRange}},
        {"D", vkDate, &dates, {coGreater, coLess, coGreaterEqual, coLessEqual, coRange}},
        {"TS", vkDate, &dates, {coGreater, coLess, coGreaterEqual, coLessEqual, coRange}},
        {"S", vkText, &texts,
         {coGreater, coLess, coGreaterEqual, coLessEqual, coRange, coBeginsWith, coEndsWith, coContains, coIn,
          coLike}},
    };
    // Counts every round that differs, but only the first five are printed; the check at the end
    // fails the test in any case.
    int parted = 0;
    for (int round = 0; round < 2000; ++round) {
        const auto& field = fields[round % std::size(fields)];
        // Mostly one operator, as a generated scheme has them; else any.
        const bool oneOperator = random() % 2 == 0;
        const uint8_t only = field.Ops[random() % field.Ops.size()];
        TCondGroup scheme;
        std::vector<std::unique_ptr<TCondGroup>> alone;
        // Between 8 and 31 items. One item in four holds two to four values, the others a single
        // one.
        const int items = 8 + int(random() % 24);
        for (int i = 0; i < items; ++i) {
            const uint8_t op = oneOperator ? only : field.Ops[random() % field.Ops.size()];
            QStringList values, ends;
            const int count = random() % 4 == 0 ? 2 + int(random() % 3) : 1;
            for (int v = 0; v < count; ++v) {
                // Either end of a range is left open about once in five draws. The ends are drawn
                // apart from each other, so a lower end above the upper one also occurs, and the
                // scheme must treat it as the single item does.
                values << (op == coRange && random() % 5 == 0 ? QString() : pick(*field.Values));
                ends << (op == coRange && random() % 5 == 0 ? QString() : pick(*field.Values));
            }
            if (op != coRange)
                ends.clear();
            // An empty number is no number: a range leaves the end open.
            if (field.Kind == vkNumber && op != coRange)
                values.replaceInStrings(QRegularExpression("^$"), "0");
            const bool negated = random() % 3 == 0;
            AddCond(scheme, field.Field, op, values, ends, negated, field.Kind);
            alone.push_back(std::make_unique<TCondGroup>());
            // The same values, ends and negation as in the scheme, so the two sides can differ
            // only in how the items are combined.
            AddCond(*alone.back(), field.Field, op, values, ends, negated, field.Kind);
            alone.back()->BindFields(&ds);
        }
        scheme.BindFields(&ds);
        QStringList expected;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            bool all = true;
            for (const auto& g : alone)
                all = all && MatchRecord(*g, false);
            if (all)
                expected << ds.FieldByName("ID")->AsString();
        }
        const QString got = PassedRows(ds, scheme);
        // The count is raised only when the results differ, because && skips the second part for
        // equal ones.
        if (got != expected.join(',') && parted++ < 5)
            ADD_FAILURE() << "round " << round << " over " << field.Field << ": " << GetDescription(scheme).toStdString()
                          << "\n  reduced " << got.toStdString() << "\n  one by one " << expected.join(',').toStdString();
    }
    EXPECT_EQ(parted, 0);
}

// Rows as the benchmark's tables hold them, every 250th: ID 0.., N = 7 ID,
// S = "K" and N in six digits.
class TSchemeBenchRows : public TDataSet {
public:
    explicit TSchemeBenchRows(int rows) : m_rows(rows) {}

protected:
    void InternalOpen() override
    {
        DefineFields({{"ID", ftInteger}, {"N", ftInteger}, {"S", ftString, 10}});
        // Row 1 is 250, 1750, "K001750". The leading zeros make the order of the texts the same as
        // that of the numbers, so bounds on S and on N can follow one pattern.
        for (int i = 0; i < m_rows; ++i)
            AppendRow({i * 250, i * 1750, QString("K%1").arg(i * 1750, 6, 10, QLatin1Char('0'))});
    }

private:
    int m_rows;
};

// A scheme of 25,000 items over three fields costs a few comparisons a
// row, of every operator alike: one by one it would cost 25,000.
TEST(CondMatch, ASchemeOfManyItemsOfEveryOperatorCostsAFewComparisonsARow)
{
    constexpr int kRows = 40;
    constexpr int kItems = 25000;
    TSchemeBenchRows ds(kRows);
    ds.Open();
    // The builders take the number of items and fill the scheme; every condition they make must
    // hold for each of the rows above.
    const struct {
        const char* name;
        std::function<void(TCondGroup&, int)> build;
    } cases[] = {
        {"«не равно» and every seventh «больше»", mixedschemes::AddGreaterAmongNotEqual},
        {"every operator", mixedschemes::AddEveryOperator},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCondGroup scheme;
        c.build(scheme, kItems);
        scheme.BindFields(&ds);
        // Every item one by one, on one row: each passes it.
        ds.First();
        int failing = 0;
        // Checks the builder before the cost is measured. The item is copied into a group of its
        // own, so the scheme and its binding stay as they were; at most three failing items are
        // printed.
        for (const auto& item : scheme) {
            TCondGroup alone;
            alone.Add()->Assign(*item);
            alone.BindFields(&ds);
            if (!MatchRecord(alone, false) && failing++ < 3)
                ADD_FAILURE() << "the row fails " << GetDescription(alone).toStdString();
        }
        const uint64_t before = ConditionComparisons();
        int passed = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            passed += MatchRecord(scheme, false) ? 1 : 0;
        const uint64_t made = ConditionComparisons() - before;
        // Every row has to pass, so no row is cheap because an early item rejected it, and the
        // figure below is the cost of a complete test.
        EXPECT_EQ(passed, kRows);
        // The limit is 40 a row, 1,600 for the pass, against 1,000,000 if 25,000 items were tested
        // on each of 40 rows.
        EXPECT_LE(made, uint64_t(kRows) * 40) << made / kRows << " a row";
    }
}

TEST(CondMatch, ALongListFollowsItsValuesAsTheyChange)
{
    TValuesDataSet ds;
    ds.Open();
    const QStringList ids{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
    // The group is bound once and never again, so each change below must be noticed by the test of
    // the records itself.
    TCondGroup g;
    TCondItem* item = AddCond(g, "ID", coEqual, ids.mid(0, 10));
    g.BindFields(&ds);
    const auto rows = [&] { return PassedRows(ds, g); };
    EXPECT_EQ(rows(), "1,2,3,4,5,6,7,8,9,10");
    // The value "1" becomes "12": row 1 drops out and row 12 comes in.
    TValueItem::SetText(item->Values.GetItem(0)->Value, "12");
    EXPECT_EQ(rows(), "2,3,4,5,6,7,8,9,10,12") << "a value changed";
    // Position 1 holds "2", so what remains is 12 and 3 to 10. The rows not among them are 1, 2
    // and 11, which the changed operator selects next.
    item->Values.Delete(1);
    EXPECT_EQ(rows(), "3,4,5,6,7,8,9,10,12") << "a value gone";
    item->Operator = coNotEqual;
    EXPECT_EQ(rows(), "1,2,11") << "another operator";
    item->Operator = coEqual;
    // The text that is no number goes to the end of the list. Row 3 finds its value before it and
    // passes, while row 11 equals none of the earlier values, reaches the text and raises the
    // error.
    TValueItem::SetText(item->Values.Add()->Value, "много");
    ds.Locate("ID", {3});
    EXPECT_TRUE(MatchRecord(g, false)) << "a value before the one that does not convert decides";
    ds.Locate("ID", {11});
    EXPECT_THROW(MatchRecord(g, false), EConvertError) << "the row that reaches it";
}

TEST(CondMatch, CalculatedFieldsAndYields)
{
    TTextDataSet ds;
    ds.Rows = {{"a", "x"}, {"b", "y"}};
    ds.Open();
    TCondGroup g;
    AddCond(g, "LOOK", coEqual, {"x"});
    g.BindFields(&ds);
    // The last record has "y" in LOOK, so the condition on "x" is not met. It passes with true
    // only because the field is left out of the test.
    ds.Last();
    EXPECT_TRUE(MatchRecord(g, true));   // a lookup field rejects nothing
    EXPECT_FALSE(MatchRecord(g, false)); // row colouring tests it

    g.CallbackInterval = 2;
    // The calls above may have counted already, so the counter is set to zero before the sequence
    // is checked.
    g.RecordCounter = 0;
    // With an interval of 2 the counter goes to 1 and 2; the third call finds the interval reached
    // and starts again from 0, and the fourth counts 1.
    const int expected[] = {1, 2, 0, 1};
    for (int counter : expected) {
        MatchRecord(g, true);
        EXPECT_EQ(g.RecordCounter, counter);
    }
}

} // namespace
