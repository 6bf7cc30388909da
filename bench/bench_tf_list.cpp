// "Сравнить списки" of the table-form master's list over the two 1,500-form
// TFMAN.DAT of MasterPairs.h (5 % of the forms differ, 5 % only in the new
// file, those offered for import answered No), every protocol answered
// "Дальше" in code, against the floor of the same work: loading both
// catalogues and reading every description of both with LoadTfInfos.
#include "BenchMain.h"

#include "tableforms/TfList.h"

#include "BenchListCompare.h"
#include "MasterPairs.h"

#include <benchmark/benchmark.h>

namespace {

benchkinds::TMasterPair& Pair()
{
    static benchkinds::TMasterPair pair(Tf);
    return pair;
}

std::unique_ptr<TTfMan> Catalogue(const QString& path)
{
    auto man = std::make_unique<TTfMan>();
    man->SetUsePriorities(false);
    man->ShowProtocol = nullptr;
    man->AddDatFile(path, 50);
    man->LoadCatalog();
    return man;
}

void BM_LoadBothAndReadEveryDescription(benchmark::State& state)
{
    Pair();
    for (auto _ : state) {
        for (const QString& path : {Pair().curPath, Pair().newPath}) {
            auto man = Catalogue(path);
            std::vector<TTfItemPtr> items;
            std::vector<std::unique_ptr<TTfInfo>> infos;
            std::vector<TTfInfo*> raw;
            for (int i = 0; i < man->GetItems().Count(); ++i) {
                items.push_back(man->GetItems().GetItem(i));
                infos.push_back(std::make_unique<TTfInfo>());
                raw.push_back(infos.back().get());
            }
            man->LoadTfInfos(items, raw, false);
            benchmark::DoNotOptimize(raw.back()->Columns.Count());
        }
    }
}
BENCHMARK(BM_LoadBothAndReadEveryDescription)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_CompareLists(benchmark::State& state)
{
    Pair();
    TListCompareAnswers answers(Pair().newPath, [](const TMessageBoxRequest& r) {
        return r.text.startsWith(QStringLiteral("Новая форма")) ? IDNO : IDOK;
    });
    for (auto _ : state) {
        auto man = Catalogue(Pair().curPath);
        TTfListModel model(*man);
        model.Fill();
        model.CompareLists(nullptr);
    }
    if (answers.Windows == 0)
        state.SkipWithError("no differing description was shown");
    state.counters["windows"] = double(answers.Windows) / double(state.iterations());
}
BENCHMARK(BM_CompareLists)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
