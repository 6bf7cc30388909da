// A table form of 30 columns over 100,000 rows of Firebird opened through
// the catalogue as a window of its own, to its first painted screen,
// offscreen, beside the table-form grid built over the same rows and
// columns to its first screen (goal: within 1.3 times).
//
// A change of the window's calendar re-reads the rows of the chosen day
// over a date column with an index (goal: under 50 ms).
#include "BenchOffscreenMain.h"
#include "BenchTableDb.h"
#include "BenchTfCatalogs.h"
#include "common/ConfigAccess.h"
#include "configbase/ConfigBase.h"
#include "controls/XDBGrid.h"
#include "database/RecordSql.h"
#include "tableforms/BranchFilter.h"
#include "tableforms/TfDataSet.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfOpen.h"
#include "tableformswin/TfWndForm.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 30;

// Table "F": ID, D (a date-time with an index, 100 rows a day), then text
// and number columns in turn; its description and its form in catalogues
// of their own.
struct TWindowDb : TBenchTableDb {
    TBenchTfServices services;
    TTblInfo info;
    TTfInfo form;
    TTfMan man;

    TWindowDb() : TBenchTableDb(QStringLiteral("window.fdb"), false, QStringLiteral("BENCHTF"))
    {
        RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), dir.path() + QLatin1Char('/'));
        MakeBenchFormTable(*db, info, "BENCHTF", kRows, kColumns, true);
        form.Alias = "F_FORM";
        form.Caption = "Форма F";
        form.TblAlias = "F";
        for (int c = 0; c < kColumns; ++c) {
            TTfColumn* column = form.Columns.Add();
            column->FieldName = info.Fields.GetItem(c)->FieldName;
            column->Title = column->Caption = QString("Поле %1;в рублях").arg(c);
        }
        TTfInfo dated;
        dated.Assign(form);
        dated.Alias = "F_CAL";
        dated.Calendar.DateField = "D";
        dated.Calendar.CalendarShown = true;
        WriteBenchCatalogs(dir.path(), info, {&form, &dated}, man);
        RegisterTfWindows();
    }
};

TWindowDb& Db()
{
    static TWindowDb db;
    return db;
}

void BM_TableFormGridToFirstScreen(benchmark::State& state)
{
    TWindowDb& db = Db();
    for (auto _ : state) {
        TXTable table;
        table.LoadTableAlias("F");
        TTfInfo form;
        form.Assign(db.form);
        SetTfInfo(table, &form, nullptr);
        table.Open();
        TXDBGrid grid;
        grid.resize(1024, 700);
        grid.SetupFromDescription(&form, &table, false, false);
        grid.show();
        QPixmap target(grid.size());
        grid.render(&target);
        if (grid.Model()->rowCount() != kRows)
            state.SkipWithError("not every row is shown");
    }
}
BENCHMARK(BM_TableFormGridToFirstScreen)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_OpenFormToFirstScreen(benchmark::State& state)
{
    TWindowDb& db = Db();
    const TTfItemPtr item = db.man.FindItem("F_FORM");
    for (auto _ : state) {
        if (!db.man.OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::CheckedByMenu)) {
            state.SkipWithError("the form did not open");
            break;
        }
        auto* window = qobject_cast<TTfWndForm*>(item->OpenWindow.data());
        window->resize(1130, 672);
        QPixmap target(window->size());
        window->render(&target);
        if (window->Grid()->Model()->rowCount() != kRows)
            state.SkipWithError("not every row is shown");
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->CloseConfirmed = true;
        window->close();
        delete window;
    }
}
BENCHMARK(BM_OpenFormToFirstScreen)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_CalendarChange(benchmark::State& state)
{
    TWindowDb& db = Db();
    const TTfItemPtr item = db.man.FindItem("F_CAL");
    if (!db.man.OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::CheckedByMenu)) {
        state.SkipWithError("the form did not open");
        return;
    }
    auto* window = qobject_cast<TTfWndForm*>(item->OpenWindow.data());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    int day = 0;
    for (auto _ : state) {
        window->SetCalendarDate(QDate(2020, 1, 1).addDays(++day % 900), 0);
        if (window->DataSet()->RecordCount() != 100)
            state.SkipWithError("a day holds 100 rows");
    }
    window->CloseConfirmed = true;
    window->close();
    delete window;
}
BENCHMARK(BM_CalendarChange)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
