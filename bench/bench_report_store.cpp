// The report record store: 200,000 data lines of 30 columns, half of the
// cells empty, added and read back record by record, with the bytes the
// blocks hold against the bytes stored; and a page header of 10 formulas
// expanded 10,000 times.
#include "BenchMain.h"

#include "evaluator/Evaluate.h"
#include "reports/BandText.h"
#include "reports/EvConstMan.h"
#include "reports/XRInfo.h"
#include "reports/XReport.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 200000;
constexpr int kColumns = 30;

void MakeTemplate(TXRInfo& info)
{
    for (int i = 0; i < kColumns; ++i)
        info.HeaderRoot()->AddSubItem()->Name = QStringLiteral("C%1").arg(i);
}

// The cell texts of a line: every other one empty.
QStringList LineTexts(int line)
{
    QStringList texts;
    for (int c = 0; c < kColumns; ++c)
        texts << ((line + c) % 2 ? QString() : QStringLiteral("%1,%2").arg(line).arg(c * 10));
    return texts;
}

void Fill(TXReport& report, const std::vector<QStringList>& lines, int64_t& textBytes)
{
    report.AddStart();
    textBytes = 0;
    for (const QStringList& texts : lines) {
        for (int c = 0; c < kColumns; ++c) {
            report.Columns().GetItem(c)->Cell.Text = texts[c];
            // The texts are ASCII: one byte a character with the zero.
            textBytes += texts[c].isEmpty() ? 0 : TXReport::ItemHeaderSize + texts[c].size() + 1;
        }
        report.AddRecord();
    }
    report.AddFinish();
}

std::vector<QStringList> Lines()
{
    std::vector<QStringList> lines;
    lines.reserve(kLines);
    for (int n = 0; n < kLines; ++n)
        lines.push_back(LineTexts(n));
    return lines;
}

void BM_AddLines(benchmark::State& state)
{
    const std::vector<QStringList> lines = Lines();
    TXRInfo info;
    MakeTemplate(info);
    int64_t stored = 0;
    int64_t held = 0;
    for (auto _ : state) {
        TXReport report;
        report.SetTemplate(info);
        Fill(report, lines, stored);
        held = report.StoredBytes();
        stored += int64_t(report.RecordCount()) * TXReport::EntrySize;
    }
    state.counters["held/stored"] = double(held) / double(stored);
}
BENCHMARK(BM_AddLines)->Unit(benchmark::kMillisecond);

void BM_ReadLines(benchmark::State& state)
{
    const std::vector<QStringList> lines = Lines();
    TXRInfo info;
    MakeTemplate(info);
    TXReport report;
    report.SetTemplate(info);
    int64_t stored = 0;
    Fill(report, lines, stored);
    int64_t total = 0;
    for (auto _ : state) {
        report.First();
        do {
            report.ReadRecord();
            total += report.Columns().GetItem(0)->Cell.Text.size();
        } while (report.MoveBy(1) == 1);
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);

void BM_PageHeader(benchmark::State& state)
{
    TXRInfo info;
    info.Caption = QStringLiteral("Оборотная ведомость");
    QStringList header;
    for (int i = 0; i < 10; ++i)
        header << QStringLiteral("«НАЗВАНИЕ_ОТЧЕТА», страница «НОМЕР_СТР»/«НОМЕР_ФРАГМ», строк «REP_LINES * %1»").arg(i);
    // Ten formulas in all: the first line's three and one of each further line.
    header = header.mid(0, 1) + QStringList(7, QStringLiteral("итог «REP_LINES + 1»"));
    TXReport report;
    report.SetTemplate(info);
    for (auto _ : state) {
        for (int n = 0; n < 10000; ++n) {
            report.PageNumber = n + 1;
            benchmark::DoNotOptimize(BuildReportBandText(header, &report, true));
        }
    }
}
BENCHMARK(BM_PageHeader)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
