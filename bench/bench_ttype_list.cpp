// The table-type master's list over 500 types of 20 buttons: the window
// filled and shown offscreen, and the lines re-sorted by description and
// back by designation, as a click on the header does.
#include "BenchOffscreenMain.h"
#include "BenchTypes.h"
#include "common/MessageBox.h"
#include "tableformswin/TTypeListForm.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

namespace {

struct TGround {
    QTemporaryDir dir;
    QString types;
    TTTypeMan man;
    TGround()
    {
        types = dir.filePath(QStringLiteral("TBLTYPES.DAT"));
        WriteBenchTypesFile(types, false);
        man.AddDatFile(types, 0);
    }
};

TGround& Ground()
{
    static TGround ground;
    return ground;
}

void BM_ShowTypeList500(benchmark::State& state)
{
    Ground();  // the catalogue is read before the timing
    for (auto _ : state) {
        TTTypeListForm form(Ground().man);
        form.ShowForm();
        form.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(form.Model().Count());
    }
}
BENCHMARK(BM_ShowTypeList500)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

void BM_SortTypeListByDescription(benchmark::State& state)
{
    TTTypeListForm form(Ground().man);
    form.ShowForm();
    form.show();
    QApplication::processEvents();
    for (auto _ : state) {
        form.HeaderSectionClick(1);
        QApplication::processEvents();
        state.PauseTiming();
        form.HeaderSectionClick(0);
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SortTypeListByDescription)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
