// The data library of procedures on an embedded Firebird table of 100,000
// rows: a procedure walking an "SQL" object and summing a field by member
// name (should stay under one second), and 10,000 RunSQL updates with two
// %-references beside the same bound updates through the data-access layer
// (RunSQL should stay within 1.5 times of them).
#include "BenchFirebird.h"

#include "common/MessageBox.h"
#include "database/MainConnection.h"
#include "platform/db/DataSet.h"
#include "procedures/BPGlobals.h"
#include "procedures/BPMan.h"
#include "procedures/BPPrg.h"
#include "configbase/ConfigBase.h"
#include "queries/DataLibrary.h"
#include "queries/QueryMan.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRows = 100000;
constexpr int kUpdates = 10000;

struct TBenchDb {
    QTemporaryDir dir;
    std::unique_ptr<TDatabase> db;
    TQueryDatFolder folder;
    TBenchDb()
    {
        // An empty query catalogue: every text is looked up there first.
        TConfigBase base;
        base.Create(dir.filePath("queries.dat"), 512);
        base.SetVersion(86, "QR");
        base.Close();
        folder.QueryDatFolder = dir.path() + u'/';
        TService<TQueryDatFolder>::Register(&folder);
        const QString path = dir.filePath("bench.fdb");
        CreateUnforcedFirebirdDatabase(path);
        TSession::Default().AddAlias(
            {"BENCHDB", "INTRBASE", {"SERVER NAME=" + path, "USER NAME=SYSDBA"}});
        db = std::make_unique<TDatabase>();
        db->DatabaseName = db->AliasName = "BENCHDB";
        db->Open();
        db->Execute("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT DOUBLE PRECISION)");
        db->Execute(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                            "INSERT INTO T VALUES (:I, 'row ' || :I, :I / 2.0); I = I + 1; END END")
                        .arg(kRows));
        CreateMainConnection();
        MainConnection()->MainDatabase = db.get();
        if (!BPGlobalTables().Classes.Get("SQL"))
            RegisterDataLibrary();
    }
};

TBenchDb& Bench()
{
    static TBenchDb bench;
    return bench;
}

int RunText(const QString& text)
{
    BPPrg program(text, nullptr, true, nullptr);
    return program.RunProgram();
}

void BM_WalkSqlObjectSummingAField(benchmark::State& state)
{
    Bench();
    const QString text =
        "q = SQL(\"select ID, AMOUNT from T\")\n"
        "s = 0\n"
        "for i = 1 to q.Count\n"
        "  s = s + q.AMOUNT\n"
        "  q.goNext\n"
        "next i\n";
    for (auto _ : state)
        if (RunText(text) != 0)
            state.SkipWithError("the procedure failed");
}
BENCHMARK(BM_WalkSqlObjectSummingAField)->Unit(benchmark::kMillisecond);

void BM_RunSqlUpdatesWithReferences(benchmark::State& state)
{
    Bench();
    const QString text = QString(
        "for i = 1 to %1\n"
        "  a = i * 3\n"
        "  RunSQL \"update T set AMOUNT = %a% where ID = %i%\"\n"
        "next i\n").arg(kUpdates);
    for (auto _ : state)
        if (RunText(text) != 0)
            state.SkipWithError("the procedure failed");
}
BENCHMARK(BM_RunSqlUpdatesWithReferences)->Unit(benchmark::kMillisecond);

void BM_BoundUpdatesThroughTheLayer(benchmark::State& state)
{
    Bench();
    for (auto _ : state) {
        TQuery query;
        query.DatabaseName = "BENCHDB";
        query.SetSQL("update T set AMOUNT = :A where ID = :I");
        for (int i = 1; i <= kUpdates; ++i) {
            query.ParamByName("A")->SetValue(i * 3);
            query.ParamByName("I")->SetValue(i);
            query.ExecSQL();
        }
    }
}
BENCHMARK(BM_BoundUpdatesThroughTheLayer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
