// The report template editor and list without their windows: a template
// of 40 columns and two groups loaded into the editor model and stored
// back to its DAT file; the template list filled and sorted by each column
// over 650 templates.
#include "BenchMain.h"

#include "configbase/ConfigBase.h"
#include "database/DatFilePath.h"
#include "reports/ReportMan.h"
#include "reports/XREditModel.h"
#include "reports/XRListModel.h"
#include "tables/TblMan.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Stands in for the log of template changes and drops what it is given, so that storing a template
// is timed without it.
struct TNoChanges : IMetaDataChanges {
    void Write(const QString&, const QString&) override {}
};

constexpr int kColumns = 40;
constexpr int kTemplates = 650;

void MakeTemplate(TXRInfo& info, const QString& alias)
{
    info.Alias = alias;
    info.Caption = QStringLiteral("Отчет ") + alias;
    info.SourceKind = 0;
    info.TableAlias = QStringLiteral("SALES");
    for (int i = 1; i <= kColumns; ++i) {
        TXRHeaderItem* item = info.HeaderRoot()->AddSubItem();
        item->Name = QStringLiteral("ITEM%1").arg(i);
        item->Description = QStringLiteral("Колонка %1").arg(i);
        item->Caption = item->Description;
        item->GetColumn()->FieldName = QStringLiteral("F%1").arg(i);
    }
    for (int g = 1; g <= 2; ++g) {
        TXRGroup* group = info.Groups.AddGroup();
        group->Identifier = QStringLiteral("GROUP%1").arg(g);
        group->Expression = QStringLiteral("F%1").arg(g);
        group->Lines.push_back(std::make_unique<TXRTotalLine>(group));
        TXRTotalLine& line = *group->Lines.back();
        line.Identifier = QStringLiteral("TLINE1");
        // i takes 1, 5, 9 and so on up to 37, which gives ten totals a line. Each spans two
        // neighbouring cells, the last ITEM37 to ITEM38, so the names stay within the 40 columns.
        for (int i = 1; i <= kColumns; i += 4) {
            TXRTotalItem* total = line.AddItem(nullptr, nullptr);
            total->FirstCellName = QStringLiteral("ITEM%1").arg(i);
            total->LastCellName = QStringLiteral("ITEM%1").arg(i + 1);
        }
    }
    // A line of the report itself, with no group to belong to, hence the null. It may carry the
    // same identifier as the lines of the groups, since each owner has its own list.
    info.TotalLines.push_back(std::make_unique<TXRTotalLine>(nullptr));
    info.TotalLines.back()->Identifier = QStringLiteral("TLINE1");
}

QString MakeDat(const QTemporaryDir& dir, int count)
{
    const QString path = dir.filePath(QStringLiteral("REPMAN.DAT"));
    TConfigBase base;
    base.Create(path, 512);
    base.SetVersion(86, QStringLiteral("RE"));
    for (int n = 0; n < count; ++n) {
        TXRInfo info;
        MakeTemplate(info, QStringLiteral("REP%1").arg(n, 4, 10, QLatin1Char('0')));
        // Two templates of three get a caption whose number falls as the alias rises: of 650,
        // REP0001 becomes "Другой отчет 649". Sorting by caption then has real work to do. With a
        // count of 1 there is just REP0000 with its first caption.
        if (n % 3)
            info.Caption = QStringLiteral("Другой отчет %1").arg(count - n);
        info.SaveToBase(base, -1);
    }
    base.Close();
    return path;
}

void BM_EditorLoadStore(benchmark::State& state)
{
    QTemporaryDir dir;
    TNoChanges changes;
    TService<IMetaDataChanges>::Register(&changes);
    TReportMan man;
    man.UsePriorities = false;
    man.SetMainFile(MakeDat(dir, 1), 0);
    man.LoadCatalogue();
    const TXRItemPtr item = man.FindReport(QStringLiteral("REP0000"));
    TXRGeneralInput typed;
    typed.Alias = QStringLiteral("REP0000");
    typed.Caption = QStringLiteral("Отчет");
    for (auto _ : state) {
        // A new model for each pass. The template is read into model.Info before Load() works on
        // it, IsNew is cleared because REP0000 is already in the file, and the change mark is set
        // because nothing has really been edited.
        TXREditModel model(&man);
        man.LoadReportItem(item, model.Info, false);
        model.Info.IsNew = false;
        model.Load();
        model.MarkChanged();
        if (!model.StoreTemplate(true, typed).Ok)
            state.SkipWithError("the store was refused");
    }
    // changes is a local object, so the service must let go of it before the function returns.
    TService<IMetaDataChanges>::Register(nullptr);
}
BENCHMARK(BM_EditorLoadStore)->Unit(benchmark::kMillisecond);

// The priorities of a configuration: an empty "PRIORITY.DAT" and a
// configuration file without DAT files.
void MakeConfiguration(const QTemporaryDir& dir)
{
    TConfigBase base;
    base.Create(dir.filePath(QStringLiteral("PRIORITY.DAT")), 512);
    // Opens the collection with the create flag and closes it at once, which leaves it in the file
    // with nothing in it.
    base.CloseCollection(base.OpenCollection(0, QStringLiteral("PRIORITY"), true));
    base.Close();
    QFile cfg(dir.filePath(QStringLiteral("main.cfg")));
    if (cfg.open(QIODevice::WriteOnly))
        cfg.write("[DATPATH]\r\n");
    cfg.close();
    // The folder of PRIORITY.DAT is set before the paths are made from the configuration file.
    SetPriorityFileFolder(dir.path());
    CreateDatFilePaths(dir.filePath(QStringLiteral("main.cfg")));
}

void BM_ListFillAndSort(benchmark::State& state)
{
    QTemporaryDir dir;
    MakeConfiguration(dir);
    TReportMan man;
    man.UsePriorities = false;
    man.SetMainFile(MakeDat(dir, kTemplates), 0);
    man.LoadCatalogue();
    for (auto _ : state) {
        // The list is made and filled anew in each pass, so the first sort starts from the same
        // order each time. Each later sort starts from the order that the one before it left.
        TXRListModel list(man);
        list.Fill();
        list.SortBy(1);
        list.SortBy(2);
        list.SortBy(0);
        benchmark::DoNotOptimize(list.Rows.data());
    }
}
BENCHMARK(BM_ListFillAndSort)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
