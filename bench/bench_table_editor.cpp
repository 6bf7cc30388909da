// The table editor: opened offscreen on a description of 300 fields and 30
// indexes (aim: under 150 ms), and one save of a description into a
// 1,700-table TBLMAN.DAT (aim: under 10 ms).
#include "BenchOffscreenMain.h"
#include "TableCatalogPair.h"
#include "configbase/ConfigBase.h"
#include "tableforms/TfMan.h"
#include "tables/TblEdit.h"
#include "tables/TblLookupEdit.h"
#include "tables/TblMan.h"
#include "tableswin/TblEditForm.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QTabWidget>

namespace {

void BM_TblEditOpen300Fields(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TBLMAN.DAT"));
    // The catalogue supplies TABLE_0000, which serves as a valid starting description; its fields
    // and indexes are replaced below.
    benchpair::WriteCatalog(path, 1, false);
    TTblMan man;
    man.SetUsePriorities(false);
    man.SetDatFiles({{path, 0}});
    TTblInfo info;
    man.GetItemTblInfo(man.FindItem(QStringLiteral("TABLE_0000")), info);
    // The fields and indexes that came with the table are dropped, so the form gets exactly 300
    // and 30.
    info.Fields.Clear();
    info.Indexes.Clear();
    for (int i = 0; i < 300; ++i) {
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = QStringLiteral("FIELD_%1").arg(i);
        f->Caption = QStringLiteral("Поле номер %1").arg(i);
        // The types cycle through 0, 1 and 2, so each of the three values occurs in 100 fields.
        f->FieldType = uint8_t(i % 3);
        f->Length = 20;
    }
    for (int i = 0; i < 30; ++i) {
        TTblIndex* x = info.Indexes.Add();
        x->IndexName = QStringLiteral("IX_%1").arg(i);
        x->Caption = x->IndexName;
        // Index i is keyed on FIELD_i, and with 30 indexes over 300 fields every key names a field
        // that exists.
        x->KeyFields = QStringLiteral("FIELD_%1").arg(i);
    }
    // No database behind the alias: the script shows its error text.
    info.DbAlias = QStringLiteral("NOWHERE");
    for (auto _ : state) {
        // The form is built and destroyed inside the pass, so the time covers the constructor, the
        // first display and the destructor.
        TTblEditForm form(man, info, {QStringLiteral("TALVEK")}, false);
        form.show();
        // show() leaves layout and paint events in the queue; handling them here counts them in
        // the opening time.
        QApplication::processEvents();
        benchmark::DoNotOptimize(form.FieldList->count());
    }
}
BENCHMARK(BM_TblEditOpen300Fields)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

// 300 fields linked to a form in groups of ten, nine value imports each:
// moving from field to field through the whole list (aim: under 5 ms a
// field), and the lines of the field-group chooser (aim: under 20 ms).
void FillLinkedFields(TTblInfo& info)
{
    info.Fields.Clear();
    info.Indexes.Clear();
    for (int i = 0; i < 300; ++i) {
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = QStringLiteral("FIELD_%1").arg(i);
        f->Caption = QStringLiteral("Поле номер %1").arg(i);
        f->Length = 20;
        f->LookupLink = uint8_t(1 + i % 4);
        // Integer division makes the groups: fields 0 to 9 get group 1 and FORM_0, fields 290 to
        // 299 get group 30 and FORM_29. A group number is thus one more than its form's number.
        f->LookupGroup = 1 + i / 10;
        f->LookupForm = QStringLiteral("FORM_%1").arg(i / 10);
        f->LookupField = QStringLiteral("CODE");
        for (int k = 0; k < 9; ++k) {
            TImportedLookup* l = f->ImportedLookups.Add();
            // The imports start at form i % 30 and wrap after 29, with the same pairing of group
            // and form as above. Field 25 takes groups 26 to 30 (FORM_25 to FORM_29), then 1 to 4
            // (FORM_0 to FORM_3).
            l->GroupNo = uint16_t(1 + (i + k) % 30);
            l->Form = QStringLiteral("FORM_%1").arg((i + k) % 30);
            l->Field = QStringLiteral("NAME");
        }
    }
    info.DbAlias = QStringLiteral("NOWHERE");
}

// The thirty lookup forms FORM_0..FORM_29 over one table OTHER (CODE,
// NAME), as the table-form catalogue knows them; freed with the object.
struct TLookupForms {
    // Writes the table file and closes it before man is pointed at it, then fills the global form
    // catalogue by hand. dir and man are already constructed when this body runs, although they
    // are declared below it.
    TLookupForms()
    {
        const QString path = dir.filePath(QStringLiteral("TBLMAN.DAT"));
        TConfigBase base;
        base.Create(path, 512);
        base.SetVersion(86, QStringLiteral("TB"));
        TTblInfo other;
        other.Alias = other.TableName = QStringLiteral("OTHER");
        for (const auto& [name, type] : {std::pair{"CODE", 0}, std::pair{"NAME", 1}}) {
            TTblField* f = other.Fields.Add();
            f->Alias = f->FieldName = QString::fromLatin1(name);
            f->Caption = f->FieldName;
            f->FieldType = uint8_t(type);
            f->Length = 20;
        }
        other.WriteParts(base, -1, false);
        base.Close();
        man.SetUsePriorities(false);
        man.SetDatFiles({{path, 0}});
        TTfMan& forms = GlobalTfMan();
        // The global catalogue keeps a pointer to this object's man, so it must not be used after
        // this object is gone.
        forms.Tables = &man;
        // The catalogue is marked as loaded because its items are added in memory; the TFMAN.DAT
        // named in them is not written here.
        forms.SetLoaded(true);
        for (int i = 0; i < 30; ++i) {
            TTfItemPtr item = forms.GetItems().AddItem(QString());
            item->Alias = QStringLiteral("FORM_%1").arg(i);
            item->Caption = QStringLiteral("Форма %1").arg(i);
            item->TblAlias = QStringLiteral("OTHER");
            item->CanLookup = true;
            item->DatFile = dir.filePath(QStringLiteral("TFMAN.DAT"));
        }
    }
    // The body of a destructor runs before the members are destroyed, so the global catalogue goes
    // while the man it points to still exists.
    ~TLookupForms() { FreeGlobalTfMan(); }
    QTemporaryDir dir;
    TTblMan man;
};

void BM_TblEditMoveThrough300LinkedFields(benchmark::State& state)
{
    // Declared before the form so that it is destroyed after it: the form works on forms.man until
    // its own end.
    TLookupForms forms;
    TTblMan& man = forms.man;
    TTblInfo info;
    info.Alias = QStringLiteral("LINKED");
    FillLinkedFields(info);
    TTblEditForm form(man, info, {QStringLiteral("TALVEK")}, false);
    form.show();
    // The lookup page is brought to the front before timing, so the moves are measured with that
    // page showing.
    form.FldPage->setCurrentWidget(form.FldLookupSheet);
    QApplication::processEvents();
    for (auto _ : state) {
        // One pass covers the whole list, so the aim of 5 ms a field means 1,500 ms a pass. From
        // the second pass on, the first step jumps from the last row back to row 0.
        for (int row = 0; row < form.FieldList->count(); ++row)
            form.FieldList->setCurrentRow(row);
        benchmark::DoNotOptimize(form.ListImport->count());
    }
}
BENCHMARK(BM_TblEditMoveThrough300LinkedFields)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void BM_TblEditGroupChooserLines(benchmark::State& state)
{
    TTblInfo info;
    FillLinkedFields(info);
    // Returns the object's name as its caption, so the two functions can be timed without a form
    // catalogue.
    const TLookupCaptionOf caption = [](int, const QString& object) { return object; };
    for (auto _ : state) {
        // FORM_3 and "4" belong together in the filled data: fields 30 to 39 get group 1 + 30 / 10
        // = 4 and form FORM_3.
        const TLookupGroupLines lines =
            LookupGroupLines(info, 0, QStringLiteral("FORM_3"), QStringLiteral("4"), caption);
        const TImportGroupLines imports =
            ImportGroupLines(info, 0, QStringLiteral("FORM_3"), QStringLiteral("4"), caption);
        benchmark::DoNotOptimize(lines.Lines.size() + imports.Lines.size());
    }
}
BENCHMARK(BM_TblEditGroupChooserLines)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

// The audit event of a save, written nowhere.
struct TNoAudit : IMetaDataChanges {
    void Write(const QString&, const QString&) override {}
};

// Loads one table of the middle of the catalogue once, then saves it repeatedly into the same
// file. A new pair is made whenever the function is entered, so repetitions do not build on each
// other's saves.
void BM_TblEditSaveInto1700(benchmark::State& state)
{
    TNoAudit audit;
    // The scope holds the address of audit, so audit has to be declared first and outlive it.
    TServiceScope<IMetaDataChanges> auditScope(&audit);
    benchpair::TPair pair(1700);
    TTblMan man;
    man.SetUsePriorities(false);
    man.SetDatFiles({{pair.curPath, 0}});
    TTblEditor editor(&man);
    TTblInfo info;
    man.GetItemTblInfo(man.FindItem(QStringLiteral("TABLE_0850")), info);
    editor.Load(info);
    int n = 0;
    for (auto _ : state) {
        // The counter gives each save a caption different from the last one, so no pass saves an
        // unchanged description.
        editor.Info().Caption = QStringLiteral("Изменено %1").arg(++n);
        editor.Save();
    }
}
BENCHMARK(BM_TblEditSaveInto1700)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(7);

}  // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
