// Rebuilding a described table of 100,000 rows (one column added, one
// widened) through a temporary table, beside one INSERT ... SELECT of the
// same rows into a fresh table; and the structure check of an opening,
// beside the opening without it.
#include "BenchTableDb.h"
#include "common/StruErrRequest.h"
#include "database/CallRestrCond.h"
#include "database/InterbaseStoredObject.h"
#include "database/XTableRecord.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "tables/TableRestructure.h"
#include "tables/XTable.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times moving table G from one description to another, beside plain SQL that does a comparable
// copy. A shared fixture keeps the connection and three descriptions: `before` creates G, `after`
// is what the structure check then holds G against, and `small` creates H for the opening test.
// The first two benchmarks prepare fresh tables with the timer paused, because a pass uses them
// up. H is not changed by its passes, so it is made once.
constexpr int kRows = 100000;

// Appends to the description it is given, so info has to arrive empty; a second call on the same
// object would add the fields and the key again.
void Describe(TTblInfo& info, int nameLength, bool added, const char* table = "G")
{
    info.Alias = info.TableName = table;
    info.DbAlias = "RBENCH";
    info.ServerType = 4;
    auto field = [&info](const char* name, uint8_t type, uint8_t subType, int length, bool notNull) {
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = name;
        f->FieldType = type;
        f->SubType = subType;
        f->Length = length;
        f->NotNull = notNull;
        return f;
    };
    field("ID", 0, 11, 0, true);
    field("NAME", 1, 33, nameLength, false);
    field("AMOUNT", 0, 10, 0, false);
    if (added) {
        // QTY is NOT NULL, and rows written before it existed have no value for it, so the
        // description brings the default 1 along.
        TTblField* qty = field("QTY", 0, 11, 0, true);
        qty->HasDefault = true;
        qty->DefaultValue = "1";
    }
    TTblIndex* key = info.Indexes.Add();
    // Index names are unique across a Firebird database, so the name follows the table: PK_G for
    // both descriptions of G, PK_H for H.
    key->IndexName = QStringLiteral("PK_") + table;
    key->KeyFields = "ID";
    key->Primary = key->Unique = true;
}

struct TBenchDb : TBenchTableDb {
    TTblInfo before;
    TTblInfo after;
    TTblInfo small;

    TBenchDb()
        : TBenchTableDb(QStringLiteral("restructure.fdb"), false, QStringLiteral("RBENCH"))
    {
        Describe(before, 20, false);
        Describe(after, 40, true);
        Describe(small, 20, false, "H");
    }
    void Fill(const char* table)
    {
        // The loop runs inside the server, with no round trip per row. IDs go from 0 to kRows - 1,
        // and row 3 gets AMOUNT 0.75. Naming the three columns lets the same text fill G and S.
        db->Execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                   "INSERT INTO %2 (ID, NAME, AMOUNT) VALUES (:I, 'Строка ' || :I, :I * 0.25); "
                                   "I = I + 1; END END")
                        .arg(kRows)
                        .arg(table));
    }
    // The old table with its rows; the connection lets go of it afterwards.
    void MakeOld()
    {
        // The previous iteration left G in its new structure, so it has to go; on the first pass
        // there is none, hence the check. PSQL takes no direct DDL, so the DROP goes through
        // EXECUTE STATEMENT.
        db->Execute("EXECUTE BLOCK AS BEGIN IF (EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'G')) "
                    "THEN EXECUTE STATEMENT 'DROP TABLE G'; END");
        TInterbaseStoredObject object(&before, false);
        object.SetInitModes(0x422);
        object.CreateTable(true, true, false, 1);
        Fill("G");
        db->Close();
        db->Open();
    }
};

TBenchDb& Bench()
{
    static TBenchDb bench;
    return bench;
}

void BM_RestructureTable(benchmark::State& state)
{
    TBenchDb& b = Bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.MakeOld();
        TXTable table;
        table.SetTblInfo(&b.after);
        TCallRestrCond options;
        options.NoFld = options.DelFld = options.TypeFld = options.LenFld = options.DecFld = options.NotNull = false;
        options.Message = options.Result = false;
        state.ResumeTiming();
        benchmark::DoNotOptimize(CheckTableStructure(table, &options));
    }
}
BENCHMARK(BM_RestructureTable)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InsertSelectIntoFreshTable(benchmark::State& state)
{
    TBenchDb& b = Bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.db->Execute("EXECUTE BLOCK AS BEGIN IF (EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'S')) "
                      "THEN EXECUTE STATEMENT 'DROP TABLE S'; IF (EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE "
                      "RDB$RELATION_NAME = 'T')) THEN EXECUTE STATEMENT 'DROP TABLE T'; END");
        b.db->Execute("CREATE TABLE S (ID INT NOT NULL PRIMARY KEY, NAME VARCHAR(20), AMOUNT DOUBLE PRECISION)");
        // NAME grows from 20 to 40 and QTY is added, as between `before` and `after`. The timed
        // INSERT does not name QTY, so its default fills it.
        b.db->Execute("CREATE TABLE T (ID INT NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT DOUBLE PRECISION, "
                      "QTY INT DEFAULT 1 NOT NULL)");
        b.Fill("S");
        state.ResumeTiming();
        b.db->Execute("INSERT INTO T (ID, NAME, AMOUNT) SELECT ID, NAME, AMOUNT FROM S");
    }
}
BENCHMARK(BM_InsertSelectIntoFreshTable)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening and closing a table of 100 rows that fits its description, with
// the structure check (a structure-error window lent) and without.
void BM_OpenWithStructureCheck(benchmark::State& state)
{
    TBenchDb& b = Bench();
    // The library may enter this function several times, for each argument and while it settles
    // the iteration count. The static initialiser creates H on the first entry alone; creating it
    // again would fail.
    static const bool made = [&b] {
        TInterbaseStoredObject object(&b.small, false);
        object.SetInitModes(0x422);
        object.CreateTable(true, true, false, 1);
        b.db->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100) DO BEGIN "
                      "INSERT INTO H (ID, NAME, AMOUNT) VALUES (:I, 'Строка ' || :I, :I); I = I + 1; END END");
        return true;
    }();
    benchmark::DoNotOptimize(made);
    const bool checked = state.range(0) != 0;
    // Lent in both variants, so that NoOpenChecks is the one difference between the two timings.
    TStruErrRequestScope window([](const TStruErrQuestion&) { return false; });
    TXTable table;
    table.SetTblInfo(&b.small);
    table.NoOpenChecks = !checked;
    for (auto _ : state) {
        table.Open();
        table.Close();
    }
    state.SetLabel(checked ? "checked" : "unchecked");
}
BENCHMARK(BM_OpenWithStructureCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
