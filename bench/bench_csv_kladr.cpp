// The CSV export of 100,000 rows of 10 columns through the table data set
// (goal: within 1.5 times reading the same rows through it, as
// bench_xtable reads), and a 200,000-record kladr.dbf read into a work table
// of the import (goal: within 1.5 times reading the file, as bench_dbf_table
// reads, plus the bound inserts of the same rows, as bench_tblload writes).
#include "BenchMain.h"
#include "BenchTableDb.h"
#include "configbase/ConfigBase.h"
#include "database/DbfTable.h"
#include "exchange/CsvExport.h"
#include "exchange/ImportKladr.h"
#include "platform/CodePage.h"
#include "platform/db/DataSet.h"
#include "queries/QueryInfo.h"
#include "tables/XTable.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The insert block below spells out 100000 itself, so a change here must be made there too, or the
// item rates no longer fit the table.
constexpr int kRows = 100000;
constexpr int kRecords = 200000;

// Adds to the base class's directory and database what the benchmarks here read: table R with its
// description, the DBF file, and a base with the import's query.
struct TBenchDb : TBenchTableDb {
    TTblInfo info;
    QString kladr;
    QString queries;

    TBenchDb() : TBenchTableDb(QStringLiteral("bench.fdb"))
    {
        db->Execute("CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, C1 VARCHAR(20), C2 VARCHAR(20), C3 VARCHAR(20), "
                    "C4 VARCHAR(20), N1 INTEGER, N2 INTEGER, N3 INTEGER, A1 DOUBLE PRECISION, D DATE)");
        // The engine makes the rows itself, without a round trip per row. Row 100 gets 'код 3', N1
        // = 0, N2 = 200, A1 = 25 and the date 2004-04-10. C3 holds a semicolon and C4 and N3 are
        // null, so the export meets these cases as well.
        db->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100000) DO BEGIN "
                    "INSERT INTO R VALUES (:I, 'Строка ' || :I, 'код ' || MOD(:I, 97), 'x;y', NULL, MOD(:I, 10), "
                    ":I * 2, NULL, :I * 0.25, DATEADD(MOD(:I, 3000) DAY TO DATE '2004-01-01')); "
                    "I = I + 1; END END");
        info.Alias = info.TableName = "R";
        info.DbAlias = "BENCH";
        info.ServerType = 4;
        for (const char* name : {"ID", "C1", "C2", "C3", "C4", "N1", "N2", "N3", "A1", "D"}) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = name;
            // The type follows from the first letter: C gives 1 (text), D gives 2 (date), the rest
            // 0. A new column has to keep to this naming.
            f->FieldType = name[0] == 'C' ? 1 : name[0] == 'D' ? 2 : 0;
        }
        TTblIndex* key = info.Indexes.Add();
        key->KeyFields = "ID";
        key->Primary = true;

        WriteKladr();
        queries = dir.filePath("quercomm.dat");
        TConfigBase base;
        base.Create(queries, 512);
        base.SetVersion(86, "QR");
        TQueryInfo query;
        query.Alias = "KLADR_REGIONS";
        query.Group = "Импорт КЛАДР";
        query.DbAlias = "BENCH";
        // The condition 1 = 0 makes the query return no regions, so that the time goes into the
        // work table.
        query.SQL = "SELECT CODE AS CODE_REG, NAME AS NAME_REG, SOCR AS SOCR_REG FROM %s WHERE 1 = 0";
        query.MacroParams.Add()->Value = "KLADR";
        query.SaveToBase(base);
        // The query is saved and the base closed before the import opens the same file by its
        // name.
        base.Close();
    }

    void WriteKladr()
    {
        TDBFTable table;
        table.Folder = dir.path() + u'/';
        table.TableName = "kladr.dbf";
        for (auto [name, width] : {std::pair{"NAME", 40}, std::pair{"SOCR", 10}, std::pair{"CODE", 13},
                                   std::pair{"INDEX", 6}, std::pair{"GNINMB", 4}, std::pair{"OCATD", 11}}) {
            // A field descriptor of a DBF header has 32 bytes: the name from byte 0, padded with
            // zeros, the type at byte 11, the length at byte 16. The name replaces as many bytes
            // as it has, so the array keeps its size.
            QByteArray d(32, '\0');
            d.replace(0, int(qstrlen(name)), name);
            d[11] = 'C';
            d[16] = char(width);
            table.AddFieldDef(d.constData());
        }
        table.CreateTable();
        table.Append();
        for (int i = 0; i < kRecords; ++i) {
            // Converted before it is padded: in CP866 a character is one byte, so 40 bytes are
            // exactly the field's width.
            table.FieldByName("NAME")->Text = ToCp866(QStringLiteral("Населенный пункт %1").arg(i)).leftJustified(40, ' ');
            table.FieldByName("SOCR")->Text = ToCp866(QStringLiteral("д")).leftJustified(10, ' ');
            // The codes stay at 13 digits, from 1000000000000 to 1000019999900, so nothing is cut
            // off.
            table.FieldByName("CODE")->Text = QByteArray::number(1000000000000LL + i * 100LL).left(13);
            table.FieldByName("INDEX")->Text = QByteArray::number(100000 + i % 900000).left(6);
            table.FieldByName("GNINMB")->Text = "7701";
            table.FieldByName("OCATD")->Text = QByteArray::number(45000000000LL + i);
            table.Post();
        }
        table.CloseTable();
        kladr = dir.filePath("kladr.dbf");
    }
};

// Built on first use; the benchmarks call it ahead of their loops to keep the 100,000 rows and the
// DBF file out of the timing.
TBenchDb& Db()
{
    static TBenchDb db;
    return db;
}

// The measure for the export: the same table opened, read through with each value as text, and
// closed, all within the timing.
void BM_ReadXTable10(benchmark::State& state)
{
    TXTable t;
    t.SetTblInfo(&Db().info);
    for (auto _ : state) {
        t.Open();
        qint64 n = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            for (int i = 0; i < 10; ++i)
                n += t.Fields(i)->AsString().size();
        }
        benchmark::DoNotOptimize(n);
        t.Close();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ExportCsv(benchmark::State& state)
{
    TXTable t;
    t.SetTblInfo(&Db().info);
    TCsvExport exp;
    exp.SettingsFile = Db().dir.filePath("CONFIG.DAT");
    // A fixed locale, so that the output does not depend on the settings of the machine.
    const TCsvLocale locale = CsvLocaleOf(QLocale(QLocale::Russian, QLocale::Russia));
    for (auto _ : state) {
        t.Open();
        exp.Prepare(&t);
        exp.FileName = Db().dir.filePath("out.csv");
        // From the second iteration on out.csv already exists, and the export must go on without
        // asking.
        exp.ConfirmReplace = [](const QString&) { return true; };
        exp.Export(locale);
        t.Close();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ReadKladrDbf(benchmark::State& state)
{
    Db();
    for (auto _ : state) {
        TDBFTable table;
        table.Folder = Db().dir.path() + u'/';
        table.TableName = "kladr.dbf";
        // Set before the table is opened, as the open uses it.
        table.File()->ReadOnly = true;
        table.OpenTable(true);
        qint64 n = 0;
        for (bool more = table.First(); more; more = table.Next())
            for (int i = 0; i < table.FieldCount(); ++i)
                n += table.FieldByNumber(i)->GetText().size();
        benchmark::DoNotOptimize(n);
        table.CloseTable();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// The same rows written by bound inserts alone, in one transaction.
void BM_BoundInserts(benchmark::State& state)
{
    Db();
    for (auto _ : state) {
        Db().db->Execute("CREATE TABLE W (NAME VARCHAR(40), SOCR VARCHAR(10), CODE VARCHAR(13), \"INDEX\" "
                         "VARCHAR(6), GNINMB VARCHAR(4), OCATD VARCHAR(11))");
        {
            // The inner block ends the query's life before DROP TABLE: Firebird refuses to drop a
            // table that a prepared statement still uses.
            TQuery q;
            q.DatabaseName = "BENCH";
            q.SetSQL("INSERT INTO W VALUES (:P0, :P1, :P2, :P3, :P4, :P5)");
            std::vector<TParam*> p;
            // The parameters are looked up once; the loop then sets 1,200,000 values without a
            // search by name.
            for (int i = 0; i < 6; ++i)
                p.push_back(q.ParamByName(QStringLiteral("P%1").arg(i)));
            Db().db->StartTransaction();
            for (int i = 0; i < kRecords; ++i) {
                // The values repeat those of WriteKladr, unpadded. Keep the two in step, or the
                // import is compared with other rows.
                p[0]->SetValue(QStringLiteral("Населенный пункт %1").arg(i));
                p[1]->SetValue(QStringLiteral("д"));
                p[2]->SetValue(QString::number(1000000000000LL + i * 100LL).left(13));
                p[3]->SetValue(QString::number(100000 + i % 900000));
                p[4]->SetValue(QStringLiteral("7701"));
                p[5]->SetValue(QString::number(45000000000LL + i));
                q.ExecSQL();
            }
            Db().db->Commit();
        }
        Db().db->Execute("DROP TABLE W");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// The import's work table: the file read, the table made, the rows bound
// and inserted, the table dropped (the region query selects nothing).
void BM_KladrWorkTable(benchmark::State& state)
{
    // Called first so that the file and the query base exist before timing starts. Each iteration
    // then uses a new import object.
    Db();
    for (auto _ : state) {
        TImportKladr import("BENCH");
        import.QueryFile = Db().queries;
        QStringList codes;
        import.LoadRegions(Db().kladr, 0x26, &codes, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(BM_ReadXTable10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadKladrDbf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BoundInserts)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_KladrWorkTable)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
