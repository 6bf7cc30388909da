// The macro lines of the history view: key list and join from the
// identifying fields, restriction as literals, common fields; the refusals
// for a missing field, no keys, a name that is no identifier and a date text
// that is no date and time.
#include "tableforms/TfHistory.h"
#include "tables/RestrictInfo.h"
#include "tables/TblInfo.h"

#include <gtest/gtest.h>

namespace {

// Takes pairs of alias and field name in the database. The two can differ, and the query has to
// use the right one in each place.
void Describe(TTblInfo& info, const char* alias, const char* table,
              std::initializer_list<std::pair<const char*, const char*>> fields)
{
    info.Alias = alias;
    info.TableName = table;
    for (auto [a, name] : fields) {
        TTblField* f = info.Fields.Add();
        f->Alias = a;
        f->FieldName = name;
    }
}

struct THistoryFixture {
    TTblInfo table, history;
    TRestrictInfo keys;
    THistoryFixture()
    {
        // KOD is H_KOD in the history but the same alias in both tables, which shows where names
        // are translated. CHANGED exists in the history alone. The space in "ID; KOD" must be
        // trimmed when the keys are split.
        Describe(table, "GOODS", "GOODS", {{"ID", "ID"}, {"KOD", "KOD"}, {"NAME", "NAME"}, {"PRICE", "PRICE"}});
        Describe(history, "GOODS_H", "GOODS_HIST",
                 {{"ID", "ID"}, {"KOD", "H_KOD"}, {"NAME", "NAME"}, {"PRICE", "PRICE"}, {"CHANGED", "CHANGED"}});
        table.HistoryAlias = "GOODS_H";
        table.HistoryKeyFields = "ID; KOD";
        table.HistoryDateField = "CHANGED";
    }
};

TEST(TfHistory, MacroLinesInOrder)
{
    THistoryFixture f;
    TTblInfo& table = f.table;
    TTblInfo& history = f.history;
    TRestrictInfo& keys = f.keys;
    keys.KeyFields[0] = "NAME";
    keys.KeyVals[0] = "O'Hara";
    // A restriction on a field the history lacks is dropped without an error: no condition on
    // NOT_THERE appears in the third macro.
    keys.KeyFields[1] = "NOT_THERE";
    keys.KeyVals[1] = "1";
    const THistoryQuery q = BuildHistoryQuery(table, history, keys, "05.03.2026 14:30");
    ASSERT_EQ(q.Error, "");
    // The common fields leave out KOD, whose database names differ, and CHANGED. The quote in
    // O'Hara is doubled to stay inside its literal. In the join D is the table and H its history,
    // so KOD is paired with H_KOD.
    EXPECT_EQ(q.Macros, QStringList({"ID,NAME,PRICE", "GOODS", "NAME = 'O''Hara'", "GOODS_HIST", "CHANGED",
                                     "ID,H_KOD", "D.ID = H.ID AND D.KOD = H.H_KOD"}));
    EXPECT_EQ(q.Date, "05.03.2026");
    EXPECT_EQ(q.Time, "14:30");
    // Without a restriction the condition is one that holds for any row, so the text around it
    // remains valid SQL.
    EXPECT_EQ(BuildHistoryQuery(table, history, TRestrictInfo(), "05.03.2026 14:30").Macros.value(2), " 1=1 ");
}

TEST(TfHistory, Refusals)
{
    struct Case {
        const char* Name;
        // Changes one thing in a valid description, so the error can come from that change alone.
        std::function<void(THistoryFixture&)> Change;
        const char* Date;
        const char* Error;
    };
    const Case cases[] = {
        {"key missing from the history", [](THistoryFixture& f) { f.table.HistoryKeyFields = "ID;PRICE2"; },
         "05.03.2026 14:30", "В таблице с псевдонимом <GOODS_H> отсутствует\nполе с псевдонимом <PRICE2>"},
        {"no keys", [](THistoryFixture& f) { f.table.HistoryKeyFields = " ; "; }, "05.03.2026 14:30",
         "В таблице с псевдонимом <GOODS> не указаны \nключи, идентифицирующие запись, как уникальную"},
        {"no date", [](THistoryFixture&) {}, "вчера",
         "Значение параметра \"Дата актуальности истории изменений\" (вчера) не является датой и временем вида "
         "ДД.ММ.ГГГГ ЧЧ:ММ"},
        {"a table name with SQL", [](THistoryFixture& f) { f.history.TableName = "H; DROP TABLE GOODS"; },
         "05.03.2026 14:30",
         "Недопустимое имя в описании таблицы для просмотра истории изменений: \"H; DROP TABLE GOODS\""},
        {"a restricted field with SQL",
         [](THistoryFixture& f) {
             // Item 2 is NAME. The field name and the restriction are changed together: a
             // restriction matching no field would be dropped, as NOT_THERE is above, and the name
             // check would not be reached.
             f.history.Fields.GetItem(2)->FieldName = "NAME=1 OR 1";
             f.keys.KeyFields[0] = "NAME=1 OR 1";
         },
         "05.03.2026 14:30", "Недопустимое имя в описании таблицы для просмотра истории изменений: \"NAME=1 OR 1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        THistoryFixture f;
        c.Change(f);
        const THistoryQuery q = BuildHistoryQuery(f.table, f.history, f.keys, QString::fromUtf8(c.Date));
        EXPECT_EQ(q.Error, QString::fromUtf8(c.Error));
        // A refusal must not leave a half-built list of macros that a caller could run.
        EXPECT_TRUE(q.Macros.isEmpty());
    }
}

} // namespace
