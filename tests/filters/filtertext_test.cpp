// A data set's filter text over a Firebird table: the rows it lets through
// on the client are the rows its SQL form selects on the server; the texts
// the data set cannot apply are refused with the data set as it was.
#include "filters/FilterText.h"
#include "platform/FbTestDatabase.h"
#include "platform/db/DbError.h"

#include <gtest/gtest.h>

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
    }
    static void TearDownTestSuite()
    {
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
    QString ServerRows(const QString& where)
    {
        TQuery q;
        q.DatabaseName = fb->Alias;
        q.SetSQL("select ID from T" + (where.isEmpty() ? QString() : " where " + where) + " order by ID");
        q.Open();
        return Ids(q);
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
    };
    OpenAll();
    table.SetFiltered(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetDataSetFilter(table, c.text);
        EXPECT_EQ(table.FilterText(), c.text);
        EXPECT_EQ(Ids(table), c.rows);
        EXPECT_EQ(table.RecordCount(), QString(c.rows).count(',') + 1);
        const QString where = FilterTextToSql(table, c.text, "T");
        EXPECT_EQ(ServerRows(where), c.rows) << where.toStdString();
    }
    QStringList many(5000, "ID = 1000");
    many << "ID = 7 AND N > 0";
    SetDataSetFilter(table, many.join(" OR "));
    EXPECT_EQ(Ids(table), "7") << "a long run of ORs";
    SetDataSetFilter(table, "  ");
    EXPECT_EQ(table.FilterTest(), nullptr);
    EXPECT_EQ(Ids(table), "1,2,3,4,5,6,7") << "a blank text tests nothing";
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
    EXPECT_EQ(closed.FilterText(), "S = 'abc'");
    closed.SetFiltered(true);
    closed.Open();
    EXPECT_EQ(Ids(closed), "1,2");
}

}  // namespace
