// The audit log's table form for one day over 1,000,000 rows of the log
// table of bench_event_log (index on TIME_EVENT, about 1,000 rows a day):
// the data set laid over by the form's period clause, opened and read,
// beside the same SELECT through the query of the data-access layer.
#include "BenchMain.h"
#include "BenchTableDb.h"
#include "admin/EventLogForms.h"
#include "common/PeriodRequest.h"
#include "database/KQuery.h"
#include "platform/db/DataSet.h"
#include "tableforms/TfCom.h"
#include "tables/XTable.h"

#include <benchmark/benchmark.h>

namespace {

const TNullDate kDay(EncodeDate(2024, 3, 5));

struct TBenchLog : TBenchTableDb {
    TTblInfo info;
    TBenchLog() : TBenchTableDb(QStringLiteral("syslog.fdb"))
    {
        db->Execute("CREATE TABLE CFG_SYSLOG (CAPTION VARCHAR(100), USER_NAME VARCHAR(30), TIME_EVENT TIMESTAMP, "
                    "MODUL VARCHAR(40), USER_ROLE VARCHAR(40), WORKSTATION VARCHAR(60), EXE_FILE VARCHAR(255), "
                    "MESSAGE VARCHAR(255), MESSAGE1 VARCHAR(255), MESSAGE2 VARCHAR(255), EVENT_CLASS INTEGER)");
        // 1,000 days from 2022-06-09, one row every 86.4 seconds.
        db->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1000000) DO BEGIN "
                    "INSERT INTO CFG_SYSLOG (CAPTION, USER_NAME, TIME_EVENT, MODUL, MESSAGE, EVENT_CLASS) VALUES "
                    "('Изменение метаданных', 'ivanov', DATEADD(:I * 86400 MILLISECOND TO TIMESTAMP '2022-06-09 "
                    "00:00:00'), 'bench', 'Изменено описание таблицы T' || :I, 2); I = I + 1; END END");
        db->Execute("CREATE INDEX CFG_SYSLOG_TIME ON CFG_SYSLOG (TIME_EVENT)");
        info.Alias = info.TableName = "CFG_SYSLOG";
        info.DbAlias = "BENCH";
        info.ServerType = 4;
        for (const char* alias : {"CAPTION", "USER_NAME", "TIME_EVENT", "MODUL", "USER_ROLE", "WORKSTATION",
                                  "EXE_FILE", "MESSAGE", "MESSAGE1", "MESSAGE2", "EVENT_CLASS"}) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = alias;
            f->FieldType = QByteArray(alias) == "TIME_EVENT" ? 2 : QByteArray(alias) == "EVENT_CLASS" ? 0 : 1;
            f->Length = f->FieldType == 1 ? 255 : 0;
        }
    }
};

TBenchLog& Db()
{
    static TBenchLog db;
    return db;
}

int ReadAll(TDataSet& set)
{
    int n = 0;
    qint64 sum = 0;
    for (set.First(); !set.Eof(); set.Next()) {
        sum += set.Fields(0)->AsString().size() + set.Fields(2)->AsDateTime().time().second();
        ++n;
    }
    benchmark::DoNotOptimize(sum);
    return n;
}

void BM_LogFormOneDay(benchmark::State& state)
{
    Db();
    THookScope<IPeriodRequest> answer([](TPeriodQuestion& q) {
        q.Begin = q.End = kDay;
        return true;
    });
    int rows = 0;
    for (auto _ : state) {
        TXTable table;
        table.SetTblInfo(&Db().info);
        TTfCom component;
        component.Table = &table;
        AskSysLogPeriod(&component);
        table.Open();
        rows = ReadAll(table);
        table.Close();
    }
    state.counters["rows"] = rows;
}

void BM_SameSelectThroughTKQuery(benchmark::State& state)
{
    Db();
    const QString clause = SysLogPeriodClause(QStringLiteral("TIME_EVENT"), kDay, kDay);
    int rows = 0;
    for (auto _ : state) {
        TKQuery query;
        query.DatabaseName = "BENCH";
        query.SetSQL("SELECT CAPTION, USER_NAME, TIME_EVENT, MODUL, USER_ROLE, WORKSTATION, EXE_FILE, MESSAGE, "
                     "MESSAGE1, MESSAGE2, EVENT_CLASS FROM CFG_SYSLOG MAIN WHERE " + clause);
        query.Open();
        rows = ReadAll(query);
        query.Close();
    }
    state.counters["rows"] = rows;
}

// A new data set with the clause laid over directly, on a connection of
// its own or on the session's from the start (before its description binds).
void NewDataSetWithTheClause(benchmark::State& state, bool shared)
{
    Db();
    int rows = 0;
    for (auto _ : state) {
        TXTable table;
        if (shared)
            table.SetUseSharedDatabase(true);
        table.SetTblInfo(&Db().info);
        table.ServFilters.Add(SysLogPeriodClause(QStringLiteral("TIME_EVENT"), kDay, kDay));
        table.Open();
        rows = ReadAll(table);
        table.Close();
    }
    state.counters["rows"] = rows;
}

// The cost of a data set's first opening, without the form's period question.
void BM_NewDataSetWithTheClause(benchmark::State& state) { NewDataSetWithTheClause(state, false); }

// On the session's connection from the start, as the form reads once its
// period is chosen (the connection of its own is attached only by a
// statement, so the form's turn to the shared one costs no attachment).
void BM_SharedDataSetWithTheClause(benchmark::State& state) { NewDataSetWithTheClause(state, true); }

// The same data set kept between openings: what an opening costs beyond
// the making of the data set.
void BM_LogDataSetReopened(benchmark::State& state)
{
    Db();
    TXTable table;
    table.SetTblInfo(&Db().info);
    table.ServFilters.Add(SysLogPeriodClause(QStringLiteral("TIME_EVENT"), kDay, kDay));
    int rows = 0;
    for (auto _ : state) {
        table.Open();
        rows = ReadAll(table);
        table.Close();
    }
    state.counters["rows"] = rows;
}

BENCHMARK(BM_LogFormOneDay)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_NewDataSetWithTheClause)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SharedDataSetWithTheClause)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LogDataSetReopened)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SameSelectThroughTKQuery)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
