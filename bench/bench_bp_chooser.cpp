// "Бизнес-процедуры" over the 5,000 procedures of the benchmark catalogue:
// the window made and shown, then re-sorted by caption and back, each under
// 50 ms.
#include "BenchOffscreenMain.h"
#include "MasterPairs.h"

#include "procedures/BPMan.h"
#include "procedureswin/SelBPForm.h"

#include <QListWidget>
#include <QTemporaryDir>

namespace {

// Times the procedure chooser against one catalogue, written to a temporary file and loaded once
// by Catalogue(), whose static object both benchmarks share. The directory is declared before the
// manager and so outlives it.
struct TCatalogue {
    TCatalogue()
    {
        const QString path = dir.filePath(QStringLiteral("BP.DAT"));
        benchkinds::WriteProcedures(path, false);
        man.AddDatFile(path, 50);
        man.Refresh();
    }
    QTemporaryDir dir;
    TBPMan man;
};

TCatalogue& Catalogue()
{
    static TCatalogue catalogue;
    return catalogue;
}

void BM_ChooserShown(benchmark::State& state)
{
    for (auto _ : state) {
        // Made inside the loop, so the time also includes destroying the window.
        TSelBPForm form(Catalogue().man);
        form.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(form.ListBox->count());
    }
}
BENCHMARK(BM_ChooserShown)->Unit(benchmark::kMillisecond);

void BM_ChooserResorted(benchmark::State& state)
{
    TSelBPForm form(Catalogue().man);
    form.show();
    QApplication::processEvents();
    // A row in the middle is current before the first re-sort.
    form.ListBox->setCurrentRow(2500);
    int section = 0;
    for (auto _ : state) {
        // Alternates 1, 0, 1 and so on, so each click goes to the other header section than the
        // last.
        section = 1 - section;
        form.HeaderControlSectionClick(section);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ChooserResorted)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv, [] { Catalogue(); });
}
