// The template editor's pages offscreen: every one of 300 header elements
// selected in turn (the shown one stored lazily, the next shown), and the
// band editor opened on a line of 40 items over 120 columns.
#include "BenchOffscreenMain.h"

#include "reports/XRBandEdit.h"
#include "reports/XREditModel.h"
#include "reportswin/XRBandEditForm.h"
#include "reportswin/XREditForm.h"

#include <QTreeWidget>

namespace {

void AddColumns(TXRInfo& info, int count)
{
    for (int i = 1; i <= count; ++i) {
        TXRHeaderItem* item = info.HeaderRoot()->AddSubItem();
        item->Name = QStringLiteral("ITEM%1").arg(i);
        item->Description = QStringLiteral("Колонка %1").arg(i);
        item->Caption = item->Description + QStringLiteral(";строка 2");
        TXRColumn* column = item->GetColumn();
        column->SourceKind = 1;
        column->Expression = QStringLiteral("%1 * 2").arg(i);
        column->ValueType = xvtNumber;
    }
    info.ReorderColumns();
}

// 300 elements, a program source: each selection stores the shown element
// lazily and shows the next one.
void BM_SelectEachElement(benchmark::State& state)
{
    TXREditModel model;
    model.Info.IsNew = false;
    model.Info.SourceKind = 2;
    AddColumns(model.Info, 300);
    model.Load();
    TXREditForm window(model);
    window.RepPages->setCurrentIndex(int(TXREditPage::Header));
    window.show();
    QTreeWidgetItem* root = window.HeaderTreeView->topLevelItem(0);
    for (auto _ : state) {
        for (int i = 0; i < root->childCount(); ++i)
            window.HeaderTreeView->setCurrentItem(root->child(i));
        window.HeaderTreeView->setCurrentItem(root);
    }
    state.counters["elements"] = root->childCount();
}
BENCHMARK(BM_SelectEachElement)->Unit(benchmark::kMillisecond);

// The band editor window made and shown over 120 columns, 40 items of
// three columns each.
void BM_OpenBandEditor(benchmark::State& state)
{
    TXRInfo info;
    AddColumns(info, 120);
    TXRGroup* group = info.Groups.AddGroup();
    group->Identifier = QStringLiteral("G");
    group->Lines.push_back(std::make_unique<TXRTotalLine>(group));
    TXRTotalLine& line = *group->Lines.back();
    line.Identifier = QStringLiteral("TLINE1");
    line.BandKind = 1;
    for (int i = 0; i < 40; ++i) {
        TXRTotalItem* item = line.AddItem(nullptr, nullptr);
        item->Identifier = QStringLiteral("TITEM%1").arg(i + 1);
        item->Name = QStringLiteral("Итог %1").arg(i + 1);
        item->FirstCellName = QStringLiteral("ITEM%1").arg(3 * i + 1);
        item->LastCellName = QStringLiteral("ITEM%1").arg(3 * i + 3);
    }
    for (auto _ : state) {
        TXRBandEditModel editor(info, *group, line, nullptr, false);
        TXREditForm2 window(editor);
        window.show();
        benchmark::DoNotOptimize(window.ColumnsList);
    }
}
BENCHMARK(BM_OpenBandEditor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
