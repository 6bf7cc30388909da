// A report column looked up in a reference table of 10,000 rows for 100,000
// source records: the reference rows are read once, each record's key is
// then found without a search through the rows.
#include "BenchFirebird.h"

#include "common/DatabaseConnectSave.h"
#include "configbase/ConfigBase.h"
#include "platform/db/DataSet.h"
#include "reports/XRHeader.h"
#include "reports/XRLookup.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Builds a Firebird file with a reference and a source table, describes the reference table in a
// DAT catalogue, then times lookups over the source records. The lookup names its table and fields
// by text, so the alias and the global table manager must be ready before it is opened. The
// benchmark moves the source query itself, and Lookup gets no key: it works from the source handed
// to Open.
struct TLookupDb {
    QTemporaryDir dir;
    std::unique_ptr<TDatabase> db;
    std::unique_ptr<TQuery> source;

    TLookupDb()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        const QString path = dir.path() + "/bench.fdb";
        CreateUnforcedFirebirdDatabase(path);
        TSession::Default().AddAlias({"LKBENCH", "INTRBASE", {"SERVER NAME=" + path, "USER NAME=SYSDBA"}});
        db = std::make_unique<TDatabase>();
        db->DatabaseName = "LKBENCH";
        db->AliasName = "LKBENCH";
        db->Open();
        db->Execute("CREATE TABLE REF (CODE INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))");
        db->Execute("CREATE TABLE SRC (ID INTEGER NOT NULL PRIMARY KEY, CODE INTEGER)");
        db->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 10000) DO BEGIN "
                    "INSERT INTO REF VALUES (:I, 'Товар ' || :I); I = I + 1; END END");
        // 7 and 12,000 share no factor, so 12,000 rows in a row take each code from 0 to 11,999
        // once. Row 1,428 gets 9,996, which REF has; row 1,429 gets 10,003, which it lacks; row
        // 1,715 wraps to 5. In all 83,428 rows have a match.
        db->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100000) DO BEGIN "
                    "INSERT INTO SRC VALUES (:I, MOD(:I * 7, 12000)); I = I + 1; END END");

        TTblInfo ref;
        ref.Alias = ref.TableName = "REF";
        ref.DbAlias = "LKBENCH";
        ref.ServerType = 4;
        for (auto [name, type] : {std::pair{"CODE", 0}, std::pair{"NAME", 1}}) {
            TTblField* f = ref.Fields.Add();
            f->Alias = f->FieldName = QString::fromUtf8(name);
            f->FieldType = uint8_t(type);
        }
        const QString dat = dir.path() + "/tbl.dat";
        TConfigBase base;
        base.Create(dat, 512);
        base.SetVersion(86, QStringLiteral("TB"));
        base.SetPriority(50);
        ref.WriteParts(base, -1, false);
        // The catalogue file must be written and closed before LoadCatalog reads it below.
        base.Close();
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{dat, 50}});
        GlobalTblMan().LoadCatalog();

        source = std::make_unique<TQuery>();
        source->DatabaseName = "LKBENCH";
        source->SetSQL("SELECT * FROM SRC ORDER BY ID");
        source->Open();
    }
    ~TLookupDb()
    {
        // The query goes before its database, and the alias is deleted only once the database is
        // gone. The logon map, made first, is freed last.
        source.reset();
        FreeGlobalTblMan();
        db.reset();
        TSession::Default().DeleteAlias("LKBENCH");
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }
};

// Opening (the reference rows read once) and 100,000 lookups.
void BM_ColumnLookup(benchmark::State& state)
{
    TLookupDb data;
    for (auto _ : state) {
        // Made anew in each pass, so reading the reference rows is part of the time.
        TXRColumnLookup lookup;
        lookup.Open("REF", "CODE", xvtText, data.source.get(), "NAME", "CODE");
        int found = 0;
        QVariant value;
        for (data.source->First(); !data.source->Eof(); data.source->Next()) {
            lookup.Lookup(value);
            // value is shared by all records, so the count relies on a miss leaving it invalid.
            found += value.isValid();
        }
        benchmark::DoNotOptimize(found);
        // Codes run to 12,000, the reference table to 10,000: some miss.
        if (found == 0 || found == 100000)
            state.SkipWithError("wrong number of rows found");
    }
    // Gives lookups per second, with the opening and the walk through the source included.
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ColumnLookup)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
