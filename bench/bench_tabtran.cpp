// Translator functions over 100,000 records of an embedded Firebird table
// (INTEGER, VARCHAR(10), DOUBLE PRECISION, DATE):
// - SBOR_OB walking the table with a two-piece filter condition, beside the
//   same condition and sum written as one formula that TEvaluate runs per
//   record of a table data set read (the read of bench_xtable);
// - a translator formula function, the last of 500 rows of TABTRAN, in a
//   kept formula over every record, beside a built-in function of equal
//   work in the same kept formula.
#include "BenchTableDb.h"
#include "configbase/ConfigBase.h"
#include "database/XTableRecord.h"
#include "evaluator/EvIdsDB.h"
#include "evaluator/Evaluate.h"
#include "evaluator/TabTran.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100000;

void Describe(TConfigBase& base, const char* name, const std::vector<std::pair<const char*, int>>& fields)
{
    TTblInfo info;
    info.Alias = info.TableName = name;
    info.DbAlias = "BENCH";
    info.ServerType = 4;
    for (const auto& [field, type] : fields) {
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = field;
        f->FieldType = uint8_t(type);
        f->Length = type == 1 ? 200 : 0;
    }
    TTblIndex* key = info.Indexes.Add();
    key->IndexName = QStringLiteral("PK_") + name;
    key->KeyFields = fields.front().first;
    key->Primary = true;
    info.WriteParts(base, -1, false);
}

struct TBenchDb : TBenchTableDb {
    TBenchDb()
        : TBenchTableDb(QStringLiteral("bench.fdb"), true)
    {
        db->Execute("CREATE TABLE G_X (ID INTEGER NOT NULL PRIMARY KEY, KOD VARCHAR(10), SUMMA DOUBLE PRECISION, "
                    "DAT DATE)");
        db->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100000) DO BEGIN "
                    "INSERT INTO G_X VALUES (:I, 'K' || MOD(:I, 7), MOD(:I, 100) * 0.5, "
                    "DATEADD(MOD(:I, 3000) DAY TO DATE '2004-01-01')); I = I + 1; END END");
        // Every column the scope reads, as texts but the ARGnALL switches.
        std::vector<std::pair<QByteArray, int>> columns{{"N", 0}};
        for (const char* name : {"LOCNAME", "LATNAME", "GRP", "DESCR", "FORMULA", "RETTYPE", "SBORTABLE", "SBORFUNC",
                                 "SBORINDEX", "OPTIONS", "SQL_NAME", "SQL_DATFILE_NAME", "SQL_PRM_ISVAL", "SQL_DOSUM"})
            columns.emplace_back(name, 1);
        for (const char* kind : {"ARG%1TYPE", "ARG%1DEF", "ARG%1ALL", "SQL_PRM_NAME%1", "SQL_PRM_VALUE%1"})
            for (int k = 1; k <= 5; ++k)
                columns.emplace_back(QString::fromLatin1(kind).arg(k).toLatin1(), QByteArray(kind).contains("ALL") ? 3 : 1);
        for (const char* kind : {"SBORSQL%1", "SBORJFPK%1", "SBORIND%1"})
            for (int k = 1; k <= 6; ++k)
                columns.emplace_back(QString::fromLatin1(kind).arg(k).toLatin1(), 1);
        QStringList sql;
        std::vector<std::pair<const char*, int>> fields;
        for (const auto& [name, type] : columns) {
            sql << QString::fromLatin1(name) +
                       (type == 0 ? " INTEGER NOT NULL PRIMARY KEY" : type == 3 ? " SMALLINT" : " VARCHAR(200)");
            fields.emplace_back(name.constData(), type);
        }
        db->Execute("CREATE TABLE TABTRAN (" + sql.join(", ") + ")");
        db->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I < 500) DO BEGIN "
                    "INSERT INTO TABTRAN (N, LATNAME, RETTYPE, FORMULA) VALUES (:I, 'FN' || :I, 'N', '1'); "
                    "I = I + 1; END END");
        db->Execute("INSERT INTO TABTRAN (N, LATNAME, LOCNAME, RETTYPE, FORMULA, ARG1TYPE) "
                    "VALUES (500, 'TWICE', 'ДВАЖДЫ', 'N', '@1 * 2', 'N')");
        db->Execute("INSERT INTO TABTRAN (N, LATNAME, RETTYPE, FORMULA, ARG1TYPE, SBORTABLE, SBORFUNC, SBORJFPK1, "
                    "SBORJFPK2) VALUES (501, 'GATHER', 'N', 'SUMMA', 'C', 'G_X', 'SBOR_OB', 'KOD = @1', "
                    "'SUMMA > 10')");
        const QString dat = dir.filePath("TBLMAN.DAT");
        TConfigBase base;
        base.Create(dat, 512);
        base.SetVersion(86, "TB");
        Describe(base, "G_X", {{"ID", 0}, {"KOD", 1}, {"SUMMA", 0}, {"DAT", 2}});
        Describe(base, "TABTRAN", fields);
        base.Close();
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{dat, 50}});
        GlobalTblMan().LoadCatalog();
        CreateBaseFunctionScopes();
        CreateTabTranScope();
    }
};

TBenchDb& Db()
{
    static TBenchDb db;
    return db;
}

double Calculate(TEvaluate& ev)
{
    ev.CalculateSelf();
    return ev.GetResult().AsFloat();
}

// SBOR_OB reads the table and walks it through its formula filter.
void BM_GatherWalk(benchmark::State& state)
{
    Db();
    TEvaluate ev("GATHER(\"K1\")", 0, true);
    ev.UseSharedDatabase = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Calculate(ev));
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The same condition and sum as one formula per record of a table read.
void BM_FormulaPerRecord(benchmark::State& state)
{
    Db();
    TXTable table;
    table.SetTableAlias("G_X");
    TEvaluate ev("IIF(KOD = \"K1\" & SUMMA > 10, SUMMA, 0)", TEvaluate::efKeepProgram, false);
    ev.AddIds(new TEvIdsDB(&table, QString(), false), true, true);
    for (auto _ : state) {
        table.Open();
        double sum = 0;
        for (table.First(); !table.Eof(); table.Next())
            sum += Calculate(ev);
        table.Close();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// A kept formula over every record of an open result.
void PerRecord(benchmark::State& state, const QString& formula)
{
    Db();
    TQuery q;
    q.DatabaseName = "BENCH";
    q.SetSQL("SELECT SUMMA FROM G_X ORDER BY ID");
    q.Open();
    TEvaluate ev(formula, TEvaluate::efKeepProgram, true);
    ev.AddIds(new TEvIdsDB(&q, "G_X", QString(), false), true, true);
    for (auto _ : state) {
        double sum = 0;
        for (q.First(); !q.Eof(); q.Next())
            sum += Calculate(ev);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_TranslatorFunction(benchmark::State& state)
{
    PerRecord(state, "TWICE(SUMMA)");
}

// ABS(x * 2): one built-in call, a product and its argument, as the
// translator function's call, its argument and its formula's product.
void BM_BuiltinFunction(benchmark::State& state)
{
    PerRecord(state, "ABS(SUMMA * 2)");
}

// Argument 1: the table on the shared connection, 0 on a connection of its own.
BENCHMARK(BM_GatherWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FormulaPerRecord)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TranslatorFunction)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuiltinFunction)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
