// Which rows a table data set counts, over 100,000 rows of a described
// Firebird table: three sum totals computed by a query of their own and by
// the loop over the data set (goal: each under 0.5 s), and the client-side
// filter of a three-condition group beside the group's record test alone
// over the same records (goal: within 1.5 times the test alone). A screen
// form grid's totals of kinds 1, 4 and 5 written into places over 10,000
// rows, beside a plain walk reading the same field as often (goal: within
// 1.3 times the walk).
#include "BenchMain.h"

#include "../tests/database/CheckedLogonUsers.h"
#include "BenchFirebird.h"
#include "common/DatabaseConnectSave.h"
#include "database/XTableRecord.h"
#include "evaluator/DataSetFormulas.h"
#include "filters/CondMatch.h"
#include "configbase/ConfigBase.h"
#include "screenforms/MBases.h"
#include "screenforms/MasGrid.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceControls.h"
#include "tables/XTable.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Three pairs of measurements run over one table of 100,000 rows: totals by SQL against totals by
// a loop, a record test alone against the client filter built on it, and a grid's totals against a
// plain walk. Db() builds the table once, and each benchmark opens a TXTable of its own on the
// shared description. SetUpTotals, ThreeConditions and OpenDetailRows give the two sides of a pair
// the same work, so their times can be compared. kRows repeats the count in the filling block and
// checks the totals.
constexpr int kRows = 100000;

class TPlainKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField&) override { return 0; }
};

struct TBenchDb {
    QTemporaryDir dir;
    std::unique_ptr<TDatabase> db;
    TPlainKinds kinds;
    TCheckedUsers users;
    TTblInfo info;

    TBenchDb()
    {
        TService<ITblFieldKinds>::Register(&kinds);
        TService<ILogonUsers>::Register(&users);
        RegisterDataSetFormulas();
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        const QString path = dir.path() + "/rows.fdb";
        CreateUnforcedFirebirdDatabase(path);
        TSession::Default().AddAlias({"BENCH", "INTRBASE", {"SERVER NAME=" + path, "USER NAME=SYSDBA"}});
        db = std::make_unique<TDatabase>();
        db->DatabaseName = "BENCH";
        db->AliasName = "BENCH";
        db->Open();
        db->Execute("CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(10), AMOUNT DOUBLE PRECISION, "
                    "QTY INTEGER)");
        // Row 12345 gets code K45, amount 3086.25 and quantity 45.
        db->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100000) DO BEGIN "
                    "INSERT INTO R VALUES (:I, 'K' || MOD(:I, 100), :I * 0.25, MOD(:I, 50)); "
                    "I = I + 1; END END");
        info.Alias = info.TableName = "R";
        info.DbAlias = "BENCH";
        info.ServerType = 4;
        for (const auto& [name, type] : {std::pair{"ID", 0}, std::pair{"CODE", 1}, std::pair{"AMOUNT", 0},
                                         std::pair{"QTY", 0}}) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = name;
            f->FieldType = uint8_t(type);
            // Only CODE, the one column of type 1, gets a length, and it matches its VARCHAR(10).
            f->Length = type == 1 ? 10 : 0;
        }
        TTblIndex* key = info.Indexes.Add();
        key->IndexName = "PK_R";
        key->KeyFields = "ID";
        key->Primary = true;
    }
};

TBenchDb& Db()
{
    static TBenchDb db;
    return db;
}

// Two totals are plain fields and the third is a formula over both. For row 12345 the formula adds
// 3086.25 * 2 + 45 = 6217.5.
void SetUpTotals(TXTable& table)
{
    for (const char* expression : {"AMOUNT", "QTY", "AMOUNT * 2 + QTY"}) {
        TXTotal* total = table.Totals.Add();
        total->Name = expression;
        total->Expression = expression;
    }
}

void BM_TotalsBySql(benchmark::State& state)
{
    TXTable table;
    table.SetTblInfo(&Db().info);
    SetUpTotals(table);
    table.Open();
    for (auto _ : state)
        table.Totals.CalcBySql();
    // The count is read after the last iteration and must be one table's worth. If the iterations
    // added up instead of starting afresh, three of them would give 300,000.
    if (table.Totals.GetCount(0) != kRows)
        state.SkipWithError("not every row was added");
}
BENCHMARK(BM_TotalsBySql)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TotalsByLoop(benchmark::State& state)
{
    TXTable table;
    table.SetTblInfo(&Db().info);
    SetUpTotals(table);
    table.Open();
    for (auto _ : state)
        table.Totals.CalcByLoop();
    // The same check as for the SQL totals, so both ways are held to the same number of rows.
    if (table.Totals.GetCount(0) != kRows)
        state.SkipWithError("not every row was added");
}
BENCHMARK(BM_TotalsByLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

void AddCondition(TCondGroup& group, const char* field, uint8_t op, const char* value)
{
    TCondItem* item = group.Add();
    item->FieldNames = field;
    item->Operator = op;
    item->Values.SetFromText(QString::fromUtf8(value), true);
}

// QTY repeats 0 to 49, so the first condition passes 40 of every 50 rows. AMOUNT stays under 20000
// up to ID 79999 (19999.75), so the two number conditions together leave 64,000 rows. The stored
// codes begin with a capital K while the condition has a small k, so the kept count also shows
// whether case is ignored.
void ThreeConditions(TXTable& table)
{
    AddCondition(table.FilterGroup, "QTY", coGreaterEqual, "10");
    AddCondition(table.FilterGroup, "CODE", coBeginsWith, "k");
    AddCondition(table.FilterGroup, "AMOUNT", coLess, "20000");
}

// The group's record test alone, record by record over the open data set.
void BM_MatchRecordAlone(benchmark::State& state)
{
    TXTable table;
    table.SetTblInfo(&Db().info);
    ThreeConditions(table);
    table.Open();
    // The conditions hold field names only, so they are tied to the open table's fields once,
    // before the first record is tested.
    table.FilterGroup.BindFields(&table);
    int kept = 0;
    for (auto _ : state) {
        // Starting from zero in each pass makes the reported count that of one walk, which can be
        // held against the count of BM_ClientFilter.
        kept = 0;
        for (table.First(); !table.Eof(); table.Next())
            kept += MatchRecord(table.FilterGroup, false) ? 1 : 0;
    }
    state.counters["kept"] = kept;
}
BENCHMARK(BM_MatchRecordAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

// The client filter switched on: every record tested through the data
// set's record filter, then the kept ones walked.
void BM_ClientFilter(benchmark::State& state)
{
    TXTable table;
    table.SetTblInfo(&Db().info);
    ThreeConditions(table);
    table.Open();
    int kept = 0;
    for (auto _ : state) {
        // Switching the filter on is inside the timing, because the cost of testing the records
        // belongs to what is measured.
        table.SetConditionFilter(true);
        kept = 0;
        for (table.First(); !table.Eof(); table.Next())
            ++kept;
        // Switching it off only restores the starting state for the next iteration, so it is kept
        // out of the time.
        state.PauseTiming();
        table.SetConditionFilter(false);
        state.ResumeTiming();
    }
    state.counters["kept"] = kept;
}
BENCHMARK(BM_ClientFilter)->Unit(benchmark::kMillisecond)->Iterations(3);

// 10,000 rows of the table, as a detail grid shows them.
void OpenDetailRows(TXTable& table)
{
    table.SetTblInfo(&Db().info);
    // The limit leaves IDs 0 to 9999. The expected maximum in BM_GridTotalsIntoPlaces is worked
    // out from it, so the two must change together.
    table.SetExtraFilter(QStringLiteral("ID < 10000"));
    table.Open();
}

// Three passes read AMOUNT 30,000 times, once per row for each of the three totals that the grid
// benchmark computes.
void BM_PlainWalkThreeTimes(benchmark::State& state)
{
    TXTable table;
    OpenDetailRows(table);
    TField* field = table.FieldByName(QStringLiteral("AMOUNT"));
    double sum = 0;
    for (auto _ : state) {
        table.DisableControls();
        for (int pass = 0; pass < 3; ++pass)
            for (table.First(); !table.Eof(); table.Next())
                sum += TMValue(*field).AsFloat();
        table.EnableControls();
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PlainWalkThreeTimes)->Unit(benchmark::kMillisecond)->Iterations(10);

// One object plays all three roles the grid logic asks for, with nothing on screen. Errors handed
// to ShowError are counted, so the benchmark can tell afterwards that a total failed.
class TBenchGrid : public IMasGridControl, public IMestoControl, public IMasGridView {
public:
    TXTable* Table() const override { return m_table; }
    bool Active() const override { return m_table->Active(); }
    qintptr RefreshFromPlace() override { return 0; }
    void NotifyPlaceChanged(const QString&) override {}
    void NotifyForm(const QString&) override {}
    void ShowError(const std::exception&) override { ++Errors; }
    TXTable* m_table = nullptr;
    int Errors = 0;
};

void BM_GridTotalsIntoPlaces(benchmark::State& state)
{
    QTemporaryDir dir;
    // The places' file is registered in a temporary folder, and bases left from an earlier run are
    // released before new ones are created.
    RegisterDatFilePath(QStringLiteral("MASOB.DAT"), dir.filePath(QStringLiteral("MASOB.DAT")));
    FreeMBases();
    CreateMBases();
    TXTable table;
    OpenDetailRows(table);
    TMasOb places;
    // The places are named SUM, MAX and MIN and all carry T, which is why the totals below address
    // them as T@SUM, T@MAX and T@MIN. Each starts as the number 0.
    for (const char* name : {"SUM", "MAX", "MIN"})
        places.AddMesto(MakeRef<TMesto>(TMName(QString::fromLatin1(name), QStringLiteral("T"), QStringLiteral("NUMBER"),
                                               QString(), QString(), QString(), QString()),
                                        0))
            ->Value = TMValue(0.0);
    TBenchGrid grid;
    grid.m_table = &table;
    TMasGridLogic logic(grid, grid, nullptr, &places, table);
    // The list is read in threes: the kind of total, the field it is taken over and the place that
    // receives it.
    logic.Totals = QStringList{"1", "AMOUNT", "T@SUM", "4", "AMOUNT", "T@MAX", "5", "AMOUNT", "T@MIN"};
    for (auto _ : state)
        logic.ComputeTotals();
    // The largest amount belongs to ID 9999: 9999 * 0.25 = 2499.75, which a double holds exactly,
    // so a plain comparison is enough. The place started at 0, so this value can only be there if
    // the total was written.
    if (grid.Errors != 0 || places.FindMesto(QStringLiteral("T@MAX"))->AsFloat() != 9999 * 0.25)
        state.SkipWithError("the totals went wrong");
    // The bases are released here, while the temporary folder still exists; it is removed when the
    // function returns.
    FreeMBases();
}
BENCHMARK(BM_GridTotalsIntoPlaces)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
