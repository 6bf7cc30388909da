// The index check of the batch operations over 1,700 described tables of
// one database (3 indexes each): one description read per table, names
// looked up through a hash. Target: well under 2 s.
#include "TableCatalogPair.h"
#include "tables/TblIndexCheck.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

void BM_IndexCheck(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tables.dat"));
    benchpair::WriteCatalog(path, int(state.range(0)), false);
    TTblMan man;
    man.SetDatFiles({{path, 50}});
    man.LoadCatalog();
    for (auto _ : state) {
        std::vector<TIndexRemark> rows;
        CheckIndexDescriptions(man, QStringLiteral("TALVEK"), rows);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_IndexCheck)->Arg(1700)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
