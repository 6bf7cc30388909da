// What the report engine pays for reading through the program: walking a
// 100,000-row query through the offered IDataSet and IField beside the same
// walk through the query data set itself, and 100,000 calls of a small
// formula through the offered IEvaluate.
#include "BenchFirebird.h"
#include "BenchMain.h"
#include "common/ConfigAccess.h"
#include "common/Service.h"
#include "components/FRServices.h"
#include "components/FastReport.h"
#include "database/KQuery.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace TalvekComponent;

namespace {

// Both walks read the same two columns of the same table, so the gap between their times is what
// the offered interfaces cost. kRows ties the parts together: it fills the table, bounds the
// formula loop and is the count reported. One pass is a full walk or kRows calls, so 1 ms a pass
// means 10 ns a row or call.
constexpr int kRows = 100000;

// Answers false to each request and leaves the output argument untouched: a parameter service that
// is present but holds nothing.
class TNoParams : public IConfigParams {
public:
    bool GetInteger(const QString&, int&) override { return false; }
    bool GetString(const QString&, QString&) override { return false; }
};

// dir is declared before db and so is destroyed after it: the database object goes first, then the
// folder with its file.
struct TBenchDb {
    QTemporaryDir dir;
    std::unique_ptr<TDatabase> db;
    TBenchDb()
    {
        const QString path = dir.path() + QStringLiteral("/bench.fdb");
        CreateUnforcedFirebirdDatabase(path);
        // The session must know the alias before Open, which reaches the file through AliasName.
        TSession::Default().AddAlias({QStringLiteral("BENCHDB"), QStringLiteral("INTRBASE"),
                                      {QStringLiteral("SERVER NAME=") + path, QStringLiteral("USER NAME=SYSDBA")}});
        db = std::make_unique<TDatabase>();
        db->DatabaseName = QStringLiteral("BENCHDB");
        db->AliasName = QStringLiteral("BENCHDB");
        db->Open();
        db->Execute(QStringLiteral("CREATE TABLE T (N INTEGER, NAME VARCHAR(40))"));
        // One statement inserts all the rows on the server, with N running from 1 to kRows,
        // instead of a round trip for each row.
        db->Execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                   "INSERT INTO T VALUES (:I, 'Строка ' || :I); I = I + 1; END END")
                        .arg(kRows));
    }
};

TBenchDb& Db()
{
    // Built at the first call and kept to the end of the program. The walks call Db() ahead of
    // their timed loops, so filling the table is not measured.
    static TBenchDb db;
    return db;
}

void Prepare(TKQuery& query)
{
    query.DatabaseName = QStringLiteral("BENCHDB");
    query.SetSQL(QStringLiteral("SELECT N, NAME FROM T"));
}

void BM_WalkQuery(benchmark::State& state)
{
    Db();
    for (auto _ : state) {
        // A new query in each pass, so opening and closing are timed with the rows, as in the
        // offered walk.
        TKQuery query;
        Prepare(query);
        query.Open();
        qint64 sum = 0;
        for (query.First(); !query.Eof(); query.Next()) {
            sum += query.Fields(0)->AsInteger();
            sum += query.Fields(1)->AsString().size();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = kRows;
}

void BM_WalkOfferedDataSet(benchmark::State& state)
{
    Db();
    for (auto _ : state) {
        TKQuery query;
        Prepare(query);
        TalvekObject* dataSet = (new TFastReportDataSetWrapper(&query))->Interface();
        CallSlot<TalvekDataSetAction>(dataSet, 17);
        TalvekObject* number = nullptr;
        TalvekObject* name = nullptr;
        // Both fields are fetched once and serve the whole walk; they are released after it.
        CallSlot<TalvekDataSetGetField>(dataSet, 6, 0, &number);
        CallSlot<TalvekDataSetGetField>(dataSet, 6, 1, &name);
        qint64 sum = 0;
        CallSlot<TalvekDataSetAction>(dataSet, 19);
        // A negative result ends the walk too, so a failing flag call cannot loop forever.
        for (uint8_t eof = 0; CallSlot<TalvekDataSetGetFlag>(dataSet, 4, &eof) >= 0 && !eof;
             CallSlot<TalvekDataSetAction>(dataSet, 21)) {
            int32_t n = 0;
            CallSlot<TalvekFieldGetInt>(number, 10, &n);
            TalvekText text{};
            CallSlot<TalvekFieldGetText>(name, 8, &text);
            sum += n + text.Size;
            // Each row brings a new text that the caller gives back; otherwise 100,000 of them
            // would pile up in a pass.
            FreeLibraryText(text);
        }
        // Released while the query, which the wrapper was given by pointer, still exists.
        ReleaseOf(number);
        ReleaseOf(name);
        ReleaseOf(dataSet);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = kRows;
}

void BM_CalculateThroughIEvaluate(benchmark::State& state)
{
    TNoParams params;
    TService<IConfigParams>::Register(&params);
    auto* evaluate = new TFastReportEvaluate;
    evaluate->Init();
    const QByteArray formula = "2*3+POL@COD1";
    const TalvekText text = LendText(formula);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kRows; ++i) {
            TalvekVariant value{};
            CallSlot<TalvekEvaluateCalculate>(evaluate->Interface(), 3, &text, &value);
            sum += value.Float + double(value.Int);
            FreeLibraryVariant(value);
        }
        benchmark::DoNotOptimize(sum);
    }
    // params is a local, so it must be unregistered before the function returns, and the evaluator
    // goes before it.
    evaluate->Release();
    TService<IConfigParams>::Unregister(&params);
    state.counters["calls"] = kRows;
}

}  // namespace

BENCHMARK(BM_WalkQuery)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WalkOfferedDataSet)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CalculateThroughIEvaluate)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
