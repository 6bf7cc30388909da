// Stored queries as data sets on one embedded Firebird database: a
// description with two macros and two parameters over 100,000 rows, made by
// CreateDataSet, opened and read, beside the same SQL through TKQuery; and
// the suggestions of 1,000 typed prefixes over a 100,000-row indexed
// reference book through the stored query "AUTO_COMPLETE".
#include "BenchMain.h"

#include "configbase/ConfigBase.h"
#include "database/KQuery.h"
#include "platform/db/Database.h"
#include "queries/AutoComplete.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"

#include "BenchFirebird.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

namespace {

// Times stored queries on one embedded Firebird database that Db() fills on first use. Two
// benchmarks read the same 100,000 rows through the same ReadAll, one from a data set that a
// TQueryInfo makes out of macros and parameters, the other from a TKQuery given the finished SQL,
// so the difference shows what the description costs. The third feeds prefixes to
// TLookupAutoComplete, with the suggestion query stored beforehand in quercomm.dat. Preparation
// stays ahead of the timed loops.
constexpr int kRows = 100000;
constexpr int kPrefixes = 1000;
// The macros fill the two %s marks in order: ID, then R. The range takes in LO and leaves out HI,
// so 0 and 100000 cover IDs 0 to 99,999, the whole table.
const QString kSql = QStringLiteral("SELECT %s, NAME, AMOUNT, D FROM %s WHERE ID >= :LO AND ID < :HI");

struct TBenchDb {
    QTemporaryDir dir;
    std::unique_ptr<TDatabase> db;

    TBenchDb()
    {
        const QString path = dir.path() + "/bench.fdb";
        CreateUnforcedFirebirdDatabase(path);
        // The session must know the alias before the database is opened by that name; the queries
        // below use it as well.
        TSession::Default().AddAlias({"BENCH", "INTRBASE", {"SERVER NAME=" + path}});
        db = std::make_unique<TDatabase>();
        db->DatabaseName = "BENCH";
        db->Open();
        db->Execute("CREATE TABLE R (ID INTEGER NOT NULL, NAME VARCHAR(40), AMOUNT NUMERIC(15,2), D DATE)");
        db->Execute("CREATE TABLE SPR (KOD INTEGER NOT NULL, NAME VARCHAR(40), STATUS_KOD INTEGER)");
        // Serves the suggestion query twice, for STARTING WITH and for ORDER BY on the same
        // column.
        db->Execute("CREATE INDEX SPR_NAME ON SPR (NAME)");
        // The SPR names run from "N000000 city" to "N099999 city". The zero padding makes their
        // alphabetical order the numeric one and lets the prefixes built in
        // BM_AutoCompletePrefixes match.
        db->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100000) DO BEGIN "
                    "INSERT INTO R VALUES (:I, 'Row ' || :I, :I / 100.0, DATEADD(MOD(:I, 3000) DAY TO DATE '2004-01-01')); "
                    "INSERT INTO SPR VALUES (:I, 'N' || LPAD(:I, 6, '0') || ' city', MOD(:I, 7)); "
                    "I = I + 1; END END");
        // The stored query of suggestions, as an installation keeps it.
        TConfigBase base;
        if (!base.Create(dir.path() + "/quercomm.dat", 512))
            qFatal("no quercomm.dat");
        base.SetVersion(86, "QR");
        TQueryInfo info;
        info.Alias = "AUTO_COMPLETE";
        // The marks are numbered so that one value can be used in several places: %0 is the
        // column, three times, %1 the table, %2 the row limit and %3 whatever follows the
        // condition. For NAME in SPR the condition reads MAIN.NAME STARTING WITH :txt.
        info.SQL = "SELECT FIRST %2:s MAIN.%0:s FROM %1:s MAIN WHERE MAIN.%0:s STARTING WITH :txt%3:s ORDER BY MAIN.%0:s";
        // One macro parameter for each of the marks 0 to 3, with no value stored.
        for (int i = 0; i < 4; ++i)
            info.MacroParams.Add();
        info.SaveToBase(base);
        base.Close();
        // Set once the base is saved and closed, so that a reader finds a finished file there.
        queryFolder.QueryDatFolder = dir.path();
    }
    // Though written below the constructor, these members are built before its body runs, so the
    // body can set the folder. The scope comes after the object it is given and therefore ends
    // first.
    TQueryDatFolder queryFolder;
    TServiceScope<TQueryDatFolder> queryFolderScope{&queryFolder};
};

TBenchDb& Db()
{
    static TBenchDb db;
    return db;
}

// The table read once before any way is timed, so that none pays for
// bringing its pages in.
void WarmUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Db();
    TKQuery q;
    q.DatabaseName = "BENCH";
    q.SetSQL("SELECT ID, NAME, AMOUNT, D FROM R");
    q.Open();
}

TQueryInfo Description()
{
    TQueryInfo info;
    info.DbAlias = "BENCH";
    info.SQL = kSql;
    info.MacroParams.Add()->Value = "ID";
    info.MacroParams.Add()->Value = "R";
    // HI is written out as text and must stay equal to kRows, or the row count check in ReadAll
    // fails.
    for (const auto& [name, value] : {std::pair{"LO", "0"}, {"HI", "100000"}}) {
        TQueryParam* p = info.Params.Add();
        p->Name = name;
        p->Type = 4;
        p->Value = value;
    }
    return info;
}

void ReadAll(benchmark::State& state, TDataSet& q)
{
    q.Open();
    qint64 sum = 0;
    double total = 0;
    // The fields are fetched once by position, which keeps a lookup per row out of the time. Both
    // callers must therefore select ID, NAME, AMOUNT and D in this order.
    TField* id = q.Fields(0);
    TField* name = q.Fields(1);
    TField* amount = q.Fields(2);
    TField* d = q.Fields(3);
    for (q.First(); !q.Eof(); q.Next()) {
        sum += id->AsInteger() + name->AsString().size() + d->AsDateTime().date().day();
        total += amount->AsFloat();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(total);
    // Asked after the full pass over the data; any count but 100,000 marks the benchmark as
    // failed.
    if (q.RecordCount() != kRows)
        state.SkipWithError("wrong row count");
}

void BM_DescriptionCreateDataSet(benchmark::State& state)
{
    WarmUp();
    const TQueryInfo info = Description();
    for (auto _ : state) {
        // Made inside the loop, so that turning the description into a data set is part of the
        // time.
        std::unique_ptr<TDataSet> q = info.CreateDataSet();
        ReadAll(state, *q);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SameSqlThroughKQuery(benchmark::State& state)
{
    WarmUp();
    for (auto _ : state) {
        TKQuery q;
        q.DatabaseName = "BENCH";
        q.SetSQL("SELECT ID, NAME, AMOUNT, D FROM R WHERE ID >= :LO AND ID < :HI");
        q.ParamByName("LO")->SetTyped(ftInteger, 0);
        q.ParamByName("HI")->SetTyped(ftInteger, kRows);
        ReadAll(state, q);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_AutoCompletePrefixes(benchmark::State& state)
{
    Db();
    TLookupAutoComplete ac;
    ac.Init("BENCH", "SPR", "NAME");
    // A fixed seed gives the same prefixes from run to run with the same standard library, which
    // keeps the results comparable.
    std::mt19937 random(68);
    std::uniform_int_distribution<int> pick(0, kRows - 1);
    QStringList prefixes;
    // i % 5 gives prefix lengths of 2 to 6. The number 4217 becomes N004217, and with i = 3 the
    // first five characters, N0042, are kept. Two characters are N0 for any number here and match
    // the whole table, while six leave ten names.
    for (int i = 0; i < kPrefixes; ++i)
        prefixes << QStringLiteral("N%1").arg(pick(random), 6, 10, QChar(u'0')).left(2 + i % 5);
    QStringList list;
    int found = 0;
    double worst = 0;
    QElapsedTimer total;
    total.start();
    for (auto _ : state)
        for (const QString& prefix : prefixes) {
            QElapsedTimer one;
            one.start();
            ac.FillSuggestions(prefix, list);
            // Nanoseconds divided by 1e6 are milliseconds. The maximum runs over all passes, so a
            // slow first call shows up in it.
            worst = std::max(worst, one.nsecsElapsed() / 1e6);
            found += int(list.size());
        }
    // Each prefix is cut from a name that is in the table, so a total of zero means that the
    // suggestions did not work.
    if (found == 0)
        state.SkipWithError("no suggestions");
    // The time is spread over all calls: three passes of 1,000 prefixes are divided by 3,000.
    state.counters["ms_per_prefix"] = total.nsecsElapsed() / 1e6 / (double(kPrefixes) * double(state.iterations()));
    state.counters["worst_ms"] = worst;
}

BENCHMARK(BM_DescriptionCreateDataSet)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SameSqlThroughKQuery)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AutoCompletePrefixes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
