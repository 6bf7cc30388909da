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
        QString create = "CREATE TABLE F (ID INTEGER NOT NULL PRIMARY KEY";
        QString values = ":I";
        for (int c = 1; c < kColumns; ++c) {
            const bool text = c % 2 == 1;
            create += QString(", F%1 %2").arg(c).arg(text ? "VARCHAR(30)" : "DOUBLE PRECISION");
            values += text ? QString(", 'Строка ' || :I || '/%1'").arg(c) : QString(", :I * %1.5").arg(c);
        }
        db->Execute(create + ")");
        db->Execute(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                            "INSERT INTO F VALUES (%2); I = I + 1; END END")
                        .arg(kRows)
                        .arg(values));
        info.Alias = info.TableName = "F";
        info.DbAlias = "BENCHCTL";
        info.ServerType = stInterbase;
        for (int c = 0; c < kColumns; ++c) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = c == 0 ? QString("ID") : QString("F%1").arg(c);
            f->FieldType = c % 2 == 1 ? 1 : 0;
            f->Length = c % 2 == 1 ? 30 : 0;
            f->Caption = QString("Поле %1").arg(c);
        }
        TTblIndex* key = info.Indexes.Add();
        key->IndexName = "PK_F";
        key->KeyFields = "ID";
        key->Primary = true;
        key->Unique = true;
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
