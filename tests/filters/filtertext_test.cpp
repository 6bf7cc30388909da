// A data set's filter text over a Firebird table: the rows it lets through
// on the client are the rows its SQL form selects on the server; the texts
// the data set cannot apply are refused with the data set as it was; long
// runs of one field's equalities let through the rows their items do, and a
// pass stopped at its wait box leaves the data set as it was.
#include "CondTestUtils.h"
#include "EscWaitWindow.h"
#include "filters/FilterText.h"
#include "platform/FbTestDatabase.h"
#include "platform/db/DbError.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

class FilterText_ : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        fb = new TFbTestDatabase();
        fb->Exec("create table T (ID integer not null primary key, S varchar(20), N double precision, "
                 "D date, TS timestamp, F boolean, \"MY FIELD\" integer, \"Mixed\" integer)");
        const char* rows[] = {
            "1, 'abc', 1.5, '2024-03-05', '2024-03-05 10:00:00', true, 1, 10",
            "2, 'abc  ', 0, '2024-03-01', null, false, 2, 20",
            "3, 'Abc', -2, null, '2024-02-29 23:59:59', null, null, null",
            "4, 'def', null, '2024-12-31', '2025-01-01 00:00:00', true, 4, 40",
            "5, '', 10, '2023-01-01', null, false, 5, 50",
            "6, null, 3, '2024-03-05', '2024-03-05 00:00:00', null, 6, 60",
            "7, 'O''Neil', 100, '2025-06-30', null, true, 7, 70",
        };
        for (const char* row : rows)
            fb->Exec(QString("insert into T values (%1)").arg(row));
        // Texts of the database's WIN1251 (its order is the bytes'), of UTF8
        // (code points) and of a dictionary collation; numbers beyond a
        // double's digits; moments between whole seconds.
        // Text BLOBs of UTF8, of the database's set and of NONE, a text of
        // NONE, and numbers of two decimals.
        fb->Exec("create table U (ID integer not null primary key, S varchar(10), W varchar(10) character set UTF8, "
                 "P varchar(10) collate PXW_CYRL, BI bigint, NM numeric(18,4), DP double precision, TS timestamp, "
                 "N92 numeric(9,2), MU blob sub_type text character set UTF8, MW blob sub_type text, "
                 "MN blob sub_type text character set NONE, NN varchar(10) character set NONE)");
        const char* more[] = {
            "1, 'ё', 'ё', 'ё', 9007199254740992, 1, 0.1, '2024-03-05 10:00:00', 1.5, "
            "'ab' || ascii_char(9), 'ab' || ascii_char(9), 'ab' || ascii_char(9), 'ё'",
            "2, 'Ё', 'Ё', 'Ё', 9007199254740993, 12345678901.2345, "
            "cast(5404319552844596 as double precision) * power(2, -54), '2024-03-05 10:00:00.5', -3, "
            "'ab' || ascii_char(10), 'ab' || ascii_char(10), 'ab' || ascii_char(10), 'Ё'",
            "3, 'я', 'я', 'я', -9223372036854775808, 1.0001, 0.3, '2024-03-05 10:00:00.25', 0.01, "
            "'ab' || ascii_char(1), 'ab' || ascii_char(1), 'ab' || ascii_char(1), 'я'",
            "4, 'а', 'а', 'а', 9223372036854775807, -0.0001, -2, '2024-03-05 09:59:59.999', 99.99, "
            "'ab', 'ab', 'ab', 'а'",
            "5, 'Я', 'Я', 'Я', 0, null, null, null, 0, 'ab ', 'ab ', 'ab ', 'ab' || ascii_char(1)",
            "6, 'А', 'А', 'А', null, null, null, null, null, 'я', 'я', 'я', 'ab'",
            "7, 'е', 'е', 'е', null, null, null, null, null, 'ё', 'ё', 'ё', null",
            "8, 'ab' || ascii_char(1), 'ab' || ascii_char(1), 'ab' || ascii_char(1), null, null, null, null, null, "
            "'Ё', 'Ё', 'Ё', null",
            "9, 'ab', 'ab', 'ab', null, null, null, null, null, null, null, null, null",
        };
        for (const char* row : more)
            fb->Exec(QString("insert into U values (%1)").arg(row));
        // Columns named as words of SQL.
        fb->Exec("create table W (ID integer not null primary key, \"USER\" varchar(10), \"CURRENT_DATE\" date, "
                 "\"ORDER\" integer)");
        fb->Exec("insert into W values (1, 'SYSDBA', '2024-01-01', 1)");
        fb->Exec("insert into W values (2, 'x', '2024-02-02', 2)");
        // The same file over a UTF8 connection.
        TSession::Default().AddAlias({"FILTERTEXT_UTF8", "INTRBASE", {"SERVER NAME=" + fb->Path, "CHARACTER SET=UTF8"}});
    }
    static void TearDownTestSuite()
    {
        TSession::Default().DeleteAlias("FILTERTEXT_UTF8");
        delete fb;
        fb = nullptr;
    }

    static QString Ids(TDataSet& q)
    {
        QStringList ids;
        for (q.First(); !q.Eof(); q.Next())
            ids << q.FieldByName("ID")->AsString();
        return ids.join(',');
    }
    QString ServerRows(const QString& where, const QString& from = "T", const QString& database = QString())
    {
        TQuery q;
        q.DatabaseName = database.isEmpty() ? fb->Alias : database;
        q.SetSQL("select ID from " + from + (where.isEmpty() ? QString() : " where " + where) + " order by ID");
        // A condition the server took must also run.
        try {
            q.Open();
        } catch (const EDatabaseError& e) {
            return "failed: " + e.Message();
        }
        return Ids(q);
    }
    // The table's rows by ID, filtered.
    static void OpenFiltered(TQuery& q, const QString& database, const QString& from)
    {
        q.DatabaseName = database;
        q.SetSQL("select * from " + from + " order by ID");
        q.Open();
        q.SetFiltered(true);
    }
    void OpenAll()
    {
        table.DatabaseName = fb->Alias;
        table.SetSQL("select * from T order by ID");
        table.Open();
    }
    QString ErrorOf(const QString& text)
    {
        try {
            SetDataSetFilter(table, text);
        } catch (const EDatabaseError& e) {
            return e.Message();
        }
        return "<no error>";
    }

    static TFbTestDatabase* fb;
    TQuery table;
};
TFbTestDatabase* FilterText_::fb = nullptr;

TEST_F(FilterText_, ClientAndServerLetTheSameRowsThrough)
{
    const struct {
        const char* text;
        const char* rows;
        const char* table = "T";
        // False: the server would compare otherwise, the client alone filters.
        bool server = true;
    } cases[] = {
        {"S = 'abc'", "1,2"},
        {"s <> 'abc'", "3,4,5,7"},
        {"S = 'O''Neil'", "7"},
        {"S = ''", "5"},
        {"S = NULL", "6"},
        {"S <> null", "1,2,3,4,5,7"},
        {"S > 'a'", "1,2,4"},
        {"N >= 3", "5,6,7"},
        {"N < '1,5'", "2,3"},
        {"N = 1.5 OR N = -2", "1,3"},
        {"NOT N > 0", "2,3"},
        {"NOT (N > 0 AND S = 'abc')", "2,3,4,5,7"},
        {"ID > 2 and ID <= 5 or ID = 7", "3,4,5,7"},
        {"D = '05.03.2024'", "1,6"},
        {"D >= '01.03.2024' and D <= '31.03.2024'", "1,2,6"},
        {"D = Null", "3"},
        {"TS >= '05.03.2024'", "1,4,6"},
        {"TS < '2024-03-01'", "3"},
        {"D = TS", "6"},
        {"F", "1,4,7"},
        {"NOT F", "2,5"},
        {"F = 'T' and N > 50", "7"},
        {"[MY FIELD] >= 5", "5,6,7"},
        // The column as its field is named, quoted where a bare name would
        // be read in capitals.
        {"mixed >= 40", "4,5,6,7"},
        {"ID = 5 AND (S = NULL OR S = '')", "5"},
        // Comparisons without a field: known once read, the server told so.
        {"ID = 1 OR 5 = NULL", "1"},
        {"ID = 2 AND NULL = NULL", "2"},
        {"'b' > 'a' AND ID = 3", "3"},
        {"2 > 10 OR ID = 4", "4"},
        {"NOT (N < NULL) OR ID = 5", "5"},
        {"99999999999999999999 > 1 AND ID = 6", "6"},
        // Texts in their column's order: WIN1251 orders its bytes (Ё, ё,
        // А..Я, а..я) leaving trailing blanks out; over a UTF8 connection a
        // UTF8 column orders code points (Ё, А..Я, а..я, ё), the shorter
        // padded with blanks. Between a UTF8 column and a WIN1251
        // connection, or a WIN1251 column and a UTF8 one, the server
        // compares WIN1251's bytes; a dictionary collation is the client's
        // alone.
        {"S > 'я'", "", "U"},
        {"S >= 'ё'", "1,3,4,5,6,7", "U"},
        {"S < 'ё'", "2,8,9", "U"},
        {"S > 'Ё' AND S < 'А'", "1", "U"},
        {"S > 'а' AND S < 'я'", "7", "U"},
        {"S = 'ё  '", "1", "U"},
        {"S > 'ab'", "1,2,3,4,5,6,7,8", "U"},
        {"W > 'я'", "1", "U8"},
        {"W >= 'Ё' AND W < 'А'", "2", "U8"},
        {"W < 'ab'", "8", "U8"},
        {"W = 'ab  '", "9", "U8"},
        {"W > 'я'", "", "U"},
        {"W >= 'ё' AND W < 'я'", "1,4,5,6,7", "U"},
        {"S > 'я' OR ID = 3", "3", "U8"},
        {"S >= 'Ё' AND S < 'А'", "1,2", "U8"},
        {"P > 'я'", "1", "U", false},
        {"P = 'ё' OR ID = 2", "1,2", "U", false},
        // Every digit of a number reaches the server.
        {"BI = 9007199254740993.0", "2", "U"},
        {"BI = 9007199254740992", "1", "U"},
        {"BI > 9007199254740992.5", "2,4", "U"},
        {"BI = 9007199254740992.5", "", "U"},
        {"NOT BI = 9007199254740992.5", "1,2,3,4,5", "U"},
        {"9007199254740992.5 > BI", "1,3,5", "U"},
        {"BI <= -9223372036854775808.0", "3", "U"},
        {"BI < -9223372036854775808", "", "U"},
        {"BI >= 9223372036854775807", "4", "U"},
        {"BI < 1e30 AND BI > -1e30", "1,2,3,4,5", "U"},
        {"BI <> 1e30", "1,2,3,4,5", "U"},
        {"NM = 12345678901.23451", "", "U"},
        {"NM < 12345678901.23451", "1,2,3,4", "U"},
        {"NM > 1.00005", "2,3", "U"},
        {"NM = -0.0001", "4", "U"},
        {"NM = '1,0001'", "3", "U"},
        {"DP = 0.30000000000000004", "2", "U"},
        {"DP = 0.3", "3", "U"},
        {"DP > 0.3", "2", "U"},
        {"DP < 1e400 AND DP > -1e400", "1,2,3,4", "U"},
        // Fractions of a second reach the server.
        {"TS = '2024-03-05T10:00:00.5'", "2", "U"},
        {"TS = '05.03.2024 10:00:00.5'", "2", "U"},
        {"TS = '2024-03-05 10:00:00.250'", "3", "U"},
        {"TS > '2024-03-05 10:00:00'", "2,3", "U"},
        {"TS < '2024-03-05 10:00'", "4", "U"},
        {"TS >= '2024-03-05 09:59:59.999'", "1,2,3,4", "U"},
        // A whole number against one with decimals as the client compares
        // them, as doubles: never brought to the other's decimals, where a
        // BIGINT overflows when the statement runs.
        {"BI > N92", "1,2,4", "U"},
        {"N92 <= BI", "1,2,4,5", "U"},
        {"BI <> N92", "1,2,3,4", "U8"},
        {"NM >= BI", "3", "U"},
        {"NM > N92", "2,3", "U"},
        {"DP < N92", "1,4", "U"},
        // A text BLOB: of UTF8 by code points, trailing blanks left out
        // (not padded as a VARCHAR of UTF8 is); of WIN1251 by its bytes; of
        // NONE by the bytes, padded with blanks.
        {"MU > 'ab'", "1,2,3,6,7,8", "U8"},
        {"MU = 'ab  '", "4,5", "U8"},
        {"MU < 'ё'", "1,2,3,4,5,6,8", "U8"},
        {"MU > 'ab'", "1,2,3,6,7,8", "U", false},
        {"MW > 'ab'", "1,2,3,6,7,8", "U"},
        {"MW < 'ё'", "1,2,3,4,5,8", "U"},
        {"MN > 'ab'", "6,7,8", "U"},
        {"MN < 'ab'", "1,2,3", "U"},
        {"MN = 'ab'", "4,5", "U"},
        {"MN = 'ab'", "4,5", "U8", false},
        // A text of NONE is the connection's bytes over a single-byte
        // connection, and of no known set over UTF8.
        {"NN > 'ab'", "1,2,3,4,5", "U"},
        {"NN < 'а'", "1,2,5,6", "U"},
        {"NN = 'ab'", "6", "U8", false},
        // Names that are words of SQL are names all the same.
        {"USER = 'x'", "2", "W"},
        {"CURRENT_DATE = '01.01.2024'", "1", "W"},
        {"[ORDER] > 1 OR USER = NULL", "2", "W"},
    };
    OpenAll();
    table.SetFiltered(true);
    TQuery u, u8;
    OpenFiltered(u, fb->Alias, "U");
    OpenFiltered(u8, "FILTERTEXT_UTF8", "U");
    TQuery words;
    OpenFiltered(words, fb->Alias, "W");
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf8(c.text).toStdString());
        const QString on = c.table;
        TQuery& data = on == "U" ? u : on == "U8" ? u8 : on == "W" ? words : table;
        const QString text = QString::fromUtf8(c.text);
        SetDataSetFilter(data, text);
        EXPECT_EQ(data.FilterText(), text);
        EXPECT_EQ(Ids(data), QString(c.rows));
        EXPECT_EQ(data.RecordCount(), *c.rows ? QString(c.rows).count(',') + 1 : 0);
        const QString where = FilterTextToSql(data, text, on.left(1));
        if (c.server)
            EXPECT_EQ(ServerRows(where, on.left(1), data.DatabaseName), QString(c.rows)) << where.toStdString();
        else
            EXPECT_TRUE(where.isEmpty()) << "left to the client, not " << where.left(60).toStdString();
    }
    // A short run of ORs goes to the server; a long one, which the server
    // would compare with every row, stays with the client's rows.
    for (const int terms : {20, 3000}) {
        QStringList many(terms - 1, "ID = 1000");
        many << "ID = 7 AND N > 0";
        SetDataSetFilter(table, many.join(" OR "));
        EXPECT_EQ(Ids(table), "7") << terms << " ORs";
        const QString where = FilterTextToSql(table, many.join(" OR "), "T");
        if (terms <= kComparedValuesBound)
            EXPECT_EQ(ServerRows(where), "7") << terms << " ORs";
        else
            EXPECT_TRUE(where.isEmpty()) << terms << " ORs";
    }
    SetDataSetFilter(table, "  ");
    EXPECT_EQ(table.FilterTest(), nullptr);
    EXPECT_EQ(Ids(table), "1,2,3,4,5,6,7") << "a blank text tests nothing";
}

// A FLOAT column takes a constant of exact digits into its single precision
// on the server: the condition it is given selects the grid's rows.
TEST(FilterTextNumbers, AFloatColumnSelectsTheGridsRows)
{
    TFbTestDatabase fb("FILTERTEXT_FLOAT");
    fb.Exec("create table F (ID integer not null primary key, FL float)");
    for (const char* row : {"1, 16777216", "2, 16777218", "3, 0.1", "4, null"})
        fb.Exec(QString("insert into F values (%1)").arg(row));
    TQuery data;
    data.DatabaseName = fb.Alias;
    data.SetSQL("select * from F order by ID");
    data.Open();
    data.SetFiltered(true);
    const struct {
        const char* text;
        const char* rows;
    } cases[] = {{"FL = 16777217", ""}, {"FL < 16777217", "1,3"}, {"FL > 16777217", "2"},
                 {"FL = 16777216", "1"}, {"FL = 0.1", ""},          {"FL < 0.2", "3"}};
    for (const auto& c : cases) {
        SetDataSetFilter(data, c.text);
        QStringList grid;
        for (data.First(); !data.Eof(); data.Next())
            grid << data.FieldByName("ID")->AsString();
        const QString where = FilterTextToSql(data, c.text, "F");
        EXPECT_EQ(grid.join(','), c.rows) << c.text;
        EXPECT_EQ(FirstColumnOfRows(fb.Alias, "select ID from F where " + where + " order by ID"), c.rows)
            << where.toStdString();
    }
}

// A run of ORs longer than the engine parses is the client's: the engine's
// parse of it would end the process. In a child, so that a fault ends only
// the child.
TEST_F(FilterText_, ALongerRunOfOrsStaysWithTheClient)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [&] {
        OpenAll();
        table.SetFiltered(true);
        bool right = true;
        for (const int terms : {25000, 60000}) {
            QStringList many(terms - 1, "ID = 1000");
            many << "ID = 7 AND N > 0";
            const QString text = many.join(" OR ");
            SetDataSetFilter(table, text);
            const QString where = FilterTextToSql(table, text, "T");
            // Sent anyway, the server's rows must still be the grid's.
            const QString server = where.isEmpty() ? QString("client") : ServerRows(where);
            std::fprintf(stderr, "%d: rows %s, server %s\n", terms, qPrintable(Ids(table)), qPrintable(server));
            right = right && Ids(table) == "7" && server == "client";
        }
        std::_Exit(right ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "25000: rows 7, server client\n60000: rows 7, server client");
}

// Seeded random texts over every kind of column the data set handles, on a
// WIN1251 and a UTF8 connection: a condition the data set took and sent to
// the server runs there, and lets through the rows the grid shows. The
// values stay within what the client holds exactly (fifteen digits, whole
// milliseconds), so no row may differ.
TEST_F(FilterText_, SeededRandomTextsRunOnTheServerAsTheGridFiltersThem)
{
    enum TKind { Whole, Fixed, Real, Day, Moment, Clock, Logical, Text, Bytes };
    struct TColumn {
        const char* name;
        const char* type;
        TKind kind;
        std::vector<const char*> values;  // as SQL writes them; "null" among them
    };
    const std::vector<const char*> texts = {"''", "' '", "'a'", "'ab'", "'ab '", "'ab' || ascii_char(9)",
                                            "'ab' || ascii_char(10)", "'ab' || ascii_char(1)", "'Ab'", "'abc'",
                                            "'ё'", "'Ё'", "'е'", "'я'", "'Я'", "'а'", "'А'", "'O''Neil'", "'ab  x'",
                                            "'ёж'", "'№'", "null"};
    const std::vector<TColumn> columns = {
        {"SI", "smallint", Whole, {"-32768", "-1", "0", "1", "2", "32767", "null"}},
        {"IT", "integer", Whole, {"-2147483648", "-7", "0", "1", "100", "2147483647", "null"}},
        {"BI", "bigint", Whole,
         {"-9223372036854775808", "-9007199254740993", "-1", "0", "1", "9007199254740992", "9007199254740993",
          "9223372036854775807", "null"}},
        {"N42", "numeric(4,2)", Fixed, {"-99.99", "-0.01", "0", "0.5", "1.25", "99.99", "null"}},
        {"N92", "numeric(9,2)", Fixed, {"-9999999.99", "-3", "0", "0.01", "1.5", "99.99", "9999999.99", "null"}},
        {"N184", "numeric(18,4)", Fixed,
         {"-92233720368.4775", "-0.0001", "0", "1", "1.0001", "12345678901.2345", "null"}},
        {"DC", "decimal(10,3)", Fixed, {"-9999999.999", "0.001", "1.5", "3", "null"}},
        {"DP", "double precision", Real,
         {"-1e300", "-2", "0", "1e-300", "0.1", "0.3", "0.30000000000000004", "9007199254740992", "1e300", "null"}},
        {"FL", "float", Real, {"-2", "0", "0.1", "1.5", "3e38", "null"}},
        {"D", "date", Day, {"'0001-01-01'", "'2023-12-31'", "'2024-02-29'", "'2024-03-05'", "'9999-12-31'", "null"}},
        {"TS", "timestamp", Moment,
         {"'0001-01-01 00:00:00'", "'2024-03-05 00:00:00'", "'2024-03-05 09:59:59.999'", "'2024-03-05 10:00:00'",
          "'2024-03-05 10:00:00.5'", "'9999-12-31 23:59:59.999'", "null"}},
        {"TM", "time", Clock, {"'00:00:00'", "'00:00:00.001'", "'10:00:00'", "'10:00:00.5'", "'23:59:59.999'", "null"}},
        {"B", "boolean", Logical, {"true", "false", "null"}},
        {"S", "varchar(12)", Text, texts},
        {"C", "char(6)", Text, texts},
        {"UT", "varchar(12) character set UTF8", Text, texts},
        {"P", "varchar(12) collate PXW_CYRL", Text, texts},
        {"NN", "varchar(12) character set NONE", Text, texts},
        {"MW", "blob sub_type text", Text, texts},
        {"MU", "blob sub_type text character set UTF8", Text, texts},
        {"MN", "blob sub_type text character set NONE", Text, texts},
        {"BL", "blob sub_type 0", Bytes, {"'x'", "null"}},
    };
    // One generator for the whole run: the same texts on every machine.
    uint64_t state = 20241218;
    const auto next = [&state](uint64_t n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % n;
    };
    const auto pick = [&](const auto& list) { return list[next(list.size())]; };

    QStringList definitions;
    for (const TColumn& c : columns)
        definitions << QString("%1 %2").arg(c.name, c.type);
    fb->Exec("create table R (ID integer not null primary key, " + definitions.join(", ") + ")");
    constexpr int kRows = 40;
    for (int id = 1; id <= kRows; ++id) {
        QStringList values{QString::number(id)};
        for (const TColumn& c : columns)
            values << QString::fromUtf8(pick(c.values));
        fb->Exec("insert into R values (" + values.join(", ") + ")");
    }

    // A constant of the column's kind as the filter text writes it: its own
    // values, their neighbours, and some no column holds.
    const auto constant = [&](const TColumn& c) -> QString {
        QString v = QString::fromUtf8(pick(c.values));
        if (v == "null")
            return next(2) ? "NULL" : "'1,5'";
        switch (c.kind) {
        case Whole:
        case Fixed:
        case Real: {
            static const char* others[] = {"2.5", "-0.005", "1.00005", "1e30", "-1e30", "1e400", "0.1",
                                           "9007199254740992.5", "'  -1,25 '", "99.995", "-9223372036854775809"};
            return next(3) ? v : QString::fromUtf8(others[next(std::size(others))]);
        }
        case Day:
        case Moment:
        case Clock: {
            v = v.mid(1, v.size() - 2);
            if (c.kind != Clock && next(2)) {
                // The short date format, the time kept.
                const QDate day = QDate::fromString(v.left(10), Qt::ISODate);
                v = day.toString("dd.MM.yyyy") + v.mid(10);
            }
            static const char* others[] = {"05.03.2024 10:00", "2024-03-05T10:00:00.25", "10:00:00.500",
                                           "29.02.2024", "31.12.2023 23:59:59.999", "09:59"};
            return u'\'' + (next(4) ? v : QString::fromUtf8(others[next(std::size(others))])) + u'\'';
        }
        case Logical: return QString::fromUtf8(pick(std::vector<const char*>{"'T'", "'F'", "'TRUE'", "'0'", "1"}));
        case Text: {
            // The SQL's pieces as the filter text writes one string.
            QString text;
            static const QRegularExpression piece(R"('((?:[^']|'')*)'|ascii_char\((\d+)\))");
            for (auto m = piece.globalMatch(v); m.hasNext();) {
                const auto match = m.next();
                text += match.captured(1).isNull() ? QString(QChar(match.captured(2).toInt()))
                                                   : match.captured(1).replace("''", "'");
            }
            if (!next(4))
                text += pick(std::vector<const char*>{"ab", " ", "я", "z"});
            return u'\'' + text.replace("'", "''") + u'\'';
        }
        case Bytes: break;
        }
        return "'x'";
    };
    const auto comparable = [](TKind a, TKind b) {
        const auto group = [](TKind k) {
            return k == Whole || k == Fixed || k == Real ? 0 : (k == Day || k == Moment) ? 1 : int(k) + 10;
        };
        return group(a) == group(b);
    };
    static const char* relations[] = {"=", "<>", "<", "<=", ">", ">="};
    const std::function<QString(int)> condition = [&](int depth) -> QString {
        const int shape = int(next(depth > 0 ? 10 : 6));
        if (shape >= 6) {
            const QString joint = next(2) ? " AND " : " OR ";
            QStringList items;
            for (int i = 0, n = 2 + int(next(3)); i < n; ++i)
                items << condition(depth - 1);
            const QString run = items.join(joint);
            return shape == 9 ? "NOT (" + run + ")" : "(" + run + ")";
        }
        const TColumn& c = pick(columns);
        const QString relation = QString::fromUtf8(relations[next(std::size(relations))]);
        switch (shape) {
        case 0:
        case 1:
        case 2: return QString("%1 %2 %3").arg(c.name, relation, constant(c));
        case 3: return QString("%1 %2 %3").arg(constant(c), relation, c.name);
        case 4: {
            // Two fields that compare, or none found: a constant then.
            for (int tries = 0; tries < 8; ++tries) {
                const TColumn& other = pick(columns);
                if (comparable(c.kind, other.kind))
                    return QString("%1 %2 %3").arg(c.name, relation, other.name);
            }
            return QString("%1 %2 %3").arg(c.name, relation, constant(c));
        }
        default:
            if (c.kind == Logical)
                return next(2) ? QString("B") : QString("NOT B");
            return QString("%1 %2 NULL").arg(c.name, next(3) ? (next(2) ? "=" : "<>") : relation);
        }
    };

    TQuery win;
    win.DatabaseName = fb->Alias;
    TQuery utf;
    utf.DatabaseName = "FILTERTEXT_UTF8";
    constexpr int kTexts = 2500;
    int took = 0, sent = 0;
    QStringList differ;
    for (TQuery* data : {&win, &utf}) {
        data->SetSQL("select * from R order by ID");
        data->Open();
        data->SetFiltered(true);
    }
    for (int i = 0; i < kTexts; ++i) {
        const QString text = condition(2);
        for (TQuery* data : {&win, &utf}) {
            try {
                SetDataSetFilter(*data, text);
            } catch (const EDatabaseError&) {
                continue;
            }
            ++took;
            const QString where = FilterTextToSql(*data, text, "R");
            if (where.isEmpty())
                continue;
            ++sent;
            const QString client = Ids(*data);
            const QString server = ServerRows(where, "R", data->DatabaseName);
            if (server != client && differ.size() < 10)
                differ << QString("%1 over %2\n  grid:   %3\n  server: %4\n  sql:    %5")
                              .arg(text, data->DatabaseName, client, server, where);
        }
    }
    EXPECT_TRUE(differ.isEmpty()) << differ.join("\n").toStdString();
    // The run says something: most texts are taken, and most of those
    // are the server's too.
    EXPECT_GT(took, kTexts);
    EXPECT_GT(sent, took / 2);
    std::printf("%d texts on two connections: %d taken, %d sent to the server\n", kTexts, took, sent);
}

// A long run of one field's equalities lets through the rows its items do
// one by one: each case's constants, repeated to a long run, against the
// same comparisons behind NOT (tried one by one), as "=" under OR and as
// "<>" under AND, on every kind of column and text order.
TEST_F(FilterText_, LongRunsOfEqualitiesLetThroughTheRowsTheirItemsDo)
{
    const struct {
        const char* table;
        const char* field;
        QStringList constants;
        const char* rows;  // of the run of "="
    } cases[] = {
        {"T", "S", {"'abc'", "'def'"}, "1,2,4"},
        {"T", "S", {"'abc  '", "'O''Neil'", "''"}, "1,2,5,7"},
        {"T", "N", {"1.5", "'1,5'", "-2", "0"}, "1,2,3"},
        {"T", "N", {"-0", "100", "1e400"}, "2,7"},
        {"T", "ID", {"2", "5.0", "'7'", "3.5", "99999999999999999999"}, "2,5,7"},
        {"T", "D", {"'05.03.2024'", "'2024-12-31'"}, "1,4,6"},
        {"T", "TS", {"'05.03.2024'", "'2025-01-01'"}, "4,6"},
        {"T", "F", {"'T'"}, "1,4,7"},
        // WIN1251 bytes: Ё is not ё, nor ё е; a control character counts.
        {"U", "S", {"'ё'", "'е'"}, "1,7"},
        {"U", "S", {"'Ё  '", "'ab'"}, "2,9"},
        {"U", "BI", {"9007199254740993.0", "-9223372036854775808", "9007199254740992.5"}, "2,3"},
        {"U", "NM", {"1", "12345678901.2345", "1.00001", "'-0,0001'"}, "1,2,4"},
        {"U", "N92", {"1.5", "-3", "0.010", "0.001"}, "1,2,3"},
        {"U", "N92", {"0.0100000000000000001", "99.990"}, "4"},
        {"U", "DP", {"0.3", "0.30000000000000004"}, "2,3"},
        {"U", "TS", {"'2024-03-05 10:00:00.5'", "'2024-03-05 09:59:59.999'"}, "2,4"},
        {"U", "P", {"'ё'", "'Я'"}, "1,5"},
        {"U", "MN", {"'ab'"}, "4,5"},
        {"U", "NN", {"'ab'", "'ё'"}, "1,6"},
        // UTF8 code points, padded with blanks.
        {"U8", "W", {"'ab  '", "'ё'"}, "1,9"},
        {"U8", "MU", {"'ab'", "'Ё'"}, "4,5,8"},
    };
    OpenAll();
    table.SetFiltered(true);
    TQuery u, u8;
    OpenFiltered(u, fb->Alias, "U");
    OpenFiltered(u8, "FILTERTEXT_UTF8", "U");
    const auto rowsOf = [&](TQuery& data, const QStringList& items, const char* join) {
        SetDataSetFilter(data, items.join(QString::fromUtf8(join)));
        return Ids(data);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1.%2 %3").arg(c.table, c.field, c.constants.join(' ')).toStdString());
        const QString on = c.table;
        TQuery& data = on == "U" ? u : on == "U8" ? u8 : table;
        QStringList equal, equalOneByOne, differ, differOneByOne;
        // Every constant over and over to a long run (a few at least
        // twice), the first one written on the right.
        const int rounds = std::max<int>(2, (12 + c.constants.size() - 1) / c.constants.size());
        for (int round = 0; round < rounds; ++round)
            for (const QString& constant : c.constants) {
                const bool mirrored = round == 0 && &constant == &c.constants.first();
                equal << (mirrored ? constant + " = " + c.field : QString(c.field) + " = " + constant);
                equalOneByOne << "NOT (" + QString(c.field) + " <> " + constant + ")";
                differ << QString(c.field) + " <> " + constant;
                differOneByOne << "NOT (" + QString(c.field) + " = " + constant + ")";
            }
        EXPECT_EQ(rowsOf(data, equal, " OR "), QString(c.rows));
        EXPECT_EQ(rowsOf(data, equalOneByOne, " OR "), QString(c.rows));
        EXPECT_EQ(rowsOf(data, differ, " AND "), rowsOf(data, differOneByOne, " AND "));
        // A run with other comparisons among its equalities, and a NULL.
        QStringList mixed = equal;
        mixed.insert(2, "ID = 3");
        mixed.insert(5, QString(c.field) + " = NULL");
        QStringList mixedOneByOne = equalOneByOne;
        mixedOneByOne.insert(2, "ID = 3");
        mixedOneByOne.insert(5, QString(c.field) + " = NULL");
        EXPECT_EQ(rowsOf(data, mixed, " OR "), rowsOf(data, mixedOneByOne, " OR "));
    }
    // Equalities among other comparisons of the same field, and nested.
    QStringList around(10, "N = 1.5");
    around << "N > 50" << "N <= -2" << "N = 0" << "S = 'def'";
    EXPECT_EQ(rowsOf(table, around, " OR "), "1,2,3,4,7");
    QStringList codes;
    for (int id = 1; id <= 12; ++id)
        codes << QString("ID = %1").arg(id * 2);
    EXPECT_EQ(rowsOf(table, {"(" + codes.join(" OR ") + ") AND S = 'abc'"}, ""), "2");
    EXPECT_EQ(rowsOf(table, {"NOT (" + codes.join(" OR ") + ")"}, ""), "1,3,5,7");
}

// Many rows for a pass that looks at its wait box more than once.
class TManyRows : public TDataSet {
protected:
    void InternalOpen() override
    {
        DefineFields({{"ID", ftInteger}, {"N", ftFloat}});
        for (int i = 0; i < 300000; ++i) {
            QVariant* row = AppendRowCells();
            row[0] = i;
            row[1] = double(i);
        }
    }
};

// A pass of the filter that runs past the wait box's delay shows the box;
// Esc there stops it with the data set as it was: its text, its rows, open
// or closed.
TEST(FilterTextPass, EscOnTheWaitBoxLeavesTheDataSetAsItWas)
{
    TEscAtOnce window;
    TServiceScope<IWaitWindow> windowScope(&window);
    TWaitClick click;
    TServiceScope<TWaitClick> clickScope(&click);
    const QString slow = "N > 1000000000000 OR N < -1";
    TManyRows ds;
    ds.Open();
    ds.SetFiltered(true);
    {
        TWaitBoxDelayScope never(std::chrono::hours(24));
        SetDataSetFilter(ds, "ID < 3");
    }
    EXPECT_TRUE(window.Texts.isEmpty()) << "a pass shorter than the delay shows nothing";
    EXPECT_EQ(ds.RecordCount(), 3);

    TWaitBoxDelayScope atOnce(std::chrono::milliseconds(0));

    EXPECT_THROW(SetDataSetFilter(ds, slow), EAbort) << "a new text";
    EXPECT_EQ(window.Texts, QStringList{"Отбор записей..."});
    EXPECT_EQ(ds.FilterText(), "ID < 3");
    EXPECT_EQ(ds.RecordCount(), 3);
    ds.SetFiltered(false);
    SetDataSetFilter(ds, QString());

    window.Texts.clear();
    ds.SetFilterText(slow, CompileFilterText(ds, slow));
    EXPECT_THROW(ds.SetFiltered(true), EAbort) << "filtering switched on";
    EXPECT_FALSE(ds.Filtered());
    EXPECT_EQ(ds.RecordCount(), 300000);

    window.Texts.clear();
    ds.Close();
    ds.SetFiltered(true);
    EXPECT_THROW(ds.Open(), EAbort) << "the open";
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(window.Texts.size(), 1);
}

TEST_F(FilterText_, TheTextFiltersWithTheHandlerAndOnlyWhileFiltered)
{
    OpenAll();
    SetDataSetFilter(table, "N > 0");
    EXPECT_EQ(table.RecordCount(), 7) << "not filtered";
    table.SetFiltered(true);
    EXPECT_EQ(Ids(table), "1,5,6,7");
    table.SetFilterHandler([](TDataSet* ds) { return ds->FieldByName("ID")->AsInteger() != 5; });
    EXPECT_EQ(Ids(table), "1,6,7") << "both must let a row through";
    table.Close();
    table.Open();
    EXPECT_EQ(Ids(table), "1,6,7") << "and again after a reopen";
    EXPECT_EQ(FilterTextToSql(table, "N > 0", QString(), [](const QString& name) { return name != "N" ? name : ""; }),
              "")
        << "a field the server has not leaves the text to the client";
}

TEST_F(FilterText_, ATextTheDataSetCannotApplyLeavesItAsItWas)
{
    const std::string deep(300, '(');
    // A quote inside a bracketed name is no string: what follows is still
    // counted, however deep.
    const std::string hidden = "[x'] = 1 OR " + std::string(100000, '(');
    std::string negated = "[x'] = 1 OR ";
    for (int i = 0; i < 100000; ++i)
        negated += "NOT (";
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"NOPE = 1", "Поле 'NOPE' не найдено"},
        {"N = 'много'", "Выражение фильтра: значение 'много' не подходит полю 'N'"},
        {"D > 5", "Выражение фильтра: значение 5 не подходит полю 'D'"},
        {"D > '31.02.2024'", "Выражение фильтра: значение '31.02.2024' не подходит полю 'D'"},
        {"S", "Выражение фильтра: 'S' не является условием"},
        {"N = 1 AND 5", "Выражение фильтра: '5' не является условием"},
        {"(N = 1) = F", "Выражение фильтра: несовместимые типы в сравнении условие = F"},
        {"S = N", "Выражение фильтра: несовместимые типы в сравнении S = N"},
        {"S = 'abc' AND", "Expression expected but nothing found"},
        {"S # 1", "Invalid filter expression character: '#'"},
        // A constant is a number as a whole or none: nothing of it can end
        // the server's statement.
        {"ID = 1 OR -- = NULL", "Выражение фильтра: '--' не является числом"},
        {"ID = 1 OR ID = 2 --", "Выражение фильтра: '--' не является числом"},
        {"N = --1", "Выражение фильтра: '--1' не является числом"},
        {"N = 1-2", "Выражение фильтра: '1-2' не является числом"},
        {"N = 1e", "Выражение фильтра: '1e' не является числом"},
        {"N = 1.5.5", "Выражение фильтра: '1.5.5' не является числом"},
        // A value the column cannot hold, nor the rows as read.
        {"S = 'ü'", "Выражение фильтра: значение 'ü' не подходит полю 'S'"},
        {"TS = '2024-03-05 10:00:00.0005'",
         "Выражение фильтра: значение '2024-03-05 10:00:00.0005' не подходит полю 'TS'"},
        {"D = '01.01.10000'", "Выражение фильтра: значение '01.01.10000' не подходит полю 'D'"},
        {deep.c_str(), "Выражение фильтра слишком сложное"},
        {hidden.c_str(), "Выражение фильтра слишком сложное"},
        {negated.c_str(), "Выражение фильтра слишком сложное"},
    };
    OpenAll();
    SetDataSetFilter(table, "N > 0");
    table.SetFiltered(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ErrorOf(QString::fromUtf8(c.text)), QString::fromUtf8(c.message));
        EXPECT_EQ(table.FilterText(), "N > 0");
        EXPECT_EQ(Ids(table), "1,5,6,7");
    }

    // Without fields only the syntax is checked; the fields come at the open.
    TQuery closed;
    closed.DatabaseName = fb->Alias;
    closed.SetSQL("select * from T order by ID");
    SetDataSetFilter(closed, "S = 'abc'");
    EXPECT_THROW(SetDataSetFilter(closed, "S ="), EDatabaseError);
    // Its SQL writes the constants from what they read all the same.
    EXPECT_EQ(FilterTextToSql(closed, "S = 'O''Neil' OR n >= 2.50 OR 1 < 2 OR [a\"b] = NULL OR user <> NULL", "T"),
              "(T.\"S\" = 'O''Neil' OR T.\"N\" >= 2.5 OR (1 = 1) OR T.\"a\"\"b\" IS NULL OR T.\"USER\" IS NOT NULL)");
    EXPECT_EQ(closed.FilterText(), "S = 'abc'");
    closed.SetFiltered(true);
    closed.Open();
    EXPECT_EQ(Ids(closed), "1,2");
}

}  // namespace
