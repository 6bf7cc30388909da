// The embedded table-form control activated over a described Firebird table
// of 100,000 rows and 20 columns and one screen painted offscreen, beside
// the data grid opened over the same table and painted the same way (goal:
// within 1.2 times).
#include "BenchOffscreenMain.h"
#include "BenchTableDb.h"
#include "BenchTfCatalogs.h"
#include "common/ConfigAccess.h"
#include "configbase/ConfigBase.h"
#include "controls/DBGrid.h"
#include "controls/XDBGrid.h"
#include "tableforms/BranchFilter.h"
#include "tableforms/TfDataSet.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tableformswin/TfCtl.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 20;

// Table "F": ID, then text and number columns in turn; its description and
// a form of every column in catalogues of their own.
struct TControlDb : TBenchTableDb {
    TBenchTfServices services;
    TTblInfo info;
    TTfMan man;

    TControlDb() : TBenchTableDb(QStringLiteral("control.fdb"), false, QStringLiteral("BENCHCTL"))
    {
        RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), dir.path() + QLatin1Char('/'));
        MakeBenchFormTable(*db, info, "BENCHCTL", kRows, kColumns, false);
        TTfInfo form;
        form.Alias = "F_FORM";
        form.Caption = "Форма F";
        form.TblAlias = "F";
        for (int c = 0; c < kColumns; ++c) {
            TTfColumn* column = form.Columns.Add();
            column->FieldName = info.Fields.GetItem(c)->FieldName;
            column->Title = column->Caption = QString("Поле %1").arg(c);
        }
        WriteBenchCatalogs(dir.path(), info, {&form}, man);
    }
};

TControlDb& Db()
{
    static TControlDb db;
    return db;
}

void BM_DataGridOpenedAndPainted(benchmark::State& state)
{
    Db();
    for (auto _ : state) {
        TXTable table;
        table.LoadTableAlias("F");
        table.Open();
        TPreXDBGrid grid;
        grid.Columns().DataSet = &table;
        for (int c = 0; c < kColumns; ++c) {
            TXColumn* column = grid.Columns().Add();
            column->SetFieldName(table.Fields(c)->FieldName());
            column->Title().SetCaption(QString("Поле %1").arg(c));
        }
        grid.SetDataSet(&table, "ID");
        grid.resize(1024, 700);
        grid.show();
        QPixmap target(grid.size());
        grid.render(&target);
        if (grid.model()->rowCount() != kRows)
            state.SkipWithError("not every row is shown");
    }
}
BENCHMARK(BM_DataGridOpenedAndPainted)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_TfCtlActivatedAndPainted(benchmark::State& state)
{
    TControlDb& db = Db();
    for (auto _ : state) {
        TTfCtl ctl;
        ctl.Catalogue = &db.man;
        ctl.resize(1024, 700);
        ctl.SetTfAlias("F_FORM");
        ctl.SetActive(true);
        ctl.show();
        QPixmap target(ctl.size());
        ctl.render(&target);
        if (ctl.Grid()->model()->rowCount() != kRows)
            state.SkipWithError("not every row is shown");
    }
}
BENCHMARK(BM_TfCtlActivatedAndPainted)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
