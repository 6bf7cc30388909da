// The chart data of a 100,000-row table form of 10 columns written through
// the core module's stand-in (which keeps nothing), beside reading the same
// values as text through the data set.
#include "BenchMain.h"
#include "BenchTableDb.h"
#include "components/Quarnel.h"
#include "components/QuarnelCharts.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tables/XTable.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

// Fills one Firebird table, describes it both as a table and as a form, and times two ways through
// its rows: BM_ReadAsText turns the fields into strings, and BM_ChartData lets WriteGridChartData
// hand them to functions looked up in the Quarnel module. Both use the one TBenchDb that Db()
// builds on first use, ahead of the timed loops, and open a TXTable of their own on its
// description. kRows must agree with the count written out in the SQL that fills the table.
constexpr int kRows = 100000;
// The names follow the columns of CREATE TABLE. The constructor makes both the table fields and
// the form columns from them, and BM_ReadAsText counts on there being ten.
const char* const kColumns[] = {"ID", "NAME", "AMOUNT", "D", "C1", "C2", "C3", "N1", "N2", "N3"};

struct TBenchDb : TBenchTableDb {
    TTblInfo info;
    TTfInfo form;
    TTfCom com;
    QTemporaryDir program;

    TBenchDb() : TBenchTableDb(QStringLiteral("bench.fdb"))
    {
        db->Execute("CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(15,2), D DATE, "
                    "C1 VARCHAR(20), C2 VARCHAR(20), C3 VARCHAR(20), N1 INTEGER, N2 DOUBLE PRECISION, N3 INTEGER)");
        // The block runs inside the server, which saves a round trip for each row. Row 5 gets
        // AMOUNT 1.25, D 2004-01-06 and N3 5; the dates start over after 3,000 rows.
        db->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100000) DO BEGIN "
                    "INSERT INTO R VALUES (:I, 'Строка номер ' || :I, :I * 0.25, "
                    "DATEADD(MOD(:I, 3000) DAY TO DATE '2004-01-01'), 'a' || :I, 'b' || :I, 'c' || :I, :I * 2, "
                    ":I / 3.0, MOD(:I, 7)); I = I + 1; END END");
        info.Alias = info.TableName = "R";
        info.DbAlias = "BENCH";
        info.ServerType = 4;
        for (const char* name : kColumns) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = name;
            TTfColumn* c = form.Columns.Add();
            c->FieldName = name;
            c->Caption = QStringLiteral("Колонка ") + name;
        }
        TTblIndex* key = info.Indexes.Add();
        key->KeyFields = "ID";
        key->Primary = true;
        // com points to a member of the same object, so a TBenchDb must not be copied or moved.
        com.TfInfo = &form;
        // The module beside a program folder of its own.
        QDir(program.path()).mkpath("bin");
        QDir(program.path()).mkpath("quarnelcore");
        QFile::copy(QStringLiteral(TALVEK_QUARNEL_DIR "/full/") + QuarnelModuleFile,
                    program.path() + "/quarnelcore/" + QuarnelModuleFile);
        // Just a path, as no such program file is made: it places the program in bin, with
        // quarnelcore beside it. It has to be set before GetModule is called below.
        TheQuarnel().ProgramFile = program.path() + "/bin/program";
        // The comma operator runs GetModule(true) first, drops its result and leaves "TestSet" as
        // the argument of Lookup. The cast has to match the signature of the function in the
        // module.
        auto set = reinterpret_cast<void (*)(const char*, const char*)>(
            TheQuarnel().Lookup((TheQuarnel().GetModule(true), "TestSet")));
        set("quiet_cells", "1");
    }
};

TBenchDb& Db()
{
    static TBenchDb db;
    return db;
}

void BM_ReadAsText(benchmark::State& state)
{
    TBenchDb& b = Db();
    TXTable t;
    t.SetTblInfo(&b.info);
    for (auto _ : state) {
        t.Open();
        qint64 length = 0;
        int n = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            // The sum of the lengths depends on each string, so the conversions cannot be
            // optimized away.
            for (int i = 0; i < 10; ++i)
                length += t.Fields(i)->AsString().size();
            ++n;
        }
        t.Close();
        benchmark::DoNotOptimize(length);
        // Data that ended early would pass for a fast run, so the count has to be exact.
        if (n != kRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ChartData(benchmark::State& state)
{
    TBenchDb& b = Db();
    TXTable t;
    t.SetTblInfo(&b.info);
    t.OwnerForm = &b.com;
    // Looked up once, and after Db(), which sets the program path and loads the module.
    const TChartDataFunctions f = LookupChartDataFunctions(TheQuarnel());
    for (auto _ : state) {
        t.Open();
        f.Open(0);
        WriteGridChartData({}, t, true, QString(), 1, false, true, f);
        t.Close();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_ReadAsText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChartData)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
