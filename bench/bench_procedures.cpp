// The procedure interpreter on a loop of 1,000,000 passes with an assignment
// and an "if": the run should stay under one second. "ListBox": a procedure
// adding 100,000 lines, saving, loading and reading them back under one
// second; "Load" and "Save" of a 10 MB file within 1.5 times the plain file
// read or write with the code-page conversion.
#include "common/MessageBox.h"
#include "platform/CodePage.h"
#include "procedures/BPMan.h"
#include "procedures/BPPrg.h"
#include "procedures/BPStringList.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace {
// Runs procedure texts through BPPrg, and times SaveListFile and LoadListFile beside the same work
// done with QFile and the code-page functions. The two procedure benchmarks call GlobalBPMan ahead
// of the loop, then build and run a new program in each pass, so both steps are timed. The four
// file benchmarks share the text of TenMegabytes, work in temporary folders of their own and
// derive their byte rate from the size of the file on disk.
void BM_LoopWithAssignmentAndIf(benchmark::State& state)
{
    GlobalBPMan();
    // The condition holds from i = 11 on, so 999,990 of the 1,000,000 passes also assign k.
    const QString text = QStringLiteral(
        "s = 0\n"
        "for i = 1 to 1000000\n"
        "  s = s + i\n"
        "  if i > 10 then\n"
        "    k = 1\n"
        "  end if\n"
        "next i\n");
    for (auto _ : state) {
        BPPrg program(text, nullptr, true, nullptr);
        benchmark::DoNotOptimize(program.RunProgram());
    }
}
BENCHMARK(BM_LoopWithAssignmentAndIf)->Unit(benchmark::kMillisecond);

void BM_ListBoxHundredThousandLines(benchmark::State& state)
{
    GlobalBPMan();
    // The benchmark library may enter this function several times while it settles the number of
    // iterations, and the class table outlives each call, so the class is registered just when it
    // is absent.
    if (!BPGlobalTables().Classes.Get(QStringLiteral("ListBox")))
        RegisterListBoxClass();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.txt"));
    // arg replaces both %1 marks with the same path, so m loads the file that l has saved. List
    // lines count from 0, hence the last loop ends at Count - 1.
    const QString text = QStringLiteral(
                             "l = ListBox\n"
                             "for i = 1 to 100000\n"
                             "  l.Add \"Строка списка\"\n"
                             "next i\n"
                             "l.Save \"%1\"\n"
                             "m = ListBox\n"
                             "m.Load \"%1\"\n"
                             "n = 0\n"
                             "for i = 0 to m.Count - 1\n"
                             "  s = m.String(i)\n"
                             "  n = n + 1\n"
                             "next i\n")
                             .arg(file);
    for (auto _ : state) {
        BPPrg program(text, nullptr, true, nullptr);
        benchmark::DoNotOptimize(program.RunProgram());
    }
}
BENCHMARK(BM_ListBoxHundredThousandLines)->Unit(benchmark::kMillisecond);

// About 10 MB of text in 200,000 lines of 50 characters.
QStringList TenMegabytes()
{
    QStringList lines;
    // The number is padded to six digits, so each line has the same 50 characters. With one byte a
    // character in code page 1251 and two for the line end, 200,000 lines make 10.4 million bytes.
    for (int i = 0; i < 200000; ++i)
        lines << QStringLiteral("Строка %1: сумма 12345.67, счет 41.01, склад А").arg(i, 6, 10, QLatin1Char('0'));
    return lines;
}

void BM_ListSaveTenMegabytes(benchmark::State& state)
{
    QTemporaryDir dir;
    const QStringList lines = TenMegabytes();
    const QString file = dir.filePath(QStringLiteral("big.txt"));
    for (auto _ : state)
        SaveListFile(lines, file);
    // The size is taken after the loop, because the file does not exist until the first pass has
    // written it.
    state.SetBytesProcessed(state.iterations() * QFile(file).size());
}
BENCHMARK(BM_ListSaveTenMegabytes)->Unit(benchmark::kMillisecond);

// The yardstick: the same text joined, converted and written by QFile.
void BM_QFileWriteTenMegabytes(benchmark::State& state)
{
    QTemporaryDir dir;
    const QStringList lines = TenMegabytes();
    const QString file = dir.filePath(QStringLiteral("big.txt"));
    for (auto _ : state) {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        // join puts nothing after the last line, so one more line end is added. The file is closed
        // when f goes out of scope, still within the timed pass.
        f.write(ToCp1251(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    }
    state.SetBytesProcessed(state.iterations() * QFile(file).size());
}
BENCHMARK(BM_QFileWriteTenMegabytes)->Unit(benchmark::kMillisecond);

void BM_ListLoadTenMegabytes(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.txt"));
    // The file is written ahead of the loop, so the time covers reading, conversion and splitting
    // alone.
    SaveListFile(TenMegabytes(), file);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadListFile(file));
    state.SetBytesProcessed(state.iterations() * QFile(file).size());
}
BENCHMARK(BM_ListLoadTenMegabytes)->Unit(benchmark::kMillisecond);

void BM_QFileReadTenMegabytes(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.txt"));
    SaveListFile(TenMegabytes(), file);
    for (auto _ : state) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        // The bytes are converted before the split, so the separator is compared as text. A line
        // end at the close of the file gives one more, empty string, which does no harm since the
        // list is not checked.
        benchmark::DoNotOptimize(FromCp1251(f.readAll()).split(QStringLiteral("\r\n")));
    }
    state.SetBytesProcessed(state.iterations() * QFile(file).size());
}
BENCHMARK(BM_QFileReadTenMegabytes)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
