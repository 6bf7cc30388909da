// Places and their actions: 10,000 records of a 60-field register walked
// with LoadValuesFrom at each, beside the plain reads of the same fields
// (as bench_xtable reads); 10,000 validations through a registered action
// and through a five-line business procedure.
#include "BenchMain.h"
#include "BenchTableDb.h"
#include "configbase/ConfigBase.h"
#include "database/DatFilePath.h"
#include "database/XTableRecord.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "procedures/BPMan.h"
#include "procedures/BPPlaceActions.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceActions.h"
#include "tables/XTable.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 10000;
// ID counts as one of the 60, so the loop that makes the other columns starts at 1 and ends with
// F59.
constexpr int kFields = 60;
constexpr int kValidations = 10000;

// The base opens the database that the constructor fills. The column list, the value list and info
// are built side by side in one loop, so the table and its description agree in names and order.
struct TPlacesDb : TBenchTableDb {
    TTblInfo info;

    TPlacesDb()
        : TBenchTableDb(QStringLiteral("places.fdb"), true, QStringLiteral("PLACES"))
    {
        QString columns = "ID INTEGER NOT NULL PRIMARY KEY";
        QString values = ":I";
        info.Alias = info.TableName = "P";
        info.DbAlias = "PLACES";
        info.ServerType = 4;
        info.TableType = "REE";
        TTblField* id = info.Fields.Add();
        id->Alias = id->FieldName = "ID";
        id->FieldType = 0;
        for (int i = 1; i < kFields; ++i) {
            // Odd columns are text and even ones numeric: the record with I = 7 has 'Текст 7' in
            // F1 and 3.50 in F2. With ID this makes 30 text and 30 numeric fields.
            const bool text = i % 2 == 1;
            const QString name = QStringLiteral("F%1").arg(i);
            columns += ", " + name + (text ? " VARCHAR(30)" : " NUMERIC(15,2)");
            values += text ? ", 'Текст ' || :I" : ", :I * 0.5";
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = name;
            f->FieldType = text ? 1 : 0;
            f->Length = text ? 30 : 15;
        }
        db->Execute("CREATE TABLE P (" + columns + ")");
        // Each arg call replaces the lowest marker left, so the row count goes to %1 first and the
        // value list to %2.
        db->Execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                   "INSERT INTO P VALUES (%2); I = I + 1; END END")
                        .arg(kRows)
                        .arg(values));
        TTblIndex* key = info.Indexes.Add();
        key->KeyFields = "ID";
        key->Primary = true;
    }
};

// Created on the first call and shared by both reading benchmarks, which open their own TXTable
// over the same info.
TPlacesDb& Db()
{
    static TPlacesDb db;
    return db;
}

// The baseline for BM_LoadValuesFrom: the same walk over the same 60 fields, without places.
void BM_PlainReads(benchmark::State& state)
{
    TXTable t;
    t.SetTblInfo(&Db().info);
    t.Open();
    for (auto _ : state) {
        qint64 sum = 0;
        for (t.First(); !t.Eof(); t.Next())
            for (int i = 0; i < kFields; ++i) {
                const TField* field = t.Fields(i);
                // Adding up text lengths and truncated numbers gives the reads a result that is
                // used, so they cannot be dropped as dead code.
                sum += field->DataType() == ftString ? field->AsString().size() : qint64(field->AsFloat());
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_LoadValuesFrom(benchmark::State& state)
{
    TXTable t;
    t.SetTblInfo(&Db().info);
    t.Open();
    TMasOb masOb;
    masOb.ShowErrors = false;
    masOb.BuildFromTblInfo(Db().info, 2);
    // Guards the comparison with the plain reads: the figures match up only if the build gave one
    // place for each of the 60 fields.
    if (masOb.PlaceCount() != kFields)
        state.SkipWithError("wrong place count");
    for (auto _ : state) {
        for (t.First(); !t.Eof(); t.Next())
            masOb.LoadValuesFrom(&t);
        benchmark::DoNotOptimize(masOb.FindMesto("_FIELDS@F1"));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The context arrives untyped and is cast without a check, so this action may be called only with
// a TValidInfo. Apply is written in both outcomes. The benchmark's values "0" to "9999" have at
// most four characters, so all of them pass.
void AcceptShort(TAppContextRec*, void* context, TMesto*, TMasOb*)
{
    auto& info = *static_cast<TValidInfo*>(context);
    info.Apply = info.Value.AsString().size() < 10;
}

// Makes the one place that a validation benchmark works on. The callers hold the raw pointer while
// their own masOb is alive and do not delete it.
TMesto* BenchPlace(TMasOb& masOb)
{
    TMesto* place = masOb.AddMesto(MakeRef<TMesto>(TMName("X", "DOC", QString(), QString(), QString(), QString(), QString()), 0));
    place->Value = TMValue(QString());
    return place;
}

void BM_ValidateRegistered(benchmark::State& state)
{
    RegisterPlaceAction("AcceptShort", AcceptShort);
    TMasOb masOb;
    TMesto* place = BenchPlace(masOb);
    // The two validation benchmarks go through the same ValidateMesto call and differ in this pair
    // of names: a registered function here, a procedure alias with <BP.DAT> in the other.
    const TMValid action("AcceptShort", "REE.DLL", false);
    for (auto _ : state) {
        int accepted = 0;
        for (int i = 0; i < kValidations; ++i) {
            // A new TValidInfo is made for each validation, so the Apply of one value cannot carry
            // over to the next. The number goes into info, and the loop itself leaves place->Value
            // alone.
            TValidInfo info(place->Value);
            info.Value = TMValue(QString::number(i));
            ValidateMesto(&action, info, *place, masOb);
            accepted += info.Apply;
        }
        // Apply adds one for each accepted value, so a single refusal makes the sum fall short.
        if (accepted != kValidations)
            state.SkipWithError("refused");
    }
    state.SetItemsProcessed(state.iterations() * kValidations);
}

// Times the validations alone: the procedure is first written to a temporary file and handed to
// the global procedure manager, all before the loop.
void BM_ValidateProcedure(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bp.dat");
    {
        // The inner block ends the life of the base, closed by then, before the manager is given
        // the same file.
        TConfigBase base;
        base.Create(path, 512);
        base.SetVersion(86, "BP");
        base.SetPriority(50);
        TBPInfo info;
        info.Alias = "CHECK";
        // The procedure takes the validation object as its argument, reads its value and sets
        // Apply to whether that differs from "x". For 42 the comparison is true, and as only
        // numbers are passed, every value should be accepted.
        info.Text = "v = @Arg[1]\nt = v.Value\nn = t + \"\"\nok = n <> \"x\"\nv.Apply = ok";
        info.SaveToBase(base);
        base.Close();
    }
    // The file is added before Refresh so that the refresh can take it in. The priority of 50
    // repeats the one written into the file.
    GlobalBPMan().AddDatFile(path, 50);
    GlobalBPMan().Refresh();
    RegisterBPPlaceActions();
    TMasOb masOb;
    TMesto* place = BenchPlace(masOb);
    const TMValid action("CHECK", "<BP.DAT>", false);
    for (auto _ : state) {
        int accepted = 0;
        for (int i = 0; i < kValidations; ++i) {
            TValidInfo info(place->Value);
            info.Value = TMValue(QString::number(i));
            ValidateMesto(&action, info, *place, masOb);
            accepted += info.Apply;
        }
        if (accepted != kValidations)
            state.SkipWithError("refused");
    }
    state.SetItemsProcessed(state.iterations() * kValidations);
    // Pairs with the registration before the loop and runs while masOb and the temporary directory
    // still exist.
    ReleaseBPPlaceActions();
}

BENCHMARK(BM_PlainReads)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadValuesFrom)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ValidateRegistered)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ValidateProcedure)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
