// The wizard host over the project's test wizard library: the library
// filling the query list of a 1,200-query catalogue a thousand times through
// IQueryManager::FillGroupList against the same catalogue calls made
// directly, and one whole wizard call (load, initialise, one window call,
// unload).
#include "BenchMain.h"
#include "MasterPairs.h"

#include "common/MessageBox.h"
#include "components/WizHost.h"
#include "queries/QueryMan.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

constexpr int Repeat = 1000;

struct TCatalogue {
    QTemporaryDir dir;
    TQueryMan man{dir.filePath(QStringLiteral("queries.dat"))};
    TCatalogue()
    {
        benchkinds::WriteQueries(man.MainFile, false);
        man.UseDatabasePaths = false;
        man.Reload();
    }
};

TCatalogue& Catalogue()
{
    static TCatalogue catalogue;
    return catalogue;
}

void BM_FillGroupListDirect(benchmark::State& state)
{
    TQueryMan& man = Catalogue().man;
    for (auto _ : state) {
        TQueryList list;
        for (int i = 0; i < Repeat; ++i) {
            list.clear();
            man.FillList(list, QString(), 0);
        }
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_FillGroupListDirect)->Unit(benchmark::kMillisecond);

void BM_FillGroupListThroughLibrary(benchmark::State& state)
{
    TQueryMan& man = Catalogue().man;
    qputenv("TALVEK_TEST_WIZARD", QByteArray("repeat=") + QByteArray::number(Repeat));
    for (auto _ : state) {
        TalvekComponent::TTalvekWIZWrapper wrapper;
        QString alias;
        if (!wrapper.SelectQuery(man, alias))
            state.SkipWithError("no query chosen");
    }
    qunsetenv("TALVEK_TEST_WIZARD");
}
BENCHMARK(BM_FillGroupListThroughLibrary)->Unit(benchmark::kMillisecond);

void BM_OneWizardCall(benchmark::State& state)
{
    TQueryMan& man = Catalogue().man;
    for (auto _ : state) {
        TalvekComponent::TTalvekWIZWrapper wrapper;
        wrapper.OpenQueryWizard(man);
    }
}
BENCHMARK(BM_OneWizardCall)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
