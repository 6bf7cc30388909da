// A grid of 100,000 rows and 10 columns of a Firebird query exported into an
// .xlsx workbook (blocks of 500 rows, formats, borders, the whole-file
// save), beside its anchor: the same query's rows read and libxlsxwriter
// writing the same cells straight, in the mode the export's writer uses
// (rows streamed to a temporary file beside the target), with the same
// values (dates as day numbers, as the export writes them) and a format per
// column. From its second run on the export finds its workbook and writes
// into it: the sheet of its name cleared and refilled, the rest of the file
// kept. Goal: the export within 1.2 times the anchor. BM_GridExportAgainstAnchor
// alternates the two and gives medians of wall and process CPU seconds.
#include "BenchFirebird.h"
#include "exchange/GridExcel.h"
#include "exchange/OleSheet.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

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

TGridExcelSource GridSource(TQuery* q)
{
    TGridExcelSource source;
    source.DataSet = q;
    for (int c = 0; c < kColumns; ++c)
        source.Columns.push_back({q->Fields(c), QStringLiteral("Колонка %1").arg(c), 80, {}});
    return source;
}

TGridExcelChoice GridChoice()
{
    TGridExcelChoice choice;
    choice.FileName = Db().dir.filePath("grid.xlsx");
    choice.Title = QStringLiteral("Сетка");
    return choice;
}

void ExportOnce(const TGridExcelSource& source, const TGridExcelChoice& choice)
{
    benchmark::DoNotOptimize(ExportGridToExcel(source, choice, {}, false));
}

void BM_GridExport(benchmark::State& state)
{
    Db();
    auto q = OpenGrid();
    const TGridExcelSource source = GridSource(q.get());
    const TGridExcelChoice choice = GridChoice();
    for (auto _ : state)
        ExportOnce(source, choice);
    state.counters["rows"] = kRows;
}

// The anchor: the rows read and the same cells written by the library.
void ReadAndWriteStraight(TQuery* q, const QByteArray& path)
{
    static const QDate epoch(1899, 12, 30);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    QByteArray tmpdir = QFile::encodeName(Db().dir.path());
    options.tmpdir = tmpdir.data();
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* formats[kColumns];
    for (int c = 0; c < kColumns; ++c) {
        formats[c] = workbook_add_format(book);
        format_set_font_name(formats[c], "MS Sans Serif");
        format_set_font_size(formats[c], 9);
        format_set_border(formats[c], LXW_BORDER_THIN);
        format_set_align(formats[c], LXW_ALIGN_VERTICAL_CENTER);
        const TFieldType type = q->Fields(c)->DataType();
        format_set_num_format(formats[c], type == ftInteger ? "0" : type == ftFloat ? "#,##0.00" : "@");
    }
    int row = 2;
    for (q->First(); !q->Eof(); q->Next(), ++row)
        for (int c = 0; c < kColumns; ++c) {
            TField* f = q->Fields(c);
            if (f->IsNull())
                continue;
            switch (f->DataType()) {
            case ftString:
                worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(c), f->AsString().toUtf8().constData(),
                                       formats[c]);
                break;
            case ftDate:
                worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(c),
                                       double(epoch.daysTo(f->CurrentCell().toDate())), formats[c]);
                break;
            default:
                worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(c), f->AsFloat(), formats[c]);
            }
        }
    workbook_close(book);
}

void BM_ReadAndWriteStraight(benchmark::State& state)
{
    Db();
    auto q = OpenGrid();
    const QByteArray path = Db().dir.filePath("straight.xlsx").toLocal8Bit();
    for (auto _ : state)
        ReadAndWriteStraight(q.get(), path);
    state.counters["rows"] = kRows;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The two in turns, each going first every other time: medians of wall and
// CPU seconds of the whole process (the reading threads of the database
// included), their ratios and the machine's load.
void BM_GridExportAgainstAnchor(benchmark::State& state)
{
    Db();
    auto q = OpenGrid();
    const TGridExcelSource source = GridSource(q.get());
    const TGridExcelChoice choice = GridChoice();
    const QByteArray path = Db().dir.filePath("straight.xlsx").toLocal8Bit();
    std::vector<double> exportWall, exportCpu, anchorWall, anchorCpu;
    auto timed = [](std::vector<double>& wall, std::vector<double>& cpu, auto run) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = ProcessCpuSeconds();
        run();
        cpu.push_back(ProcessCpuSeconds() - cpu0);
        wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    };
    bool exportFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == exportFirst)
                timed(exportWall, exportCpu, [&] { ExportOnce(source, choice); });
            else
                timed(anchorWall, anchorCpu, [&] { ReadAndWriteStraight(q.get(), path); });
        }
        exportFirst = !exportFirst;
    }
    double load[1] = {0};
    state.counters["export_s"] = Median(exportWall);
    state.counters["anchor_s"] = Median(anchorWall);
    state.counters["wall_ratio"] = Median(exportWall) / Median(anchorWall);
    state.counters["export_cpu_s"] = Median(exportCpu);
    state.counters["anchor_cpu_s"] = Median(anchorCpu);
    state.counters["cpu_ratio"] = Median(exportCpu) / Median(anchorCpu);
    state.counters["load_avg"] = ::getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace

BENCHMARK(BM_GridExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadAndWriteStraight)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GridExportAgainstAnchor)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK_MAIN();
