// Opening and reading 100,000 rows of a described table with three lookup
// columns (two from one reference table through one shared join, a third
// from another), a calculated column (a formula over two fields) and a
// decoding column, beside the plain open of the same table without them
// (bench_xtable's read).
#include "BenchMain.h"

#include "../tests/database/CheckedLogonUsers.h"
#include "common/DatabaseConnectSave.h"
#include "configbase/ConfigBase.h"
#include "database/XTableRecord.h"
#include "evaluator/DataSetFormulas.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Three benchmarks walk 100,000 rows of one Firebird table under two descriptions: the stored
// columns alone, and the same columns with lookup, calculated and decoding columns added. The
// TBenchDb constructor fills the database, writes the reference tables' descriptions into a
// catalogue file, loads that catalogue, and then builds both descriptions. Db() runs it once, and
// Read does the timed work for each benchmark, told which description to open and which columns to
// read. kRows repeats the number in the block that fills R, and Read reports an error when a walk
// counts anything else.
constexpr int kRows = 100000;

// The kind comes straight from the description, so the ColumnKind values set below (1 calculated,
// 2 lookup, 3 decoding) decide how a column is treated.
class TColumnKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField& field) override { return field.ColumnKind; }
};

void AddField(TTblInfo& info, const char* name, uint8_t type)
{
    TTblField* f = info.Fields.Add();
    f->Alias = f->FieldName = name;
    f->FieldType = type;
}

// The index name is built from TableName, so the table's name has to be set before this is called:
// CLIENTS gives PK_CLIENTS.
void AddKey(TTblInfo& info, const char* fields)
{
    TTblIndex* key = info.Indexes.Add();
    key->IndexName = QStringLiteral("PK_") + info.TableName;
    key->KeyFields = fields;
    key->Primary = true;
}

// Here own names the column of the described table, keys the column it is matched with in the
// reference table, and result the reference column whose value is shown. Described is false
// because the database table has no column of this name.
void AddLookup(TTblInfo& info, const char* name, const char* table, const char* own, const char* keys, const char* result)
{
    TTblField* f = info.Fields.Add();
    f->Alias = f->FieldName = name;
    f->ColumnKind = 2;
    f->Described = false;
    f->LookupTable = table;
    f->LookupOwnKeys = own;
    f->LookupKeys = keys;
    f->LookupResult = result;
}

struct TBenchDb {
    QTemporaryDir dir;
    std::unique_ptr<TDatabase> db;
    TColumnKinds kinds;
    TCheckedUsers users;
    TTblInfo plain, looked;

    TBenchDb()
    {
        TService<ITblFieldKinds>::Register(&kinds);
        TService<ILogonUsers>::Register(&users);
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        const QString path = dir.path() + "/bench.fdb";
        CreateFirebirdDatabase(path);
        TSession::Default().AddAlias({"BENCH", "INTRBASE", {"SERVER NAME=" + path, "USER NAME=SYSDBA"}});
        db = std::make_unique<TDatabase>();
        db->DatabaseName = "BENCH";
        db->AliasName = "BENCH";
        db->Open();
        db->Execute("CREATE TABLE CLIENTS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), CITY VARCHAR(20))");
        db->Execute("CREATE TABLE CODES (CODE INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
        db->Execute("CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, CL_ID INTEGER, CODE INTEGER, NAME VARCHAR(40), D DATE)");
        // A thousand clients share 50 cities: client 123 lives in city 23.
        db->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1000) DO BEGIN "
                    "INSERT INTO CLIENTS VALUES (:I, 'Клиент ' || :I, 'Город ' || MOD(:I, 50)); I = I + 1; END END");
        db->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100) DO BEGIN "
                    "INSERT INTO CODES VALUES (:I, 'Код ' || :I); I = I + 1; END END");
        // The remainders stay within the IDs and codes inserted above, so every row has a partner
        // in both reference tables. Row 12345 points to client 345 and code 45.
        db->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100000) DO BEGIN "
                    "INSERT INTO R VALUES (:I, MOD(:I, 1000), MOD(:I, 100), 'Строка номер ' || :I, "
                    "DATEADD(MOD(:I, 3000) DAY TO DATE '2004-01-01')); I = I + 1; END END");

        TTblInfo clients, codes;
        clients.Alias = clients.TableName = "CLIENTS";
        codes.Alias = codes.TableName = "CODES";
        for (TTblInfo* info : {&clients, &codes}) {
            info->DbAlias = "BENCH";
            info->ServerType = 4;
        }
        AddField(clients, "ID", 0);
        AddField(clients, "NAME", 1);
        AddField(clients, "CITY", 1);
        AddKey(clients, "ID");
        AddField(codes, "CODE", 0);
        AddField(codes, "NAME", 1);
        AddKey(codes, "CODE");
        // The lookups name CLIENTS and CODES only by string, so their descriptions go into a
        // catalogue file, which is closed before the global table manager is told to load it.
        const QString dat = dir.path() + "/tbl.dat";
        TConfigBase base;
        base.Create(dat, 512);
        base.SetVersion(86, QStringLiteral("TB"));
        base.SetPriority(50);
        clients.WriteParts(base, -1, false);
        codes.WriteParts(base, -1, false);
        base.Close();
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{dat, 50}});
        GlobalTblMan().LoadCatalog();

        plain.Alias = plain.TableName = "R";
        plain.DbAlias = "BENCH";
        plain.ServerType = 4;
        AddField(plain, "ID", 0);
        AddField(plain, "CL_ID", 0);
        AddField(plain, "CODE", 0);
        AddField(plain, "NAME", 1);
        AddField(plain, "D", 2);
        AddKey(plain, "ID");
        // The copy is taken once plain is complete and before anything is added, so fields 0 to 4
        // are the same in both descriptions. The additions follow in order: CLIENT 5, CITY 6,
        // CODE_NAME 7, X_CALC9 8 and _DICT_10 9.
        looked.Assign(plain);
        AddLookup(looked, "CLIENT", "CLIENTS", "CL_ID", "ID", "NAME");
        AddLookup(looked, "CITY", "CLIENTS", "CL_ID", "ID", "CITY");
        AddLookup(looked, "CODE_NAME", "CODES", "CODE", "CODE", "NAME");
        TTblField* calc = looked.Fields.Add();
        calc->Alias = calc->FieldName = "X_CALC9";
        calc->ColumnKind = 1;
        calc->Described = false;
        calc->FieldType = 0;
        // For row 12345, whose CODE is 45, the formula gives 12345 * 2 + 45 = 24735.
        calc->CalcExpression = "ID * 2 + CODE";
        TTblField* kind = looked.TTblInfoBase::FindField("CODE");
        QString list;
        // Each line holds a code, a tab and its text. Only the 50 even codes from 0 to 98 are
        // listed, so rows with an odd CODE, half of the table, have no entry to decode.
        for (int i = 0; i < 100; i += 2)
            list += QString::number(i) + QStringLiteral("\tчётный код ") + QString::number(i) + u'\n';
        kind->HasValueList = true;
        kind->ValueList = list;
        TTblField* dict = looked.Fields.Add();
        dict->Alias = dict->FieldName = "_DICT_10";
        dict->ColumnKind = 3;
        dict->Described = false;
        dict->FieldType = 1;
        dict->Length = 20;
        // The decoding column carries the same list as CODE itself, and DecodedField names the
        // column whose value is looked up in it.
        dict->CalcExpression = list;
        dict->DecodedField = "CODE";
        RegisterDataSetFormulas();
    }
};

TBenchDb& Db()
{
    static TBenchDb db;
    return db;
}

// Reads the key, the name and the last column of each row; with
// calculated columns their values as well.
void Read(benchmark::State& state, TTblInfo& info, int lastColumn, bool calculated)
{
    // One data set serves all iterations, so setting the description stays outside the timing
    // while each Open and Close is inside it.
    TXTable t;
    t.SetTblInfo(&info);
    for (auto _ : state) {
        t.Open();
        qint64 sum = 0;
        int n = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            // Field 3 is NAME in both descriptions. The last column is D (4) for the plain one and
            // CODE_NAME (7) for the one with lookups.
            sum += t.Fields(0)->AsInteger() + t.Fields(3)->AsString().size() + t.Fields(lastColumn)->AsString().size();
            // The two columns are found by name on each row, so the cost of that search is part of
            // the measured time.
            if (calculated)
                sum += qint64(t.FieldByName("X_CALC9")->AsFloat()) + t.FieldByName("_DICT_10")->AsString().size();
            ++n;
        }
        t.Close();
        benchmark::DoNotOptimize(sum);
        if (n != kRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ReadPlain(benchmark::State& state) { Read(state, Db().plain, 4, false); }
void BM_ReadWithLookups(benchmark::State& state) { Read(state, Db().looked, 7, true); }
// This opens the same description as BM_ReadWithLookups but never asks for the calculated and
// decoded values, so the difference between the two is the price of reading those columns.
void BM_ReadLookupsOnly(benchmark::State& state) { Read(state, Db().looked, 7, false); }

BENCHMARK(BM_ReadPlain)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadWithLookups)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadLookupsOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
