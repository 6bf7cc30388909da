// "Сравнить списки" of the table master's list over two catalogues of 1,700
// tables (30 fields and 3 indexes each) of which 17 descriptions differ,
// every protocol answered "Дальше" in code, against the floor of the same
// work: loading both catalogues and reading every description of both.
#include "BenchMain.h"

#include "configbase/ConfigBaseFile.h"
#include "tableforms/TblList.h"

#include "BenchListCompare.h"
#include "TableCatalogPair.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

// Pair() writes both catalogue files once per process, and Catalogue() loads one of them into a
// fresh TTblMan. The floor benchmark does that for both files and reads each description.
// BM_CompareLists loads only the first file itself and hands the path of the second to the
// answering object, whose window count is then checked against the number of descriptions written
// differently.
constexpr int TableCount = 1700;
constexpr int Differing = 17;

// The directory is declared before the two paths because their initialisers call it.
struct TListPair {
    QTemporaryDir dir;
    QString mine = dir.filePath(QStringLiteral("TBLMAN.DAT"));
    QString theirs = dir.filePath(QStringLiteral("OTHER.DAT"));
    TListPair()
    {
        Write(mine, false);
        Write(theirs, true);
    }
    static void Write(const QString& path, bool changed)
    {
        TConfigBaseFile base;
        if (!base.Create(path, 512))
            qFatal("cannot create %s", qPrintable(path));
        for (int n = 0; n < TableCount; ++n) {
            TTblInfo t;
            // 1700 / 17 gives a step of 100, so tables 0, 100, ... 1600 differ, 17 in all.
            // TableCount must stay a multiple of Differing: with 18 the step would be 94 and 19
            // tables would differ, failing the check in BM_CompareLists.
            benchpair::FillTable(t, n, changed && n % (TableCount / Differing) == 0);
            t.WriteParts(base, -1, false);
        }
        base.SetVersion(10, QStringLiteral("TB"));
        base.Close();
    }
};

TListPair& Pair()
{
    static TListPair pair;
    return pair;
}

std::unique_ptr<TTblMan> Catalogue(const QString& path)
{
    auto man = std::make_unique<TTblMan>();
    man->SetUsePriorities(false);
    man->AddDatFile(path, 50);
    man->ShowProtocol = nullptr;
    man->LoadCatalog();
    return man;
}

void BM_LoadBothAndReadEveryDescription(benchmark::State& state)
{
    Pair();
    for (auto _ : state) {
        for (const QString& path : {Pair().mine, Pair().theirs}) {
            auto man = Catalogue(path);
            for (int i = 0; i < man->GetItems().Count(); ++i) {
                TTblInfo info;
                man->LoadTblInfo(man->GetItems().GetItem(i)->TblInfo->Alias, info, 0);
                benchmark::DoNotOptimize(info.Fields.Count());
            }
        }
    }
}
BENCHMARK(BM_LoadBothAndReadEveryDescription)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_CompareLists(benchmark::State& state)
{
    // Builds the files before the loop, so that writing them is not timed.
    Pair();
    TListCompareAnswers answers(Pair().theirs, [](const TMessageBoxRequest&) { return IDOK; });
    for (auto _ : state) {
        auto man = Catalogue(Pair().mine);
        TTblListModel model(*man);
        model.Fill();
        model.CompareLists(nullptr);
    }
    // The answers object outlives the loop, so its count adds up over the passes: 3 passes must
    // give 51 windows.
    if (answers.Windows != Differing * int(state.iterations()))
        state.SkipWithError("the differing descriptions were not all shown");
}
BENCHMARK(BM_CompareLists)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
