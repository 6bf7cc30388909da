// What a long condition costs a table data set over Firebird, wherever it
// runs: a list of N values or a scheme of N items over R rows has to cost
// about R + N, never R × N.
//
// BM_ServerCompares: the server's count under one "равно" item of that
// many values, as the program writes it (an IN list), over 100,000 rows
// without an index; beside it BM_ClientCompares, the same rows read to the
// client and tested with the item's set. What the server spends a value a
// row, against what the client spends a row, sets how many compared values
// the server is given (ServerTakesCondition).
//
// The budgets, over a described table of 10,000 and of 100,000 rows, with
// 60,000 numbers or 40,000 texts in one "равно" item of the data set's
// filter: the first page of the grid (0.5 s), the count and the totals by
// query (1 s over 10,000 rows, 3 s over 100,000); the same list under
// «Учитывать фильтр только при выборке»: the first page and the count. A
// scheme of 25,000 "не равно" items of one field over 10,000 rows: the
// first row and the totals by loop (2 s).
//
// Measured (RelWithDebInfo, benchmarks unoptimised, on the shared build
// machine; wall times):
//   BM_ServerCompares numbers, 100 values            476 ms
//                     numbers, 1,000 values        3,916 ms
//                     texts, 100 values            3,533 ms
//                     texts, 1,000 values         31,105 ms
//   BM_ClientCompares numbers / texts, 1,000 values  235 / 250 ms
// The server spends about 47 ns a row and number, 350 ns a row and text
// (UPPER(TRIM()) evaluated again for each value); the client 2.5 µs a row
// whatever the values. Past some 50 numbers or 10 texts the client's rows
// cost less: the server is given 64 compared values at most, a function
// around the column counting each once more (ServerTakesCondition).
//
// The budgets, wall times (CPU in brackets where the machine's load of 13
// to 38 made them differ), before the long lists and schemes stayed with
// the client's sets and after:
//                                          before               after
//   first page, 60,000 numbers, 10k rows     136 ms              109 ms
//               40,000 texts,   10k rows     122 ms               86 ms
//               60,000 numbers, 100k rows    212 ms              131 ms
//               40,000 texts,   100k rows     -                  231 ms
//   count (the grid's), every case          < 0.1 ms            < 0.1 ms
//   totals by query, numbers, 10k rows    22,590 ms              183 ms
//                    texts,   10k rows   104,743 ms              128 ms
//                    numbers, 100k rows  512,826 ms (449 s)      334 ms
//                    texts,   100k rows   (not run: hours)       525 ms
//   only when selecting, numbers          39,604 ms (26 s)       208 ms
//                        texts           201,820 ms (109 s)      155 ms
//   scheme of 25,000 items, first row    243,761 ms (184 s)      155 ms
//                           totals by loop (281 s measured before) 110 ms
//
// BM_MixedScheme: a scheme of 25,000 items over three fields of 10,000
// rows, every row passing every item: "не равно" with every seventh item
// "больше", and every operator of the dialog in turn. Budget: 2 s to the
// first row and for each total. Before the order operators, ranges and
// text operators of one field reduced to bounds and sets, and after (wall
// times, the shared machine at a load of about 7):
//                                          before               after
//   «больше» among «не равно», first row   34,665 ms              61 ms
//                              totals by query 36,383 ms           80 ms
//                              totals by loop  52,558 ms           74 ms
//   every operator,            first row   (not ended in 8 min)  228 ms
//                              totals by query                   244 ms
//                              totals by loop                    375 ms
// The totals by loop filter the rows twice (for the loop and back).
//
// BM_JudgedByServer: "больше" over a dictionary collation, which the
// server judges for the client, beside the same over a column the client
// compares itself; BM_OpenRows the plain read of the table:
//                                  100,000 rows        1,000,000 rows
//   the table opened                    285 ms             2,661 ms
//   first page, client's column          76 ms               745 ms
//               judged by the server    246 ms             2,656 ms
//   totals by query, client's / judged  170 / 139 ms      2,003 / 1,561 ms
//   totals by loop, client's / judged   191 / 67 ms       1,586 / 543 ms
// The server's judgement costs about a plain read of the table: it reads
// what the condition makes of every value of the column once.
#include "BenchMain.h"

#include "BenchTableDb.h"
#include "../tests/filters/MixedSchemes.h"
#include "evaluator/DataSetFormulas.h"
#include "filters/CondGroup.h"
#include "filters/CondMatch.h"
#include "filters/CondText.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/XTable.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kNumbers = 60000;
constexpr int kTexts = 40000;
constexpr int kSchemeItems = 25000;
constexpr int kPage = 30;

// A table of the database COSTS with its key ID and columns: the texts of
// ten characters, the others numbers.
void DescribeCostTable(TTblInfo& info, const QString& name, const QStringList& fields, const QStringList& texts)
{
    info.Alias = info.TableName = name;
    info.DbAlias = "COSTS";
    info.ServerType = 4;
    for (const QString& field : fields) {
        const bool text = texts.contains(field);
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = field;
        f->FieldType = text ? 1 : 0;
        f->Length = text ? 10 : 0;
    }
    TTblIndex* key = info.Indexes.Add();
    key->IndexName = "PK_" + name;
    key->KeyFields = "ID";
    key->Primary = true;
}

// Tables R10000 and R100000: row i holds N = 7 i, S = "K" and 7 i in six
// digits, AMOUNT 1.
struct TCostDb {
    TBenchTableDb base{"costs.fdb", false, "COSTS"};
    TTblInfo small, large;

    TCostDb()
    {
        RegisterDataSetFormulas();
        for (TTblInfo* info : {&small, &large}) {
            const int rows = info == &small ? 10000 : 100000;
            const QString name = QStringLiteral("R%1").arg(rows);
            base.db->Execute("CREATE TABLE " + name +
                             " (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER, S VARCHAR(10), AMOUNT INTEGER)");
            base.db->Execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                            "INSERT INTO %2 VALUES (:I, :I * 7, 'K' || LPAD(:I * 7, 6, '0'), 1); "
                                            "I = I + 1; END END")
                                 .arg(rows)
                                 .arg(name));
            DescribeCostTable(*info, name, {"ID", "N", "S", "AMOUNT"}, {"S"});
        }
    }
};

TCostDb& Db()
{
    static TCostDb db;
    return db;
}

// One "равно" item of that many values: numbers from 0, or the texts of
// the rows' form; every seventh is some row's.
void AddList(TCondGroup& group, bool text, int values)
{
    TCondItem* item = group.Add();
    item->Caption = item->FieldNames = text ? QStringLiteral("S") : QStringLiteral("N");
    item->Operator = coEqual;
    item->ValueKind = text ? vkText : vkNumber;
    item->Values.Reserve(values);
    for (int i = 0; i < values; ++i)
        TValueItem::SetText(item->Values.Add()->Value,
                            text ? QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0')) : QString::number(i));
}

int Expected(bool text, int rows)
{
    return std::min(rows, ((text ? kTexts : kNumbers) + 6) / 7);
}

struct TOpenTable {
    TXTable table;

    explicit TOpenTable(bool large)
    {
        table.SetTblInfo(large ? &Db().large : &Db().small);
        TXTotal* sum = table.Totals.Add();
        sum->Name = sum->Expression = "AMOUNT";
        table.Open();
    }
    void Filter(const TCondGroup& group)
    {
        table.FilterGroup.Assign(group);
        table.FilterGroup.BindFields(&table);
        table.SetConditionFilter(true);
    }
    void ReadPage()
    {
        int n = 0;
        for (table.First(); !table.Eof() && n < kPage; table.Next())
            ++n;
    }
};

void BM_ServerCompares(benchmark::State& state)
{
    const bool text = state.range(0) == 1;
    TCondGroup group;
    AddList(group, text, int(state.range(1)));
    TOpenTable t(true);
    group.BindFields(&t.table);
    const QString sql = "SELECT COUNT(*) FROM R100000 MAIN WHERE " +
                        BuildWhereText(group, stInterbase, QStringLiteral("MAIN"), false, true);
    for (auto _ : state) {
        TQuery q;
        q.DatabaseName = QStringLiteral("COSTS");
        q.SetSQL(sql);
        q.Open();
        benchmark::DoNotOptimize(q.Fields(0)->AsInteger());
    }
}
BENCHMARK(BM_ServerCompares)
    ->ArgNames({"text", "values"})
    ->Args({0, 100})
    ->Args({0, 1000})
    ->Args({1, 100})
    ->Args({1, 1000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_ClientCompares(benchmark::State& state)
{
    const bool text = state.range(0) == 1;
    TCondGroup group;
    AddList(group, text, 1000);
    for (auto _ : state) {
        TQuery q;
        q.DatabaseName = QStringLiteral("COSTS");
        q.SetSQL(QStringLiteral("SELECT * FROM R100000"));
        q.Open();
        group.BindFields(&q);
        int kept = 0;
        for (q.First(); !q.Eof(); q.Next())
            kept += MatchRecord(group, false) ? 1 : 0;
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_ClientCompares)->ArgName("text")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// phase 0: the filter set and the first page read; 1: the count; 2: the
// totals by query.
void BM_LongList(benchmark::State& state)
{
    const bool text = state.range(0) == 1;
    const bool large = state.range(1) == 1;
    const int phase = int(state.range(2));
    TCondGroup group;
    AddList(group, text, text ? kTexts : kNumbers);
    TOpenTable t(large);
    int count = 0;
    for (auto _ : state) {
        if (phase != 0) {
            state.PauseTiming();
            t.Filter(group);
            state.ResumeTiming();
        }
        switch (phase) {
        case 0:
            t.Filter(group);
            t.ReadPage();
            break;
        case 1: count = t.table.RecordCount(); break;
        default:
            t.table.Totals.FilterKind = TotalsCurrentFilter;
            t.table.Totals.CalcBySql();
            count = t.table.Totals.GetCount(TotalsCurrentFilter);
            break;
        }
        state.PauseTiming();
        t.table.SetConditionFilter(false);
        state.ResumeTiming();
    }
    if (phase != 0 && count != Expected(text, large ? 100000 : 10000))
        state.SkipWithError("the wrong rows passed");
}
BENCHMARK(BM_LongList)
    ->ArgNames({"text", "large", "phase"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// «Учитывать фильтр только при выборке»: the saved filter applied as the
// table form applies it, the first page read and the rows counted.
void BM_OnlyWhenSelecting(benchmark::State& state)
{
    const bool text = state.range(0) == 1;
    TCondGroup group;
    AddList(group, text, text ? kTexts : kNumbers);
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TOpenTable t(false);
        t.table.FilterGroup.Assign(group);
        t.table.FilterGroup.FilterMode = 2;
        t.table.FilterGroup.BindFields(&t.table);
        TTfInfo info;
        info.FilterFlags = 1;
        state.ResumeTiming();
        TTfMan::ApplySavedUserFilter(t.table, info);
        t.ReadPage();
        count = t.table.RecordCount();
    }
    if (count != Expected(text, 10000))
        state.SkipWithError("the wrong rows passed");
}
BENCHMARK(BM_OnlyWhenSelecting)->ArgName("text")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// A scheme over the table of 10,000 rows. phase 0: the first row; 1: the
// totals by loop; 2: the totals by query.
void TimeScheme(benchmark::State& state, const TCondGroup& group, int phase, int expected)
{
    TOpenTable t(false);
    int count = 0;
    for (auto _ : state) {
        if (phase == 0) {
            t.Filter(group);
            t.table.First();
            benchmark::DoNotOptimize(t.table.Eof());
            count = t.table.RecordCount();
        } else {
            state.PauseTiming();
            t.Filter(group);
            state.ResumeTiming();
            t.table.Totals.FilterKind = TotalsCurrentFilter;
            if (phase == 1)
                t.table.Totals.CalcByLoop();
            else
                t.table.Totals.CalcBySql();
            count = t.table.Totals.GetCount(TotalsCurrentFilter);
        }
        state.PauseTiming();
        t.table.SetConditionFilter(false);
        state.ResumeTiming();
    }
    if (count != expected)
        state.SkipWithError("the wrong rows passed");
}

// phase 0: the first row; 1: the totals by loop.
void BM_SchemeOfItems(benchmark::State& state)
{
    // "N не равно 14 j": the even rows out.
    TCondGroup group;
    for (int j = 0; j < kSchemeItems; ++j)
        mixedschemes::AddSchemeItem(group, QStringLiteral("N"), coEqual, vkNumber, QString::number(14 * j), true);
    TimeScheme(state, group, int(state.range(0)), 5000);
}
BENCHMARK(BM_SchemeOfItems)->ArgName("phase")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// A scheme of 25,000 items over ID, N and S that every row passes, over
// 10,000 rows: "не равно" with every seventh item "больше" (kind 0), or
// every operator in turn (kind 1). phase 0: the first row; 1: the totals
// by loop; 2: the totals by query.
void BM_MixedScheme(benchmark::State& state)
{
    TCondGroup group;
    if (state.range(0) == 1)
        mixedschemes::AddEveryOperator(group, kSchemeItems);
    else
        mixedschemes::AddGreaterAmongNotEqual(group, kSchemeItems);
    TimeScheme(state, group, int(state.range(1)), 10000);
}
BENCHMARK(BM_MixedScheme)
    ->ArgNames({"every", "phase"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A text condition the server judges (a dictionary collation, judged 1),
// beside the same over a column the client compares itself (judged 0):
// the first page, the totals by query and by loop over 100,000 and
// 1,000,000 rows. The server reads what the condition makes of the
// column's values once, beside the rows the data set reads.
struct TJudgedDb {
    TTblInfo tables[2];

    TJudgedDb()
    {
        for (int k = 0; k < 2; ++k) {
            const int rows = k == 0 ? 100000 : 1000000;
            const QString name = QStringLiteral("P%1").arg(rows);
            Db().base.db->Execute("CREATE TABLE " + name +
                                  " (ID INTEGER NOT NULL PRIMARY KEY, P VARCHAR(10) CHARACTER SET WIN1251 "
                                  "COLLATE PXW_CYRL, S VARCHAR(10) CHARACTER SET WIN1251, AMOUNT INTEGER)");
            Db().base.db->Execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO "
                                                 "BEGIN INSERT INTO %2 VALUES (:I, 'K' || LPAD(MOD(:I * 7, 100000), "
                                                 "6, '0'), 'K' || LPAD(MOD(:I * 7, 100000), 6, '0'), 1); "
                                                 "I = I + 1; END END")
                                      .arg(rows)
                                      .arg(name));
            DescribeCostTable(tables[k], name, {"ID", "P", "S", "AMOUNT"}, {"P", "S"});
        }
    }
};

TJudgedDb& JudgedDb()
{
    static TJudgedDb db;
    return db;
}

void BM_JudgedByServer(benchmark::State& state)
{
    TJudgedDb& db = JudgedDb();
    const bool judged = state.range(0) == 1;
    const bool million = state.range(1) == 1;
    const int phase = int(state.range(2));
    TCondGroup group;
    TCondItem* item = group.Add();
    item->Caption = item->FieldNames = judged ? QStringLiteral("P") : QStringLiteral("S");
    item->Operator = coGreater;
    item->ValueKind = vkText;
    TValueItem::SetText(item->Values.Add()->Value, QStringLiteral("K05"));
    TXTable table;
    table.SetTblInfo(&db.tables[million ? 1 : 0]);
    TXTotal* sum = table.Totals.Add();
    sum->Name = sum->Expression = "AMOUNT";
    table.Open();
    int count = 0;
    for (auto _ : state) {
        if (phase != 0) {
            state.PauseTiming();
            table.FilterGroup.Assign(group);
            table.FilterGroup.BindFields(&table);
            table.SetConditionFilter(true);
            state.ResumeTiming();
        }
        switch (phase) {
        case 0: {
            table.FilterGroup.Assign(group);
            table.FilterGroup.BindFields(&table);
            table.SetConditionFilter(true);
            int n = 0;
            for (table.First(); !table.Eof() && n < kPage; table.Next())
                ++n;
            count = table.RecordCount();
            break;
        }
        case 1:
            table.Totals.FilterKind = TotalsCurrentFilter;
            table.Totals.CalcBySql();
            count = table.Totals.GetCount(TotalsCurrentFilter);
            break;
        default:
            table.Totals.FilterKind = TotalsCurrentFilter;
            table.Totals.CalcByLoop();
            count = table.Totals.GetCount(TotalsCurrentFilter);
            break;
        }
        state.PauseTiming();
        table.SetConditionFilter(false);
        state.ResumeTiming();
    }
    const int rows = million ? 1000000 : 100000;
    // Of every 100,000 ids the values K050000.. and above: half of them.
    if (count != rows / 2)
        state.SkipWithError("the wrong rows passed");
}
// The plain read the costs above compare with: the table opened.
void BM_OpenRows(benchmark::State& state)
{
    TJudgedDb& db = JudgedDb();
    for (auto _ : state) {
        TXTable table;
        table.SetTblInfo(&db.tables[state.range(0) == 1 ? 1 : 0]);
        table.Open();
        benchmark::DoNotOptimize(table.RecordCount());
    }
}
BENCHMARK(BM_OpenRows)->ArgName("million")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_JudgedByServer)
    ->ArgNames({"judged", "million", "phase"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
