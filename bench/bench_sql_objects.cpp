// The data library of procedures on an embedded Firebird table of 100,000
// rows: a procedure walking an "SQL" object and summing a field by member
// name (should stay under one second), and 10,000 RunSQL updates with two
// %-references beside the same bound updates through the data-access layer
// (RunSQL should stay within 1.5 times of them). Then the same walk marking
// every tenth row, over "UsedObject" of a table form's data set beside an
// "SQL" object (the used object should stay within 1.1 times).
#include "BenchFirebird.h"
#include "../tests/database/CheckedLogonUsers.h"

#include "common/DatabaseConnectSave.h"
#include "database/XTableRecord.h"
#include "procedures/BPDataSet.h"
#include "procedures/BPUsedObject.h"
#include "tableforms/InsList.h"
#include "tableforms/MarkedRowFunctions.h"
#include "tableforms/TfCom.h"
#include "tables/XTable.h"

#include "common/MessageBox.h"
#include "database/MainConnection.h"
#include "platform/db/DataSet.h"
#include "procedures/BPGlobals.h"
#include "procedures/BPMan.h"
#include "procedures/BPPrg.h"
#include "configbase/ConfigBase.h"
#include "queries/DataLibrary.h"
#include "queries/QueryMan.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Runs short procedure texts through BPPrg and compares their cost with other ways to the same
// rows. Bench() makes the database, the catalogue and the main connection on first use;
// FormTable() builds on that and adds an open data set on T, a form component and a list of marked
// rows. A text reaches rows through an SQL object it creates, or through UsedObject, which stands
// for the data set handed to BPPrg. A nonzero result from RunProgram counts as failure.
constexpr int kRows = 100000;
constexpr int kUpdates = 10000;

struct TBenchDb {
    // Declared first and so destroyed last: the database object is gone before the directory
    // holding its file is removed.
    QTemporaryDir dir;
    std::unique_ptr<TDatabase> db;
    TQueryDatFolder folder;
    TBenchDb()
    {
        // An empty query catalogue: every text is looked up there first.
        TConfigBase base;
        base.Create(dir.filePath("queries.dat"), 512);
        base.SetVersion(86, "QR");
        base.Close();
        // QTemporaryDir::path() has no trailing slash, so one is added here.
        folder.QueryDatFolder = dir.path() + u'/';
        TService<TQueryDatFolder>::Register(&folder);
        const QString path = dir.filePath("bench.fdb");
        CreateUnforcedFirebirdDatabase(path);
        TSession::Default().AddAlias(
            {"BENCHDB", "INTRBASE", {"SERVER NAME=" + path, "USER NAME=SYSDBA"}});
        db = std::make_unique<TDatabase>();
        db->DatabaseName = db->AliasName = "BENCHDB";
        db->Open();
        db->Execute("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT DOUBLE PRECISION)");
        // IDs run from 0 to 99,999. Dividing by 2.0 keeps the fraction, so row 5 gets 2.5, where
        // an integer division would give 2.
        db->Execute(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                            "INSERT INTO T VALUES (:I, 'row ' || :I, :I / 2.0); I = I + 1; END END")
                        .arg(kRows));
        CreateMainConnection();
        MainConnection()->MainDatabase = db.get();
        // The class table is global, so the library is registered only if SQL is not known there
        // yet.
        if (!BPGlobalTables().Classes.Get("SQL"))
            RegisterDataLibrary();
    }
};

TBenchDb& Bench()
{
    static TBenchDb bench;
    return bench;
}

int RunText(const QString& text)
{
    // The program is made anew on each call, so its preparation from text is part of the measured
    // time. No data set is passed, so the text has to open its own.
    BPPrg program(text, nullptr, true, nullptr);
    return program.RunProgram();
}

void BM_WalkSqlObjectSummingAField(benchmark::State& state)
{
    Bench();
    const QString text =
        "q = SQL(\"select ID, AMOUNT from T\")\n"
        "s = 0\n"
        "for i = 1 to q.Count\n"
        "  s = s + q.AMOUNT\n"
        "  q.goNext\n"
        "next i\n";
    for (auto _ : state)
        if (RunText(text) != 0)
            state.SkipWithError("the procedure failed");
}
BENCHMARK(BM_WalkSqlObjectSummingAField)->Unit(benchmark::kMillisecond);

void BM_RunSqlUpdatesWithReferences(benchmark::State& state)
{
    Bench();
    // QString::arg replaces only a % followed by a digit, so %1 becomes 10000 while %a% and %i%
    // stay for RunSQL. At i = 3 the statement sets AMOUNT to 9 where ID is 3.
    const QString text = QString(
        "for i = 1 to %1\n"
        "  a = i * 3\n"
        "  RunSQL \"update T set AMOUNT = %a% where ID = %i%\"\n"
        "next i\n").arg(kUpdates);
    for (auto _ : state)
        if (RunText(text) != 0)
            state.SkipWithError("the procedure failed");
}
BENCHMARK(BM_RunSqlUpdatesWithReferences)->Unit(benchmark::kMillisecond);

void BM_BoundUpdatesThroughTheLayer(benchmark::State& state)
{
    Bench();
    for (auto _ : state) {
        TQuery query;
        query.DatabaseName = "BENCHDB";
        query.SetSQL("update T set AMOUNT = :A where ID = :I");
        for (int i = 1; i <= kUpdates; ++i) {
            // The same values and keys as in the procedure, i * 3 for row i, so both benchmarks
            // write equal data.
            query.ParamByName("A")->SetValue(i * 3);
            query.ParamByName("I")->SetValue(i);
            query.ExecSQL();
        }
    }
}
BENCHMARK(BM_BoundUpdatesThroughTheLayer)->Unit(benchmark::kMillisecond);

// The marked rows of a table-form window, without the window.
class TMarkingWindow : public QObject, public ITfComWindow {
public:
    TInsList* MarkedRowList() const override { return const_cast<TInsList*>(&List); }
    TInsList List;
};

// MarkRow obj: the current row of the object's data set marked as the
// table form's "InsCurrent" marks it.
class TMarkRow : public TFunction {
public:
    TMarkRow() : TFunction(QStringLiteral("MarkRow"), 1) {}
    void Execute(TValueList& args, TClsObject*) override
    {
        xVar value;
        args.Item(0).GetValue(value);
        // An object of another class gives null from the cast, and no row is then marked.
        if (auto* object = dynamic_cast<BP_DataSet*>(value.AsObject().Get()))
            ToggleCurrentRowMark(object->DataSet());
    }
};

class TPlainKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField&) override { return 0; }
};

// The members point at one another once the constructor has run, so the object must stay where it
// is; it lives as a static. The description is declared before the table that uses it and
// therefore outlives it.
struct TFormTable {
    TPlainKinds kinds;
    TCheckedUsers users;
    TTblInfo info;
    TXTable table;
    TTfCom component;
    TMarkingWindow window;
    TFormTable()
    {
        // Comes first because the alias BENCHDB and table T must exist before the table opens. It
        // also finishes building that static earlier, so the database is destroyed after this
        // form.
        Bench();
        TService<ITblFieldKinds>::Register(&kinds);
        TService<ILogonUsers>::Register(&users);
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        RegisterUsedObjectMaker();
        if (!BPGlobalTables().Functions.Get(QStringLiteral("MarkRow")))
            AddMethod(nullptr, QStringLiteral("MarkRow"), new TMarkRow);
        info.Alias = info.TableName = "T";
        info.DbAlias = "BENCHDB";
        info.ServerType = 4;
        // The two fields that the SQL object selects, so both walks go over the same columns.
        for (const char* name : {"ID", "AMOUNT"}) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = name;
        }
        TTblIndex* key = info.Indexes.Add();
        key->KeyFields = "ID";
        key->Primary = true;
        table.SetTblInfo(&info);
        table.Open();
        table.OwnerForm = &component;
        component.Table = &table;
        component.Window = &window;
        // Needs the open table, whose ID field is looked up here; the marks are kept by that
        // field.
        window.List.Attach(table.FieldByName("ID"));
    }
};

TFormTable& FormTable()
{
    static TFormTable form;
    return form;
}

// Builds the same loop for whichever object is named; a single arg() call replaces each %1. The
// counter k reaches 10 on rows 10, 20 and so on, marks that row and starts again. The goFirst
// matters for UsedObject, whose data set stays open between runs with its cursor where the last
// walk left it.
QString MarkingWalk(const QString& object)
{
    return QString("s = 0\n"
                   "k = 0\n"
                   "%1.goFirst\n"
                   "for i = 1 to %1.Count\n"
                   "  s = s + %1.AMOUNT\n"
                   "  k = k + 1\n"
                   "  if k = 10 then\n"
                   "    MarkRow %1\n"
                   "    k = 0\n"
                   "  end if\n"
                   "  %1.goNext\n"
                   "next i\n")
        .arg(object);
}

void BM_WalkSqlObjectMarkingEveryTenthRow(benchmark::State& state)
{
    // The text opens its own SQL object, but the MarkRow function it calls is registered by this
    // fixture.
    FormTable();
    const QString text = "q = SQL(\"select ID, AMOUNT from T\")\n" + MarkingWalk("q");
    for (auto _ : state)
        if (RunText(text) != 0)
            state.SkipWithError("the procedure failed");
}
BENCHMARK(BM_WalkSqlObjectMarkingEveryTenthRow)->Unit(benchmark::kMillisecond);

void BM_WalkUsedObjectMarkingEveryTenthRow(benchmark::State& state)
{
    TFormTable& form = FormTable();
    const QString text = MarkingWalk("UsedObject");
    for (auto _ : state) {
        // Emptied before each run, so the count after the loop is that of the last run alone.
        form.window.List.Clear();
        BPPrg program(text, static_cast<TDataSet*>(&form.table), true, nullptr);
        if (program.RunProgram() != 0)
            state.SkipWithError("the procedure failed");
    }
    // 100,000 rows give 10,000 marks. This check catches a walk that ends without error but skips
    // rows or marks the wrong number.
    if (form.window.List.Count() != kRows / 10)
        state.SkipWithError("not every tenth row was marked");
}
BENCHMARK(BM_WalkUsedObjectMarkingEveryTenthRow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
