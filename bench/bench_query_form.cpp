// The result window of a stored query over 100,000 rows with three totals
// fields, built and painted to its first screen offscreen, beside the same
// SQL through a plain query in the data grid (goal: within 1.3 times); and
// the window's totals over those rows (goal: under 300 ms).
#include "BenchOffscreenMain.h"
#include "BenchTableDb.h"
#include "../tests/ConfigParamsDouble.h"
#include "configbase/ConfigBase.h"
#include "configbase/TfInfoBase.h"
#include "controls/DBGrid.h"
#include "database/KQuery.h"
#include "queries/QueryMan.h"
#include "querieswin/QueryForm.h"
#include "querieswin/QueryWindowServices.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100000;
const QString kSql = QStringLiteral("SELECT ID, NAME, A, B, C FROM Q");

// The constructor does the whole setup: it fills table Q, writes the query's description into
// queries.dat and has the query manager load it. The services are registered by the addresses of
// the members folder and params, so this object has to outlive the windows that use them; the
// static in Db() sees to that.
struct TBenchQueries : TBenchTableDb {
    TQueryDatFolder folder;
    TConfigParamsDouble params;

    TBenchQueries() : TBenchTableDb(QStringLiteral("query.fdb"))
    {
        db->Execute("CREATE TABLE Q (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), A DOUBLE PRECISION, "
                    "B DOUBLE PRECISION, C NUMERIC(12,2))");
        db->Execute(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                            "INSERT INTO Q VALUES (:I, 'Строка ' || :I, :I * 1.5, :I / 3, :I * 0.25); I = I + 1; "
                            "END END")
                        .arg(kRows));
        folder.QueryDatFolder = dir.path() + u'/';
        TService<TQueryDatFolder>::Register(&folder);
        TService<IConfigParams>::Register(&params);
        TConfigBase base;
        base.Create(dir.path() + "/queries.dat", 512);
        base.SetVersion(86, "QR");
        TQueryInfo info;
        info.Alias = "ROWS";
        info.DbAlias = "BENCH";
        info.SQL = kSql;
        info.Caption = "Строки";
        for (const char* name : {"ID", "NAME", "A", "B", "C"}) {
            TFieldDesc* f = info.Fields.Add();
            f->Name = name;
            f->Description = name;
            // The names are compared as QByteArray because == on two const char* compares
            // addresses, not text. A, B and C get totals, ID and NAME do not.
            f->Totals = QByteArray(name) == "A" || QByteArray(name) == "B" || QByteArray(name) == "C";
            f->Precision = 2;
            TTfColumn* c = info.Columns.Add();
            c->FieldName = name;
            c->Caption = QString(name) + "\r\nв рублях";
        }
        info.SaveToBase(base);
        base.Close();
        // The manager reloads after SaveToBase() and Close(), so that it reads a finished file;
        // FindQueryInfo("ROWS", 0) in the benchmarks depends on this.
        GlobalQueryMan().Reload();
        RegisterQueryWindows();
    }
};

TBenchQueries& Db()
{
    // The benchmarks below never call Db() themselves. They rely on the callback that main hands
    // to RunOffscreenBenchmarks to have built the database and the catalogue before they run.
    static TBenchQueries db;
    return db;
}

void Paint(QWidget& w)
{
    // Both windows get the same size, so they paint a comparable screen. The events pending after
    // show() are handled before grab() renders the widget into a pixmap.
    w.resize(1000, 600);
    w.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(w.grab());
}

void BM_QueryFormFirstScreen(benchmark::State& state)
{
    // The query is looked up once, outside the timed loop. Each pass then pays for making,
    // painting and destroying a new window.
    auto info = GlobalQueryMan().FindQueryInfo("ROWS", 0);
    for (auto _ : state) {
        TQueryForm window(info);
        window.Create();
        Paint(window);
    }
}
BENCHMARK(BM_QueryFormFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainQueryInTheDataGrid(benchmark::State& state)
{
    for (auto _ : state) {
        TKQuery query;
        query.DatabaseName = "BENCH";
        query.SetSQL(kSql);
        query.Open();
        TPreXDBGrid grid;
        grid.SetDataSet(&query);
        Paint(grid);
        // The grid lets go of the query while both still exist; at the end of the pass the grid is
        // destroyed first, then the query.
        grid.SetDataSet(nullptr);
    }
}
BENCHMARK(BM_PlainQueryInTheDataGrid)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_QueryFormTotals(benchmark::State& state)
{
    TQueryForm window(GlobalQueryMan().FindQueryInfo("ROWS", 0));
    window.Create();
    for (auto _ : state) {
        // The count starts from 0 in each pass, so a total left from the pass before cannot
        // satisfy the check against kRows. The window itself is created once, outside the timing.
        int rows = 0;
        benchmark::DoNotOptimize(window.Logic().ComputeTotals(rows));
        if (rows != kRows)
            state.SkipWithError("not every row counted");
    }
}
BENCHMARK(BM_QueryFormTotals)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv, [] { Db(); });
}
