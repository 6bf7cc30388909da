// The Excel output of a report against libxlsxwriter itself: 100,000 rows of
// 10 columns, every cell a number with its four thin borders and an amount
// format. The wrapper gets them as the report printer gives them (a range
// per cell, borders and format queued, values buffered in blocks of 500
// rows) and saves the workbook; the anchor writes the same cells with the
// same format straight through libxlsxwriter, once keeping the sheet in
// memory as the library does by default and once row by row (its
// constant-memory mode). Each run is a process of its own, so that its peak
// memory is its own; the counters give both and their ratios.
#include "BenchChild.h"
#include "exchange/OleSheet.h"
#include "exchange/SheetModel.h"
#include "exchange/XlsxCheck.h"
#include "exchange/XlsxWrite.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int Rows = 100000;
constexpr int Columns = 10;

double CellValue(int row, int col)
{
    return row * 10.0 + col + 0.25;
}

struct TRun {
    double Seconds = 0;
    double PeakMB = 0;  // above what the process held when the run began
    qint64 FileBytes = 0;
};

// Runs the writer in a child process and reports its time and peak memory.
TRun InChild(const std::function<void(const QString&)>& write, const QString& path)
{
    return InChildProcess<TRun>([&] {
        const TChildPeak peak;
        QElapsedTimer clock;
        clock.start();
        write(path);
        TRun run;
        run.Seconds = double(clock.nsecsElapsed()) / 1e9;
        run.PeakMB = peak.GrownMB();
        run.FileBytes = QFile(path).size();
        return run;
    });
}

void WriteThroughWrapper(const QString& path)
{
    THookScope<IPrinterCount> printers([] { return 1; });
    TOleSheet sheet;
    sheet.BufferColumns = Columns;
    for (int row = 1; row <= Rows; ++row) {
        for (int col = 1; col <= Columns; ++col) {
            sheet.SelectRange(row, col, row, col);
            sheet.SetBorders(1, -1, -1, -1, -1);
            sheet.SetNumberFormat(QStringLiteral("#,##0.00"));
            sheet.PutTypedValue(TMValue(CellValue(row, col)));
        }
    }
    sheet.Finish();
    if (!sheet.SaveWorkbook(path))
        qFatal("not saved");
}

void WriteStraight(const QString& path, bool constantMemory)
{
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    const QByteArray name = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new_opt(name.constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* format = workbook_add_format(wb);
    format_set_font_name(format, "MS Sans Serif");
    format_set_font_size(format, 10);
    format_set_border(format, LXW_BORDER_THIN);
    format_set_num_format(format, "#,##0.00");
    for (int row = 1; row <= Rows; ++row)
        for (int col = 1; col <= Columns; ++col)
            worksheet_write_number(ws, lxw_row_t(row - 1), lxw_col_t(col - 1), CellValue(row, col), format);
    if (workbook_close(wb) != LXW_NO_ERROR)
        qFatal("not saved");
}

void ExcelReportAgainstLibrary(benchmark::State& state)
{
    QTemporaryDir dir;
    double wrapper = 0, straight = 0, rowByRow = 0, wrapperMB = 0, straightMB = 0, rowByRowMB = 0;
    double fileMB = 0;
    for (auto _ : state) {
        const TRun w = InChild(WriteThroughWrapper, dir.filePath(QStringLiteral("wrapper.xlsx")));
        const TRun s = InChild([](const QString& p) { WriteStraight(p, false); }, dir.filePath(QStringLiteral("s.xlsx")));
        const TRun r = InChild([](const QString& p) { WriteStraight(p, true); }, dir.filePath(QStringLiteral("r.xlsx")));
        wrapper += w.Seconds;
        straight += s.Seconds;
        rowByRow += r.Seconds;
        wrapperMB = std::max(wrapperMB, w.PeakMB);
        straightMB = std::max(straightMB, s.PeakMB);
        rowByRowMB = std::max(rowByRowMB, r.PeakMB);
        fileMB = double(w.FileBytes) / 1e6;
    }
    const double n = double(state.iterations());
    state.counters["wrapper_s"] = wrapper / n;
    state.counters["library_s"] = straight / n;
    state.counters["library_rows_s"] = rowByRow / n;
    state.counters["time_ratio"] = wrapper / straight;
    state.counters["wrapper_peak_MB"] = wrapperMB;
    state.counters["library_peak_MB"] = straightMB;
    state.counters["library_rows_peak_MB"] = rowByRowMB;
    state.counters["memory_ratio"] = wrapperMB / straightMB;
    state.counters["file_MB"] = fileMB;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The workbook saved whole (unseen file, checks, archive read back, sync,
// rename) against the same workbook written straight into the target. The
// model is made once, before the children fork; each save replaces the
// file of the one before, as a user's repeated save does.
void WholeSaveAgainstInPlace(benchmark::State& state)
{
    QTemporaryDir dir;
    static TWorkbookModel book;
    if (book.Sheets.empty()) {
        book.Sheets.push_back(std::make_shared<TWorksheetModel>(book, QStringLiteral("Лист1")));
        TWorksheetModel& sheet = *book.Sheets[0];
        const TSheetAreas all{TSheetArea{1, 1, Rows, Columns}};
        for (TCellProperty edge : {TCellProperty::BorderLeft, TCellProperty::BorderRight, TCellProperty::BorderTop,
                                   TCellProperty::BorderBottom})
            sheet.SetProperty(all, edge, bwThin);
        sheet.SetTextProperty(all, TCellProperty::NumberFormat, QStringLiteral("#,##0.00"));
        std::vector<TSheetValue> values;
        values.reserve(size_t(Rows) * Columns);
        for (int row = 1; row <= Rows; ++row)
            for (int col = 1; col <= Columns; ++col)
                values.push_back(TSheetValue::OfNumber(CellValue(row, col)));
        sheet.SetValues({1, 1, Rows, Columns}, values.data(), Columns, Rows);
    }
    std::vector<double> whole, inPlace;
    // The two take turns at going first.
    bool wholeFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == wholeFirst)
                whole.push_back(InChild([](const QString& p) { WriteXlsxFile(book, p); },
                                        dir.filePath(QStringLiteral("whole.xlsx"))).Seconds);
            else
                inPlace.push_back(InChild([](const QString& p) { WriteXlsxFileInPlace(book, p); },
                                          dir.filePath(QStringLiteral("inplace.xlsx"))).Seconds);
        }
        wholeFirst = !wholeFirst;
    }
    // The part of the difference that is reading the archive back.
    std::vector<double> check;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (!CheckXlsxArchive(dir.filePath(QStringLiteral("whole.xlsx"))).isEmpty())
            state.SkipWithError("the workbook is damaged");
        check.push_back(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["check_median_s"] = Median(check);
    state.counters["file_MB"] = double(QFile(dir.filePath(QStringLiteral("whole.xlsx"))).size()) / 1e6;
    state.counters["whole_median_s"] = Median(whole);
    state.counters["in_place_median_s"] = Median(inPlace);
    state.counters["time_ratio"] = Median(whole) / Median(inPlace);
}

}  // namespace

BENCHMARK(WholeSaveAgainstInPlace)->Unit(benchmark::kSecond)->Iterations(7);
BENCHMARK(ExcelReportAgainstLibrary)->Unit(benchmark::kSecond)->Iterations(3);

BENCHMARK_MAIN();
