// A grid of 100,000 rows and 10 columns of a Firebird query exported into an
// .xlsx workbook (blocks of 500 rows, formats, borders, the whole-file
// save), beside its anchor: the same query's rows read and libxlsxwriter
// writing the same cells straight. Goal: the export within 1.3 times the
// anchor.
#include "BenchFirebird.h"
#include "exchange/GridExcel.h"
#include "exchange/OleSheet.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <memory>

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 10;

class TNoPrinters : public IPrinterCount {
public:
    int Call() override { return 0; }
};

struct TBenchDb {
    QTemporaryDir dir;
    std::unique_ptr<TDatabase> db;
    TNoPrinters printers;

    TBenchDb()
    {
        TService<IPrinterCount>::Register(&printers);
        const QString path = dir.path() + "/grid.fdb";
        CreateUnforcedFirebirdDatabase(path);
        TSession::Default().AddAlias({"GRIDXL", "INTRBASE", {"SERVER NAME=" + path, "USER NAME=SYSDBA"}});
        db = std::make_unique<TDatabase>();
        db->DatabaseName = "GRIDXL";
        db->AliasName = "GRIDXL";
        db->Open();
        db->Execute("CREATE TABLE G (C0 INTEGER, C1 VARCHAR(12), C2 DOUBLE PRECISION, C3 INTEGER, "
                    "C4 VARCHAR(12), C5 DOUBLE PRECISION, C6 DATE, C7 INTEGER, C8 VARCHAR(12), C9 DOUBLE PRECISION)");
        db->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100000) DO BEGIN "
                    "INSERT INTO G VALUES (:I, 'N' || :I, :I * 0.25, MOD(:I, 77), 'K' || MOD(:I, 100), "
                    ":I * 1.5, DATEADD(MOD(:I, 3000) DAY TO DATE '2015-01-01'), :I + 7, 'T' || :I, :I / 3.0); "
                    "I = I + 1; END END");
    }
};

TBenchDb& Db()
{
    static TBenchDb db;
    return db;
}

std::unique_ptr<TQuery> OpenGrid()
{
    auto q = std::make_unique<TQuery>();
    q->DatabaseName = "GRIDXL";
    q->SetSQL(QStringLiteral("SELECT * FROM G"));
    q->Open();
    return q;
}

void BM_GridExport(benchmark::State& state)
{
    Db();
    auto q = OpenGrid();
    TGridExcelSource source;
    source.DataSet = q.get();
    for (int c = 0; c < kColumns; ++c)
        source.Columns.push_back({q->Fields(c), QStringLiteral("Колонка %1").arg(c), 80, {}});
    TGridExcelChoice choice;
    choice.FileName = Db().dir.filePath("grid.xlsx");
    choice.Title = QStringLiteral("Сетка");
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportGridToExcel(source, choice, {}, false));
    state.counters["rows"] = kRows;
}

// The anchor: the rows read and the same cells written by the library.
void BM_ReadAndWriteStraight(benchmark::State& state)
{
    Db();
    auto q = OpenGrid();
    const QByteArray path = Db().dir.filePath("straight.xlsx").toLocal8Bit();
    for (auto _ : state) {
        lxw_workbook* book = workbook_new(path.constData());
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        int row = 2;
        for (q->First(); !q->Eof(); q->Next(), ++row)
            for (int c = 0; c < kColumns; ++c) {
                TField* f = q->Fields(c);
                if (f->DataType() == ftString)
                    worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(c), f->AsString().toUtf8().constData(),
                                           nullptr);
                else
                    worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(c), f->AsFloat(), nullptr);
            }
        workbook_close(book);
    }
    state.counters["rows"] = kRows;
}

}  // namespace

BENCHMARK(BM_GridExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadAndWriteStraight)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
