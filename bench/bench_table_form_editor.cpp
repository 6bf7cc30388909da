// The table-form editor: opened offscreen on a description of 300 columns,
// 40 conditions and 20 tool buttons (aim: under 150 ms, as the table
// editor), and a save into a TFMAN.DAT of 1,600 forms through the editor
// (its checks, storing its pages) against TTfMan::SaveTfInfo alone (aim:
// within 1.1 times).
#include "BenchOffscreenMain.h"
#include "common/MessageBox.h"
#include "configbase/ConfigBaseFile.h"
#include "tableforms/TfMan.h"
#include "tables/TblMan.h"
#include "tableformswin/TfEditForm.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

namespace {

// The audit event of a save, written nowhere.
struct TNoAudit : IMetaDataChanges {
    void Write(const QString&, const QString&) override {}
};

// A TBLMAN.DAT with the table T300 of 300 fields and a TFMAN.DAT of the
// given forms over it: the first ("BIG_TF") with 300 columns, 40
// conditions and 20 tool buttons, the others with 10 columns.
struct TFiles {
    QTemporaryDir dir;
    QString tblPath = dir.filePath(QStringLiteral("TBLMAN.DAT"));
    QString tfPath = dir.filePath(QStringLiteral("TFMAN.DAT"));
    TTblMan tables;
    TTfMan man;

    explicit TFiles(int forms)
    {
        TConfigBaseFile tbl;
        if (!tbl.Create(tblPath, 512))
            qFatal("cannot create %s", qPrintable(tblPath));
        TTblInfo t;
        t.Alias = t.TableName = QStringLiteral("T300");
        t.Caption = QStringLiteral("Таблица");
        for (int i = 0; i < 300; ++i) {
            TTblField* f = t.Fields.Add();
            f->Alias = f->FieldName = QStringLiteral("FIELD_%1").arg(i);
            f->Caption = QStringLiteral("Поле номер %1").arg(i);
            f->FieldType = uint8_t(i % 3);
            f->Length = 20;
        }
        t.WriteParts(tbl, -1, false);
        tbl.SetVersion(86, QStringLiteral("TB"));
        tbl.Close();

        TConfigBaseFile tf;
        if (!tf.Create(tfPath, 512))
            qFatal("cannot create %s", qPrintable(tfPath));
        for (int n = 0; n < forms; ++n) {
            TTfInfo info;
            Fill(info, n == 0 ? QStringLiteral("BIG_TF") : QStringLiteral("TF_%1").arg(n, 4, 10, QLatin1Char('0')),
                 n == 0 ? 300 : 10, n == 0 ? 40 : 0, n == 0 ? 20 : 0);
            info.WriteParts(tf, -1, false);
        }
        tf.SetVersion(86, QStringLiteral("TF"));
        tf.Close();

        tables.SetUsePriorities(false);
        tables.SetDatFiles({{tblPath, 0}});
        man.SetUsePriorities(false);
        man.Tables = &tables;
        man.AddDatFile(tfPath, 0);
        man.LoadCatalog();
    }

    static void Fill(TTfInfo& info, const QString& alias, int columns, int conditions, int buttons)
    {
        info.Alias = alias;
        info.Caption = QStringLiteral("Форма ") + alias;
        info.TblAlias = QStringLiteral("T300");
        for (int i = 0; i < columns; ++i) {
            TTfColumn* c = info.Columns.Add();
            c->FieldName = QStringLiteral("FIELD_%1").arg(i);
            c->Caption = QStringLiteral("Колонка %1").arg(i);
            c->Title = c->Caption;
            c->Width = 12;
        }
        for (int i = 0; i < conditions; ++i) {
            TCondItem* item = info.Conds.Add();
            item->Id = i + 1;
            item->Caption = QStringLiteral("Условие %1").arg(i);
            item->FieldNames = QStringLiteral("FIELD_%1").arg(i);
        }
        for (int i = 0; i < buttons; ++i) {
            TTfToolItem* b = info.ToolBar.Add();
            b->ButtonId = QStringLiteral("B%1").arg(i);
            b->Hint = QStringLiteral("Кнопка %1").arg(i);
            b->Action = QStringLiteral("BP_%1").arg(i);
        }
    }

    void Load(TTfInfo& info, const QString& alias)
    {
        const TTfItemPtr item = man.FindItem(alias);
        if (!item)
            qFatal("no form %s", qPrintable(alias));
        info.Item = item;
        man.LoadTfInfoFromItem(item, info, false, true, false);
        info.SetNew(false);
    }
};

void BM_TfEditOpen300Columns(benchmark::State& state)
{
    TFiles files(1);
    TTfInfo info;
    files.Load(info, QStringLiteral("BIG_TF"));
    for (auto _ : state) {
        TTfEditForm form(files.man, info, false);
        form.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(form.ColumnList->count());
    }
}
BENCHMARK(BM_TfEditOpen300Columns)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

// One form of the middle of the file saved again with another caption.
void BM_TfSaveTfInfoInto1600(benchmark::State& state)
{
    TNoAudit audit;
    TServiceScope<IMetaDataChanges> auditScope(&audit);
    TFiles files(1600);
    TTfInfo info;
    files.Load(info, QStringLiteral("TF_0800"));
    int n = 0;
    for (auto _ : state) {
        info.Caption = QStringLiteral("Изменено %1").arg(++n);
        files.man.SaveTfInfo(info, true);
    }
}
BENCHMARK(BM_TfSaveTfInfoInto1600)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(7);

void BM_TfEditorSaveInto1600(benchmark::State& state)
{
    TNoAudit audit;
    TServiceScope<IMetaDataChanges> auditScope(&audit);
    TFiles files(1600);
    TTfInfo info;
    files.Load(info, QStringLiteral("TF_0800"));
    TTfEditForm form(files.man, info, false);
    form.show();
    QApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        form.TfTitleEdit->setText(QStringLiteral("Изменено %1").arg(++n));
        state.ResumeTiming();
        if (!form.CheckAndSave())
            state.SkipWithError("the editor refused the save");
    }
}
BENCHMARK(BM_TfEditorSaveInto1600)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(7);

}  // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
