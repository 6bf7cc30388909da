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
#include <QCheckBox>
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
    // Declared first because both paths are initialised from it; being destroyed last, it also
    // outlasts the two managers that use its files.
    QTemporaryDir dir;
    QString tblPath = dir.filePath(QStringLiteral("TBLMAN.DAT"));
    QString tfPath = dir.filePath(QStringLiteral("TFMAN.DAT"));
    TTblMan tables;
    // Holds a pointer to tables, so it is declared after it and destroyed before it.
    TTfMan man;

    // Writes and closes both DAT files, then points the managers at them. The table file comes
    // first because the forms refer to T300. With linked set, forms must be at least 2, since the
    // links name TF_0001.
    explicit TFiles(int forms, bool linked = false)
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
        for (int i = 0; i < 30; ++i) {
            TTblIndex* x = t.Indexes.Add();
            // The number is padded to two digits, giving IX_07 for i = 7. Fill names its orders in
            // the same way, so each order of the big form has an index of the same name.
            x->IndexName = QStringLiteral("IX_%1").arg(i, 2, 10, QLatin1Char('0'));
            x->Caption = QStringLiteral("Индекс %1").arg(i);
            // Two neighbouring fields make the key: index 7 is on FIELD_7;FIELD_8. The last one
            // reaches FIELD_30, well inside the 300 fields.
            x->KeyFields = QStringLiteral("FIELD_%1;FIELD_%2").arg(i).arg(i + 1);
        }
        t.WriteParts(tbl, -1, false);
        tbl.SetVersion(86, QStringLiteral("TB"));
        tbl.Close();

        TConfigBaseFile tf;
        if (!tf.Create(tfPath, 512))
            qFatal("cannot create %s", qPrintable(tfPath));
        for (int n = 0; n < forms; ++n) {
            TTfInfo info;
            // Form 0 gets 300 columns, 40 conditions and 20 buttons; form 800, for example,
            // becomes TF_0800 with 10 columns and neither conditions nor buttons.
            Fill(info, n == 0 ? QStringLiteral("BIG_TF") : QStringLiteral("TF_%1").arg(n, 4, 10, QLatin1Char('0')),
                 n == 0 ? 300 : 10, n == 0 ? 40 : 0, n == 0 ? 20 : 0);
            if (n == 0 && linked)
                Link(info);
            info.WriteParts(tf, -1, false);
        }
        tf.SetVersion(86, QStringLiteral("TF"));
        // The file is closed before the manager below is given its path and loads the catalogue
        // from it.
        tf.Close();

        tables.SetUsePriorities(false);
        tables.SetDatFiles({{tblPath, 0}});
        man.SetUsePriorities(false);
        // The table manager is attached before the catalogue is loaded, so the forms' table is
        // within reach from the start.
        man.Tables = &tables;
        man.AddDatFile(tfPath, 0);
        man.LoadCatalog();
    }

    // Fills a description from counts alone. Column i shows FIELD_i of T300, so columns must not
    // exceed the 300 fields of that table.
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
            // Condition ids start at 1, while the field numbers start at 0: condition 1 is on
            // FIELD_0.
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
        // Small forms end here; orders and totals go into a form of 300 columns or more, which in
        // this file is BIG_TF.
        if (columns < 300)
            return;
        for (int i = 0; i < 30; ++i) {
            TOrder* o = info.Orders.Add();
            o->Name = QStringLiteral("IX_%1").arg(i, 2, 10, QLatin1Char('0'));
            o->Caption = QStringLiteral("Индекс %1").arg(i);
            o->SetOrderText(QStringLiteral("FIELD_%1;FIELD_%2").arg(i).arg(i + 1));
        }
        for (int i = 0; i < 20; ++i) {
            TXTotal* t = info.Totals.Add();
            t->Number = i;
            t->Name = QStringLiteral("Итог %1").arg(i);
            // The totals take every third field, from FIELD_0 to FIELD_57, all of them among the
            // form's columns.
            t->Expression = QStringLiteral("FIELD_%1").arg(i * 3);
        }
    }

    // Every column linked to TF_0001 in one of ten groups, with query-like
    // value texts and nine value imports.
    static void Link(TTfInfo& info)
    {
        for (int i = 0; i < info.Columns.Count(); ++i) {
            TTfColumn* c = info.Columns.GetItem(i);
            c->LookupLink = uint8_t(1 + i % 3);
            // Groups 1 to 10 get 30 columns each, spread over the form: columns 3, 13, 23 and so
            // on share group 4.
            c->LookupGroup = 1 + i % 10;
            c->LookupForm = QStringLiteral("TF_0001");
            // Uses the same remainder as the group, so all columns of a group name one field,
            // FIELD_3 for group 4. The result stays within the ten columns that TF_0001 has.
            c->LookupField = QStringLiteral("FIELD_%1").arg(i % 10);
            c->LookupRestrict = QStringLiteral("P1\nFIELD_1\nP2\n 0\n");
            c->LookupFilter = QStringLiteral("M1\n \n");
            for (int k = 0; k < 9; ++k) {
                TImportedLookup* imp = c->ImportedLookups.Add();
                // Nine of the ten groups are used, starting with the column's own. Column 5 takes
                // groups 6 to 10, then 1 to 4, and leaves out 5.
                imp->GroupNo = uint16_t(1 + (i + k) % 10);
                imp->Form = QStringLiteral("TF_0001");
                imp->Field = QStringLiteral("FIELD_%1").arg(k);
            }
        }
    }

    // Reads a form's description through its catalogue item, as the starting point for a form
    // window or a save. An unknown alias ends the program, since no measurement would make sense
    // without the form.
    void Load(TTfInfo& info, const QString& alias)
    {
        const TTfItemPtr item = man.FindItem(alias);
        if (!item)
            qFatal("no form %s", qPrintable(alias));
        info.Item = item;
        man.LoadTfInfoFromItem(item, info, false, true, false);
        // The description came from the file, so it is marked as that of an existing form.
        info.SetNew(false);
    }
};

void BM_TfEditOpen300Columns(benchmark::State& state)
{
    TFiles files(1);
    TTfInfo info;
    files.Load(info, QStringLiteral("BIG_TF"));
    for (auto _ : state) {
        // A new window is built on the same description in every pass; its construction and
        // destruction are both inside the timing.
        TTfEditForm form(files.man, info, false);
        form.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(form.ColumnList->count());
    }
}
BENCHMARK(BM_TfEditOpen300Columns)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

// Moving through 300 linked columns on "Связь со справочником" (each page
// shown, the one left stored, its linked fields listed): aim under 5 ms a
// column; the counter gives the time per column.
void BM_TfEditMoveThrough300LinkedColumns(benchmark::State& state)
{
    // Two forms are needed: BIG_TF carries the links and TF_0001 is the form they lead to.
    TFiles files(2, true);
    TTfInfo info;
    files.Load(info, QStringLiteral("BIG_TF"));
    TTfEditForm form(files.man, info, false);
    form.show();
    form.TfPage->setCurrentWidget(form.ColumnSheet);
    // The page is chosen by position, so a change in the order of the tabs would make this measure
    // another page.
    form.ColumnPage->setCurrentIndex(3);
    QApplication::processEvents();
    for (auto _ : state) {
        for (int row = 0; row < form.ColumnList->count(); ++row)
            form.ColumnList->setCurrentRow(row);
        QApplication::processEvents();
        benchmark::DoNotOptimize(form.ListChildren->count());
    }
    // The rate divides this value by the seconds measured, and the inversion turns that into
    // milliseconds per column. Three passes give 900 / 1000 = 0.9; over 4.5 s that is 0.2,
    // inverted 5 ms. The 300 must match the number of columns listed.
    state.counters["ms_per_column"] =
        benchmark::Counter(300.0 * double(state.iterations()) / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TfEditMoveThrough300LinkedColumns)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

// Both group choosers' lines over 300 linked columns: aim under 20 ms.
void BM_TfEditGroupChoosers300(benchmark::State& state)
{
    TFiles files(2, true);
    TTfInfo info;
    files.Load(info, QStringLiteral("BIG_TF"));
    TTblInfo table;
    files.tables.LoadTblInfo(QStringLiteral("T300"), table, 0);
    TTfLinkEditor link(files.man, files.tables);
    TTfImportEditor imports(files.man, files.tables);
    // Column 5 is in group 6 and linked to FIELD_5 of TF_0001, and it has nine imports, so both
    // choosers have a filled column to work from.
    TTfColumn* shown = info.Columns.GetItem(5);
    link.ColumnSelected(shown);
    // The import editor has to be told the column beforehand, because its GroupLines below takes
    // no column argument.
    imports.ShowColumnImports(info, table, shown);
    for (auto _ : state) {
        // The lines of both choosers are built in one pass, so the time reported is their sum.
        benchmark::DoNotOptimize(link.GroupLines(info, table, *shown).Lines.size());
        benchmark::DoNotOptimize(imports.GroupLines(info, table).Lines.size());
    }
}
BENCHMARK(BM_TfEditGroupChoosers300)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

// Each item of the list pages shown in turn (40 conditions, 30 orders over
// the table's 30 indexes, 20 totals, 20 tool buttons; the one left stored):
// aim under 3 ms an item; the counter gives the time per item.
void BM_TfEditShowEachListItem(benchmark::State& state)
{
    TFiles files(1);
    TTfInfo info;
    files.Load(info, QStringLiteral("BIG_TF"));
    TTfEditForm form(files.man, info, false);
    form.show();
    QApplication::processEvents();
    // Pairs each page with its list, since the page has to be brought up before its rows are
    // walked. The loop also uses the enum value as a tab index, so enum and tabs must keep the
    // same order.
    const std::pair<TTfEditPage, QListWidget*> pages[] = {{TTfEditPage::Conditions, form.CondList},
                                                          {TTfEditPage::Orders, form.OrderList},
                                                          {TTfEditPage::Totals, form.TotlList},
                                                          {TTfEditPage::Tools, form.ToolsList}};
    int items = 0;
    for (auto _ : state) {
        // Reset in each pass, so that after the loop items holds the count of one pass; the
        // counter below multiplies by the passes itself.
        items = 0;
        for (const auto& [page, list] : pages) {
            form.TfPage->setCurrentIndex(static_cast<int>(page));
            for (int row = 0; row < list->count(); ++row, ++items) {
                list->setCurrentRow(row);
                // Events are handled after each row, so the updates of one item are not merged
                // with those of the next.
                QApplication::processEvents();
            }
        }
    }
    // 40 conditions, 30 orders, 20 totals and 20 buttons make 110. A list left empty would
    // otherwise look like a fast result.
    if (items != 110)
        state.SkipWithError("not every item was listed");
    // Three passes over 110 items give 0.33; if they take 0.66 s, the rate is 0.5 and its inverse
    // 2 ms an item.
    state.counters["ms_per_item"] = benchmark::Counter(double(items) * double(state.iterations()) / 1000.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TfEditShowEachListItem)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

// "Поиск фильтр по всем колонкам" ticked by the user over 300 columns and 40
// conditions: the automatic conditions rebuilt, the list refilled and the
// first shown; aim under 30 ms.
void BM_TfEditAllColumnsRebuild(benchmark::State& state)
{
    TFiles files(1);
    TTfInfo info;
    files.Load(info, QStringLiteral("BIG_TF"));
    TTfEditForm form(files.man, info, false);
    form.show();
    form.TfPage->setCurrentIndex(static_cast<int>(TTfEditPage::Conditions));
    QApplication::processEvents();
    for (auto _ : state) {
        // Each pass leaves the box ticked, so from the second on it is unticked here, outside the
        // timing, to give the next click something to rebuild.
        state.PauseTiming();
        if (form.cbAllColumnFilter->isChecked())
            form.cbAllColumnFilter->click();
        state.ResumeTiming();
        // click() also emits the clicked signal, which setChecked() would not, so handlers tied to
        // a user's click run too.
        form.cbAllColumnFilter->click();
        QApplication::processEvents();
    }
    // The last pass ends with the box ticked, so info, which the form edits in place, must hold
    // 300 + 40 conditions.
    if (info.Conds.Count() != 340)
        state.SkipWithError("the rebuild did not give 300 automatic conditions and the 40 kept");
}
BENCHMARK(BM_TfEditAllColumnsRebuild)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

// One form of the middle of the file saved again with another caption.
void BM_TfSaveTfInfoInto1600(benchmark::State& state)
{
    TNoAudit audit;
    TServiceScope<IMetaDataChanges> auditScope(&audit);
    // The file holds BIG_TF and TF_0001 to TF_1599, so TF_0800 lies halfway through it.
    TFiles files(1600);
    TTfInfo info;
    files.Load(info, QStringLiteral("TF_0800"));
    int n = 0;
    for (auto _ : state) {
        // The caption is set directly in the description, with no window involved; this gives the
        // base time for the editor's save below.
        info.Caption = QStringLiteral("Изменено %1").arg(++n);
        files.man.SaveTfInfo(info, true);
    }
}
BENCHMARK(BM_TfSaveTfInfoInto1600)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(7);

// Uses the same file size, form and number of passes as the direct save above, so the two times
// can be divided by each other.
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
        // Typing the caption is left out of the timing, because the direct save has no such step;
        // what remains is the check, the storing of the pages and the write.
        state.PauseTiming();
        form.TfTitleEdit->setText(QStringLiteral("Изменено %1").arg(++n));
        state.ResumeTiming();
        // A refused save would return early and look fast, so it marks the run as failed.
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
