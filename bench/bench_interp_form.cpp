// A stored screen form of 100 controls (two tab sheets of labels and bound
// edits, one grid over 1,000 Firebird rows) loaded from its form store and
// shown to its first activation, offscreen (goal: under 150 ms); 100
// resizes of the shown window with anchored controls (goal: under 50 ms).
#include "BenchOffscreenMain.h"
#include "BenchTableDb.h"
#include "../tests/screenforms/FormTestUtil.h"
#include "common/ConfigAccess.h"
#include "configbase/ConfigBase.h"
#include "evaluator/Evaluate.h"
#include "screenforms/MBases.h"
#include "screenforms/WMan.h"
#include "screenformswin/FormInterpr.h"
#include "screenformswin/MasGrid.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// Times a stored screen form from its store to an active window, and the layout work when that
// window is resized. TFormDb prepares everything once: the Firebird table, its description, a
// table form over it, the places that hold the edits' values, and the screen form itself. The
// parts find each other by name, from the grid to R_FORM, to table R, to database BENCHSF. Db()
// shares this set-up between both benchmarks, and each of them loads the form "CARD" through a
// TFormInterpr over the same places. Both also check the result, so a form that fails to work is
// reported instead of timed.
constexpr int kRows = 1000;
constexpr int kPairsPerPage = 24;  // a label and an edit each

// Both lookups report that nothing was found and leave the caller's variable as it was.
struct TNoParams : IConfigParams {
    bool GetInteger(const QString&, int&) override { return false; }
    bool GetString(const QString&, QString&) override { return false; }
};
struct TKindsByColumn : ITblFieldKinds {
    int FieldKind(const TTblField& field) override { return field.ColumnKind; }
};

TPropValue IntProp(TPropCode code, int value) { return TPropValue(code, Variant(value)); }
TPropValue TextProp(TPropCode code, const QString& value) { return TPropValue(code, Variant(value)); }
// Packs the property's number above a four-bit kind: Code(43, pkText) is 43 * 16 = 688 with pkText
// in the low bits. A kind above 15 would spill into the number.
constexpr TPropCode Code(int number, int kind) { return TPropCode((number << 4) | kind); }

struct TFormDb : TBenchTableDb {
    TNoParams params;
    TKindsByColumn formKinds;
    TMasOb places;
    // Counted while StoreForm builds the form: 1 for the pages, 2 * 24 * 2 = 96 labels and edits,
    // 2 for the grid and the button, 99 in all. The form's own window is not counted.
    int controls = 0;

    TFormDb() : TBenchTableDb(QStringLiteral("form.fdb"), false, QStringLiteral("BENCHSF"))
    {
        TService<IConfigParams>::Register(&params);
        TService<ITblFieldKinds>::Register(&formKinds);
        RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), dir.path() + QLatin1Char('/'));
        RegisterDatFilePath(QStringLiteral("MASOB.DAT"), dir.filePath("MASOB.DAT"));
        CreateMBases();
        CreateBaseFunctionScopes();
        CreateUserFunctionList();
        db->Execute("CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), QTY INTEGER)");
        // Inserts IDs 0 to kRows - 1; the load benchmark later expects the grid's table to hold
        // exactly kRows records.
        db->Execute(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                            "INSERT INTO R VALUES (:I, 'Строка ' || :I, :I * 3); I = I + 1; END END")
                        .arg(kRows));
        TTblInfo info;
        info.Alias = info.TableName = "R";
        info.DbAlias = "BENCHSF";
        info.ServerType = stInterbase;
        for (const char* name : {"ID", "NAME", "QTY"}) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = f->Caption = name;
            // The description has to agree with the CREATE TABLE above: NAME is the one text
            // field, 30 long, and the two integer fields get type 0 and length 0.
            f->FieldType = QByteArray(name) == "NAME" ? 1 : 0;
            f->Length = f->FieldType == 1 ? 30 : 0;
        }
        TTblIndex* key = info.Indexes.Add();
        key->IndexName = "PK_R";
        key->KeyFields = "ID";
        key->Primary = key->Unique = true;
        const QString tbl = dir.filePath("TBLMAN.DAT");
        {
            // The block closes the store and ends its life before LoadCatalog reads the same file.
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
        form.Alias = "R_FORM";
        form.TblAlias = "R";
        for (const char* name : {"ID", "NAME", "QTY"}) {
            TTfColumn* column = form.Columns.Add();
            column->FieldName = column->Caption = name;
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
        GlobalTfMan().AddDatFile(tf, 50);
        // R_FORM names its table only by the alias R, so the table forms are given the catalogue
        // loaded above.
        GlobalTfMan().Tables = &GlobalTblMan();

        StoreForm();
        GlobalFormStore()->UsePriorities = false;
    }

    void StoreForm()
    {
        TTestForm form;
        form.Form = TTestElement("TWizCtlForm", "Карточка", {0, 0, 640, 520},
                                 {IntProp(fpMinWidth, 300), IntProp(fpMinHeight, 200), IntProp(fpMaxWidth, 0),
                                  IntProp(fpMaxHeight, 0)});
        form.HasTree = true;
        TTestElement pages("TWizCtlPages", "Pages", {8, 8, 632, 512},
                           {IntProp(fpTabOrder, 0), IntProp(fpAnchors, 15)});
        pages.Pages = {TParentProp("Pages1", "Общие"), TParentProp("Pages2", "Ещё")};
        ++controls;
        for (int page = 0; page < 2; ++page)
            for (int i = 0; i < kPairsPerPage; ++i) {
                const QString name = QString("P%1_%2").arg(page).arg(i);
                // The place's name has to match the edit's binding below: P0_3 is bound as F@P0_3
                // and holds "Значение 3".
                places.AddMesto(MakeRef<TMesto>(TMName(name, "F", "PLTEXT", name, {}, {}, {}), 0))->Value =
                    TMValue(QString("Значение %1").arg(i));
                // Two columns of 12 rows, 26 apart: i = 13 gives top 30 and left 310. The last
                // row's edit ends at 4 + 11 * 26 + 21 = 311, just above the grid at 320.
                const int top = 4 + (i % 12) * 26;
                const int left = i < 12 ? 4 : 310;
                pages.Children.push_back(TTestElement("TWizCtlLabel", "L" + name, {left, top + 3, left + 90, top + 16},
                                                      {TextProp(fpCaption, "Поле " + name)}, page));
                pages.Children.push_back(TTestElement(
                    "TWizCtlEdit", "E" + name, {left + 95, top, left + 300, top + 21},
                    {TextProp(fpBinding, "F@" + name), IntProp(fpTabOrder, i), IntProp(fpAnchors, 2 | 8)}, page));
                controls += 2;
            }
        places.AddMesto(MakeRef<TMesto>(TMName("ROWS", "F", "GRID", "ROWS", {}, {}, {}), 0));
        // The grid lies on the first page and names the table form R_FORM, through which it
        // reaches the rows of table R.
        pages.Children.push_back(TTestElement(
            "TWizCtlGrid", "Rows", {4, 320, 616, 470},
            {TextProp(fpBinding, "F@ROWS"), TextProp(Code(43, pkText), "R_FORM"), IntProp(fpTabOrder, 30),
             IntProp(fpAnchors, 15)},
            0));
        // The list takes a copy of pages, so all its children have to be added before this line.
        form.Controls = {pages, TTestElement("TWizCtlButton", "Ok", {540, 490, 630, 515},
                                             {TextProp(fpCaption, "OK"), IntProp(Code(10, pkInteger), 1),
                                              IntProp(fpTabOrder, 1), IntProp(fpAnchors, 3)})};
        controls += 2;
        const QByteArray stream = WriteForm(form);
        TConfigBase base;
        base.Create(dir.filePath("FORMS.DAT"), 512);
        base.SetVersion(86, QStringLiteral("SC"));
        base.SetPriority(50);
        // "CARD" is the name both benchmarks pass to LoadForm. The collections are closed before
        // their part, and the part before the file.
        const int part = base.OpenPart(-1, "CARD", true);
        const int coll = base.OpenCollection(part, QStringLiteral("Form"), true);
        base.WriteString(coll, 3, "Карточка");
        base.CloseCollection(coll);
        const int controlsColl = base.OpenCollection(part, QStringLiteral("Controls"), true);
        base.WriteBinary(controlsColl, 0, stream.constData(), int(stream.size()));
        base.CloseCollection(controlsColl);
        base.ClosePart(part);
        base.Close();
        RegisterDatFilePath(QStringLiteral("FORMS.DAT"), dir.filePath("FORMS.DAT"));
    }
};

TFormDb& Db()
{
    // Built on the first call, which both benchmarks make before their timed loops, so the set-up
    // is never part of a measured round.
    static TFormDb db;
    return db;
}

void BM_LoadFormToFirstActivation(benchmark::State& state)
{
    TFormDb& db = Db();
    for (auto _ : state) {
        // A new interpreter for every round, so nothing it holds is carried over; its destruction
        // at the end of the round is timed too.
        TFormInterpr interpreter(db.places, false);
        if (!interpreter.LoadForm("CARD", false)) {
            state.SkipWithError("the form did not load");
            // Leaves the loop at once, since the lines below work with the window of a loaded
            // form.
            break;
        }
        interpreter.Window()->show();
        auto* grid = interpreter.Window()->findChild<TMasGrid*>("Rows");
        // Checked straight after show() with no event loop run between, so activation and the
        // opening of the grid have to be finished by then.
        if (!interpreter.Activated || !grid || !grid->Active() || grid->Table()->RecordCount() != kRows)
            state.SkipWithError("the grid did not open");
        interpreter.Window()->hide();
    }
    state.counters["controls"] = db.controls;
}
BENCHMARK(BM_LoadFormToFirstActivation)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_HundredResizes(benchmark::State& state)
{
    TFormDb& db = Db();
    TFormInterpr interpreter(db.places, false);
    if (!interpreter.LoadForm("CARD", false)) {
        state.SkipWithError("the form did not load");
        return;
    }
    interpreter.Window()->show();
    QWidget* ok = interpreter.Window()->findChild<QWidget*>("Ok");
    // Width cycles through 10 values and height through 7, from 640 x 520 up to 757 x 586. The
    // width changes at every step, so no resize repeats the size before it and each one is a real
    // change.
    for (auto _ : state)
        for (int i = 0; i < 100; ++i)
            interpreter.Window()->resize(640 + (i % 10) * 13, 520 + (i % 7) * 11);
    interpreter.Window()->resize(700, 560);
    // The form was stored 640 x 520, so 700 x 560 adds 60 and 40. The button, stored at 540, 490,
    // has to stand at 600, 530, its distance from the right and bottom edges kept after all the
    // resizes.
    if (ok->x() != 540 + 60 || ok->y() != 490 + 40)
        state.SkipWithError("the anchored button did not follow");
    interpreter.Window()->hide();
}
BENCHMARK(BM_HundredResizes)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
