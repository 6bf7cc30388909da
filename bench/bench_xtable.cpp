// Opening and reading 100,000 rows of a described table of (INTEGER,
// VARCHAR(40), NUMERIC(15,2), DATE) through the table data set, beside the
// plain query of the data-access layer over the same table and order
// (the read of bench_db_layer).
#include "BenchMain.h"
#include "BenchTableDb.h"
#include "database/XTableRecord.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "tables/XTable.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Two benchmarks read the same 100,000 rows to the end, one through TQuery with its SQL spelled
// out and one through TXTable, which is given only a table description. Both go through Sum, so
// they differ only in the data set and in how it is opened. They share one database, which Db()
// builds on first use and keeps until the program ends. kRows has to equal the 100000 written into
// the filling block, because Sum checks each walk against it.
constexpr int kRows = 100000;

struct TBenchDb : TBenchTableDb {
    TTblInfo info;

    TBenchDb()
        : TBenchTableDb(QStringLiteral("bench.fdb"), true)
    {
        db->Execute("CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(15,2), D DATE)");
        // The dates repeat every 3,000 rows: row 2999 gets the last one and row 3000 gets
        // 2004-01-01 again.
        db->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100000) DO BEGIN "
                    "INSERT INTO R VALUES (:I, 'Строка номер ' || :I, :I * 0.25, DATEADD(MOD(:I, 3000) DAY TO DATE '2004-01-01')); "
                    "I = I + 1; END END");
        info.Alias = info.TableName = "R";
        info.DbAlias = "BENCH";
        info.ServerType = 4;
        for (const char* name : {"ID", "NAME", "AMOUNT", "D"}) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = name;
        }
        TTblIndex* key = info.Indexes.Add();
        key->KeyFields = "ID";
        key->Primary = true;
    }
};

TBenchDb& Db()
{
    static TBenchDb db;
    return db;
}

template <class Read>
void Sum(benchmark::State& state, TDataSet& set, Read open)
{
    for (auto _ : state) {
        open();
        qint64 sum = 0;
        int n = 0;
        for (set.First(); !set.Eof(); set.Next()) {
            // The positions 0, 1 and 3 stand for ID, NAME and D in both the SELECT list and
            // info.Fields, so the two orders must stay the same.
            sum += set.Fields(0)->AsInteger() + set.Fields(1)->AsString().size() + set.Fields(3)->AsDateTime().date().day();
            ++n;
        }
        set.Close();
        benchmark::DoNotOptimize(sum);
        if (n != kRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ReadLayer(benchmark::State& state)
{
    // The query knows its database only by the name BENCH, so this call builds it before the first
    // Open, outside the timed loop.
    Db();
    TQuery q;
    q.DatabaseName = "BENCH";
    Sum(state, q, [&] {
        q.SetSQL("SELECT ID, NAME, AMOUNT, D FROM R ORDER BY ID");
        q.Open();
    });
}

void BM_ReadXTable(benchmark::State& state)
{
    TXTable t;
    t.SetTblInfo(&Db().info);
    Sum(state, t, [&] { t.Open(); });
}

BENCHMARK(BM_ReadLayer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadXTable)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
