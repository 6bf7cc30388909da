// The embedded table-form control activated over a described Firebird table
// of 100,000 rows and 20 columns and one screen painted offscreen, beside
// the data grid opened over the same table and painted the same way (goal:
// within 1.2 times).
#include "BenchOffscreenMain.h"
#include "BenchTableDb.h"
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

struct TNoParams : IConfigParams {
    bool GetInteger(const QString&, int&) override { return false; }
    bool GetString(const QString&, QString&) override { return false; }
};
struct TKindsByColumn : ITblFieldKinds {
    int FieldKind(const TTblField& field) override { return field.ColumnKind; }
};
struct TNoBranches : ITableFormBranches {
    bool Enabled() override { return false; }
    QString CurrentBranchCode() override { return QStringLiteral("*"); }
    bool IsCommonTable(const QString&) override { return false; }
    void HideBranchColumns(TXTable&) override {}
};

// Table "F": ID, then text and number columns in turn; its description and
// a form of every column in catalogues of their own.
struct TControlDb : TBenchTableDb {
    TNoParams params;
    TNoBranches branches;
    TKindsByColumn formKinds;
    TTblInfo info;
    TTfMan man;

    TControlDb() : TBenchTableDb(QStringLiteral("control.fdb"), false, QStringLiteral("BENCHCTL"))
    {
        TService<IConfigParams>::Register(&params);
        TService<ITblFieldKinds>::Register(&formKinds);
        TService<ITableFormBranches>::Register(&branches);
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
        const QString tbl = dir.filePath("TBLMAN.DAT");
        {
            TConfigBase base;
            base.Create(tbl, 512);
            base.SetVersion(86, QStringLiteral("TB"));
            base.SetPriority(50);
            info.WriteParts(base, -1, false);
            base.Close();
        }
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{tbl, 50}});
        GlobalTblMan().LoadCatalog();

        TTfInfo form;
        form.Alias = "F_FORM";
        form.Caption = "Форма F";
        form.TblAlias = "F";
        for (int c = 0; c < kColumns; ++c) {
            TTfColumn* column = form.Columns.Add();
            column->FieldName = info.Fields.GetItem(c)->FieldName;
            column->Title = column->Caption = QString("Поле %1").arg(c);
        }
        const QString tf = dir.filePath("TFMAN.DAT");
        {
            TConfigBase base;
            base.Create(tf, 512);
            base.SetVersion(86, QStringLiteral("TF"));
            base.SetPriority(50);
            form.WriteParts(base, -1, false);
            base.Close();
        }
        man.AddDatFile(tf, 50);
        man.Tables = &GlobalTblMan();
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
